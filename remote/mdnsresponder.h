#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QUdpSocket;

namespace rigvane {

// Answers multicast DNS queries for one host name under ".local" with an A record carrying
// this PC's IPv4 address, so the phone app can find the PC by name. Minimal on purpose: it
// never announces, probes or defends the name. Each matching question of a query gets its
// answer; a record already multicast for another query within the second is not sent again,
// so no stream of queries can make it flood the LAN.
class MdnsResponder : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 Port = 5353;
    static constexpr qint64 MinRepeatMs = 1000;

    // Monotonic milliseconds; tests step their own.
    using Clock = std::function<qint64()>;

    explicit MdnsResponder(const QString &hostName, QObject *parent = nullptr);
    ~MdnsResponder() override;

    bool start();
    void stop();
    bool isStarted() const { return m_socket != nullptr; }
    void setClock(Clock clock);
    int answersSent() const { return m_answersSent; }

    QByteArray encodedName() const { return m_encodedName; }
    // The answer to a query with this id for the given address.
    QByteArray buildAnswer(quint16 queryId, const QHostAddress &address) const;
    // The answers a query asks for: one per matching question, none when no question asks.
    // Every read is checked against the datagram's length first.
    QList<QByteArray> answersFor(const QByteArray &datagram) const;
    // The first IPv4 address of the first up, running, non-loopback interface; none is null.
    static QHostAddress localIpv4();

public Q_SLOTS:
    void onReadyRead();

private:
    QString m_hostName;
    QByteArray m_fullName;
    QByteArray m_encodedName;
    QUdpSocket *m_socket = nullptr;
    Clock m_clock;
    QHostAddress m_lastAddress;   // the record last multicast, and when
    qint64 m_lastSentMs = 0;
    int m_answersSent = 0;
};

} // namespace rigvane
