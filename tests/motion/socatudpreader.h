#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <memory>

namespace cadreltest {

// A UDP listener outside this process: socat bound to 127.0.0.1 on a port, reporting the size
// of every datagram it reads. What it counts really crossed the loopback.
class SocatUdpReader
{
public:
    static bool available() { return !QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty(); }

    ~SocatUdpReader()
    {
        if (m_process) {
            m_process->kill();
            m_process->waitForFinished(2000);
        }
    }

    // True once socat listens on the port.
    bool start(quint16 port)
    {
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::SeparateChannels);
        m_process->start(QStringLiteral("socat"),
                         {QStringLiteral("-d"), QStringLiteral("-d"), QStringLiteral("-u"),
                          QStringLiteral("-x"),
                          QStringLiteral("UDP-RECV:%1,bind=127.0.0.1").arg(port),
                          QStringLiteral("OPEN:/dev/null")});
        if (!m_process->waitForStarted(3000))
            return false;
        // socat says so once the socket is bound and it waits for data.
        for (int i = 0; i < 100 && !read().contains("starting data transfer loop"); ++i)
            m_process->waitForReadyRead(50);
        return m_log.contains("starting data transfer loop");
    }

    // The size of each datagram read so far, in order.
    QList<int> sizes()
    {
        read();
        QList<int> found;
        static const QRegularExpression header(QStringLiteral("length=(\\d+) from="));
        auto it = header.globalMatch(QString::fromLatin1(m_log));
        while (it.hasNext())
            found << it.next().captured(1).toInt();
        return found;
    }

private:
    const QByteArray &read()
    {
        m_log += m_process->readAllStandardError();
        return m_log;
    }

    std::unique_ptr<QProcess> m_process;
    QByteArray m_log;
};

} // namespace cadreltest
