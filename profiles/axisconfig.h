#pragma once

#include <QString>

class QJsonObject;

namespace rigvane {

// The settings of one analogue axis and the shaping that turns a raw reading into output.
struct AxisConfig
{
    QString name;
    bool inverted = false;
    float deadzone = 0.0f;
    float minOutput = 0.0f;
    float maxOutput = 1.0f;
    // 0 linear, 1 exponential (power of curveExponent), 2 logarithmic.
    int curve = 0;
    float curveExponent = 2.0f;
    float expo = 0.0f;
    float inputMin = -1.0f;
    float inputMax = 1.0f;
    float inputCenter = 0.0f;
    bool useCalibration = false;

    QJsonObject toJson() const;
    static AxisConfig fromJson(const QJsonObject &object);

    // Whole shaping of a raw reading (-1..1): -1..1 when bipolar, else 0..1.
    float apply(float raw, bool bipolar) const;
    float applyCalibration(float raw, bool bipolar) const;
    // Response curve on a magnitude 0..1.
    float applyCurve(float x) const;

    bool operator==(const AxisConfig &other) const;
    bool operator!=(const AxisConfig &other) const { return !(*this == other); }
};

} // namespace rigvane
