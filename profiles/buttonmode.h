#pragma once

#include <QtGlobal>

namespace rigvane {

// How a button mapping drives its channel. Stored as an integer; a value read from a file
// that names no mode is kept as it is.
enum class ButtonMode : qint32 {
    Press = 0,
    HoldToRaise = 1,
    HoldToLower = 2,
    PressToToggle = 3,
    SwitchPosition = 4,
};

} // namespace rigvane
