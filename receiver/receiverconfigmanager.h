#pragma once

#include "profiles/receivercaps.h"
#include "profiles/receiversettings.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>

class QTimer;

namespace rigvane {

class ReceiverConfigHost;
class ReceiverElrsLink;
struct Profile;

// Keeps the car receiver's settings in step with the active profile and records in the
// profile what the receiver reported it can do. It reaches the receiver over its USB console
// while the controller's receiver port is open (that path always wins), else over ELRS
// parameters through its ReceiverElrsLink while the car is driven.
class ReceiverConfigManager : public QObject
{
    Q_OBJECT

public:
    enum class TaskState { Idle = 0, Running = 1, Done = 2, Failed = 3 };
    Q_ENUM(TaskState)
    enum class MountingState { Idle = 0, Running = 1, NeedNoseUp = 2, Done = 3, Failed = 4 };
    Q_ENUM(MountingState)
    enum class ElrsSyncState { None = 0, Reading = 1, Writing = 2, InStep = 3 };
    Q_ENUM(ElrsSyncState)

    static constexpr int PumpIntervalMs = 120;
    static constexpr int ProbeTimeoutMs = 3000;
    static constexpr int ProbeDelayMs = 300;
    static constexpr int PeriodicIntervalMs = 8000;
    static constexpr int MaxApplyPasses = 2;
    // A GPS fix this old no longer counts as live.
    static constexpr int GpsFixFreshMs = 3000;
    static constexpr int GyroTimeoutMs = 15000;
    static constexpr int GyroConsoleMs = 2500;
    static constexpr int GyroPollDelayMs = 500;
    static constexpr int MountingTimeoutMs = 6000;
    static constexpr int MountingSettleMs = 3000;
    static constexpr int ModeTimeoutMs = 8000;
    static constexpr int TypeCheckDelayMs = 3000;
    static constexpr int OlderPushDelayMs = 1500;

    ReceiverConfigManager(ReceiverConfigHost *host, QObject *parent = nullptr);
    ~ReceiverConfigManager() override;

    ReceiverElrsLink *elrsLink() const { return m_elrs; }

    // Settings and caps
    ReceiverSettings settings() const;
    ReceiverCaps receiverCaps() const;
    void setReceiverSettings(const ReceiverSettings &settings);
    void storeSettings(const ReceiverSettings &settings);
    void storeReceiverCaps(const ReceiverCaps &caps);
    static ReceiverSettings defaultSettings();

    // State
    bool isUsbConnected() const;
    bool isOverElrs() const;
    bool usesOlderReceiver() const;
    bool isSynced() const;
    bool isSyncing() const;
    // The receiver's mode is still being read or changed (its mode note says what ends it).
    bool isReadingMode() const;
    bool elrsSearchGaveUp() const;
    bool supports(const QString &key) const;
    bool motionSensorsEnabled() const;
    QString statusText() const;
    QString usbStatusText() const;
    QString elrsStatusText() const;
    QString gpsStatusText() const;
    QString imuAxes() const { return m_imuAxes; }
    QString firmwareVersion() const { return m_firmwareVersion; }
    // What the receiver last reported over its console (the built-in defaults before that).
    ReceiverSettings reportedSettings() const { return m_reported; }
    int reportedType() const { return m_reportedType; }
    ElrsSyncState elrsSyncState() const { return m_elrsSyncState; }
    int elrsApplyPasses() const { return m_elrsApplyPasses; }
    bool directWritePending() const { return m_directWritePending; }
    bool osdUnanswered() const { return m_osdUnanswered; }
    bool hudUnanswered() const { return m_hudUnanswered; }

    // Receiver operations: their states with the texts shown beside them.
    TaskState gyroState() const { return m_gyroState; }
    QString gyroText() const { return m_gyroText; }
    MountingState mountingState() const { return m_mountingState; }
    QString mountingText() const { return m_mountingText; }
    TaskState modeState() const { return m_modeState; }
    QString modeText() const { return m_modeText; }
    // The states as the phone app names them ("idle", "running", ...).
    static QString taskStateText(TaskState state);
    static QString mountingStateText(MountingState state);

    bool canCalibrateGyro() const;
    bool canDetectMounting() const;
    bool canSetReceiverMode() const;
    // "car", "heli", or empty while the receiver's mode is not known.
    QString receiverModeName() const;
    // Why the mode cannot be read or set now; empty when it can.
    QString receiverModeNote() const;

    // The profile's record overlaid with every value the radio link holds.
    ReceiverSettings settingsFromElrs() const;

