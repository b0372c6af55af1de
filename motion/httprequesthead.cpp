/*
 * Splits a request head into the words of its first line and a lookup of header fields, skipping
 * lines without a name before a colon.
 */
#include "motion/httprequesthead.h"

namespace rigvane {

HttpRequestHead HttpRequestHead::parse(const QByteArray &head)
{
    HttpRequestHead out;
    const QList<QByteArray> lines = head.split('\n');
    if (lines.isEmpty())
        return out;
    QByteArray first = lines.first();
    if (first.endsWith('\r'))
        first.chop(1);
    out.requestLine = first.split(' ');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        // Only the first colon separates, so "Host: a:80" keeps "a:80" as its value.
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        if (!out.headers.contains(name))
            out.headers.insert(name, line.mid(colon + 1).trimmed());
    }
    return out;
}

} // namespace rigvane
