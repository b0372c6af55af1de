/*
 * Runs a serial link against a scripted transmitter on a pseudo terminal. A bench joins the two
 * with a fake port list, a saved port name and a clock that moves only when a test adds to it.
 * Tests call the keepalive and reconnect handlers directly instead of waiting for their timers,
 * whereas received data and a lost port arrive through the event loop and are awaited with QTRY
 * macros or waitFor. The outcome is read from the link's state, counters and signals, and from
 * what the transmitter received.
 */
#include "core/crsfprotocol.h"
#include "core/transmitterlink.h"
#include "fakeserialportlister.h"
#include "faketransmitter.h"
#include "testmain.h"

#include <QCoreApplication>
#include <QDir>
#include <QObject>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

using cadreltest::FakeTransmitter;
using rigvane::TransmitterLink;

namespace {

// A link on a clock the test steps, to a scripted transmitter on a pty the port list shows.
struct LinkBench
{
    // Both callbacks capture this and read the members when called, so a change to nowMs or
    // savedPort reaches the link without a setter. The bench must therefore stay where it was
    // built. The serial number gives each bench its own device path.
    LinkBench()
    {
        transmitter.setLinkPath(
            QDir::temp().filePath(QStringLiteral("veq-link-%1").arg(++s_serial)));
        link = std::make_unique<TransmitterLink>(
            [this] { return nowMs; },
            [this] { return TransmitterLink::SavedPort{savedPort, 115200}; });
    }

    bool plugIn()
    {
        // The port is listed only once it is open, so a link that finds it in the list can also
        // open it.
        if (!transmitter.open())
            return false;
        ports.addPort(transmitter.portName(), QStringLiteral("VEQ Transmitter"));
        return true;
    }

    void unplug()
    {
        // Taken off the list before the hang-up, so that a reconnect cannot find the port that is
        // going away.
        ports.removePort(transmitter.portName());
        transmitter.close();
    }

    // Opens the link and remembers the port, as the profile does after a connect.
    bool connect()
    {
        if (!plugIn() || !link->open(transmitter.portName(), 115200))
            return false;
        // Set only after a successful open, since the link reads this name when it looks for a
        // port to reconnect to.
        savedPort = transmitter.portName();
        return true;
    }

    FakeTransmitter transmitter;
    cadreltest::FakeSerialPortLister ports;
    QString savedPort;
    qint64 nowMs = 50000;
    // Declared after the members its callbacks read, so it is destroyed before them.
    std::unique_ptr<TransmitterLink> link;
    static inline int s_serial = 0;
};

} // namespace

