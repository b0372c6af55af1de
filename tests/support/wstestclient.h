#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QWebSocket;

namespace cadreltest {

// A phone app in a test: a real QWebSocket client that records every message in arrival order.
//   open(port[, origin])      connect to ws://127.0.0.1:port; false when refused or timed out
//   request(event, data)      send a request and wait for its reply (the first message with
//                             that "event", or an "error"); pushes that came first stay recorded
//   subscribe(names)          action_subscribe and wait for its reply
//   messages() / pushes()     everything received / only the "event_…" and other pushes seen
class WsTestClient : public QObject
{
    Q_OBJECT

public:
    explicit WsTestClient(QObject *parent = nullptr);
    ~WsTestClient() override;

    bool open(quint16 port, const QString &origin = QString());
    QWebSocket *socket() const { return m_socket.get(); }

    QJsonObject request(const QString &event, const QJsonObject &data = QJsonObject(),
                        int timeoutMs = 3000);
    bool subscribe(const QStringList &events);

    QList<QJsonObject> messages() const { return m_messages; }
    // The events of the messages received since the mark, in order.
    QStringList eventsSince(int mark) const;
    int mark() const { return int(m_messages.size()); }
    void clear() { m_messages.clear(); }

private:
    std::unique_ptr<QWebSocket> m_socket;
    QList<QJsonObject> m_messages;
};

} // namespace cadreltest
