/*
 * Collects chunks in a buffer and cuts complete lines from its front, so a line may arrive spread
 * over several calls. The optional filter works on the incoming bytes, before any splitting.
 */
#include "core/linesplitter.h"

#include <QString>

namespace rigvane {

LineSplitter::LineSplitter(int maxBytes, int keepBytes, Filter filter)
    : m_maxBytes(maxBytes), m_keepBytes(keepBytes), m_filter(filter)
{
}

QStringList LineSplitter::feed(const QByteArray &data)
{
    if (m_filter == Filter::PrintableAscii) {
        m_buffer.reserve(m_buffer.size() + data.size());
        for (const char c : data) {
            const auto b = static_cast<unsigned char>(c);
            // Bytes from 0x80 up are dropped too, so no multi-byte UTF-8 character passes this
            // filter.
            if (b == 0x0A || b == 0x0D || (b >= 0x20 && b <= 0x7E))
                m_buffer.append(c);
        }
    } else {
        m_buffer.append(data);
    }

    QStringList lines;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = m_buffer.indexOf('\n', start);
        if (end < 0)
            break;
        qsizetype length = end - start;
        if (length > 0 && m_buffer.at(end - 1) == '\r')
            --length;
        if (length > 0)
            lines.append(QString::fromUtf8(m_buffer.constData() + start, length));
        start = end + 1;
    }
    if (start > 0)
        m_buffer.remove(0, start);
    // Checked after the complete lines are out, so a large chunk of short lines loses nothing.
    // With limits 100 and 20, a rest of 101 bytes shrinks to its last 20, and the next line then
    // lacks its beginning.
    if (m_buffer.size() > m_maxBytes)
        m_buffer = m_buffer.right(m_keepBytes);
    return lines;
}

} // namespace rigvane
