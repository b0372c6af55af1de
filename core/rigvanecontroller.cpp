#include "core/rigvanecontroller.h"

#include "core/corelog.h"
#include "core/crsfprotocol.h"
#include "core/driveloop.h"
#include "core/elrsparameter.h"
#include "core/elrsparametermanager.h"
#include "core/helicoptermixer.h"
#include "core/inputdevice.h"
#include "core/periodictick.h"
#include "core/racehold.h"
#include "core/receiverconsolelink.h"
#include "core/rigvaneserialport.h"
#include "core/steeringmonitor.h"
#include "core/steeringshaper.h"
#include "core/telemetrystate.h"
#include "core/transmitterlink.h"
#include "core/transmitterreader.h"
#include "core/wheelforcefeedback.h"
#include "profiles/deviceconnections.h"
#include "profiles/helicopterconfig.h"
#include "profiles/profile.h"
#include "profiles/profilemanager.h"
#include "cadrelui/store/settingsstorewatch.h"

#include <QDebug>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>

#include <fcntl.h>

namespace rigvane {

namespace {

bool calibrationDiffers(const AxisSettings &a, const AxisSettings &b)
{
    for (std::size_t i = 0; i < a.axes.size(); ++i) {
        const AxisConfig &x = a.axes[i];
        const AxisConfig &y = b.axes[i];
        if (x.inverted != y.inverted || x.deadzone != y.deadzone || x.minOutput != y.minOutput
            || x.maxOutput != y.maxOutput || x.curve != y.curve
            || x.curveExponent != y.curveExponent || x.useCalibration != y.useCalibration
            || x.inputMin != y.inputMin || x.inputMax != y.inputMax
            || x.inputCenter != y.inputCenter)
            return true;
    }
    return a.wheelRotationDeg != b.wheelRotationDeg || a.steeringAngleDeg != b.steeringAngleDeg
        || a.escMode != b.escMode || a.escNeutral != b.escNeutral
        || a.escFullForward != b.escFullForward || a.escFullReverse != b.escFullReverse;
}

} // namespace

RigvaneController::RigvaneController(QObject *parent)
    : RigvaneController(Clock(), parent)
{
}

RigvaneController::RigvaneController(Clock clock, QObject *parent)
    : QObject(parent)
    , m_clock(std::move(clock))
{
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
        m_wheelFfb->setClock([this] { return now() * 1000000; });
    }

    m_axisSettings = m_profileManager->axisSettings();
    m_buttonMappings = m_profileManager->buttonMappings();
    m_ledSettings = m_profileManager->ledSettings();
    m_autoStartEnabled = m_profileManager->autoStartEnabled();
    loadWheelFfbSection();

    connectChildren();

    m_elrsParameterManager = new ElrsParameterManager(m_crsf, this);
    m_steeringMonitor = new SteeringMonitor(this);
    setUpDetectors();
    createDriveLoop();

    // The telemetry state runs its 500 ms watchdog and 1000 ms sensor store itself; road feel
    // its 5 ms tick and the 5000 ms receiver check.
    loadTelemetrySensors();
    connectTelemetry();

    // Race control's hold, on the controller's clock; a stop or limit stored when the program
    // last closed holds again from here on.
    m_raceHold = new RaceHold([this] { return now(); }, this);
    m_raceHold->setHeardElsewhere([loop = m_loop] { return loop->lastHeardMs(); });
    // The loop hears of every change before anyone else does.
    connect(m_raceHold, &RaceHold::stateChanged, this, &RigvaneController::publishDriveSettings);
    connect(m_raceHold, &RaceHold::stateChanged, this, &RigvaneController::loungeStateChanged);
    connect(m_raceHold, &RaceHold::stopReleased, this,
            [this] { m_loop->post([loop = m_loop] { loop->restartProtections(); }); });
    loadLoungeState();
    connect(m_profileManager, &ProfileManager::profileModified, this,
            &RigvaneController::publishDriveSettings);
    publishDriveSettings();

