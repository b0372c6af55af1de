#pragma once

#include "core/cardriveshaper.h"
#include "core/drivelive.h"
#include "core/drivethreading.h"
#include "core/ffbstatus.h"
#include "core/gpsfix.h"
#include "core/helicoptermixer.h"
#include "core/inputdeviceinfo.h"
#include "core/ledconfigprogress.h"
#include "core/linkstatistics.h"
#include "core/loungeserved.h"
#include "core/loungestate.h"
#include "core/receiverconfighost.h"
#include "core/receiverffbstate.h"
#include "core/telemetryfield.h"
#include "core/serialportinfo.h"
#include "profiles/axismapping.h"
#include "profiles/axissettings.h"
#include "profiles/buttoncode.h"
#include "profiles/buttonmappingset.h"
#include "profiles/deviceidentity.h"
#include "profiles/ledsettings.h"
#include "profiles/presethost.h"
#include "profiles/shiftermapping.h"
#include "profiles/wheelffbsettings.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QTimer;

namespace rigvane {

class ButtonDetector;
class CrsfProtocol;
class DeviceConnector;
class DriveLoop;
struct DriveSettings;
struct FfbFeel;
class LedConfigPush;
class ShifterDetector;
class ElrsParameterManager;
class ElrsWifiSwitch;
class InputDevice;
class MotionTelemetrySender;
class PeriodicTick;
class ProfileManager;
class RaceHold;
class ReceiverConfigManager;
class ReceiverConsoleLink;
struct HelicopterConfig;
class SettingsWriteWatch;
class SteeringMonitor;
class TelemetryState;
class TransmitterLink;
class WheelForceFeedback;

// The one central object of the drive core: owns the profile manager, the two serial links, the
// six input devices, the CRSF codec, the ELRS parameter manager, the steering monitor and the
// drive loop that runs the 7 ms transmit tick on its own thread. The motion telemetry sender
// and the receiver configuration manager sit in folders above the core: the application makes
// them and hands them in (attachMotionTelemetrySender, attachReceiverConfigManager). It lives
// on the GUI thread: what the loop needs it publishes as a snapshot, what the loop learns comes
// back as signals. Shaping, the links and the watchdogs live in the classes it owns, each
// reached, and listened to, through its accessor; the relayed signals below are the
// controller's published interface, not the way in for the screens.
class RigvaneController : public QObject, public ReceiverConfigHost, public PresetHost
{
    Q_OBJECT
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)
    Q_PROPERTY(bool autoStartEnabled READ isAutoStartEnabled WRITE setAutoStartEnabled NOTIFY
                   autoStartEnabledChanged)
    Q_PROPERTY(bool serialConnected READ isSerialConnected NOTIFY serialConnectedChanged)
    Q_PROPERTY(QString serialPortName READ serialPortName NOTIFY serialPortNameChanged)
    Q_PROPERTY(uint frameCount READ frameCount NOTIFY frameCountChanged)
    Q_PROPERTY(float steering READ steering NOTIFY inputChanged)
    Q_PROPERTY(float throttle READ throttle NOTIFY inputChanged)
    Q_PROPERTY(float brake READ brake NOTIFY inputChanged)

public:
    static constexpr int ChannelCount = 16;
    static constexpr int TransmitIntervalMs = 7;
    static constexpr int MonitorIntervalMs = 16;
    // How long a closing controller waits for its last commands to leave the port.
    static constexpr int QuitDrainMs = 200;

    // Monotonic milliseconds; the drive core's 2000 ms rhythms (START repeat, keepalive) and
    // race control's windows are measured on it. Tests pass a clock they step themselves.
    using Clock = std::function<qint64()>;

    // On the machine's clock, with the drive loop on a thread of its own.
    explicit RigvaneController(QObject *parent = nullptr);
    // Where the drive loop runs is chosen apart from the clock.
    RigvaneController(Clock clock, DriveThreading threading, QObject *parent);
    ~RigvaneController() override;

