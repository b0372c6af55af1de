/*
 * Ties the drive core together: it creates the profile manager, serial links, input devices,
 * telemetry, road feel, race hold and drive loop, and turns outside calls into changes on them.
 * Working copies of the profile's settings live here and reach the loop as snapshots from
 * publishDriveSettings(), so an edited copy has no effect on driving until it is published. Live
 * values, frame notices and safety stops come back from the loop, and each is checked against the
 * number of the current run. A start checks connections and pedals first; a requested stop halts
 * the loop before the STOP text is written.
 */
#include "core/rigvanecontroller.h"

#include "core/buttondetector.h"
#include "core/corelog.h"
#include "core/controlspreset.h"
#include "core/crsfprotocol.h"
#include "core/deviceconnector.h"
#include "core/driveloop.h"
#include "core/elrsparametermanager.h"
#include "core/elrswifiswitch.h"
#include "core/helicoptermixer.h"
#include "core/inputdevice.h"
#include "core/ledconfigcommands.h"
#include "core/ledconfigpush.h"
#include "core/periodictick.h"
#include "core/racehold.h"
#include "core/receiverconsolelink.h"
#include "core/receiverffbdetector.h"
#include "core/rigvaneserialport.h"
#include "core/shifterdetector.h"
#include "core/steeringmonitor.h"
#include "core/steeringshaper.h"
#include "core/telemetrystate.h"
#include "core/transmitterlink.h"
#include "core/transmitterreader.h"
#include "core/wheelforcefeedback.h"
#include "profiles/carsettingfields.h"
#include "profiles/deviceconnections.h"
#include "profiles/helicopterconfig.h"
#include "profiles/jsonread.h"
#include "profiles/profile.h"
#include "profiles/profilemanager.h"
#include "cadrelui/store/settingswritewatch.h"

#include <QDebug>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>

#include <fcntl.h>

