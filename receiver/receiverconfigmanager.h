#pragma once

#include "profiles/receivercaps.h"
#include "profiles/receiversettings.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

namespace rigvane {

class ReceiverConfigHost;
class ReceiverConfigConsole;
class ReceiverConfigOperations;
class ReceiverConfigRadio;
class ReceiverElrsLink;
struct ReceiverConfigState;
struct Profile;

// Keeps the car receiver's settings in step with the active profile and records in the
// profile what the receiver reported it can do. It reaches the receiver over its USB console
// while the controller's receiver port is open (that path always wins), else over ELRS
// parameters through its ReceiverElrsLink while the car is driven. Its console, radio and
// operations parts share one ReceiverConfigState; the manager answers for all three.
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
    ReceiverConfigConsole *console() const { return m_console; }
    ReceiverConfigRadio *radio() const { return m_radio; }
    ReceiverConfigOperations *operations() const { return m_operations; }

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
    QString imuAxes() const;
    QString firmwareVersion() const;
    // What the receiver last reported over its console (the built-in defaults before that).
    ReceiverSettings reportedSettings() const;
    int reportedType() const;
    ElrsSyncState elrsSyncState() const;
    int elrsApplyPasses() const;
    bool directWritePending() const;
    bool osdUnanswered() const;
    bool hudUnanswered() const;

    // Receiver operations: their states with the texts shown beside them.
    TaskState gyroState() const;
    QString gyroText() const;
    MountingState mountingState() const;
    QString mountingText() const;
    TaskState modeState() const;
    QString modeText() const;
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
    void onActiveProfileChanged();

    const Profile *profile() const;
    bool isCarLinked() const;

    ReceiverConfigHost *m_host = nullptr;
    std::unique_ptr<ReceiverConfigState> m_state;
    ReceiverElrsLink *m_elrs = nullptr;
    ReceiverConfigConsole *m_console = nullptr;
    ReceiverConfigRadio *m_radio = nullptr;
    ReceiverConfigOperations *m_operations = nullptr;
};

} // namespace rigvane