    ProfileManager *profileManager() const override { return m_profileManager; }
    ElrsParameterManager *elrsParameterManager() const { return m_elrsParameterManager; }
    MotionTelemetrySender *motionTelemetrySender() const { return m_motionTelemetrySender; }
    SteeringMonitor *steeringMonitor() const { return m_steeringMonitor; }
    // Keeps the car receiver's settings in step with the profile (USB console or ELRS); it
    // reads this controller through ReceiverConfigHost.
    ReceiverConfigManager *receiverConfigManager() const { return m_receiverConfigManager; }
    // Handed in once, right after construction, by the objects' attach functions; until then
    // the accessors above give null. The receiver manager's motion-sensor switch decides how
    // the battery frame is read.
    void setMotionTelemetrySender(MotionTelemetrySender *sender) { m_motionTelemetrySender = sender; }
    void setReceiverConfigManager(ReceiverConfigManager *manager,
                                  std::function<bool()> motionSensorsEnabled);
    // A listener that must hear nothing of the controller or its children once the controller
    // starts to close (the last stop, the ports closing), so it never acts on a half-gone core.
    void cutOffOnClose(QObject *listener);
    // The telemetry bookkeeping and the road-feel force feedback the controller drives.
    TelemetryState *telemetryState() const override { return m_telemetry; }
    WheelForceFeedback *wheelForceFeedback() const { return m_wheelFfb; }
    // The transmitter port with its reconnect, keepalive and guarded write, and the receiver's
    // console port.
    TransmitterLink *transmitterLink() const override { return m_link; }
    ReceiverConsoleLink *receiverConsoleLink() const override { return m_receiverLink; }
    // The 7 ms clock of the transmit tick, with its count of skipped periods.
    PeriodicTick *transmitTick() const { return m_transmitTick; }
    // The control loop from the input devices to the transmitter port.
    DriveLoop *driveLoop() const { return m_loop; }
    const LoungeState &loungeState() const;

    // Opening, closing and finding again the six game controllers.
    DeviceConnector *deviceConnector() const { return m_deviceConnector; }
    // The six device slots, for the device-connection operations and their screens.
    InputDevice *wheelBaseDevice() const { return m_wheelBase; }
    InputDevice *pedalsDevice() const { return m_pedals; }
    InputDevice *shifterDevice() const { return m_shifter; }
    InputDevice *heliJoystickDevice() const { return m_heliJoystick; }
    InputDevice *heliThrottleDevice() const { return m_heliThrottle; }
    InputDevice *heliPedalsDevice() const { return m_heliPedals; }

    // State
    bool isRunning() const override { return m_running; }
    bool isConfigMode() const;
    bool isAutoStartEnabled() const { return m_autoStartEnabled; }
    uint frameCount() const { return m_frameCount; }
    ReceiverFfbState receiverFfbState() const;
    const AxisSettings &axisSettings() const { return m_axisSettings; }
    const ButtonMappingSet &buttonMappings() const { return m_buttonMappings; }
    const LedSettings &ledSettings() const { return m_ledSettings; }
    const ShifterMapping &shifterMapping() const { return m_shifterMapping; }
    int channelValue(int channel) const;
    void setChannelValue(int channel, int value);

    // Connection tests and readings: whether each link and device slot is connected, and the
    // controls as the car last read them. The link and the slots keep the state; these read it.
    bool isSerialConnected() const;
    QString serialPortName() const;
    bool isReceiverConnected() const;
    bool isWheelBaseConnected() const;
    bool isPedalsConnected() const;
    bool isShifterConnected() const;
    bool isHeliJoystickConnected() const;
    bool isHeliThrottleConnected() const;
    bool isHeliPedalsConnected() const;
    // The controls as mapped, from what the loop last read (steering 0 without a wheel base;
    // a pedal -1 with neither pedals nor wheel base).
    float steering() const;
    float throttle() const;
    float brake() const;
    int gear() const { return m_live.gear; }
    // What the loop last reported of the current run (or of the controls while stopped).
    const DriveLive &live() const { return m_live; }
    bool isReverseModeActive() const;
    bool isHelicopterProfile() const;
    // The active profile's vehicle type, as the profile manager keeps it.
    QString activeVehicleType() const;

