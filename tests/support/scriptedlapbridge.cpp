/*
 * Serves HTTP and WebSocket clients through one listening port. onTcpReadable() looks at the
 * request line without consuming it: the state query is answered from m_httpState, an upgrade goes
 * with its bytes unread to m_ws, and other requests get a 404. m_ws does not listen itself; a
 * connection it completes becomes m_client, which send() and dropClient() use, and its text
 * messages are parsed into m_received.
 */
#include "scriptedlapbridge.h"

#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

namespace cadreltest {

ScriptedLapBridge::ScriptedLapBridge(const QHostAddress &address, quint16 port, QObject *parent)
    : QObject(parent)
    , m_tcp(new QTcpServer(this))
    , m_ws(new QWebSocketServer(QStringLiteral("bridge"), QWebSocketServer::NonSecureMode, this))
    , m_httpState{{QStringLiteral("device"), QStringLiteral("veq-lap-bridge")},
                  {QStringLiteral("name"), QStringLiteral("Bridge")},
                  {QStringLiteral("bridgeId"), QStringLiteral("B-1")}}
{
    connect(m_tcp, &QTcpServer::newConnection, this, &ScriptedLapBridge::onNewTcp);
    connect(m_ws, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket *socket = m_ws->nextPendingConnection()) {
            socket->setParent(this);
            m_origins.append(socket->origin());
            // The newest connection becomes the client; messages from an earlier one that is still
            // open are recorded as well.
            m_client = socket;
            connect(socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
                // Text that is no JSON object is stored as an empty object, so it still counts in
                // waitForReceived().
                m_received.append(QJsonDocument::fromJson(text.toUtf8()).object());
            });
        }
    });
    // A failed listen, for example on a port already taken, shows only in isListening().
    m_tcp->listen(address, port);
}

ScriptedLapBridge::~ScriptedLapBridge() = default;

bool ScriptedLapBridge::isListening() const
{
    return m_tcp->isListening();
}

QJsonObject ScriptedLapBridge::ack(int id, bool ok, const QString &error)
{
    return {{QStringLiteral("type"), QStringLiteral("ack")}, {QStringLiteral("id"), id},
            {QStringLiteral("ok"), ok}, {QStringLiteral("error"), error}};
}

QJsonObject ScriptedLapBridge::stateMessage(bool linked, const QString &device)
{
    // linked sets two fields together: true gives "connected" and running true, false gives
    // "searching" and running false.
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("state")},
                       {QStringLiteral("device"), device},
                       {QStringLiteral("name"), QStringLiteral("Pit lane")},
                       {QStringLiteral("decoder"), QStringLiteral("LapWiz 7")},
                       {QStringLiteral("wifi"), QJsonObject{{QStringLiteral("ssid"), QStringLiteral("venue")},
                                                            {QStringLiteral("rssi"), -60}}},
                       {QStringLiteral("link"), linked ? QStringLiteral("connected") : QStringLiteral("searching")},
                       {QStringLiteral("running"), linked},
                       {QStringLiteral("battery"), 77}};
}

void ScriptedLapBridge::onNewTcp()
{
    while (QTcpSocket *socket = m_tcp->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onTcpReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void ScriptedLapBridge::onTcpReadable(QTcpSocket *socket)
{
    // Peek only: the WebSocket server reads the upgrade request itself.
    const QByteArray head = socket->peek(8192);
    // A request may arrive in pieces. Nothing has been consumed yet, so the next readyRead looks
    // at it again from its start.
    if (!head.contains("\r\n\r\n"))
        return;
    const QByteArray line = head.left(head.indexOf("\r\n"));
    if (line.startsWith("GET /api/state")) {
        socket->readAll();
        const QByteArray body = QJsonDocument(m_httpState).toJson(QJsonDocument::Compact);
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        // Pending data is still written before the socket closes; its disconnected signal then
        // deletes it.
        socket->disconnectFromHost();
        return;
    }
    if (line.startsWith("GET /ws")) {
        // Counted before m_openWebSockets is checked, so unanswered requests count too, while
        // origins() lists only completed upgrades.
        ++m_upgrades;
        // Without this, later WebSocket data would come back into this method as if it were HTTP.
        // The deleteLater connection has the socket itself as receiver and stays.
        socket->disconnect(this);
        if (!m_openWebSockets) {
            socket->readAll();
            return;
        }
        m_ws->handleConnection(socket);
        return;
    }
    socket->readAll();
    socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    socket->disconnectFromHost();
}

bool ScriptedLapBridge::waitForClient(int timeoutMs)
{
    return QTest::qWaitFor([this] { return bool(m_client); }, timeoutMs);
}

bool ScriptedLapBridge::waitForReceived(int count, int timeoutMs)
{
    // The count is a total since construction: after 2 messages, waitForReceived(3) waits for one
    // more.
    return QTest::qWaitFor([this, count] { return m_received.size() >= count; }, timeoutMs);
}

void ScriptedLapBridge::send(const QJsonObject &message)
{
    // Without a client the message is dropped and not queued, so call waitForClient() first.
    if (m_client)
        m_client->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void ScriptedLapBridge::dropClient()
{
    if (m_client)
        m_client->close();
}

} // namespace cadreltest
