#pragma once

#include "race/control/pendingreplies.h"
#include "race/control/raceclocks.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>

class QTimer;
class QWebSocket;

namespace rigvane {

// The WebSocket a lap timer reaches its lap bridge on: one socket at a time (whatever an old
// one still says is dropped), the time the bridge was last heard, a check every second for
// silence, and the commands waiting for their acknowledgement. What the bridge's messages mean
// is the lap timer's.
class LapBridgeSocket : public QObject
{
    Q_OBJECT

public:
    using Callback = std::function<void(bool ok, const QString &message)>;

    static constexpr int WatchdogMs = 1000;
    static constexpr int AnswerMs = 4000;
    static constexpr qint64 MaxMessageBytes = 1024 * 1024;

    LapBridgeSocket(RaceClocks clocks, QObject *parent);

    // Closes any socket before and opens ws://address/ws.
    void open(const QString &address);
    // Every command still waiting hears that the bridge disconnected.
    void close();
    bool isOpen() const { return m_socket != nullptr; }
    qint64 silentMs() const;
    // Sends command with the next id; done hears the bridge's acknowledgement, or that it
    // did not come within AnswerMs.
    void send(QJsonObject command, Callback done);
    // The bridge acknowledged command id.
    void acknowledge(int id, bool ok, const QString &error);

Q_SIGNALS:
    void connected();
    void errorOccurred(const QString &errorString);
    void disconnected();
    void textReceived(const QString &text);
    // Every WatchdogMs while open: time to check the silence.
    void checkDue();

private:
    RaceClocks m_clocks;
    QWebSocket *m_socket = nullptr;
    QTimer *m_watchdog = nullptr;
    qint64 m_heardMs = 0;
    PendingReplies<int, Callback> m_commands{this}; // by command id
    int m_nextId = 1;
};

} // namespace rigvane