    // The transmit tick's helpers
    void pollInputDevices();
    int steeringToChannel(float steering) const;
    // The steering the channel last carried, as the loop shaped and scaled it.
    float scaledSteering() const;
    float wheelAngleDeg() const;
    bool isSteeringChannelReversed() const;
    bool isPitLimiterActive() const;

    // Start and stop
    void startTransmission();
    void stopTransmission();
    void safetyStop(const QString &reason);
    QString checkPedalsReleased() const;
    bool isReadyToStart() const;
    void setAutoStartEnabled(bool enabled);

    // Helicopter: arming, dual-rate mode and the configuration the mixing flies with.
    void setHeliArmed(bool armed);
    bool isHeliArmed() const { return m_heliArmed; }
    void setHeliRateMode(int mode);
    int heliRateMode() const { return m_heliRateMode; }
    void setHelicopterConfig(const HelicopterConfig &config);
    // The active profile's helicopter configuration, as the profile manager keeps it.
    HelicopterConfig helicopterConfig() const;
    float heliRateScale() const;

    // Race control's hold on this station, as the lounge handler serves it: raceHold() keeps
    // the state and serves every request; these store it across restarts.
    void loadLoungeState();
    void saveLoungeState();
    // The lounge handler has served race control's request seq, which the network thread
    // applied to the loop ahead: the loop's own state holds again from the next snapshot.
    void noteLoungeServed(quint64 seq);
    void setDriverCheckPassThrough(bool on);
    // Race control's driver check of this station uses the car's parameter channel; while it
    // is asked the receiver's ELRS link holds its own requests back.
    bool isDriverCheckAsked() const override { return m_driverCheckAsked; }
    void setDriverCheckAsked(bool asked) { m_driverCheckAsked = asked; }
    RaceHold *raceHold() const { return m_raceHold; }

    // Sections that can change what the car receives: each stops a running car first.
    void setAxisSettings(const AxisSettings &settings);
    void setButtonMappings(const ButtonMappingSet &mappings);
    void setLedSettings(const LedSettings &settings);
    void setWheelBaseAxisMapping(const AxisMapping &mapping);
    void setPedalsAxisMapping(const AxisMapping &mapping);
    void setShifterAxisMapping(const AxisMapping &mapping);
    void setReverseModeActive(bool active);
    void applySteeringAngle();

    // Transmitter link: opening and closing the port, the guarded write, the recent writes
    // and configuration mode; transmitterLink() does the work.
    bool connectTransmitter(const QString &portName, int baudRate);
    void disconnectTransmitter();
    // The one guarded write path to the transmitter (the RC frames of the tick bypass it);
    // the ELRS parameter manager calls it by name.
    Q_INVOKABLE qint64 serialWrite(const QByteArray &data);
    QStringList recentWritesText(qint64 fromMs, qint64 toMs) const;
    void startConfigMode();
    void stopConfigMode();
    bool enableElrsWifi(bool receiver, QString *error = nullptr);
    bool isSwitchingToWifi() const;
    // The switch of an ELRS module to its WiFi mode, for those who follow it.
    ElrsWifiSwitch *elrsWifiSwitch() const { return m_wifiSwitch; }
    // The reconnect timer's work, every 1500 ms after an unexpected loss.
    void reconnectTick();

    // Receiver console link: the port the receiver's console talks on; receiverConsoleLink()
    // does the work.
    bool connectReceiver(const QString &portName, int baudRate);
    void disconnectReceiver();
    qint64 receiverWrite(const QByteArray &data);
    QString receiverPortName() const;

    // Telemetry: the sensor table, the dashboard's choice of sensors and the freshness of the
    // GPS fix and the car's motion; telemetryState() keeps them.
    // The sensor table in sensor order (a key without a table entry gives an empty field).
    QList<TelemetryField> telemetrySensors() const;
    bool findTelemetrySensor(const QString &key, TelemetryField *field) const;
    void checkTelemetryFreshness();
    void setCarLinked(bool linked);
    void removeTelemetrySensor(const QString &key);
    void renameTelemetrySensor(const QString &key, const QString &name);
    void clearTelemetrySensors();
    void storeTelemetrySensors();
    QStringList telemetryDashboard() const;
    void setTelemetryDashboard(const QStringList &keys);
    void setTelemetryDiscover(bool on);
    qint64 gpsFixAgeMs() const;
    int gpsSearchingSatellites() const;
    QString carMotionFreshnessText() const;

