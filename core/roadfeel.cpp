/*
 * Turns car motion into one force level per step. step() picks targets and time constants from the
 * freshness of the stream, moves the stored filters towards them and builds the force from the
 * filtered values, so a stream that stops fades out. The filters carry over between calls, so a
 * result depends on earlier ones until reset() clears them. shape() stands apart: step() does not
 * apply it.
 */
#include "core/roadfeel.h"

#include "profiles/ffbfeel.h"

#include <algorithm>
#include <cmath>

namespace rigvane {

namespace {

// A stale stream glides out slowly; a lost one faster; vertical always settles at 0.25 s.
constexpr float LateTimeConstant = 0.8f;
constexpr float LostTimeConstant = 0.25f;
constexpr float FreshVerticalTimeConstant = 0.03f;
constexpr float SettleVerticalTimeConstant = 0.25f;
constexpr float BumpPeakDecay = 0.06f;
constexpr float BumpBaseTimeConstant = 1.5f;
constexpr int BumpHalfPeriodMs = 20;

float approach(float value, float target, float fraction)
{
    return value + (target - value) * fraction;
}

float signOf(float x)
{
    return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f);
}

} // namespace

float RoadFeel::alpha(float dt, float tau)
{
    return 1.0f - std::exp(-dt / tau);
}

float RoadFeel::smoothingTimeConstant(float s)
{
    return 0.04f * s * s + 0.04f * s + 0.02f;
}

float RoadFeel::weightFactor(float lonFiltered, float weight)
{
    const float w = 1.0f - std::clamp(lonFiltered, -1.5f, 1.5f) * 0.35f * weight;
    return std::clamp(w, 0.4f, 1.6f);
}

float RoadFeel::shape(float level, float strength, float minForce)
{
    const float a = std::fabs(level) * strength;
    // Negated so that a NaN level also gives 0.
    if (!(a > 0.0f))
        return 0.0f;
    // With minForce 0.2, an input of 0.05 gives 0.5 * 0.2 + 0.8 * 0.05 = 0.14, and full input
    // still gives 1.
    const float lifted = std::min(1.0f, a / 0.1f) * minForce + (1.0f - minForce) * a;
    return std::copysign(std::min(1.0f, lifted), level);
}

float RoadFeel::step(const Input &in, float dt, qint64 bumpPhaseMs, const FfbFeel &feel)
{
    const bool fresh = in.freshness == CarMotionFreshness::Fresh;

    float tau = LostTimeConstant;
    float tauVertical = SettleVerticalTimeConstant;
    float latTarget = 0.0f;
    float lonTarget = 0.0f;
    float yawTarget = 0.0f;
    float vertTarget = 0.0f;
    if (fresh) {
        tau = smoothingTimeConstant(feel.smoothing);
        tauVertical = FreshVerticalTimeConstant;
        latTarget = in.latG;
        lonTarget = in.lonG;
        yawTarget = in.hasAttitude ? in.yawRateDps : 0.0f;
        vertTarget = in.vertG;
    } else if (in.freshness == CarMotionFreshness::Late) {
        tau = LateTimeConstant;
    }

    const float a = alpha(dt, tau);
    m_lat = approach(m_lat, latTarget, a);
    m_lon = approach(m_lon, lonTarget, a);
    m_yaw = approach(m_yaw, yawTarget, a);
    m_vert = approach(m_vert, vertTarget, alpha(dt, tauVertical));
    // A time constant of 0.5 s: this trails m_vert, so their difference keeps quick jolts and
    // drops a steady offset.
    m_vertSlow = approach(m_vertSlow, m_vert, 1.0f - std::exp(-2.0f * dt));

    // Cornering load, scaled by how much weight the front wheels carry.
    float force = -m_lat * 0.6f * feel.cornering * weightFactor(m_lon, feel.weight);

    float height = 0.0f;
    if (in.hasAttitude) {
        // Only yaw beyond what the lateral load explains counts as a slide.
        const float excess = std::fabs(m_yaw) - 90.0f - std::fabs(m_lat) * 60.0f;
        // At 270 deg/s and 0.5 G the excess is 270 - 90 - 30 = 150, worth 150 / 240 * 0.4 = 0.25
        // before the slide gain.
        if (excess > 0.0f)
            force -= signOf(m_yaw) * std::min(1.0f, excess / 240.0f) * 0.4f * feel.slide;
        // Only a new frame raises the peak; the same reading taken again on each tick would hold
        // it up against the decay below.
        if (in.newCompactData)
            m_bumpPeak = std::max(m_bumpPeak, in.bumpG);
        m_bumpPeak = approach(m_bumpPeak, 0.0f, alpha(dt, BumpPeakDecay));
        m_bumpBase = approach(m_bumpBase, fresh ? in.bumpG : 0.0f, alpha(dt, BumpBaseTimeConstant));
        height = std::max(0.0f, m_bumpPeak - m_bumpBase - 0.08f) * 0.6f;
    } else {
        height = std::max(0.0f, std::fabs(m_vert - m_vertSlow) - 0.05f) * 0.8f;
    }

    float amplitude = std::min(0.35f, height) * feel.bumps;
    if ((bumpPhaseMs / BumpHalfPeriodMs) % 2 != 0)
        amplitude = -amplitude;
    force += amplitude;

    float level = std::clamp(force, -1.0f, 1.0f);

    // A fresh stream is never idle, even at rest. The filters are checked as well because the
    // force terms can cancel out.
    m_idle = !fresh && std::fabs(level) < 0.002f
        && std::fabs(m_lat) + std::fabs(m_lon) + std::fabs(m_vert) < 0.005f && std::fabs(m_yaw) < 1.0f
        && m_bumpPeak < 0.01f;
    if (m_idle)
        level = 0.0f;
    return level;
}

void RoadFeel::reset()
{
    m_lat = m_lon = m_yaw = m_vert = m_vertSlow = 0.0f;
    m_bumpPeak = m_bumpBase = 0.0f;
}

} // namespace rigvane
