/*
 * Turns an evdev node's capability bits into a fixed joystick shape and decides whether the node
 * counts as a joystick. fromCapabilities fills the axis, hat and button tables first, then derives
 * the joystick and force-feedback flags, some of which depend on the axis count.
 * forceFeedbackField later searches the finished axis table.
 */
#include "core/evdevlayout.h"

namespace rigvane {

namespace {

bool anyKey(const std::bitset<KEY_CNT> &keys, int first, int last)
{
    for (int code = first; code <= last; ++code) {
        if (keys.test(size_t(code)))
            return true;
    }
    return false;
}

} // namespace

int EvdevLayout::forceFeedbackField() const
{
    if (!constantForce)
        return -1;
    for (int field = 0; field < FieldCount; ++field) {
        if (absForField[size_t(field)] >= 0)
            return field; // X when present: Linux does not say which axis the motor turns
    }
    return -1;
}

EvdevLayout EvdevLayout::fromCapabilities(const EvdevCapabilities &caps)
{
    EvdevLayout layout;
    // Zero is both a real key code and a real button number, so unmapped entries need -1.
    layout.buttonForKey.fill(-1);
    layout.keyForButton.fill(-1);

    const bool hasAbs = caps.events.test(EV_ABS);
    const bool hasKeys = caps.events.test(EV_KEY);
    auto absPresent = [&](int code) { return hasAbs && caps.abs.test(size_t(code)); };

    const std::array<int, 6> fixed{{ABS_X, ABS_Y, ABS_Z, ABS_RX, ABS_RY, ABS_RZ}};
    for (size_t field = 0; field < fixed.size(); ++field) {
        if (absPresent(fixed[field]))
            layout.absForField[field] = fixed[field];
    }
    // The two sliders take the first two pedal-like axes the node has.
    int slider = Slider0;
    // Earlier codes win: a node with ABS_RUDDER, ABS_GAS and ABS_BRAKE gets rudder in Slider0 and
    // gas in Slider1, and brake is left out.
    for (int code : {ABS_THROTTLE, ABS_RUDDER, ABS_GAS, ABS_BRAKE}) {
        if (slider <= Slider1 && absPresent(code))
            layout.absForField[size_t(slider++)] = code;
    }
    for (int code : layout.absForField) {
        if (code >= 0)
            ++layout.axisCount;
    }

    // Either half of a hat is enough, and POVs are packed without gaps: a node with only ABS_HAT1X
    // and ABS_HAT1Y gets them as POV 0.
    for (int hat = 0; hat < 4 && layout.hatCount < MaxHats; ++hat) {
        const int xCode = ABS_HAT0X + 2 * hat;
        if (absPresent(xCode) || absPresent(xCode + 1))
            layout.hatXCode[size_t(layout.hatCount++)] = xCode;
    }

    // Buttons in the order the joystick interface of Linux numbers them: joystick and gamepad
    // buttons first, then the other buttons, then keyboard-style keys.
    auto addKey = [&](int code) {
        // Both tables are written together so they stay inverse; keys past the 128th keep -1.
        if (layout.buttonCount < MaxButtons && hasKeys && caps.keys.test(size_t(code))) {
            layout.keyForButton[size_t(layout.buttonCount)] = code;
            layout.buttonForKey[size_t(code)] = layout.buttonCount++;
        }
    };
    for (int code = BTN_JOYSTICK; code <= KEY_MAX; ++code)
        addKey(code);
    for (int code = BTN_MISC; code < BTN_JOYSTICK; ++code)
        addKey(code);
    for (int code = 0; code < BTN_MISC; ++code)
        addKey(code);

    const bool joystickButtons = hasKeys
        && (anyKey(caps.keys, BTN_JOYSTICK, BTN_DIGI - 1) || anyKey(caps.keys, BTN_TRIGGER_HAPPY, BTN_TRIGGER_HAPPY40));
    const bool pointer = caps.properties.test(INPUT_PROP_POINTER) || caps.properties.test(INPUT_PROP_DIRECT)
        || caps.properties.test(INPUT_PROP_ACCELEROMETER) || absPresent(ABS_MT_POSITION_X)
        || (hasKeys && (caps.keys.test(BTN_TOUCH) || caps.keys.test(BTN_TOOL_PEN) || caps.keys.test(BTN_TOOL_FINGER)));
    const bool mouseButtons = hasKeys && caps.keys.test(BTN_LEFT);
    // A hat alone does not qualify, as hats are not in axisCount. Joystick buttons outweigh
    // BTN_LEFT, and a node with axes but no keys, such as pedals, still passes.
    layout.joystick = layout.axisCount > 0 && !pointer && (joystickButtons || !mouseButtons);

    const bool ff = caps.events.test(EV_FF);
    // Requiring an axis here ensures that forceFeedbackField finds a field whenever this sets the
    // flag.
    layout.constantForce = ff && caps.ff.test(FF_CONSTANT) && layout.axisCount > 0;
    layout.spring = ff && caps.ff.test(FF_SPRING);
    layout.damper = ff && caps.ff.test(FF_DAMPER);
    layout.gain = ff && caps.ff.test(FF_GAIN);
    layout.autocenter = ff && caps.ff.test(FF_AUTOCENTER);
    return layout;
}

} // namespace rigvane