    // Road-feel force feedback: the wheel's effects and their settings; wheelForceFeedback()
    // plays them.
    void onCarMotion(float lonG, float latG, float vertG);
    float shapeFfbForce(float level) const;
    bool isWheelFfbEnabled() const;
    bool enableWheelFfb();
    void disableWheelFfb();
    bool testFfbForce(float x);
    void setFfbStrength(float value);
    void setFfbCentering(float value);
    void setFfbDamping(float value);
    void setFfbNativeCentering(float value);
    void setFfbMinForce(float value);
    void setFfbFeel(const FfbFeel &feel);
    void setFfbAutoEngage(bool on);
    void setFfbReverse(bool on);
    bool isFfbReversed();
    static QString ffbReverseSettingsKey(const QString &productName);
    static QString receiverFfbStateText(ReceiverFfbState state);

    // Waits 500 ms after the last call, then saves the live force-feedback values.
    void scheduleProfileSave();

Q_SIGNALS:
    void runningChanged(bool running);
    void serialConnectedChanged(bool connected);
    void serialPortNameChanged(const QString &portName);
    void receiverConnectedChanged(bool connected);
    void receiverPortNameChanged(const QString &portName);
    void receiverDataReceived(const QString &line);
    void transmitterLineReceived(const QString &line);
    void wheelBaseConnectedChanged(bool connected);
    void pedalsConnectedChanged(bool connected);
    void shifterConnectedChanged(bool connected);
    void heliJoystickConnectedChanged(bool connected);
    void heliThrottleConnectedChanged(bool connected);
    void heliPedalsConnectedChanged(bool connected);
    void heliArmedChanged(bool armed);
    void heliRateModeChanged(int mode);
    void frameCountChanged(uint count);
    void inputChanged();
    void frameSent(uint frameNumber);
    void telemetryReceived(const QByteArray &data);
    void telemetrySensorsUpdated();
    void telemetrySensorListChanged();
    void receiverFfbStateChanged(rigvane::ReceiverFfbState state);
    void crsfFrameReceived(uint8_t frameType, const QByteArray &payload);
    void linkStatisticsUpdated(const rigvane::LinkStatistics &stats);
    void carLinkChanged(bool linked);
    void gpsUpdated(const rigvane::GpsFix &fix);
    void telemetryDashboardChanged();
    void heliAttitudeReceived(float pitchDeg, float rollDeg, float yawDeg);
    void carAttitudeReceived(float pitchDeg, float rollDeg, float yawDeg);
    void carMotionReceived(float lonG, float latG, float vertG);
    void ffbLevelReceived(float level);
    void wheelFfbEnabledChanged(bool enabled);
    void errorOccurred(const QString &error);
    void profileChanged(const QString &profileId);
    void autoStartEnabledChanged(bool enabled);
    void reverseModeChanged(bool active);
    void configModeChanged(bool active);
    void elrsWifiModeSent(bool receiver);
    void loungeStateChanged();
    void ledSettingsChanged();

public Q_SLOTS:
    void onTransmitTimer();
    void onMonitorTimer();
    void onSerialDataReceived(const QByteArray &data);
    void onSerialError(const QString &error);
    void onReceiverError(const QString &error);
    void onWheelBaseDisconnected();
    void onPedalsDisconnected();
    void onShifterDisconnected();
    void onAutoStartCheck();
    void onKeepaliveTimer();
    void onCrsfTelemetryFrame(uint8_t type, const QByteArray &payload);
    void onLinkStatisticsReceived(const rigvane::LinkStatistics &stats);
    void onFfbTick();

