#pragma once

#include "core/postqueue.h"
#include "remote/wsarrival.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

class QTcpServer;
class QWebSocket;
class QWebSocketCorsAuthenticator;
class QWebSocketServer;

namespace rigvane {

// The WebSocket server's sockets on a network thread of their own: accepts (TCP_NODELAY on
// each socket, then the handshake with its origin and capacity checks), reads every client
// and writes what the server sends. A busy GUI thread delays no read: each request is stamped
// (and, through the arrival hook, may act on the car) the moment it arrives, then goes on to
// the GUI thread in order. Clients are numbers; whatever names one that has gone is dropped.
// Lives on its own thread: every call below but post() and call() is made there.
class WsNetworkSide : public QObject
{
    Q_OBJECT

public:
    // Runs on the network thread for every request as it arrives.
    using ArrivalHook = std::function<WsArrival(const QString &message)>;

    WsNetworkSide(qint64 maxIncomingBytes, QObject *parent = nullptr);
    ~WsNetworkSide() override;

    // Any thread: read on every handshake.
    void setMaxClients(int count) { m_maxClients.store(count); }
    // Any thread: runs work on the network thread after everything posted before it. The work
    // passes through a lock of the system library, so the thread sanitizer sees the handover.
    void post(std::function<void()> work);
    // The same, waiting until it has run.
    void call(std::function<void()> work);

    void setArrivalHook(ArrivalHook hook) { m_hook = std::move(hook); }
    bool listen(quint16 port, quint16 *bound, QString *error);
    void closeAll();
    void send(quint64 id, const QString &text);
    void ping(quint64 id);
    void close(quint64 id, int code, const QString &reason);
    void abort(quint64 id);
    // The GUI side let go of the client: its socket goes.
    void forget(quint64 id);
    // Before the thread ends: every socket and both servers go at once.
    void shutdown();

Q_SIGNALS:
    void clientConnected(quint64 id, const QHostAddress &peer);
    // The arrival in plain values: what crosses the threads is copied by Qt's own code.
    void textReceived(quint64 id, const QString &message, qint64 arrivedMs, quint64 safetySeq);
    void pong(quint64 id);
    void clientDisconnected(quint64 id);
    void refusedForOrigin(const QString &origin);
    void refusedWhenFull(bool firstOfRun);

private Q_SLOTS:
    void runPosted();

private:
    void onTcpConnection();
    void onNewConnection();
    void onOriginAuthenticationRequired(QWebSocketCorsAuthenticator *authenticator);

    qint64 m_maxIncomingBytes;
    QTcpServer *m_tcp;
    QWebSocketServer *m_server;
    QHash<quint64, QWebSocket *> m_sockets;
    quint64 m_nextId = 1;
    std::atomic<int> m_maxClients{0};
    bool m_refusing = false;
    ArrivalHook m_hook;
    PostQueue m_posted;
};

} // namespace rigvane
