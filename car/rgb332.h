#pragma once

#include <QColor>

namespace rigvane {

// Reduces a colour to the nearest of the 256 RGB 3-3-2 colours the receiver's LED strip takes
// (three bits of red and green, two of blue), each level spread evenly over 0..255 again so the
// picker shows what the strip will show. Alpha becomes 255.
QColor quantizeRgb332(const QColor &color);

} // namespace rigvane
