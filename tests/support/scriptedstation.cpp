/*
 * Serves race control a WebSocket station whose answers a test can set, delay, hold back or
 * suppress. Each text goes to onText(), which logs it, signals it, deals with pings and then looks
 * up the reply by event name. A held answer waits in m_held until releaseHeld(); others go out at
 * once or from a timer. A socket can vanish while its answer waits, so waiting answers keep a
 * QPointer to their client.
 */
#include "scriptedstation.h"

#include <QJsonDocument>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

namespace cadreltest {

namespace {

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

ScriptedStation::ScriptedStation(QObject *parent)
    : QObject(parent)
    , m_server(new QWebSocketServer(QStringLiteral("ScriptedStation"), QWebSocketServer::NonSecureMode, this))
{
    m_clock.start();
    connect(m_server, &QWebSocketServer::newConnection, this, &ScriptedStation::onNewConnection);
}

ScriptedStation::~ScriptedStation()
{
    close();
}

bool ScriptedStation::listen(const QHostAddress &address, quint16 port)
{
    return m_server->listen(address, port);
}

void ScriptedStation::close()
{
    dropClients();
    m_server->close();
}

quint16 ScriptedStation::port() const
{
    return m_server->serverPort();
}

QString ScriptedStation::url() const
{
    return QStringLiteral("ws://%1:%2").arg(m_server->serverAddress().toString()).arg(port());
}

void ScriptedStation::setReply(const QString &event, const QJsonObject &data)
{
    setReplyObject(event, QJsonObject {{QStringLiteral("event"), event}, {QStringLiteral("data"), data}});
}

void ScriptedStation::setReplyObject(const QString &event, const QJsonObject &object)
{
    // delayMs is left alone, so setDelay() and setReply() may come in either order. A new reply
    // lifts an earlier setSilent().
    Reply &reply = m_replies[event];
    reply.object = object;
    reply.silent = false;
}

void ScriptedStation::setError(const QString &event, const QString &message)
{
    setReplyObject(event, QJsonObject {{QStringLiteral("event"), QStringLiteral("error")},
                                       {QStringLiteral("source"), event},
                                       {QStringLiteral("message"), message}});
}

void ScriptedStation::setSilent(const QString &event)
{
    m_replies[event].silent = true;
}

void ScriptedStation::setDelay(const QString &event, int delayMs)
{
    m_replies[event].delayMs = delayMs;
}

void ScriptedStation::holdNext(const QString &event, int count)
{
    // Counts add up, so two calls with 1 hold the next two answers.
    m_holdNext[event] += count;
}

int ScriptedStation::releaseHeld(int count)
{
    int sent = 0;
    while (!m_held.isEmpty() && (count < 0 || sent < count)) {
        const auto [client, reply] = m_held.takeFirst();
        if (client)
            client->sendTextMessage(reply);
        // An answer whose client is gone is dropped but still uses up one of count. With three
        // held, releaseHeld(2) returns 2 and leaves one.
        ++sent;
    }
    return sent;
}

void ScriptedStation::push(const QString &event, const QJsonObject &data)
{
    pushObject(QJsonObject {{QStringLiteral("event"), event}, {QStringLiteral("data"), data}});
}

void ScriptedStation::pushObject(const QJsonObject &frame)
{
    const QString text = compact(frame);
    for (QWebSocket *client : std::as_const(m_clients))
        client->sendTextMessage(text);
}

void ScriptedStation::pushState(const QJsonObject &state)
{
    push(QStringLiteral("event_lounge_state"), state);
}

void ScriptedStation::pushLive(const QJsonObject &live)
{
    push(QStringLiteral("event_lounge_live"), live);
}

void ScriptedStation::dropClients()
{
    // The disconnected handler takes its client out of m_clients, so the loop runs over a copy and
    // the member is emptied first.
    const QList<QWebSocket *> clients = m_clients;
    m_clients.clear();
    for (QWebSocket *client : clients) {
        client->abort();
        client->deleteLater();
    }
}

QStringList ScriptedStation::receivedEvents() const
{
    QStringList events;
    for (const Received &r : m_received)
        events << r.object.value(QStringLiteral("event")).toString();
    return events;
}

void ScriptedStation::onNewConnection()
{
    while (QWebSocket *client = m_server->nextPendingConnection()) {
        client->setParent(this);
        m_clients.append(client);
        connect(client, &QWebSocket::textMessageReceived, this,
                [this, client](const QString &text) { onText(client, text); });
        connect(client, &QWebSocket::disconnected, this, [this, client] {
            // A client that closes normally after three texts is logged as {3, 1000}. The first
            // number starts again from zero after clearReceived().
            m_closes.append({int(m_received.size()), int(client->closeCode())});
            m_clients.removeAll(client);
            client->deleteLater();
        });
        Q_EMIT clientConnected();
    }
}

void ScriptedStation::onText(QWebSocket *client, const QString &text)
{
    // Text that is not a JSON object gives an empty object and an empty event name, but it is
    // still logged.
    const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString event = object.value(QStringLiteral("event")).toString();
    // Logged before the signal, so a slot finds the text in received() and may still change the
    // reply, which is looked up afterwards.
    m_received.append({m_clock.elapsed(), text, object});
    Q_EMIT textReceived(event);
    if (event == QLatin1String("ping")) {
        if (m_pongs)
            client->sendTextMessage(QStringLiteral(R"({"event":"pong"})"));
        return;
    }
    const auto it = m_replies.constFind(event);
    if (it == m_replies.constEnd() || it->silent)
        return;
    // The reply becomes text here, so a later setReply() does not alter an answer that is held or
    // delayed.
    const QString reply = compact(it->object);
    // Pings, silent events and events without a reply have returned by now and use up no hold. A
    // held answer ignores the delay.
    if (m_holdNext.value(event) > 0) {
        --m_holdNext[event];
        m_held.append({QPointer<QWebSocket>(client), reply});
        return;
    }
    if (it->delayMs <= 0) {
        client->sendTextMessage(reply);
        return;
    }
    const QPointer<QWebSocket> guard(client);
    QTimer::singleShot(it->delayMs, this, [guard, reply] {
        if (guard)
            guard->sendTextMessage(reply);
    });
}

} // namespace cadreltest
