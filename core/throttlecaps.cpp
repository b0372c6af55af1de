/*
 * Holds the forward side of an ESC channel value under up to three caps, along whichever direction
 * the range calls forward. Each cap works on the value the one before it left, so the tightest cap
 * wins whatever the order. A separate pair of functions gives the gear limit without rounding and
 * applies it to a float.
 */
#include "core/throttlecaps.h"

#include "core/escrange.h"

#include <algorithm>
#include <cmath>

namespace rigvane {

namespace {

int clampPercent(int percent)
{
    return std::clamp(percent, 0, 100);
}

// A cap on the reverse side of neutral would push a car at rest into reverse (or, with a
// reversed ESC, forward); it is held at neutral instead.
int forwardCap(int value, int cap, const EscRange &range)
{
    const int sign = range.forwardSign();
    if ((cap - range.neutral) * sign < 0)
        cap = range.neutral;
    if ((value - cap) * sign > 0)
        return cap;
    return value;
}

int percentCap(int percent, const EscRange &range)
{
    // Truncation rounds towards neutral in both directions. With neutral 1500 and full forward
    // 1955, 50 % is 227.5 and the cap is 1727; with full forward 1045 the cap is 1273.
    const double travel = double(range.fullForward - range.neutral);
    return range.neutral + int(std::trunc(travel * clampPercent(percent) / 100.0));
}

} // namespace

int ThrottleCaps::apply(int value, const EscRange &range, const Limits &limits)
{
    if (limits.pitLimiter)
        value = forwardCap(value, limits.pitLimiterValue, range);
    if (limits.gearLimit) {
        const double travel = double(range.fullForward - range.neutral);
        const int cap = range.neutral
            + int(std::trunc(clampPercent(limits.gearPercent) / 100.0 * travel));
        value = forwardCap(value, cap, range);
    }
    // At 100 the step is skipped, so a value beyond full forward is not pulled back to it here.
    if (limits.racePercent < 100)
        value = forwardCap(value, percentCap(limits.racePercent, range), range);
    return value;
}

double ThrottleCaps::gearLimit(int percent, const EscRange &range)
{
    return range.neutral + clampPercent(percent) / 100.0 * (range.fullForward - range.neutral);
}

// Unlike forwardCap() this does not compare the limit with neutral. A limit from gearLimit() is
// never on the reverse side, because the percentage is clamped.
float ThrottleCaps::limitForward(float value, double limit, const EscRange &range)
{
    if (range.forwardSign() > 0)
        return float(std::min(double(value), limit));
    return float(std::max(double(value), limit));
}

int ThrottleCaps::racePercent(bool pitLimiter, int pitLimiterPercent, bool speedCap,
                              int speedCapPercent)
{
    int percent = 100;
    if (pitLimiter)
        percent = std::min(percent, pitLimiterPercent);
    if (speedCap)
        percent = std::min(percent, speedCapPercent);
    return clampPercent(percent);
}

} // namespace rigvane
