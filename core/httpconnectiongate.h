#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>

class QTcpSocket;

namespace rigvane {

// Keeps the connections of a small one-request-per-connection HTTP server from being held by
// slow or greedy peers: each connection gets a fixed time from its accept (dribbling bytes does
// not extend it), a peer address holds only a few connections, and when the server is full a
// peer that holds none is let in by closing the oldest connection still sending its head.
class HttpConnectionGate : public QObject
{
    Q_OBJECT

public:
    struct Limits
    {
        int maxConnections = 64;
        // A browser opens up to six at once for one page.
        int maxPerPeer = 8;
        int deadlineMs = 10000;
    };

    explicit HttpConnectionGate(QObject *parent = nullptr);

    // Tests shorten the deadline and shrink the caps; applies to connections admitted later.
    void setLimits(const Limits &limits) { m_limits = limits; }
    const Limits &limits() const { return m_limits; }

    // Takes a freshly accepted connection in and starts its deadline. False when it is refused:
    // the socket is then aborted and deleted later, and the caller must not keep it.
    bool admit(QTcpSocket *socket);
    // The connection sent its whole head; it is no longer a candidate for eviction.
    void markHeadComplete(QTcpSocket *socket);
    int openConnections() const { return int(m_entries.size()); }

private:
    struct Entry
    {
        QTcpSocket *socket = nullptr;
        QHostAddress peer;
        bool headComplete = false;
    };

    int countFrom(const QHostAddress &peer) const;
    void forget(QTcpSocket *socket);

    Limits m_limits;
    QList<Entry> m_entries;   // in order of accept
};

} // namespace rigvane
