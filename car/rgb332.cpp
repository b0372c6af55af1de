/*
 * Keeps each channel's top bits and rescales them: red 200 becomes level 6, then 219.
 */
#include "car/rgb332.h"

namespace rigvane {

QColor quantizeRgb332(const QColor &color)
{
    const QColor rgb = color.toRgb();
    const int r = rgb.red() >> 5;
    const int g = rgb.green() >> 5;
    const int b = rgb.blue() >> 6;
    return QColor((r * 255 + 3) / 7, (g * 255 + 3) / 7, (b * 255 + 1) / 3, 255);
}

} // namespace rigvane
