#pragma once

#include "core/postqueue.h"
#include "remote/wsarrival.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>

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
    // A push is dropped while the client has too much unread; a reply is not.
    void send(quint64 id, const QString &text, bool push = false);
    void ping(quint64 id);
    void close(quint64 id, int code, const QString &reason);
    void abort(quint64 id);
    // The GUI side let go of the client: its socket goes.
    void forget(quint64 id);
    // Before the thread ends: every socket and both servers go at once.
    void shutdown();

    // What a request waiting for the GUI thread is counted as holding.
    static qint64 heldBytes(const QString &message) { return qint64(message.size()) * 2 + 64; }
    // Any thread: a request of the client that arrived is served (or dropped) and let go.
    void requestDone(quint64 id, qint64 bytes);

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
    // What waits for the GUI thread from one client: counted here as it arrives, let go as the
    // GUI thread serves it, so a busy GUI thread cannot be made to hold without bound.
    struct Load
    {
        int count = 0;
        qint64 bytes = 0;
        int refused = 0;         // since the queue was last empty
        bool gone = false;       // the socket went; the entry stays while requests wait
        bool flooding = false;   // closed for flooding: what it still sends is dropped
    };
    enum class Room { Any, SafetyOnly, None };

    void onTcpConnection();
    void onNewConnection();
    void onOriginAuthenticationRequired(QWebSocketCorsAuthenticator *authenticator);
    void onText(quint64 id, const QString &message);
    Room roomFor(const Load &load, qint64 bytes) const;   // under m_loadLock
    void refuse(quint64 id, QWebSocket *socket, const QString &message);
    void closeForFlooding(quint64 id, QWebSocket *socket);
    void letGo(quint64 id);

    qint64 m_maxIncomingBytes;
    QTcpServer *m_tcp;
    QWebSocketServer *m_server;
    QHash<quint64, QWebSocket *> m_sockets;
    quint64 m_nextId = 1;
    std::atomic<int> m_maxClients{0};
    bool m_refusing = false;
    ArrivalHook m_hook;
    mutable std::mutex m_loadLock;
    QHash<quint64, Load> m_loads;   // under m_loadLock
    qint64 m_queuedBytes = 0;       // under m_loadLock
    // A client with too much unread: since when (ms), and the pushes dropped since it last read.
    struct Unread
    {
        qint64 sinceMs = 0;
        int pushesDropped = 0;
    };
    QHash<quint64, Unread> m_unread;
    PostQueue m_posted;
};

} // namespace rigvane
