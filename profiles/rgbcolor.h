#pragma once

#include <QtGlobal>

class QJsonObject;

namespace rigvane {

// One LED colour.
struct RgbColor
{
    quint8 r = 0;
    quint8 g = 255;
    quint8 b = 0;

    QJsonObject toJson() const;
    // Keeps the low 8 bits of each integer read; missing channels fall back to green.
    static RgbColor fromJson(const QJsonObject &object);

    bool operator==(const RgbColor &o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const RgbColor &o) const { return !(*this == o); }
};

} // namespace rigvane
