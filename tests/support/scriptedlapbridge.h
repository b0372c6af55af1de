#pragma once

#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>

class QTcpServer;
class QTcpSocket;
#include <QWebSocket>
class QWebSocketServer;

namespace cadreltest {

// A lap bridge on one loopback address: one TCP port that answers "GET /api/state" itself and
// hands "/ws" upgrades to a WebSocket server, as the real bridge serves both on port 80.
//
// Surface:
//   setHttpState(object)       the JSON the state query answers ({"device":"veq-lap-bridge"})
//   setOpenWebSockets(false)   /ws requests are read and never answered (a socket that never opens)
//   waitForClient()            a lap timer's WebSocket is open
//   send(object)               one text message to the connected lap timer
//   received()                 every JSON object the lap timer sent, oldest first
//   dropClient()               closes the lap timer's WebSocket
//   origins()                  the Origin header of each upgrade ("" when none was sent)
class ScriptedLapBridge : public QObject
{
    Q_OBJECT

public:
    explicit ScriptedLapBridge(const QHostAddress &address, quint16 port = 80, QObject *parent = nullptr);
    ~ScriptedLapBridge() override;

    bool isListening() const;
    void setHttpState(const QJsonObject &state) { m_httpState = state; }
    void setOpenWebSockets(bool open) { m_openWebSockets = open; }
    bool waitForClient(int timeoutMs = 5000);
    bool hasClient() const { return m_client; }
    void send(const QJsonObject &message);
    QList<QJsonObject> received() const { return m_received; }
    bool waitForReceived(int count, int timeoutMs = 5000);
    void dropClient();
    QStringList origins() const { return m_origins; }
    int upgrades() const { return m_upgrades; }

    static QJsonObject stateMessage(bool linked, const QString &device = QStringLiteral("veq-lap-bridge"));
    // The bridge's answer to the command with this id.
    static QJsonObject ack(int id, bool ok, const QString &error = QString());

private:
    void onNewTcp();
    void onTcpReadable(QTcpSocket *socket);

    QTcpServer *m_tcp;
    QWebSocketServer *m_ws;
    QPointer<QWebSocket> m_client;
    QJsonObject m_httpState;
    bool m_openWebSockets = true;
    QList<QJsonObject> m_received;
    QStringList m_origins;
    int m_upgrades = 0;
};

} // namespace cadreltest
