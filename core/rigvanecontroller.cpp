#include "core/rigvanecontroller.h"

#include "core/crsfprotocol.h"
#include "core/elrsparameter.h"
#include "core/elrsparametermanager.h"
#include "core/helicoptermixer.h"
#include "core/inputdevice.h"
#include "core/racehold.h"
#include "core/rigvaneserialport.h"
#include "core/steeringmonitor.h"
#include "core/telemetrystate.h"
#include "core/wheelforcefeedback.h"
#include "motion/motiontelemetrysender.h"
#include "profiles/deviceconnections.h"
#include "profiles/helicopterconfig.h"
#include "profiles/profile.h"
#include "profiles/profilemanager.h"

#include <QDateTime>
#include <QDebug>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>

namespace rigvane {

namespace {

constexpr int kStartRepeatMs = 2000;
constexpr int kKeepaliveIdleMs = 1999;
constexpr int kTransmitterLineMax = 8192;
constexpr int kTransmitterLineKeep = 4096;
constexpr int kReceiverLineMax = 1024;
constexpr int kReceiverLineKeep = 512;

const QByteArray kStartLine = QByteArrayLiteral("START\n");
const QByteArray kStopLine = QByteArrayLiteral("STOP\n");
const QByteArray kKeepalive = QByteArrayLiteral("\n");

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
    , m_transmitterLines(kTransmitterLineMax, kTransmitterLineKeep,
                         LineSplitter::Filter::PrintableAscii)
    , m_receiverLines(kReceiverLineMax, kReceiverLineKeep)
{
    if (!m_clock) {
        m_monotonic.start();
        m_clock = [this] { return m_monotonic.elapsed(); };
    }

    m_profileManager = new ProfileManager(this);

    m_transmitterPort = new RigvaneSerialPort(this);
    m_receiverPort = new RigvaneSerialPort(this);
    m_transmitterLines.clear();
    m_receiverLines.clear();

    m_wheelBase = new InputDevice(this);
    m_pedals = new InputDevice(this);
    m_shifter = new InputDevice(this);
    m_heliJoystick = new InputDevice(this);
    m_heliThrottle = new InputDevice(this);
    m_heliPedals = new InputDevice(this);

    m_crsf = new CrsfProtocol(this);
    m_motionTelemetrySender = new MotionTelemetrySender(this);

    m_transmitTimer = new QTimer(this);
    m_transmitTimer->setInterval(TransmitIntervalMs);
    m_monitorTimer = new QTimer(this);
    m_monitorTimer->setInterval(MonitorIntervalMs);
    m_channels.fill(0);
    m_telemetry = new TelemetryState(m_profileManager, m_motionTelemetrySender, this);
    m_wheelFfb = new WheelForceFeedback(m_telemetry, m_wheelBase, m_motionTelemetrySender, this);
    if (!m_monotonic.isValid()) {
        // A clock the caller steps drives the telemetry watchdog and the road-feel tick too.
        m_telemetry->setClocks(m_clock, nullptr);
        m_wheelFfb->setClock([this] { return now() * 1000000; });
    }

    m_motionTelemetrySender->controlsProvider = [this] {
        MotionTelemetrySender::Controls c;
        c.steer = m_axisSettings.axes[AxisSettings::Steering].apply(scaledSteering(), true);
        const auto pedal = [this](int role) {
            if (isPedalsConnected())
                return m_pedals->mappedAxis(role);
            if (isWheelBaseConnected())
                return m_wheelBase->mappedAxis(role);
            return -1.0f;
        };
        c.throttle = m_axisSettings.axes[AxisSettings::Throttle].apply(pedal(1), false);
        c.brake = m_axisSettings.axes[AxisSettings::Brake].apply(pedal(2), false);
        c.clutch = m_axisSettings.axes[AxisSettings::Clutch].apply(pedal(3), false);
        c.gear = m_gear;
        return c;
    };

    m_axisSettings = m_profileManager->axisSettings();
    m_buttonMappings = m_profileManager->buttonMappings();
    m_ledSettings = m_profileManager->ledSettings();
    m_autoStartEnabled = m_profileManager->autoStartEnabled();
    loadWheelFfbSection();

    connectChildren();

    m_elrsParameterManager = new ElrsParameterManager(m_crsf, this);
    m_steeringMonitor = new SteeringMonitor(this);
    // The receiver configuration manager is created here, after the steering monitor, once
    // the receiver tools exist.

    // The telemetry state runs its 500 ms watchdog and 1000 ms sensor store itself; road feel
    // its 5 ms tick and the 5000 ms receiver check.
    loadTelemetrySensors();
    connectTelemetry();

    // Race control's hold, on the controller's clock; a stop or limit stored when the program
    // last closed holds again from here on.
    m_raceHold = new RaceHold([this] { return now(); }, this);
    connect(m_raceHold, &RaceHold::stateChanged, this, &RigvaneController::loungeStateChanged);
    connect(m_raceHold, &RaceHold::stopReleased, this,
            [this] { m_driveShaper.restartProtections(m_axisSettings); });
    loadLoungeState();

    connect(this, &RigvaneController::transmitterLineReceived, m_elrsParameterManager,
            &ElrsParameterManager::onTransmitterLine);

    connect(m_transmitTimer, &QTimer::timeout, this, &RigvaneController::onTransmitTimer);
    connect(m_monitorTimer, &QTimer::timeout, this, &RigvaneController::onMonitorTimer);
    m_monitorTimer->start();
    m_lastWriteMs = now();

    m_keepaliveTimer = new QTimer(this);
    connect(m_keepaliveTimer, &QTimer::timeout, this, &RigvaneController::onKeepaliveTimer);
    m_keepaliveTimer->start(KeepaliveIntervalMs);

    // The LED configuration push steps on these (100 ms and a 10 s reply timeout).
    m_ledConfigTimer = new QTimer(this);
    m_ledConfigTimeoutTimer = new QTimer(this);
    m_ledConfigTimeoutTimer->setSingleShot(true);
    setUpLedPush();
}

void RigvaneController::connectChildren()
{
    connect(m_profileManager, &ProfileManager::activeProfileChanged, this,
            &RigvaneController::onProfileChanged);
    connect(m_profileManager, &ProfileManager::errorOccurred, this,
            &RigvaneController::errorOccurred);

    connect(m_transmitterPort, &RigvaneSerialPort::connectedChanged, this,
            &RigvaneController::serialConnectedChanged);
    connect(m_transmitterPort, &RigvaneSerialPort::portNameChanged, this,
            &RigvaneController::serialPortNameChanged);
    connect(m_transmitterPort, &RigvaneSerialPort::dataReceived, this,
            &RigvaneController::onSerialDataReceived);
    connect(m_transmitterPort, &RigvaneSerialPort::errorOccurred, this,
            &RigvaneController::onSerialError);
    connect(m_transmitterPort, &RigvaneSerialPort::connectedChanged, this,
            &RigvaneController::onTransmitterConnectedChanged);

    connect(m_receiverPort, &RigvaneSerialPort::connectedChanged, this,
            &RigvaneController::receiverConnectedChanged);
    connect(m_receiverPort, &RigvaneSerialPort::portNameChanged, this,
            &RigvaneController::receiverPortNameChanged);
    connect(m_receiverPort, &RigvaneSerialPort::dataReceived, this,
            &RigvaneController::onReceiverDataReceived);
    connect(m_receiverPort, &RigvaneSerialPort::errorOccurred, this,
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

    connect(m_transmitterPort, &RigvaneSerialPort::connectedChanged, this,
            &RigvaneController::onAutoStartCheck);
    connect(m_wheelBase, &InputDevice::connectedChanged, this,
            &RigvaneController::onAutoStartCheck);

    connect(m_crsf, &CrsfProtocol::linkStatisticsReceived, m_telemetry,
            &TelemetryState::onLinkStatisticsReceived);
    connect(m_crsf, &CrsfProtocol::frameReceived, m_telemetry, &TelemetryState::onCrsfTelemetryFrame);
}

RigvaneController::~RigvaneController()
{
    stopTransmission();
    m_shifter->release();
    m_shifter->shutdown();
    m_pedals->release();
    m_pedals->shutdown();
    m_wheelBase->release();
    m_wheelBase->shutdown();

    m_userClosed = true;
    if (m_reconnectTimer)
        m_reconnectTimer->stop();

    m_transmitterPort->close();
    m_receiverPort->close();
    m_transmitterLines.clear();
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
}

bool RigvaneController::isSerialConnected() const
{
    return m_transmitterPort->isConnected();
}

QString RigvaneController::serialPortName() const
{
    return m_transmitterPort->portName();
}

bool RigvaneController::isReceiverConnected() const
{
    return m_receiverPort->isConnected();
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
    if (isPedalsConnected())
        return m_pedals->mappedAxis(1);
    if (isWheelBaseConnected())
        return m_wheelBase->mappedAxis(1);
    return -1.0f;
}

float RigvaneController::brake() const
{
    if (isPedalsConnected())
        return m_pedals->mappedAxis(2);
    if (isWheelBaseConnected())
        return m_wheelBase->mappedAxis(2);
    return -1.0f;
}

bool RigvaneController::isReverseModeActive() const
{
    return m_axisSettings.reverseEnabled && (m_gear == -1 || m_reverseToggled);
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
    for (InputDevice *device :
         {m_wheelBase, m_pedals, m_shifter, m_heliJoystick, m_heliThrottle, m_heliPedals}) {
        if (device->isConnected())
            device->poll();
    }

    // Slot 0 neutral, 1 reverse, 2..8 gears 1..7.
    const auto &positions = m_shifterMapping.buttonIndex;
    const auto pressed = [this](int button) { return button >= 0 && m_shifter->rawButton(button); };
    if (!m_shifter->isConnected()) {
        m_gear = 0;
    } else if (pressed(positions[0])) {
        m_gear = 0;
    } else if (pressed(positions[1])) {
        m_gear = -1;
    } else {
        int gear = 0;
        bool anyGearMapped = false;
        for (int g = 1; g <= 7; ++g) {
            const int button = positions[std::size_t(g + 1)];
            if (button >= 0)
                anyGearMapped = true;
            if (gear == 0 && pressed(button))
                gear = g;
        }
        if (gear != 0) {
            m_gear = gear;
        } else if (!anyGearMapped) {
            // A sequential or analogue shifter without gear buttons: the stick's fore-and-aft
            // Y axis (index 4 in the application's axis order).
            const float y = m_shifter->rawAxis(4);
            m_gear = y < -0.5f ? 1 : (y > 0.5f ? -1 : 0);
        } else {
            m_gear = 0;
        }
    }
}

int RigvaneController::steeringToChannel(float x) const
{
    const int left = m_axisSettings.steeringLeft;
    const int center = m_axisSettings.steeringCenter;
    const int right = m_axisSettings.steeringRight;
    const AxisConfig &axis = m_axisSettings.axes[AxisSettings::Steering];
    if (left == 0 && center == 1024 && right == 2047)
        return fullRangeToCrsf(axis.apply(x, true));

    // Custom end points: only calibration and inversion, the servo's travel does the rest.
    if (axis.useCalibration) {
        if (x < axis.inputCenter) {
            const float span = axis.inputCenter - axis.inputMin;
            x = span > 0.0001f ? -(axis.inputCenter - x) / span : 0.0f;
        } else {
            const float span = axis.inputMax - axis.inputCenter;
            x = span > 0.0001f ? (x - axis.inputCenter) / span : 0.0f;
        }
    }
    if (axis.inverted)
        x = -x;
    x = std::clamp(x, -1.0f, 1.0f);
    if (x < 0.0f)
        return int(float(center) + float(center - left) * x);
    return int(float(center) + float(right - center) * x);
}

float RigvaneController::scaledSteering() const
{
    const float s = isWheelBaseConnected() ? m_wheelBase->mappedAxis(0) : 0.0f;
    const int rotation = m_appliedWheelRotationDeg > 0 ? m_appliedWheelRotationDeg
                                                       : m_axisSettings.wheelRotationDeg;
    int angle = m_axisSettings.steeringAngleDeg;
    if (angle <= 0 || angle >= m_axisSettings.wheelRotationDeg)
        angle = m_axisSettings.wheelRotationDeg;
    if (rotation <= 0 || angle >= rotation)
        return s;
    const AxisConfig &axis = m_axisSettings.axes[AxisSettings::Steering];
    const float c = axis.useCalibration ? axis.inputCenter : 0.0f;
    return float(rotation) / float(angle) * (s - c) + c;
}

float RigvaneController::wheelAngleDeg() const
{
    const float s = isWheelBaseConnected() ? m_wheelBase->mappedAxis(0) : 0.0f;
    const int rotation = m_appliedWheelRotationDeg > 0 ? m_appliedWheelRotationDeg
                                                       : m_axisSettings.wheelRotationDeg;
    return float(rotation) * s * 0.5f;
}

bool RigvaneController::isSteeringChannelReversed() const
{
    return steeringToChannel(1.0f) < steeringToChannel(-1.0f);
}

bool RigvaneController::isWheelButtonActive(ButtonCode code) const
{
    return m_wheelBase->isButtonCodeActive(code);
}

bool RigvaneController::isPitLimiterActive() const
{
    if (m_axisSettings.pitLimiterEnabled || m_raceHold->state().pitLimiter)
        return true;
    return isWheelBaseConnected()
        && m_buttonMappings.isPitLimiterHeld(
            [this](ButtonCode code) { return isWheelButtonActive(code); });
}

bool RigvaneController::isDriverCheckOpen() const
{
    return m_raceHold->isDriverCheckOpen();
}

void RigvaneController::onTransmitTimer()
{
    if (!m_running)
        return;
    // Between a throttle spike and its queued stop no further frame may carry throttle.
    if (m_spikeStopPending)
        return;

    if (m_lastStartMs < 0 || now() - m_lastStartMs >= kStartRepeatMs) {
        serialWrite(kStartLine);
        m_lastStartMs = now();
    }

    pollInputDevices();
    // A device lost during the poll stops transmission from its own handler.
    if (!m_running)
        return;

    if (isHelicopterProfile()) {
        if (!isHeliJoystickConnected()) {
            stopTransmission();
            emit errorOccurred(tr("Joystick disconnected"));
            return;
        }
        buildHelicopterChannels();
        sendChannelsFrame();
        return;
    }

    if (!isWheelBaseConnected()) {
        stopTransmission();
        emit errorOccurred(tr("Wheel base disconnected"));
        return;
    }

    mixCarChannels();
    sendChannelsFrame();
}

void RigvaneController::mixCarChannels()
{
    const AxisSettings &s = m_axisSettings;
    const float wheel = m_wheelBase->mappedAxis(0);
    const float steer = scaledSteering();
    InputDevice *pedalSource = isPedalsConnected() ? m_pedals : m_wheelBase;
    const float rawThrottle = pedalSource->mappedAxis(1);
    const float rawBrake = pedalSource->mappedAxis(2);

    m_channels[0] = steeringToChannel(steer);

    CarDriveShaper::Input input;
    input.throttle = s.axes[AxisSettings::Throttle].apply(rawThrottle, false);
    input.brake = s.axes[AxisSettings::Brake].apply(rawBrake, false);
    input.gear = m_gear;
    input.pitLimiterActive = s.pitLimiterEnabled
        || m_buttonMappings.isPitLimiterHeld(
            [this](ButtonCode code) { return isWheelButtonActive(code); });
    updateReverseToggle();
    input.reverseMode = isReverseModeActive();
    input.driverCheck = isDriverCheckOpen();

    const CarDriveShaper::Output out = m_driveShaper.shape(input, s, m_raceHold->state());
    if (out.throttleSpike && !m_spikeStopPending) {
        m_spikeStopPending = true;
        const quint64 generation = m_runGeneration;
        // Queued, so the stop runs after this tick has sent its frame.
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (generation != m_runGeneration)
                    return;
                m_spikeStopPending = false;
                safetyStop(tr("impossible throttle spike detected"));
            },
            Qt::QueuedConnection);
    }
    m_channels[1] = out.esc;
    m_channels[2] = 0;

