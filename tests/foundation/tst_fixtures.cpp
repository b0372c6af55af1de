/*
 * Tests the helpers that other tests build on: the isolated settings and folders, the pseudo
 * terminal, the message box answerer and the search for free ports. Each helper is set against the
 * real Qt class it serves, such as QSerialPort or QTcpServer, so a failure here points to the
 * harness and not to a feature. The tests share no state and can run in any order.
 */
#include "freeport.h"
#include "modalanswerer.h"
#include "ptypeer.h"
#include "testmain.h"

#include <QDir>
#include <QMessageBox>
#include <QSerialPort>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTimer>

// Shows that every shared fixture works before any feature relies on it.
class TestFixtures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Qt Test calls init() before each test function, so the check on warnings is set up
        // afresh every time.
        cadreltest::failOnUnexpectedWarnings();
    }

    void scope_pointsEverythingAtATemporaryFolder()
    {
        const QString tmp = QDir::tempPath();
        QVERIFY2(tmp.contains(QStringLiteral("cadrel-test-")), qPrintable(tmp));
        QVERIFY(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).startsWith(QDir::homePath()));
        QVERIFY(QDir::homePath().contains(QStringLiteral("cadrel-test-")));
        QSettings s;
        s.setValue(QStringLiteral("ui/theme"), QStringLiteral("dark"));
        s.sync();
        QVERIFY2(s.fileName().contains(QStringLiteral("cadrel-test-")), qPrintable(s.fileName()));
        QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Quennel"));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Quennel Cadrel"));
    }

    void pty_bytesReachThePeerAndBack()
    {
        cadreltest::PtyPeer peer;
        QVERIFY2(peer.open(), qPrintable(peer.errorString()));
        QSerialPort port(peer.devicePath());
        port.setBaudRate(115200);
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));

        const QByteArray out("START\n\xC8\x18\x16\x00\xFF", 10);
        QCOMPARE(port.write(out), qint64(out.size()));
        QVERIFY(peer.waitForBytes(out.size()));
        QCOMPARE(peer.received(), out);
        QVERIFY(!peer.chunks().isEmpty());

        QVERIFY(peer.write(QByteArrayLiteral("OK\r\n")));
        QByteArray in;
        // The reply may arrive in pieces, so each poll appends what is there until the four bytes
        // of "OK\r\n" are complete.
        QTRY_VERIFY_WITH_TIMEOUT((in += port.readAll()).size() >= 4, 2000);
        QCOMPARE(in, QByteArrayLiteral("OK\r\n"));
    }

    void pty_hangUpIsSeen()
    {
        cadreltest::PtyPeer peer;
        QVERIFY(peer.open());
        QSerialPort port(peer.devicePath());
        QVERIFY(port.open(QIODevice::ReadWrite));
        // On a pty a hang-up surfaces as a read error that repeats until the port is closed.
        QSerialPort::SerialPortError seen = QSerialPort::NoError;
        connect(&port, &QSerialPort::errorOccurred, &port, [&](QSerialPort::SerialPortError e) {
            // QSerialPort also emits this signal with NoError, which must not be taken for the
            // hang-up. Closing the port on the first real error stops the repeats.
            if (e == QSerialPort::NoError)
                return;
            seen = e;
            port.close();
        });
        peer.close();
        QTRY_VERIFY_WITH_TIMEOUT(seen != QSerialPort::NoError, 2000);
        QVERIFY(!port.isOpen());
    }

    void modal_messageBoxIsRecordedAndAnswered()
    {
        cadreltest::ModalAnswerer answerer;
        // The answer has to be queued beforehand, because question() blocks in its own event loop
        // until a button is pressed.
        answerer.answer(QStringLiteral("No"));
        const auto result = QMessageBox::question(nullptr, QStringLiteral("Delete Profile"),
                                                  QStringLiteral("Delete \"Track day\"?"));
        QCOMPARE(result, QMessageBox::No);
        QCOMPARE(answerer.pending(), 0);
        const auto seen = answerer.last();
        QCOMPARE(seen.title, QStringLiteral("Delete Profile"));
        QCOMPARE(seen.text, QStringLiteral("Delete \"Track day\"?"));
        QVERIFY(seen.buttons.contains(QStringLiteral("Yes")));
        QCOMPARE(seen.clicked, QStringLiteral("No"));
    }

    void freePort_canBeListenedOn()
    {
        // The number is only useful if the helper no longer holds the port itself, which listening
        // on it proves.
        const quint16 port = cadreltest::freeTcpPort();
        QVERIFY(port != 0);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, port));
        QVERIFY(cadreltest::freeUdpPort() != 0);
    }
};

CADREL_TEST_MAIN(TestFixtures)
#include "tst_fixtures.moc"
