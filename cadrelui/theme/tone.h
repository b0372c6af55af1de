#pragma once

#include <QColor>

namespace cadrel {

// A status colour: 0 neutral, 1 blue, 2 amber, 3 green, 4 red; any other value reads as neutral.
using Tone = int;

namespace Tones {
enum : int { Neutral = 0, Blue = 1, Amber = 2, Green = 3, Red = 4 };
}

QColor toneBackground(Tone tone);
QColor toneDot(Tone tone);
QColor toneForeground(Tone tone);

} // namespace cadrel
