/*
 * Computes channel values from button states once per tick. For each channel in range, apply
 * gathers the assigned mappings in list order and evaluateChannel lets one kind of mode decide:
 * switch positions first, then toggles, then ramps, then plain presses. Results that must outlast
 * a tick live in the set's tables, keyed by channel, while the last button states are keyed by
 * code.
 */
#include "profiles/buttonmappingengine.h"

#include "profiles/buttonmappingset.h"

#include <algorithm>
#include <climits>

namespace rigvane {

namespace {

bool isRamp(ButtonMode mode)
{
    return mode == ButtonMode::HoldToRaise || mode == ButtonMode::HoldToLower;
}

// Rising edges of the codes of one edge-triggered mapping; records every code's state.
int risingEdges(ButtonMappingSet &set, const ButtonMapping &mapping,
                const ButtonMappingEngine::IsPressed &isPressed)
{
    // A code not recorded yet counts as released, so one already held on the first tick gives an
    // edge. A code listed twice in the mapping gives one edge, because the first pass has already
    // recorded it as pressed.
    int edges = 0;
    for (const ButtonCode code : mapping.allButtons()) {
        const bool pressed = isPressed(code);
        if (pressed && !set.lastPressed.value(code, false))
            ++edges;
        set.lastPressed.insert(code, pressed);
    }
    return edges;
}

int32_t evaluateChannel(ButtonMappingSet &set, int channel, const QList<const ButtonMapping *> &own,
                        const ButtonMappingEngine::IsPressed &isPressed, int dtMs)
{
    // The list must not be empty: the last branch dereferences firstOther, which is set whenever
    // no other kind was found. The first mapping of a kind supplies the start value, so list order
    // matters.
    const ButtonMapping *firstSwitch = nullptr;
    const ButtonMapping *firstToggle = nullptr;
    const ButtonMapping *firstRamp = nullptr;
    const ButtonMapping *firstOther = nullptr;
    int rampMin = INT_MAX;
    int rampMax = INT_MIN;
    for (const ButtonMapping *m : own) {
        if (m->mode == ButtonMode::SwitchPosition) {
            if (!firstSwitch)
                firstSwitch = m;
        } else if (m->mode == ButtonMode::PressToToggle) {
            if (!firstToggle)
                firstToggle = m;
        } else if (isRamp(m->mode)) {
            if (!firstRamp)
                firstRamp = m;
            // The limits span all ramp mappings of the channel: ranges 0..1000 and 500..2047
            // together allow 0..2047.
            rampMin = std::min(rampMin, m->minValue);
            rampMax = std::max(rampMax, m->maxValue);
        } else if (!firstOther) {
            firstOther = m;
        }
    }

    // The table holds the chosen output value itself, not a position number. If two positions are
    // pressed in the same tick, the later mapping in the list wins; releasing a button changes
    // nothing.
    if (firstSwitch) {
        for (const ButtonMapping *m : own) {
            if (m->mode != ButtonMode::SwitchPosition)
                continue;
            // Every code's state is recorded, even after an earlier one selected this position.
            if (risingEdges(set, *m, isPressed) > 0)
                set.switchPositions.insert(channel, m->outputValue);
        }
        return set.switchPositions.value(channel, firstSwitch->startValue);
    }

    // All toggle mappings of a channel flip one shared state, and both output levels come from the
    // first of them.
    if (firstToggle) {
        for (const ButtonMapping *m : own) {
            if (m->mode != ButtonMode::PressToToggle)
                continue;
            // Each rising edge inverts: two codes rising together cancel out.
            const int edges = risingEdges(set, *m, isPressed);
            for (int i = 0; i < edges; ++i)
                set.toggleStates.insert(channel, !set.toggleStates.value(channel, false));
        }
        return set.toggleStates.value(channel, false) ? firstToggle->outputValue
                                                      : firstToggle->startValue;
    }

    if (firstRamp) {
        // Seeds the ramp on first use, so it also works when resetState was not called beforehand.
        auto it = set.rampValues.find(channel);
        if (it == set.rampValues.end())
            it = set.rampValues.insert(channel, double(firstRamp->startValue));
        double v = it.value();
        for (const ButtonMapping *m : own) {
            if (!isRamp(m->mode) || !m->isHeld(isPressed))
                continue;
            // The value is kept as a double so that fractions add up. At 1024 units per second and
            // 20 ms a step is 20.48: from 0 the channel shows 20, then 40 from 40.96. Raising and
            // lowering at equal rates cancel out.
            const double step = double(dtMs) / 1000.0 * double(m->rateUnitsPerSec);
            v += m->mode == ButtonMode::HoldToRaise ? step : -step;
        }
        // Not std::clamp: a lowest minimum above the highest maximum must not be undefined.
        v = std::min(double(rampMax), std::max(double(rampMin), v));
        it.value() = v;
        return int32_t(v);
    }

    // With several presses held the last one in the list wins; with none held the channel returns
    // to the first mapping's start value on the same tick.
    int32_t value = firstOther->startValue;
    for (const ButtonMapping *m : own) {
        if (m->mode == ButtonMode::Press && m->isHeld(isPressed))
            value = m->outputValue;
    }
    return value;
}

} // namespace

void ButtonMappingEngine::apply(ButtonMappingSet &set, Channels &channels, int first, int last,
                                const IsPressed &isPressed, int dtMs)
{
    first = std::max(first, 0);
    last = std::min(last, ChannelCount - 1);
    // The pointers stay valid because evaluateChannel writes the set's tables but leaves its
    // mapping list alone.
    QList<const ButtonMapping *> own;
    for (int c = first; c <= last; ++c) {
        own.clear();
        for (const ButtonMapping &m : set.mappings) {
            // A mapping without a primary code is skipped even if it has extra codes.
            if (m.buttonIndex >= 0 && m.channel == c)
                own.append(&m);
        }
        if (own.isEmpty())
            continue;
        channels[std::size_t(c)] = evaluateChannel(set, c, own, isPressed, dtMs);
    }
}

void ButtonMappingEngine::resetState(ButtonMappingSet &set)
{
    set.rampValues.clear();
    set.toggleStates.clear();
    set.switchPositions.clear();
    set.lastPressed.clear();
    for (const ButtonMapping &m : set.mappings) {
        // The contains check keeps the first ramp mapping's start value when several share a
        // channel. The seed is not limited here; the next evaluation does that.
        if (m.buttonIndex >= 0 && isRamp(m.mode) && !set.rampValues.contains(m.channel))
            set.rampValues.insert(m.channel, double(m.startValue));
    }
}

} // namespace rigvane