class TestTransmitterLink : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void timers_haveTheirNamesAndIntervals()
    {
        LinkBench bench;
        const QTimer *keepalive = bench.link->findChild<QTimer *>(QStringLiteral("keepaliveTimer"));
        const QTimer *reconnect = bench.link->findChild<QTimer *>(QStringLiteral("reconnectTimer"));
        QVERIFY(keepalive && reconnect);
        // The keepalive timer runs even with no port open; the reconnect timer waits for a
        // connection to be lost.
        QVERIFY(keepalive->isActive());
        QCOMPARE(keepalive->interval(), 1000);
        QVERIFY(!reconnect->isActive());
        QCOMPARE(reconnect->interval(), 1500);
    }

    void keepalive_afterTwoIdleSecondsOnly()
    {
        LinkBench bench;
        QVERIFY(bench.connect());
        // Idle time counts from the opening of the port: 1999 ms is too short, and one more
        // millisecond makes the two seconds.
        bench.nowMs += 1999;
        bench.link->onKeepaliveTimer();
        QCOMPARE(bench.link->writeCount(), 0);
        bench.nowMs += 1;
        bench.link->onKeepaliveTimer();
        QCOMPARE(bench.link->writeCount(), 1);
        // The keepalive is an empty line, a bare line end on the wire.
        QVERIFY(bench.transmitter.waitFor([&] { return bench.transmitter.linesReceived().count("") == 1; }));

        // A frame is traffic too; the keepalive and START stay out of the write log.
        bench.nowMs += 1500;
        QVERIFY(bench.link->writeFrame(FakeTransmitter::buildRcChannelsFrame({})) > 0);
        // 3000 ms after the keepalive but only 1500 after the frame, so nothing is sent and the
        // count stays at two.
        bench.nowMs += 1500;
        bench.link->onKeepaliveTimer();
        QCOMPARE(bench.link->writeCount(), 2);
        QVERIFY(bench.link->write(TransmitterLink::StartLine) > 0);
        QVERIFY(bench.link->write(TransmitterLink::StopLine) > 0);
        // Four kinds of write have gone out by now, yet only STOP is logged. Its 5 bytes include
        // the line end.
        const QStringList logged = bench.link->recentWritesText(0, LLONG_MAX);
        QCOMPARE(logged.size(), 1);
        QVERIFY(logged.first().endsWith(QLatin1String(" 5 bytes: STOP")));
        QVERIFY(bench.transmitter.waitForLine("STOP"));
        // Needs no wait of its own: bytes arrive in order, so the frame sent before STOP is
        // already there.
        QCOMPARE(bench.transmitter.rcFrames().size(), 1);
    }

    void guardedWrite_refusesWhileClosedAndUnsafeFrames()
    {
        LinkBench bench;
        // The return value tells the cases apart: -1 for a closed port, 0 for a refused frame, and
        // a positive number once something was written.
        QCOMPARE(bench.link->write("STOP\n"), -1);
        QVERIFY(bench.connect());
        // An extended frame whose bytes 7 and 8 read "-\n": an old receiver's "set model ID".
        const QByteArray unsafe =
            rigvane::CrsfProtocol::buildFrame(0x2D, 0x00, 0xEA, QByteArray("\x01\x02-\n", 4));
        QVERIFY(rigvane::CrsfProtocol::isUnsafeForOldReceiver(unsafe));
        const int before = bench.link->writeCount();
        const qsizetype logged = bench.link->recentWritesText(0, LLONG_MAX).size();
        // Has to be announced before the write that logs it, or the expected warning would count
        // as an unexpected one.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^\\*\\*\\* NOT SENT ")));
        QCOMPARE(bench.link->write(unsafe), 0);
        QCOMPARE(bench.link->writeCount(), before);
        QCOMPARE(bench.link->recentWritesText(0, LLONG_MAX).size(), logged);
        bench.link->close();
        QVERIFY(!bench.link->isConnected());
        QCOMPARE(bench.link->write("STOP\n"), -1);
        QCOMPARE(bench.link->writeFrame(FakeTransmitter::buildRcChannelsFrame({})), -1);
        // The refused frame must leave no trace on the wire either, not even a part of it.
        QVERIFY(bench.transmitter.bytesReceived().isEmpty());
    }

    void reconnect_followsTheScheduleAndGivesUp()
    {
        LinkBench bench;
        QVERIFY(bench.connect());
        QSignalSpy failed(bench.link.get(), &TransmitterLink::reconnectFailed);
        QSignalSpy opened(bench.link.get(), &TransmitterLink::opened);
        bench.unplug();
        // The link learns of the hang-up through the event loop, so the state has to be awaited
        // here.
        QTRY_VERIFY(!bench.link->isConnected());
        QVERIFY(bench.link->isReconnecting());
        QCOMPARE(bench.link->reconnectCountdown(), TransmitterLink::ReconnectTicks);
        // Not listed: the ticks only count down, and the twentieth gives up once.
        for (int i = 0; i < 19; ++i)
            bench.link->reconnectTick();
        QVERIFY(bench.link->isReconnecting());
        QCOMPARE(bench.link->reconnectCountdown(), 1);
        QVERIFY(failed.isEmpty());
        // The loop took the countdown from 20 to 1 without running the event loop, so the real
        // timer could not add a tick. At its interval of 1500 ms the twenty ticks last 30 seconds.
        bench.link->reconnectTick();
        QVERIFY(!bench.link->isReconnecting());
        QCOMPARE(failed.size(), 1);
        QVERIFY(opened.isEmpty());
    }

    void reconnect_opensTheSavedPortOnceListed()
    {
        LinkBench bench;
        QVERIFY(bench.connect());
        QSignalSpy opened(bench.link.get(), &TransmitterLink::opened);
        bench.unplug();
        QTRY_VERIFY(bench.link->isReconnecting());
        // While the port is not listed a tick opens nothing and the attempt goes on.
        bench.link->reconnectTick();
        QVERIFY(!bench.link->isConnected());
        QVERIFY(bench.plugIn());
        bench.link->reconnectTick();
        QVERIFY(bench.link->isConnected());
        QVERIFY(!bench.link->isReconnecting());
        QCOMPARE(opened.size(), 1);
        // The port has to come back under the name saved at the first connect, because that is the
        // one the link looks for.
        QCOMPARE(opened.at(0).at(0).toString(), bench.savedPort);
        QVERIFY(bench.link->write("START\n") > 0);
        QVERIFY(bench.transmitter.waitForLine("START"));
    }

    void reconnect_neverAfterCloseOrWithoutASavedPort_data()
    {
        QTest::addColumn<bool>("userClosed");
        QTest::newRow("closed by the user") << true;
        QTest::newRow("no saved port") << false;
    }

    void reconnect_neverAfterCloseOrWithoutASavedPort()
    {
        QFETCH(bool, userClosed);
        LinkBench bench;
        QVERIFY(bench.connect());
        QSignalSpy connected(bench.link.get(), &TransmitterLink::connectedChanged);
        if (userClosed) {
            bench.link->close();
        } else {
            // Cleared before the unplugging, so the link finds no name when it notices the loss.
            bench.savedPort.clear();
            bench.unplug();
            QTRY_VERIFY(!bench.link->isConnected());
        }
        QCOMPARE(connected.size(), 1);
        QVERIFY(!bench.link->isReconnecting());
    }

    void hangUp_reportedOnce_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::newRow("reconnecting: the error is expected") << true;
        QTest::newRow("no reconnect: one error") << false;
    }

    void hangUp_reportedOnce()
    {
        QFETCH(bool, saved);
        LinkBench bench;
        QVERIFY(bench.connect());
        if (!saved)
            bench.savedPort.clear();
        QSignalSpy connected(bench.link.get(), &TransmitterLink::connectedChanged);
        QSignalSpy errors(bench.link.get(), &TransmitterLink::errorOccurred);
        bench.unplug();
        QTRY_VERIFY(!bench.link->isConnected());
        // The port is closed: no further notification can come; deliver what is queued.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(connected.size(), 1);
        QCOMPARE(connected.at(0).at(0).toBool(), false);
        // A loss that starts a reconnect stays silent; without a saved port the user gets exactly
        // one error.
        QCOMPARE(errors.size(), saved ? 0 : 1);
        QCOMPARE(bench.link->isReconnecting(), saved);
    }

    void lines_splitBesideFramesAndConfigMode()
    {
        LinkBench bench;
        QVERIFY(bench.connect());
        QSignalSpy lines(bench.link.get(), &TransmitterLink::lineReceived);
        QSignalSpy raw(bench.link.get(), &TransmitterLink::dataReceived);
        // The literal is split so that the c is not read as part of the hex escape. The control
        // byte and the carriage return are dropped, and the empty line gives no signal, which
        // leaves one line: abc.
        QVERIFY(bench.transmitter.sendBytes(QByteArray("ab\x01" "c\r\n\npart", 10)));
        QTRY_COMPARE(lines.size(), 1);
        QCOMPARE(lines.at(0).at(0).toString(), QStringLiteral("abc"));
        QVERIFY(!raw.isEmpty());
        // A reopen drops the unfinished rest.
        QVERIFY(bench.link->open(bench.transmitter.portName(), 115200));
        QVERIFY(bench.transmitter.sendBytes("ial\n"));
        QTRY_COMPARE(lines.size(), 2);
        // Had the rest survived the reopen, it would stand in front of these three letters.
        QCOMPARE(lines.at(1).at(0).toString(), QStringLiteral("ial"));

        QSignalSpy mode(bench.link.get(), &TransmitterLink::configModeChanged);
        bench.link->enterConfigMode();
        QVERIFY(bench.link->isConfigMode());
        QVERIFY(bench.transmitter.waitForLine("CFGMODE ON"));
        bench.link->close();
        // Leaving without a port writes nothing and still ends the mode.
        const int writes = bench.link->writeCount();
        bench.link->leaveConfigMode();
        QCOMPARE(bench.link->writeCount(), writes);
        QVERIFY(!bench.link->isConfigMode());
        // One change for entering and one for leaving, although the second happened without a
        // port.
        QCOMPARE(mode.size(), 2);
        QVERIFY(!bench.transmitter.linesReceived().contains("CFGMODE OFF"));
    }
};

CADREL_TEST_GUILESS_MAIN(TestTransmitterLink)
#include "tst_transmitterlink.moc"
