/*
 * Checks the serial link between MotionSystemController and the motion board, frame by frame and
 * line by line, with a FakeMotionBoard on a pseudo-terminal. A MotionRig joins controller, board
 * and a log of the controller's signals, kept in order as "name:value" entries. A test opens the
 * board, uses connect() for a bare link or alive() for one with its first heartbeat, acts, and
 * compares the log and the frames the board recorded. Both arrive through the event loop, so tests
 * wait for a count of entries or frames, or send one last frame or line as a marker, since order
 * is kept on the wire. Timers are looked up by name and expired by hand, so no test sits through
 * the real delays.
 */
#include "motionrig.h"
#include "testmain.h"

#include <QObject>
#include <QSerialPort>
#include <QSignalSpy>


using motiontest::MotionRig;
using rigvane::MotionSystemController;
using cadreltest::FakeMotionBoard;

namespace {

// Puts a payload into the board's framing: 'P' in front and "!!" behind, so "Q" becomes "PQ!!".
// Payloads may hold zero bytes, as a QByteArray carries its length.
QByteArray frame(const QByteArray &payload)
{
    return 'P' + payload + "!!";
}

} // namespace

// Rigs, boards and controllers are local to the test bodies, so each data row starts with a new
// link and an empty log.
class TestMotionSystemLink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
    }

    void availablePorts_labelsControllerCandidates_data()
    {
        // The vendor id 0x0483, "stlink" or "stm32" in the description is enough alone, and the
        // first three rows meet one of these each. Any other port shows its description, or just
        // its name when there is none.
        QTest::addColumn<QString>("description");
        QTest::addColumn<int>("vendorId");
        QTest::addColumn<QString>("label");
        QTest::newRow("st vendor id") << "USB Serial Device" << 0x0483
                                      << "ttyACM0 — VEQ Motion Controller";
        QTest::newRow("stlink in any case") << "stlink virtual COM port" << 0x1234
                                            << "ttyACM0 — VEQ Motion Controller";
        QTest::newRow("stm32 in the description") << "My Stm32 board" << 0
                                                  << "ttyACM0 — VEQ Motion Controller";
        QTest::newRow("other device") << "USB-SERIAL CH340" << 0x1a86
                                      << "ttyACM0 — USB-SERIAL CH340";
        QTest::newRow("no description") << "" << 0 << "ttyACM0";
    }
    void availablePorts_labelsControllerCandidates()
    {
        QFETCH(QString, description);
        QFETCH(int, vendorId);
        cadreltest::FakeSerialPortLister lister;
        lister.addPort(QStringLiteral("ttyS0"), QStringLiteral("Built-in"));
        // The product id is the same in all rows, the unlabelled ones too, so it cannot be what
        // decides the label.
        lister.addPort(QStringLiteral("ttyACM0"), description, quint16(vendorId), 0x5740);
        QFETCH(QString, label);
        // The controller candidate stays in second place: ports are labelled, not sorted to the
        // front.
        QCOMPARE(MotionSystemController::availablePorts(),
                 QStringList({QStringLiteral("ttyS0 — Built-in"), label}));
    }

    void firstHeartbeat_sendsSettingsMapIdleAndQueryByteForByte()
    {
        MotionRig rig;
        if (!rig.open())
            QSKIP("no pseudo-terminal for the board");
        // Opening the port sends no frame. The settings wait for the first heartbeat, which shows
        // that a board is listening.
        QVERIFY(rig.connect());
        QCOMPARE(rig.log->all(),
                 QStringList({QStringLiteral("connected:true"),
                              "status:Connected to " + rig.board.portName()
                                  + QStringLiteral(" — waiting for heartbeat…")}));
        QVERIFY(rig.board.sendHeartbeat());
        // 'Q' is the last of the five start-up frames, so once it is in, the other four are too.
        QVERIFY(rig.board.waitForFrames('Q', 1));

        QCOMPARE(rig.board.letters(), QByteArray("SCAIQ"));
        const QVector<FakeMotionBoard::Frame> frames = rig.board.frames();
        // 0x53 is the letter 'S'. The stroke follows as 16 bits, high byte first: 0x0096 is 150,
        // the same number as in the "applied:150" entry below.
        QCOMPARE(frames.at(0).raw, frame(QByteArray::fromHex("5300 96")));
        // After the letter 'C' come five 16-bit values, high byte first: 100, 140, 100, 100 and
        // 75.
        QCOMPARE(frames.at(1).raw, frame(QByteArray::fromHex("43 0064 008c 0064 0064 004b")));
        // The map takes one byte per actuator slot after the letter 'A'; here it is the identity,
        // 0 to 5.
        QCOMPARE(frames.at(2).raw, frame(QByteArray::fromHex("41 000102030405")));
        QCOMPARE(frames.at(3).raw, frame(QByteArray::fromHex("49 00 000a")));
        QCOMPARE(frames.at(4).raw, frame("Q"));
        QCOMPARE(rig.board.badFrameCount(), 0);

        // The heartbeat entry is the last one a heartbeat line produces, so waiting for it brings
        // in the state, position and sleep entries as well.
        QVERIFY(rig.settle("heartbeat", 1));
        // Skips the two entries from connecting and takes the next six, which leaves out whatever
        // the board's echoes add later.
        QCOMPARE(rig.log->all().mid(2, 6),
                 QStringList({QStringLiteral("state:ready"),
                              QStringLiteral("status:Controller alive — state [ready]"),
                              QStringLiteral("applied:150"), QStringLiteral("positions:1=75 2=75"),
                              QStringLiteral("sleep:a"),
                              QStringLiteral("heartbeat:[ready] ax1=75mm ax2=75mm slp=a")}));
        QCOMPARE(rig.controller->axisPositions(), (QMap<int, int>{{1, 75}, {2, 75}}));
        // The two timers take turns: the first heartbeat ends the one-time wait and starts the
        // watchdog, which then guards the link.
        QVERIFY(!rig.timer("firstHeartbeatTimer")->isActive());
        QVERIFY(rig.timer("heartbeatWatchdog")->isActive());
        QCOMPARE(rig.timer("heartbeatWatchdog")->interval(), 5000);
    }

    void mapResend_onlyWhileUnconfirmed_data()
    {
        // The number of 'A' frames tells whether the map was sent again: one when the echo
        // confirmed it, two when the echo was missing or wrong.
        QTest::addColumn<int>("failure");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<int>("mapFrames");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("echoed as sent") << int(FakeMotionBoard::Failure::None) << true << 1
                                        << QStringList();
        QTest::newRow("no echo") << int(FakeMotionBoard::Failure::NoMapEcho) << false << 2
                                 << QStringList();
        // The board answers the first map and the repeated one with the same short echo, so the
        // error comes twice.
        QTest::newRow("five numbers back")
            << int(FakeMotionBoard::Failure::WrongMap) << false << 2
            << QStringList({QStringLiteral("Controller did not take the actuator map (#MAP 0 1 2 3 4#)"),
                            QStringLiteral("Controller did not take the actuator map (#MAP 0 1 2 3 4#)")});
    }
    void mapResend_onlyWhileUnconfirmed()
    {
        QFETCH(int, failure);
        QFETCH(bool, confirmed);
        QFETCH(int, mapFrames);
        QFETCH(QStringList, errors);
        MotionRig rig;
        if (!rig.open())
            QSKIP("no pseudo-terminal for the board");
        // Set before the first heartbeat, because that is what sends the map and calls for the
        // echo.
        rig.board.setFailure(FakeMotionBoard::Failure(failure));
        QVERIFY(rig.alive());
        QTimer *resend = rig.timer("mapResendTimer");
        QVERIFY(resend->isActive());
        QVERIFY(resend->isSingleShot());
        QCOMPARE(resend->interval(), 1500);
        // The third status line is the echo, after those for connecting and for the first
        // heartbeat. With NoMapEcho it does not come, and waiting for it would fail.
        if (failure != int(FakeMotionBoard::Failure::NoMapEcho))
            QVERIFY(rig.settle("status", 3));   // the echo has been handled
        QCOMPARE(rig.controller->isMapConfirmed(), confirmed);

        // Stands for the 1500 ms running out. A confirmed map must not go out again even when the
        // timer fires.
        QVERIFY(rig.expire("mapResendTimer", "resendMapIfUnconfirmed"));
        rig.controller->home();   // frames keep their order: an 'A' would come before it
        QVERIFY(rig.board.waitForFrames('H', 1));
        QCOMPARE(rig.board.frames('A').size(), mapFrames);
        // The answer to the repeated map may still be on its way, so its error is waited for
        // before the lists are compared.
        QVERIFY(rig.settle("error", int(errors.size())));
        QCOMPARE(rig.log->of("error"), errors);
        QCOMPARE(rig.controller->isMapConfirmed(), confirmed);
    }

    void mapEcho_confirmsOnlyTheMapSent_data()
    {
        // An echo confirms the map when it is complete, closed by '#' and equal to the map sent. A
        // dash counts as 0, so "- 1 2 3 4 5" matches the identity.
        QTest::addColumn<QString>("slotsText");
        QTest::addColumn<QByteArray>("echo");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("identity in order") << "0,1,2,3,4,5" << QByteArray("#MAP 0 1 2 3 4 5#") << true;
        QTest::newRow("dash reads as zero") << "0,1,2,3,4,5" << QByteArray("#MAP - 1 2 3 4 5#") << true;
        QTest::newRow("reversed map sent back") << "5,4,3,2,1,0" << QByteArray("#MAP 5 4 3 2 1 0#") << true;
        // A well-formed echo that names another map than the one sent. It guards against accepting
        // any six numbers.
        QTest::newRow("reversed map not taken") << "5,4,3,2,1,0" << QByteArray("#MAP 0 1 2 3 4 5#") << false;
        QTest::newRow("five numbers") << "0,1,2,3,4,5" << QByteArray("#MAP 0 1 2 3 4#") << false;
        QTest::newRow("no closing hash") << "0,1,2,3,4,5" << QByteArray("#MAP 0 1 2 3 4 5") << false;
    }
    void mapEcho_confirmsOnlyTheMapSent()
    {
        QFETCH(QString, slotsText);
        QFETCH(QByteArray, echo);
        QFETCH(bool, confirmed);
        // No MotionRig here: the stored map has to be in place before the controller is
        // constructed, and clearing first removes whatever was stored earlier.
        QSettings(QStringLiteral("Quennel"), QStringLiteral("MotionSystem")).clear();
        QSettings(QStringLiteral("Quennel"), QStringLiteral("MotionSystem"))
            .setValue(QStringLiteral("actuatorSlots"), slotsText);
        cadreltest::FakeSerialPortLister lister;
        FakeMotionBoard board;
        if (!board.open())
            QSKIP("no pseudo-terminal for the board");
        // Silences the board's own echo, so the line sent below is the one answer the controller
        // gets.
        board.setFailure(FakeMotionBoard::Failure::NoMapEcho);
        MotionSystemController controller;
        motiontest::SignalLog log(&controller);
        QVERIFY(controller.connectPort(board.portName()));
        // The heartbeat goes first, so the controller has sent its map by the time it reads the
        // echo it compares with it.
        QVERIFY(board.sendHeartbeat());
        QVERIFY(board.sendLine(echo));
        // The echo shows up as a status line whether it is accepted or not, which makes it a
        // usable wait for both outcomes.
        QVERIFY(QTest::qWaitFor([&] { return log.of("status").contains(QString::fromLatin1(echo)); }));
        QCOMPARE(controller.isMapConfirmed(), confirmed);
        QCOMPARE(log.of("map"), confirmed ? QStringList{QStringLiteral("true")} : QStringList());
        QCOMPARE(log.of("error"),
                 confirmed ? QStringList()
                           : QStringList{"Controller did not take the actuator map (" + echo + ")"});
    }

    void lineGrammar_data()
    {
        // "expected" is the exact list of log entries for the lines, in order. The other columns
        // give what the controller holds afterwards; "live" turns true just for the rows with a
        // usable @P report.
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("positions");
        QTest::addColumn<bool>("live");

        // Every row starts from "[ready] ax1=75mm ax2=75mm slp=a".
        QTest::newRow("empty state word keeps the state")
            << QList<QByteArray>{"[] ax3=10mm slp=z"}
            << QStringList({"positions:3=10", "sleep:z", "heartbeat:[] ax3=10mm slp=z"})
            << "ready" << "3=10" << false;
        // Without the closing bracket no state is read, yet the line counts as a heartbeat. No
        // sleep entry appears because slp=a is what the starting heartbeat already said; entries
        // mark changes.
        QTest::newRow("no closing bracket keeps the state")
            << QList<QByteArray>{"[busy slp=a"} << QStringList({"heartbeat:[busy slp=a"})
            << "ready" << "1=75 2=75" << false;
        // Position items replace the whole set and do not merge into it: ax1 ends at -4, the later
        // of its two values, and the old position of axis 2 is gone. A heartbeat without a sleep
        // item sets it to "?".
        QTest::newRow("new state, later item wins, no sleep item")
            << QList<QByteArray>{"[FAIL] ax1=3mm ax1=-4mm"}
            << QStringList({"state:FAIL", "positions:1=-4", "sleep:?", "heartbeat:[FAIL] ax1=3mm ax1=-4mm"})
            << "FAIL" << "1=-4" << false;
        // Without a position item the old set stays, in contrast to the row above.
        QTest::newRow("no position items keep the positions")
            << QList<QByteArray>{"[ready] slp=d"} << QStringList({"sleep:d", "heartbeat:[ready] slp=d"})
            << "ready" << "1=75 2=75" << false;
        // "xslp=z" contains the item but does not start a word with it, so it reads as a heartbeat
        // with no sleep item.
        QTest::newRow("sleep item needs a word boundary")
            << QList<QByteArray>{"[ready] xslp=z"} << QStringList({"sleep:?", "heartbeat:[ready] xslp=z"})
            << "ready" << "1=75 2=75" << false;
        // A part that is no number is left out but still uses up its index: x stands at 2, so 40
        // belongs to axis 3.
        QTest::newRow("position report skips a word")
            << QList<QByteArray>{"@P 10 20 x 40"} << QStringList({"positions:0=10 1=20 3=40"})
            << "ready" << "0=10 1=20 3=40" << true;
        // The seventh number is dropped, since axes run from 0 to 5.
        QTest::newRow("position report takes six parts")
            << QList<QByteArray>{"@P 1 2 3 4 5 6 7"} << QStringList({"positions:0=1 1=2 2=3 3=4 4=5 5=6"})
            << "ready" << "0=1 1=2 2=3 3=4 4=5 5=6" << true;
        // Nothing usable was reported, so the old positions stay, no signal is sent and the
        // positions do not become live.
        QTest::newRow("position report without numbers")
            << QList<QByteArray>{"@P x y"} << QStringList() << "ready" << "1=75 2=75" << false;
        // With no board test running there is nothing to finish, so the line is passed on as plain
        // status text and no "finished:" entry follows.
        QTest::newRow("test done without a board test")
            << QList<QByteArray>{"#TST done#"} << QStringList({"status:#TST done#"})
            << "ready" << "1=75 2=75" << false;
        QTest::newRow("config echo that does not match")
            << QList<QByteArray>{"#CFG i=x"} << QStringList({"status:#CFG i=x"})
            << "ready" << "1=75 2=75" << false;
        // The blank line leaves no entry at all. "[ready" still counts as a heartbeat because of
        // its first character, and it carries no sleep item.
        QTest::newRow("anything else, trimmed; empty lines ignored")
            << QList<QByteArray>{"  hello board  ", "   ", "[ready"}
            << QStringList({"status:hello board", "sleep:?", "heartbeat:[ready"}) << "ready"
            << "1=75 2=75" << false;
        // The line starts as a position report and is handled as one, so the test-done text inside
        // it is not looked at and no status line comes out.
        QTest::newRow("first rule wins")
            << QList<QByteArray>{"@P #TST done#"} << QStringList() << "ready" << "1=75 2=75" << false;
    }
    void lineGrammar()
    {
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QStringList, expected);
        MotionRig rig;
        if (!rig.open())
            QSKIP("no pseudo-terminal for the board");
        // An echo of the map could arrive at any moment and put entries of its own between those
        // of the row.
        rig.board.setFailure(FakeMotionBoard::Failure::NoMapEcho);
        QVERIFY(rig.alive());
        QVERIFY(rig.settle("heartbeat", 1));
        rig.log->clear();
        // Stopped by hand, so that the watchdog can be active at the end just when one of the
        // row's lines restarted it.
        rig.timer("heartbeatWatchdog")->stop();
        for (const QByteArray &line : lines)
            QVERIFY(rig.board.sendLine(line));
        // Some rows leave no entry to wait for. This marker is read after them, so once its status
        // line is there, all lines of the row have been handled. It is taken out again before
        // comparing.
        QVERIFY(rig.board.sendLine("end of row"));
        QVERIFY(QTest::qWaitFor([&] { return rig.log->all().contains(QStringLiteral("status:end of row")); }));
        QStringList seen = rig.log->all();
        seen.removeAll(QStringLiteral("status:end of row"));
        QCOMPARE(seen, expected);
        QTEST(rig.controller->state(), "state");
        QStringList positions;
        const QMap<int, int> map = rig.controller->axisPositions();
        // QMap runs through its keys in ascending order, so the joined text is the same on each
        // run.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            positions << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
        QTEST(positions.join(QLatin1Char(' ')), "positions");
        QTEST(rig.controller->hasLivePositions(), "live");
        // Only heartbeats restart the watchdog.
        QCOMPARE(rig.timer("heartbeatWatchdog")->isActive(), !rig.log->of("heartbeat").isEmpty());
    }

    // The carriage return must not stay on the line: it would end up in the status text and in the
    // heartbeat entry, which are compared exactly.
    void lines_crLfEndingsAreHandledLikeLineFeeds()
    {
        MotionRig rig;
        if (!rig.open())
            QSKIP("no pseudo-terminal for the board");
        rig.board.setLineEnding(QByteArrayLiteral("\r\n"));
        QVERIFY(rig.alive(QByteArrayLiteral("calibrate")));
        // Two lines in a single write, so the reader also has to split what may arrive together.
        QVERIFY(rig.board.sendBytes("#TST x\r\n@P 7\r\n"));
        // The first positions entry came with the heartbeat; the second is the one from "@P 7".
        QVERIFY(rig.settle("positions", 2));
        QCOMPARE(rig.controller->state(), QStringLiteral("calibrate"));
        QVERIFY(rig.log->of("status").contains(QStringLiteral("#TST x")));
        QCOMPARE(rig.log->of("heartbeat"), QStringList{QStringLiteral("[calibrate] ax1=75mm ax2=75mm slp=a")});
    }

    void garbageWithoutLineEnd_isDroppedPast4096Bytes()
    {
        MotionRig rig;
        if (!rig.open())
            QSKIP("no pseudo-terminal for the board");
        QVERIFY(rig.connect());
        // A pty hands over at most 4096 bytes per read, so the garbage takes several reads and
        // the buffer outgrows its cap before the line end arrives, however the reads fall.
        const int garbage = 3 * 4096;
        // Sent without a line end, so the controller has no line to take out and can just collect
        // the bytes.
        QVERIFY(rig.board.sendBytes(QByteArray(garbage, 'x')));
        QVERIFY(rig.board.sendLine("tail"));
        // The first status line is the one from connecting, the second is what became of the
        // garbage and "tail".
        QVERIFY(rig.settle("status", 2));
        const QString line = rig.log->of("status").last();
        QVERIFY(line.endsWith(QLatin1String("tail")));
        // Taking off the 4 characters of "tail" leaves the garbage that was kept. It must be below
        // 12288 - 4096 = 8192, so more than 4096 bytes were dropped.
        QVERIFY2(line.size() - 4 < garbage - 4096, qPrintable(QString::number(line.size())));
        // A proper line afterwards shows that dropping the garbage did not upset the reading of
        // what follows.
        QVERIFY(rig.board.sendHeartbeat("busy"));
        QVERIFY(rig.settle("heartbeat", 1));
        QCOMPARE(rig.controller->state(), QStringLiteral("busy"));
    }

    void firstHeartbeatTimeout_warnsOnceAndALateHeartbeatStillConfigures()
    {
        MotionRig rig;
        if (!rig.open())
            QSKIP("no pseudo-terminal for the board");
        QVERIFY(rig.connect());
        QTimer *first = rig.timer("firstHeartbeatTimer");
        QVERIFY(first->isActive());
        QVERIFY(first->isSingleShot());
        QCOMPARE(first->interval(), 3500);
        // The slot is run by hand instead of waiting the 3.5 s that the interval check has just
        // confirmed.
        QVERIFY(rig.expire("firstHeartbeatTimer", "onFirstHeartbeatTimeout"));
        QCOMPARE(rig.log->of("error"),
                 QStringList{QStringLiteral("No heartbeat from the controller within 3.5 s — wrong port, or "
                                            "the ST-LINK is wedged (unplug and replug the USB).")});
        // The time-out reports and leaves the port open; a closed port could not receive the late
        // heartbeat below.
        QVERIFY(rig.controller->isConnected());

        QVERIFY(rig.board.sendHeartbeat());
        QVERIFY(rig.board.waitForFrames('Q', 1));
        QCOMPARE(rig.board.letters(), QByteArray("SCAIQ"));
        QVERIFY(!first->isActive());
        rig.fire("onFirstHeartbeatTimeout");   // a stray time-out after the heartbeat says nothing
        QCOMPARE(rig.log->of("error").size(), 1);
    }

    // Goes through two silences with a heartbeat between them. The port stays open, and the error
    // is given for each silence, not once per connection.
    void heartbeatWatchdog_clearsTheStateEachTimeAndTheNextHeartbeatRestoresIt()
    {
        MotionRig rig;
        if (!rig.open())
            QSKIP("no pseudo-terminal for the board");
        QVERIFY(rig.alive());
        QVERIFY(rig.settle("heartbeat", 1));
        rig.log->clear();
        const QString stopped = QStringLiteral(
            "Heartbeats stopped — link may be wedged (unplug and replug the USB if it persists).");
        QVERIFY(rig.expire("heartbeatWatchdog", "onHeartbeatTimeout"));
        // The empty state comes before the error, so a listener that reacts to the error already
        // finds the state cleared.
        QCOMPARE(rig.log->all(), QStringList({QStringLiteral("state:"), "error:" + stopped}));
        QCOMPARE(rig.controller->state(), QString());
        QVERIFY(rig.controller->isConnected());
        QVERIFY(!rig.timer("heartbeatWatchdog")->isActive());   // only a heartbeat restarts it

        QVERIFY(rig.board.sendHeartbeat());
        QVERIFY(rig.settle("heartbeat", 1));
        QCOMPARE(rig.controller->state(), QStringLiteral("ready"));
        // This line is read after the heartbeat, so when its status appears, the heartbeat has
        // been handled to the end.
        QVERIFY(rig.board.sendLine("sync"));
        QVERIFY(QTest::qWaitFor([&] { return rig.log->of("status").contains(QStringLiteral("sync")); }));
        QCOMPARE(rig.board.frames('Q').size(), 1);   // the first-heartbeat steps ran once
        QVERIFY(rig.expire("heartbeatWatchdog", "onHeartbeatTimeout"));
        QCOMPARE(rig.log->of("error"), QStringList({stopped, stopped}));
    }

    void moveActuator_data()
    {
        // Positions are clamped to the stroke of 150, so 250 becomes 150 and -5 becomes 0. An
        // actuator outside 0 to 5 is refused, not clamped, as that would move another one.
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("actuator");
        QTest::addColumn<int>("mm");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<int>("sentMm");
        QTest::newRow("beyond the stroke") << "ready" << 2 << 250 << true << 150;
        QTest::newRow("below zero") << "ready" << 0 << -5 << true << 0;
        QTest::newRow("last actuator") << "ready" << 5 << 80 << true << 80;
        QTest::newRow("actuator 6") << "ready" << 6 << 80 << false << 0;
        QTest::newRow("negative actuator") << "ready" << -1 << 80 << false << 0;
        // Moves need the state "ready" and are refused during a streamed test, while a test the
        // board runs itself does not block them.
        QTest::newRow("not ready") << "released" << 1 << 80 << false << 0;
        QTest::newRow("streamed test") << "streamed" << 1 << 80 << false << 0;
        QTest::newRow("board test") << "board" << 1 << 80 << true << 80;
    }
    void moveActuator()
    {
        QFETCH(QString, situation);
        QFETCH(int, actuator);
        QFETCH(int, mm);
        QFETCH(bool, sent);
        QFETCH(int, sentMm);
        MotionRig rig;
        if (!rig.open())
            QSKIP("no pseudo-terminal for the board");
        QVERIFY(rig.alive(situation == QLatin1String("released") ? "released" : "ready"));
        if (situation == QLatin1String("streamed")) {
            QVERIFY(rig.controller->startStreamedDofTest(MotionSystemController::Pitch, 30, 50, 5));
            // With 60 seconds to the next tick the test counts as running but adds no frames of
            // its own.
            rig.timer("testTimer")->setInterval(60000);   // keep the wave off the wire
            rig.timer("testTimer")->start();
        }
        if (situation == QLatin1String("board"))
            QVERIFY(rig.controller->startActuatorTest(0, 50, 100, 5));
        QCOMPARE(rig.controller->moveActuator(actuator, mm), sent);
        rig.controller->release();   // always a frame, so nothing is still in flight after it
        QVERIFY(rig.board.waitForFrames('R', 1));
        const QVector<FakeMotionBoard::Frame> moves = rig.board.frames('M');
        // The return value and the wire have to agree: a refused move must leave no 'M' frame
        // behind.
        QCOMPARE(moves.size(), sent ? 1 : 0);
        if (sent)
            QCOMPARE(moves.first().numbers, (QList<int>{actuator, sentMm}));
    }

    void directCommands_haveTheirFramesAndTexts()
    {
        MotionRig rig;
        if (!rig.open())
            QSKIP("no pseudo-terminal for the board");
        QVERIFY(rig.alive());
        // Removes the frames and log entries of the start-up, so the comparisons below see the
        // three commands alone.
        rig.board.clearEvents();
        rig.log->clear();
        rig.controller->home();
        rig.controller->calibrate();
        rig.controller->release();
        QVERIFY(rig.board.waitForFrames('R', 1));
        QCOMPARE(rig.board.letters(), QByteArray("HZR"));
        QCOMPARE(rig.board.frames().at(0).raw, QByteArray("PH!!"));
        QCOMPARE(rig.board.frames().at(1).raw, QByteArray("PZ!!"));
        QCOMPARE(rig.board.frames().at(2).raw, QByteArray("PR!!"));
        // Calibrating leaves no status text, and a "finished:" entry is there although no test was
        // running.
        QCOMPARE(rig.log->all(),
                 QStringList({QStringLiteral("status:Homing requested"), QStringLiteral("finished:"),
                              QStringLiteral("status:Release requested — motion disabled, Home to resume")}));
    }

    void homeAndCalibrate_areRefusedDuringAStreamedTest()
    {
        MotionRig rig;
        if (!rig.open())
            QSKIP("no pseudo-terminal for the board");
        QVERIFY(rig.alive());
        QVERIFY(rig.controller->startStreamedDofTest(MotionSystemController::Roll, 30, 50, 5));
        // Restarted with 60 seconds, so no wave step adds frames or log entries while the two
        // refusals are checked.
        rig.timer("testTimer")->stop();
        rig.timer("testTimer")->start(60000);
        rig.log->clear();
        rig.controller->home();
        rig.controller->calibrate();
        QCOMPARE(rig.log->all(),
                 QStringList({QStringLiteral("error:Test running — wait for it to finish"),
                              QStringLiteral("error:Test running — wait for it to finish")}));
        // Unlike the other two, release() is not refused: it ends the running test. Its frame also
        // marks the end, since an 'H' or 'Z' sent earlier would have arrived before it.
        rig.controller->release();
        QVERIFY(rig.board.waitForFrames('R', 1));
        QVERIFY(rig.board.frames('H').isEmpty() && rig.board.frames('Z').isEmpty());
        QVERIFY(!rig.controller->isTestRunning());
    }

    void framesWhileClosed_areDroppedNotQueued()
    {
        MotionRig rig;
        if (!rig.open())
            QSKIP("no pseudo-terminal for the board");
        // None of these calls has an open port. Had their frames been queued, they would show up
        // before or among the five start-up frames.
        rig.controller->home();
        rig.controller->release();
        rig.controller->applySettings(rig.controller->settings());
        QVERIFY(!rig.controller->moveActuator(0, 10));
        QVERIFY(rig.alive());
        QCOMPARE(rig.board.letters(), QByteArray("SCAIQ"));
    }

    void connect_portHeldElsewhere_saysItIsInUse()
    {
        MotionRig rig;
        if (!rig.open())
            QSKIP("no pseudo-terminal for the board");
        // QSerialPort opens a port for exclusive use, so a second object in the same process is
        // enough to play the other program.
        QSerialPort holder(rig.board.portName());
        QVERIFY(holder.open(QIODevice::ReadWrite));
        QVERIFY(!rig.connect());
        QCOMPARE(rig.log->all(),
                 QStringList{"error:" + rig.board.portName()
                             + " is in use by another program (PuTTY? a test script?). Close it and "
                               "connect again."});
        // A failed attempt must leave nothing running: with the timer active, an error about
        // missing heartbeats would follow for a port that was not opened.
        QVERIFY(!rig.controller->isConnected());
        QVERIFY(!rig.timer("firstHeartbeatTimer")->isActive());
        holder.close();
        // The same controller connects once the port is free, so the failure left no state that
        // blocks a new attempt.
        QVERIFY(rig.connect());
    }

    void connect_missingPort_namesTheReason()
    {
        MotionRig rig;
        // The board is not opened, as the path does not exist and the attempt fails before any
        // traffic.
        QVERIFY(!rig.controller->connectPort(QStringLiteral("/nonexistent/ttyACM9")));
        const QStringList errors = rig.log->of("error");
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().startsWith(QStringLiteral("Failed to open /nonexistent/ttyACM9: "))
                     && errors.first().size() > 36,
                 qPrintable(errors.first()));
        QVERIFY(rig.log->of("connected").isEmpty());
    }

    void disconnect_closesWithItsTextsAndForgetsTheState()
    {
        MotionRig rig;
        if (!rig.open())
            QSKIP("no pseudo-terminal for the board");
        QVERIFY(rig.alive());
        rig.log->clear();
        rig.controller->disconnectPort();
        QCOMPARE(rig.log->all(), QStringList({QStringLiteral("connected:false"),
                                              QStringLiteral("status:Disconnected")}));
        QCOMPARE(rig.controller->state(), QString());
        // Both timers belong to the open link. Left running, they would report a silence or resend
        // the map on a closed port.
        QVERIFY(!rig.timer("heartbeatWatchdog")->isActive());
        QVERIFY(!rig.timer("mapResendTimer")->isActive());
        rig.controller->disconnectPort();   // already closed: nothing to say
        QCOMPARE(rig.log->all().size(), 2);
    }

    void unplugDuringStreamedTest_endsItOnceWithThePortLostText()
    {
        MotionRig rig;
        if (!rig.open())
            QSKIP("no pseudo-terminal for the board");
        QVERIFY(rig.alive());
        QVERIFY(rig.controller->startStreamedDofTest(MotionSystemController::Pitch, 30, 50, 10));
        // Two '6' frames show that the stream is under way before the port is lost.
        QVERIFY(rig.board.waitForFrames('6', 2));
        rig.log->clear();
        // Closing the board's end of the pseudo-terminal looks to the controller like a pulled
        // cable.
        rig.board.close();
        QVERIFY(QTest::qWaitFor([&] { return !rig.controller->isConnected(); }));
        // The error is the last of the four entries, so once it is logged the list is complete.
        // The test is finished first, then the port closed, and the reason given last.
        QVERIFY(rig.settle("error", 1));
        QCOMPARE(rig.log->all(),
                 QStringList({QStringLiteral("finished:"), QStringLiteral("connected:false"),
                              QStringLiteral("status:Disconnected"),
                              QStringLiteral("error:Motion controller disconnected (port lost)")}));
        QVERIFY(!rig.controller->isTestRunning());
    }

    void serialErrors_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("open");
        const QString wedge = QStringLiteral(
            "error:Serial writes failing — this is the known ST-LINK USB wedge. Unplug and replug "
            "the controller USB.");
        // Write errors and time-outs are reported with the port left open, an unsupported
        // operation is passed over in silence, and a resource error closes the port.
        QTest::newRow("write error") << int(QSerialPort::WriteError) << QStringList{wedge} << true;
        QTest::newRow("time-out") << int(QSerialPort::TimeoutError) << QStringList{wedge} << true;
        QTest::newRow("unsupported operation ignored") << int(QSerialPort::UnsupportedOperationError) << QStringList() << true;
        QTest::newRow("device gone")
            << int(QSerialPort::ResourceError)
            << QStringList({QStringLiteral("connected:false"), QStringLiteral("status:Disconnected"),
                            QStringLiteral("error:Motion controller disconnected (port lost)")})
            << false;
    }
    void serialErrors()
    {
        QFETCH(int, error);
        MotionRig rig;
        if (!rig.open())
            QSKIP("no pseudo-terminal for the board");
        QVERIFY(rig.alive());
        rig.log->clear();
        // Calls the slot by name, since such errors are hard to provoke on a pseudo-terminal.
        // Caller and controller share a thread, so the call is direct and the log is complete when
        // it returns.
        QMetaObject::invokeMethod(rig.controller.get(), "onSerialError",
                                  Q_ARG(QSerialPort::SerialPortError, QSerialPort::SerialPortError(error)));
        QTEST(rig.log->all(), "expected");
        QTEST(rig.controller->isConnected(), "open");
    }

    void destructor_closesQuietly()
    {
        MotionRig rig;
        if (!rig.open())
            QSKIP("no pseudo-terminal for the board");
        QVERIFY(rig.alive());
        // A running test and an open port give the destructor something to end, which would
        // normally be announced.
        QVERIFY(rig.controller->startStreamedDofTest(MotionSystemController::Pitch, 30, 50, 5));
        // The connections are tied to this object, and the lambdas count into a local variable, so
        // both have to outlive the controller.
        QObject listener;
        int heard = 0;
        connect(rig.controller.get(), &MotionSystemController::testFinished, &listener,
                [&] { ++heard; });
        connect(rig.controller.get(), &MotionSystemController::connectedChanged, &listener,
                [&] { ++heard; });
        connect(rig.controller.get(), &MotionSystemController::statusLine, &listener, [&] { ++heard; });
        rig.log.reset();
        // Destroyed here and not at the end of the scope: the rig is declared first and would go
        // last, after the listener and the counter.
        rig.controller.reset();
        QCOMPARE(heard, 0);
    }
};

// No widgets are used, so a main without a GUI will do. The .moc include has to follow because a
// class with Q_OBJECT is defined in a .cpp file.
CADREL_TEST_GUILESS_MAIN(TestMotionSystemLink)
#include "tst_motionsystemlink.moc"
