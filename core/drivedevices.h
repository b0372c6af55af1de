#pragma once

namespace rigvane {

class InputDevice;

// The input devices the drive loop reads; they belong to its owner and outlive the loop.
struct DriveDevices
{
    InputDevice *wheelBase = nullptr;
    InputDevice *pedals = nullptr;
    InputDevice *shifter = nullptr;
    InputDevice *heliJoystick = nullptr;
    InputDevice *heliThrottle = nullptr;
    InputDevice *heliPedals = nullptr;
};

} // namespace rigvane
