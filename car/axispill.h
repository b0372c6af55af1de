#pragma once

#include <QString>

namespace rigvane {

// The three looks of the small pills that show a raw axis or a gear button.
enum class AxisPill { Neutral, Detected, Listening };

QString axisPillStyleSheet(AxisPill pill);
// "lX", "lRx", "lRy", "lRz", "lY", "lZ", "Slider0", "Slider1" for raw axes 0..7, else "Unknown".
QString rawAxisName(int index);

} // namespace rigvane
