#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

class QUdpSocket;

namespace rigvane {

// Answers multicast DNS queries for one host name under ".local" with an A record carrying
// this PC's IPv4 address, so the phone app can find the PC by name. Minimal on purpose: it
// never announces, probes or defends the name.
class MdnsResponder : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 Port = 5353;

    explicit MdnsResponder(const QString &hostName, QObject *parent = nullptr);
    ~MdnsResponder() override;

    bool start();
    void stop();
    bool isStarted() const { return m_socket != nullptr; }

    QByteArray encodedName() const { return m_encodedName; }
    // The answer to a query with this id for the given address.
    QByteArray buildAnswer(quint16 queryId, const QHostAddress &address) const;
    // The datagrams a query asks for, one per matching question (empty when none). Every read
    // is checked against the datagram's length first.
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
};

} // namespace rigvane