    // In a car only the wheel base's buttons, hats and axes drive the mappings.
    m_buttonMappings.apply(
        m_channels, 2, 11, [this](ButtonCode code) { return isWheelButtonActive(code); },
        TransmitIntervalMs);

    updateLedPower();

    m_steeringMonitor->update(wheel, m_channels[0], rawThrottle, rawBrake, s.steeringLeft,
                              s.steeringCenter, s.steeringRight, TransmitIntervalMs);
}

void RigvaneController::updateReverseToggle()
{
    const AxisSettings &s = m_axisSettings;
    if (s.reverseEnabled && s.reverseButtonIndex >= 0) {
        const bool pressed = isWheelButtonActive(s.reverseButtonIndex);
        if (pressed && !m_reverseButtonWasDown) {
            m_reverseToggled = !m_reverseToggled;
            emit reverseModeChanged(m_gear == -1 ? true : m_reverseToggled);
        }
        m_reverseButtonWasDown = pressed;
    } else if (!s.reverseEnabled && m_reverseToggled) {
        setReverseModeActive(false);
    }
}

void RigvaneController::updateLedPower()
{
    if (m_ledSettings.powerButtonIndex >= 0) {
        const bool pressed = isWheelButtonActive(m_ledSettings.powerButtonIndex);
        if (pressed && !m_ledPowerButtonWasDown) {
            // Only the working copy: the profile learns it at the next LED settings change.
            m_ledSettings.powerOn = !m_ledSettings.powerOn;
            emit ledSettingsChanged();
        }
        m_ledPowerButtonWasDown = pressed;
    }
    const bool mapped = std::any_of(
        m_buttonMappings.mappings.cbegin(), m_buttonMappings.mappings.cend(),
        [](const ButtonMapping &m) { return m.buttonIndex >= 0 && m.channel == 11; });
    if (!mapped)
        m_channels[11] = m_ledSettings.powerOn ? 2047 : 0;
}

void RigvaneController::sendChannelsFrame()
{
    m_transmitterPort->write(CrsfProtocol::buildRcChannelsFrame(m_channels));
    m_lastWriteMs = now();
    ++m_frameCount;
    emit frameCountChanged(m_frameCount);
    emit frameSent(m_frameCount);
}

void RigvaneController::setReverseModeActive(bool active)
{
    if (active == m_reverseToggled)
        return;
    m_reverseToggled = active;
    if (!m_axisSettings.reverseEnabled)
        emit reverseModeChanged(false);
    else
        emit reverseModeChanged(m_gear == -1 ? true : active);
}

// ---- Start and stop -------------------------------------------------------------------------

void RigvaneController::startTransmission()
{
    if (m_running)
        return;
    if (m_configMode) {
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
    m_spikeStopPending = false;
    m_steeringMonitor->reset();
    m_buttonMappings.resetState();
    m_driveShaper.start(m_axisSettings);
    m_heliMixer.start(m_profileManager->helicopterConfig(), isHelicopterProfile());

    m_transmitTimer->start(TransmitIntervalMs);
    serialWrite(kStartLine);
    m_lastStartMs = now();

    m_wheelFfb->onTransmissionStarted();
    m_telemetry->resetMotionSequence();

    emit runningChanged(true);
}

void RigvaneController::stopTransmission()
{
    if (!m_running)
        return;
    m_transmitTimer->stop();
    if (isSerialConnected())
        serialWrite(kStopLine);
    m_running = false;
    m_wheelFfb->onTransmissionStopped();
    m_buttonMappings.resetState();
    if (m_heliMixer.disarm())
        emit heliArmedChanged(false);
    emit runningChanged(false);
}

void RigvaneController::safetyStop(const QString &reason)
{
    if (!m_running)
        return;
    stopTransmission();
    emit errorOccurred(
        tr("Transmission stopped for safety: %1. Verify the pedals and press Start Transmission "
           "again.")
            .arg(reason));
}

QString RigvaneController::checkPedalsReleased() const
{
    const auto raw = [this](int role) {
        if (isPedalsConnected())
            return m_pedals->mappedAxis(role);
        if (isWheelBaseConnected())
            return m_wheelBase->mappedAxis(role);
        return -1.0f;
    };
    const float f = m_axisSettings.axes[AxisSettings::Throttle].apply(raw(1), false);
    const float h = m_axisSettings.axes[AxisSettings::Brake].apply(raw(2), false);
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
    m_profileManager->setAxisSettings(settings);
    m_profileManager->saveActiveProfile();
}

void RigvaneController::setButtonMappings(const ButtonMappingSet &mappings)
{
    // The incoming set brings its own run-time tables.
    m_buttonMappings = mappings;
    m_profileManager->setButtonMappings(mappings);
    m_profileManager->saveActiveProfile();
}

void RigvaneController::setLedSettings(const LedSettings &settings)
{
    m_ledSettings = settings;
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
}

void RigvaneController::onProfileChanged(const QString &profileId)
{
    safetyStop(tr("profile changed"));
    m_axisSettings = m_profileManager->axisSettings();
    applySteeringAngle();
    m_buttonMappings = m_profileManager->buttonMappings();
    m_ledSettings = m_profileManager->ledSettings();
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
    m_userClosed = false;
    m_transmitterLines.clear();
    const bool opened = m_transmitterPort->open(portName, baudRate);
    if (opened)
        m_profileManager->setTransmitterConnection(portName, baudRate);
    return opened;
}

void RigvaneController::disconnectTransmitter()
{
    m_userClosed = true;
    if (m_reconnectTimer)
        m_reconnectTimer->stop();
    stopTransmission();
    m_transmitterPort->close();
}

void RigvaneController::onTransmitterConnectedChanged(bool connected)
{
    if (connected) {
        if (m_reconnectTimer)
            m_reconnectTimer->stop();
        return;
    }
    if (m_userClosed)
        return;
    if (m_profileManager->deviceConnections().portName.isEmpty())
        return;
    if (!m_reconnectTimer) {
        m_reconnectTimer = new QTimer(this);
        m_reconnectTimer->setInterval(ReconnectIntervalMs);
        connect(m_reconnectTimer, &QTimer::timeout, this, &RigvaneController::reconnectTick);
    }
    m_reconnectCountdown = ReconnectTicks;
    if (!m_reconnectTimer->isActive()) {
        qDebug() << "Transmitter connection lost — starting auto-reconnect";
        m_reconnectTimer->start();
    }
}

bool RigvaneController::isReconnecting() const
{
    return m_reconnectTimer && m_reconnectTimer->isActive();
}

void RigvaneController::reconnectTick()
{
    if (m_transmitterPort->isConnected()) {
        m_reconnectTimer->stop();
        return;
    }
    --m_reconnectCountdown;
    if (m_reconnectCountdown > 0) {
        const DeviceConnections saved = m_profileManager->deviceConnections();
        if (saved.portName.isEmpty()) {
            m_reconnectTimer->stop();
            return;
        }
        const QList<SerialPortInfo> ports = RigvaneSerialPort::availablePorts();
        const bool listed = std::any_of(ports.cbegin(), ports.cend(), [&](const SerialPortInfo &p) {
            return p.portName == saved.portName;
        });
        if (listed) {
            qDebug() << "Transmitter dropped — reconnecting to" << saved.portName;
            connectTransmitter(saved.portName, saved.baudRate);
        }
        return;
    }
    m_reconnectTimer->stop();
    emit errorOccurred(tr("Lost connection to the VEQ Transmitter and could not reconnect. Check "
                          "the USB cable and press Connect."));
}

void RigvaneController::onSerialError(const QString &error)
{
    if (isReconnecting()) {
        qDebug() << "Serial error during transmitter reconnect (suppressed):" << error;
        return;
    }
    emit errorOccurred(error);
}

void RigvaneController::onKeepaliveTimer()
{
    if (m_transmitterPort->isConnected() && now() - m_lastWriteMs > kKeepaliveIdleMs)
        serialWrite(kKeepalive);
}

qint64 RigvaneController::serialWrite(const QByteArray &data)
{
    m_lastWriteMs = now();
    if (CrsfProtocol::isUnsafeForOldReceiver(data)) {
        qWarning().noquote()
            << "*** NOT SENT (an ELRS receiver older than 3.2.1 would take it for 'set model ID'):"
            << QString::fromLatin1(data.toHex(' '));
        return 0;
    }
    if (data != kKeepalive && data != kStartLine)
        m_writeLog.record(QDateTime::currentMSecsSinceEpoch(), data);
    return m_transmitterPort->write(data);
}

QStringList RigvaneController::recentWritesText(qint64 fromMs, qint64 toMs) const
{
    return m_writeLog.text(fromMs, toMs);
}

void RigvaneController::onSerialDataReceived(const QByteArray &data)
{
    emit telemetryReceived(data);
    m_crsf->processData(data);
    const QStringList lines = m_transmitterLines.feed(data);
    for (const QString &line : lines)
        emit transmitterLineReceived(line);
}

void RigvaneController::setConfigMode(bool on)
{
    m_configMode = on;
    m_elrsParameterManager->setConfigMode(on);
    emit configModeChanged(on);
}

void RigvaneController::startConfigMode()
{
    if (m_configMode)
        return;
    if (m_running) {
        emit errorOccurred(tr("Stop transmission before configuring"));
        return;
    }
    if (!isSerialConnected()) {
        emit errorOccurred(tr("VEQ Transmitter not connected"));
        return;
    }
    serialWrite(QByteArrayLiteral("CFGMODE ON\n"));
    setConfigMode(true);
}

void RigvaneController::stopConfigMode()
{
    if (!m_configMode)
        return;
    if (isSerialConnected())
        serialWrite(QByteArrayLiteral("CFGMODE OFF\n"));
    setConfigMode(false);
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

    const bool wasOff = !m_configMode;
    if (wasOff) {
        serialWrite(QByteArrayLiteral("CFGMODE ON\n"));
        setConfigMode(true);
    }

    m_wifiSwitching = true;
    // The controller is the context of every step: none runs once it is gone.
    QTimer::singleShot(2000, this, [this, field] {
        if (m_configMode)
            m_elrsParameterManager->writeParamRaw(field, 1);
    });
    QTimer::singleShot(2800, this, [this, field] {
        if (m_configMode)
            m_elrsParameterManager->writeParamRaw(field, 4);
    });
    QTimer::singleShot(4500, this, [this, wasOff, receiver] {
        if (wasOff && m_configMode)
            stopConfigMode();
        m_wifiSwitching = false;
        emit elrsWifiModeSent(receiver);
    });
    return true;
}

// ---- Receiver console link ------------------------------------------------------------------

bool RigvaneController::connectReceiver(const QString &portName, int baudRate)
{
    m_receiverLines.clear();
    return m_receiverPort->open(portName, baudRate);
}

void RigvaneController::disconnectReceiver()
{
    m_receiverPort->close();
    m_receiverLines.clear();
}

qint64 RigvaneController::receiverWrite(const QByteArray &data)
{
    return m_receiverPort->write(data);
}

QString RigvaneController::receiverPortName() const
{
    return m_receiverPort->portName();
}

void RigvaneController::onReceiverDataReceived(const QByteArray &data)
{
    const QStringList lines = m_receiverLines.feed(data);
    for (const QString &line : lines)
        emit receiverDataReceived(line);
}

void RigvaneController::onReceiverError(const QString &error)
{
    emit errorOccurred(tr("Receiver: %1").arg(error));
}

} // namespace rigvane
