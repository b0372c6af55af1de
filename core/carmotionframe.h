#pragma once

#include <QMetaType>

#include <cstdint>

namespace rigvane {

// Accelerations (and, from compact frames, attitude) measured in the car by the receiver.
struct CarMotionFrame
{
    bool valid = false;
    uint8_t sequence = 0;
    float lonG = 0.0f;
    float latG = 0.0f;
    float vertG = 0.0f;
    bool hasAttitude = false;
    float rollDeg = 0.0f;
    float pitchDeg = 0.0f;
    float yawRateDps = 0.0f;
    float bumpG = 0.0f;
};

} // namespace rigvane

Q_DECLARE_METATYPE(rigvane::CarMotionFrame)