    // Device connections (DeviceConnector's work), input detection, profile sections and the
    // LED push.
public:
    // Device connections: open a device by its position in availableInputDevices(), remember
    // it in the active profile, restore the mapping saved for that product.
    bool connectWheelBase(int index);
    bool connectPedals(int index);
    bool connectShifter(int index);
    bool connectHeliJoystick(int index);
    bool connectHeliThrottle(int index);
    bool connectHeliPedals(int index);
    // Each stops transmission first, except the shifter's.
    void disconnectWheelBase();
    void disconnectPedals();
    void disconnectShifter();
    void disconnectHeliJoystick();
    void disconnectHeliThrottle();
    void disconnectHeliPedals();
    // Reopens the saved transmitter port and the saved car devices that are not connected.
    void reconnectSavedDevices();
    // Recovery of a stuck wheel base: stop, close it, find the saved one again and connect it.
    // False when none is saved or it is not found.
    bool reconnectWheelBase();
    int findDeviceIndexByIdentity(const DeviceIdentity &identity) const;
    DeviceIdentity deviceIdentity(const InputDevice *device) const;
    float clutch() const;
    // Each device slot's device name, and whether the wheel base plays force feedback, as the
    // slots report them.
    QString wheelBaseDeviceName() const;
    QString pedalsDeviceName() const;
    QString shifterDeviceName() const;
    QString heliJoystickDeviceName() const;
    QString heliThrottleDeviceName() const;
    QString heliPedalsDeviceName() const;
    bool wheelBaseHasForceFeedback() const;
    QList<InputDeviceInfo> availableInputDevices() const;
    QList<SerialPortInfo> availableSerialPorts() const;
    FfbStatus wheelFfbStatus() const;

    // Input detection for the phone app; listeners hear the detectors themselves.
    ButtonDetector *buttonDetector() const { return m_buttonDetector; }
    ShifterDetector *shifterDetector() const { return m_shifterDetector; }
    void startButtonDetection(const QString &deviceName);
    void cancelButtonDetection();
    void startShifterDetection(int gearIndex);
    void cancelShifterDetection();

    // Profile sections.
    void setShifterMapping(const ShifterMapping &mapping);
    // The working copy only: a live preview until setAxisSettings makes it permanent.
    void setSteeringEndpoints(int left, int center, int right);
    QJsonObject capturePreset(const QString &kind) const override;
    bool applyPreset(const QString &kind, const QJsonObject &data, QString *message = nullptr) override;
    int batteryFrameMode() const;

    // The receiver's LED strip: the lines of the working settings, and their push.
    QStringList ledConfigCommands() const;
    bool pushLedConfig();
    // From a started push until its ledConfigPushFinished.
    bool isLedPushInProgress() const;
    // The push itself, for those who follow it.
    LedConfigPush *ledConfigPush() const { return m_ledPush; }

Q_SIGNALS:
    void shifterDetectionStarted(int gearIndex);
    void shifterDetectionResult(int gearIndex, int buttonIndex, bool success);
    void shifterMappingChanged();
    void buttonDetectionStarted(const QString &deviceName);
    void buttonDetectionResult(int buttonIndex, bool success);
    void ledConfigPushStarted();
    void ledConfigPushFinished(bool success, const QString &message);

public Q_SLOTS:
    void onShifterDetectionPoll();
    void onShifterDetectionTimeout();
    void onButtonDetectionPoll();
    void onButtonDetectionTimeout();
    void onLedConfigTimer();

private:
    void setUpDetectors();
    void onShifterDetectionFinished(int slot, int button, bool success);
    void startLedConfigProgress();

