/*
 * Converts a colour to and from a JSON object with one integer for each channel.
 */
#include "profiles/rgbcolor.h"

#include "profiles/jsonread.h"

#include <QJsonObject>

namespace rigvane {

namespace {

// Wraps instead of limiting: 256 becomes 0, 300 becomes 44 and -1 becomes 255.
quint8 lowByte(int value)
{
    return quint8(quint32(value) & 0xFFu);
}

} // namespace

QJsonObject RgbColor::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("r"), int(r));
    o.insert(QStringLiteral("g"), int(g));
    o.insert(QStringLiteral("b"), int(b));
    return o;
}

RgbColor RgbColor::fromJson(const QJsonObject &o)
{
    RgbColor c;
    c.r = lowByte(jsonread::readInt(o, QStringLiteral("r"), 0));
    c.g = lowByte(jsonread::readInt(o, QStringLiteral("g"), 255));
    c.b = lowByte(jsonread::readInt(o, QStringLiteral("b"), 0));
    return c;
}

} // namespace rigvane
