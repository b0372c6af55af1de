#include "profiles/helicurve.h"

#include "profiles/jsonread.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace rigvane {

QJsonObject HeliCurve::toJson() const
{
    QJsonArray array;
    for (float point : points)
        array.append(double(point));
    QJsonObject o;
    o.insert(QStringLiteral("enabled"), enabled);
    o.insert(QStringLiteral("points"), array);
    return o;
}

HeliCurve HeliCurve::fromJson(const QJsonObject &o)
{
    HeliCurve c;
    c.enabled = jsonread::readBool(o, QStringLiteral("enabled"), false);
    const QJsonValue pointsValue = o.value(QStringLiteral("points"));
    if (pointsValue.isArray()) {
        const QJsonArray array = pointsValue.toArray();
        for (int i = 0; i < 5 && i < array.size(); ++i)
            c.points[i] = jsonread::toFloat(array.at(i), c.points[i]);
    }
    return c;
}

float evaluateCurve5(const HeliCurve &curve, float x)
{
    // A reading that is not a number counts as the bottom of the stick.
    if (!(x >= 0.0f))
        x = 0.0f;
    x = std::min(x, 1.0f);
    const float scaled = 4.0f * x;
    const int i = int(scaled);
    float y;
    if (i >= 4) {
        y = curve.points[4];
    } else {
        const float a = curve.points[i];
        const float b = curve.points[i + 1];
        y = std::clamp(a + (b - a) * (scaled - float(i)), 0.0f, 1.0f);
    }
    // A point read as infinity from a file must not reach a channel.
    return std::isfinite(y) ? y : 0.0f;
}

} // namespace rigvane
