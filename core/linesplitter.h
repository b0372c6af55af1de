#pragma once

#include <QByteArray>
#include <QStringList>

namespace rigvane {

// Cuts a serial byte stream into text lines: split at each line feed, one trailing carriage
// return dropped, empty lines skipped, UTF-8 decoded. The unfinished rest is bounded: once it
// grows beyond maxBytes only its last keepBytes stay.
class LineSplitter
{
public:
    enum class Filter {
        None,           // every byte counts
        PrintableAscii, // only line feed, carriage return and 0x20..0x7E are kept
    };

    LineSplitter(int maxBytes, int keepBytes, Filter filter = Filter::None);

    // Appends a chunk and returns the lines it completed, in order.
    QStringList feed(const QByteArray &data);
    void clear() { m_buffer.clear(); }
    const QByteArray &pending() const { return m_buffer; }

private:
    QByteArray m_buffer;
    int m_maxBytes;
    int m_keepBytes;
    Filter m_filter;
};

} // namespace rigvane
