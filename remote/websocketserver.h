#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

class QTimer;
class QWebSocket;
class QWebSocketCorsAuthenticator;
class QWebSocketServer;

namespace rigvane {

class MdnsResponder;
class RigvaneController;
class WsHandler;

// The application's one network entry point for the phone app and for race control on other
// PCs: plain WebSocket with JSON text frames. Answers "ping" and the subscription requests
// itself, hands every other request to the handler registered for its name and replies to the
// sender only; sends each push only to the clients subscribed to its name; pings every client
// every 2000 ms and drops one silent for more than 8000 ms.
//
// Requests wait in a queue per client and are served a few per client per turn of the event
// loop, so one client's burst never keeps timers, other clients or a quit from running; a
// client that lets too many wait is refused, and a full server refuses the handshake.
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
    // Tests lower the cap rather than open 32 clients.
    void setMaxClients(int count) { m_maxClients = count; }
    int maxClients() const { return m_maxClients; }
    // Whether a handshake with this Origin header ("" when absent) is let in.
    static bool isOriginAllowed(const QString &origin);
    // The name the server advertises over mDNS, without ".local".
    static QString mdnsHostName();

Q_SIGNALS:
    void clientCountChanged(int count);

public Q_SLOTS:
    void onNewConnection();
    void onClientDisconnected();
    void onTextMessageReceived(const QString &message);
    void onHandlerPushEvent(const QString &event, const QJsonObject &data);
    void onHeartbeatTick();

private:
    void onOriginAuthenticationRequired(QWebSocketCorsAuthenticator *authenticator);
    void refuseWhenFull(QWebSocketCorsAuthenticator *authenticator);
    void scheduleTurn();
    void serveTurn();
    void dispatch(QWebSocket *client, const QString &message);
    void closeForFlooding(QWebSocket *client);
    void sendJson(QWebSocket *client, const QJsonObject &message);
    void subscribe(QWebSocket *client, const QJsonObject &data);
    void unsubscribe(QWebSocket *client, const QJsonObject &data);
    // Takes the socket out of every table; false when it was not a client (any more).
    bool removeClient(QWebSocket *client);
    qint64 now() const;

    RigvaneController *m_controller;
    QWebSocketServer *m_server;
    QHash<QString, WsHandler *> m_handlers;
    QList<QWebSocket *> m_clients;
    QHash<QWebSocket *, QSet<QString>> m_subscriptions;
    QHash<QWebSocket *, qint64> m_lastSeen;   // when each client was last heard, on the clock
    struct Backlog
    {
        QList<QString> requests;   // in order of arrival
        int refused = 0;           // since the queue was last empty
    };
    QHash<QWebSocket *, Backlog> m_backlogs;
    QTimer *m_heartbeat;
    QTimer *m_memoryReturn;
    QSet<QWebSocket *> m_inDispatch;   // clients whose request a handler is serving now
    bool m_turnPending = false;
    int m_maxClients = MaxClients;
    bool m_refusing = false;
    qint64 m_stallMark = -1;
    MdnsResponder *m_mdns = nullptr;
    Clock m_clock;
};

} // namespace rigvane
