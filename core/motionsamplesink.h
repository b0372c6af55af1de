#pragma once

namespace rigvane {

// Where the car's telemetry hands its motion samples for the motion platform: the telemetry
// bookkeeping and the force-feedback tick feed it without knowing what streams them on.
class MotionSampleSink
{
public:
    virtual void updateGForces(float lonG, float latG, float vertG) = 0;
    virtual void updateAttitude(float pitchDeg, float rollDeg, float yawDeg) = 0;
    virtual void updateMotionAttitude(float pitchDeg, float rollDeg, float yawRateDegPerSec) = 0;
    virtual void setYawRate(float radPerSec) = 0;

protected:
    ~MotionSampleSink() = default;
};

} // namespace rigvane
