#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

class QWebSocket;
class QWebSocketServer;

namespace cadreltest {

// A driving station as race control sees it: a WebSocket server on a 127.0.0.x address that
// answers events from a table, pushes a lounge state or live object when the test asks, answers
// {"event":"ping"} with a pong unless told otherwise, and records every text it receives.
//
//   setReply(event, data)          answer {"event": event, "data": data}
//   setReplyObject(event, object)  answer with this whole object
//   setError(event, message)       answer {"event":"error","source":event,"message":message}
//   setSilent(event) / setDelay    never answer that event / answer it after delayMs
//   holdNext(event, n) / releaseHeld  keep the next n answers to that event (as the table
//                                  had them then) until released, oldest first, as a station
//                                  that is slow to answer
//   setPongs(false)                stop answering pings (the link's liveness check then ends it)
//   pushState / pushLive / push    send a push to every connected client
//   dropClients()                  abort every connection, as a station that crashed
//   received()                     every text with its time (ms since start), oldest first
//   closes()                       every connection that ended: its close code, and how many
//                                  texts had been received by then
class ScriptedStation : public QObject
{
    Q_OBJECT

public:
    struct Received
    {
        qint64 atMs = 0;
        QString text;
        QJsonObject object;
    };

    struct Closed
    {
        int afterReceived = 0;
        int code = 0;
    };

    explicit ScriptedStation(QObject *parent = nullptr);
    ~ScriptedStation() override;

    // 0 picks a free port.
    bool listen(const QHostAddress &address = QHostAddress(QStringLiteral("127.0.0.1")), quint16 port = 0);
    void close();
    quint16 port() const;
    QString url() const;
    int clientCount() const { return int(m_clients.size()); }

    void setReply(const QString &event, const QJsonObject &data);
    void setReplyObject(const QString &event, const QJsonObject &object);
    void setError(const QString &event, const QString &message);
    void setSilent(const QString &event);
    void setDelay(const QString &event, int delayMs);
    void holdNext(const QString &event, int count = 1);
    // Sends the oldest held answers (all by default); returns how many were sent.
    int releaseHeld(int count = -1);
    int heldCount() const { return int(m_held.size()); }
    void clearReplies() { m_replies.clear(); }
    void setPongs(bool answer) { m_pongs = answer; }

    void push(const QString &event, const QJsonObject &data);
    void pushState(const QJsonObject &state);
    void pushLive(const QJsonObject &live);
    // Any frame as it is (an error, a reply nobody asked for).
    void pushObject(const QJsonObject &frame);
    void dropClients();

    QList<Received> received() const { return m_received; }
    // The events received (pings included), oldest first.
    QStringList receivedEvents() const;
    void clearReceived() { m_received.clear(); }
    QList<Closed> closes() const { return m_closes; }
    qint64 elapsedMs() const { return m_clock.elapsed(); }

Q_SIGNALS:
    void clientConnected();
    void textReceived(const QString &event);

private:
    struct Reply
    {
        QJsonObject object;
        bool silent = false;
        int delayMs = 0;
    };
    void onNewConnection();
    void onText(QWebSocket *client, const QString &text);

    QWebSocketServer *m_server;
    QList<QWebSocket *> m_clients;
    QHash<QString, Reply> m_replies;
    QHash<QString, int> m_holdNext;
    QList<QPair<QPointer<QWebSocket>, QString>> m_held;
    QList<Received> m_received;
    QList<Closed> m_closes;
    QElapsedTimer m_clock;
    bool m_pongs = true;
};

} // namespace cadreltest
