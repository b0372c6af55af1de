/*
 * Converts a car's axis and drive settings to one JSON object and back, and compares two such
 * records. The constructor names the four axis slots, and both directions use those names as keys
 * for the nested axis objects, while the other settings sit beside them under their own keys. On
 * reading, an axis or gear limit the object lacks keeps its present value, but a lacking single
 * setting falls back to its default. A new setting needs a line in the writer, the reader and the
 * comparison alike.
 */
#include "profiles/axissettings.h"

#include "profiles/jsonread.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace rigvane {

// The names double as JSON keys, so they must stay distinct and unchanged: a renamed slot would no
// longer find its axis in profiles saved under the old name.
AxisSettings::AxisSettings()
{
    axes[Steering].name = QStringLiteral("Steering");
    axes[Throttle].name = QStringLiteral("Throttle");
    axes[Brake].name = QStringLiteral("Brake");
    axes[Clutch].name = QStringLiteral("Clutch");
}

QJsonObject AxisSettings::toJson() const
{
    QJsonObject o;
    // Each axis becomes a nested object at the top level of the section, so an axis name must not
    // equal one of the setting keys below, whose insert would replace it.
    for (const AxisConfig &axis : axes)
        o.insert(axis.name, axis.toJson());
    o.insert(QStringLiteral("escMode"), escMode);
    o.insert(QStringLiteral("escPresetId"), escPresetId);
    o.insert(QStringLiteral("escNeutral"), escNeutral);
    o.insert(QStringLiteral("escFullForward"), escFullForward);
    o.insert(QStringLiteral("escFullReverse"), escFullReverse);
    o.insert(QStringLiteral("steeringLeft"), steeringLeft);
    o.insert(QStringLiteral("steeringCenter"), steeringCenter);
    o.insert(QStringLiteral("steeringRight"), steeringRight);
    o.insert(QStringLiteral("wheelRotationDeg"), wheelRotationDeg);
    o.insert(QStringLiteral("steeringAngleDeg"), steeringAngleDeg);
    o.insert(QStringLiteral("smoothDeceleration"), smoothDeceleration);
    o.insert(QStringLiteral("decelRate"), decelRate);
    o.insert(QStringLiteral("pitLimiterEnabled"), pitLimiterEnabled);
    o.insert(QStringLiteral("pitLimiterValue"), pitLimiterValue);
    o.insert(QStringLiteral("gearThrottleLimitEnabled"), gearThrottleLimitEnabled);
    QJsonArray gears;
    for (int percent : gearThrottleLimitPercent)
        gears.append(percent);
    o.insert(QStringLiteral("gearThrottleLimitPercent"), gears);
    o.insert(QStringLiteral("reverseEnabled"), reverseEnabled);
    o.insert(QStringLiteral("reverseButtonIndex"), reverseButtonIndex);
    o.insert(QStringLiteral("reverseMaxPercent"), reverseMaxPercent);
    o.insert(QStringLiteral("softStartEnabled"), softStartEnabled);
    o.insert(QStringLiteral("softStartDurationSec"), softStartDurationSec);
    o.insert(QStringLiteral("softStartFloorPercent"), softStartFloorPercent);
    o.insert(QStringLiteral("stuckThrottleDetectionEnabled"), stuckThrottleDetectionEnabled);
    o.insert(QStringLiteral("throttleSpikeRejectionEnabled"), throttleSpikeRejectionEnabled);
    return o;
}

