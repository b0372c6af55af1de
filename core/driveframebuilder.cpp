/*
 * Turns device readings into channel values, one tick at a time. pollDevices comes first, because
 * it refreshes the readings and the gear that mixCarChannels uses; then either the car or the
 * helicopter path fills live.channels. Both paths share the mapping set and readControls. Button
 * toggles and the watchdog's hold carry over between ticks in members, and takeSettings merges new
 * settings into that state without losing presses made meanwhile.
 */
#include "core/driveframebuilder.h"

#include "core/inputdevice.h"
#include "core/loungestate.h"
#include "core/racehold.h"
#include "core/shiftergear.h"
#include "core/steeringmonitor.h"
#include "core/steeringshaper.h"

#include <algorithm>

namespace rigvane {

DriveFrameBuilder::DriveFrameBuilder(const DriveDevices &devices, SteeringMonitor *monitor,
                                     Hooks hooks)
    : m_devices(devices)
    , m_monitor(monitor)
    , m_hooks(std::move(hooks))
{
}

void DriveFrameBuilder::takeSettings(const DriveSettings &s)
{
    // The tables are copied only when their version moves; copying on every call would wipe the
    // run-time state the set gathers between ticks.
    if (s.mappingsVersion != m_mappingsVersion) {
        // The incoming set brings its own run-time tables.
        m_mappings = s.mappings;
        m_mappingsVersion = s.mappingsVersion;
    }
    if (s.ledVersion != m_ledVersion) {
        // Presses counted here that the sender of the settings had not yet heard of still have to
        // count, and only an odd number changes the state. With 5 presses made and 4 heard, an
        // incoming "on" becomes off; with 3 heard, the two missing presses cancel out and it stays
        // on.
        const bool unheardToggle = (m_ledPowerPresses - s.ledPowerPressesHeard) % 2 == 1;
        m_ledPowerOn = s.ledPowerOn != unheardToggle;
        m_ledVersion = s.ledVersion;
    }
}

void DriveFrameBuilder::start(const DriveSettings &s)
{
    m_watchdogHeld = false;
    m_mappings.resetState();
    m_driveShaper.start(s.axis);
    m_heliMixer.start(s.heli, s.helicopter);
}

bool DriveFrameBuilder::stop()
{
    m_mappings.resetState();
    return m_heliMixer.disarm();
}

HelicopterMixer::ArmResult DriveFrameBuilder::setHeliArmed(bool armed, const DriveSettings &s)
{
    return m_heliMixer.setArmed(armed, s.heli, HelicopterMixer::readDevice(m_devices.heliThrottle));
}

int DriveFrameBuilder::setHeliRateMode(int mode)
{
    // The mode is read back from the mixer instead of echoing the argument, so the caller learns
    // what is really in force.
    m_heliMixer.setRateMode(mode);
    return m_heliMixer.rateMode();
}

void DriveFrameBuilder::restartProtections(const DriveSettings &s)
{
    m_driveShaper.restartProtections(s.axis);
}

int DriveFrameBuilder::readGear(const ShifterMapping &mapping, const InputDevice *shifter)
{
    if (!shifter->isConnected())
        return 0;
    return ShifterGear::read(
        mapping, [shifter](int button) { return shifter->rawButton(button); },
        // The stick's fore-and-aft Y axis (index 4 in the application's axis order). Until it
        // has reported a position it reads as released (-1), which is gear 1: neutral instead.
        shifter->axisMoved(4) ? shifter->rawAxis(4) : 0.0f);
}

void DriveFrameBuilder::pollDevices(const DriveSettings &s, DriveLive &live)
{
    // All six pointers must be set, as they are used without a null check; a missing controller is
    // one that is not connected.
    const DriveDevices &d = m_devices;
    for (InputDevice *device :
         {d.wheelBase, d.pedals, d.shifter, d.heliJoystick, d.heliThrottle, d.heliPedals}) {
        // Never waits for a force-feedback call on the device: its readings stay one tick.
        if (device->isConnected())
            device->pollIfFree();
    }
    live.gear = readGear(s.shifter, d.shifter);
}

float DriveFrameBuilder::pedalAxis(int role) const
{
    // Connected pedals answer for every role, and the wheel base's own pedal axes count only
    // without them. With neither, -1 stands for a released pedal, since 0 would be half travel.
    if (m_devices.pedals->isConnected())
        return m_devices.pedals->mappedAxis(role);
    if (m_devices.wheelBase->isConnected())
        return m_devices.wheelBase->mappedAxis(role);
    return -1.0f;
}

float DriveFrameBuilder::shapedPedal(const DriveSettings &s, int pedal, float input)
{
    // A device's mapped roles and the axis settings share their numbering.
    return s.axis.axes[std::size_t(pedal)].apply(input, false);
}

bool DriveFrameBuilder::watchdogHolds(qint64 now)
{
    const LoungeState &lounge = m_hooks.lounge();
    // Without a watchdog, or when race control has already stopped the car, there is nothing to
    // hold. This leaves an earlier hold set; only start and releaseWatchdogHold clear it.
    if (!lounge.watchdog || lounge.stopped)
        return false;
    // The hold latches: a heartbeat that arrives late does not let the car go again by itself.
    if (m_watchdogHeld)
        return true;
    const qint64 heard = m_hooks.lastHeardMs();
    // Before the first heartbeat the value is -1, so the hold starts at once. With a timeout of
    // 500 ms, a heartbeat exactly 500 ms old still passes and one 501 ms old does not.
    if (heard >= 0 && now - heard <= lounge.watchdogTimeoutMs)
        return false;
    m_watchdogHeld = true;
    m_hooks.watchdogExpired();
    return true;
}

bool DriveFrameBuilder::mixCarChannels(qint64 now, const DriveSettings &ds, DriveLive &live)
{
    const AxisSettings &s = ds.axis;
    InputDevice *wheelBase = m_devices.wheelBase;
    // One reading of the controls serves the frame, the monitor and the live values.
    readControls(ds, live);
    const float wheel = live.wheel;
    auto &channels = live.channels;

    channels[0] = SteeringShaper::toChannel(
        SteeringShaper::scaled(wheel, s, ds.appliedWheelRotationDeg), s);

    const auto wheelButton = [wheelBase](ButtonCode code) {
        return wheelBase->isButtonCodeActive(code);
    };
    CarDriveShaper::Input input;
    input.throttle = live.throttle;
    input.brake = live.brake;
    input.gear = live.gear;
    // Race control's pit limiter reaches the shaper through the lounge state.
    input.pitLimiterActive = s.pitLimiterEnabled || live.pitLimiterHeld;
    // Has to run before reverseMode is worked out, so that a press takes effect in this same
    // frame.
    updateReverseToggle(ds, live);
    input.reverseMode = s.reverseEnabled && (live.gear == -1 || live.reverseToggled);
    // A negative opening time means no driver check; otherwise the check lasts until just before
    // the window's length is reached.
    input.driverCheck = ds.driverCheckOpenedMs >= 0
        && now - ds.driverCheckOpenedMs < RaceHold::DriverCheckWindowMs;

    // A copy, so the watchdog can impose a stop on the shaper without altering the lounge state
    // that the hook refers to.
    LoungeState lounge = m_hooks.lounge();
    if (watchdogHolds(now)) {
        lounge.managed = true;
        lounge.stopped = true;
    }
    const CarDriveShaper::Output out = m_driveShaper.shape(input, s, lounge);
    channels[1] = out.esc;
    // Cleared before the mappings run, so a mapping on this channel can still set it. Their range
    // starts at index 2, which keeps steering and drive out of a button's reach.
    channels[2] = 0;

    // In a car only the wheel base's buttons, hats and axes drive the mappings.
    m_mappings.apply(channels, 2, 11, wheelButton, TickMs);

    // Comes after the mappings because it writes index 11 only when no mapping owns that channel.
    updateLedPower(ds, live);

    // The monitor gets the wheel and pedal positions before shaping, together with the steering
    // channel as it will be sent.
    m_monitor->update(wheel, channels[0], live.throttleInput, live.brakeInput, s.steeringLeft,
                      s.steeringCenter, s.steeringRight, TickMs);
    return out.throttleSpike;
}

void DriveFrameBuilder::readControls(const DriveSettings &s, DriveLive &live)
{
    live.throttleInput = pedalAxis(AxisSettings::Throttle);
    live.brakeInput = pedalAxis(AxisSettings::Brake);
    live.clutchInput = pedalAxis(AxisSettings::Clutch);
    live.throttle = shapedPedal(s, AxisSettings::Throttle, live.throttleInput);
    live.brake = shapedPedal(s, AxisSettings::Brake, live.brakeInput);
    live.clutch = shapedPedal(s, AxisSettings::Clutch, live.clutchInput);
    InputDevice *wheelBase = m_devices.wheelBase;
    // A missing wheel base reads as centred, unlike a missing pedal, whose rest position is -1.
    live.wheel = wheelBase->isConnected() ? wheelBase->mappedAxis(0) : 0.0f;
    const AxisConfig &steering = s.axis.axes[AxisSettings::Steering];
    live.steering = steering.apply(live.wheel, true);
    // The same steering curve as above, but fed with the wheel position scaled for the applied
    // rotation, as the steering channel is.
    live.scaledSteering = steering.apply(
        SteeringShaper::scaled(live.wheel, s.axis, s.appliedWheelRotationDeg), true);
    live.pitLimiterHeld = wheelBase->isConnected()
        && m_mappings.isPitLimiterHeld(
            [wheelBase](ButtonCode code) { return wheelBase->isButtonCodeActive(code); });
}

void DriveFrameBuilder::buildHelicopterChannels(const DriveSettings &s, DriveLive &live)
{
    const DriveDevices &d = m_devices;
    HelicopterMixer::Inputs inputs;
    inputs.joystick = HelicopterMixer::readDevice(d.heliJoystick);
    inputs.throttle = HelicopterMixer::readDevice(d.heliThrottle);
    inputs.pedals = HelicopterMixer::readDevice(d.heliPedals);
    const HelicopterMixer::Output out = m_heliMixer.tick(inputs, s.heli);
    // The mappings drive CH5..CH16 from the buttons of all three helicopter devices; the
    // flight, motor and arm outputs then take their own channels over.
    m_mappings.apply(
        live.channels, 4, 15,
        [&d](ButtonCode code) {
            return HelicopterMixer::isButtonCodeActive(code, d.heliJoystick, d.heliThrottle,
                                                       d.heliPedals);
        },
        TickMs);
    // Must stay after the mappings: applied earlier, a button mapped to one of the mixer's
    // channels could overwrite its flight, motor or arm value.
    out.applyTo(live.channels);
    // The screens read the car's controls from here in a helicopter too.
    readControls(s, live);
}

void DriveFrameBuilder::updateReverseToggle(const DriveSettings &ds, DriveLive &live)
{
    const AxisSettings &s = ds.axis;
    if (s.reverseEnabled && s.reverseButtonIndex >= 0) {
        const bool pressed = m_devices.wheelBase->isButtonCodeActive(s.reverseButtonIndex);
        // Acts only on the change from up to down, so holding the button flips the direction once
        // and not on every tick.
        if (pressed && !m_reverseButtonWasDown) {
            live.reverseToggled = !live.reverseToggled;
            m_hooks.reverseToggleChanged(live.reverseToggled, live.gear);
        }
        // Switching reverse off in the settings also drops a toggle left on and reports it, so it
        // cannot come back when reverse is enabled again.
        m_reverseButtonWasDown = pressed;
    } else if (!s.reverseEnabled && live.reverseToggled) {
        live.reverseToggled = false;
        m_hooks.reverseToggleChanged(false, live.gear);
    }
}

void DriveFrameBuilder::updateLedPower(const DriveSettings &s, DriveLive &live)
{
    if (s.ledPowerButtonIndex >= 0) {
        const bool pressed = m_devices.wheelBase->isButtonCodeActive(s.ledPowerButtonIndex);
        if (pressed && !m_ledPowerButtonWasDown) {
            // Only the working copy: the profile learns it at the next LED settings change.
            m_ledPowerOn = !m_ledPowerOn;
            // The count goes out with the new state; it returns in later settings as the presses
            // heard, which is what takeSettings compares.
            m_hooks.ledPowerToggled(m_ledPowerOn, ++m_ledPowerPresses);
        }
        m_ledPowerButtonWasDown = pressed;
    }
    // A mapping counts only with a button assigned. If one targets index 11, its value stands;
    // otherwise the channel carries the LED state as full scale or zero.
    const bool mapped = std::any_of(
        m_mappings.mappings.cbegin(), m_mappings.mappings.cend(),
        [](const ButtonMapping &m) { return m.buttonIndex >= 0 && m.channel == 11; });
    if (!mapped)
        live.channels[11] = m_ledPowerOn ? 2047 : 0;
}

} // namespace rigvane
