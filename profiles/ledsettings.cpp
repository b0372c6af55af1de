/*
 * Converts the LED strip settings to and from JSON, compares two sets of them and changes the
 * colour of single LEDs. Profile::toJson and Profile::fromJson call the two conversions for the
 * "ledSettings" section of a profile file. Both directions spell out the same key names, so a key
 * renamed on one side alone would make loading fall back to the default. Counts, percentages and
 * indexes pass through as they are, without a range check.
 */
#include "profiles/ledsettings.h"

#include "profiles/jsonread.h"

#include <QJsonArray>
#include <QJsonObject>

namespace rigvane {

namespace {

// An entry's colour is green unless the entry holds one.
RgbColor entryColor(const QJsonObject &entry)
{
    if (entry.contains(QStringLiteral("color")))
        return RgbColor::fromJson(jsonread::readObject(entry, QStringLiteral("color")));
    return RgbColor();
}

} // namespace

void LedSettings::setLedColor(int ledIndex, const RgbColor &color)
{
    // Entries are matched by their stored index, not by their place in the list: with entries for
    // LEDs 3 and 7, setting 7 recolours the second entry and setting 5 appends a third.
    for (LedColorEntry &entry : ledColors) {
        if (entry.index == ledIndex) {
            entry.color = color;
            return;
        }
    }
    ledColors.append(LedColorEntry{ledIndex, color});
}

QJsonObject LedSettings::toJson() const
{
    // The three config fields are left out here but compared by operator==, so settings whose
    // config fields differ from the defaults do not equal what fromJson gives back.
    QJsonObject o;
    o.insert(QStringLiteral("ledCount"), ledCount);
    o.insert(QStringLiteral("brightness"), brightness);
    o.insert(QStringLiteral("activePercentage"), activePercentage);
    o.insert(QStringLiteral("powerOn"), powerOn);
    o.insert(QStringLiteral("powerButtonIndex"), powerButtonIndex);
    o.insert(QStringLiteral("mode"), ledModeName(mode));
    o.insert(QStringLiteral("globalColor"), globalColor.toJson());
    o.insert(QStringLiteral("selectedLedIndex"), selectedLedIndex);
    QJsonArray colors;
    for (const LedColorEntry &entry : ledColors) {
        QJsonObject e;
        e.insert(QStringLiteral("index"), entry.index);
        e.insert(QStringLiteral("color"), entry.color.toJson());
        colors.append(e);
    }
    o.insert(QStringLiteral("ledColors"), colors);
    o.insert(QStringLiteral("selectedZoneIndex"), selectedZoneIndex);
    QJsonArray zones;
    for (const LedRangeZone &zone : rangeZones) {
        QJsonObject z;
        z.insert(QStringLiteral("startPercent"), zone.startPercent);
        z.insert(QStringLiteral("endPercent"), zone.endPercent);
        z.insert(QStringLiteral("color"), zone.color.toJson());
        zones.append(z);
    }
    o.insert(QStringLiteral("rangeZones"), zones);
    return o;
}

LedSettings LedSettings::fromJson(const QJsonObject &o)
{
    using namespace jsonread;
    LedSettings s;
    // The fallbacks repeat the member defaults in the header, such as 8 LEDs and brightness 99;
    // change both together.
    s.ledCount = readInt(o, QStringLiteral("ledCount"), 8);
    s.brightness = readInt(o, QStringLiteral("brightness"), 99);
    s.activePercentage = readInt(o, QStringLiteral("activePercentage"), 100);
    s.powerOn = readBool(o, QStringLiteral("powerOn"), true);
    s.powerButtonIndex = readInt(o, QStringLiteral("powerButtonIndex"), -1);
    s.mode = ledModeFromString(readText(o, QStringLiteral("mode")));
    s.selectedLedIndex = readInt(o, QStringLiteral("selectedLedIndex"), 0);
    if (o.contains(QStringLiteral("globalColor")))
        s.globalColor = RgbColor::fromJson(readObject(o, QStringLiteral("globalColor")));
    if (o.contains(QStringLiteral("ledColors"))) {
        // toArray() gives an empty array for a value of another type, so the list then stays
        // empty. Order and repeated indexes are kept as stored.
        for (const QJsonValue &element : o.value(QStringLiteral("ledColors")).toArray()) {
            const QJsonObject entry = element.toObject();
            LedColorEntry e;
            e.index = readInt(entry, QStringLiteral("index"), 0);
            e.color = entryColor(entry);
            s.ledColors.append(e);
        }
    }
    s.selectedZoneIndex = readInt(o, QStringLiteral("selectedZoneIndex"), 0);
    if (o.contains(QStringLiteral("rangeZones"))) {
        for (const QJsonValue &element : o.value(QStringLiteral("rangeZones")).toArray()) {
            // A zone without limits spans the whole strip, 0 to 100 percent. Zones are neither
            // sorted nor checked for overlap.
            const QJsonObject zone = element.toObject();
            LedRangeZone z;
            z.startPercent = readInt(zone, QStringLiteral("startPercent"), 0);
            z.endPercent = readInt(zone, QStringLiteral("endPercent"), 100);
            z.color = entryColor(zone);
            s.rangeZones.append(z);
        }
    }
    return s;
}

bool LedSettings::operator==(const LedSettings &o) const
{
    // Both lists compare in order, so equal LED colours entered in a different order count as a
    // difference.
    return ledCount == o.ledCount && brightness == o.brightness
        && activePercentage == o.activePercentage && powerOn == o.powerOn
        && powerButtonIndex == o.powerButtonIndex && mode == o.mode
        && globalColor == o.globalColor && selectedLedIndex == o.selectedLedIndex
        && ledColors == o.ledColors && selectedZoneIndex == o.selectedZoneIndex
        && rangeZones == o.rangeZones && configState == o.configState
        && configPending == o.configPending && configLedIndex == o.configLedIndex;
}

} // namespace rigvane
