#include "remote/wsnetworkside.h"

#include "core/lowdelaysocket.h"
#include "remote/websocketserver.h"

#include <QTcpServer>
#include <QThread>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketCorsAuthenticator>
#include <QWebSocketServer>

namespace rigvane {

WsNetworkSide::WsNetworkSide(qint64 maxIncomingBytes, QObject *parent)
    : QObject(parent)
    , m_maxIncomingBytes(maxIncomingBytes)
    , m_tcp(new QTcpServer(this))
    , m_server(new QWebSocketServer(QStringLiteral("Rigvane"), QWebSocketServer::NonSecureMode, this))
    , m_posted([this] { QMetaObject::invokeMethod(this, "runPosted", Qt::QueuedConnection); })
{
    connect(m_tcp, &QTcpServer::newConnection, this, &WsNetworkSide::onTcpConnection);
    connect(m_server, &QWebSocketServer::newConnection, this, &WsNetworkSide::onNewConnection);
    connect(m_server, &QWebSocketServer::originAuthenticationRequired, this,
            &WsNetworkSide::onOriginAuthenticationRequired);
}

WsNetworkSide::~WsNetworkSide() = default;

void WsNetworkSide::shutdown()
{
    closeAll();
    // Deferred deletions would wait for an event loop that is about to end.
    qDeleteAll(findChildren<QWebSocket *>(Qt::FindDirectChildrenOnly));
    delete m_server;
    m_server = nullptr;
    delete m_tcp;
    m_tcp = nullptr;
}

void WsNetworkSide::post(std::function<void()> work)
{
    m_posted.push(std::move(work));
}

void WsNetworkSide::call(std::function<void()> work)
{
    if (QThread::currentThread() == thread()) {
        work();
        return;
    }
    m_posted.waitUntilRun(m_posted.push(std::move(work)));
}

void WsNetworkSide::runPosted()
{
    m_posted.runQueued();
}

bool WsNetworkSide::listen(quint16 port, quint16 *bound, QString *error)
{
    if (!m_tcp->isListening() && !m_tcp->listen(QHostAddress::Any, port)) {
        *error = m_tcp->errorString();
        return false;
    }
    *bound = m_tcp->serverPort();
    return true;
}

void WsNetworkSide::closeAll()
{
    const QHash<quint64, QWebSocket *> sockets = std::exchange(m_sockets, {});
    for (QWebSocket *socket : sockets) {
        socket->disconnect(this);
        socket->close(QWebSocketProtocol::CloseCodeNormal, QString());
        socket->deleteLater();
    }
    if (m_tcp->isListening())
        m_tcp->close();
}

void WsNetworkSide::onTcpConnection()
{
    while (QTcpSocket *socket = m_tcp->nextPendingConnection()) {
        setLowDelay(socket);
        // The handshake and the origin and capacity checks follow as for a socket of its own.
        m_server->handleConnection(socket);
    }
}

void WsNetworkSide::onOriginAuthenticationRequired(QWebSocketCorsAuthenticator *authenticator)
{
    const QString origin = authenticator->origin();
    if (!WebSocketServer::isOriginAllowed(origin)) {
        Q_EMIT refusedForOrigin(origin);
        authenticator->setAllowed(false);
        return;
    }
    // After the Origin check, so a full server refuses whatever the origin.
    const bool full = int(m_sockets.size()) >= m_maxClients.load();
    if (full) {
        authenticator->setAllowed(false);
        Q_EMIT refusedWhenFull(!m_refusing);
    }
    m_refusing = full;
}

void WsNetworkSide::onNewConnection()
{
    while (m_server->hasPendingConnections()) {
        QWebSocket *socket = m_server->nextPendingConnection();
        if (!socket)
            break;
        socket->setParent(this);
        socket->setMaxAllowedIncomingMessageSize(quint64(m_maxIncomingBytes));
        socket->setMaxAllowedIncomingFrameSize(quint64(m_maxIncomingBytes));
        const quint64 id = m_nextId++;
        m_sockets.insert(id, socket);
        connect(socket, &QWebSocket::textMessageReceived, this, [this, id](const QString &message) {
            const WsArrival arrival = m_hook ? m_hook(message) : WsArrival();
            Q_EMIT textReceived(id, message, arrival.ms, arrival.safetySeq);
        });
        connect(socket, &QWebSocket::pong, this, [this, id] { Q_EMIT pong(id); });
        connect(socket, &QWebSocket::disconnected, this, [this, id] {
            if (m_sockets.contains(id))
                Q_EMIT clientDisconnected(id);
        });
        Q_EMIT clientConnected(id, socket->peerAddress());
    }
}

void WsNetworkSide::send(quint64 id, const QString &text)
{
    if (QWebSocket *socket = m_sockets.value(id))
        socket->sendTextMessage(text);
}

void WsNetworkSide::ping(quint64 id)
{
    if (QWebSocket *socket = m_sockets.value(id))
        socket->ping(QByteArray());
}

void WsNetworkSide::close(quint64 id, int code, const QString &reason)
{
    if (QWebSocket *socket = m_sockets.value(id))
        socket->close(QWebSocketProtocol::CloseCode(code), reason);
}

void WsNetworkSide::abort(quint64 id)
{
    if (QWebSocket *socket = m_sockets.value(id))
        socket->abort();
}

void WsNetworkSide::forget(quint64 id)
{
    // After a close() the socket finishes its closing handshake as it goes.
    if (QWebSocket *socket = m_sockets.take(id)) {
        socket->disconnect(this);
        socket->deleteLater();
    }
}

} // namespace rigvane
