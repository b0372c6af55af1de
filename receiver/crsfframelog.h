#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

class QTime;

namespace rigvane {

// The raw telemetry log of the Telemetry window: which frame types it shows, their names and
// what it decodes of them.

// The log's name of a frame type; "UNKNOWN" for a type the log does not show.
QString crsfFrameTypeName(uint8_t frameType);
// True for the frame types the log counts and shows.
bool isLoggedFrameType(uint8_t frameType);
// The decoded values of a logged frame, empty for a type without a decode or a payload too
// short for it.
QString describeLoggedFrame(uint8_t frameType, const QByteArray &payload);
// One log line: time, name, type, length, raw bytes and the decode when there is one.
QString formatLoggedFrameLine(uint8_t frameType, const QByteArray &payload, const QTime &time);

} // namespace rigvane
