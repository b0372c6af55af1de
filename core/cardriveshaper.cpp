/*
 * Turns pedals, gear and race state into one ESC output value per call. Throttle passes through
 * the hold and soft start, is mixed with the brake into a target, and is then smoothed and capped.
 * Driver check and a stopped car override that result at the end. The hold, spike filter, soft
 * start and smoothing keep state between calls, so start() has to set them up before shape() is
 * used.
 */
#include "core/cardriveshaper.h"

#include "core/corelog.h"
#include "core/escmixer.h"
#include "core/escrange.h"
#include "core/loungestate.h"
#include "core/throttlecaps.h"
#include "profiles/axissettings.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace rigvane {

namespace {

// The time step given to soft start on each call; shape() reads no clock itself.
constexpr int kTickMs = 7;

// One counter of car ticks for the whole process, for the periodic smoothing debug line.
int smoothDecelLogCounter = 0;

EscRange rangeOf(const AxisSettings &s)
{
    return EscRange::forMode(s.escMode, s.escNeutral, s.escFullForward, s.escFullReverse);
}

int gearPercent(const AxisSettings &s, int gear)
{
    // Gears count from 1, so callers must rule out gear 0 first: it would wrap to a huge index.
    return s.gearThrottleLimitPercent[std::size_t(gear - 1)];
}

} // namespace

void CarDriveShaper::start(const AxisSettings &settings)
{
    m_hold.arm(settings.stuckThrottleDetectionEnabled);
    m_spikeFilter.reset();
    m_softStart.start(settings.softStartEnabled);
    m_smoothing.reset(float(settings.escMode != 0 ? settings.escNeutral : 992));
}

void CarDriveShaper::restartProtections(const AxisSettings &settings)
{
    // The spike filter and the smoothing keep their state here, unlike in start().
    m_hold.hold();
    m_softStart.start(settings.softStartEnabled);
}

CarDriveShaper::Output CarDriveShaper::shape(const Input &input, const AxisSettings &s,
                                             const LoungeState &lounge)
{
    Output out;
    float f = m_hold.apply(input.throttle);
    float h = input.brake;
    out.throttleSpike = m_spikeFilter.filter(f, h, s.throttleSpikeRejectionEnabled);
    f = m_softStart.apply(f, s.softStartDurationSec, s.softStartFloorPercent, kTickMs);

    const EscRange range = rangeOf(s);
    const int target = EscMixer::target(f, h, input.reverseMode, s.reverseMaxPercent, range);

    const bool gearInRange = input.gear >= 1 && input.gear <= 7;
    SmoothDeceleration::Step step;
    step.hasThrottle = f > kEscDeadBand;
    step.hasBrake = h > kEscDeadBand;
    step.neutralGear = s.gearThrottleLimitEnabled && input.gear == 0;
    step.decelTarget = float(range.neutral);
    step.target = float(target);
    // Limiting the target as well as the final output keeps the smoothing from heading for a value
    // above the gear's cap.
    if (!input.reverseMode && s.gearThrottleLimitEnabled && gearInRange) {
        step.target = ThrottleCaps::limitForward(
            step.target, ThrottleCaps::gearLimit(gearPercent(s, input.gear), range), range);
    }

    if (++smoothDecelLogCounter % 50 == 0) {
        qCDebug(lcLoopVerbose).nospace() << "SmoothDecel: hasThrottle=" << (step.hasThrottle ? "true" : "false")
                           << " hasBrake=" << (step.hasBrake ? "true" : "false")
                           << " gear=" << input.gear
                           << " currentOut=" << m_smoothing.currentOut()
                           << " target=" << target << " decelTarget=" << step.decelTarget
                           << " neutral=" << range.neutral
                           << " smoothDecel=" << (s.smoothDeceleration ? "true" : "false");
    }

    const float smoothed = m_smoothing.update(step, s.smoothDeceleration, s.decelRate, range);
    out.esc = int(smoothed);

    if (!input.reverseMode) {
        ThrottleCaps::Limits limits;
        limits.pitLimiter = input.pitLimiterActive;
        limits.pitLimiterValue = s.pitLimiterValue;
        limits.gearLimit = s.gearThrottleLimitEnabled && gearInRange;
        // The range check keeps an unlisted gear from indexing the limit table.
        limits.gearPercent = gearInRange ? gearPercent(s, input.gear) : 100;
        limits.racePercent = ThrottleCaps::racePercent(lounge.pitLimiter, lounge.pitLimiterPercent,
                                                       lounge.speedCap, lounge.speedCapPercent);
        out.esc = ThrottleCaps::apply(out.esc, range, limits);
    } else if (!lounge.reverseAllowed) {
        out.esc = range.neutral;
    }

    // Comes before the stopped case, so a driver check still shows pedal movement while the car is
    // stopped.
    if (input.driverCheck) {
        // Race control's driver check sees the pedals themselves, whatever holds the car.
        const float e = std::clamp(input.throttle - input.brake, -1.0f, 1.0f);
        // Full throttle gives 1811 and full brake 172, whatever the ESC range; half throttle gives
        // 992 + 409 = 1401, as the fraction is dropped.
        out.esc = 992 + int(e * (e >= 0.0f ? 819.0f : 820.0f));
        m_smoothing.setCurrentOut(step.decelTarget);
    } else if (lounge.stopped) {
        out.esc = range.neutral;
        // Puts the smoothing back at neutral too, so that it resumes from there and not from the
        // speed held before the stop.
        m_smoothing.setCurrentOut(step.decelTarget);
    }
    return out;
}

} // namespace rigvane
