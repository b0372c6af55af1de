/*
 * Turns the raw axes of three devices into channel values, once per tick. tick() shapes the axes,
 * passes them through the glitch filter and only then applies the soft start and dual rates, so
 * neither is mistaken for a glitch. The result is an Output that touches no channel until
 * applyTo() is called. start() resets the filter and ramp, while the arming state and rate mode
 * live on between transmissions.
 */
#include "core/helicoptermixer.h"

#include "core/crsfprotocol.h"
#include "core/inputdevice.h"
#include "profiles/helicopterconfig.h"

#include <algorithm>

namespace rigvane {

namespace {

using Config = HelicopterConfig;

// The collective's stick position: its calibration with the output range widened to 0..1, so
// a curve sees the whole stick travel whatever output range the collective has.
float stickPosition(const Config &config, float raw)
{
    // Works on a copy, so the configured output range stays untouched.
    AxisConfig axis = config.calibration[Config::Collective];
    axis.minOutput = 0.0f;
    axis.maxOutput = 1.0f;
    return axis.apply(raw, false);
}

// Differential pedals are each moved to 0..1 and subtracted: left at -1 and right at 0 give 0.5.
// Two released pedals at -1 cancel to 0, so read() is right here, while a single rudder axis needs
// readCentred().
float rudderInput(const Config &config, const HelicopterMixer::DeviceAxes &pedals)
{
    if (config.pedalsDifferential && config.pedalsAxis2 >= 0) {
        const float left = pedals.read(config.pedalsAxis);
        const float right = pedals.read(config.pedalsAxis2);
        return std::clamp((right + 1.0f) / 2.0f - (left + 1.0f) / 2.0f, -1.0f, 1.0f);
    }
    return pedals.readCentred(config.pedalsAxis);
}

// Limits the value to the 11 bits of a CRSF channel. The channel number is checked later, in
// applyTo().
void put(HelicopterMixer::Output &out, HelicopterMixer::Output::Slot slot, int channel, int value)
{
    out.channel[slot] = channel;
    out.value[slot] = std::clamp(value, 0, 2047);
}

} // namespace

float HelicopterMixer::DeviceAxes::read(int index) const
{
    if (!connected || index < 0 || index >= int(axes.size()))
        return 0.0f;
    return axes[std::size_t(index)];
}

float HelicopterMixer::DeviceAxes::readCentred(int index) const
{
    // The bounds are tested before gated is indexed; an index outside them falls through to
    // read(), which gives 0.
    if (index >= 0 && index < int(gated.size()) && gated[std::size_t(index)])
        return 0.0f;
    return read(index);
}

// A slot that tick() did not fill still has channel -1 and leaves the array as it was. If
// Collective and Motor share a channel, Motor is written later and wins.
void HelicopterMixer::Output::applyTo(std::array<int32_t, ChannelCount> &channels) const
{
    for (int slot = 0; slot < SlotCount; ++slot) {
        const int ch = channel[std::size_t(slot)];
        if (ch >= 0 && ch < ChannelCount)
            channels[std::size_t(ch)] = value[std::size_t(slot)];
    }
}

HelicopterMixer::DeviceAxes HelicopterMixer::readDevice(const InputDevice *device)
{
    DeviceAxes axes;
    if (!device || !device->isConnected())
        return axes;
    axes.connected = true;
    for (int i = 0; i < int(axes.axes.size()); ++i) {
        axes.axes[std::size_t(i)] = device->rawAxis(i);
        axes.gated[std::size_t(i)] = !device->axisMoved(i);
    }
    return axes;
}

bool HelicopterMixer::isButtonCodeActive(int code, const InputDevice *joystick,
                                         const InputDevice *throttle, const InputDevice *pedals)
{
    constexpr int kThrottleBase = 160;
    constexpr int kPedalsBase = 320;
    const InputDevice *device = joystick;
    // The highest range is tested first, since a pedal code is also above kThrottleBase: 325 is
    // the pedals' code 5, 170 the throttle's code 10.
    if (code >= kPedalsBase) {
        device = pedals;
        code -= kPedalsBase;
    } else if (code >= kThrottleBase) {
        device = throttle;
        code -= kThrottleBase;
    }
    return device && device->isConnected() && device->isButtonCodeActive(code);
}

void HelicopterMixer::start(const HelicopterConfig &config, bool helicopterProfile)
{
    m_softStartActive = helicopterProfile && config.softStart;
    m_softStartElapsedMs = 0;
    m_filter.reset();
}

// Call it once per transmitted frame: each call advances both the soft start and the glitch
// filter.
HelicopterMixer::Output HelicopterMixer::tick(const Inputs &inputs, const HelicopterConfig &config)
{
    // A stick not yet moved since the device appeared rests centred; a collective or a pedal
    // not yet moved keeps the gate's -1, the idle and released end.
    const float r = inputs.joystick.readCentred(config.joystickXAxis);
    const float p = inputs.joystick.readCentred(config.joystickYAxis);
    const float c = inputs.throttle.read(config.throttleAxis);
    const float y = rudderInput(config, inputs.pedals);

    const float roll = config.calibration[Config::Roll].apply(r, true);
    const float pitch = config.calibration[Config::Pitch].apply(p, true);
    const float rudder = config.calibration[Config::Rudder].apply(y, true);
    const float stick = stickPosition(config, c);
    // An enabled pitch curve replaces the collective's own calibrated output and starts from the
    // full stick travel.
    const float collective = config.pitchCurve.enabled
        ? evaluateCurve5(config.pitchCurve, stick)
        : config.calibration[Config::Collective].apply(c, false);

    // The order in this list fixes the indices used below: 2 is the collective, 3 the rudder.
    const HeliGlitchFilter::Values filtered = m_filter.filter({{roll, pitch, collective, rudder}});

    Output out;
    out.stick = stick;
    out.collective = softStart(filtered[2], config.softStartSec);
    const float scale = rateScale(config);
    out.roll = filtered[0] * scale;
    out.pitch = filtered[1] * scale;
    out.rudder = filtered[3] * scale;

    put(out, Output::Roll, config.channels[Config::Roll], bipolarToCrsf(out.roll));
    put(out, Output::Pitch, config.channels[Config::Pitch], bipolarToCrsf(out.pitch));
    put(out, Output::Collective, config.channels[Config::Collective],
        unipolarToCrsf(out.collective));
    put(out, Output::Rudder, config.channels[Config::Rudder], bipolarToCrsf(out.rudder));
    // The motor follows the stick itself: no glitch hold and no ramp, armed or not (the
    // receiver's arm switch decides whether the motor runs).
    if (config.throttleCurve.enabled) {
        put(out, Output::Motor, config.motorChannel,
            unipolarToCrsf(evaluateCurve5(config.throttleCurve, stick)));
    }
    // The off value is sent while disarmed too, so the channel has a defined state either way.
    if (config.arm.enabled) {
        put(out, Output::Arm, config.arm.channel,
            microsecondsToCrsf(m_armed ? config.arm.onUs : config.arm.offUs));
    }
    return out;
}

// Scales the collective by the share of the ramp that has passed. With 5 seconds the first tick
// gives 0, and after 50 ticks, 350 ms, the factor is 0.07. Zero or negative seconds count as one.
float HelicopterMixer::softStart(float collective, int seconds)
{
    if (!m_softStartActive)
        return collective;
    const double durationMs = double(std::max(1, seconds)) * 1000.0;
    const float k = float(std::clamp(m_softStartElapsedMs / durationMs, 0.0, 1.0));
    m_softStartElapsedMs += TickMs;
    // Ending the ramp also stops the elapsed count, so it cannot grow without limit.
    if (k >= 1.0f)
        m_softStartActive = false;
    return k * collective;
}

// Uses the calibration alone: a pitch curve, the glitch filter and the soft start have no say in
// the arming check.
float HelicopterMixer::armingCollective(const HelicopterConfig &config, const DeviceAxes &throttle)
{
    // A missing throttle or an unused axis gives the shaping of 0, which is what the collective
    // channel then carries. A lever not yet moved reads idle to the mixing, but it may rest at
    // mid travel: it must be lowered (and so move) before the motor may be armed.
    return config.calibration[Config::Collective].apply(throttle.readCentred(config.throttleAxis),
                                                        false);
}

HelicopterMixer::ArmResult HelicopterMixer::setArmed(bool armed, const HelicopterConfig &config,
                                                     const DeviceAxes &throttle)
{
    if (armed == m_armed)
        return ArmResult::Unchanged;
    // A reading of exactly the limit still arms. Disarming skips this test, and so does a repeated
    // request, which has already returned Unchanged.
    if (armed && config.armAtIdle && armingCollective(config, throttle) > ArmingCollectiveLimit)
        return ArmResult::Refused;
    m_armed = armed;
    return armed ? ArmResult::Armed : ArmResult::Disarmed;
}

// Needs neither configuration nor axes, so it works when no device is left.
bool HelicopterMixer::disarm()
{
    const bool was = m_armed;
    m_armed = false;
    return was;
}

bool HelicopterMixer::setRateMode(int mode)
{
    // Clamped before the comparison, so asking for 5 in mode 2 reports no change.
    mode = std::clamp(mode, 0, 2);
    if (mode == m_rateMode)
        return false;
    m_rateMode = mode;
    return true;
}

float HelicopterMixer::rateScale(const HelicopterConfig &config) const
{
    return rateScale(config.dualRates, m_rateMode);
}

// Modes other than 1 and 2 use the beginner rate. 70 percent gives 0.7 and 150 is held at 1.0;
// with dual rates off the sticks keep full travel.
float HelicopterMixer::rateScale(const HeliDualRates &rates, int mode)
{
    if (!rates.enabled)
        return 1.0f;
    int percent = rates.beginnerPct;
    if (mode == 1)
        percent = rates.sportPct;
    else if (mode == 2)
        percent = rates.threeDPct;
    return float(std::clamp(percent, 0, 100)) / 100.0f;
}

} // namespace rigvane
