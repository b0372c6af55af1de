/*
 * Converts the drive settings, single axes and device axis mappings to JSON objects and back,
 * holding no state between calls. Writing settings puts out the full set of keys, while reading
 * them is a merge: the caller passes in a filled struct and the keys present overwrite its fields.
 * The settings functions hand each element of the axes array to the single-axis functions, and
 * array entries are matched by position, not by name. A mapping is read differently, starting from
 * a fresh struct and returned whole. Neither reader reports an error; unusable values become
 * fallbacks or are skipped.
 */
#include "remote/wsaxisjson.h"

#include "profiles/axisconfig.h"
#include "profiles/axismapping.h"
#include "profiles/axissettings.h"
#include "profiles/jsonread.h"
#include "remote/wsmessage.h"

#include <QJsonArray>
#include <QJsonValue>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace rigvane::wsaxisjson {

namespace {

// The one stored value that goes out as "custom". Every other value goes out as "standard", which
// reads back as 0.
constexpr int CustomEscMode = 2;
// Bounds the write index in settingsFromJson, which doesn't ask the array for its size, so
// gearThrottleLimitPercent must have at least this many elements.
constexpr int GearCount = 7;
constexpr int MinWheelRotationDeg = 90;
constexpr int MaxWheelRotationDeg = 2520;

// The position in this array is the number stored in AxisConfig::curve, so reordering the names
// would change the meaning of stored curves.
const char *const CurveNames[] = {"linear", "exponential", "logarithmic"};

// The range check keeps a stray number from indexing past the array: 2 gives "logarithmic", while
// 3 or -1 gives "linear".
QString curveName(int curve)
{
    return QLatin1String(curve >= 1 && curve <= 2 ? CurveNames[curve] : CurveNames[0]);
}

// Matching is exact, including case, so "Exponential" is as unknown as an empty text and both give
// 0, the linear curve.
int curveFromName(const QString &name)
{
    if (name == QLatin1String(CurveNames[1]))
        return 1;
    if (name == QLatin1String(CurveNames[2]))
        return 2;
    return 0;
}

float toFloat(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0.0f;
    const double d = value.toDouble();
    // The range is tested while the number is still a double, because converting one beyond the
    // float range is undefined in C++. For example 1e39 gives 0, while 0.25 passes through.
    return std::isfinite(d) && std::fabs(d) <= double(FLT_MAX) ? float(d) : 0.0f;
}

// Each setter runs only when the key is present: an absent key leaves the field alone, one
// of the wrong type sets the reader's fallback.
void takeInt(const QJsonObject &o, const char *key, int *field)
{
    const QString k = QLatin1String(key);
    if (o.contains(k))
        *field = WsMessage::readInt(o, k, 0);
}

void takeFloat(const QJsonObject &o, const char *key, float *field)
{
    const QString k = QLatin1String(key);
    if (o.contains(k))
        *field = readFloat(o, k);
}

void takeBool(const QJsonObject &o, const char *key, bool *field)
{
    const QString k = QLatin1String(key);
    if (o.contains(k))
        *field = WsMessage::readBool(o, k, false);
}

void takeText(const QJsonObject &o, const char *key, QString *field)
{
    const QString k = QLatin1String(key);
    if (o.contains(k))
        *field = WsMessage::readText(o, k);
}

} // namespace

// An absent key yields an undefined value and so also reads as 0. A caller that must tell absent
// from zero has to ask first, as takeFloat does.
float readFloat(const QJsonObject &object, const QString &key)
{
    return toFloat(object.value(key));
}

QJsonObject axisToJson(const AxisConfig &axis)
{
    return QJsonObject {{QStringLiteral("name"), axis.name},
                        {QStringLiteral("inverted"), axis.inverted},
                        {QStringLiteral("deadzone"), double(axis.deadzone)},
                        {QStringLiteral("minOutput"), double(axis.minOutput)},
                        {QStringLiteral("maxOutput"), double(axis.maxOutput)},
                        {QStringLiteral("curve"), curveName(axis.curve)},
                        {QStringLiteral("curveExponent"), double(axis.curveExponent)},
                        {QStringLiteral("useCalibration"), axis.useCalibration},
                        {QStringLiteral("inputMin"), double(axis.inputMin)},
                        {QStringLiteral("inputMax"), double(axis.inputMax)},
                        {QStringLiteral("inputCenter"), double(axis.inputCenter)}};
}

