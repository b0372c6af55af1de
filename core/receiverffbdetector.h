#pragma once

#include "core/receiverffbstate.h"

#include <QObject>
#include <QString>

class QTimer;

namespace rigvane {

// Finds out whether the car's receiver sends the motion data road feel needs: checking from
// each start of transmission, detected at the first car-motion sample, missing when none came
// within five seconds, unknown again when the transmitter goes away.
class ReceiverFfbDetector : public QObject
{
    Q_OBJECT

public:
    static constexpr int CheckTimeoutMs = 5000;

    explicit ReceiverFfbDetector(QObject *parent = nullptr);

    ReceiverFfbState state() const { return m_state; }
    bool isChecking() const;
    static QString stateText(ReceiverFfbState state);

public Q_SLOTS:
    void onTransmissionStarted();
    void onTransmissionStopped();
    void onCarMotion();
    void onTransmitterConnectedChanged(bool connected);
    // The end of the five-second check; the check timer calls it.
    void onCheckTimeout();

Q_SIGNALS:
    void stateChanged(rigvane::ReceiverFfbState state);

private:
    void setState(ReceiverFfbState state);

    QTimer *m_checkTimer = nullptr;
    ReceiverFfbState m_state = ReceiverFfbState::Unknown;
};

} // namespace rigvane
