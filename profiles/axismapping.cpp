/*
 * Turns a four-slot axis mapping into JSON and back, and compares two mappings. Both arrays are
 * written in slot order and read by the same index, so an entry's position is its meaning. The
 * combined-pedal keys are written only when set, and fromJson fills in the same values when they
 * are absent.
 */
#include "profiles/axismapping.h"

#include "profiles/jsonread.h"

#include <QJsonArray>
#include <QJsonObject>

namespace rigvane {

QJsonObject AxisMapping::toJson() const
{
    QJsonArray mapArray;
    QJsonArray invertedArray;
    for (int i = 0; i < 4; ++i) {
        mapArray.append(map[i]);
        invertedArray.append(inverted[i]);
    }
    QJsonObject object;
    object.insert(QStringLiteral("map"), mapArray);
    object.insert(QStringLiteral("inverted"), invertedArray);
    object.insert(QStringLiteral("presetName"), presetName);
    // Left out when false; fromJson then falls back to false.
    if (combinedPedals)
        object.insert(QStringLiteral("combinedPedals"), true);
    // Likewise left out at 0, the fallback used on reading.
    if (combinedPedalsCenter != 0.0f)
        object.insert(QStringLiteral("combinedPedalsCenter"), double(combinedPedalsCenter));
    return object;
}

AxisMapping AxisMapping::fromJson(const QJsonObject &object)
{
    AxisMapping mapping;
    if (object.contains(QStringLiteral("map"))) {
        const QJsonArray array = object.value(QStringLiteral("map")).toArray();
        // A short array leaves the remaining slots at their defaults, and entries past the fourth
        // are ignored. A value that isn't an array reads as empty and changes nothing.
        for (int i = 0; i < 4 && i < array.size(); ++i)
            mapping.map[i] = jsonread::toInt(array.at(i), mapping.map[i]);
    }
    if (object.contains(QStringLiteral("inverted"))) {
        const QJsonArray array = object.value(QStringLiteral("inverted")).toArray();
        for (int i = 0; i < 4 && i < array.size(); ++i)
            mapping.inverted[i] = jsonread::toBool(array.at(i), false);
    }
    mapping.presetName = jsonread::readText(object, QStringLiteral("presetName"));
    mapping.combinedPedals = jsonread::readBool(object, QStringLiteral("combinedPedals"), false);
    mapping.combinedPedalsCenter =
        jsonread::readFloat(object, QStringLiteral("combinedPedalsCenter"), 0.0f);
    return mapping;
}

bool AxisMapping::operator==(const AxisMapping &other) const
{
    return map == other.map && inverted == other.inverted && presetName == other.presetName
        && combinedPedals == other.combinedPedals
        && combinedPedalsCenter == other.combinedPedalsCenter;
}

} // namespace rigvane