// A partial object is enough: one holding just "deadzone" with 0.05 changes that field and leaves
// the calibration and the curve alone.
void axisFromJson(const QJsonObject &object, AxisConfig *axis)
{
    takeBool(object, "inverted", &axis->inverted);
    takeFloat(object, "deadzone", &axis->deadzone);
    takeFloat(object, "minOutput", &axis->minOutput);
    takeFloat(object, "maxOutput", &axis->maxOutput);
    // The presence check matters because curveFromName turns any unknown text into linear, so
    // without it an update that omits the curve could reset it.
    if (object.contains(QStringLiteral("curve")))
        axis->curve = curveFromName(WsMessage::readText(object, QStringLiteral("curve")));
    takeFloat(object, "curveExponent", &axis->curveExponent);
    takeBool(object, "useCalibration", &axis->useCalibration);
    takeFloat(object, "inputMin", &axis->inputMin);
    takeFloat(object, "inputMax", &axis->inputMax);
    takeFloat(object, "inputCenter", &axis->inputCenter);
}

// Both arrays are written in storage order, and that order is all that ties an entry to its axis
// or gear when settingsFromJson reads it back.
QJsonObject settingsToJson(const AxisSettings &s)
{
    QJsonArray axes;
    for (const AxisConfig &axis : s.axes)
        axes.append(axisToJson(axis));
    QJsonArray limits;
    for (int percent : s.gearThrottleLimitPercent)
        limits.append(percent);
    return QJsonObject {
        {QStringLiteral("axes"), axes},
        {QStringLiteral("escMode"), s.escMode == CustomEscMode ? QStringLiteral("custom") : QStringLiteral("standard")},
        {QStringLiteral("escPresetId"), s.escPresetId},
        {QStringLiteral("escNeutral"), s.escNeutral},
        {QStringLiteral("escFullForward"), s.escFullForward},
        {QStringLiteral("escFullReverse"), s.escFullReverse},
        {QStringLiteral("steeringLeft"), s.steeringLeft},
        {QStringLiteral("steeringCenter"), s.steeringCenter},
        {QStringLiteral("steeringRight"), s.steeringRight},
        {QStringLiteral("wheelRotationDeg"), s.wheelRotationDeg},
        {QStringLiteral("steeringAngleDeg"), s.steeringAngleDeg},
        {QStringLiteral("smoothDeceleration"), s.smoothDeceleration},
        {QStringLiteral("decelRate"), s.decelRate},
        {QStringLiteral("pitLimiterEnabled"), s.pitLimiterEnabled},
        {QStringLiteral("pitLimiterValue"), s.pitLimiterValue},
        {QStringLiteral("gearThrottleLimitEnabled"), s.gearThrottleLimitEnabled},
        {QStringLiteral("gearThrottleLimitPercent"), limits},
        {QStringLiteral("reverseEnabled"), s.reverseEnabled},
        {QStringLiteral("reverseButtonIndex"), s.reverseButtonIndex},
        {QStringLiteral("reverseMaxPercent"), s.reverseMaxPercent}};
}

