#pragma once

#include <QtGlobal>

class QString;

namespace rigvane {

// Colour mode of the receiver's LED strip, stored as an integer.
enum class LedMode : qint32 {
    Global = 0,
    PerLed = 1,
    Range = 2,
};

// "per_led" and "range" (exactly, case-sensitive) name their modes; any other text is global.
LedMode ledModeFromString(const QString &text);
// "per_led", "range", and "global" for every other value.
QString ledModeName(LedMode mode);

} // namespace rigvane
