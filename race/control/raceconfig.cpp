/*
 * Converts race settings to and from JSON so that reading always yields a usable configuration:
 * missing or mistyped values fall back to defaults, and numbers are held within fixed limits. The
 * text functions serve both directions, so what configToJson() writes, configFromJson() reads
 * back.
 */
#include "race/control/raceconfig.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace rigvane::race {

namespace {

// Cuts off the fraction and then clamps: with limits 1 to 600, 12.9 gives 12, 700 gives 600 and 0
// gives 1. A number written as a string counts as missing and gives the fallback.
int clampedInt(const QJsonValue &value, int fallback, int low, int high)
{
    if (!value.isDouble())
        return fallback;
    const double number = value.toDouble();
    // NaN would pass through the clamp, and converting it to int is undefined.
    if (std::isnan(number))
        return fallback;
    // Clamped while still a double, since a huge number would not fit an int.
    return int(std::clamp(std::trunc(number), double(low), double(high)));
}

} // namespace

RaceType typeFromText(const QString &text)
{
    if (text == QLatin1String("race"))
        return Race;
    if (text == QLatin1String("qualifying"))
        return Qualifying;
    return Practice;
}

QString typeToText(RaceType type)
{
    switch (type) {
    case Race:
        return QStringLiteral("race");
    case Qualifying:
        return QStringLiteral("qualifying");
    default:
        return QStringLiteral("practice");
    }
}

RaceFormat formatFromText(const QString &text)
{
    return text == QLatin1String("time") ? Time : Laps;
}

QString formatToText(RaceFormat format)
{
    return format == Laps ? QStringLiteral("laps") : QStringLiteral("time");
}

RaceConfig configFromJson(const QJsonObject &json)
{
    RaceConfig config;
    // A missing value reads as empty text, which becomes practice here and laps for the format
    // below.
    config.type = typeFromText(json.value(QLatin1String("type")).toString());
    config.format = formatFromText(json.value(QLatin1String("format")).toString());
    config.minutes = clampedInt(json.value(QLatin1String("minutes")), 10, 1, 600);
    config.laps = clampedInt(json.value(QLatin1String("laps")), 10, 1, 255);
    config.standingStart = json.value(QLatin1String("standingStart")).toBool(true);
    config.countdownSeconds = clampedInt(json.value(QLatin1String("countdownSeconds")), 3, 1, 30);
    config.stopAtFinish = json.value(QLatin1String("stopAtFinish")).toBool(false);
    const QJsonArray entrants = json.value(QLatin1String("entrants")).toArray();
    for (const QJsonValue &entrant : entrants)
        config.entrants.append(entrant.toString());
    // Only "free" lifts the time limit; any other text or none means timed.
    config.untimed = json.value(QLatin1String("untimed")).toString() == QLatin1String("free");
    return config;
}

QJsonObject configToJson(const RaceConfig &config)
{
    return QJsonObject{
        {QStringLiteral("type"), typeToText(config.type)},
        {QStringLiteral("format"), formatToText(config.format)},
        {QStringLiteral("minutes"), config.minutes},
        {QStringLiteral("laps"), config.laps},
        {QStringLiteral("standingStart"), config.standingStart},
        {QStringLiteral("countdownSeconds"), config.countdownSeconds},
        {QStringLiteral("stopAtFinish"), config.stopAtFinish},
        {QStringLiteral("entrants"), QJsonArray::fromStringList(config.entrants)},
        {QStringLiteral("untimed"), config.untimed ? QStringLiteral("free") : QStringLiteral("timed")},
    };
}

} // namespace rigvane::race