    // Actions
    void resync();
    void searchElrs();
    // Queues one console line typed or chosen by the user; false when refused.
    bool sendCommand(const QString &line);
    void noteTelemetryFrame(uint8_t frameType);
    bool calibrateGyro();
    // step 0: the car stands flat; step 1: its front is lifted.
    bool detectMounting(int step);
    // "car" or "heli".
    bool setReceiverMode(const QString &mode);

    // The console's line cleaning: printable ASCII only, and frame noise cut away.
    static QString cleanConsoleLine(const QString &line);
    // Two records are the same receiver configuration when all but initialized agree.
    static bool sameSettings(const ReceiverSettings &a, const ReceiverSettings &b);
    static bool isValidGpsRate(int hz);
    static bool isValidMotionRate(int hz);

public Q_SLOTS:
    void pumpLine();
    void probe();
    void onReceiverLine(const QString &line);
    // The receiver console port's state and the car link, as the drive core reports them.
    void onReceiverConnectedChanged(bool connected);
    void onCarLinkChanged(bool linked);
    void onProbeTimer();
    void onPeriodicTimer();
    void onGyroTimer();
    void onGyroConsoleTimer();
    void onGyroPollTimer();
    void onMountingTimer();
    void onMountingSettleTimer();
    void onModeTimer();
    void onTypeCheckTimer();
    void pushOlderReceiverSettings();

Q_SIGNALS:
    void gyroCalChanged();
    void mountingChanged();
    void settingsChanged();
    void capsChanged();
    void stateChanged();
    void consoleLine(const QString &line);

private:
    // Why the receiver's mode cannot be set yet, once for the note and the spinner.
    enum class ModeNote { None, Reading, NotReported, Looking, StartTransmission, NeedsFirmware };
    ModeNote modeNote() const;

    const Profile *profile() const;
    bool isCarLinked() const;

    // Console exchange (receiverconfigmanagerconsole.cpp)
    void enqueueLine(const QString &line);
    void pump();
    void applySettings();
    void onProbeFinished();
    void adoptReceiverValues();
    void parseTelem(const QString &text);
    void afterSettingsReply();
    void restartProbe();

    // Radio path (receiverconfigmanagerradio.cpp)
    void onActiveProfileChanged();
    void onLinkStateChanged();
    void onLinkValueChanged(uint8_t param);
    void onLinkIdle();
    void onDirectWriteDone(uint8_t param, bool ok, int value);
    void applySettingsOverElrs();
    void onOlderWriteDone(uint8_t param, bool ok, int value);

    // Operations (receiverconfigmanageroperations.cpp)
    void setGyro(TaskState state, const QString &text);
    void setMounting(MountingState state, const QString &text);
    void setMode(TaskState state, const QString &text);
    void onGyroReport();
    void onGyroLinkStateChanged();
    void onMountingReport(uint8_t param);
    void onMountingResult(int step, bool good, const QString &reason);
    void onModeReport();
    void onTypeReply();
    void onDirectModeDone(uint8_t param, bool ok, int value);
    int targetModeValue() const;
    QString restartText() const;

    ReceiverConfigHost *m_host = nullptr;
    QStringList m_sendQueue;
    QTimer *m_pumpTimer = nullptr;
    QTimer *m_probeTimer = nullptr;
    // The 300 ms wait before a probe; restarting it keeps a single probe pending.
    QTimer *m_probeDelayTimer = nullptr;
    bool m_probing = false;
    bool m_applySent = false;
    bool m_synced = false;
    bool m_telemSeen = false;
    bool m_osdSeen = false;
    ReceiverSettings m_reported;
    QSet<QString> m_featureKeys;
    QString m_imuAxes;
    QString m_firmwareVersion;
    bool m_noReply = false;
    int m_applyPasses = 0;
    ReceiverElrsLink *m_elrs = nullptr;
    QTimer *m_periodicTimer = nullptr;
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
    int m_reportedType = 0;
    int m_olderModeValue = -1;
    QString m_targetMode;
    bool m_awaitingTypeReply = false;
    bool m_directModeChange = false;
    QList<uint8_t> m_pendingModeParams;
    TaskState m_modeState = TaskState::Idle;
    QString m_modeText;
    QTimer *m_modeTimer = nullptr;
    QTimer *m_typeCheckTimer = nullptr;
    ElrsSyncState m_elrsSyncState = ElrsSyncState::None;
    bool m_directWritePending = false;
    bool m_osdUnanswered = false;
    bool m_hudUnanswered = false;
    // The value of the older receiver's direct write in flight, to tell a kept value apart.
    int m_directWriteValue = -1;
    QTimer *m_olderPushTimer = nullptr;
    int m_elrsApplyPasses = 0;
};

} // namespace rigvane
