#pragma once

#include <QtGlobal>

#include <array>
#include <cstdint>

namespace rigvane {

// What the loop last sent, for the screens: the run it belongs to, the channels, the gear,
// the reverse toggle, the controls as the drive shaping read them and the count of frames.
// While nothing is sent the loop still reads the controls for the screens (refreshIdle).
struct DriveLive
{
    quint64 generation = 0;
    std::array<int32_t, 16> channels{};
    int gear = 0;
    bool reverseToggled = false;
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
            && reverseToggled == other.reverseToggled && throttle == other.throttle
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
