#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QTimer;
class QWebSocket;

namespace rigvane {

// Race control's connection to one driving station: a WebSocket client to the station's server
// that keeps reconnecting while it is wanted, proves the station alive with its own pings, and
// hands each reply to the request it answers. The protocol carries no request ids, so replies
// are matched by event name, oldest first; whatever matches no waiting request is a push.
class RaceStationLink : public QObject
{
    Q_OBJECT

public:
    using Callback = std::function<void(bool ok, const QJsonObject &data, const QString &error)>;
    struct PendingRequest
    {
        qint64 seq = 0;
        Callback callback;
    };
    // Monotonic milliseconds; a wall-clock step at the venue must not end or keep a link.
    using Clock = std::function<qint64()>;

    static constexpr int ReconnectMs = 3000;
    static constexpr int PingMs = 2000;
    static constexpr int OpenTimeoutMs = 8000;
    static constexpr int RequestTimeoutMs = 8000;
    static constexpr int SilenceAfterPongMs = 6000;
    static constexpr int SilenceBeforePongMs = 22000;
    static constexpr qint64 MaxIncomingBytes = 1024 * 1024;

    // Starts connecting at once.
    explicit RaceStationLink(const QString &url, QObject *parent = nullptr, Clock clock = Clock());
    ~RaceStationLink() override;

    QString url() const { return m_url; }
    bool isOpen() const { return m_isOpen; }
    bool isClosing() const { return m_closing; }
    int pendingCount() const;

    // One request; the callback (may be empty) is called exactly once, unless the link is
    // destroyed without close() first.
    void send(const QString &event, const QJsonObject &data = QJsonObject(), Callback callback = Callback());
    // For good: every waiting request fails with "Closed", the socket closes, the link deletes
    // itself later and never reconnects.
    void close();

Q_SIGNALS:
    void opened();
    void closed();
    void pushed(const QString &event, const QJsonObject &data);

public Q_SLOTS:
    void reconnect();
    void onPingTick();
    void onOpenTimeout();
    void onRequestTimeout(const QString &event, qint64 seq);

private:
    void onConnected();
    void onDisconnected();
    void onSocketError();
    void onTextMessage(const QString &text);
    bool takePending(const QString &name, PendingRequest *out);
    void failPending(const QString &reason);
    qint64 now() const;

    QString m_url;
    QWebSocket *m_socket;
    QTimer *m_reconnectTimer;
    QTimer *m_pingTimer;
    bool m_isOpen = false;
    bool m_closing = false;
    bool m_closedSignalled = false;
    bool m_gotPong = false;
    qint64 m_lastSeenMs = 0;
    qint64 m_nextSeq = 1;
    QHash<QString, QList<PendingRequest>> m_pending;
    Clock m_clock;
};

} // namespace rigvane
