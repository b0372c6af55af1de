#include "profiles/buttonmappingset.h"

#include <algorithm>

#include <QJsonArray>
#include <QJsonObject>

namespace rigvane {

QJsonArray ButtonMappingSet::toJson() const
{
    QJsonArray array;
    for (const ButtonMapping &mapping : mappings)
        array.append(mapping.toJson());
    return array;
}

void ButtonMappingSet::readJson(const QJsonArray &array)
{
    mappings.clear();
    rampValues.clear();
    for (const QJsonValue &element : array)
        mappings.append(ButtonMapping::fromJson(element.toObject()));
}

bool ButtonMappingSet::isPitLimiterHeld(const std::function<bool(ButtonCode)> &isPressed) const
{
    for (const ButtonMapping &mapping : mappings) {
        if (mapping.activatesPitLimiter && mapping.buttonIndex >= 0 && mapping.isHeld(isPressed))
            return true;
    }
    return false;
}

void ButtonMappingSet::apply(std::array<qint32, 16> &channels, int first, int last,
                             const std::function<bool(ButtonCode)> &isPressed, int dtMs)
{
    first = std::max(first, 0);
    last = std::min(last, int(channels.size()) - 1);
    for (int c = first; c <= last; ++c) {
        QList<const ButtonMapping *> own;
        bool hasSwitch = false, hasToggle = false, hasRamp = false;
        int switchDefault = 0, onValue = 0, offValue = 0, rampStart = 0, released = 0;
        int rampMin = 0, rampMax = 0;
        bool releasedSet = false;
        for (const ButtonMapping &m : mappings) {
            if (m.buttonIndex < 0 || m.channel != c)
                continue;
            own.append(&m);
            switch (m.mode) {
            case ButtonMode::SwitchPosition:
                if (!hasSwitch)
                    switchDefault = m.startValue;
                hasSwitch = true;
                break;
            case ButtonMode::PressToToggle:
                if (!hasToggle) {
                    onValue = m.outputValue;
                    offValue = m.startValue;
                }
                hasToggle = true;
                break;
            case ButtonMode::HoldToRaise:
            case ButtonMode::HoldToLower:
                if (!hasRamp) {
                    rampStart = m.startValue;
                    rampMin = m.minValue;
                    rampMax = m.maxValue;
                } else {
                    rampMin = std::min(rampMin, m.minValue);
                    rampMax = std::max(rampMax, m.maxValue);
                }
                hasRamp = true;
                break;
            default:
                if (!releasedSet)
                    released = m.startValue;
                releasedSet = true;
                break;
            }
        }
        if (own.isEmpty())
            continue;

        qint32 &channel = channels[std::size_t(c)];
        // Edge-triggered modes share one table of last states, keyed by code.
        const auto risingEdge = [&](ButtonCode code) {
            const bool pressed = isPressed(code);
            const bool rising = pressed && !lastPressed.value(code, false);
            lastPressed.insert(code, pressed);
            return rising;
        };

        if (hasSwitch) {
            for (const ButtonMapping *m : own) {
                if (m->mode != ButtonMode::SwitchPosition)
                    continue;
                for (const ButtonCode code : m->allButtons()) {
                    if (risingEdge(code))
                        switchPositions.insert(c, m->outputValue);
                }
            }
            channel = switchPositions.value(c, switchDefault);
        } else if (hasToggle) {
            for (const ButtonMapping *m : own) {
                if (m->mode != ButtonMode::PressToToggle)
                    continue;
                for (const ButtonCode code : m->allButtons()) {
                    if (risingEdge(code))
                        toggleStates.insert(c, !toggleStates.value(c, false));
                }
            }
            channel = toggleStates.value(c, false) ? onValue : offValue;
        } else if (hasRamp) {
            if (!rampValues.contains(c))
                rampValues.insert(c, double(rampStart));
            double v = rampValues.value(c);
            for (const ButtonMapping *m : own) {
                if (m->mode != ButtonMode::HoldToRaise && m->mode != ButtonMode::HoldToLower)
                    continue;
                if (!m->isHeld(isPressed))
                    continue;
                const double step = double(dtMs) / 1000.0 * double(m->rateUnitsPerSec);
                v += m->mode == ButtonMode::HoldToRaise ? step : -step;
            }
            v = std::min(double(rampMax), std::max(double(rampMin), v));
            rampValues.insert(c, v);
            channel = qint32(v);
        } else {
            channel = released;
            for (const ButtonMapping *m : own) {
                if (m->mode == ButtonMode::Press && m->isHeld(isPressed))
                    channel = m->outputValue;
            }
        }
    }
}

void ButtonMappingSet::resetState()
{
    rampValues.clear();
    toggleStates.clear();
    switchPositions.clear();
    lastPressed.clear();
    for (const ButtonMapping &m : mappings) {
        if (m.buttonIndex < 0)
            continue;
        if (m.mode != ButtonMode::HoldToRaise && m.mode != ButtonMode::HoldToLower)
            continue;
        if (!rampValues.contains(m.channel))
            rampValues.insert(m.channel, double(m.startValue));
    }
}

} // namespace rigvane
