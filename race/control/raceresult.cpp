/*
 * Converts race results and their rows to and from the JSON kept in the history, and builds the
 * text that tells whether a shown row has changed. Reading reports no errors: a missing or
 * mistyped number or text takes its default, so a damaged entry gives a partly empty result.
 * RaceResult handles the race's own fields and leaves each element of its rows to Row. The keys
 * read and written must stay the same, or saved results lose those fields.
 */
#include "race/control/raceresult.h"

#include <QJsonArray>

#include <cmath>

namespace rigvane {

namespace {

// A stored number as a 64-bit integer; one that does not fit (or is no number) reads as the
// default instead of an undefined conversion.
qint64 readInt64(const QJsonValue &value, qint64 fallback)
{
    if (!value.isDouble())
        return fallback;
    const double number = value.toDouble();
    // The upper bound is excluded because 2^63 is one more than the largest qint64, while -2^63 is
    // exactly the smallest. A fraction is cut off: 12.7 reads as 12.
    if (!std::isfinite(number) || number < -9223372036854775808.0 || number >= 9223372036854775808.0)
        return fallback;
    return qint64(number);
}

} // namespace

// The last crossing enters only as yes or no, since its time is not shown. A running car 7 with 3
// laps, last 2150 and best 2100 gives "7:3:2150:2100:0:1:" followed by name and car.
QString RaceResult::Row::shownSignature() const
{
    return QStringLiteral("%1:%2:%3:%4:%5:%6:%7")
        .arg(transponder)
        .arg(laps)
        .arg(last)
        .arg(best)
        .arg(finished ? 1 : 0)
        .arg(lastPass >= 0 ? 1 : 0)
        .arg(name + car);
}

// The times default to -1, meaning none, because 0 would pass for a real time. firstPass and
// startOffset are not stored and stay at -1.
RaceResult::Row RaceResult::Row::fromJson(const QJsonObject &json)
{
    Row row;
    row.transponder = json.value(QLatin1String("transponder")).toInt(0);
    row.name = json.value(QLatin1String("name")).toString();
    row.car = json.value(QLatin1String("car")).toString();
    row.laps = json.value(QLatin1String("laps")).toInt(0);
    row.last = json.value(QLatin1String("last")).toInt(-1);
    row.best = json.value(QLatin1String("best")).toInt(-1);
    row.lastPass = readInt64(json.value(QLatin1String("lastPass")), -1);
    row.finished = json.value(QLatin1String("finished")).toBool(false);
    return row;
}

QJsonObject RaceResult::Row::toJson() const
{
    return QJsonObject{
        {QStringLiteral("transponder"), transponder},
        {QStringLiteral("name"), name},
        {QStringLiteral("car"), car},
        {QStringLiteral("laps"), laps},
        {QStringLiteral("last"), last},
        {QStringLiteral("best"), best},
        {QStringLiteral("lastPass"), lastPass},
        {QStringLiteral("finished"), finished},
    };
}

RaceResult RaceResult::fromJson(const QJsonObject &json)
{
    RaceResult result;
    result.id = readInt64(json.value(QLatin1String("id")), 0);
    result.track = json.value(QLatin1String("track")).toString();
    result.type = race::typeFromText(json.value(QLatin1String("type")).toString());
    result.format = race::formatFromText(json.value(QLatin1String("format")).toString());
    result.minutes = json.value(QLatin1String("minutes")).toInt(0);
    result.laps = json.value(QLatin1String("laps")).toInt(0);
    const QJsonArray rows = json.value(QLatin1String("rows")).toArray();
    // An element that is no object becomes a default row, so the rows after it keep their rank.
    for (const QJsonValue &row : rows)
        result.rows.append(row.isObject() ? Row::fromJson(row.toObject()) : Row());
    return result;
}

// Type and format are stored as text, so saved results do not depend on the enums' numeric values.
QJsonObject RaceResult::toJson() const
{
    QJsonArray rowArray;
    for (const Row &row : rows)
        rowArray.append(row.toJson());
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("track"), track},
        {QStringLiteral("type"), race::typeToText(type)},
        {QStringLiteral("format"), race::formatToText(format)},
        {QStringLiteral("minutes"), minutes},
        {QStringLiteral("laps"), laps},
        {QStringLiteral("rows"), rowArray},
    };
}

} // namespace rigvane
