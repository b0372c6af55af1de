/*
 * Reads JSON values without ever failing: the to… functions check the type and choose between
 * value and fallback, and the read… functions look up a key and pass the result on. A missing key
 * yields an undefined value, which fails the type check like a wrong type does.
 */
#include "profiles/jsonread.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>

namespace rigvane::jsonread {

int toInt(const QJsonValue &value, int fallback)
{
    // No conversion from text: the string "12" gives the fallback.
    if (!value.isDouble())
        return fallback;
    const double d = value.toDouble();
    // The range is tested before the cast because converting an out-of-range double to int is
    // undefined. 3.0 gives 3, while 3.5 and 3000000000 give the fallback.
    if (!std::isfinite(d) || d != std::floor(d) || d < double(INT_MIN) || d > double(INT_MAX))
        return fallback;
    return int(d);
}

float toFloat(const QJsonValue &value, float fallback)
{
    if (!value.isDouble())
        return fallback;
    const double d = value.toDouble();
    // Narrowing a double beyond the float range is undefined; give the IEEE result explicitly.
    if (d > double(FLT_MAX))
        return std::numeric_limits<float>::infinity();
    if (d < -double(FLT_MAX))
        return -std::numeric_limits<float>::infinity();
    return float(d);
}

bool toBool(const QJsonValue &value, bool fallback)
{
    return value.isBool() ? value.toBool() : fallback;
}

QString toText(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

int readInt(const QJsonObject &object, const QString &key, int fallback)
{
    return toInt(object.value(key), fallback);
}

float readFloat(const QJsonObject &object, const QString &key, float fallback)
{
    return toFloat(object.value(key), fallback);
}

bool readBool(const QJsonObject &object, const QString &key, bool fallback)
{
    return toBool(object.value(key), fallback);
}

QString readText(const QJsonObject &object, const QString &key)
{
    return toText(object.value(key));
}

QJsonObject readObject(const QJsonObject &object, const QString &key)
{
    // toObject() returns an empty object for any other type, so nested reads can go on without a
    // check.
    return object.value(key).toObject();
}

} // namespace rigvane::jsonread
