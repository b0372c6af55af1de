#pragma once

#include "profiles/receiversettings.h"

#include <QObject>

#include <cstdint>

class QTimer;

namespace rigvane {

class ReceiverConfigManager;
struct ReceiverConfigState;

// The receiver manager's settings exchange over the radio: following the link, reading the
// receiver's parameters and writing the profile's values back in passes, the periodic GPS
// status read, and the direct writes that bring an older receiver its OSD and HUD values.
class ReceiverConfigRadio : public QObject
{
    Q_OBJECT

public:
    ReceiverConfigRadio(ReceiverConfigManager *manager, ReceiverConfigState &state);

    ReceiverSettings settingsFromElrs() const;
    void applySettingsOverElrs();
    void pushOlderReceiverSettings();
    void onPeriodicTimer();
    void onCarLinkChanged(bool linked);
    void onLinkStateChanged();
    void onLinkValueChanged(uint8_t param);
    void onLinkIdle();
    void onDirectWriteDone(uint8_t param, bool ok, int value);

private:
    void onOlderWriteDone(uint8_t param, bool ok, int value);

    ReceiverConfigManager *m_manager;
    ReceiverConfigState &m_state;
    QTimer *m_periodicTimer = nullptr;
    QTimer *m_olderPushTimer = nullptr;
    // The value of the older receiver's direct write in flight, to tell a kept value apart.
    int m_directWriteValue = -1;
};

} // namespace rigvane
