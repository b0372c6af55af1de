#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>

namespace rigvane {

// The request line and header fields of one HTTP request head (everything before the blank
// line). Header names are kept in lower case; a repeated field keeps its first value.
struct HttpRequestHead
{
    QList<QByteArray> requestLine;   // the first line split on single blanks
    QHash<QByteArray, QByteArray> headers;

    static HttpRequestHead parse(const QByteArray &head);

    bool hasHeader(const char *name) const { return headers.contains(QByteArray(name)); }
    QByteArray header(const char *name) const { return headers.value(QByteArray(name)); }
};

} // namespace rigvane
