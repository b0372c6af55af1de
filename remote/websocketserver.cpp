#include "remote/websocketserver.h"

#include "core/networkinterfacelister.h"
#include "remote/firewallrule.h"
#include "remote/freedmemory.h"
#include "remote/mdnsresponder.h"
#include "remote/monotonicclock.h"
#include "remote/remotelog.h"
#include "remote/wsclient.h"
#include "remote/wshandler.h"
#include "remote/wsmessage.h"
#include "remote/wsnetworkside.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QHostInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace rigvane {

WebSocketServer::WebSocketServer(RigvaneController *controller, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
    , m_networkThread(std::make_unique<QThread>())
    , m_side(new WsNetworkSide(MaxIncomingBytes))
    , m_heartbeat(new QTimer(this))
    , m_memoryReturn(new QTimer(this))
    , m_clock(monotonicMs)
{
    m_side->setMaxClients(m_maxClients);
    m_networkThread->setObjectName(QStringLiteral("webSocketNetwork"));
    m_side->moveToThread(m_networkThread.get());
    connect(m_side, &WsNetworkSide::clientConnected, this, &WebSocketServer::onClientConnected);
    connect(m_side, &WsNetworkSide::clientDisconnected, this, &WebSocketServer::onClientDisconnected);
    connect(m_side, &WsNetworkSide::textReceived, this, &WebSocketServer::onTextMessageReceived);
    connect(m_side, &WsNetworkSide::pong, this, &WebSocketServer::onPong);
    connect(m_side, &WsNetworkSide::refusedForOrigin, this, [](const QString &origin) {
        qCInfo(lcRemote).noquote() << "WebSocketServer: refused a connection from origin" << origin;
    });
    connect(m_side, &WsNetworkSide::refusedWhenFull, this, &WebSocketServer::onRefusedWhenFull);
    m_networkThread->start();
    m_memoryReturn->setObjectName(QStringLiteral("webSocketMemoryReturn"));
    m_memoryReturn->setSingleShot(true);
    m_memoryReturn->setInterval(MemoryReturnDelayMs);
    connect(m_memoryReturn, &QTimer::timeout, this, &returnFreedMemory);
    m_heartbeat->setObjectName(QStringLiteral("webSocketHeartbeat"));
    m_heartbeat->setInterval(HeartbeatMs);
    // On the beat: a coarse timer drifts by up to 5%, so whether a silent client goes at the
    // fourth or the fifth beat after it was last heard would depend on that drift.
    m_heartbeat->setTimerType(Qt::PreciseTimer);
    connect(m_heartbeat, &QTimer::timeout, this, &WebSocketServer::onHeartbeatTick);
}

WebSocketServer::~WebSocketServer()
{
    stop();
    // Handles of clients dropped a moment ago go first: each lets go of its socket.
    qDeleteAll(findChildren<WsClient *>(Qt::FindDirectChildrenOnly));
    // The sockets go with their thread's last events.
    m_side->call([side = m_side] { side->shutdown(); });
    m_networkThread->quit();
    m_networkThread->wait();
    delete m_side;
}

void WebSocketServer::setArrivalHook(std::function<WsArrival(const QString &message)> hook)
{
    m_side->call([side = m_side, hook = std::move(hook)]() mutable { side->setArrivalHook(std::move(hook)); });
}

void WebSocketServer::setMaxClients(int count)
{
    m_maxClients = count;
    m_side->setMaxClients(count);
}

void WebSocketServer::registerHandler(WsHandler *handler)
{
    if (!handler)
        return;
    for (const QString &name : handler->eventNames())
        m_handlers.insert(name, handler);
    connect(handler, &WsHandler::pushEvent, this, &WebSocketServer::onHandlerPushEvent,
            Qt::DirectConnection);
    // Periodic pushes gather and build nothing while no client takes them.
    handler->setAudience([server = QPointer<WebSocketServer>(this)](const QString &event) {
        return server && server->hasSubscriber(event);
    });
}

bool WebSocketServer::hasSubscriber(const QString &event) const
{
    for (auto it = m_subscriptions.cbegin(); it != m_subscriptions.cend(); ++it) {
        if (it.value().contains(event))
            return true;
    }
    return false;
}

bool WebSocketServer::start(quint16 port)
{
    if (m_port != 0)
        return true;
    FirewallRule::ensure(port);
    bool listening = false;
    quint16 bound = 0;
    QString error;
    m_side->call([&] { listening = m_side->listen(port, &bound, &error); });
    if (!listening) {
        qCWarning(lcRemote).noquote() << "WebSocketServer: failed to listen on port" << port << error;
        return false;
    }
    m_port = bound;
    qCInfo(lcRemote).noquote() << "WebSocketServer: listening on port" << m_port;
    m_heartbeat->start();
    m_stallMark = now();
    if (!m_mdns) {
        m_mdns = new MdnsResponder(mdnsHostName(), this);
        if (!m_mdns->start())
            qCWarning(lcRemote).noquote() << "WebSocketServer: mDNS advertisement failed (non-fatal)";
    }
    return true;
}

void WebSocketServer::stop()
{
    m_heartbeat->stop();
    m_memoryReturn->stop();
    const QList<WsClient *> clients = m_clients;
    m_clients.clear();
    m_byId.clear();
    m_subscriptions.clear();
    m_lastSeen.clear();
    // The window is closing: what the drive loop applied ahead is served so the record
    // agrees; the rest of what waits is not.
    for (const Backlog &backlog : std::as_const(m_backlogs)) {
        for (const Request &request : backlog.requests) {
            if (request.arrival.safetySeq != 0)
                m_orphans.append(request);
            else
                m_side->requestDone(request.client, WsNetworkSide::heldBytes(request.message));
        }
    }
    m_backlogs.clear();
    serveOrphans(false);
    // Each socket is closed (with code 1000) and goes; the port closes with them.
    for (WsClient *client : clients) {
        client->close(1000, QString());
        delete client;
    }
    if (m_port != 0)
        m_side->call([side = m_side] { side->closeAll(); });
    m_port = 0;
    if (m_mdns) {
        m_mdns->stop();
        delete m_mdns;
        m_mdns = nullptr;
    }
    // Last, so whoever follows the count reads the server as not listening.
    Q_EMIT clientCountChanged(0);
}

bool WebSocketServer::isListening() const
{
    return m_port != 0;
}

quint16 WebSocketServer::serverPort() const
{
    return m_port;
}

void WebSocketServer::setClock(Clock clock)
{
    m_clock = clock ? std::move(clock) : Clock(monotonicMs);
}

qint64 WebSocketServer::now() const
{
    return m_clock();
}

QString WebSocketServer::mdnsHostName()
{
    return QStringLiteral("quennel-transmitter");
}

bool WebSocketServer::isOriginAllowed(const QString &origin)
{
    if (origin.isEmpty())
        return true;
    QString host = QUrl(origin).host();
    if (host.isEmpty())
        return false;   // "null" and anything that is no address
    if (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    // The names this machine answers to: its own, and the one it advertises over mDNS.
    const QString self = QHostInfo::localHostName();
    for (const QString &name : {QStringLiteral("localhost"), mdnsHostName() + QStringLiteral(".local"), self,
                                self + QStringLiteral(".local")}) {
        if (!name.isEmpty() && host.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    const QHostAddress address(host);
    if (address.isNull())
        return false;
    if (address.isLoopback())
        return true;
    for (const NetworkInterfaceInfo &info : NetworkInterfaceLister::current().interfaces()) {
        for (const NetworkAddressEntry &entry : info.addresses) {
            if (entry.ip.isEqual(address, QHostAddress::TolerantConversion))
                return true;
        }
    }
    return false;
}

void WebSocketServer::onClientConnected(quint64 id, const QHostAddress &peer)
{
    auto *client = new WsClient(m_side, id, peer, this);
    // A client taken out of the tables still hears of its disconnection until it goes.
    m_byId.insert(id, client);
    connect(client, &QObject::destroyed, this, [this, id] { m_byId.remove(id); });
    m_clients.append(client);
    m_subscriptions.insert(client, {});
    m_lastSeen.insert(client, now());
    qCInfo(lcRemote).noquote() << "WebSocketServer: client connected from" << peer.toString();
    Q_EMIT clientCountChanged(clientCount());
}

void WebSocketServer::onPong(quint64 id)
{
    const auto it = m_lastSeen.find(m_byId.value(id));
    if (it != m_lastSeen.end())
        *it = now();
}

void WebSocketServer::onRefusedWhenFull(bool firstOfRun)
{
    // One line per run of refusals: a flood of attempts must not flood the log too.
    if (firstOfRun)
        qCInfo(lcRemote).noquote() << "WebSocketServer: refusing new clients:" << clientCount()
                          << "connected already";
    m_memoryReturn->start();
}

bool WebSocketServer::removeClient(WsClient *client)
{
    const bool present = m_clients.removeAll(client) > 0;
    m_subscriptions.remove(client);
    m_lastSeen.remove(client);
    const auto backlog = m_backlogs.constFind(client);
    if (backlog != m_backlogs.cend()) {
        keepOrphans(backlog->requests);
        m_backlogs.erase(backlog);
    }
    return present;
}

void WebSocketServer::onClientDisconnected(quint64 id)
{
    WsClient *client = m_byId.value(id);
    if (!client)
        return;
    client->deleteLater();
    // A client dropped by the heartbeat or closed by stop() was taken out already.
    if (!removeClient(client))
        return;
    qCInfo(lcRemote).noquote() << "WebSocketServer: client disconnected";
    m_memoryReturn->start();
    Q_EMIT clientCountChanged(clientCount());
}

void WebSocketServer::sendJson(WsClient *client, const QJsonObject &message)
{
    // A request served after its client went gets no answer.
    if (!client)
        return;
    client->sendTextMessage(WsMessage::encode(message));
}

void WebSocketServer::onTextMessageReceived(quint64 id, const QString &message, qint64 arrivedMs,
                                            quint64 safetySeq)
{
    WsArrival arrival;
    arrival.ms = arrivedMs;
    arrival.safetySeq = safetySeq;
    // The network side took it within the client's bounds: it is served, whoever is still here.
    WsClient *client = m_byId.value(id);
    if (!client || !m_lastSeen.contains(client)) {
        keepOrphans({{message, arrival, id}});
        return;
    }
    m_lastSeen[client] = now();
    m_backlogs[client].requests.append({message, arrival, id});
    scheduleTurn();
}

void WebSocketServer::scheduleTurn()
{
    // A posted call, not a zero timer: Qt runs timers at idle priority while sockets keep it
    // busy, but a call posted during a turn waits for the next pass of the event loop, so
    // sockets, timers and signals get their turn between two.
    if (m_turnPending)
        return;
    m_turnPending = true;
    QMetaObject::invokeMethod(this, &WebSocketServer::serveTurn, Qt::QueuedConnection);
}

void WebSocketServer::keepOrphans(const QList<Request> &requests)
{
    if (requests.isEmpty())
        return;
    m_orphans.append(requests);
    scheduleTurn();
}

void WebSocketServer::serveOrphans(bool oneTurn)
{
    // In order of arrival. What the loop applied ahead goes ahead of the clients still here (a
    // later request of theirs may build on it); any other takes a turn as one client would, so a
    // crowd of them does not hold the others up. A handler's own event loop serves none of them
    // out of turn.
    if (m_servingOrphans)
        return;
    m_servingOrphans = true;
    while (!m_orphans.isEmpty()) {
        const bool applied = m_orphans.first().arrival.safetySeq != 0;
        serve(nullptr, m_orphans.takeFirst());
        if (oneTurn && !applied)
            break;
    }
    m_servingOrphans = false;
}

void WebSocketServer::serve(WsClient *client, const Request &request)
{
    dispatch(client, request);
    m_side->requestDone(request.client, WsNetworkSide::heldBytes(request.message));
}

void WebSocketServer::serveTurn()
{
    m_turnPending = false;
    const QList<WsClient *> clients = m_clients;
    QElapsedTimer spent;
    spent.start();
    // One request per client and pass, a few passes a turn and none once the turn has had its
    // time: a ping waits for at most one request of each other client.
    bool waiting = true;
    for (int pass = 0; pass < RequestsPerTurn && waiting && spent.elapsed() < TurnBudgetMs; ++pass) {
        serveOrphans(true);
        waiting = !m_orphans.isEmpty();
        for (WsClient *client : clients) {
            const auto it = m_backlogs.find(client);
            // A handler may run an event loop of its own (a modal box, a blocking port open):
            // the turns inside it serve the other clients, this one keeps its order.
            if (it == m_backlogs.end() || it->requests.isEmpty() || m_inDispatch.contains(client))
                continue;
            const Request request = it->requests.takeFirst();
            if (!it->requests.isEmpty())
                waiting = true;
            // Should the handler run an event loop, a turn is waiting in it for the others.
            scheduleTurn();
            m_inDispatch.insert(client);
            serve(client, request);
            m_inDispatch.remove(client);
        }
    }
    if (!m_orphans.isEmpty() && !m_servingOrphans)
        scheduleTurn();
    for (auto it = m_backlogs.cbegin(); it != m_backlogs.cend(); ++it) {
        if (!it->requests.isEmpty() && !m_inDispatch.contains(it.key())) {
            scheduleTurn();
            break;
        }
    }
}

void WebSocketServer::dispatch(WsClient *client, const Request &incoming)
{
    if (client && !m_lastSeen.contains(client))
        return;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(incoming.message.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        sendJson(client, WsMessage::error(QStringLiteral("Invalid JSON: ") + parseError.errorString()));
        return;
    }
    const QJsonObject request = document.object();
    const QJsonValue eventValue = request.value(QLatin1String("event"));
    const QString event = eventValue.isString() ? eventValue.toString() : QString();
    const QJsonValue dataValue = request.value(QLatin1String("data"));
    const QJsonObject data = dataValue.isObject() ? dataValue.toObject() : QJsonObject();

    if (event.isEmpty()) {
        sendJson(client, WsMessage::error(QStringLiteral("Missing 'event' field")));
        return;
    }
    WsHandler *handler = m_handlers.value(event);
    if (!client) {
        if (handler) {
            handler->setRequester({});
            handler->setArrival(incoming.arrival);
            handler->handleEvent(event, data);
            handler->setArrival({});
        }
        return;
    }
    if (event == QLatin1String("ping")) {
        sendJson(client, WsMessage::pong());
        return;
    }
    if (event == QLatin1String("action_subscribe")) {
        subscribe(client, data);
        return;
    }
    if (event == QLatin1String("action_unsubscribe")) {
        unsubscribe(client, data);
        return;
    }
    if (!handler) {
        sendJson(client, WsMessage::error(QStringLiteral("Unknown event: ") + event, event));
        return;
    }
    const QPointer<WsClient> guard(client);
    const QPointer<WebSocketServer> self(this);
    handler->setRequester([self, guard](const QJsonObject &reply) {
        if (self && guard && self->m_lastSeen.contains(guard.data()))
            self->sendJson(guard.data(), reply);
    });
    handler->setArrival(incoming.arrival);
    const QJsonObject reply = handler->handleEvent(event, data);
    const bool deferred = handler->isReplyDeferred();
    handler->setRequester({});
    handler->setArrival({});
    // A handler may run the event loop (a modal box, a blocking port open) while the client goes.
    // A deferred reply is sent later by the handler itself.
    if (!deferred && guard && m_lastSeen.contains(client))
        sendJson(client, reply);
}

void WebSocketServer::subscribe(WsClient *client, const QJsonObject &data)
{
    QSet<QString> &names = m_subscriptions[client];
    for (const QJsonValue &value : WsMessage::readArray(data, QStringLiteral("events"))) {
        const QString name = value.isString() ? value.toString() : QString();
        // A bounded set: a client cannot grow the server's memory without end.
        if (names.size() >= MaxSubscriptions && !names.contains(name))
            continue;
        names.insert(name);
    }
    sendJson(client, WsMessage::action(QStringLiteral("action_subscribe"), true));
}

void WebSocketServer::unsubscribe(WsClient *client, const QJsonObject &data)
{
    QSet<QString> &names = m_subscriptions[client];
    for (const QJsonValue &value : WsMessage::readArray(data, QStringLiteral("events")))
        names.remove(value.isString() ? value.toString() : QString());
    sendJson(client, WsMessage::action(QStringLiteral("action_unsubscribe"), true));
}

void WebSocketServer::onHandlerPushEvent(const QString &event, const QJsonObject &data)
{
    // Frame and input pushes come every few milliseconds: encode only when someone listens.
    QString text;
    for (WsClient *client : std::as_const(m_clients)) {
        if (!m_subscriptions.value(client).contains(event))
            continue;
        if (text.isNull())
            text = WsMessage::encode(WsMessage::push(event, data));
        client->sendPush(text);
    }
}

void WebSocketServer::onHeartbeatTick()
{
    const qint64 t = now();
    // The event loop was blocked or the PC slept: nobody had a chance to answer.
    if (m_stallMark >= 0 && t - m_stallMark > StallMs) {
        for (auto it = m_lastSeen.begin(); it != m_lastSeen.end(); ++it)
            *it = t;
    }
    m_stallMark = t;

    const QList<WsClient *> clients = m_clients;
    for (WsClient *client : clients) {
        const auto seen = m_lastSeen.constFind(client);
        if (seen == m_lastSeen.constEnd())
            continue;
        if (t - *seen <= SilenceDropMs) {
            client->ping();
            continue;
        }
        qCInfo(lcRemote).noquote() << "WebSocketServer: client" << client->peerAddress().toString()
                          << "stopped answering, dropping it";
        removeClient(client);
        client->abort();
        client->deleteLater();
        Q_EMIT clientCountChanged(clientCount());
    }
}

} // namespace rigvane