    connect(m_link, &TransmitterLink::lineReceived, m_elrsParameterManager,
            &ElrsParameterManager::onTransmitterLine);
    connect(m_link, &TransmitterLink::configModeChanged, m_elrsParameterManager,
            &ElrsParameterManager::setConfigMode);
    connect(m_link, &TransmitterLink::configModeChanged, this,
            &RigvaneController::configModeChanged);

    connect(m_monitorTimer, &QTimer::timeout, this, &RigvaneController::onMonitorTimer);
    m_monitorTimer->start();

    // The LED configuration push steps on these (100 ms and a 10 s reply timeout).
    m_ledConfigTimer = new QTimer(this);
    m_ledConfigTimeoutTimer = new QTimer(this);
    m_ledConfigTimeoutTimer->setSingleShot(true);
    setUpLedPush();
}

void RigvaneController::createDriveLoop()
{
    // On the machine's clock the loop has a thread of its own; on a clock the caller steps
    // it runs on this thread, and the test drives its tick.
    DriveLoop::Devices devices;
    devices.wheelBase = m_wheelBase;
    devices.pedals = m_pedals;
    devices.shifter = m_shifter;
    devices.heliJoystick = m_heliJoystick;
    devices.heliThrottle = m_heliThrottle;
    devices.heliPedals = m_heliPedals;
    m_loop = new DriveLoop(m_clock, devices, m_link, m_steeringMonitor,
                           m_monotonic.isValid() ? DriveLoop::Threading::OwnThread
                                                 : DriveLoop::Threading::Caller,
                           this);
    m_transmitTick = m_loop->tick();

    // Every byte to and from the transmitter goes through the loop, in order: it is the one
    // writer and the one reader of the port.
    m_link->routeWrites(
        [loop = m_loop](const QByteArray &data) {
            loop->post([loop, data] { loop->writeText(data); });
        },
        [loop = m_loop](int fd) {
            const int own = fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
            loop->post([loop, own] { loop->attachPort(own); });
        });

    connect(m_loop, &DriveLoop::liveAvailable, this,
            [this] { onDriveLive(m_loop->takeLive()); });
    connect(m_loop, &DriveLoop::framesAvailable, this, &RigvaneController::takeFrameNotices);
    // The loop reads the port too; what it read and cut arrives here in order.
    TransmitterReader *reader = m_loop->transmitterReader();
    connect(reader, &TransmitterReader::inputAvailable, this, [this, reader] {
        const TransmitterReader::Input input = reader->take();
        for (const TransmitterReader::Frame &frame : input.frames)
            m_crsf->deliver(frame.type, frame.payload);
        if (!input.bytes.isEmpty())
            m_link->received(input.bytes);
    });
    connect(reader, &TransmitterReader::lost, m_link, &TransmitterLink::portLost);
    connect(m_loop, &DriveLoop::safetyStopped, this, &RigvaneController::onDriveSafetyStop);
    connect(m_loop, &DriveLoop::reverseToggleChanged, this, [this](bool toggled, int gear) {
        m_reverseToggled = toggled;
        emit reverseModeChanged(m_axisSettings.reverseEnabled && (gear == -1 || toggled));
    });
    connect(m_loop, &DriveLoop::ledPowerToggled, this, [this](bool, quint64 presses) {
        // One toggle per press not yet heard of: a settings change made since the press keeps
        // the power state it chose, and the loop applies the same presses on top of it.
        const bool toggle = (presses - m_ledPowerPressesHeard) % 2 == 1;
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
    if (!m_loop || !m_raceHold)
        return;
    m_loop->noteHeartbeat(m_raceHold->lastHeardMs());
    m_loop->publish(buildDriveSettings());
}

std::shared_ptr<DriveSettings> RigvaneController::buildDriveSettings() const
{
    auto s = std::make_shared<DriveSettings>();
    s->axis = m_axisSettings;
    s->appliedWheelRotationDeg = m_appliedWheelRotationDeg;
    s->mappings = m_buttonMappings;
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
    s->loungeSeq = m_loungeSeq;
    return s;
}

void RigvaneController::onDriveLive(const DriveLive &live)
{
    // Values of a run before the current one are never shown.
    if (live.generation != m_runGeneration)
        return;
    m_live = live;
    m_channels = live.channels;
    m_reverseToggled = live.reverseToggled;
}

void RigvaneController::takeFrameNotices()
{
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
    // Queued: a settings write fails deep inside a setter, and the user hears of it afterwards.
    connect(SettingsStoreWatch::instance(), &SettingsStoreWatch::writeFailed, this,
            &RigvaneController::errorOccurred, Qt::QueuedConnection);

    connect(m_link, &TransmitterLink::connectedChanged, this,
            &RigvaneController::serialConnectedChanged);
    connect(m_link, &TransmitterLink::portNameChanged, this,
            &RigvaneController::serialPortNameChanged);
    connect(m_link, &TransmitterLink::dataReceived, this, &RigvaneController::onSerialDataReceived);
    connect(m_link, &TransmitterLink::lineReceived, this,
            &RigvaneController::transmitterLineReceived);
    connect(m_link, &TransmitterLink::errorOccurred, this, &RigvaneController::onSerialError);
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
    connect(m_heliJoystick, &InputDevice::connectedChanged, this,
            &RigvaneController::heliJoystickConnectedChanged);
    connect(m_heliThrottle, &InputDevice::connectedChanged, this,
            &RigvaneController::heliThrottleConnectedChanged);
    connect(m_heliPedals, &InputDevice::connectedChanged, this,
            &RigvaneController::heliPedalsConnectedChanged);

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
    m_receiverMotionSensorsEnabled = std::move(motionSensorsEnabled);
}

void RigvaneController::cutOffOnClose(QObject *listener)
{
    m_cutOffOnClose.append(listener);
}

RigvaneController::~RigvaneController()
{
    // The receiver manager and its link are children still alive below: closing the ports
    // and stopping must not make them write a profile or report inside a half-gone controller.
    for (const QPointer<QObject> &receiver : std::as_const(m_cutOffOnClose)) {
        if (!receiver)
            continue;
        disconnect(this, nullptr, receiver, nullptr);
        disconnect(m_telemetry, nullptr, receiver, nullptr);
        disconnect(m_receiverLink, nullptr, receiver, nullptr);
        disconnect(m_profileManager, nullptr, receiver, nullptr);
    }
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
    m_link->routeWrites({}, {});
    m_receiverLink->close();
    // A loop on its own thread finishes what was posted to it and stops here.
    if (m_loop->hasOwnThread())
        delete m_loop;
    m_loop = nullptr;
}

// ---- Working state --------------------------------------------------------------------------

int RigvaneController::channelValue(int channel) const
{
    if (channel < 0 || channel >= ChannelCount)
        return 1024;
    return m_channels[std::size_t(channel)];
}

void RigvaneController::setChannelValue(int channel, int value)
{
    if (channel < 0 || channel >= ChannelCount)
        return;
    m_channels[std::size_t(channel)] = std::clamp(value, 0, 2047);
    m_loop->post([loop = m_loop, channel, value] { loop->setChannel(channel, value); });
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

float RigvaneController::steering() const
{
    return isWheelBaseConnected() ? m_wheelBase->mappedAxis(0) : 0.0f;
}

float RigvaneController::throttle() const
{
    return pedalAxis(1);
}

float RigvaneController::brake() const
{
    return pedalAxis(2);
}

float RigvaneController::clutch() const
{
    return pedalAxis(3);
}

float RigvaneController::pedalAxis(int role) const
{
    if (isPedalsConnected())
        return m_pedals->mappedAxis(role);
    if (isWheelBaseConnected())
        return m_wheelBase->mappedAxis(role);
    return -1.0f;
}

bool RigvaneController::isReverseModeActive() const
{
    return m_axisSettings.reverseEnabled && (m_live.gear == -1 || m_reverseToggled);
}

QString RigvaneController::activeVehicleType() const
{
    return m_profileManager->activeVehicleType();
}

bool RigvaneController::isHelicopterProfile() const
{
    return activeVehicleType() == QLatin1String("rc_helicopter");
}

// ---- Transmit tick --------------------------------------------------------------------------

void RigvaneController::onMonitorTimer()
{
    pollInputDevices();
    emit inputChanged();
}

void RigvaneController::pollInputDevices()
{
    // While a loop on its own thread drives, it polls, and the gear comes with its reports.
    // Otherwise it polls and reads the controls for the screens when asked.
    if (m_running && m_loop->hasOwnThread())
        return;
    m_loop->post([loop = m_loop] { loop->refreshIdle(); });
}

int RigvaneController::steeringToChannel(float x) const
{
    return SteeringShaper::toChannel(x, m_axisSettings);
}

float RigvaneController::scaledSteering() const
{
    return SteeringShaper::scaled(steering(), m_axisSettings, m_appliedWheelRotationDeg);
}

float RigvaneController::wheelAngleDeg() const
{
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
    return m_raceHold->state().pitLimiter || isPitLimiterRequested();
}

bool RigvaneController::isPitLimiterRequested() const
{
    return m_axisSettings.pitLimiterEnabled || m_live.pitLimiterHeld;
}

void RigvaneController::onTransmitTimer()
{
    m_loop->post([loop = m_loop] { loop->onTick(); });
}

void RigvaneController::setReverseModeActive(bool active)
{
    if (active == m_reverseToggled)
        return;
    m_reverseToggled = active;
    m_loop->post([loop = m_loop, active] { loop->setReverseToggled(active); });
    if (!m_axisSettings.reverseEnabled)
        emit reverseModeChanged(false);
    else
        emit reverseModeChanged(m_live.gear == -1 ? true : active);
}

// ---- Start and stop -------------------------------------------------------------------------

void RigvaneController::startTransmission()
{
    if (m_running)
        return;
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
        const QString pedals = checkPedalsReleased();
        if (!pedals.isEmpty()) {
            emit errorOccurred(pedals);
            return;
        }
    }

    m_running = true;
    m_frameCount = 0;
    ++m_runGeneration;
    publishDriveSettings();
    m_loop->post([loop = m_loop, generation = m_runGeneration] { loop->start(generation); });
    serialWrite(TransmitterLink::StartLine);

    m_wheelFfb->onTransmissionStarted();
    m_telemetry->resetMotionSequence();

    emit runningChanged(true);
}

void RigvaneController::stopTransmission()
{
    if (!m_running)
        return;
    // The loop stops (and disarms) before the STOP goes out behind its last frame. Waiting
    // for it costs at most the tick in progress, and lets the disarm and the last frame's
    // number be told before the stop is.
    bool disarmed = false;
    m_loop->call([loop = m_loop, &disarmed] { disarmed = loop->stop(); });
    if (isSerialConnected())
        serialWrite(TransmitterLink::StopLine);
    finishStop(disarmed);
}

void RigvaneController::drainTransmitter()
{
    if (!m_link->isConnected())
        return;
    bool drained = true;
    m_loop->call([this, &drained] { drained = m_loop->drainPort(QuitDrainMs); });
    if (!drained)
        qCWarning(lcLink).noquote() << "The transmitter did not take the last commands within"
                                    << QuitDrainMs << "ms; its port closes anyway";
}

void RigvaneController::finishStop(bool disarmed)
{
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
    if (!m_running)
        return;
    stopTransmission();
    emit errorOccurred(safetyStopText(reason));
}

QString RigvaneController::checkPedalsReleased() const
{
    // The pedals as the loop's shaping reads them now, with the settings just published.
    DriveLive controls;
    m_loop->call([loop = m_loop, &controls] { controls = loop->readControlsNow(); });
    const float f = controls.throttle;
    const float h = controls.brake;
    const bool throttlePressed = f > 0.05f;
    const bool brakePressed = h > 0.05f;
    if (throttlePressed && brakePressed) {
        return tr("Release the %1 and %2 pedals before starting transmission.")
            .arg(tr("throttle"), tr("brake"));
    }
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
    return isWheelBaseConnected()
        && (m_wheelBase->axisMapping().combinedPedals || isPedalsConnected());
}

void RigvaneController::onAutoStartCheck()
{
    // A wheel base being connected is judged once its saved mapping is back (connectWheelBase).
    if (m_wheelBaseConnecting)
        return;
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
    m_profileManager->saveActiveProfile();
    if (enabled)
        onAutoStartCheck();
}

void RigvaneController::onWheelBaseDisconnected()
{
    stopTransmission();
    emit errorOccurred(tr("Wheel base disconnected"));
}

void RigvaneController::onPedalsDisconnected()
{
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
    if (m_running && calibrationDiffers(settings, m_axisSettings))
        safetyStop(tr("axis calibration changed"));
    m_axisSettings = settings;
    applySteeringAngle();
    publishDriveSettings();
    m_profileManager->setAxisSettings(settings);
    m_profileManager->saveActiveProfile();
}

void RigvaneController::setButtonMappings(const ButtonMappingSet &mappings)
{
    // The incoming set brings its own run-time tables.
    m_buttonMappings = mappings;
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
    startLedConfigProgress();
}

void RigvaneController::setMapping(InputDevice *device, const AxisMapping &mapping,
                                   const QString &reason)
{
    safetyStop(reason);
    device->setAxisMapping(mapping);
    DeviceConnections connections = m_profileManager->deviceConnections();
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
    if (!isWheelBaseConnected())
        return;
    // The input layer has no hardware rotation setting: every request to narrow or restore it
    // fails, so nothing is applied and the tick narrows the steering in software.
    m_appliedWheelRotationDeg = 0;
    publishDriveSettings();
}

void RigvaneController::onProfileChanged(const QString &profileId)
{
    safetyStop(tr("profile changed"));
    m_axisSettings = m_profileManager->axisSettings();
    applySteeringAngle();
    m_buttonMappings = m_profileManager->buttonMappings();
    m_ledSettings = m_profileManager->ledSettings();
    ++m_mappingsVersion;
    ++m_ledVersion;
    publishDriveSettings();
    const bool autoStart = m_profileManager->autoStartEnabled();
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
    if (m_profileSaveTimer)
        m_profileSaveTimer->stop();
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
    const auto refuse = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (m_wifiSwitching)
        return refuse(tr("Already switching to WiFi mode"));
    if (m_running)
        return refuse(tr("Stop transmission first"));
    if (!isSerialConnected())
        return refuse(tr("VEQ Transmitter not connected"));

    const ElrsParameter *parameter = m_elrsParameterManager->findParameter(
        receiver ? QStringLiteral("Enable Rx WiFi") : QStringLiteral("Enable WiFi"));
    const int field = parameter ? int(parameter->fieldId) : (receiver ? 17 : 16);

    const bool wasOff = !isConfigMode();
    if (wasOff)
        m_link->enterConfigMode();

    m_wifiSwitching = true;
    // The controller is the context of every step: none runs once it is gone.
    QTimer::singleShot(2000, this, [this, field] {
        if (isConfigMode())
            m_elrsParameterManager->writeParamRaw(field, 1);
    });
    QTimer::singleShot(2800, this, [this, field] {
        if (isConfigMode())
            m_elrsParameterManager->writeParamRaw(field, 4);
    });
    QTimer::singleShot(4500, this, [this, wasOff, receiver] {
        if (wasOff && isConfigMode())
            stopConfigMode();
        m_wifiSwitching = false;
        emit elrsWifiModeSent(receiver);
    });
    return true;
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
    emit errorOccurred(tr("Receiver: %1").arg(error));
}

} // namespace rigvane
