/*
 * Drives the motion controller against a simulated board on a pseudo-terminal and checks both
 * ends: the frames the board receives and the rig's log of controller events. Settings tests
 * follow values through clamping, the persistent store and the wire. Motion tests cover two paths:
 * runs the board performs itself after a single T or V frame, and waves the host streams as 6
 * frames from a timer. The full system test chains both. A typical test opens the rig, brings the
 * controller to ready, clears the log and then acts, since later comparisons often cover the whole
 * log. Tests that need the board are skipped when no pseudo-terminal can be opened.
 */
#include "motionrig.h"
#include "testmain.h"

#include <QObject>
#include <QSettings>

using motiontest::MotionRig;
using rigvane::MotionSystemController;
using rigvane::MotionSystemSettings;
using cadreltest::FakeMotionBoard;

namespace {

// Opens the same store the controller saves to, so both names must match the controller's.
// QSettings objects for one store share their data within a process, so a fresh object per call
// still sees what the controller just wrote.
QSettings store()
{
    return QSettings(QStringLiteral("Quennel"), QStringLiteral("MotionSystem"));
}

// Sets only the three lengths, in millimetres. Everything else keeps its default, which is why the
// frame checks below can expect 100 for speed and acceleration without setting them.
MotionSystemSettings with(int stroke, int travel, int park)
{
    MotionSystemSettings s;
    s.strokeMm = stroke;
    s.travelMm = travel;
    s.parkMm = park;
    return s;
}

// One frame's worth of equal positions; six(32767) is the rig at its centre.
QList<int> six(int value)
{
    return QList<int>(6, value);
}

} // namespace