namespace rigvane {

// The empty clock makes the other constructor use the process's monotonic timer, and the loop gets
// a thread of its own.
RigvaneController::RigvaneController(QObject *parent)
    : RigvaneController(Clock(), DriveThreading::OwnThread, parent)
{
}

// The order of creation follows who needs whom: the profile manager comes before the telemetry
// that takes it, the input devices and steering monitor before the loop, the loop before the race
// hold that reports to it. Some lambdas handed out early, such as the wheelBaseOpened hook, use
// m_loop and must not run before createDriveLoop() has.
RigvaneController::RigvaneController(Clock clock, DriveThreading threading, QObject *parent)
    : QObject(parent)
    , m_clock(std::move(clock))
    , m_loopThreading(threading)
{
    // m_monotonic is started only when no clock was given. Its validity is later used to tell the
    // two cases apart.
    if (!m_clock) {
        m_monotonic.start();
        m_clock = [this] { return m_monotonic.elapsed(); };
    }

    m_profileManager = new ProfileManager(this);

    m_link = new TransmitterLink(
        [this] { return now(); },
        [this] {
            const DeviceConnections saved = m_profileManager->deviceConnections();
            return TransmitterLink::SavedPort{saved.portName, saved.baudRate};
        },
        this);
    m_receiverLink = new ReceiverConsoleLink(this);

    m_wheelBase = new InputDevice(this);
    m_pedals = new InputDevice(this);
    m_shifter = new InputDevice(this);
    m_heliJoystick = new InputDevice(this);
    m_heliThrottle = new InputDevice(this);
    m_heliPedals = new InputDevice(this);
    DeviceConnector::Hooks hooks;
    hooks.stopTransmission = [this] { stopTransmission(); };
    // The rotation is reset and published through applySteeringAngle() before the auto-start
    // check, so a run begun from here does not start on values of the wheel used before.
    hooks.wheelBaseOpened = [this] {
        m_loop->resetSteeringMonitor();
        m_appliedWheelRotationDeg = 0;
        applySteeringAngle();
        // The auto-start check the device's announcement asked for, now on the mapping it
        // drives with.
        onAutoStartCheck();
    };
    hooks.shifterMapping = [this] { return m_shifterMapping; };
    // The mapping comes from the saved device, so it is only taken over and published; nothing is
    // written back to the profile.
    hooks.shifterMappingRestored = [this](const ShifterMapping &mapping) {
        m_shifterMapping = mapping;
        publishDriveSettings();
    };
    m_deviceConnector = new DeviceConnector(
        m_profileManager,
        {m_wheelBase, m_pedals, m_shifter, m_heliJoystick, m_heliThrottle, m_heliPedals},
        std::move(hooks), this);

    m_crsf = new CrsfProtocol(this);

    m_monitorTimer = new QTimer(this);
    m_monitorTimer->setObjectName(QStringLiteral("monitorTimer"));
    m_monitorTimer->setInterval(MonitorIntervalMs);
    m_channels.fill(0);
    m_telemetry = new TelemetryState(m_profileManager, nullptr, this);
    m_wheelFfb = new WheelForceFeedback(m_telemetry, m_wheelBase, nullptr, this);
    if (!m_monotonic.isValid()) {
        // A clock the caller steps drives the telemetry watchdog and the road-feel tick too.
        m_telemetry->setClocks(m_clock, nullptr);
        // The controller's clock counts milliseconds and road feel is given nanoseconds, so a
        // reading of 5 is passed on as 5000000.
        m_wheelFfb->setClock([this] { return now() * 1000000; });
    }

    // The working copies are filled before any signal is connected, because the auto-start check
    // and the drive settings read them and not the profile.
    m_axisSettings = m_profileManager->axisSettings();
    m_buttonMappings = m_profileManager->buttonMappings();
    m_ledSettings = m_profileManager->ledSettings();
    m_autoStartEnabled = m_profileManager->autoStartEnabled();
    loadWheelFfbSection();

    connectChildren();

    m_elrsParameterManager = new ElrsParameterManager(m_crsf, this);
    m_wifiSwitch = new ElrsWifiSwitch(m_link, m_elrsParameterManager, this);
    connect(m_wifiSwitch, &ElrsWifiSwitch::sent, this, &RigvaneController::elrsWifiModeSent);
    m_steeringMonitor = new SteeringMonitor(this);
    setUpDetectors();
    // Called once the input devices, the link and the steering monitor exist, since the loop takes
    // pointers to them, and before the race hold, whose callbacks call the loop.
    createDriveLoop();

    // The telemetry state runs its 500 ms watchdog and 1000 ms sensor store itself; road feel
    // its 5 ms tick and the 5000 ms receiver check.
    loadTelemetrySensors();
    connectTelemetry();

    // Race control's hold, on the controller's clock; a stop or limit stored when the program
    // last closed holds again from here on.
    m_raceHold = new RaceHold([this] { return now(); }, this);
    // The lambda keeps its own copy of the loop's pointer, so the hold must not ask it after the
    // destructor has deleted the loop.
    m_raceHold->setHeardElsewhere([loop = m_loop] { return loop->lastHeardMs(); });
    // The loop hears of every change before anyone else does.
    connect(m_raceHold, &RaceHold::stateChanging, this, &RigvaneController::publishDriveSettings);
    connect(m_raceHold, &RaceHold::heard, this, [this](qint64 ms) { m_loop->noteHeartbeat(ms); });
    connect(m_raceHold, &RaceHold::stateChanged, this, &RigvaneController::loungeStateChanged);
    connect(m_raceHold, &RaceHold::stopReleased, this,
            [this] { m_loop->restartProtections(); });
    loadLoungeState();
    // buildDriveSettings() reads the helicopter configuration straight from the profile manager,
    // so a profile edited without one of the setters here has to lead to a new snapshot too.
    connect(m_profileManager, &ProfileManager::profileModified, this,
            &RigvaneController::publishDriveSettings);
    // The first full snapshot: before this point either the loop or the hold was missing. load()
    // emits no change, so this call is what brings a stored stop or limit to the loop.
    publishDriveSettings();

    connect(m_link, &TransmitterLink::lineReceived, m_elrsParameterManager,
            &ElrsParameterManager::onTransmitterLine);
    connect(m_link, &TransmitterLink::configModeChanged, m_elrsParameterManager,
            &ElrsParameterManager::setConfigMode);
    connect(m_link, &TransmitterLink::configModeChanged, this,
            &RigvaneController::configModeChanged);

    connect(m_monitorTimer, &QTimer::timeout, this, &RigvaneController::onMonitorTimer);
    m_monitorTimer->start();

    // A pending LED configuration steps every 100 ms; the push waits for its confirmation.
    m_ledConfigTimer = new QTimer(this);
    m_ledConfigTimer->setInterval(LedConfigProgress::TickIntervalMs);
    connect(m_ledConfigTimer, &QTimer::timeout, this, &RigvaneController::onLedConfigTimer);
    m_ledPush = new LedConfigPush(this);
    connect(m_ledPush, &LedConfigPush::started, this, &RigvaneController::ledConfigPushStarted);
    connect(m_ledPush, &LedConfigPush::finished, this, &RigvaneController::ledConfigPushFinished);
}

void RigvaneController::createDriveLoop()
{
    DriveLoop::Devices devices;
    devices.wheelBase = m_wheelBase;
    devices.pedals = m_pedals;
    devices.shifter = m_shifter;
    devices.heliJoystick = m_heliJoystick;
    devices.heliThrottle = m_heliThrottle;
    devices.heliPedals = m_heliPedals;
    m_loop = new DriveLoop(m_clock, devices, m_link, m_steeringMonitor, m_loopThreading);
    m_transmitTick = m_loop->tick();

    // Every byte to and from the transmitter goes through the loop, in order: it is the one
    // writer and the one reader of the port, which lives on its thread.
    m_link->routeWrites(
        [loop = m_loop](const QByteArray &data) { loop->writeText(data); },
        [loop = m_loop](int fd) {
            // The loop gets its own duplicate of the descriptor, which stays valid when the link
            // closes the original and is not inherited by a started program. A negative descriptor
            // is passed on as -1, and so is a failed duplication.
            loop->attachPort(fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1);
        },
        m_loop->portHome());

    // The signal only says that something is ready; takeLive() fetches it. With this as the
    // context object, Qt queues the call to the controller's thread when the loop emits from its
    // own.
    connect(m_loop, &DriveLoop::liveAvailable, this,
            [this] { onDriveLive(m_loop->takeLive()); });
    connect(m_loop, &DriveLoop::framesAvailable, this, &RigvaneController::takeFrameNotices);
    // The loop reads the port too; what it read and cut arrives here in order.
    TransmitterReader *reader = m_loop->transmitterReader();
    connect(reader, &TransmitterReader::inputAvailable, this, [this, reader] {
        // One take() can return several frames as well as raw bytes. The frames go to the decoder
        // first, the bytes then to the link, which has its own listeners for text.
        const TransmitterReader::Input input = reader->take();
        for (const TransmitterReader::Frame &frame : input.frames)
            m_crsf->deliver(frame.type, frame.payload);
        if (!input.bytes.isEmpty())
            m_link->received(input.bytes);
    });
    connect(m_loop, &DriveLoop::safetyStopped, this, &RigvaneController::onDriveSafetyStop);
    connect(m_loop, &DriveLoop::reverseToggleChanged, this, [this](bool toggled, int gear) {
        m_reverseToggled = toggled;
        emit reverseModeChanged(m_axisSettings.reverseEnabled && (gear == -1 || toggled));
    });
    connect(m_loop, &DriveLoop::ledPowerToggled, this, [this](bool, quint64 presses) {
        // One toggle per press not yet heard of: a settings change made since the press keeps
        // the power state it chose, and the loop applies the same presses on top of it.
        const bool toggle = (presses - m_ledPowerPressesHeard) % 2 == 1;
        // Remembered even when the power state stays, so the same presses are not counted again.
        // The number also goes out with the next snapshot and tells the loop which presses the
        // power state in it already includes.
        m_ledPowerPressesHeard = presses;
        if (!toggle)
            return;
        m_ledSettings.powerOn = !m_ledSettings.powerOn;
        emit ledSettingsChanged();
    });
    connect(m_loop, &DriveLoop::heliDisarmed, this, &RigvaneController::noteHeliDisarmed);
    // The loop already holds the car; the record follows (the first reason stays).
    connect(m_loop, &DriveLoop::watchdogExpired, this,
            [this] { m_raceHold->stop(QString::fromLatin1(RaceHold::ConnectionLostReason)); });
}

void RigvaneController::publishDriveSettings()
{
    // Callers need not know how far construction has come: until both the loop and the hold exist
    // the call does nothing, and the same holds once the destructor has cleared m_loop.
    if (!m_loop || !m_raceHold)
        return;
    // The time race control was last heard goes ahead of the snapshot, so a snapshot that switches
    // the watchdog on is not judged by an older time.
    m_loop->noteHeartbeat(m_raceHold->lastHeardMs());
    m_loop->publish(buildDriveSettings());
}

std::shared_ptr<DriveSettings> RigvaneController::buildDriveSettings() const
{
    // Each call fills a new object, so what the loop has been given does not change when the
    // working copies here do. The hold is used without a check; publishDriveSettings() has made
    // sure it exists.
    auto s = std::make_shared<DriveSettings>();
    s->axis = m_axisSettings;
    s->appliedWheelRotationDeg = m_appliedWheelRotationDeg;
    s->mappings = m_buttonMappings;
    // The number goes up whenever the mappings are replaced. A snapshot sent for another reason
    // carries the old number, from which the loop can see that the mappings are the same.
    s->mappingsVersion = m_mappingsVersion;
    s->ledPowerButtonIndex = m_ledSettings.powerButtonIndex;
    s->ledPowerOn = m_ledSettings.powerOn;
    s->ledVersion = m_ledVersion;
    s->ledPowerPressesHeard = m_ledPowerPressesHeard;
    s->shifter = m_shifterMapping;
    s->helicopter = isHelicopterProfile();
    s->heli = m_profileManager->helicopterConfig();
    s->lounge = m_raceHold->state();
    s->driverCheckOpenedMs = m_raceHold->driverCheckOpenedMs();
    s->loungeServed = m_loungeServed;
    return s;
}

void RigvaneController::onDriveLive(const DriveLive &live)
{
    // Values of a run before the current one are never shown.
    if (live.generation != m_runGeneration)
        return;
    m_live = live;
    // The whole channel table is replaced, including a value that setChannelValue() put there
    // since the last report; the loop was given that value as well.
    m_channels = live.channels;
    m_reverseToggled = live.reverseToggled;
}

void RigvaneController::takeFrameNotices()
{
    // Each frame is told on its own, the count only once per batch: notices 41, 42 and 43 give
    // three frameSent signals and one frameCountChanged with 43. A batch made up of old frames
    // emits nothing.
    const uint before = m_frameCount;
    for (const FrameNotice &notice : m_loop->takeFrames()) {
        // A frame of an earlier run still on its way is not this run's.
        if (notice.generation != m_runGeneration)
            continue;
        m_frameCount = notice.frameNumber;
        emit frameSent(notice.frameNumber);
    }
    if (m_frameCount != before)
        emit frameCountChanged(m_frameCount);
}

void RigvaneController::noteHeliDisarmed()
{
    // A disarm can be reported twice, by the loop's own signal and by the result of stop(). This
    // check lets it be announced once.
    if (!m_heliArmed)
        return;
    m_heliArmed = false;
    emit heliArmedChanged(false);
}

void RigvaneController::onDriveSafetyStop(quint64 generation, int why)
{
    // A device's own handler may have stopped this run already (and said so).
    if (!m_running || generation != m_runGeneration)
        return;
    // The loop has ended the run by itself, so only the controller's side is settled here, without
    // another m_loop->stop(). It comes before the message, so whoever hears the error already
    // finds running false.
    finishStop();
    switch (DriveLoop::SafetyStop(why)) {
    case DriveLoop::SafetyStop::WheelBaseLost:
        emit errorOccurred(tr("Wheel base disconnected"));
        break;
    case DriveLoop::SafetyStop::PedalsLost:
        emit errorOccurred(tr("Pedals disconnected. Transmission stopped for safety."));
        break;
    case DriveLoop::SafetyStop::JoystickLost:
        emit errorOccurred(tr("Joystick disconnected"));
        break;
    case DriveLoop::SafetyStop::ThrottleSpike:
        emit errorOccurred(safetyStopText(tr("impossible throttle spike detected")));
        break;
    }
}

void RigvaneController::connectChildren()
{
    connect(m_profileManager, &ProfileManager::activeProfileChanged, this,
            &RigvaneController::onProfileChanged);
    connect(m_profileManager, &ProfileManager::errorOccurred, this,
            &RigvaneController::errorOccurred);
    connect(m_deviceConnector, &DeviceConnector::errorOccurred, this,
            &RigvaneController::errorOccurred);
    // Queued: a settings write fails deep inside a setter, and the user hears of it afterwards.
    m_settingsWrites = std::make_unique<SettingsWriteWatch>([this](const QString &message) {
        QMetaObject::invokeMethod(this, [this, message] { emit errorOccurred(message); },
                                  Qt::QueuedConnection);
    });

    connect(m_link, &TransmitterLink::connectedChanged, this,
            &RigvaneController::serialConnectedChanged);
    connect(m_link, &TransmitterLink::portNameChanged, this,
            &RigvaneController::serialPortNameChanged);
    connect(m_link, &TransmitterLink::dataReceived, this, &RigvaneController::onSerialDataReceived);
    connect(m_link, &TransmitterLink::lineReceived, this,
            &RigvaneController::transmitterLineReceived);
    connect(m_link, &TransmitterLink::errorOccurred, this, &RigvaneController::onSerialError);
    // A port that was opened is stored in the profile, which is where the link's saved-port
    // callback and reconnectSavedDevices() read it again.
    connect(m_link, &TransmitterLink::opened, m_profileManager,
            &ProfileManager::setTransmitterConnection);
    connect(m_link, &TransmitterLink::reconnectFailed, this, [this] {
        emit errorOccurred(tr("Lost connection to the VEQ Transmitter and could not reconnect. "
                              "Check the USB cable and press Connect."));
    });

    connect(m_receiverLink, &ReceiverConsoleLink::connectedChanged, this,
            &RigvaneController::receiverConnectedChanged);
    connect(m_receiverLink, &ReceiverConsoleLink::portNameChanged, this,
            &RigvaneController::receiverPortNameChanged);
    connect(m_receiverLink, &ReceiverConsoleLink::lineReceived, this,
            &RigvaneController::receiverDataReceived);
    connect(m_receiverLink, &ReceiverConsoleLink::errorOccurred, this,
            &RigvaneController::onReceiverError);

    connect(m_wheelBase, &InputDevice::connectedChanged, this,
            &RigvaneController::wheelBaseConnectedChanged);
    connect(m_wheelBase, &InputDevice::deviceDisconnected, this,
            &RigvaneController::onWheelBaseDisconnected);
    connect(m_pedals, &InputDevice::connectedChanged, this,
            &RigvaneController::pedalsConnectedChanged);
    connect(m_pedals, &InputDevice::deviceDisconnected, this,
            &RigvaneController::onPedalsDisconnected);
    connect(m_shifter, &InputDevice::connectedChanged, this,
            &RigvaneController::shifterConnectedChanged);
    connect(m_shifter, &InputDevice::deviceDisconnected, this,
            &RigvaneController::onShifterDisconnected);
    // For the three helicopter devices only the connection state is passed on here. A joystick
    // lost during a run is reported by the loop as JoystickLost.
    connect(m_heliJoystick, &InputDevice::connectedChanged, this,
            &RigvaneController::heliJoystickConnectedChanged);
    connect(m_heliThrottle, &InputDevice::connectedChanged, this,
            &RigvaneController::heliThrottleConnectedChanged);
    connect(m_heliPedals, &InputDevice::connectedChanged, this,
            &RigvaneController::heliPedalsConnectedChanged);

    // Qt calls slots in the order they were connected. The auto-start check comes after the relays
    // above, so listeners hear of the new connection before they hear that a run has started.
    connect(m_link, &TransmitterLink::connectedChanged, this,
            &RigvaneController::onAutoStartCheck);
    connect(m_wheelBase, &InputDevice::connectedChanged, this,
            &RigvaneController::onAutoStartCheck);

    connect(m_crsf, &CrsfProtocol::linkStatisticsReceived, m_telemetry,
            &TelemetryState::onLinkStatisticsReceived);
    connect(m_crsf, &CrsfProtocol::frameReceived, m_telemetry, &TelemetryState::onCrsfTelemetryFrame);
}

void RigvaneController::setReceiverConfigManager(ReceiverConfigManager *manager,
                                                 std::function<bool()> motionSensorsEnabled)
{
    m_receiverConfigManager = manager;
    // The function may be empty; batteryFrameMode() tests it before the call.
    m_receiverMotionSensorsEnabled = std::move(motionSensorsEnabled);
}

void RigvaneController::cutOffOnClose(QObject *listener)
{
    // The list holds guarded pointers, so a listener deleted before the controller reads as null
    // in the destructor and is skipped.
    m_cutOffOnClose.append(listener);
}

RigvaneController::~RigvaneController()
{
    // The receiver manager and its link are children still alive below: closing the ports
    // and stopping must not make them write a profile or report inside a half-gone controller.
    for (const QPointer<QObject> &receiver : std::as_const(m_cutOffOnClose)) {
        if (!receiver)
            continue;
        // A null signal and a null slot match everything, so each of these four calls cuts all
        // connections from that sender to the listener.
        disconnect(this, nullptr, receiver, nullptr);
        disconnect(m_telemetry, nullptr, receiver, nullptr);
        disconnect(m_receiverLink, nullptr, receiver, nullptr);
        disconnect(m_profileManager, nullptr, receiver, nullptr);
    }
    // Must come while the loop, the link and the devices are all still there: the stop waits for
    // the loop and writes the STOP line through the link.
    stopTransmission();
    m_shifter->release();
    m_shifter->shutdown();
    m_pedals->release();
    m_pedals->shutdown();
    m_wheelBase->release();
    m_wheelBase->shutdown();

    // The STOP (and all text before it) leaves the port before the port closes.
    drainTransmitter();
    m_link->close();
    // The write routes captured the loop's pointer, so they are removed before the loop is
    // deleted.
    m_link->routeWrites({}, {});
    m_receiverLink->close();
    // The loop finishes every command sent to it and stops here.
    delete m_loop;
    // Cleared so that a late call of publishDriveSettings() returns at its first check instead of
    // using the deleted loop.
    m_loop = nullptr;
}

// ---- Working state --------------------------------------------------------------------------

int RigvaneController::channelValue(int channel) const
{
    // A channel outside the table reads as 1024, the middle of the 0 to 2047 range kept by
    // setChannelValue(), so a caller with a bad index sees a centred channel.
    if (channel < 0 || channel >= ChannelCount)
        return 1024;
    return m_channels[std::size_t(channel)];
}

void RigvaneController::setChannelValue(int channel, int value)
{
    if (channel < 0 || channel >= ChannelCount)
        return;
    // A value of 3000 is kept here as 2047 and -5 as 0. The copy is updated at once, so
    // channelValue() gives the new value without waiting for the loop's next report.
    m_channels[std::size_t(channel)] = std::clamp(value, 0, 2047);
    m_loop->setChannel(channel, value);
}

bool RigvaneController::isSerialConnected() const
{
    return m_link->isConnected();
}

QString RigvaneController::serialPortName() const
{
    return m_link->portName();
}

bool RigvaneController::isReceiverConnected() const
{
    return m_receiverLink->isConnected();
}

bool RigvaneController::isWheelBaseConnected() const
{
    return m_wheelBase->isConnected();
}

bool RigvaneController::isPedalsConnected() const
{
    return m_pedals->isConnected();
}

bool RigvaneController::isShifterConnected() const
{
    return m_shifter->isConnected();
}

bool RigvaneController::isHeliJoystickConnected() const
{
    return m_heliJoystick->isConnected();
}

bool RigvaneController::isHeliThrottleConnected() const
{
    return m_heliThrottle->isConnected();
}

bool RigvaneController::isHeliPedalsConnected() const
{
    return m_heliPedals->isConnected();
}

// The controls as the loop last read them: the screens never read the devices themselves.
float RigvaneController::steering() const
{
    return m_live.wheel;
}

float RigvaneController::throttle() const
{
    return m_live.throttleInput;
}

float RigvaneController::brake() const
{
    return m_live.brakeInput;
}

float RigvaneController::clutch() const
{
    return m_live.clutchInput;
}

bool RigvaneController::isReverseModeActive() const
{
    // The setting is the master switch: with reverse disabled the result is false whatever the
    // gear. With it enabled, gear -1 or the toggle is enough on its own.
    return m_axisSettings.reverseEnabled && (m_live.gear == -1 || m_reverseToggled);
}

QString RigvaneController::activeVehicleType() const
{
    return m_profileManager->activeVehicleType();
}

bool RigvaneController::isHelicopterProfile() const
{
    // This one comparison picks the helicopter branch for the whole controller: which devices a
    // start needs, whether the pedals are checked, what a lost pedal set does and what the
    // snapshot tells the loop.
    return activeVehicleType() == QLatin1String("rc_helicopter");
}

// ---- Transmit tick --------------------------------------------------------------------------

void RigvaneController::onMonitorTimer()
{
    pollInputDevices();
    // Emitted at each monitor tick, whether or not a control has moved, so listeners should read
    // what they need and compare it themselves if a redraw is costly.
    emit inputChanged();
}

void RigvaneController::pollInputDevices()
{
    // While a loop on its own thread drives, it polls, and the gear comes with its reports.
    // Otherwise it polls and reads the controls for the screens when asked.
    if (m_running && m_loop->hasOwnThread())
        return;
    m_loop->refreshIdle();
}

int RigvaneController::steeringToChannel(float x) const
{
    return SteeringShaper::toChannel(x, m_axisSettings);
}

float RigvaneController::scaledSteering() const
{
    return m_live.scaledSteering;
}

float RigvaneController::wheelAngleDeg() const
{
    // Uses the steering from the loop's last report and not the device, so the angle shown is as
    // old as that report.
    return SteeringShaper::wheelAngleDeg(steering(), m_axisSettings, m_appliedWheelRotationDeg);
}

bool RigvaneController::isSteeringChannelReversed() const
{
    return SteeringShaper::isChannelReversed(m_axisSettings);
}

bool RigvaneController::isWheelButtonActive(ButtonCode code) const
{
    return m_wheelBase->isButtonCodeActive(code);
}

bool RigvaneController::isPitLimiterActive() const
{
    // Adds race control's limiter to the driver's own. Someone who wants to know whether the
    // driver asked for it must use isPitLimiterRequested(), because releasing the button or the
    // setting does not lift race control's limit.
    return m_raceHold->state().pitLimiter || isPitLimiterRequested();
}

bool RigvaneController::isPitLimiterRequested() const
{
    return m_axisSettings.pitLimiterEnabled || m_live.pitLimiterHeld;
}

void RigvaneController::onTransmitTimer()
{
    m_loop->stepTick();
}

void RigvaneController::setReverseModeActive(bool active)
{
    if (active == m_reverseToggled)
        return;
    // The toggle is kept and sent to the loop even while reverse is disabled, so it takes effect
    // if reverse is enabled later. The signal tells the effective state: switching the toggle off
    // while gear -1 is engaged still reports true.
    m_reverseToggled = active;
    m_loop->setReverseToggled(active);
    if (!m_axisSettings.reverseEnabled)
        emit reverseModeChanged(false);
    else
        emit reverseModeChanged(m_live.gear == -1 ? true : active);
}

// ---- Start and stop -------------------------------------------------------------------------

void RigvaneController::startTransmission()
{
    // Auto-start and the user both come through here, so a second call during a run does nothing.
    // Each check below reports one error and returns before anything has changed, so a refused
    // start leaves no trace in the run number or the frame count.
    if (m_running)
        return;
    // Configuring and driving exclude each other on the one transmitter link; startConfigMode()
    // has the matching check for the other direction.
    if (isConfigMode()) {
        emit errorOccurred(tr("Stop configuring before starting transmission"));
        return;
    }
    if (!isSerialConnected()) {
        emit errorOccurred(tr("VEQ Transmitter not connected"));
        return;
    }
    if (isHelicopterProfile()) {
        if (!isHeliJoystickConnected()) {
            emit errorOccurred(tr("Joystick not connected"));
            return;
        }
    } else {
        if (!isWheelBaseConnected()) {
            emit errorOccurred(tr("Wheel base not connected"));
            return;
        }
        // Asked of cars only. For a helicopter the comparable refusal comes later, when the motor
        // is armed with the collective raised.
        const QString pedals = checkPedalsReleased();
        if (!pedals.isEmpty()) {
            emit errorOccurred(pedals);
            return;
        }
    }

    m_running = true;
    m_frameCount = 0;
    // The new number is set before the loop starts, because the loop stamps its reports with it
    // and those with another number are dropped. The settings are published in between, so that
    // the first tick already drives with them.
    ++m_runGeneration;
    publishDriveSettings();
    m_loop->start(m_runGeneration);
    serialWrite(TransmitterLink::StartLine);

    m_wheelFfb->onTransmissionStarted();
    m_telemetry->resetMotionSequence();

    // Told last, when the loop runs and road feel and the motion sequence have been set up for the
    // new run.
    emit runningChanged(true);
}

void RigvaneController::stopTransmission()
{
    if (!m_running)
        return;
    // The loop stops (and disarms) before the STOP goes out behind its last frame. Waiting
    // for it costs at most the tick in progress, and lets the disarm and the last frame's
    // number be told before the stop is.
    const bool disarmed = m_loop->stop();
    // Without a connection there is nowhere to send the STOP, but the run is still ended properly
    // below.
    if (isSerialConnected())
        serialWrite(TransmitterLink::StopLine);
    finishStop(disarmed);
}

void RigvaneController::drainTransmitter()
{
    if (!m_link->isConnected())
        return;
    // Waits for the pending bytes to leave, but no longer than QuitDrainMs, so a transmitter that
    // has stopped reading cannot keep the program from closing.
    if (!m_loop->drainPort(QuitDrainMs))
        qCWarning(lcLink).noquote() << "The transmitter did not take the last commands within"
                                    << QuitDrainMs << "ms; its port closes anyway";
}

void RigvaneController::finishStop(bool disarmed)
{
    // The shared ending for stops asked for here and for those the loop makes itself. The flag
    // falls first, so a handler reached from the signals below that calls stopTransmission()
    // returns at once. The run number stays until the next start, which is why the last notices
    // are still accepted.
    m_running = false;
    m_wheelFfb->onTransmissionStopped();
    // Every frame of the run is told, and the disarm, before running turns false.
    takeFrameNotices();
    if (disarmed)
        noteHeliDisarmed();
    emit runningChanged(false);
}

QString RigvaneController::safetyStopText(const QString &reason) const
{
    return tr("Transmission stopped for safety: %1. Verify the pedals and press Start "
              "Transmission again.")
        .arg(reason);
}

void RigvaneController::safetyStop(const QString &reason)
{
    // Without a run there is nothing to stop, so settings changed while standing still bring no
    // message. The setters can therefore call this without checking first.
    if (!m_running)
        return;
    stopTransmission();
    emit errorOccurred(safetyStopText(reason));
}

QString RigvaneController::checkPedalsReleased() const
{
    // The pedals as the loop's shaping reads them now, with the settings just published.
    const DriveLive controls = m_loop->readControlsNow();
    const float f = controls.throttle;
    const float h = controls.brake;
    // The 0.05 leaves room for a pedal that does not rest exactly at zero: a reading of 0.05
    // counts as released, 0.06 as pressed.
    const bool throttlePressed = f > 0.05f;
    const bool brakePressed = h > 0.05f;
    if (throttlePressed && brakePressed) {
        return tr("Release the %1 and %2 pedals before starting transmission.")
            .arg(tr("throttle"), tr("brake"));
    }
    // Only one of the two can be pressed here, so the text names the throttle or else the brake.
    // An empty result means the run may start.
    if (throttlePressed || brakePressed) {
        return tr("Release the %1 pedal before starting transmission.")
            .arg(throttlePressed ? tr("throttle") : tr("brake"));
    }
    return QString();
}

bool RigvaneController::isReadyToStart() const
{
    if (!isSerialConnected())
        return false;
    if (isHelicopterProfile())
        return isHeliJoystickConnected();
    // Asks more than startTransmission() does: a car also needs its pedals connected, unless they
    // share the wheel base's mapping. A start nobody pressed a button for therefore waits for the
    // whole set of controls.
    return isWheelBaseConnected()
        && (m_wheelBase->axisMapping().combinedPedals || isPedalsConnected());
}

void RigvaneController::onAutoStartCheck()
{
    // A wheel base being connected is judged once its saved mapping is back (connectWheelBase).
    if (m_deviceConnector->isWheelBaseConnecting())
        return;
    // The signals that lead here also come when a connection is lost. The present state is asked
    // instead of the signal's value, so either kind of change can be answered by the same check.
    if (m_autoStartEnabled && !m_running && isReadyToStart())
        startTransmission();
}

void RigvaneController::setAutoStartEnabled(bool enabled)
{
    if (enabled == m_autoStartEnabled)
        return;
    m_autoStartEnabled = enabled;
    emit autoStartEnabledChanged(enabled);
    m_profileManager->setAutoStartEnabled(enabled);
    // The choice is stored before the check below, which can start a run at once if everything is
    // already connected.
    m_profileManager->saveActiveProfile();
    if (enabled)
        onAutoStartCheck();
}

void RigvaneController::onWheelBaseDisconnected()
{
    // Does nothing without a run, so the message that follows is given in both cases. If the loop
    // noticed the loss first, its report is dropped later because the run has already ended.
    stopTransmission();
    emit errorOccurred(tr("Wheel base disconnected"));
}

void RigvaneController::onPedalsDisconnected()
{
    // A helicopter run does not depend on the car's pedals, so losing them there is only reported.
    if (m_running && !isHelicopterProfile()) {
        stopTransmission();
        emit errorOccurred(tr("Pedals disconnected. Transmission stopped for safety."));
    } else {
        emit errorOccurred(tr("Pedals disconnected"));
    }
}

void RigvaneController::onShifterDisconnected()
{
    emit errorOccurred(tr("Shifter disconnected"));
}

// ---- Profile sections -----------------------------------------------------------------------

void RigvaneController::setAxisSettings(const AxisSettings &settings)
{
    // Compares the old settings with the new ones, so it has to run before the assignment. Changes
    // it does not object to are taken over while the car drives.
    if (m_running && CarSettingFields::stopsRunningCar(m_axisSettings, settings))
        safetyStop(tr("axis calibration changed"));
    m_axisSettings = settings;
    applySteeringAngle();
    // The loop gets the settings before the profile is written, so the car does not wait for the
    // store.
    publishDriveSettings();
    m_profileManager->setAxisSettings(settings);
    m_profileManager->saveActiveProfile();
}

void RigvaneController::setButtonMappings(const ButtonMappingSet &mappings)
{
    // The incoming set brings its own run-time tables.
    m_buttonMappings = mappings;
    // Raised before publishing; otherwise the new set would travel under the old number and look
    // unchanged to the loop.
    ++m_mappingsVersion;
    publishDriveSettings();
    m_profileManager->setButtonMappings(mappings);
    m_profileManager->saveActiveProfile();
}

void RigvaneController::setLedSettings(const LedSettings &settings)
{
    m_ledSettings = settings;
    ++m_ledVersion;
    publishDriveSettings();
    m_profileManager->setLedSettings(settings);
    m_profileManager->saveActiveProfile();
    emit ledSettingsChanged();
    // Comes after the settings are stored and announced. If a strip configuration has to be
    // stepped through, ledSettingsChanged follows again here and at each step.
    startLedConfigProgress();
}

void RigvaneController::setMapping(InputDevice *device, const AxisMapping &mapping,
                                   const QString &reason)
{
    // The run is stopped before the device gets its new mapping, so no tick drives with axes that
    // have just changed their meaning.
    safetyStop(reason);
    device->setAxisMapping(mapping);
    DeviceConnections connections = m_profileManager->deviceConnections();
    // A device that is neither the wheel base nor the pedals is treated as the shifter, so the
    // helicopter devices must not be passed in. The identity is changed in a local copy, and only
    // that one entry is written back below.
    DeviceIdentity *identity = device == m_wheelBase ? &connections.wheelBase
        : device == m_pedals                         ? &connections.pedals
                                                     : &connections.shifter;
    identity->axisMapping = mapping;
    identity->hasCustomAxisMapping = true;
    if (device == m_wheelBase)
        m_profileManager->setWheelBaseDevice(*identity);
    else if (device == m_pedals)
        m_profileManager->setPedalsDevice(*identity);
    else
        m_profileManager->setShifterDevice(*identity);
}

void RigvaneController::setWheelBaseAxisMapping(const AxisMapping &mapping)
{
    setMapping(m_wheelBase, mapping, tr("wheel base mapping changed"));
}

void RigvaneController::setPedalsAxisMapping(const AxisMapping &mapping)
{
    setMapping(m_pedals, mapping, tr("pedals mapping changed"));
}

void RigvaneController::setShifterAxisMapping(const AxisMapping &mapping)
{
    setMapping(m_shifter, mapping, tr("shifter mapping changed"));
}

void RigvaneController::applySteeringAngle()
{
    // Returns without publishing when no wheel base is connected, so callers that have changed
    // settings must still publish on their own.
    if (!isWheelBaseConnected())
        return;
    // The input layer has no hardware rotation setting: every request to narrow or restore it
    // fails, so nothing is applied and the tick narrows the steering in software.
    m_appliedWheelRotationDeg = 0;
    publishDriveSettings();
}

void RigvaneController::onProfileChanged(const QString &profileId)
{
    // Stops the car while the old profile's settings are still the ones in use; everything below
    // then replaces them with the car standing.
    safetyStop(tr("profile changed"));
    m_axisSettings = m_profileManager->axisSettings();
    applySteeringAngle();
    m_buttonMappings = m_profileManager->buttonMappings();
    m_ledSettings = m_profileManager->ledSettings();
    // Both numbers go up even if the new profile happens to hold equal sets, since the loop is to
    // take them as new.
    ++m_mappingsVersion;
    ++m_ledVersion;
    publishDriveSettings();
    const bool autoStart = m_profileManager->autoStartEnabled();
    // Only a changed flag leads to a start. If both profiles have auto-start on, a run stopped by
    // the change of profile stays stopped until it is started again or a connection changes.
    if (autoStart != m_autoStartEnabled) {
        m_autoStartEnabled = autoStart;
        emit autoStartEnabledChanged(autoStart);
        m_profileManager->setAutoStartEnabled(autoStart);
        m_profileManager->saveActiveProfile();
        if (autoStart)
            onAutoStartCheck();
    }
    loadWheelFfbSection();
    loadTelemetrySensors();
    emit profileChanged(profileId);
}

void RigvaneController::loadWheelFfbSection()
{
    const WheelFfbSettings stored = m_profileManager->wheelFfbSettings();
    // A save still waiting belongs to the settings about to be replaced, so it is dropped before
    // the stored ones are loaded.
    if (m_profileSaveTimer)
        m_profileSaveTimer->stop();
    // Loading can report the values as edited, which would schedule a save of what was just read.
    // The flag makes scheduleProfileSave() ignore that.
    m_saveSuppressed = true;
    m_wheelFfb->loadSettings(stored);
    m_saveSuppressed = false;
}

void RigvaneController::scheduleProfileSave()
{
    if (m_saveSuppressed)
        return;
    if (!m_profileSaveTimer) {
        m_profileSaveTimer = new QTimer(this);
        m_profileSaveTimer->setSingleShot(true);
        m_profileSaveTimer->setInterval(500);
        connect(m_profileSaveTimer, &QTimer::timeout, this,
                &RigvaneController::saveWheelFfbSection);
    }
    // Each edit restarts the 500 ms, so a dragged slider is stored once it rests: edits at 0, 200
    // and 400 ms give one save at 900 ms.
    m_profileSaveTimer->start();
}

void RigvaneController::saveWheelFfbSection()
{
    m_profileManager->setWheelFfbSettings(m_wheelFfb->settings());
}

void RigvaneController::loadTelemetrySensors()
{
    m_telemetry->loadSensors();
}

// ---- Transmitter link -----------------------------------------------------------------------

bool RigvaneController::connectTransmitter(const QString &portName, int baudRate)
{
    return m_link->open(portName, baudRate);
}

void RigvaneController::disconnectTransmitter()
{
    // The car stops with a STOP the transmitter still receives, then the port closes.
    stopTransmission();
    m_link->close();
}

void RigvaneController::reconnectTick()
{
    m_link->reconnectTick();
}

void RigvaneController::onSerialError(const QString &error)
{
    emit errorOccurred(error);
}

void RigvaneController::onKeepaliveTimer()
{
    m_link->onKeepaliveTimer();
}

qint64 RigvaneController::serialWrite(const QByteArray &data)
{
    return m_link->write(data);
}

QStringList RigvaneController::recentWritesText(qint64 fromMs, qint64 toMs) const
{
    return m_link->recentWritesText(fromMs, toMs);
}

void RigvaneController::onSerialDataReceived(const QByteArray &data)
{
    // The frames in it were cut where the port is read and come on their own.
    emit telemetryReceived(data);
}

bool RigvaneController::isConfigMode() const
{
    return m_link->isConfigMode();
}

void RigvaneController::startConfigMode()
{
    if (isConfigMode())
        return;
    if (m_running) {
        emit errorOccurred(tr("Stop transmission before configuring"));
        return;
    }
    if (!isSerialConnected()) {
        emit errorOccurred(tr("VEQ Transmitter not connected"));
        return;
    }
    m_link->enterConfigMode();
}

void RigvaneController::stopConfigMode()
{
    if (isConfigMode())
        m_link->leaveConfigMode();
}

bool RigvaneController::enableElrsWifi(bool receiver, QString *error)
{
    // The switch knows the link and the parameter manager but not the run, so it is told here
    // whether the car is being driven. A reason for refusing comes back through error.
    return m_wifiSwitch->start(receiver, m_running, error);
}

bool RigvaneController::isSwitchingToWifi() const
{
    return m_wifiSwitch->isSwitching();
}

// ---- Receiver console link ------------------------------------------------------------------

bool RigvaneController::connectReceiver(const QString &portName, int baudRate)
{
    return m_receiverLink->open(portName, baudRate);
}

void RigvaneController::disconnectReceiver()
{
    m_receiverLink->close();
}

qint64 RigvaneController::receiverWrite(const QByteArray &data)
{
    return m_receiverLink->write(data);
}

QString RigvaneController::receiverPortName() const
{
    return m_receiverLink->portName();
}

void RigvaneController::onReceiverError(const QString &error)
{
    // Both serial links report through the same signal, so the prefix tells the user which one
    // failed.
    emit errorOccurred(tr("Receiver: %1").arg(error));
}

// ---- Device connections (the work is DeviceConnector's) ------------------------------------

bool RigvaneController::connectWheelBase(int index)
{
    return m_deviceConnector->connectDevice(DeviceConnector::Slot::WheelBase, index);
}

bool RigvaneController::connectPedals(int index)
{
    return m_deviceConnector->connectDevice(DeviceConnector::Slot::Pedals, index);
}

bool RigvaneController::connectShifter(int index)
{
    return m_deviceConnector->connectDevice(DeviceConnector::Slot::Shifter, index);
}

bool RigvaneController::connectHeliJoystick(int index)
{
    return m_deviceConnector->connectDevice(DeviceConnector::Slot::HeliJoystick, index);
}

bool RigvaneController::connectHeliThrottle(int index)
{
    return m_deviceConnector->connectDevice(DeviceConnector::Slot::HeliThrottle, index);
}

bool RigvaneController::connectHeliPedals(int index)
{
    return m_deviceConnector->connectDevice(DeviceConnector::Slot::HeliPedals, index);
}

void RigvaneController::disconnectWheelBase()
{
    m_deviceConnector->disconnectDevice(DeviceConnector::Slot::WheelBase);
}

void RigvaneController::disconnectPedals()
{
    m_deviceConnector->disconnectDevice(DeviceConnector::Slot::Pedals);
}

void RigvaneController::disconnectShifter()
{
    m_deviceConnector->disconnectDevice(DeviceConnector::Slot::Shifter);
}

void RigvaneController::disconnectHeliJoystick()
{
    m_deviceConnector->disconnectDevice(DeviceConnector::Slot::HeliJoystick);
}

void RigvaneController::disconnectHeliThrottle()
{
    m_deviceConnector->disconnectDevice(DeviceConnector::Slot::HeliThrottle);
}

void RigvaneController::disconnectHeliPedals()
{
    m_deviceConnector->disconnectDevice(DeviceConnector::Slot::HeliPedals);
}

void RigvaneController::reconnectSavedDevices()
{
    const DeviceConnections saved = m_profileManager->deviceConnections();
    if (!saved.portName.isEmpty() && !isSerialConnected()) {
        // The saved port is opened only if the system lists it now under exactly the saved name,
        // so a transmitter that is not plugged in brings no error at start-up.
        const QList<SerialPortInfo> ports = availableSerialPorts();
        for (const SerialPortInfo &port : ports) {
            if (port.portName == saved.portName) {
                connectTransmitter(saved.portName, saved.baudRate);
                break;
            }
        }
    }
    // The controls come after the transmitter, so that an auto-start check made when the wheel
    // base opens can already find the transmitter connected.
    m_deviceConnector->reconnectSaved();
}

bool RigvaneController::reconnectWheelBase()
{
    return m_deviceConnector->reconnectWheelBase();
}

int RigvaneController::findDeviceIndexByIdentity(const DeviceIdentity &identity) const
{
    return DeviceConnector::findIndex(identity);
}

DeviceIdentity RigvaneController::deviceIdentity(const InputDevice *device) const
{
    return DeviceConnector::identityOf(device);
}

QString RigvaneController::wheelBaseDeviceName() const
{
    return m_wheelBase->deviceName();
}

QString RigvaneController::pedalsDeviceName() const
{
    return m_pedals->deviceName();
}

QString RigvaneController::shifterDeviceName() const
{
    return m_shifter->deviceName();
}

QString RigvaneController::heliJoystickDeviceName() const
{
    return m_heliJoystick->deviceName();
}

QString RigvaneController::heliThrottleDeviceName() const
{
    return m_heliThrottle->deviceName();
}

QString RigvaneController::heliPedalsDeviceName() const
{
    return m_heliPedals->deviceName();
}

bool RigvaneController::wheelBaseHasForceFeedback() const
{
    // The connection is asked first, so a wheel that has been unplugged counts as having no force
    // feedback.
    return isWheelBaseConnected() && m_wheelBase->hasForceFeedback();
}

QList<InputDeviceInfo> RigvaneController::availableInputDevices() const
{
    return InputDevice::enumerateDevices();
}

QList<SerialPortInfo> RigvaneController::availableSerialPorts() const
{
    return RigvaneSerialPort::availablePorts();
}

FfbStatus RigvaneController::wheelFfbStatus() const
{
    return m_wheelBase->ffbStatus();
}

// ---- The receiver's LED strip -------------------------------------------------------------

QStringList RigvaneController::ledConfigCommands() const
{
    return LedConfigCommands::build(m_ledSettings);
}

bool RigvaneController::pushLedConfig()
{
    // The commands are built from the working copy, so a setting changed a moment ago is included
    // without reading the profile again.
    return m_ledPush->start(m_receiverLink, LedConfigCommands::toBytes(ledConfigCommands()));
}

bool RigvaneController::isLedPushInProgress() const
{
    return m_ledPush->isInProgress();
}

void RigvaneController::startLedConfigProgress()
{
    // When begin() finds nothing to step through, neither the timer nor the signal is touched, and
    // the caller's own ledSettingsChanged stands alone.
    if (!m_ledProgress.begin(m_ledSettings))
        return;
    m_ledConfigTimer->start(LedConfigProgress::TickIntervalMs);
    emit ledSettingsChanged();
}

void RigvaneController::onLedConfigTimer()
{
    // step() returns false when no more steps are needed. The change is announced after the last
    // step too, so listeners see the finished state.
    if (!m_ledProgress.step(m_ledSettings))
        m_ledConfigTimer->stop();
    emit ledSettingsChanged();
}

// ---- Input detection for the phone app (the work is the detectors') -------------------------

void RigvaneController::setUpDetectors()
{
    m_buttonDetector = new ButtonDetector(
        [this](const QString &name) -> InputDevice * {
            if (name == QLatin1String("wheelbase"))
                return m_wheelBase;
            if (name == QLatin1String("pedals"))
                return m_pedals;
            if (name == QLatin1String("shifter"))
                return m_shifter;
            return nullptr;
        },
        this);
    connect(m_buttonDetector, &ButtonDetector::started, this,
            &RigvaneController::buttonDetectionStarted);
    connect(m_buttonDetector, &ButtonDetector::finished, this,
            &RigvaneController::buttonDetectionResult);

    m_shifterDetector = new ShifterDetector([this] { return m_shifter; }, this);
    connect(m_shifterDetector, &ShifterDetector::started, this,
            &RigvaneController::shifterDetectionStarted);
    connect(m_shifterDetector, &ShifterDetector::finished, this,
            &RigvaneController::onShifterDetectionFinished);
}

void RigvaneController::startButtonDetection(const QString &deviceName)
{
    m_buttonDetector->start(deviceName);
}

void RigvaneController::cancelButtonDetection()
{
    m_buttonDetector->cancel();
}

void RigvaneController::onButtonDetectionPoll()
{
    m_buttonDetector->poll();
}

void RigvaneController::onButtonDetectionTimeout()
{
    m_buttonDetector->onTimeout();
}

void RigvaneController::startShifterDetection(int gearIndex)
{
    m_shifterDetector->start(gearIndex);
}

void RigvaneController::cancelShifterDetection()
{
    m_shifterDetector->cancel();
}

void RigvaneController::onShifterDetectionPoll()
{
    m_shifterDetector->poll();
}

void RigvaneController::onShifterDetectionTimeout()
{
    m_shifterDetector->onTimeout();
}

void RigvaneController::onShifterDetectionFinished(int slot, int button, bool success)
{
    // The slot and button of a failed detection are passed on but not used as an index; only a
    // successful one may write to the mapping table.
    if (!success) {
        emit shifterDetectionResult(slot, button, false);
        return;
    }
    // Stored before anyone hears of it, so a listener reading the profile sees the new gear.
    m_shifterMapping.buttonIndex[std::size_t(slot)] = button;
    publishDriveSettings();
    // The whole identity is read and written back, so the device's other saved fields are kept.
    // The flag marks the mapping as one that was set for this shifter.
    DeviceIdentity shifter = m_profileManager->deviceConnections().shifter;
    shifter.shifterMapping = m_shifterMapping;
    shifter.hasCustomShifterMapping = true;
    m_profileManager->setShifterDevice(shifter);
    emit shifterDetectionResult(slot, button, true);
    emit shifterMappingChanged();
}

// ---- Profile sections beyond the axis settings, and the user presets ------------------------

namespace {

// Both capturePreset() and applyPreset() compare with these names, so a preset is read back under
// the kind it was saved as; another name gives an empty object there and false here.
const QString kFfbKind = QStringLiteral("ffb");
const QString kControlsKind = QStringLiteral("controls");

} // namespace

void RigvaneController::setShifterMapping(const ShifterMapping &mapping)
{
    // Gears only pick a limit: no safety stop.
    m_shifterMapping = mapping;
    publishDriveSettings();
    DeviceIdentity shifter = m_profileManager->deviceConnections().shifter;
    shifter.shifterMapping = mapping;
    shifter.hasCustomShifterMapping = true;
    m_profileManager->setShifterDevice(shifter);
    emit shifterMappingChanged();
}

void RigvaneController::setSteeringEndpoints(int left, int center, int right)
{
    // Only the working copy and the loop take the endpoints here, without a safety stop or a save.
    // They are lost at the next change of profile unless setAxisSettings() stores them.
    m_axisSettings.steeringLeft = left;
    m_axisSettings.steeringCenter = center;
    m_axisSettings.steeringRight = right;
    publishDriveSettings();
}

QJsonObject RigvaneController::capturePreset(const QString &kind) const
{
    if (kind == kFfbKind)
        return m_wheelFfb->settings().toJson();
    if (kind != kControlsKind)
        return QJsonObject();
    return ControlsPreset::capture(m_axisSettings, m_profileManager->deviceConnections());
}

bool RigvaneController::applyPreset(const QString &kind, const QJsonObject &data, QString *message)
{
    if (kind == kFfbKind) {
        // The live setters clamp, apply to the wheel and each schedule the deferred save.
        const WheelFfbSettings stored = WheelFfbSettings::fromJson(data);
        // Each of these seven calls restarts the same 500 ms timer when it reports an edit, so
        // loading a preset ends in one save.
        m_wheelFfb->setStrength(stored.strength);
        m_wheelFfb->setCentering(stored.centering);
        m_wheelFfb->setNativeCentering(stored.nativeCentering);
        m_wheelFfb->setDamping(stored.damping);
        m_wheelFfb->setMinForce(stored.minForce);
        m_wheelFfb->setAutoEngage(stored.autoEngage);
        // Default values are handed over as the base for the feel, not the wheel's present ones,
        // so the result of loading a preset does not depend on what was set before.
        m_wheelFfb->setFeel(
            FfbFeel::fromJson(jsonread::readObject(data, QStringLiteral("feel")), FfbFeel()));
        return true;
    }
    if (kind != kControlsKind)
        return false;

    const AxisSettings settings = ControlsPreset::readAxes(m_axisSettings, data);
    // A controls preset stops the car whatever it changes, unlike setAxisSettings(), which stops
    // it only for certain changes. Since the run has ended here, the later calls find nothing to
    // stop and add no second message.
    safetyStop(tr("controls preset loaded"));
    setAxisSettings(settings);

    const DeviceConnections devices = m_profileManager->deviceConnections();
    QStringList otherDevice;
    // Restores one device's mapping through the setter passed in, which also stores it. A mapping
    // saved for another device is left out and its label noted, and a preset without one leaves
    // the device as it is.
    const auto restore = [&](const QString &key, const DeviceIdentity &saved,
                             void (RigvaneController::*setMapping)(const AxisMapping &),
                             const QString &label) {
        AxisMapping mapping;
        switch (ControlsPreset::readMapping(data, key, saved, &mapping)) {
        case ControlsPreset::Mapping::Restore:
            (this->*setMapping)(mapping);
            break;
        case ControlsPreset::Mapping::OtherDevice:
            otherDevice << label;
            break;
        case ControlsPreset::Mapping::None:
            break;
        }
    };
    restore(QStringLiteral("wheelBase"), devices.wheelBase,
            &RigvaneController::setWheelBaseAxisMapping, tr("wheel base"));
    restore(QStringLiteral("pedals"), devices.pedals, &RigvaneController::setPedalsAxisMapping,
            tr("pedals"));
    // A mapping that was left out is told but does not make the load fail: if only the pedals
    // differ, the axes and the wheel base are restored, the message names the pedals and the
    // result is true.
    if (message && !otherDevice.isEmpty()) {
        *message = tr("Axis mapping for the %1 was not loaded: it was saved for a different device.")
                       .arg(otherDevice.join(tr(" and ")));
    }
    return true;
}

int RigvaneController::batteryFrameMode() const
{
    // No profile or a receiver before V4 gives 0. From V4 on the result is 2 with the motion
    // sensors enabled and 1 without, which is also the answer when no function was set to ask.
    const Profile *profile = m_profileManager->constActiveProfile();
    if (!profile || !profile->receiverCaps.isV4OrNewer())
        return 0;
    return m_receiverMotionSensorsEnabled && m_receiverMotionSensorsEnabled() ? 2 : 1;
}

// ---- Helicopter (the mixing itself lives in HelicopterMixer, in the loop) -------------------

HelicopterConfig RigvaneController::helicopterConfig() const
{
    return m_profileManager->helicopterConfig();
}

// The mixer flies in the drive loop: arming and the rate mode are asked of it, and the
// caller (a page, a phone's request) has the answer when the call returns.
void RigvaneController::setHeliArmed(bool armed)
{
    // m_heliArmed follows the loop's answer and not the request: a refused arming leaves it as it
    // was and explains why, and an unchanged state emits nothing.
    switch (m_loop->setHeliArmed(armed)) {
    case HelicopterMixer::ArmResult::Refused:
        emit errorOccurred(tr("Lower the collective before arming the motor."));
        break;
    case HelicopterMixer::ArmResult::Armed:
    case HelicopterMixer::ArmResult::Disarmed:
        m_heliArmed = armed;
        emit heliArmedChanged(armed);
        break;
    case HelicopterMixer::ArmResult::Unchanged:
        break;
    }
}

void RigvaneController::setHeliRateMode(int mode)
{
    // The loop returns the mode it really flies, which need not be the one asked for. That one is
    // kept and announced, and only if it differs from before.
    const int flown = m_loop->setHeliRateMode(mode);
    if (flown == m_heliRateMode)
        return;
    m_heliRateMode = flown;
    emit heliRateModeChanged(flown);
}

void RigvaneController::setHelicopterConfig(const HelicopterConfig &config)
{
    // The configuration is stored first because snapshots take it from the profile manager. The
    // rate mode is kept by the mixer, so it is passed on separately afterwards.
    m_profileManager->setHelicopterConfig(config);
    m_profileManager->saveActiveProfile();
    setHeliRateMode(config.dualRates.activeMode);
}

float RigvaneController::heliRateScale() const
{
    // Combines the rates in the profile with the mode last confirmed by the loop, so a mode that
    // was asked for but not taken does not show in the scale.
    return HelicopterMixer::rateScale(helicopterConfig().dualRates, m_heliRateMode);
}

// ---- Race control's hold (the hold itself is RaceHold's) ------------------------------------

const LoungeState &RigvaneController::loungeState() const
{
    return m_raceHold->state();
}

void RigvaneController::loadLoungeState()
{
    m_raceHold->load();
}

void RigvaneController::saveLoungeState()
{
    m_raceHold->save();
}

void RigvaneController::noteLoungeServed(quint64 seq)
{
    // A snapshot goes out only when add() returns true, so a request number that adds nothing new
    // costs the loop no update.
    if (m_loungeServed.add(seq))
        publishDriveSettings();
}

void RigvaneController::setDriverCheckPassThrough(bool on)
{
    // Asked every 200 ms: an open window moves its stamp on each time, a closed one stays as
    // the loop has it.
    if (!on && m_raceHold->driverCheckOpenedMs() < 0)
        return;
    m_raceHold->setDriverCheckPassThrough(on);
    publishDriveSettings();
}

// ---- Telemetry and road feel (the work is TelemetryState's and WheelForceFeedback's) --------

void RigvaneController::connectTelemetry()
{
    // How the receiver fills the battery frame follows its capabilities and sensors.
    m_telemetry->setBatteryFrameModeProvider([this] { return batteryFrameMode(); });

    connect(m_telemetry, &TelemetryState::crsfFrameReceived, this, &RigvaneController::crsfFrameReceived);
    connect(m_telemetry, &TelemetryState::linkStatisticsUpdated, this,
            &RigvaneController::linkStatisticsUpdated);
    connect(m_telemetry, &TelemetryState::carLinkChanged, this, &RigvaneController::carLinkChanged);
    connect(m_telemetry, &TelemetryState::gpsUpdated, this, &RigvaneController::gpsUpdated);
    connect(m_telemetry, &TelemetryState::telemetrySensorsUpdated, this,
            &RigvaneController::telemetrySensorsUpdated);
    connect(m_telemetry, &TelemetryState::telemetrySensorListChanged, this,
            &RigvaneController::telemetrySensorListChanged);
    connect(m_telemetry, &TelemetryState::telemetryDashboardChanged, this,
            &RigvaneController::telemetryDashboardChanged);
    connect(m_telemetry, &TelemetryState::heliAttitudeReceived, this, &RigvaneController::heliAttitudeReceived);
    connect(m_telemetry, &TelemetryState::carAttitudeReceived, this, &RigvaneController::carAttitudeReceived);
    connect(m_telemetry, &TelemetryState::carMotionReceived, this, &RigvaneController::carMotionReceived);

    // The same signal is also fed by the telemetry above, so a listener cannot tell from it which
    // of the two a sample came through.
    connect(m_wheelFfb, &WheelForceFeedback::carMotionReceived, this, &RigvaneController::carMotionReceived);
    connect(m_wheelFfb, &WheelForceFeedback::ffbLevelReceived, this, &RigvaneController::ffbLevelReceived);
    connect(m_wheelFfb, &WheelForceFeedback::wheelFfbEnabledChanged, this,
            &RigvaneController::wheelFfbEnabledChanged);
    connect(m_wheelFfb, &WheelForceFeedback::receiverFfbStateChanged, this,
            &RigvaneController::receiverFfbStateChanged);
    connect(m_wheelFfb, &WheelForceFeedback::settingsEdited, this, &RigvaneController::scheduleProfileSave);

    // The last of the transmitter link's listeners: a closed port leaves the receiver
    // detection unknown.
    connect(m_link, &TransmitterLink::connectedChanged, m_wheelFfb->receiverDetector(),
            &ReceiverFfbDetector::onTransmitterConnectedChanged);
}

// ---- Telemetry ------------------------------------------------------------------------------------

void RigvaneController::onCrsfTelemetryFrame(uint8_t type, const QByteArray &payload)
{
    // This is the same slot the decoder's frameReceived is connected to, so a frame handed in here
    // is treated like one read from the port.
    m_telemetry->onCrsfTelemetryFrame(type, payload);
}

void RigvaneController::onLinkStatisticsReceived(const LinkStatistics &stats)
{
    m_telemetry->onLinkStatisticsReceived(stats);
}

QList<TelemetryField> RigvaneController::telemetrySensors() const
{
    return m_telemetry->telemetrySensors();
}

bool RigvaneController::findTelemetrySensor(const QString &key, TelemetryField *field) const
{
    return m_telemetry->findTelemetrySensor(key, field);
}

void RigvaneController::checkTelemetryFreshness()
{
    m_telemetry->checkTelemetryFreshness();
}

void RigvaneController::setCarLinked(bool linked)
{
    m_telemetry->setCarLinked(linked);
}

void RigvaneController::removeTelemetrySensor(const QString &key)
{
    m_telemetry->removeTelemetrySensor(key);
}

void RigvaneController::renameTelemetrySensor(const QString &key, const QString &name)
{
    m_telemetry->renameTelemetrySensor(key, name);
}

void RigvaneController::clearTelemetrySensors()
{
    m_telemetry->clearTelemetrySensors();
}

void RigvaneController::storeTelemetrySensors()
{
    m_telemetry->storeTelemetrySensors();
}

QStringList RigvaneController::telemetryDashboard() const
{
    return m_telemetry->telemetryDashboard();
}

void RigvaneController::setTelemetryDashboard(const QStringList &keys)
{
    m_telemetry->setTelemetryDashboard(keys);
}

void RigvaneController::setTelemetryDiscover(bool on)
{
    m_telemetry->setTelemetryDiscover(on);
}

qint64 RigvaneController::gpsFixAgeMs() const
{
    return m_telemetry->gpsFixAgeMs();
}

int RigvaneController::gpsSearchingSatellites() const
{
    return m_telemetry->gpsSearchingSatellites();
}

QString RigvaneController::carMotionFreshnessText() const
{
    // Road feel judges how fresh the samples are and also words it, so the text shown follows the
    // same measure that the force uses.
    return WheelForceFeedback::freshnessText(m_wheelFfb->freshness());
}

// ---- Road feel ------------------------------------------------------------------------------------

ReceiverFfbState RigvaneController::receiverFfbState() const
{
    return m_wheelFfb->receiverFfbState();
}

QString RigvaneController::receiverFfbStateText(ReceiverFfbState state)
{
    return ReceiverFfbDetector::stateText(state);
}

void RigvaneController::onCarMotion(float lonG, float latG, float vertG)
{
    m_wheelFfb->onCarMotion(lonG, latG, vertG);
}

void RigvaneController::onFfbTick()
{
    m_wheelFfb->onFfbTick();
}

float RigvaneController::shapeFfbForce(float level) const
{
    return m_wheelFfb->shapeForce(level);
}

bool RigvaneController::isWheelFfbEnabled() const
{
    return m_wheelFfb->isWheelFfbEnabled();
}

bool RigvaneController::enableWheelFfb()
{
    return m_wheelFfb->enableWheelFfb();
}

void RigvaneController::disableWheelFfb()
{
    m_wheelFfb->disableWheelFfb();
}

bool RigvaneController::testFfbForce(float x)
{
    return m_wheelFfb->testForce(x);
}

void RigvaneController::setFfbStrength(float value)
{
    // This setter and those after it save nothing themselves. When road feel reports an edit,
    // settingsEdited leads back to scheduleProfileSave(), which stores the section after a pause.
    m_wheelFfb->setStrength(value);
}

void RigvaneController::setFfbCentering(float value)
{
    m_wheelFfb->setCentering(value);
}

void RigvaneController::setFfbDamping(float value)
{
    m_wheelFfb->setDamping(value);
}

void RigvaneController::setFfbNativeCentering(float value)
{
    m_wheelFfb->setNativeCentering(value);
}

void RigvaneController::setFfbMinForce(float value)
{
    m_wheelFfb->setMinForce(value);
}

void RigvaneController::setFfbFeel(const FfbFeel &feel)
{
    m_wheelFfb->setFeel(feel);
}

void RigvaneController::setFfbAutoEngage(bool on)
{
    m_wheelFfb->setAutoEngage(on);
}

void RigvaneController::setFfbReverse(bool on)
{
    m_wheelFfb->setReverse(on);
}

bool RigvaneController::isFfbReversed()
{
    return m_wheelFfb->isReversed();
}

QString RigvaneController::ffbReverseSettingsKey(const QString &productName)
{
    // The key is made from the product name, so the direction goes with the wheel and not with the
    // profile. applyPreset() accordingly loads a feel without touching it.
    return WheelForceFeedback::reverseSettingsKey(productName);
}

} // namespace rigvane
