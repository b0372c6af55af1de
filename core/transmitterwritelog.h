#pragma once

#include "core/transmitterwriterecord.h"

#include <QStringList>
#include <deque>

namespace rigvane {

// The last 128 guarded writes to the transmitter, oldest first, and their text form for the
// debug console.
class TransmitterWriteLog
{
public:
    static constexpr int kCapacity = 128;
    static constexpr int kHeadBytes = 16;

    void record(qint64 timeMs, const QByteArray &data);
    QStringList text(qint64 fromMs, qint64 toMs) const;
    const std::deque<TransmitterWriteRecord> &entries() const { return m_entries; }

private:
    std::deque<TransmitterWriteRecord> m_entries;
};

} // namespace rigvane
