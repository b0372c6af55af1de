#pragma once

#include <array>

class QJsonObject;

namespace rigvane {

// A five-point curve from collective input to pitch or motor throttle.
struct HeliCurve
{
    bool enabled = false;
    // Output fractions at inputs 0, 0.25, 0.5, 0.75 and 1.
    std::array<float, 5> points{{0.0f, 0.25f, 0.5f, 0.75f, 1.0f}};

    QJsonObject toJson() const;
    // Points the array does not reach keep their defaults; no point is clamped.
    static HeliCurve fromJson(const QJsonObject &object);

    bool operator==(const HeliCurve &o) const { return enabled == o.enabled && points == o.points; }
    bool operator!=(const HeliCurve &o) const { return !(*this == o); }
};

// Piecewise-linear value of the curve at x (0..1); the curve's enabled flag is not read.
float evaluateCurve5(const HeliCurve &curve, float x);

} // namespace rigvane
