// The port writer against a descriptor whose kernel queue can be seen (a socket answers the
// same query a serial port does) but not dropped, as a device that has a frame in flight:
// frames that cannot go wait here, only the newest of them, and text keeps its order.
#include "core/portwriter.h"
#include "testmain.h"

#include <QElapsedTimer>
#include <QObject>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

using rigvane::PortWriter;

namespace {

// A frame the size of an RC channels frame, filled with one byte.
QByteArray frame(char fill)
{
    return QByteArray(26, fill);
}

// Everything the device end has waiting.
QByteArray readAll(int fd)
{
    QByteArray out;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        out.append(buf, qsizetype(n));
    return out;
}

} // namespace

class TestPortWriter : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
        int pair[2] = {-1, -1};
        QVERIFY(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair) == 0);
        m_port = pair[0];
        m_device = pair[1];
    }

    void cleanup()
    {
        if (m_device >= 0)
            ::close(m_device);
        m_device = -1;
        m_port = -1; // the writer closes its own
    }

    // The device reads nothing while frames and a line are written; when it reads, it gets
    // the frame already in the kernel, the line, and then the newest frame: none between.
    void deviceNotReading_keepsTheNewestFrameAndEveryLine()
    {
        PortWriter writer;
        writer.setFramePeriodMs(0);
        writer.attach(m_port);
        QCOMPARE(writer.write(frame('1'), true), 26);
        for (char c : {'2', '3'})
            writer.write(frame(c), true);
        QVERIFY(writer.hasPending());
        writer.write(QByteArrayLiteral("CFGMODE ON\n"), false);
        writer.write(frame('4'), true);
        writer.write(QByteArrayLiteral("STOP\n"), false);
        // The line went behind the frame in flight; the newest frame waits for the kernel.
        QCOMPARE(readAll(m_device), frame('1') + "CFGMODE ON\n");
        QVERIFY(writer.hasPending());
        QVERIFY(writer.flush());
        QCOMPARE(readAll(m_device), frame('4') + "STOP\n");
    }

    // Draining waits for the device to take everything, and for no longer than it is given.
    void drain_waitsForTheDeviceWithinItsBound()
    {
        PortWriter writer;
        writer.attach(m_port);
        writer.write(QByteArrayLiteral("STOP\n"), false);
        QElapsedTimer waited;
        waited.start();
        QVERIFY(!writer.drain(40));
        QVERIFY2(waited.elapsed() >= 40 && waited.elapsed() < 1000,
                 qPrintable(QString::number(waited.elapsed())));
        QCOMPARE(readAll(m_device), QByteArrayLiteral("STOP\n"));
        QVERIFY(writer.drain(40));
    }

    // A test that steps the loop by hand reads every frame in turn.
    void keepEveryFrame_writesThemAllInOrder()
    {
        PortWriter writer;
        writer.setKeepEveryFrame(true);
        writer.attach(m_port);
        for (char c : {'a', 'b', 'c'})
            writer.write(frame(c), true);
        QCOMPARE(readAll(m_device), frame('a') + frame('b') + frame('c'));
    }

private:
    int m_port = -1;
    int m_device = -1;
};

CADREL_TEST_GUILESS_MAIN(TestPortWriter)
#include "tst_portwriter.moc"