// Fields are changed in place, one after the other, so the caller should pass the current
// settings, not a default struct, when keys may be missing.
void settingsFromJson(const QJsonObject &o, AxisSettings *s)
{
    const QJsonArray axes = WsMessage::readArray(o, QStringLiteral("axes"));
    // Stops at the shorter of the two lists, so axes beyond the sent ones keep their values. An
    // entry that isn't an object is skipped but still counts as a place: with [null, {...}] the
    // object goes to axis 1 and axis 0 stays as it is.
    for (int i = 0; i < int(s->axes.size()) && i < axes.size(); ++i) {
        if (axes.at(i).isObject())
            axisFromJson(axes.at(i).toObject(), &s->axes[std::size_t(i)]);
    }
    if (o.contains(QStringLiteral("escMode")))
        s->escMode = WsMessage::readText(o, QStringLiteral("escMode")) == QLatin1String("custom") ? CustomEscMode : 0;
    takeText(o, "escPresetId", &s->escPresetId);
    takeInt(o, "escNeutral", &s->escNeutral);
    takeInt(o, "escFullForward", &s->escFullForward);
    takeInt(o, "escFullReverse", &s->escFullReverse);
    takeInt(o, "steeringLeft", &s->steeringLeft);
    takeInt(o, "steeringCenter", &s->steeringCenter);
    takeInt(o, "steeringRight", &s->steeringRight);
    // Clamped after reading, so a sent 30 is stored as 90 and 3000 as 2520. The presence check
    // keeps an absent key from being clamped up to 90 and overwriting the stored rotation.
    if (o.contains(QStringLiteral("wheelRotationDeg"))) {
        s->wheelRotationDeg = std::clamp(WsMessage::readInt(o, QStringLiteral("wheelRotationDeg"), 0),
                                         MinWheelRotationDeg, MaxWheelRotationDeg);
    }
    // Has a floor but no upper bound: -5 is stored as 0, 400 as 400.
    if (o.contains(QStringLiteral("steeringAngleDeg")))
        s->steeringAngleDeg = std::max(WsMessage::readInt(o, QStringLiteral("steeringAngleDeg"), 0), 0);
    takeBool(o, "smoothDeceleration", &s->smoothDeceleration);
    takeInt(o, "decelRate", &s->decelRate);
    takeBool(o, "pitLimiterEnabled", &s->pitLimiterEnabled);
    takeInt(o, "pitLimiterValue", &s->pitLimiterValue);
    takeBool(o, "gearThrottleLimitEnabled", &s->gearThrottleLimitEnabled);
    // Gears past the end of the sent array keep their limit: [50, 60] sets the first two and
    // leaves the other five. The fallback for an unreadable entry is 100, not the gear's old
    // value.
    const QJsonArray limits = WsMessage::readArray(o, QStringLiteral("gearThrottleLimitPercent"));
    for (int i = 0; i < GearCount && i < limits.size(); ++i)
        s->gearThrottleLimitPercent[std::size_t(i)] = jsonread::toInt(limits.at(i), 100);
    takeBool(o, "reverseEnabled", &s->reverseEnabled);
    takeInt(o, "reverseButtonIndex", &s->reverseButtonIndex);
    takeInt(o, "reverseMaxPercent", &s->reverseMaxPercent);
}

QJsonObject axisMappingToJson(const AxisMapping &mapping)
{
    QJsonArray map;
    QJsonArray inverted;
    // One index walks both arrays, so inverted must be at least as long as map.
    for (std::size_t i = 0; i < mapping.map.size(); ++i) {
        map.append(mapping.map[i]);
        inverted.append(mapping.inverted[i]);
    }
    QJsonObject object {{QStringLiteral("presetName"), mapping.presetName},
                        {QStringLiteral("map"), map},
                        {QStringLiteral("inverted"), inverted}};
    // Left out when false, as the centre below is when zero. axisMappingFromJson fills in exactly
    // these values for missing keys, so the defaults on both sides must change together.
    if (mapping.combinedPedals)
        object.insert(QStringLiteral("combinedPedals"), true);
    // Written independently of the flag above, so a centre set while combined pedals are off still
    // survives the round trip.
    if (mapping.combinedPedalsCenter != 0.0f)
        object.insert(QStringLiteral("combinedPedalsCenter"), double(mapping.combinedPedalsCenter));
    return object;
}

AxisMapping axisMappingFromJson(const QJsonObject &object)
{
    AxisMapping mapping; // the identity: axes 0, 1, 2, 3 for the four roles, nothing inverted
    takeText(object, "presetName", &mapping.presetName);
    const QJsonArray map = WsMessage::readArray(object, QStringLiteral("map"));
    // The fallback is the value already in that place, so an unreadable entry at place 2 keeps
    // axis 2 while its neighbours still take what was sent.
    for (int i = 0; i < int(mapping.map.size()) && i < map.size(); ++i)
        mapping.map[std::size_t(i)] = jsonread::toInt(map.at(i), mapping.map[std::size_t(i)]);
    const QJsonArray inverted = WsMessage::readArray(object, QStringLiteral("inverted"));
    for (int i = 0; i < int(mapping.inverted.size()) && i < inverted.size(); ++i)
        mapping.inverted[std::size_t(i)] = jsonread::toBool(inverted.at(i), false);
    // No presence check is needed here, unlike in the settings: the mapping is new, so there is no
    // earlier value to preserve.
    mapping.combinedPedals = WsMessage::readBool(object, QStringLiteral("combinedPedals"), false);
    mapping.combinedPedalsCenter = readFloat(object, QStringLiteral("combinedPedalsCenter"));
    return mapping;
}

} // namespace rigvane::wsaxisjson
