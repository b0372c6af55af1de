#pragma once

#include "remote/wsarrival.h"

#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class QThread;
class QTimer;

namespace rigvane {

class MdnsResponder;
class RigvaneController;
class WsClient;
class WsHandler;
class WsNetworkSide;

// The application's one network entry point for the phone app and for race control on other
// PCs: plain WebSocket with JSON text frames. Answers "ping" and the subscription requests
// itself, hands every other request to the handler registered for its name and replies to the
// sender only; sends each push only to the clients subscribed to its name; pings every client
// every 2000 ms and drops one silent for more than 8000 ms.
//
// Requests wait in a queue per client and are served a few per client per turn of the event
// loop, so one client's burst never keeps timers, other clients or a quit from running; a
// client that lets too many (or too large) wait is refused by the network thread, a client
// that does not read loses its pushes and then its connection, and a full server refuses the
// handshake.
//
// The sockets live on a network thread of their own (WsNetworkSide): a request is read and
// stamped there however busy this thread is, and an arrival hook may act on it at once;
// handlers, replies and pushes stay on this thread, in the order each client sent.
//
// Only pages served by this PC (or none, as the phone app and race control send no Origin) may
// connect: a browser page elsewhere on the LAN could otherwise drive the car.
class WebSocketServer : public QObject
{
    Q_OBJECT

public:
    static constexpr int HeartbeatMs = 2000;
    static constexpr int StallMs = 4000;
    static constexpr int SilenceDropMs = 8000;
    static constexpr qint64 MaxIncomingBytes = 1024 * 1024;
    static constexpr int MaxSubscriptions = 1024;
    // The phone app and race control need a handful; each client costs memory and fan-out.
    static constexpr int MaxClients = 32;
    static constexpr int RequestsPerTurn = 8;
    static constexpr int TurnBudgetMs = 4;
    // Quiet time after clients leave or are refused before freed memory goes back to the system.
    static constexpr int MemoryReturnDelayMs = 1000;
    static constexpr int MaxQueuedRequests = 256;
    // What waiting requests may hold (as counted by WsNetworkSide::heldBytes): one client, any
    // client however full the others are, all clients together, and race control's safety
    // requests past a client's own bound.
    static constexpr qint64 MaxQueuedBytes = 2 * 1024 * 1024;
    static constexpr qint64 QueuedBytesShare = 64 * 1024;
    static constexpr qint64 MaxQueuedBytesAll = 16 * 1024 * 1024;
    static constexpr qint64 SafetyReserveBytes = 256 * 1024;
    // Sent but not yet taken by the client: past it, its pushes are dropped.
    static constexpr qint64 MaxUnsentBytes = 4 * 1024 * 1024;

    // Monotonic milliseconds; tests step their own.
    using Clock = std::function<qint64()>;

    explicit WebSocketServer(RigvaneController *controller, QObject *parent = nullptr);
    ~WebSocketServer() override;

    void registerHandler(WsHandler *handler);

    bool start(quint16 port);
    void stop();

    bool isListening() const;
    quint16 serverPort() const;
    int clientCount() const { return int(m_clients.size()); }
    // Whether a connected client subscribed to the push.
    bool hasSubscriber(const QString &event) const;
    RigvaneController *controller() const { return m_controller; }
    MdnsResponder *mdnsResponder() const { return m_mdns; }

    void setClock(Clock clock);
    // Runs on the network thread for every request as it arrives, before this thread sees
    // it; set before start().
    void setArrivalHook(std::function<WsArrival(const QString &message)> hook);
    // Tests lower the cap rather than open 32 clients.
    void setMaxClients(int count);
    int maxClients() const { return m_maxClients; }
    // Whether a handshake with this Origin header ("" when absent) is let in.
    static bool isOriginAllowed(const QString &origin);
    // The name the server advertises over mDNS, without ".local".
    static QString mdnsHostName();

Q_SIGNALS:
    void clientCountChanged(int count);

public Q_SLOTS:
    void onHandlerPushEvent(const QString &event, const QJsonObject &data);
    void onHeartbeatTick();

private:
    struct Request
    {
        QString message;
        WsArrival arrival;
        quint64 client = 0;   // the network side's number for the client that sent it
    };

    void onClientConnected(quint64 id, const QHostAddress &peer);
    void onClientDisconnected(quint64 id);
    void onTextMessageReceived(quint64 id, const QString &message, qint64 arrivedMs, quint64 safetySeq);
    void onPong(quint64 id);
    void onRefusedWhenFull(bool firstOfRun);
    void scheduleTurn();
    void serveTurn();
    // A null client has gone: its request is served for its effect, and nothing is answered.
    void dispatch(WsClient *client, const Request &request);
    void keepOrphans(const QList<Request> &requests);
    // oneTurn: up to and including the first one that is not served ahead; else every one.
    void serveOrphans(bool oneTurn);
    // Serves one request and lets the network side know it no longer waits.
    void serve(WsClient *client, const Request &request);
    void sendJson(WsClient *client, const QJsonObject &message);
    void subscribe(WsClient *client, const QJsonObject &data);
    void unsubscribe(WsClient *client, const QJsonObject &data);
    // Takes the client out of every table; false when it was not a client (any more).
    bool removeClient(WsClient *client);
    qint64 now() const;

    RigvaneController *m_controller;
    std::unique_ptr<QThread> m_networkThread;
    WsNetworkSide *m_side = nullptr;
    quint16 m_port = 0;
    QHash<QString, WsHandler *> m_handlers;
    QList<WsClient *> m_clients;
    QHash<quint64, WsClient *> m_byId;
    QHash<WsClient *, QSet<QString>> m_subscriptions;
    QHash<WsClient *, qint64> m_lastSeen;   // when each client was last heard, on the clock
    struct Backlog
    {
        QList<Request> requests;   // in order of arrival
    };
    QHash<WsClient *, Backlog> m_backlogs;
    // Requests of clients that went before they were served: the handlers still serve them
    // (with no answer), so what a client asked before it left is done, and what the drive loop
    // applied ahead agrees with the handlers.
    QList<Request> m_orphans;
    bool m_servingOrphans = false;
    QTimer *m_heartbeat;
    QTimer *m_memoryReturn;
    QSet<WsClient *> m_inDispatch;   // clients whose request a handler is serving now
    bool m_turnPending = false;
    int m_maxClients = MaxClients;
    qint64 m_stallMark = -1;
    MdnsResponder *m_mdns = nullptr;
    Clock m_clock;
};

} // namespace rigvane
