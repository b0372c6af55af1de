#pragma once

#include <linux/input.h>

#include <array>
#include <bitset>

namespace rigvane {

// What an evdev node reports it has, read with the EVIOCGBIT and EVIOCGABS requests.
struct EvdevCapabilities
{
    std::bitset<EV_CNT> events;
    std::bitset<KEY_CNT> keys;
    std::bitset<ABS_CNT> abs;
    std::bitset<FF_CNT> ff;
    std::bitset<INPUT_PROP_CNT> properties;
    std::array<input_absinfo, ABS_CNT> absInfo{};
};

// How the codes of one evdev node map onto the joystick state of the device layer: axes in
// the state's fields, hats to POVs, keys to buttons. Built from the node's capabilities alone.
struct EvdevLayout
{
    // Fields of the joystick state, in the state's own order.
    enum Field { X, Y, Z, Rx, Ry, Rz, Slider0, Slider1, FieldCount };
    static constexpr int MaxButtons = 128;
    static constexpr int MaxHats = 4;

    std::array<int, FieldCount> absForField{{-1, -1, -1, -1, -1, -1, -1, -1}};
    std::array<int, MaxHats> hatXCode{{-1, -1, -1, -1}}; // the X code of each POV; Y is X + 1
    std::array<int, MaxButtons> keyForButton{};
    std::array<int, KEY_CNT> buttonForKey{}; // -1 when the key is not a button
    int axisCount = 0;
    int buttonCount = 0;
    int hatCount = 0;
    bool joystick = false;
    bool constantForce = false;
    bool spring = false;
    bool damper = false;
    bool gain = false;
    bool autocenter = false;

    bool hasForceFeedback() const { return constantForce; }
    // The field the motor drives (X on a wheel), or -1.
    int forceFeedbackField() const;

    static EvdevLayout fromCapabilities(const EvdevCapabilities &capabilities);
};

} // namespace rigvane
