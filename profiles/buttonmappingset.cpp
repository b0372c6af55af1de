/*
 * Holds a profile's mapping list, converts it to and from JSON, and hands each tick to
 * ButtonMappingEngine, which works on this set's own tables. List order is significant, since the
 * engine settles conflicts on a channel by it.
 */
#include "profiles/buttonmappingset.h"

#include "profiles/buttonmappingengine.h"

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
    // Without this, ramps would carry on from the old mappings' values instead of the new start
    // values.
    rampValues.clear();
    for (const QJsonValue &element : array)
        mappings.append(ButtonMapping::fromJson(element.toObject()));
}

bool ButtonMappingSet::isPitLimiterHeld(const std::function<bool(ButtonCode)> &isPressed) const
{
    for (const ButtonMapping &mapping : mappings) {
        // Works for a mapping of whatever mode and leaves the run-time tables untouched.
        if (mapping.activatesPitLimiter && mapping.buttonIndex >= 0 && mapping.isHeld(isPressed))
            return true;
    }
    return false;
}

void ButtonMappingSet::apply(std::array<qint32, 16> &channels, int first, int last,
                             const std::function<bool(ButtonCode)> &isPressed, int dtMs)
{
    ButtonMappingEngine::apply(*this, channels, first, last, isPressed, dtMs);
}

void ButtonMappingSet::resetState()
{
    ButtonMappingEngine::resetState(*this);
}

void ButtonMappingSet::upsert(const ButtonMapping &mapping)
{
    for (ButtonMapping &existing : mappings) {
        if (existing.buttonIndex == mapping.buttonIndex) {
            // Overwriting in place keeps the mapping's rank among those sharing its channel.
            existing = mapping;
            return;
        }
    }
    mappings.append(mapping);
}

} // namespace rigvane
