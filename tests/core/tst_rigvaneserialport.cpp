/*
 * Runs RigvaneSerialPort against a pseudo-terminal whose far end is a FakeTransmitter or a
 * FakeReceiverConsole, so opening, traffic, hang-up and waiting for a busy device go through a
 * real QSerialPort. SerialPortRecorder keeps the port's signals as strings in one list, and
 * comparing that list checks content and order together. Tests of a busy device hold it with a
 * second QSerialPort and change the situation from timers. Those timers can fire only because
 * open() keeps the event loop running while it waits, and that is also why close(), a second
 * open() or the owner's destruction can happen in the middle of it.
 */
#include "core/rigvaneserialport.h"
#include "fakereceiverconsole.h"
#include "fakeserialportlister.h"
#include "faketransmitter.h"
#include "logcapture.h"
#include "serialportrecorder.h"
#include "testmain.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QSerialPort>
#include <QTimer>

#include <memory>

using cadreltest::FakeReceiverConsole;
using cadreltest::FakeTransmitter;
using rigvane::RigvaneSerialPort;

class TestRigvaneSerialPort : public QObject
{
    Q_OBJECT

private:
    static constexpr int Baud = 115200;

    // Sends the frames every 7 ms as the transmit tick does, for as long as it lives.
    struct FrameTicker
    {
        // Keeps a bare pointer to the port, so the ticker must be destroyed before the port is.
        FrameTicker(RigvaneSerialPort *port)
        {
            timer.setInterval(7);
            // The timer is also the context object, so the connection ends with the ticker and the
            // captured this cannot be used afterwards.
            QObject::connect(&timer, &QTimer::timeout, &timer, [this, port] {
                FakeTransmitter::Channels ch {};
                ch.fill(992);
                // Channel 0 climbs from 172 to 1771 and starts over, so neighbouring frames differ
                // while the other channels rest at 992.
                ch[0] = 172 + (sent++ % 1600);
                port->write(FakeTransmitter::buildRcChannelsFrame(ch));
            });
            timer.start();
        }
        QTimer timer;
        int sent = 0;
    };

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row.
    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
    }

    void open_setsEightNOneAndReportsOnlySuccess()
    {
        FakeTransmitter tx;
        QVERIFY2(tx.open(), qPrintable(tx.errorString()));
        cadreltest::LogCapture log;
        RigvaneSerialPort port;
        SerialPortRecorder rec(&port);

        // A pty has no modem lines: switching DTR and RTS on fails there and must stay quiet.
        QVERIFY(port.open(tx.portName(), 420000));
        // The name is announced before the connected state, so a receiver of "connected:true" can
        // already read portName().
        QCOMPARE(rec.signals_, (QStringList{"name:" + tx.portName(), "connected:true"}));
        QVERIFY(port.isConnected());
        QCOMPARE(port.portName(), tx.portName());
        QCOMPARE(port.property("connected").toBool(), true);
        // A first-try success is not logged; the line with the attempt number belongs to opens
        // that had to retry, as in the busy test below.
        QVERIFY(log.matching(QStringLiteral("succeeded on attempt")).isEmpty());

        // Looks at the settings of the real device object, which works because that object is a
        // QObject child of the port.
        const auto *serial = port.findChild<QSerialPort *>();
        QVERIFY(serial);
        QCOMPARE(serial->baudRate(QSerialPort::Input), 420000);
        QCOMPARE(serial->baudRate(QSerialPort::Output), 420000);
        QCOMPARE(serial->dataBits(), QSerialPort::Data8);
        QCOMPARE(serial->parity(), QSerialPort::NoParity);
        QCOMPARE(serial->stopBits(), QSerialPort::OneStop);
        QCOMPARE(serial->flowControl(), QSerialPort::NoFlowControl);
    }

    void data_travelsBothWaysInOrder()
    {
        FakeTransmitter tx;
        QVERIFY(tx.open());
        tx.setReply("CFGMODE ON", {"CFGMODE ACTIVE"});
        RigvaneSerialPort port;
        SerialPortRecorder rec(&port);
        QVERIFY(port.open(tx.portName(), Baud));

        QVector<FakeTransmitter::Channels> sent;
        QCOMPARE(port.write("START\n"), qint64(6));
        for (int i = 0; i < 20; ++i) {
            FakeTransmitter::Channels ch {};
            // The modulo keeps the values within 0 to 2047 and makes them differ between channels
            // and frames: i = 1, k = 15 gives 97 + 1965 = 2062, which wraps to 14.
            for (int k = 0; k < 16; ++k)
                ch[size_t(k)] = (i * 97 + k * 131) % 2048;
            sent.append(ch);
            QCOMPARE(port.write(FakeTransmitter::buildRcChannelsFrame(ch)), qint64(26));
        }
        QCOMPARE(port.write("CFGMODE ON\n"), qint64(11));
        // This line was written last and the stream keeps its order, so once it has arrived the
        // frames before it have too and can be checked without another wait.
        QVERIFY(tx.waitForLine("CFGMODE ON"));
        QCOMPARE(tx.linesReceived(), (QList<QByteArray>{"START", "CFGMODE ON"}));
        const auto frames = tx.rcFrames();
        QCOMPARE(frames.size(), sent.size());
        for (int i = 0; i < sent.size(); ++i)
            QCOMPARE(frames[i].channels, sent[i]);
        // Text lines before and after the frames must not be taken for damaged frames.
        QCOMPARE(tx.badFrameCount(), 0);

        // Telemetry, the scripted reply, text and a block large enough to need many reads.
        QByteArray expected = QByteArrayLiteral("CFGMODE ACTIVE\r\n");
        QByteArray linkStats = FakeTransmitter::buildFrame(0xEA, 0x14, QByteArray::fromHex("5a0064020100000a1403"));
        QVERIFY(tx.sendBytes(linkStats));
        QVERIFY(tx.sendLine("OK"));
        QByteArray block;
        // The pattern repeats after 251 bytes, which does not divide the usual buffer sizes.
        // Losing 4096 bytes, for example, would shift the rest by 80 places (4096 - 16 × 251), so
        // the comparison would notice. The values also include zero bytes, which must not end a
        // chunk early.
        for (int i = 0; i < 40000; ++i)
            block.append(char(i * 7 % 251));
        QVERIFY(tx.sendBytes(block));
        expected += linkStats + QByteArrayLiteral("OK\r\n") + block;
        // Waits on the size alone, as comparing 40000 bytes of content is only useful once they
        // are all there.
        QTRY_COMPARE_WITH_TIMEOUT(rec.received.size(), expected.size(), 5000);
        QCOMPARE(rec.received, expected);
        QCOMPARE(rec.emptyChunks, 0);
        QVERIFY(rec.errors().isEmpty());
    }

    void data_arrivesWhileAReceiverHoldsTheLoop()
    {
        // A handler that runs a local event loop (as a busy open does) keeps the port's own
        // notification from firing again; the poll still delivers what comes meanwhile.
        FakeReceiverConsole rx;
        QVERIFY(rx.open());
        RigvaneSerialPort port;
        QByteArray received;
        QByteArray seenInsideHandler;
        bool inside = false;
        // Connected before open() so that the first bytes cannot be missed. The handler is entered
        // a second time from its own event loop, and the inside flag tells the two levels apart.
        connect(&port, &RigvaneSerialPort::dataReceived, &port, [&](const QByteArray &data) {
            received += data;
            // The nested call only records; starting another loop here would stack one wait on the
            // other.
            if (inside) {
                seenInsideHandler += data;
                return;
            }
            if (!data.startsWith("FIRST"))
                return;
            inside = true;
            // Sent while the outer dataReceived call is still on the stack, which is the situation
            // under test.
            rx.sendLine("SECOND");
            QEventLoop loop;
            QTimer::singleShot(300, &loop, &QEventLoop::quit);
            loop.exec();
            inside = false;
        });
        QVERIFY(port.open(rx.portName(), Baud));
        QVERIFY(rx.sendLine("FIRST"));
        QTRY_COMPARE_WITH_TIMEOUT(received, QByteArrayLiteral("FIRST\r\nSECOND\r\n"), 3000);
        // The total alone would also match if SECOND were delivered after the handler had
        // returned. This check proves that it came during the nested loop.
        QCOMPARE(seenInsideHandler, QByteArrayLiteral("SECOND\r\n"));
    }

    void closedPort_writeFailsAndCloseIsSilent()
    {
        FakeReceiverConsole rx;
        QVERIFY(rx.open());
        RigvaneSerialPort port;
        SerialPortRecorder rec(&port);
        // A port that was not opened yet reports -1, not 0, so callers can tell failure from an
        // empty write.
        QCOMPARE(port.write("VER\n"), qint64(-1));
        port.close();
        QVERIFY(rec.signals_.isEmpty());

        QVERIFY(port.open(rx.portName(), Baud));
        port.close();
        // The second close finds nothing open and must add no signals, so the list below holds a
        // single closing pair.
        port.close();
        QCOMPARE(rec.signals_, (QStringList{"name:" + rx.portName(), "connected:true", "name:", "connected:false"}));
        QCOMPARE(port.write("VER\n"), qint64(-1));
        QVERIFY(port.portName().isEmpty());
        QVERIFY(!port.isConnected());
        // Neither refused write may be kept and sent later, when the port is open.
        QVERIFY(rx.linesReceived().isEmpty());
    }

    void open_ofTheOpenPortClosesItFirst()
    {
        FakeTransmitter tx;
        QVERIFY(tx.open());
        FakeReceiverConsole rx;
        QVERIFY(rx.open());
        RigvaneSerialPort port;
        SerialPortRecorder rec(&port);
        QVERIFY(port.open(tx.portName(), Baud));
        // Opening the same name again is not skipped as already done: it closes and reopens, with
        // the full set of signals.
        QVERIFY(port.open(tx.portName(), Baud));
        QVERIFY(port.open(rx.portName(), Baud));
        const QString txName = "name:" + tx.portName();
        // Ten signals: one pair for the first open, then a closing pair and an opening pair for
        // each of the two that follow. The closing pair comes first, so receivers do not see two
        // ports connected at once.
        QCOMPARE(rec.signals_, (QStringList{txName, "connected:true", "name:", "connected:false", txName,
                                            "connected:true", "name:", "connected:false",
                                            "name:" + rx.portName(), "connected:true"}));
        QCOMPARE(port.write("LED_COMMIT\n"), qint64(11));
        QVERIFY(rx.waitForLine("LED_COMMIT"));
        // After the switch nothing may still go to the earlier port.
        QVERIFY(tx.linesReceived().isEmpty());
    }

    void missingDevice_failsAtOnceWithTheSystemText()
    {
        // Unique per process: QSerialPort locks the name before it looks for the device, so
        // parallel runs trying one name would find each other busy.
        const QString name = QStringLiteral("/dev/ttyCADRELmissing%1").arg(QCoreApplication::applicationPid());
        // A plain QSerialPort supplies the text to expect, since the wording depends on the system
        // and its language.
        QSerialPort bare(name);
        QVERIFY(!bare.open(QIODevice::ReadWrite));
        const QString systemText = bare.errorString();

        cadreltest::LogCapture log;
        RigvaneSerialPort port;
        SerialPortRecorder rec(&port);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!port.open(name, Baud));
        // A single wait between attempts is 250 ms, so staying below 200 ms shows that there was
        // no retry.
        QVERIFY2(clock.elapsed() < 200, qPrintable(QString::number(clock.elapsed())));
        // The state did not change, so neither the name nor the connected signal may appear, only
        // the error.
        QCOMPARE(rec.signals_, QStringList{"error:" + systemText});
        QVERIFY(port.portName().isEmpty());
        QVERIFY(log.matching(QStringLiteral("attempt")).isEmpty());
    }

    void badBaudRate_failsWithoutRetries_data()
    {
        QTest::addColumn<int>("baud");
        QTest::newRow("zero") << 0;
        QTest::newRow("negative") << -115200;
    }

    void badBaudRate_failsWithoutRetries()
    {
        QFETCH(int, baud);
        FakeTransmitter tx;
        QVERIFY(tx.open());
        RigvaneSerialPort port;
        // Opening with a good rate first shows that the device itself is usable, which leaves the
        // rate as the only reason for the failure below.
        QVERIFY(port.open(tx.portName(), Baud));
        port.close();
        // Attached only now, so the signals of the successful open and close are not in the list.
        SerialPortRecorder rec(&port);
        QVERIFY(!port.open(tx.portName(), baud));
        QVERIFY(!port.isConnected());
        // One error with the port's own text, and not the busy text after six seconds.
        QCOMPARE(rec.signals_.size(), 1);
        QVERIFY(rec.signals_[0].size() > int(qstrlen("error:")));
        QVERIFY(!rec.signals_[0].contains(QStringLiteral("stayed busy")));
        // Equal lists mean that the one signal was an error and that no name or connected signal
        // slipped out before the rate was refused.
        QVERIFY(rec.errors() == rec.signals_);
    }

    void hangUp_closesOnceThenReports_data()
    {
        QTest::addColumn<bool>("transmitting");
        QTest::newRow("idle") << false;
        // With writes going on, the loss can show up while sending as well as while waiting for
        // data, and must still be reported once.
        QTest::newRow("frames every 7 ms") << true;
    }

    void hangUp_closesOnceThenReports()
    {
        QFETCH(bool, transmitting);
        FakeTransmitter tx;
        QVERIFY(tx.open());
        RigvaneSerialPort port;
        SerialPortRecorder rec(&port);
        QVERIFY(port.open(tx.portName(), Baud));
        // Declared after the port, so it is destroyed first and cannot write to a dead port, even
        // when a failed check leaves the function early.
        std::unique_ptr<FrameTicker> ticker;
        if (transmitting) {
            ticker = std::make_unique<FrameTicker>(&port);
            // Makes sure that frames really flow before the line is cut.
            QVERIFY(tx.waitForRcFrames(5));
        }
        // Drops the two signals of the open, so that the count below covers the hang-up alone.
        rec.signals_.clear();

        tx.close();
        QTRY_VERIFY_WITH_TIMEOUT(!rec.errors().isEmpty(), 2000);
        // The line keeps reporting errors until it is closed: give a flood time to show.
        QTest::qWait(150);
        // The error comes last: whoever handles it finds the port already closed and may call
        // open() from there.
        QCOMPARE(rec.signals_.size(), 3);
        QCOMPARE(rec.signals_.mid(0, 2), (QStringList{"name:", "connected:false"}));
        QVERIFY(rec.signals_[2].startsWith("error:"));
        QVERIFY(rec.signals_[2].size() > int(qstrlen("error:")));
        QVERIFY(!port.isConnected());
        QVERIFY(port.portName().isEmpty());
        QCOMPARE(port.write("STOP\n"), qint64(-1));
    }

    void busyPort_opensOnTheAttemptAfterItFrees()
    {
        FakeReceiverConsole rx;
        QVERIFY(rx.open());
        // Another program holds the port: QSerialPort's lock file makes it busy even for root.
        auto holder = std::make_unique<QSerialPort>(rx.portName());
        QVERIFY(holder->open(QIODevice::ReadWrite));

        cadreltest::LogCapture log;
        RigvaneSerialPort port;
        SerialPortRecorder rec(&port);
        // It lets go during the wait after the fourth failure, about one second in.
        QTimer release;
        // Polls the log every 5 ms, far shorter than the 250 ms wait, so the device is freed well
        // before attempt 5.
        release.setInterval(5);
        connect(&release, &QTimer::timeout, &release, [&] {
            if (holder && log.matching(QStringLiteral("attempt 4 failed:")).size() == 1)
                holder.reset();
        });
        release.start();

        QElapsedTimer clock;
        clock.start();
        QVERIFY(port.open(rx.portName(), Baud));
        const qint64 took = clock.elapsed();
        // Four waits of 250 ms come before the fifth attempt, about 1000 ms; the lower limit
        // leaves 100 ms for timer tolerance.
        QVERIFY2(took >= 900 && took < 3000, qPrintable(QString::number(took)));
        QVERIFY(!holder);
        QCOMPARE(log.matching(QStringLiteral("failed:")).size(), 4);
        QCOMPARE(log.matching(QStringLiteral("succeeded on attempt")),
                 QStringList{"Serial open " + rx.portName() + " succeeded on attempt 5"});
        // Failed attempts show only in the log. Receivers of the signals see an ordinary open.
        QCOMPARE(rec.signals_, (QStringList{"name:" + rx.portName(), "connected:true"}));
        QCOMPARE(port.write("VER\n"), qint64(4));
        QVERIFY(rx.waitForLine("VER"));
    }

    void busyWait_secondOpenReturnsFalseAtOnce()
    {
        FakeReceiverConsole rx;
        QVERIFY(rx.open());
        FakeTransmitter tx;
        QVERIFY(tx.open());
        auto holder = std::make_unique<QSerialPort>(rx.portName());
        QVERIFY(holder->open(QIODevice::ReadWrite));

        RigvaneSerialPort port;
        SerialPortRecorder rec(&port);
        int nestedCalls = 0;
        qint64 longestNestedMs = 0;
        QStringList signalsDuringNested;
        // A failing QVERIFY in here leaves only the lambda, before the counter goes up, so the
        // count checked after the outer open also catches a nested call that stopped early.
        auto nestedOpen = [&](const QString &name) {
            QElapsedTimer t;
            t.start();
            // Remembers the length of the list, so that signals added by the nested call can be
            // told from earlier ones.
            const int before = int(rec.signals_.size());
            QVERIFY(!port.open(name, Baud));
            longestNestedMs = qMax(longestNestedMs, t.elapsed());
            signalsDuringNested += rec.signals_.mid(before);
            ++nestedCalls;
        };
        QTimer::singleShot(100, &port, [&] { nestedOpen(rx.portName()); });
        // This device is free, yet the call must be refused too: what counts is that an open is
        // under way, not which name is asked for.
        QTimer::singleShot(200, &port, [&] { nestedOpen(tx.portName()); });
        // Falls between the attempts at about 250 ms and 500 ms, so the outer open succeeds on its
        // third try, after both nested calls.
        QTimer::singleShot(400, &port, [&] { holder.reset(); });

        QVERIFY(port.open(rx.portName(), Baud));
        QCOMPARE(nestedCalls, 2);
        QVERIFY2(longestNestedMs < 50, qPrintable(QString::number(longestNestedMs)));
        QVERIFY(signalsDuringNested.isEmpty());
        // The refused calls must not disturb the outer open, which ends with its usual pair of
        // signals.
        QCOMPARE(rec.signals_, (QStringList{"name:" + rx.portName(), "connected:true"}));
        QVERIFY(tx.linesReceived().isEmpty());
    }

    void busyWait_closeCancelsTheOpen()
    {
        FakeTransmitter tx;
        QVERIFY(tx.open());
        QSerialPort holder(tx.portName());
        QVERIFY(holder.open(QIODevice::ReadWrite));

        RigvaneSerialPort port;
        SerialPortRecorder rec(&port);
        // Strikes in the middle of the second wait, with the next attempt due at about 500 ms.
        QTimer::singleShot(300, &port, [&] { port.close(); });
        // Were the open still going, it would succeed here, behind the back of whoever closed.
        QTimer::singleShot(400, &holder, [&] { holder.close(); });
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!port.open(tx.portName(), Baud));
        // Less than 400 ms means that close() ends the wait itself; an open that noticed it only
        // at the next attempt would take about 500 ms.
        QVERIFY2(clock.elapsed() < 400, qPrintable(QString::number(clock.elapsed())));
        // A cancelled open is not an error: the caller learns of it from the return value alone.
        QVERIFY(rec.signals_.isEmpty());
        QVERIFY(!port.isConnected());
        // Runs the loop until about 600 ms, past the release of the device and the time of the
        // next attempt, so a leftover retry would show.
        QTest::qWait(300);
        QVERIFY(!port.isConnected());
        QVERIFY(rec.signals_.isEmpty());
    }

    void busyWait_ownerDestroyedMeanwhile()
    {
        FakeTransmitter tx;
        QVERIFY(tx.open());
        QSerialPort holder(tx.portName());
        QVERIFY(holder.open(QIODevice::ReadWrite));

        auto *owner = new QObject;
        // The guarded pointer becomes null when the owner deletes its child, so the test can check
        // it without touching freed memory.
        QPointer<RigvaneSerialPort> port = new RigvaneSerialPort(owner);
        bool destroyedSeen = false;
        connect(port, &QObject::destroyed, &holder, [&] { destroyedSeen = true; });
        // The holder is the context because it outlives the port. The deletion happens while
        // open() is still on the stack, so open() must return without using its members again.
        QTimer::singleShot(300, &holder, [&] { delete owner; });
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!port->open(tx.portName(), Baud));
        QVERIFY(destroyedSeen);
        QVERIFY(!port);
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    }

    void availablePorts_comeFromTheInstalledList()
    {
        FakeTransmitter tx;
        QVERIFY(tx.open());
        {
            // The inner block sets how long the fake list is installed; its end brings back the
            // system's list, which the loop below relies on.
            cadreltest::FakeSerialPortLister lister;
            lister.addPort(tx.portName(), QStringLiteral("VEQ Transmitter"), 0x0483, 0x5740);
            lister.addPort(QStringLiteral("/dev/ttyCADREL9"));
            const auto ports = RigvaneSerialPort::availablePorts();
            QCOMPARE(ports.size(), 2);
            QCOMPARE(ports[0].portName, tx.portName());
            QCOMPARE(ports[0].description, QStringLiteral("VEQ Transmitter"));
            QCOMPARE(ports[0].vendorId, quint16(0x0483));
            QCOMPARE(ports[0].productId, quint16(0x5740));
            QCOMPARE(ports[1].portName, QStringLiteral("/dev/ttyCADREL9"));
            QCOMPARE(ports[1].vendorId, quint16(0));
            // Removal shows at the next call, so availablePorts() asks the lister afresh and keeps
            // no copy.
            lister.removePort(tx.portName());
            QCOMPARE(RigvaneSerialPort::availablePorts().size(), 1);
        }
        // The system's list is back, and it never shows a pseudo-terminal.
        for (const auto &p : RigvaneSerialPort::availablePorts())
            QVERIFY(p.portName != tx.portName() && p.portName != QStringLiteral("/dev/ttyCADREL9"));
    }
};

// The moc file has to be included below because the Q_OBJECT class is defined in a .cpp and not in
// a header.
CADREL_TEST_GUILESS_MAIN(TestRigvaneSerialPort)
#include "tst_rigvaneserialport.moc"
