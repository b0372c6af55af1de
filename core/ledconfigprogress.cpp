/*
 * Advances a configuration state held in the settings object, while this class keeps only the tick
 * count. A successful begin sets the first state, and repeated steps then move it on, looping over
 * the colours or zones by the LED index. The caller runs the timer and stops it when a step
 * returns false.
 */
#include "core/ledconfigprogress.h"

#include "profiles/ledsettings.h"

namespace rigvane {

bool LedConfigProgress::begin(LedSettings &s)
{
    if (!s.configPending || s.configState != LedConfigState::Waiting)
        return false;
    s.configLedIndex = 0;
    m_ticks = 0;
    s.configState = LedConfigState::SendingLedCount;
    return true;
}

bool LedConfigProgress::step(LedSettings &s)
{
    using S = LedConfigState;
    const S state = s.configState;
    // Relies on the declaration order of the states: one outside this span ends the run without
    // being changed.
    if (state < S::SendingLedCount || state > S::Complete)
        return false;
    // Nine ticks only count; the tenth resets the counter and changes the state.
    if (++m_ticks < TicksPerState)
        return true;
    m_ticks = 0;

    switch (state) {
    case S::SendingLedCount:
        s.configState = S::SendingBrightness;
        break;
    case S::SendingBrightness:
        s.configState = S::SendingMode;
        break;
    case S::SendingMode:
        s.configState = S::SendingPayloadCount;
        break;
    case S::SendingPayloadCount:
        s.configLedIndex = 0;
        s.configState = s.mode == LedMode::Range ? S::SendingRangeStart : S::SendingColor;
        break;
    case S::SendingRangeStart:
        s.configState = S::SendingRangeEnd;
        break;
    case S::SendingRangeEnd:
        s.configState = S::SendingColor;
        break;
    case S::SendingColor:
        // The index is raised before it is compared, so the colour state is passed at least once,
        // even with no zones or zero LEDs. Two zones give start, end, colour twice, and the index
        // then stands at 2.
        ++s.configLedIndex;
        if (s.mode == LedMode::Range) {
            s.configState = s.configLedIndex < s.rangeZones.size() ? S::SendingRangeStart
                                                                  : S::Complete;
        } else {
            const int leds = s.mode == LedMode::PerLed ? s.ledCount : 1;
            if (s.configLedIndex >= leds)
                s.configState = S::Complete;
        }
        break;
    case S::Complete:
        s.configState = S::Idle;
        s.configPending = false;
        return false;
    default:
        return false;
    }
    return true;
}

} // namespace rigvane
