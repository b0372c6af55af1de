#pragma once

#include <QByteArray>

namespace rigvane {

// A 16-bit value as the motion board's frames carry it: high byte first.
inline QByteArray motionU16(int value)
{
    QByteArray bytes;
    bytes.append(char((value >> 8) & 0xFF));
    bytes.append(char(value & 0xFF));
    return bytes;
}

} // namespace rigvane