void AxisSettings::fromJson(const QJsonObject &o)
{
    using namespace jsonread;
    // Lookup goes by slot name, so the order of axes in the JSON is irrelevant. An axis that is
    // present replaces its slot as a whole instead of being merged into it.
    for (AxisConfig &slot : axes) {
        if (!o.contains(slot.name))
            continue;
        // The slot keeps its own name: a name stored inside the axis never moves it.
        const QString slotName = slot.name;
        // A value that is not an object turns into an empty one here, so the slot is still
        // replaced, with whatever AxisConfig makes of an empty object.
        slot = AxisConfig::fromJson(o.value(slotName).toObject());
        slot.name = slotName;
    }

    // From here on the single settings are overwritten even when their key is absent. The
    // fallbacks repeat the member initialisers in the header, and the two must be changed
    // together, or a new record and one read from an empty object would differ.
    escMode = readInt(o, QStringLiteral("escMode"), 0);
    // Mode 1 is folded into 0, the standard range, so a profile stored with 1 is written back with
    // 0. Other values pass through unchecked.
    if (escMode == 1)
        escMode = 0;
    escPresetId = readText(o, QStringLiteral("escPresetId"));
    escNeutral = readInt(o, QStringLiteral("escNeutral"), 992);
    escFullForward = readInt(o, QStringLiteral("escFullForward"), 1811);
    escFullReverse = readInt(o, QStringLiteral("escFullReverse"), 172);
    steeringLeft = readInt(o, QStringLiteral("steeringLeft"), 0);
    steeringCenter = readInt(o, QStringLiteral("steeringCenter"), 1024);
    steeringRight = readInt(o, QStringLiteral("steeringRight"), 2047);
    // Limited to 90..2520 degrees: a stored 60 becomes 90 and 3000 becomes 2520.
    wheelRotationDeg = std::clamp(readInt(o, QStringLiteral("wheelRotationDeg"), 900), 90, 2520);
    // Only negatives are corrected, so -45 becomes 0, the full rotation. No upper limit is needed,
    // since an angle not below wheelRotationDeg means the full rotation too.
    steeringAngleDeg = std::max(0, readInt(o, QStringLiteral("steeringAngleDeg"), 0));

    smoothDeceleration = readBool(o, QStringLiteral("smoothDeceleration"), false);
    decelRate = readInt(o, QStringLiteral("decelRate"), 20);
    pitLimiterEnabled = readBool(o, QStringLiteral("pitLimiterEnabled"), false);
    pitLimiterValue = readInt(o, QStringLiteral("pitLimiterValue"), 1200);
    gearThrottleLimitEnabled = readBool(o, QStringLiteral("gearThrottleLimitEnabled"), false);

    if (o.contains(QStringLiteral("gearThrottleLimitPercent"))) {
        const QJsonArray gears = o.value(QStringLiteral("gearThrottleLimitPercent")).toArray();
        // Both bounds matter: a short array changes only the leading gears and a long one cannot
        // write past the seven slots. With [50, 60] the first two limits change and the other five
        // stay; a value that is not an array reads as empty and changes nothing.
        for (int i = 0; i < 7 && i < gears.size(); ++i)
            gearThrottleLimitPercent[i] = toInt(gears.at(i), 100);
    }

    reverseEnabled = readBool(o, QStringLiteral("reverseEnabled"), false);
    reverseButtonIndex = readInt(o, QStringLiteral("reverseButtonIndex"), -1);
    reverseMaxPercent = readInt(o, QStringLiteral("reverseMaxPercent"), 100);
    softStartEnabled = readBool(o, QStringLiteral("softStartEnabled"), true);
    softStartDurationSec = readInt(o, QStringLiteral("softStartDurationSec"), 30);
    softStartFloorPercent = readInt(o, QStringLiteral("softStartFloorPercent"), 10);
    stuckThrottleDetectionEnabled =
        readBool(o, QStringLiteral("stuckThrottleDetectionEnabled"), true);
    throttleSpikeRejectionEnabled =
        readBool(o, QStringLiteral("throttleSpikeRejectionEnabled"), true);
}

bool AxisSettings::operator==(const AxisSettings &o) const
{
    // Every field takes part, the axis names included through the axes, so two records with equal
    // settings but differently named slots are unequal.
    return axes == o.axes && escMode == o.escMode && escPresetId == o.escPresetId
        && escNeutral == o.escNeutral && escFullForward == o.escFullForward
        && escFullReverse == o.escFullReverse && steeringLeft == o.steeringLeft
        && steeringCenter == o.steeringCenter && steeringRight == o.steeringRight
        && wheelRotationDeg == o.wheelRotationDeg && steeringAngleDeg == o.steeringAngleDeg
        && smoothDeceleration == o.smoothDeceleration && decelRate == o.decelRate
        && pitLimiterEnabled == o.pitLimiterEnabled && pitLimiterValue == o.pitLimiterValue
        && gearThrottleLimitEnabled == o.gearThrottleLimitEnabled
        && gearThrottleLimitPercent == o.gearThrottleLimitPercent
        && reverseEnabled == o.reverseEnabled && reverseButtonIndex == o.reverseButtonIndex
        && reverseMaxPercent == o.reverseMaxPercent && softStartEnabled == o.softStartEnabled
        && softStartDurationSec == o.softStartDurationSec
        && softStartFloorPercent == o.softStartFloorPercent
        && stuckThrottleDetectionEnabled == o.stuckThrottleDetectionEnabled
        && throttleSpikeRejectionEnabled == o.throttleSpikeRejectionEnabled;
}

} // namespace rigvane
