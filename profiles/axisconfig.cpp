/*
 * Shapes raw axis readings and keeps their settings as JSON. apply is the full path. A bipolar
 * axis goes through calibration, inversion, deadzone, curve, expo and output range; a one-sided
 * axis is first mapped to 0..1 and uses its calibration limits as the output range instead.
 * Results that aren't finite become 0 before the final clamp.
 */
#include "profiles/axisconfig.h"

#include "profiles/jsonread.h"

#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace rigvane {

namespace {

// Spans no larger than this, including reversed ones, give 0 instead of being divided by.
constexpr float kMinSpan = 0.0001f;

// A deadzone of 1 or more would divide by zero (or below it), and a negative one would push
// the resting axis off centre; keep it within 0 and just below 1.
float heldDeadzone(float deadzone)
{
    // Written as a negation so that NaN also ends up as 0.
    if (!(deadzone > 0.0f))
        return 0.0f;
    return std::min(deadzone, std::nextafter(1.0f, 0.0f));
}

float finiteOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

} // namespace

QJsonObject AxisConfig::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("inverted"), inverted);
    object.insert(QStringLiteral("deadzone"), double(deadzone));
    object.insert(QStringLiteral("minOutput"), double(minOutput));
    object.insert(QStringLiteral("maxOutput"), double(maxOutput));
    object.insert(QStringLiteral("curve"), curve);
    object.insert(QStringLiteral("curveExponent"), double(curveExponent));
    object.insert(QStringLiteral("expo"), double(expo));
    object.insert(QStringLiteral("inputMin"), double(inputMin));
    object.insert(QStringLiteral("inputMax"), double(inputMax));
    object.insert(QStringLiteral("inputCenter"), double(inputCenter));
    object.insert(QStringLiteral("useCalibration"), useCalibration);
    return object;
}

// The fallback values equal the member defaults in the struct; change both together.
AxisConfig AxisConfig::fromJson(const QJsonObject &object)
{
    using namespace jsonread;
    AxisConfig c;
    c.name = readText(object, QStringLiteral("name"));
    c.inverted = readBool(object, QStringLiteral("inverted"), false);
    c.deadzone = readFloat(object, QStringLiteral("deadzone"), 0.0f);
    c.minOutput = readFloat(object, QStringLiteral("minOutput"), 0.0f);
    c.maxOutput = readFloat(object, QStringLiteral("maxOutput"), 1.0f);
    c.curve = readInt(object, QStringLiteral("curve"), 0);
    c.curveExponent = readFloat(object, QStringLiteral("curveExponent"), 2.0f);
    c.expo = readFloat(object, QStringLiteral("expo"), 0.0f);
    c.inputMin = readFloat(object, QStringLiteral("inputMin"), -1.0f);
    c.inputMax = readFloat(object, QStringLiteral("inputMax"), 1.0f);
    c.inputCenter = readFloat(object, QStringLiteral("inputCenter"), 0.0f);
    c.useCalibration = readBool(object, QStringLiteral("useCalibration"), false);
    return c;
}

float AxisConfig::applyCalibration(float raw, bool bipolar) const
{
    if (!useCalibration)
        return raw;
    if (!bipolar) {
        const float span = inputMax - inputMin;
        return span > kMinSpan ? (raw - inputMin) / span : 0.0f;
    }
    // Each side of the centre is scaled by its own span, so an off-centre rest still reaches both
    // ends. With limits -1 and 1 and centre 0.2, raw 0.6 gives 0.4 / 0.8 = 0.5 and raw -0.4 gives
    // -0.5.
    if (raw < inputCenter) {
        const float span = inputCenter - inputMin;
        return span > kMinSpan ? -(inputCenter - raw) / span : 0.0f;
    }
    const float span = inputMax - inputCenter;
    return span > kMinSpan ? (raw - inputCenter) / span : 0.0f;
}

float AxisConfig::applyCurve(float x) const
{
    const float k = curveExponent;
    // x^0 is 1 and ln(...)/0 is undefined: a resting pedal would give full output, so an
    // exponent that is not a positive number leaves the response linear.
    const bool usableExponent = std::isfinite(k) && k > 0.0f;
    float y = x;
    // Both curves keep 0 at 0 and 1 at 1. With k = 2, an x of 0.5 becomes 0.25 on the power curve
    // and about 0.72 on the logarithmic one.
    if (usableExponent && curve == 1)
        y = std::pow(x, k);
    else if (usableExponent && curve == 2)
        y = std::log((std::exp(k) - 1.0f) * x + 1.0f) / k;
    // An exponent so large that std::exp overflows gives infinity or NaN, which turns into 0 here.
    return finiteOrZero(y);
}

float AxisConfig::apply(float raw, bool bipolar) const
{
    const float dzHeld = heldDeadzone(deadzone);

    if (bipolar) {
        float v = applyCalibration(raw, true);
        if (inverted)
            v = -v;
        const float magnitude = std::fabs(v);
        float s = 0.0f;
        // What lies beyond the deadzone is stretched to 0..1, so output starts from 0 at its edge.
        // The curve sees only the magnitude and copysign restores the side: deadzone 0.2 and v =
        // -0.6 give -0.5 on a linear curve.
        if (!(dzHeld > magnitude))
            s = std::copysign(applyCurve((magnitude - dzHeld) / (1.0f - dzHeld)), v);
        // Blends in a cube, which softens the middle and leaves -1, 0 and 1 alone: expo 0.5 turns
        // 0.5 into 0.3125.
        const float y = expo > 0.0001f ? expo * s * s * s + (1.0f - expo) * s : s;
        // The output limits are on a 0..1 scale, so y is moved there and back: limits 0.25 and
        // 0.75 turn y = 1 into 0.5.
        const float out = 2.0f * (minOutput + (maxOutput - minOutput) * (y + 1.0f) / 2.0f) - 1.0f;
        return std::clamp(finiteOrZero(out), -1.0f, 1.0f);
    }

    float u = ((inverted ? -raw : raw) + 1.0f) / 2.0f;
    if (!(u >= 0.0f)) // below the range, or not a number: at rest
        u = 0.0f;
    u = std::min(u, 1.0f);
    // A one-sided axis has a deadzone of at least 2%, even when the setting is 0.
    const float dz = std::max(0.02f, dzHeld);
    // Rest gives 0 and not minOutput, which only applies from the edge of the deadzone on.
    if (dz > u)
        return 0.0f;
    const float m = applyCurve((u - dz) / (1.0f - dz));
    float lo = minOutput;
    float hi = maxOutput;
    // The input limits, moved to 0..1, replace minOutput and maxOutput: -0.5 and 0.5 become 0.25
    // and 0.75, or 0.75 and 0.25 when inverted.
    if (useCalibration) {
        lo = std::clamp(((inverted ? -inputMin : inputMin) + 1.0f) / 2.0f, 0.0f, 1.0f);
        hi = std::clamp(((inverted ? -inputMax : inputMax) + 1.0f) / 2.0f, 0.0f, 1.0f);
    }
    return std::clamp(finiteOrZero(lo + (hi - lo) * m), 0.0f, 1.0f);
}

bool AxisConfig::operator==(const AxisConfig &o) const
{
    return name == o.name && inverted == o.inverted && deadzone == o.deadzone
        && minOutput == o.minOutput && maxOutput == o.maxOutput && curve == o.curve
        && curveExponent == o.curveExponent && expo == o.expo && inputMin == o.inputMin
        && inputMax == o.inputMax && inputCenter == o.inputCenter
        && useCalibration == o.useCalibration;
}

} // namespace rigvane
