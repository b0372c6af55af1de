/*
 * Checks how RigvaneSerialPort::open() gives up on a device that stays locked: it must use up its
 * attempts, log each failure and then emit one error and nothing else.
 */
#include "core/rigvaneserialport.h"
#include "faketransmitter.h"
#include "logcapture.h"
#include "serialportrecorder.h"
#include "testmain.h"

#include <QElapsedTimer>
#include <QSerialPort>

using rigvane::RigvaneSerialPort;

// A port that never frees itself takes the whole six seconds of attempts, hence a test of its own.
class TestRigvaneSerialPortBusy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
    }

    void busyThroughout_givesUpWithTheBusyText()
    {
        cadreltest::FakeTransmitter tx;
        QVERIFY(tx.open());
        QSerialPort holder(tx.portName());
        QVERIFY(holder.open(QIODevice::ReadWrite));
        // With the holder in place, this probe shows that the lock really reads as a permission
        // error, and supplies the system's own text for the checks below.
        QSerialPort probe(tx.portName());
        QVERIFY(!probe.open(QIODevice::ReadWrite));
        QCOMPARE(probe.error(), QSerialPort::PermissionError);
        const QString systemText = probe.errorString();

        cadreltest::LogCapture log;
        RigvaneSerialPort port;
        SerialPortRecorder rec(&port);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!port.open(tx.portName(), 115200));
        // The 23 waits add up to at least 5750 ms; the wide upper limit allows for slow machines.
        const qint64 took = clock.elapsed();

        // 24 attempts with 23 waits of 250 ms between them.
        QVERIFY2(took >= 23 * 250 && took < 12000, qPrintable(QString::number(took)));
        QCOMPARE(log.matching(QStringLiteral("failed:")).size(), 24);
        QCOMPARE(log.matching(QStringLiteral("attempt 24 failed: ") + systemText).size(), 1);
        // Only the final failure is signalled, with the port name in front of the system text; the
        // other 23 stay in the log.
        QCOMPARE(rec.signals_,
                 QStringList{"error:" + tx.portName() + ": " + systemText
                             + " stayed busy — it may be in use by another application, or the transmitter "
                               "is still starting up. Wait a few seconds and try again."});
        QVERIFY(!port.isConnected());
        QVERIFY(port.portName().isEmpty());
        QVERIFY(tx.linesReceived().isEmpty());
    }
};

CADREL_TEST_GUILESS_MAIN(TestRigvaneSerialPortBusy)
#include "tst_rigvaneserialportbusy.moc"
