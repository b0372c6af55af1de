#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace rigvane {

// One guarded write to the transmitter, kept for the diagnostics of the recent writes.
struct TransmitterWriteRecord
{
    qint64 time = 0;   // milliseconds since the Unix epoch
    QByteArray head;   // the first 16 bytes written
    int size = 0;      // the full number of bytes
};

} // namespace rigvane
