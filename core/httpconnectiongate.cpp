/*
 * Keeps a list of the admitted sockets and judges each newcomer by counts over that list. admit()
 * adds an entry and ties its removal to the socket's own signals, markHeadComplete() shields an
 * entry from eviction, and forget() drops it and frees the place.
 */
#include "core/httpconnectiongate.h"

#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace rigvane {

HttpConnectionGate::HttpConnectionGate(QObject *parent)
    : QObject(parent)
{
}

bool HttpConnectionGate::admit(QTcpSocket *socket)
{
    const QHostAddress peer = socket->peerAddress();
    const int held = countFrom(peer);
    bool refused = held >= m_limits.maxPerPeer;
    if (!refused && int(m_entries.size()) >= m_limits.maxConnections) {
        // Only a newcomer may push a slow connection out; a peer already in waits its turn.
        const auto slow = std::find_if(m_entries.cbegin(), m_entries.cend(),
                                       [](const Entry &e) { return !e.headComplete; });
        refused = held > 0 || slow == m_entries.cend();
        if (!refused) {
            QTcpSocket *victim = slow->socket;
            // Removed from the list before the abort, because abort() can emit disconnected at
            // once and run forget() again. The socket pointer is copied out first, as the removal
            // invalidates slow.
            forget(victim);
            victim->abort();
        }
    }
    if (refused) {
        socket->abort();
        socket->deleteLater();
        return false;
    }

    m_entries.append(Entry{socket, peer, false});
    // A child of the socket, so it dies with it and cannot fire on a deleted one.
    auto *deadline = new QTimer(socket);
    deadline->setObjectName(QStringLiteral("httpConnectionDeadline"));
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, socket, &QTcpSocket::abort);
    deadline->start(m_limits.deadlineMs);
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { forget(socket); });
    // Covers a socket deleted without a disconnected signal; after one, this second forget() finds
    // nothing.
    connect(socket, &QObject::destroyed, this, [this, socket] { forget(socket); });
    return true;
}

void HttpConnectionGate::markHeadComplete(QTcpSocket *socket)
{
    for (Entry &entry : m_entries) {
        if (entry.socket == socket)
            entry.headComplete = true;
    }
}

int HttpConnectionGate::countFrom(const QHostAddress &peer) const
{
    return int(std::count_if(m_entries.cbegin(), m_entries.cend(),
                             [&peer](const Entry &e) { return e.peer == peer; }));
}

void HttpConnectionGate::forget(QTcpSocket *socket)
{
    m_entries.removeIf([socket](const Entry &e) { return e.socket == socket; });
}

} // namespace rigvane
