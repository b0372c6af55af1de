#pragma once

#include <QtGlobal>

namespace rigvane {

// One input of one device: 0..127 buttons, 128..143 hat directions (hat * 4 + 0 up, 1 right,
// 2 down, 3 left), 144..159 axis halves (axis * 2 + 0 positive, 1 negative), negative none.
// Helicopter profiles add 160 for the throttle device and 320 for the pedals.
typedef qint32 ButtonCode;

} // namespace rigvane
