#pragma once

#include "receiver/receiverconfigmanager.h"

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>

class QTimer;

namespace rigvane {

struct ReceiverConfigState;

// The receiver operations for its manager: gyro calibration, IMU mounting detection in two
// steps and the change between car and helicopter mode, each over the console or the radio.
class ReceiverConfigOperations : public QObject
{
    Q_OBJECT

public:
    using TaskState = ReceiverConfigManager::TaskState;
    using MountingState = ReceiverConfigManager::MountingState;

    ReceiverConfigOperations(ReceiverConfigManager *manager, ReceiverConfigState &state);

    TaskState gyroState() const { return m_gyroState; }
    QString gyroText() const { return m_gyroText; }
    MountingState mountingState() const { return m_mountingState; }
    QString mountingText() const { return m_mountingText; }
    int mountingStep() const { return m_mountingStep; }
    TaskState modeState() const { return m_modeState; }
    QString modeText() const { return m_modeText; }
    // A mode change goes out as single direct writes (the receiver is not found over the radio).
    bool isDirectModeChange() const { return m_directModeChange; }

    bool canCalibrateGyro() const;
    bool canDetectMounting() const;
    bool canSetReceiverMode() const;
    QString receiverModeName() const;
    QString receiverModeNote() const;
    bool isReadingMode() const;

    bool calibrateGyro();
    bool detectMounting(int step);
    bool setReceiverMode(const QString &mode);

    // Timers and replies, as the console and the radio hand them on.
    void onGyroTimer();
    void onGyroConsoleTimer();
    void onGyroPollTimer();
    void onMountingTimer();
    void onMountingSettleTimer();
    void onModeTimer();
    void onTypeCheckTimer();
    void onGyroReport();
    void onGyroLinkStateChanged();
    void onMountingReport(uint8_t param);
    void onMountingResult(int step, bool good, const QString &reason);
    void onModeReport();
    void onTypeReply();
    void onDirectModeDone(uint8_t param, bool ok, int value);

private:
    // Why the receiver's mode cannot be set yet, once for the note and the spinner.
    enum class ModeNote { None, Reading, NotReported, Looking, StartTransmission, NeedsFirmware };
    ModeNote modeNote() const;

    void setGyro(TaskState state, const QString &text);
    void setMounting(MountingState state, const QString &text);
    void setMode(TaskState state, const QString &text);
    int targetModeValue() const;
    QString restartText() const;

    ReceiverConfigManager *m_manager;
    ReceiverConfigState &m_state;
    TaskState m_gyroState = TaskState::Idle;
    QString m_gyroText;
    QTimer *m_gyroTimer = nullptr;
    QTimer *m_gyroConsoleTimer = nullptr;
    QTimer *m_gyroPollTimer = nullptr;
    MountingState m_mountingState = MountingState::Idle;
    QString m_mountingText;
    QTimer *m_mountingTimer = nullptr;
    QTimer *m_mountingSettleTimer = nullptr;
    int m_mountingStep = -1;
    int m_olderModeValue = -1;
    QString m_targetMode;
    bool m_awaitingTypeReply = false;
    bool m_directModeChange = false;
    QList<uint8_t> m_pendingModeParams;
    TaskState m_modeState = TaskState::Idle;
    QString m_modeText;
    QTimer *m_modeTimer = nullptr;
    QTimer *m_typeCheckTimer = nullptr;
};

} // namespace rigvane
