#pragma once

namespace rigvane {

struct EscRange;

// The forward caps of the ESC channel, in the order they apply: the pit limiter's value, the
// limit of the engaged gear, then race control's percentage. A cap only holds the channel back
// on the forward side of neutral: it never moves a value from neutral or the reverse side
// towards forward, also for a reversed ESC or a cap stored below neutral.
class ThrottleCaps
{
public:
    struct Limits
    {
        bool pitLimiter = false;
        int pitLimiterValue = 1200;
        bool gearLimit = false;
        int gearPercent = 100;    // of the engaged gear
        int racePercent = 100;    // 100 means no race-control cap
    };

    static int apply(int value, const EscRange &range, const Limits &limits);

    // Forward limit of a gear: neutral + percent of the forward travel, double precision.
    static double gearLimit(int percent, const EscRange &range);
    // Holds a value back at a forward limit (the pre-smoothing gear limit of the mixer).
    static float limitForward(float value, double limit, const EscRange &range);
    // The smaller of race control's pit-limiter and speed-cap percentages that are on; 100 when
    // neither is.
    static int racePercent(bool pitLimiter, int pitLimiterPercent, bool speedCap,
                           int speedCapPercent);
};

} // namespace rigvane
