/*
 * Keeps the beginnings of recent writes in a bounded queue and formats those of a time span, as
 * text where the kept bytes are printable and as hex otherwise.
 */
#include "core/transmitterwritelog.h"

#include <QDateTime>
#include <QString>

namespace rigvane {

namespace {

bool isPlainText(const QByteArray &head)
{
    if (head.isEmpty())
        return false;
    for (const char c : head) {
        const auto b = static_cast<unsigned char>(c);
        // Line feed is the one control character accepted, so "START\n" shows as START, while a
        // carriage return turns the whole head into hex.
        if (b != 0x0A && (b < 0x20 || b > 0x7E))
            return false;
    }
    return true;
}

} // namespace

void TransmitterWriteLog::record(qint64 timeMs, const QByteArray &data)
{
    // The head is cut but the size is not: a write of 26 bytes keeps 16 and still reports 26.
    m_entries.push_back({timeMs, data.left(kHeadBytes), int(data.size())});
    while (m_entries.size() > std::size_t(kCapacity))
        m_entries.pop_front();
}

QStringList TransmitterWriteLog::text(qint64 fromMs, qint64 toMs) const
{
    QStringList lines;
    for (const TransmitterWriteRecord &entry : m_entries) {
        // Both ends of the span are included.
        if (entry.time < fromMs || entry.time > toMs)
            continue;
        const QString head = isPlainText(entry.head)
            ? QString::fromLatin1(entry.head).trimmed()
            : QString::fromLatin1(entry.head.toHex(' '));
        const QString time = QDateTime::fromMSecsSinceEpoch(entry.time)
                                 .toLocalTime()
                                 .toString(QStringLiteral("hh:mm:ss.zzz"));
        // One multi-argument call, so a "%1" inside a written line is never substituted.
        lines.append(QStringLiteral("%1 %2 bytes: %3").arg(time, QString::number(entry.size), head));
    }
    return lines;
}

} // namespace rigvane
