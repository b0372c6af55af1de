/*
 * Keeps one WebSocket to a station alive and pairs replies with requests. reconnect() opens the
 * socket, onConnected() starts the pings, and a failed attempt or lost connection starts the
 * reconnect timer, which leads back to reconnect(). A request with a callback waits in m_pending
 * under its event name until a reply, an error frame, a timeout or failPending() takes it out and
 * answers it. Once close() or the destructor has set m_closing, no new attempt is made.
 */
#include "race/control/racestationlink.h"

#include "core/lowdelaysocket.h"
#include "race/stationprotocol.h"
#include "remote/monotonicclock.h"

#include <QJsonDocument>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

namespace rigvane {

namespace sp = stationprotocol;

RaceStationLink::RaceStationLink(const QString &url, QObject *parent, Clock clock)
    : QObject(parent)
    , m_url(url)
    , m_socket(new QWebSocket(QString(), QWebSocketProtocol::Version13, this))
    , m_reconnectTimer(new QTimer(this))
    , m_pingTimer(new QTimer(this))
    , m_clock(clock ? std::move(clock) : Clock(monotonicMs))
{
    m_socket->setMaxAllowedIncomingMessageSize(MaxIncomingBytes);
    m_socket->setMaxAllowedIncomingFrameSize(MaxIncomingBytes);
    m_reconnectTimer->setObjectName(QStringLiteral("stationReconnectTimer"));
    m_reconnectTimer->setSingleShot(true);
    m_reconnectTimer->setInterval(ReconnectMs);
    m_pingTimer->setObjectName(QStringLiteral("stationPingTimer"));
    m_pingTimer->setInterval(PingMs);

    connect(m_socket, &QWebSocket::connected, this, &RaceStationLink::onConnected);
    connect(m_socket, &QWebSocket::disconnected, this, &RaceStationLink::onDisconnected);
    connect(m_socket, &QWebSocket::textMessageReceived, this, &RaceStationLink::onTextMessage);
    connect(m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            &RaceStationLink::onSocketError);
    connect(m_reconnectTimer, &QTimer::timeout, this, &RaceStationLink::reconnect);
    connect(m_pingTimer, &QTimer::timeout, this, &RaceStationLink::onPingTick);
    // Comes after the connections above, so no signal of the first attempt is missed.
    reconnect();
}

RaceStationLink::~RaceStationLink()
{
    m_closing = true;
    // The socket is a child and is destroyed after this class's members; without this, its last
    // signals could reach a link that is half gone.
    disconnect(m_socket, nullptr, this, nullptr);
    // Nobody is called back from a link that is going away.
    m_pending.clear();
}

int RaceStationLink::pendingCount() const
{
    int count = 0;
    for (const QList<PendingRequest> &list : m_pending)
        count += int(list.size());
    return count;
}

qint64 RaceStationLink::now() const
{
    return m_clock();
}

void RaceStationLink::send(const QString &event, const QJsonObject &data, Callback callback)
{
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        // Fails at once: the callback runs before send() returns, and nothing is queued for a
        // later connection.
        if (callback)
            callback(false, QJsonObject(), tr("Not connected"));
        return;
    }
    QJsonObject message {{QString(sp::KeyEvent), event}};
    if (!data.isEmpty())
        message.insert(QString(sp::KeyData), data);
    if (callback) {
        // Several requests may wait under one event name; the number lets a timeout find its own.
        // The timeout is not cancelled by an answer, it then simply finds no such number.
        const qint64 seq = m_nextSeq++;
        m_pending[event].append({seq, std::move(callback)});
        QTimer::singleShot(RequestTimeoutMs, this, [this, event, seq] { onRequestTimeout(event, seq); });
    }
    m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void RaceStationLink::close()
{
    // Set first, so that callbacks and socket signals set off below already see a closing link and
    // schedule no new attempt.
    m_closing = true;
    m_reconnectTimer->stop();
    m_pingTimer->stop();
    // Before the socket closes, so that waiting requests hear "Closed" and not "Connection lost".
    failPending(tr("Closed"));
    m_socket->close(QWebSocketProtocol::CloseCodeNormal, QString());
    deleteLater();
}

void RaceStationLink::reconnect()
{
    if (m_closing)
        return;
    m_socket->abort();
    // After abort(), because dropping a live connection can run onDisconnected(), which starts
    // this timer.
    m_reconnectTimer->stop();
    m_socket->open(QUrl(m_url));
    QTimer::singleShot(OpenTimeoutMs, this, &RaceStationLink::onOpenTimeout);
}

void RaceStationLink::onConnected()
{
    setLowDelay(m_socket);
    m_isOpen = true;
    // Each connection begins with the longer silence allowance, counted from the moment it opened.
    m_gotPong = false;
    m_lastSeenMs = now();
    m_pingTimer->start();
    Q_EMIT opened();
}

void RaceStationLink::onDisconnected()
{
    // Remembered because closed() is emitted here only for a connection that had opened; attempts
    // that fail earlier report it from onSocketError() or onOpenTimeout().
    const bool wasOpen = m_isOpen;
    m_isOpen = false;
    m_pingTimer->stop();
    failPending(tr("Connection lost"));
    // After close() the owner still learns once that the connection ended.
    if (wasOpen && (!m_closing || !m_closedSignalled)) {
        m_closedSignalled = m_closing;
        Q_EMIT closed();
    }
    if (!m_closing)
        m_reconnectTimer->start();
}

void RaceStationLink::onSocketError()
{
    // An error on an open connection is left to the disconnection that follows, or closed() would
    // be emitted twice.
    if (m_isOpen || m_closing)
        return;
    Q_EMIT closed();
    m_reconnectTimer->start();
}

void RaceStationLink::onOpenTimeout()
{
    // An unconnected socket means the attempt has already failed and its retry is scheduled.
    if (m_isOpen || m_closing || m_socket->state() == QAbstractSocket::UnconnectedState)
        return;
    m_socket->abort();
    Q_EMIT closed();
    m_reconnectTimer->start();
}

void RaceStationLink::onPingTick()
{
    if (!m_isOpen)
        return;
    const qint64 silent = now() - m_lastSeenMs;
    // Silence is judged more strictly once a pong has shown that the station answers pings. After
    // 7000 ms without a frame, a link that has had a pong is dropped; one that has not is kept
    // until past 22000.
    if ((m_gotPong && silent > SilenceAfterPongMs) || (!m_gotPong && silent > SilenceBeforePongMs)) {
        // The disconnection that follows fails what waits and schedules the next attempt.
        m_socket->abort();
        return;
    }
    m_socket->sendTextMessage(QString(sp::PingText));
}

void RaceStationLink::onTextMessage(const QString &text)
{
    // Any text frame proves the station alive, even one that cannot be parsed and is ignored
    // below.
    m_lastSeenMs = now();
    const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString name = frame.value(sp::KeyEvent).toString();
    if (name.isEmpty())
        return;
    if (name == sp::Pong) {
        m_gotPong = true;
        return;
    }
    PendingRequest request;
    if (name == sp::Error) {
        // The error frame names the request it belongs to; if none is waiting under that name, the
        // error is dropped.
        if (takePending(frame.value(sp::KeySource).toString(), &request))
            request.callback(false, QJsonObject(), frame.value(sp::KeyMessage).toString());
        return;
    }
    // The exact name is tried first, then the "get_" form, so a frame "x" can answer a request
    // "get_x".
    if (takePending(name, &request) || takePending(QStringLiteral("get_") + name, &request)) {
        // A reply without a data member is handed over as the whole frame.
        const QJsonObject data = frame.contains(sp::KeyData) ? frame.value(sp::KeyData).toObject() : frame;
        request.callback(true, data, QString());
        return;
    }
    Q_EMIT pushed(name, frame.value(sp::KeyData).toObject());
}

// Takes the oldest request of that name out of the table before its callback runs, so the callback
// may send the same event again. Emptied lists are removed.
bool RaceStationLink::takePending(const QString &name, PendingRequest *out)
{
    const auto it = m_pending.find(name);
    if (it == m_pending.end() || it->isEmpty())
        return false;
    *out = it->takeFirst();
    if (it->isEmpty())
        m_pending.erase(it);
    return true;
}

void RaceStationLink::onRequestTimeout(const QString &event, qint64 seq)
{
    const auto it = m_pending.find(event);
    if (it == m_pending.end())
        return;
    for (int i = 0; i < it->size(); ++i) {
        if (it->at(i).seq != seq)
            continue;
        // Taken out before the call, and the loop ends right after it, because the callback may
        // change m_pending and make the iterator invalid.
        const PendingRequest request = it->takeAt(i);
        if (it->isEmpty())
            m_pending.erase(it);
        request.callback(false, QJsonObject(), tr("No answer"));
        return;
    }
}

void RaceStationLink::failPending(const QString &reason)
{
    // Callbacks may send again: they start on a fresh table.
    QHash<QString, QList<PendingRequest>> waiting;
    waiting.swap(m_pending);
    for (auto it = waiting.begin(); it != waiting.end(); ++it) {
        for (const PendingRequest &request : std::as_const(*it))
            request.callback(false, QJsonObject(), reason);
    }
}

} // namespace rigvane
