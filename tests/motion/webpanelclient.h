#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QTest>

namespace motiontest {

// One HTTP answer as it came off the wire.
struct HttpAnswer
{
    QByteArray raw;
    int code = 0;
    QByteArray head;   // status line and header fields, without the blank line
    QByteArray body;

    static HttpAnswer parse(const QByteArray &raw)
    {
        HttpAnswer a;
        a.raw = raw;
        const qsizetype end = raw.indexOf("\r\n\r\n");
        if (end < 0)
            return a;
        a.head = raw.left(end);
        a.body = raw.mid(end + 4);
        const QList<QByteArray> status = a.head.left(a.head.indexOf("\r\n")).split(' ');
        if (status.size() >= 2)
            a.code = status.at(1).toInt();
        return a;
    }
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// A raw client for what curl does not send: the panel runs on this thread, so every wait
// spins the event loop instead of blocking.
class RawClient
{
public:
    // From a loopback address of the test's choosing (127.0.0.2 …) when one is given, so the
    // server sees several peers.
    bool connectTo(quint16 port, const QHostAddress &from = QHostAddress())
    {
        if (!from.isNull() && !m_socket.bind(from))
            return false;
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        return QTest::qWaitFor([&] { return m_socket.state() == QAbstractSocket::ConnectedState; },
                               3000);
    }
    void send(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        m_socket.flush();
    }
    // Everything until the panel closes the connection.
    QByteArray readUntilClosed(int timeoutMs = 3000)
    {
        (void)QTest::qWaitFor([&] {
            m_received += m_socket.readAll();
            return m_socket.state() == QAbstractSocket::UnconnectedState;
        }, timeoutMs);
        m_received += m_socket.readAll();
        return m_received;
    }
    bool isClosed() const { return m_socket.state() == QAbstractSocket::UnconnectedState; }
    QTcpSocket &socket() { return m_socket; }

private:
    QTcpSocket m_socket;
    QByteArray m_received;
};

inline QByteArray requestHead(const QByteArray &method, const QByteArray &target, quint16 port,
                              const QByteArray &extraHeaders = QByteArray())
{
    return method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
        + "\r\n" + extraHeaders + "\r\n";
}

inline HttpAnswer rawRequest(quint16 port, const QByteArray &bytes)
{
    RawClient client;
    if (!client.connectTo(port))
        return HttpAnswer();
    client.send(bytes);
    return HttpAnswer::parse(client.readUntilClosed());
}

inline HttpAnswer rawGet(quint16 port, const QByteArray &target)
{
    return rawRequest(port, requestHead("GET", target, port));
}

inline QString curlPath()
{
    return QStandardPaths::findExecutable(QStringLiteral("curl"));
}

// Debian's curl as an independent client: "-i" keeps the head exactly as the panel wrote it.
inline HttpAnswer curl(quint16 port, const QString &method, const QString &target)
{
    QProcess process;
    QStringList args = {QStringLiteral("-s"), QStringLiteral("-i"), QStringLiteral("--max-time"),
                        QStringLiteral("5")};
    if (method != QLatin1String("GET"))
        args << QStringLiteral("-X") << method;
    args << QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(target);
    process.start(curlPath(), args);
    (void)QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 8000);
    return HttpAnswer::parse(process.readAllStandardOutput());
}

} // namespace motiontest
