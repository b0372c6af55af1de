/*
 * Carries text between the lap timer and its bridge over one WebSocket and matches
 * acknowledgements to commands by id. open() replaces any earlier socket, and the handlers compare
 * their own socket with m_socket, so a replaced one is ignored. The watchdog only signals that a
 * check is due; the owner reads silentMs() and decides. close() fails the commands still waiting.
 */
#include "race/control/lapbridgesocket.h"

#include "core/lowdelaysocket.h"

#include <QJsonDocument>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <utility>

namespace rigvane {

LapBridgeSocket::LapBridgeSocket(RaceClocks clocks, QObject *parent)
    : QObject(parent)
    , m_clocks(std::move(clocks))
{
}

void LapBridgeSocket::open(const QString &address)
{
    close();
    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::Version13, this);
    m_socket = socket;
    socket->setMaxAllowedIncomingMessageSize(quint64(MaxMessageBytes));
    socket->setMaxAllowedIncomingFrameSize(quint64(MaxMessageBytes));
    connect(socket, &QWebSocket::connected, this, [this, socket] {
        if (socket != m_socket)
            return;
        setLowDelay(socket);
        // Being connected counts as hearing the bridge, so the silence is measured anew from here.
        m_heardMs = m_clocks.monotonic();
        Q_EMIT connected();
    });
    connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString &text) {
        if (socket != m_socket)
            return;
        m_heardMs = m_clocks.monotonic();
        Q_EMIT textReceived(text);
    });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this, socket](QAbstractSocket::SocketError) {
                if (socket == m_socket)
                    Q_EMIT errorOccurred(socket->errorString());
            });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        if (socket == m_socket)
            Q_EMIT disconnected();
    });
    // Made once and used again by later calls; close() only stops it.
    if (!m_watchdog) {
        m_watchdog = new QTimer(this);
        m_watchdog->setObjectName(QStringLiteral("lapBridgeWatchdog"));
        m_watchdog->setInterval(WatchdogMs);
        connect(m_watchdog, &QTimer::timeout, this, &LapBridgeSocket::checkDue);
    }
    // Set before the connection exists, so silentMs() also tells how long an attempt has been
    // going on.
    m_heardMs = m_clocks.monotonic();
    m_watchdog->start();
    socket->open(QUrl(QStringLiteral("ws://%1/ws").arg(address)));
}

void LapBridgeSocket::close()
{
    if (m_watchdog)
        m_watchdog->stop();
    if (m_socket) {
        // m_socket is cleared and the signals are cut before abort(), so the abort is not reported
        // as a lost link. deleteLater() is needed because close() can run inside one of this
        // socket's own signals.
        QWebSocket *socket = std::exchange(m_socket, nullptr);
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    for (const Callback &done : m_commands.takeAll()) {
        if (done)
            done(false, tr("The lap bridge disconnected."));
    }
}

qint64 LapBridgeSocket::silentMs() const
{
    return m_clocks.monotonic() - m_heardMs;
}

// Needs an open socket: m_socket is used without a check, so callers ask isOpen() first.
void LapBridgeSocket::send(QJsonObject command, Callback done)
{
    const int id = m_nextId++;
    command.insert(QStringLiteral("id"), id);
    // Registered before sending, so an answer always finds its command waiting.
    m_commands.add(id, done, AnswerMs, Qt::PreciseTimer, [](const Callback &expired) {
        expired(false, tr("The lap bridge didn't answer."));
    });
    m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact)));
}

void LapBridgeSocket::acknowledge(int id, bool ok, const QString &error)
{
    // Taking the callback out makes it run once at most; an id nobody waits for is ignored.
    if (const Callback done = m_commands.take(id))
        done(ok, error);
}

} // namespace rigvane
