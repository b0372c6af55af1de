#pragma once

#include "profiles/buttoncode.h"
#include "profiles/buttonmapping.h"

#include <QHash>
#include <QList>

#include <array>
#include <functional>

class QJsonArray;

namespace rigvane {

// A profile's button mappings and the run-time tables that turn presses into channel values.
// Only the mappings are saved; copies carry the tables along.
struct ButtonMappingSet
{
    QList<ButtonMapping> mappings;
    QHash<int, double> rampValues;
    QHash<int, bool> toggleStates;
    QHash<int, int> switchPositions;
    QHash<ButtonCode, bool> lastPressed;

    // The mappings' objects in list order.
    QJsonArray toJson() const;
    // Replaces the mappings and drops the ramp values; the other tables stay.
    void readJson(const QJsonArray &array);

    // A mapping that switches the pit limiter on, assigned and held.
    bool isPitLimiterHeld(const std::function<bool(ButtonCode)> &isPressed) const;

    // One tick of dtMs: computes the mapped channels first..last (zero-based, both included)
    // in place. A channel no assigned mapping drives keeps its value.
    void apply(std::array<qint32, 16> &channels, int first, int last,
               const std::function<bool(ButtonCode)> &isPressed, int dtMs);
    // Clears the run-time tables and seeds each ramp channel with its first mapping's start.
    void resetState();

    // Adds the mapping, or overwrites in place the first one with the same primary input.
    // Extra inputs, channel and name are not compared; the run-time tables stay as they are.
    void upsert(const ButtonMapping &mapping);
};

} // namespace rigvane