// Qt Test runs each slot once per row of the table filled by the slot of the same name plus
// "_data". Because the class carries Q_OBJECT inside a .cpp file, the .moc include at the end must
// stay, or its meta-object code is never built.
class TestMotionSystemTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function and every data row. Controllers load the store when
    // constructed and save to it when settings are applied or echoed, so without the clear one
    // row's values would become the next row's starting point.
    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
        store().clear();
    }

    // Each row pairs raw settings with what clamping must make of them. Rows whose output is a
    // default object also pin the defaults themselves as valid values.
    void clampSettings_data()
    {
        QTest::addColumn<MotionSystemSettings>("in");
        QTest::addColumn<MotionSystemSettings>("out");
        QTest::newRow("defaults stay") << MotionSystemSettings() << MotionSystemSettings();
        // The stroke is raised to its minimum of 50 first, and the other limits follow from that
        // new value: park ends at 50 - 5 = 45, where the raw stroke of 40 would have given 35.
        QTest::newRow("short stroke pulls travel and park") << with(40, 100, 60) << with(50, 40, 45);
        // Here the fixed bounds decide: stroke has a ceiling of 300, while travel and park have
        // floors of 20 and 5.
        QTest::newRow("long stroke, tiny travel and park") << with(400, 1, 0) << with(300, 20, 5);
        MotionSystemSettings wild;
        wild.intensity = 0;
        wild.speedPct = 500;
        wild.accelPct = -3;
        wild.sleepSeconds = 0;
        wild.sleepEnabled = true;
        // Copying the wild values and changing only the four clamped ones also checks that the
        // sleepEnabled flag comes through untouched.
        MotionSystemSettings tamed = wild;
        tamed.intensity = 10;
        tamed.speedPct = 100;
        tamed.accelPct = 10;
        tamed.sleepSeconds = 1;
        QTest::newRow("percentages and sleep") << wild << tamed;
        MotionSystemSettings repeated;
        // Slots must be a permutation of 0 to 5. A repeat or an out-of-range entry discards the
        // whole map for the default order, rather than mending the one bad entry.
        repeated.actuatorSlots = {0, 0, 2, 3, 4, 5};
        QTest::newRow("repeated slot") << repeated << MotionSystemSettings();
        MotionSystemSettings outside;
        outside.actuatorSlots = {0, 1, 2, 3, 4, 6};
        QTest::newRow("slot 6") << outside << MotionSystemSettings();
        MotionSystemSettings reversed;
        // A valid permutation is kept however far it is from the default order, so the check is on
        // validity and not on closeness to identity.
        reversed.actuatorSlots = {5, 4, 3, 2, 1, 0};
        QTest::newRow("reversed map kept") << reversed << reversed;
    }
    void clampSettings()
    {
        QFETCH(MotionSystemSettings, in);
        QTEST(MotionSystemController::clampSettings(in), "out");
    }

    // Goes through the store in both directions: one controller writes, the raw keys are inspected
    // and damaged by hand, and a second controller must load a usable set.
    void settingsStore_writtenAtTopLevelAndRepairedOnLoad()
    {
        {
            MotionSystemController c;
            MotionSystemSettings s;
            s.strokeMm = 200;
            s.actuatorSlots = {5, 4, 3, 2, 1, 0};
            s.sleepEnabled = true;
            s.sleepSeconds = 90;
            c.applySettings(s);
        }
        QSettings st = store();
        QCOMPARE(st.value("strokeMm").toInt(), 200);
        // travelMm was not set above, so this is what clamping leaves of its default at a stroke
        // of 200.
        QCOMPARE(st.value("travelMm").toInt(), 140);
        QCOMPARE(st.value("actuatorSlots").toString(), QStringLiteral("5,4,3,2,1,0"));
        QCOMPARE(st.value("sleepEnabled").toBool(), true);
        QCOMPARE(st.value("sleepSeconds").toInt(), 90);
        // No groups means the keys sit at the top level. Together with the count of nine, one per
        // settings field, this catches a renamed, nested or forgotten key.
        QCOMPARE(st.childGroups(), QStringList());
        QCOMPARE(st.allKeys().size(), 9);

        // Three kinds of damage: a stroke above the ceiling, a park position beyond any stroke,
        // and a map that uses slot 1 twice. Loading clamps the stroke to 300, which then limits
        // park to 300 - 5 = 295, and puts the map back in default order.
        st.setValue("strokeMm", 400);
        st.setValue("parkMm", 999);
        st.setValue("actuatorSlots", "1,1,2,3,4,5");
        st.sync();
        MotionSystemController repaired;
        QCOMPARE(repaired.settings().strokeMm, 300);
        QCOMPARE(repaired.settings().parkMm, 295);
        QCOMPARE(repaired.settings().actuatorSlots, (std::array<int, 6>{0, 1, 2, 3, 4, 5}));
        // The intact sleep time survives, so repair touches only the bad values and does not reset
        // everything.
        QCOMPARE(repaired.settings().sleepSeconds, 90);
    }

    // Empty parts are dropped before counting, and exactly six must remain. A part that is not a
    // number counts as 0, so it can be a valid slot or a clash depending on the rest.
    void settingsStore_actuatorSlotsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("slots_");
        QTest::newRow("six numbers") << "2,3,0,1,4,5" << QList<int>{2, 3, 0, 1, 4, 5};
        QTest::newRow("empty parts skipped") << ",5,4,,3,2,1,0," << QList<int>{5, 4, 3, 2, 1, 0};
        QTest::newRow("five parts ignored") << "5,4,3,2,1" << QList<int>{0, 1, 2, 3, 4, 5};
        QTest::newRow("a word reads as zero") << "x,1,2,3,4,5" << QList<int>{0, 1, 2, 3, 4, 5};
        // Parsed as 1,0,2,3,4,0: the word becomes 0, the last part is 0 as well, and the repeat
        // sends the map back to the default order.
        QTest::newRow("a word that repeats a slot") << "1,x,2,3,4,0" << QList<int>{0, 1, 2, 3, 4, 5};
    }
    void settingsStore_actuatorSlotsText()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, slots_);
        store().setValue("actuatorSlots", text);
        MotionSystemController c;
        const std::array<int, 6> got = c.settings().actuatorSlots;
        QCOMPARE(QList<int>(got.begin(), got.end()), slots_);
    }

    void applySettings_clampsSavesAndSendsInOrder()
    {
        MotionRig rig;
        if (!rig.open())
            QSKIP("no pseudo-terminal for the board");
        rig.board.setFailure(FakeMotionBoard::Failure::None);
        QVERIFY(rig.alive());
        // Waits until the map sent on connecting has been confirmed. Otherwise that late
        // confirmation could land in the cleared log and be counted as the answer to the new map.
        QVERIFY(rig.settle("map", 1));
        rig.board.clearEvents();
        rig.log->clear();
        MotionSystemSettings s = with(40, 100, 60);
        s.intensity = 55;
        s.actuatorSlots = {1, 0, 2, 3, 4, 5};
        s.sleepEnabled = true;
        s.sleepSeconds = 5000;
        rig.controller->applySettings(s);
        QVERIFY(rig.board.waitForFrames('I', 1));
        QCOMPARE(rig.board.letters(), QByteArray("SCAI"));
        const QVector<FakeMotionBoard::Frame> f = rig.board.frames();
        QCOMPARE(f.at(0).numbers, QList<int>{50});
        // The C frame carries intensity, travel, speed, acceleration and park in that order.
        // Travel and park are already the clamped 40 and 45, not the 100 and 60 passed in.
        QCOMPARE(f.at(1).numbers, (QList<int>{55, 40, 100, 100, 45}));
        QCOMPARE(f.at(2).numbers, (QList<int>{1, 0, 2, 3, 4, 5}));
        // The sleep flag travels as 1 and the 5000 seconds are cut to the maximum of 3600.
        QCOMPARE(f.at(3).numbers, (QList<int>{1, 3600}));
        // The earlier confirmation is withdrawn before the new map goes out.
        QCOMPARE(rig.log->all().mid(0, 2),
                 QStringList({QStringLiteral("map:false"), QStringLiteral("applied:50")}));
        QCOMPARE(store().value("strokeMm").toInt(), 50);
        // Counted from the cleared log: the first map entry is the withdrawal, the second the
        // board's confirmation of the new map.
        QVERIFY(rig.settle("map", 2));
        QVERIFY(rig.controller->isMapConfirmed());
    }

    // Without a connection the controller still saves and reports the change. No map entry appears
    // in the log, as there was no confirmation to withdraw.
    void applySettings_withThePortClosedStillStoresAndReports()
    {
        MotionRig rig;
        rig.controller->applySettings(with(120, 60, 30));
        QCOMPARE(rig.log->all(), QStringList{QStringLiteral("applied:120")});
        QCOMPARE(store().value("parkMm").toInt(), 30);
        // A new controller has to get the values from the store, so this proves they outlive the
        // one that applied them.
        rig.makeController();
        QCOMPARE(rig.controller->settings(), MotionSystemController::clampSettings(with(120, 60, 30)));
    }

    // What the board reports about itself is taken as it is, even beyond the limits that clamping
    // enforces, and is stored too. The limits return only when settings are applied again.
    void configEcho_isTakenUnclampedUntilTheNextApply()
    {
        MotionRig rig;
        if (!rig.open())
            QSKIP("no pseudo-terminal for the board");
        QVERIFY(rig.alive());
        rig.log->clear();
        QVERIFY(rig.board.sendConfigEcho(50, 100, 60, 70, 30, 400));
        // The status line is logged after the echoed entry, so waiting for it guarantees that both
        // are present for the exact comparison.
        QVERIFY(rig.settle("status", 1));
        QCOMPARE(rig.log->all(), QStringList({QStringLiteral("echoed:400"),
                                              QStringLiteral("status:#CFG i=50 t=100 s=60 a=70 p=30 st=400")}));
        const MotionSystemSettings s = rig.controller->settings();
        QCOMPARE(s.strokeMm, 400);
        QCOMPARE(s.intensity, 50);
        QCOMPARE(s.accelPct, 70);
        QCOMPARE(store().value("strokeMm").toInt(), 400);
        QVERIFY(rig.board.sendConfigEcho(20, 90, 30, 40, 10));
        QVERIFY(rig.settle("echoed", 2));
        QCOMPARE(rig.controller->settings().strokeMm, 400);   // no st= keeps the stroke
        QCOMPARE(rig.controller->settings().parkMm, 10);

        rig.board.clearEvents();
        // Feeding the controller its own settings back is enough to bring the echoed 400 down to
        // 300, on the wire and in the store.
        rig.controller->applySettings(rig.controller->settings());
        QVERIFY(rig.board.waitForFrames('S', 1));
        QCOMPARE(rig.board.frames('S').first().numbers, QList<int>{300});
        QCOMPARE(store().value("strokeMm").toInt(), 300);
    }

    // Each row gives the refusal for the tests the board runs and for the streamed ones. The two
    // differ before the first heartbeat and after a failure, where the streamed path gives its own
    // advice.
    void preconditions_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("boardTests");
        QTest::addColumn<QString>("streamed");
        const QString needsReady = QStringLiteral("Controller is in \"%1\" state — tests need \"ready\"");
        QTest::newRow("closed") << "closed" << "Not connected" << "Not connected";
        QTest::newRow("busy") << "busy" << "Test already running" << "Test already running";
        QTest::newRow("no heartbeat yet") << "" << needsReady.arg(QString())
                                          << "Waiting for controller status (heartbeat) — try again in a moment";
        QTest::newRow("failed board") << "FAIL" << needsReady.arg("FAIL")
                                      << needsReady.arg("FAIL") + " (use Auto Home after fixing the cause)";
        QTest::newRow("released board") << "released" << needsReady.arg("released")
                                        << needsReady.arg("released");
    }
    // Tries all five ways to start a test in a state that must refuse them. Each has to return
    // false, log exactly one error and leave a running test alone.
    void preconditions()
    {
        QFETCH(QString, situation);
        QFETCH(QString, boardTests);
        QFETCH(QString, streamed);
        MotionRig rig;
        if (!rig.open())
            QSKIP("no pseudo-terminal for the board");
        if (situation == QLatin1String("busy")) {
            QVERIFY(rig.alive());
            QVERIFY(rig.controller->startActuatorTest(0, 50, 100, 5));
            QVERIFY(rig.board.waitForFrames('T', 1));
        } else if (situation == QLatin1String("FAIL") || situation == QLatin1String("released")) {
            // The controller is connected and hears from the board, but the reported state is not
            // "ready"; that state's text must show up in the refusal.
            QVERIFY(rig.alive(situation.toLatin1()));
        } else if (situation.isEmpty()) {
            // Connected but without a heartbeat, so the state is still an empty string. This is
            // why the expected message is built with an empty argument.
            QVERIFY(rig.connect());
        }
        rig.board.clearEvents();
        rig.log->clear();
        QVERIFY(!rig.controller->startActuatorTest(0, 50, 100, 5));
        QVERIFY(!rig.controller->startHapticTest(0, 20, 8, 2));
        QVERIFY(!rig.controller->startFullSystemTest(1));
        QVERIFY(!rig.controller->startStreamedDofTest(MotionSystemController::Roll, 50, 100, 5));
        // Pitch is not a movement the board runs on its own, so this call is refused with the
        // streamed wording, like the one before it.
        QVERIFY(!rig.controller->startDofTest(MotionSystemController::Pitch, 50, 100, 5));
        QCOMPARE(rig.log->all(), QStringList({"error:" + boardTests, "error:" + boardTests,
                                              "error:" + boardTests, "error:" + streamed,
                                              "error:" + streamed}));
        QCOMPARE(rig.controller->isTestRunning(), situation == QLatin1String("busy"));
        if (rig.controller->isConnected()) {
            // A frame that must arrive serves as a marker. Frames keep their order, so if H is the
            // only letter seen, nothing was sent by the refused calls; merely waiting for silence
            // would prove less.
            rig.controller->home();
            QVERIFY(rig.board.waitForFrames('H', 1));
            QCOMPARE(rig.board.letters(), QByteArray("H"));   // no test frame went out
        }
    }

    // Arguments are actuator index, travel, frequency and seconds. Index 2 is actuator 3, and a
    // negative index addresses all of them as 0xFF. The watchdog is the clamped duration plus 2.5
    // s: 4 s gives 6500 ms, and 99 s cut to 30 gives 32500 ms.
    void boardTests_sendClampedFramesAndArmTheWatchdog_data()
    {
        QTest::addColumn<bool>("haptic");
        QTest::addColumn<QList<int>>("args");
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<int>("watchdogMs");
        QTest::addColumn<int>("forcePct");
        QTest::newRow("sine on actuator 3") << false << QList<int>{2, 50, 150, 4}
                                            << QList<int>{2, 50, 150, 4} << 6500 << 50;
        // The force in the started event is the requested 200, although the frame carries the
        // clamped 100. Buzz tests report a force of 0.
        QTest::newRow("sine on all, clamped") << false << QList<int>{-1, 200, 5, 99}
                                              << QList<int>{0xFF, 100, 10, 30} << 32500 << 200;
        QTest::newRow("sine clamped low") << false << QList<int>{0, 1, 900, 0}
                                          << QList<int>{0, 5, 300, 1} << 3500 << 1;
        QTest::newRow("buzz") << true << QList<int>{4, 20, 8, 2} << QList<int>{4, 20, 8, 2} << 4500 << 0;
        QTest::newRow("buzz on all, clamped") << true << QList<int>{-3, 99, 1, 40}
                                              << QList<int>{0xFF, 50, 5, 30} << 32500 << 0;
    }
    void boardTests_sendClampedFramesAndArmTheWatchdog()
    {
        QFETCH(bool, haptic);
        QFETCH(QList<int>, args);
        MotionRig rig;
        if (!rig.open())
            QSKIP("no pseudo-terminal for the board");
        QVERIFY(rig.alive());
        rig.log->clear();
        const bool started = haptic ? rig.controller->startHapticTest(args[0], args[1], args[2], args[3])
                                    : rig.controller->startActuatorTest(args[0], args[1], args[2], args[3]);
        QVERIFY(started);
        const char letter = haptic ? 'V' : 'T';
        QVERIFY(rig.board.waitForFrames(letter, 1));
        QTEST(rig.board.frames(letter).first().numbers, "numbers");
        QTEST(rig.timer("boardTestWatchdog")->interval(), "watchdogMs");
        QVERIFY(rig.timer("boardTestWatchdog")->isActive());
        QFETCH(int, forcePct);
        // Board tests are announced under number 4, the same one Heave uses, whichever actuator
        // was asked for.
        QCOMPARE(rig.log->all(), QStringList{QStringLiteral("started:4 %1").arg(forcePct)});
        QVERIFY(rig.controller->isTestRunning());
    }

    // A board test has two possible ends: the board's done line, or the watchdog when that line
    // never comes. Both must lead to one finished event, with a different status text before it.
    void boardTest_endsAtTheBoardsDoneOrAtTheWatchdog_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("board reports done") << int(FakeMotionBoard::Failure::None)
                                            << QStringList({"status:#TST done#", "finished:"});
        QTest::newRow("board never reports")
            << int(FakeMotionBoard::Failure::NeverReportsTestDone)
            << QStringList({"status:Board test assumed finished (no #TST done# seen)", "finished:"});
    }
    void boardTest_endsAtTheBoardsDoneOrAtTheWatchdog()
    {
        QFETCH(int, failure);
        MotionRig rig;
        if (!rig.open())
            QSKIP("no pseudo-terminal for the board");
        rig.board.setFailure(FakeMotionBoard::Failure(failure));
        QVERIFY(rig.alive());
        // The map must be settled before the log is cleared, because its entry would otherwise
        // slip into the exact list compared below.
        QVERIFY(rig.settle("map", 1));
        QVERIFY(rig.controller->startHapticTest(1, 20, 8, 2));
        rig.log->clear();
        QVERIFY(rig.board.finishTest());
        // This line is sent after the done report, if there was one. Once it shows in the log, the
        // controller has processed everything before it, so a test still running has really had no
        // report.
        QVERIFY(rig.board.sendLine("sync"));
        QVERIFY(QTest::qWaitFor([&] { return rig.log->all().contains(QStringLiteral("status:sync")); }));
        if (rig.controller->isTestRunning())
            QVERIFY(rig.expire("boardTestWatchdog", "onBoardTestTimeout"));
        QStringList seen = rig.log->all();
        // The marker line is only a device of this test and is taken out before comparing.
        seen.removeAll(QStringLiteral("status:sync"));
        QTEST(seen, "expected");
        QVERIFY(!rig.controller->isTestRunning());
        QVERIFY(!rig.timer("boardTestWatchdog")->isActive());
        rig.fire("onBoardTestTimeout");   // a late watchdog after the end says nothing
        QCOMPARE(rig.log->of("finished").size(), 1);
    }

    // Surge on two degrees of freedom and heave on three move all actuators alike, so the board
    // can run them with one T frame to 0xFF. The other combinations listed need different
    // actuators to move differently or stay still, and are streamed.
    void dofTest_boardRunsTheWholeRigMovesOnTwoAndThreeDof_data()
    {
        QTest::addColumn<int>("platform");
        QTest::addColumn<int>("dof");
        QTest::addColumn<bool>("onBoard");
        QTest::newRow("2DOF surge") << 2 << int(MotionSystemController::Surge) << true;
        QTest::newRow("3DOF heave") << 3 << int(MotionSystemController::Heave) << true;
        QTest::newRow("5DOF heave") << 5 << int(MotionSystemController::Heave) << false;
        QTest::newRow("3DOF surge") << 3 << int(MotionSystemController::Surge) << false;
        QTest::newRow("2DOF yaw") << 2 << int(MotionSystemController::Yaw) << false;
    }
    void dofTest_boardRunsTheWholeRigMovesOnTwoAndThreeDof()
    {
        QFETCH(int, platform);
        QFETCH(int, dof);
        QFETCH(bool, onBoard);
        MotionRig rig;
        if (!rig.open())
            QSKIP("no pseudo-terminal for the board");
        rig.controller->setPlatformDof(platform);
        QVERIFY(rig.alive());
        rig.log->clear();
        QVERIFY(rig.controller->startDofTest(MotionSystemController::Dof(dof), 40, 120, 3));
        // Release ends the test and puts an R frame on the wire. Its arrival shows that any T
        // frame sent earlier has arrived too, which makes the empty check below meaningful.
        rig.controller->release();
        QVERIFY(rig.board.waitForFrames('R', 1));
        if (onBoard) {
            QCOMPARE(rig.board.frames('T').size(), 1);
            QCOMPARE(rig.board.frames('T').first().numbers, (QList<int>{0xFF, 40, 120, 3}));
            // On the board path the event carries 4 even for Surge; the streamed path reports the
            // number of the chosen movement instead.
            QCOMPARE(rig.log->of("started"), QStringList{QStringLiteral("4 40")});
        } else {
            QVERIFY(rig.board.frames('T').isEmpty());
            QCOMPARE(rig.log->of("started"), QStringList{QStringLiteral("%1 40").arg(dof)});
            QCOMPARE(rig.log->of("status").first(),
                     QStringLiteral("Testing %1 — travel 40%, 1.20 Hz, 3 s")
                         .arg(MotionSystemController::dofName(MotionSystemController::Dof(dof))));
        }
    }

    // An unconfirmed map that differs from the default order brings a warning, but does not block
    // the test.
    void dofTest_warnsWhenAMovedMapIsUnconfirmed()
    {
        MotionSystemSettings s;
        s.actuatorSlots = {1, 0, 2, 3, 4, 5};
        MotionRig rig;
        if (!rig.open())
            QSKIP("no pseudo-terminal for the board");
        rig.controller->applySettings(s);
        // Must be set before connecting, since the board would otherwise confirm the map straight
        // away and there would be nothing to warn about.
        rig.board.setFailure(FakeMotionBoard::Failure::NoMapEcho);
        QVERIFY(rig.alive());
        rig.log->clear();
        QVERIFY(rig.controller->startDofTest(MotionSystemController::Roll, 30, 50, 2));
        QCOMPARE(rig.log->of("status").first(),
                 QStringLiteral("! Actuator positions not confirmed by the controller — Roll may move the "
                                "wrong actuators. Flash the latest firmware."));
        QVERIFY(rig.controller->isTestRunning());
    }

    void streamedTest_firstTickRampsIn()
    {
        MotionRig rig;
        if (!rig.open())
            QSKIP("no pseudo-terminal for the board");
        QVERIFY(rig.alive());
        QVERIFY(rig.controller->startStreamedDofTest(MotionSystemController::Pitch, 30, 100, 1));
        // Stopping the timer leaves this test in sole control of the ticks. The wave's time
        // advances 20 ms per tick, whatever the real clock says.
        rig.timer("testTimer")->stop();
        rig.controller->onTestTick();   // t = 0.02 s, ramp 0.25 s
        QVERIFY(rig.board.waitForFrames('6', 1));
        // The ramp is at 0.02 / 0.25 = 0.08 and the 1 Hz sine at about 0.1253, so 30% of 32767
        // gives an offset of about 98.6. Added to or taken from 32767 and cut to whole numbers,
        // that yields 32865 and 32668, which is why the two sides differ by 99 and 98.
        QCOMPARE(rig.board.frames('6').first().numbers,
                 (QList<int>{32668, 32668, 32865, 32865, 32767, 32767}));
    }

    // The one streamed test here that runs on the real timer, to check the pace and the natural
    // end. The others stop the timer and call the tick themselves.
    void streamedTest_streamsEvery20MsAndRecentres()
    {
        MotionRig rig;
        if (!rig.open())
            QSKIP("no pseudo-terminal for the board");
        QVERIFY(rig.alive());
        rig.log->clear();
        QVERIFY(rig.controller->startStreamedDofTest(MotionSystemController::Heave, 100, 200, 1));
        QVERIFY(QTest::qWaitFor([&] { return !rig.log->of("finished").isEmpty(); }, 5000));
        QVERIFY(rig.board.waitForFrames('6', 50));
        const QVector<FakeMotionBoard::Frame> frames = rig.board.frames('6');
        QCOMPARE(frames.size(), 50);   // 49 wave ticks, then the centre
        QCOMPARE(frames.last().numbers, six(32767));
        // Averages over the 49 gaps between 50 frames, so one late tick does not matter. The upper
        // bound is loose to allow for a busy machine.
        const double spacing = double(frames.last().atMs - frames.first().atMs) / (frames.size() - 1);
        QVERIFY2(spacing >= 18.0 && spacing < 40.0, qPrintable(QString::number(spacing)));
        // Heave moves the four corners alike and leaves yaw and surge at the centre.
        const QList<int> mid = frames.at(24).numbers;   // t = 0.5 s, full amplitude
        QCOMPARE(mid.mid(0, 4), QList<int>(4, mid.first()));
        QCOMPARE(mid.mid(4), (QList<int>{32767, 32767}));
        QCOMPARE(rig.log->all(),
                 QStringList({QStringLiteral("started:4 100"),
                              QStringLiteral("status:Testing Heave — travel 100%, 2.00 Hz, 1 s"),
                              QStringLiteral("status:Test finished — recentered to park"),
                              QStringLiteral("finished:")}));
        QVERIFY(!rig.controller->isTestRunning());
    }

    // With two degrees of freedom only positions 0 and 1 are driven. Surge moves them together and
    // yaw against each other, while pitch, roll and heave have nothing to move and must stay
    // centred.
    void streamedTest_weightsOnTwoDof_data()
    {
        QTest::addColumn<int>("dof");
        QTest::addColumn<int>("sign1");   // position 1 against position 0; 0: both centred
        QTest::newRow("pitch") << int(MotionSystemController::Pitch) << 0;
        QTest::newRow("roll") << int(MotionSystemController::Roll) << 0;
        QTest::newRow("heave") << int(MotionSystemController::Heave) << 0;
        QTest::newRow("surge together") << int(MotionSystemController::Surge) << 1;
        QTest::newRow("yaw opposed") << int(MotionSystemController::Yaw) << -1;
    }
    void streamedTest_weightsOnTwoDof()
    {
        QFETCH(int, dof);
        QFETCH(int, sign1);
        MotionRig rig;
        if (!rig.open())
            QSKIP("no pseudo-terminal for the board");
        rig.controller->setPlatformDof(2);
        QVERIFY(rig.alive());
        QVERIFY(rig.controller->startStreamedDofTest(MotionSystemController::Dof(dof), 50, 100, 1));
        rig.timer("testTimer")->stop();
        // One second at 20 ms per tick is 50 ticks, the last of which sends the centre position
        // and ends the test.
        for (int tick = 0; tick < 50; ++tick)
            rig.controller->onTestTick();
        QVERIFY(rig.board.waitForFrames('6', 50));
        for (const FakeMotionBoard::Frame &f : rig.board.frames('6')) {
            QCOMPARE(f.numbers.mid(2), QList<int>(4, 32767));
            const int a = f.numbers[0] - 32767;
            const int b = f.numbers[1] - 32767;
            if (sign1 == 0)
                QCOMPARE(f.numbers, six(32767));
            else
                QVERIFY2(qAbs(b - sign1 * a) <= 1, qPrintable(QStringLiteral("%1 %2").arg(a).arg(b)));
        }
    }

    // Follows a one-minute run on a hand-moved clock. The run ends at 10000 + 60000 = 70000 ms,
    // and each step is shortened to the time left.
    void fullSystemTest_oneMinuteOnFiveDof()
    {
        MotionRig rig;
        if (!rig.open())
            QSKIP("no pseudo-terminal for the board");
        QVERIFY(rig.alive());
        rig.log->clear();
        // A start other than zero shows that the remaining time is measured from the start of the
        // run and not from the clock's origin.
        rig.nowMs = 10000;
        QVERIFY(rig.controller->startFullSystemTest(1));
        QCOMPARE(rig.log->all(),
                 QStringList({QStringLiteral("started:4 100"),
                              QStringLiteral("status:Full system test started — 1 min"),
                              QStringLiteral("status:Full test [1:00 left]: actuator 1 — travel 80%, 0.50 Hz, 8 s")}));
        QVERIFY(rig.board.waitForFrames('T', 1));
        QCOMPARE(rig.board.frames('T').last().numbers, (QList<int>{0, 80, 50, 8}));

        // The board's done starts the pause; the next step runs after it.
        rig.nowMs += 55000;
        QVERIFY(rig.board.finishTest());
        QVERIFY(QTest::qWaitFor([&] { return rig.timer("fullTestStepTimer")->isActive(); }));
        QCOMPARE(rig.timer("fullTestStepTimer")->interval(), 800);
        // The end of a step is not the end of the run: it only starts the 800 ms pause, and no
        // finished event may be seen yet.
        QVERIFY(rig.log->of("finished").isEmpty());
        QVERIFY(rig.expire("fullTestStepTimer", "runFullTestStep"));
        QCOMPARE(rig.log->of("status").last(),
                 QStringLiteral("Full test [0:05 left]: actuator 2 — travel 80%, 0.50 Hz, 5 s"));
        QVERIFY(rig.board.waitForFrames('T', 2));
        QCOMPARE(rig.board.frames('T').last().numbers, (QList<int>{1, 80, 50, 5}));

        // Under a second left: the step still lasts one second.
        rig.nowMs += 4500;
        // A step whose done line is missing moves on through the watchdog, so a silent board
        // cannot stall the sequence.
        QVERIFY(rig.expire("boardTestWatchdog", "onBoardTestTimeout"));
        QVERIFY(rig.expire("fullTestStepTimer", "runFullTestStep"));
        QCOMPARE(rig.log->of("status").last(),
                 QStringLiteral("Full test [0:00 left]: actuator 3 — travel 80%, 0.50 Hz, 1 s"));
        QVERIFY(rig.board.waitForFrames('T', 3));
        QCOMPARE(rig.board.frames('T').last().numbers, (QList<int>{2, 80, 50, 1}));

        // At 70500 the deadline has passed, so the next step call closes the run instead of
        // starting actuator 4.
        rig.nowMs += 1000;
        QVERIFY(rig.expire("boardTestWatchdog", "onBoardTestTimeout"));
        QVERIFY(rig.expire("fullTestStepTimer", "runFullTestStep"));
        QCOMPARE(rig.log->of("status").last(), QStringLiteral("Full system test complete"));
        QCOMPARE(rig.log->of("finished").size(), 1);
        QVERIFY(!rig.controller->isTestRunning());
        // A step call arriving after the end must do nothing; the finished count stays at one.
        rig.fire("runFullTestStep");
        QCOMPARE(rig.log->of("finished").size(), 1);
    }

    // Builds the expected step list: a slow and a fast sweep over the single actuators, two runs
    // on all of them together, then the two streamed steps. Platforms 2, 3 and 5 use 2, 4 and 6
    // actuators, giving cycles of 8, 12 and 16 steps.
    void fullSystemTest_cycle_data()
    {
        QTest::addColumn<int>("platform");
        QTest::addColumn<QStringList>("steps");
        const auto cycle = [](int actuators, const QStringList &streamed) {
            QStringList steps;
            for (int k = 1; k <= actuators; ++k)
                steps << QStringLiteral("actuator %1 — travel 80%, 0.50 Hz, 8 s").arg(k);
            for (int k = 1; k <= actuators; ++k)
                steps << QStringLiteral("actuator %1 — travel 30%, 2.00 Hz, 5 s").arg(k);
            steps << QStringLiteral("all actuators — travel 60%, 1.00 Hz, 8 s")
                  << QStringLiteral("all actuators — travel 25%, 2.50 Hz, 5 s") << streamed;
            return steps;
        };
        QTest::newRow("2DOF") << 2
                              << cycle(2, {"traction loss (opposed) — travel 60%, 1.00 Hz, 8 s",
                                           "traction loss (opposed) — travel 30%, 2.00 Hz, 5 s"});
        QTest::newRow("3DOF") << 3
                              << cycle(4, {"Pitch — travel 60%, 1.00 Hz, 8 s",
                                           "Roll — travel 60%, 1.00 Hz, 8 s"});
        QTest::newRow("5DOF") << 5
                              << cycle(6, {"Pitch — travel 60%, 1.00 Hz, 8 s",
                                           "Roll — travel 60%, 1.00 Hz, 8 s"});
    }
    void fullSystemTest_cycle()
    {
        QFETCH(int, platform);
        QFETCH(QStringList, steps);
        MotionRig rig;
        if (!rig.open())
            QSKIP("no pseudo-terminal for the board");
        rig.controller->setPlatformDof(platform);
        QVERIFY(rig.alive());
        rig.log->clear();
        QVERIFY(rig.controller->startFullSystemTest(30));
        QStringList expected;
        // The rig's clock is never moved here, so every step shows the full 30 minutes and none is
        // shortened.
        for (const QString &step : steps + steps.mid(0, 1))   // and the next cycle begins
            expected << "Full test [30:00 left]: " + step;
        // Starts at 1 because starting the test has already run the first step. The last pass
        // reaches the first step again and proves that the cycle wraps around.
        for (int i = 1; i < expected.size(); ++i) {
            // An active wave timer marks a streamed step. It is ticked by hand until the pause
            // begins, which skips up to 8 s of real time; a board step is ended by its watchdog
            // instead.
            if (rig.timer("testTimer")->isActive()) {
                rig.timer("testTimer")->stop();
                while (!rig.timer("fullTestStepTimer")->isActive())
                    rig.controller->onTestTick();
            } else {
                QVERIFY(rig.expire("boardTestWatchdog", "onBoardTestTimeout"));
            }
            QVERIFY(rig.expire("fullTestStepTimer", "runFullTestStep"));
        }
        QStringList seen = rig.log->of("status").filter(QStringLiteral("Full test ["));
        QCOMPARE(seen, expected);
        QCOMPARE(rig.log->of("finished").size(), 0);   // steps end quietly
        QCOMPARE(rig.log->of("started").size(), 1);
        // This text belongs to a streamed test run on its own. Inside the full test, a streamed
        // step must recentre without announcing it.
        QVERIFY(!rig.log->of("status").contains(QStringLiteral("Test finished — recentered to park")));
    }

    // The state is checked when the next step is due, not when the heartbeat arrives: the running
    // step ends and its pause starts as usual, and only then is the run stopped.
    void fullSystemTest_stopsWhenTheBoardLeavesReady()
    {
        MotionRig rig;
        if (!rig.open())
            QSKIP("no pseudo-terminal for the board");
        QVERIFY(rig.alive());
        QVERIFY(rig.controller->startFullSystemTest(5));
        // Sent before the done line, so the controller already knows of the failure when the pause
        // begins.
        QVERIFY(rig.board.sendHeartbeat("FAIL"));
        QVERIFY(rig.board.finishTest());
        QVERIFY(QTest::qWaitFor([&] { return rig.timer("fullTestStepTimer")->isActive(); }));
        rig.log->clear();
        QVERIFY(rig.expire("fullTestStepTimer", "runFullTestStep"));
        QCOMPARE(rig.log->all(),
                 QStringList({QStringLiteral("status:Full system test stopped (controller left ready state)"),
                              QStringLiteral("finished:")}));
        QVERIFY(!rig.controller->isTestRunning());
        QVERIFY(!rig.timer("fullTestStepTimer")->isActive());
    }

    // Crosses four situations with the two ways to stop. Between them, each of the three timers is
    // the active one at least once.
    void stopping_releaseAndDisconnectEndEveryKindOfTest_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("release");
        for (const char *kind : {"streamed", "board", "full test in a pause", "full test streamed step"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, release").arg(kind))) << kind << true;
            QTest::newRow(qPrintable(QStringLiteral("%1, disconnect").arg(kind))) << kind << false;
        }
    }
    void stopping_releaseAndDisconnectEndEveryKindOfTest()
    {
        QFETCH(QString, kind);
        QFETCH(bool, release);
        MotionRig rig;
        if (!rig.open())
            QSKIP("no pseudo-terminal for the board");
        // Two degrees of freedom give the shortest cycle and make Yaw a streamed movement.
        rig.controller->setPlatformDof(2);
        QVERIFY(rig.alive());
        if (kind == QLatin1String("streamed")) {
            QVERIFY(rig.controller->startStreamedDofTest(MotionSystemController::Yaw, 30, 50, 5));
        } else if (kind == QLatin1String("board")) {
            QVERIFY(rig.controller->startActuatorTest(1, 30, 50, 5));
        } else {
            QVERIFY(rig.controller->startFullSystemTest(30));
            // Two actuators give four single steps plus two on all actuators, so six hops from
            // step 1 reach step 7, the first streamed one.
            for (int step = 1; step < 7; ++step) {   // through to the first streamed step
                QVERIFY(rig.expire("boardTestWatchdog", "onBoardTestTimeout"));
                QVERIFY(rig.expire("fullTestStepTimer", "runFullTestStep"));
            }
            QVERIFY(rig.timer("testTimer")->isActive());
            if (kind == QLatin1String("full test in a pause")) {
                rig.timer("testTimer")->stop();
                // Ticking the streamed step to its end leaves the run between two steps, with only
                // the step timer active.
                while (!rig.timer("fullTestStepTimer")->isActive())
                    rig.controller->onTestTick();
            }
        }
        QVERIFY(rig.controller->isTestRunning());
        rig.log->clear();
        if (release)
            rig.controller->release();
        else
            rig.controller->disconnectPort();
        QCOMPARE(rig.log->of("finished").size(), 1);
        QVERIFY(!rig.controller->isTestRunning());
        // A timer left running could restart motion or end a later test, so all three are checked
        // whichever kind was stopped.
        for (const char *name : {"testTimer", "boardTestWatchdog", "fullTestStepTimer"})
            QVERIFY2(!rig.timer(name)->isActive(), name);
        // Calls that arrive after the stop must not resume the sequence or report a second end.
        rig.fire("runFullTestStep");
        rig.fire("onBoardTestTimeout");
        QCOMPARE(rig.log->of("finished").size(), 1);
    }

    // On two degrees of freedom positions are numbered from 1 as channels; the other platforms
    // name them by place. A position past the sixth gives an empty string.
    void names_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("platform");
        QTest::addColumn<QString>("name");
        QTest::newRow("2DOF first") << 0 << 2 << "Sim channel 1";
        QTest::newRow("2DOF sixth") << 5 << 2 << "Sim channel 6";
        QTest::newRow("front left") << 0 << 5 << "Front left";
        QTest::newRow("rear right") << 3 << 3 << "Rear right";
        QTest::newRow("surge") << 5 << 5 << "Surge";
        QTest::newRow("beyond") << 6 << 5 << "";
    }
    void names()
    {
        QFETCH(int, position);
        QFETCH(int, platform);
        QTEST(MotionSystemController::actuatorName(position, platform), "name");
        QCOMPARE(MotionSystemController::dofName(MotionSystemController::Roll), QStringLiteral("Roll"));
        // A value outside the enum gives an empty name instead of reading past the known ones.
        QCOMPARE(MotionSystemController::dofName(MotionSystemController::Dof(9)), QString());
    }
};

CADREL_TEST_GUILESS_MAIN(TestMotionSystemTests)
#include "tst_motionsystemtests.moc"
