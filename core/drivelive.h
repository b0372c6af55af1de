#pragma once

#include <QtGlobal>

#include <array>
#include <cstdint>

namespace rigvane {

// What the loop last sent, for the screens: the run it belongs to, the channels, the gear,
// the reverse toggle, the controls as the drive shaping read them and the count of frames.
// The screens, race control and the motion output read the controls here and nowhere else.
// While nothing is sent the loop still reads the controls for the screens (refreshIdle).
struct DriveLive
{
    quint64 generation = 0;
    std::array<int32_t, 16> channels{};
    int gear = 0;
    bool reverseToggled = false;
    // The wheel base's steering axis as mapped (0 without a wheel base), and the pedals as
    // mapped (from the pedals, else the wheel base; -1 with neither).
    float wheel = 0.0f;
    float throttleInput = -1.0f;
    float brakeInput = -1.0f;
    float clutchInput = -1.0f;
    // The wheel through the steering axis settings (bipolar), and the same after scaling to
    // the car's steering angle: the steering the channel carries.
    float steering = 0.0f;
    float scaledSteering = 0.0f;
    // The pedals through their axis settings (unipolar: 0 released .. 1 pressed).
    float throttle = 0.0f;
    float brake = 0.0f;
    float clutch = 0.0f;
    // A wheel button mapped to the pit limiter is held.
    bool pitLimiterHeld = false;
    uint frameCount = 0;

    bool operator==(const DriveLive &other) const
    {
        return generation == other.generation && channels == other.channels && gear == other.gear
            && reverseToggled == other.reverseToggled && wheel == other.wheel
            && throttleInput == other.throttleInput && brakeInput == other.brakeInput
            && clutchInput == other.clutchInput && steering == other.steering
            && scaledSteering == other.scaledSteering && throttle == other.throttle
            && brake == other.brake && clutch == other.clutch
            && pitLimiterHeld == other.pitLimiterHeld && frameCount == other.frameCount;
    }
};

// One frame written: the run it belongs to and its number in that run (from 1).
struct FrameNotice
{
    quint64 generation = 0;
    uint frameNumber = 0;
};

} // namespace rigvane
