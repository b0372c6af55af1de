#pragma once

#include "core/smoothdeceleration.h"
#include "core/softstart.h"
#include "core/stuckthrottlehold.h"
#include "core/throttlespikefilter.h"

namespace rigvane {

struct AxisSettings;
struct LoungeState;

// The car's ESC channel, one transmit tick at a time: the stuck-throttle hold, spike rejection,
// soft start, the ESC mix with brake blending and reverse, gear limits, smooth deceleration,
// the forward caps and race control's stop and driver check, in that order.
class CarDriveShaper
{
public:
    struct Input
    {
        float throttle = 0.0f;   // "Throttle" settings applied to the pedal, 0..1
        float brake = 0.0f;      // "Brake" settings applied to the pedal, 0..1
        int gear = 0;            // -1 reverse, 0 neutral, 1..7
        bool reverseMode = false;
        bool pitLimiterActive = false;
        bool driverCheck = false; // race control's pass-through window is open
    };

    struct Output
    {
        int esc = 992;           // the CH2 value
        bool throttleSpike = false;
    };

    // A new transmission: every protection starts over.
    void start(const AxisSettings &settings);
    // Race control released a stop: hold the throttle until lifted and ramp up again.
    void restartProtections(const AxisSettings &settings);

    Output shape(const Input &input, const AxisSettings &settings, const LoungeState &lounge);

    const StuckThrottleHold &throttleHold() const { return m_hold; }
    const SoftStart &softStart() const { return m_softStart; }
    const SmoothDeceleration &smoothing() const { return m_smoothing; }

private:
    StuckThrottleHold m_hold;
    ThrottleSpikeFilter m_spikeFilter;
    SoftStart m_softStart;
    SmoothDeceleration m_smoothing;
};

} // namespace rigvane