    ButtonDetector *m_buttonDetector = nullptr;
    ShifterDetector *m_shifterDetector = nullptr;
    // Hears of the settings writes that fail on this (the GUI) thread, so the user learns of them.
    std::unique_ptr<SettingsWriteWatch> m_settingsWrites;
    LedConfigPush *m_ledPush = nullptr;
    LedConfigProgress m_ledProgress;

private:
    qint64 now() const { return m_clock(); }
    void connectChildren();
    void onProfileChanged(const QString &profileId);
    void loadWheelFfbSection();
    void loadTelemetrySensors();
    void saveWheelFfbSection();
    void setMapping(InputDevice *device, const AxisMapping &mapping, const QString &reason);
    void createDriveLoop();
    // The loop's snapshot of the working settings, the race hold and the heartbeat.
    void publishDriveSettings();
    std::shared_ptr<DriveSettings> buildDriveSettings() const;
    // A race command reaches the loop's next tick before its record is written to disk.
    void onDriveLive(const DriveLive &live);
    void takeFrameNotices();
    void noteHeliDisarmed();
    void onDriveSafetyStop(quint64 generation, int why);
    // What every stop does on this side once the loop has stopped.
    void finishStop(bool disarmed = false);
    void drainTransmitter();
    QString safetyStopText(const QString &reason) const;
    bool isWheelButtonActive(ButtonCode code) const;
    // The station's own pit limiter: the axis settings' switch or a held mapping button.
    bool isPitLimiterRequested() const;
    void connectTelemetry();

    Clock m_clock;
    QElapsedTimer m_monotonic;
    DriveThreading m_loopThreading = DriveThreading::OwnThread;

    ProfileManager *m_profileManager = nullptr;
    TransmitterLink *m_link = nullptr;
    ReceiverConsoleLink *m_receiverLink = nullptr;
    InputDevice *m_wheelBase = nullptr;
    InputDevice *m_pedals = nullptr;
    InputDevice *m_shifter = nullptr;
    InputDevice *m_heliJoystick = nullptr;
    InputDevice *m_heliThrottle = nullptr;
    InputDevice *m_heliPedals = nullptr;
    DeviceConnector *m_deviceConnector = nullptr;
    CrsfProtocol *m_crsf = nullptr;
    MotionTelemetrySender *m_motionTelemetrySender = nullptr;
    ElrsParameterManager *m_elrsParameterManager = nullptr;
    SteeringMonitor *m_steeringMonitor = nullptr;
    ReceiverConfigManager *m_receiverConfigManager = nullptr;
    bool m_driverCheckAsked = false;
    // Whether the car receiver's motion sensors are on, for the battery frame mode.
    std::function<bool()> m_receiverMotionSensorsEnabled;
    QList<QPointer<QObject>> m_cutOffOnClose;

    DriveLoop *m_loop = nullptr;   // owned, parentless in both forms of threading
    PeriodicTick *m_transmitTick = nullptr;
    QTimer *m_monitorTimer = nullptr;
    QTimer *m_ledConfigTimer = nullptr;
    QTimer *m_profileSaveTimer = nullptr;

    // What the loop last reported (at once on the caller's thread, every 16 ms across threads).
    std::array<int32_t, ChannelCount> m_channels{};
    bool m_running = false;
    bool m_autoStartEnabled = false;
    uint m_frameCount = 0;
    // What the loop last reported of the current run (or of the controls while stopped).
    DriveLive m_live;
    int m_appliedWheelRotationDeg = 0;

    AxisSettings m_axisSettings;
    ButtonMappingSet m_buttonMappings;
    LedSettings m_ledSettings;
    ShifterMapping m_shifterMapping;
    bool m_saveSuppressed = false;
    RaceHold *m_raceHold = nullptr;
    LoungeServed m_loungeServed;   // race control's requests served that the loop applied ahead
    bool m_heliArmed = false;
    int m_heliRateMode = 0;
    // Move on with every new set of mappings or LED settings: the loop keeps the run-time
    // state of the ones it has until then.
    quint64 m_mappingsVersion = 1;
    quint64 m_ledVersion = 1;
    // The wheel's LED power presses the loop has told of.
    quint64 m_ledPowerPressesHeard = 0;

    bool m_reverseToggled = false;
    // Counts starts, so a stop the loop reports from one run can never stop the next one.
    quint64 m_runGeneration = 0;

    ElrsWifiSwitch *m_wifiSwitch = nullptr;

    // Telemetry state, and road feel with the receiver detection; their timers are their own.
    TelemetryState *m_telemetry = nullptr;
    WheelForceFeedback *m_wheelFfb = nullptr;
};

} // namespace rigvane
