#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>

namespace rigvane {

class WsNetworkSide;

// One client of the WebSocket server as the GUI thread sees it: its socket lives on the
// network thread, and every call here is queued there in order. Deleting the handle lets go
// of the socket.
class WsClient : public QObject
{
    Q_OBJECT

public:
    WsClient(WsNetworkSide *side, quint64 id, const QHostAddress &peer, QObject *parent = nullptr);
    ~WsClient() override;

    quint64 id() const { return m_id; }
    QHostAddress peerAddress() const { return m_peer; }

    void sendTextMessage(const QString &text);
    // Dropped while the client has too much unread.
    void sendPush(const QString &text);
    void ping();
    void close(int code, const QString &reason);
    void abort();

private:
    WsNetworkSide *m_side;
    quint64 m_id;
    QHostAddress m_peer;
};

} // namespace rigvane
