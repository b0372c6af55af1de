#include "remote/wsnetworkside.h"

#include "core/lowdelaysocket.h"
#include "remote/monotonicclock.h"
#include "remote/remotelog.h"
#include "remote/websocketserver.h"
#include "remote/wsmessage.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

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
    {
        const std::lock_guard lock(m_loadLock);
        m_loads.clear();
        m_queuedBytes = 0;
    }
    m_unread.clear();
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
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, id](const QString &message) { onText(id, message); });
        connect(socket, &QWebSocket::pong, this, [this, id] { Q_EMIT pong(id); });
        connect(socket, &QWebSocket::disconnected, this, [this, id] {
            m_unread.remove(id);
            if (m_sockets.contains(id))
                Q_EMIT clientDisconnected(id);
        });
        Q_EMIT clientConnected(id, socket->peerAddress());
    }
}

WsNetworkSide::Room WsNetworkSide::roomFor(const Load &load, qint64 bytes) const
{
    using S = WebSocketServer;
    // A client's own queue, and a share of what all queues hold together that one client's
    // large messages cannot take from the others' small ones.
    const bool own = load.count < S::MaxQueuedRequests && (load.count == 0 || load.bytes + bytes <= S::MaxQueuedBytes);
    const bool shared = load.bytes + bytes <= S::QueuedBytesShare || m_queuedBytes + bytes <= S::MaxQueuedBytesAll;
    if (own && shared)
        return Room::Any;
    // Past both, a safety request the car would obey is still taken: it is small, and one that
    // is refused must not be applied.
    if (load.bytes + bytes <= S::MaxQueuedBytes + S::SafetyReserveBytes)
        return Room::SafetyOnly;
    return Room::None;
}

void WsNetworkSide::onText(quint64 id, const QString &message)
{
    const qint64 bytes = heldBytes(message);
    Room room = Room::None;
    {
        const std::lock_guard lock(m_loadLock);
        const Load &load = m_loads[id];
        if (load.flooding)
            return;
        room = roomFor(load, bytes);
    }
    // The hook acts on the car only for a request that is taken: it sees none that is not.
    const WsArrival arrival = room != Room::None && m_hook ? m_hook(message) : WsArrival();
    if (room == Room::Any || (room == Room::SafetyOnly && arrival.safetySeq != 0)) {
        {
            const std::lock_guard lock(m_loadLock);
            Load &load = m_loads[id];
            ++load.count;
            load.bytes += bytes;
            m_queuedBytes += bytes;
        }
        Q_EMIT textReceived(id, message, arrival.ms, arrival.safetySeq);
        return;
    }
    refuse(id, m_sockets.value(id), message);
}

namespace {

// The request's event name for a refusal: read from the front when the text begins as every
// client of ours writes it, else parsed, but only from a small request: a flood of large ones
// must not keep this thread from the other clients' requests.
QString eventNameOf(const QString &message)
{
    static const QLatin1String front("{\"event\":\"");
    if (message.startsWith(front)) {
        const qsizetype end = message.indexOf(QLatin1Char('"'), front.size());
        if (end > 0 && !message.mid(front.size(), end - front.size()).contains(QLatin1Char('\\')))
            return message.mid(front.size(), end - front.size());
    }
    constexpr qsizetype MaxParsedChars = 64 * 1024;
    if (message.size() > MaxParsedChars)
        return QString();
    const QJsonValue event = QJsonDocument::fromJson(message.toUtf8()).object().value(QLatin1String("event"));
    return event.isString() ? event.toString() : QString();
}

} // namespace

void WsNetworkSide::refuse(quint64 id, QWebSocket *socket, const QString &message)
{
    if (!socket)
        return;
    bool flooding = false;
    {
        const std::lock_guard lock(m_loadLock);
        Load &load = m_loads[id];
        // A client that goes on without ever letting its queue drain is not reading its
        // replies either.
        flooding = ++load.refused > WebSocketServer::MaxQueuedRequests;
        load.flooding = flooding;
    }
    if (flooding) {
        closeForFlooding(id, socket);
        return;
    }
    send(id, WsMessage::encode(WsMessage::error(QStringLiteral("Too many requests waiting: request not served"),
                                                eventNameOf(message))));
}

void WsNetworkSide::closeForFlooding(quint64 id, QWebSocket *socket)
{
    qCInfo(lcRemote).noquote() << "WebSocketServer: client" << socket->peerAddress().toString()
                               << "sent too many requests, closing it";
    close(id, QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("too many requests"));
    // A peer that never answers the close is cut off a little later.
    QTimer::singleShot(WebSocketServer::SilenceDropMs, socket, [socket] { socket->abort(); });
}

void WsNetworkSide::requestDone(quint64 id, qint64 bytes)
{
    const std::lock_guard lock(m_loadLock);
    const auto it = m_loads.find(id);
    if (it == m_loads.end())
        return;
    it->count = std::max(0, it->count - 1);
    it->bytes = std::max<qint64>(0, it->bytes - bytes);
    m_queuedBytes = std::max<qint64>(0, m_queuedBytes - bytes);
    if (it->count == 0) {
        it->bytes = 0;
        it->refused = 0;
        if (it->gone)
            m_loads.erase(it);
    }
}

void WsNetworkSide::letGo(quint64 id)
{
    const std::lock_guard lock(m_loadLock);
    const auto it = m_loads.find(id);
    if (it == m_loads.end())
        return;
    // Its requests still wait to be served: what they hold stays counted until they are.
    if (it->count == 0)
        m_loads.erase(it);
    else
        it->gone = true;
}

void WsNetworkSide::send(quint64 id, const QString &text, bool push)
{
    QWebSocket *socket = m_sockets.value(id);
    if (!socket)
        return;
    const qint64 unsent = socket->bytesToWrite();
    if (unsent <= WebSocketServer::MaxUnsentBytes) {
        if (const auto over = m_unread.constFind(id); over != m_unread.cend()) {
            qCInfo(lcRemote).noquote() << "WebSocketServer: client" << socket->peerAddress().toString()
                                       << "reads again;" << over->pushesDropped << "pushes to it were dropped";
            m_unread.erase(over);
        }
        socket->sendTextMessage(text);
        return;
    }
    const qint64 t = monotonicMs();
    auto over = m_unread.find(id);
    if (over == m_unread.end()) {
        over = m_unread.insert(id, {t, 0});
        qCInfo(lcRemote).noquote() << "WebSocketServer: client" << socket->peerAddress().toString()
                                   << "does not read what it is sent; dropping its pushes";
    }
    // Replies still go (a little past the bound) while the client may catch up; one that does not
    // is cut off before it can make this side hold more.
    if (t - over->sinceMs > WebSocketServer::SilenceDropMs || unsent + text.size() > 2 * WebSocketServer::MaxUnsentBytes) {
        qCInfo(lcRemote).noquote() << "WebSocketServer: client" << socket->peerAddress().toString()
                                   << "left" << unsent << "bytes unread, closing it";
        socket->abort();
        return;
    }
    if (push) {
        ++over->pushesDropped;
        return;
    }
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
    m_unread.remove(id);
    letGo(id);
}

} // namespace rigvane
