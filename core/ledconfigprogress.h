#pragma once

namespace rigvane {

struct LedSettings;

// The step-by-step progress of a pending LED configuration that the remote interface reports:
// every state lasts TicksPerState ticks of the 100 ms LED timer, from "sending_led_count" through
// the colours or zones to "complete", then back to idle. It sends nothing itself.
class LedConfigProgress
{
public:
    static constexpr int TickIntervalMs = 100;
    static constexpr int TicksPerState = 10;

    // True when the settings ask for a configuration (pending and waiting): the progress then
    // starts at "sending_led_count" with LED index 0.
    bool begin(LedSettings &settings);
    // One timer tick; false once the timer should stop.
    bool step(LedSettings &settings);

private:
    int m_ticks = 0;
};

} // namespace rigvane
