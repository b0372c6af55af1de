#pragma once

#include "core/carmotionfreshness.h"

#include <QtGlobal>

namespace rigvane {

struct FfbFeel;

// The road-feel arithmetic of one force-feedback tick: filters the car's motion, turns cornering
// load, weight transfer, slide and bumps into a level -1..1, and glides it to zero when the
// samples stop. Plain state and maths; the caller supplies the interval and the clock readings.
class RoadFeel
{
public:
    // What the tick knows about the car at this moment.
    struct Input
    {
        CarMotionFreshness freshness = CarMotionFreshness::None;
        float lonG = 0.0f;
        float latG = 0.0f;
        float vertG = 0.0f;
        bool hasAttitude = false; // the samples come from compact frames
        float yawRateDps = 0.0f;
        float bumpG = 0.0f;
        bool newCompactData = false; // a compact frame arrived since the last tick
    };

    // Advances the filters by dt seconds. bumpPhaseMs drives the 40 ms square wave of the bump
    // texture. Returns the level, exactly 0 when the tick is idle.
    float step(const Input &input, float dt, qint64 bumpPhaseMs, const FfbFeel &feel);
    // Whether the last step found everything settled (see step).
    bool wasIdle() const { return m_idle; }
    // Back to rest: every filter, the bump peak and its baseline at 0.
    void reset();

    float latFiltered() const { return m_lat; }
    float lonFiltered() const { return m_lon; }
    float yawFiltered() const { return m_yaw; }
    float vertFiltered() const { return m_vert; }
    float vertSlow() const { return m_vertSlow; }
    float bumpPeak() const { return m_bumpPeak; }
    float bumpBase() const { return m_bumpBase; }

    // The fraction 1 - e^(-dt/tau) by which a first-order filter moves in one tick.
    static float alpha(float dt, float tau);
    // Time constant of the fresh-stream filters for the feel's smoothing 0..1: 0.02..0.1 s.
    static float smoothingTimeConstant(float smoothing);
    // Load on the front wheels: braking (negative longitudinal G) raises it, accelerating lowers.
    static float weightFactor(float lonFiltered, float weight);
    // Strength and minimum force: small forces are lifted so a tenth of the range already
    // reaches the minimum; 0 stays exactly 0.
    static float shape(float level, float strength, float minForce);

private:
    float m_lat = 0.0f;
    float m_lon = 0.0f;
    float m_yaw = 0.0f;
    float m_vert = 0.0f;
    float m_vertSlow = 0.0f;
    float m_bumpPeak = 0.0f;
    float m_bumpBase = 0.0f;
    bool m_idle = false;
};

} // namespace rigvane
