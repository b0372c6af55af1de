/*
 * Runs three operations of the config manager to their end and compares its state, the text for
 * the user and what reached the receiver. A test scripts the fakes first, then connects through
 * plugV4Console for the cable or through findReceiver or driveOlderReceiver for the radio, and
 * starts an operation. The manager goes to Running, and a reply, a parameter's value or a timer
 * moves it on. Replies pass through the event loop, so their effects are awaited. Data rows pair a
 * receiver's behaviour with the expected result, so one body covers success and failure.
 */
#include "receiverbench.h"
#include "testmain.h"

#include <QSignalSpy>

using cadreltest::ReceiverBench;
using rigvane::ReceiverConfigManager;
using rigvane::ReceiverSettings;
using Task = rigvane::ReceiverConfigManager::TaskState;
using Mounting = rigvane::ReceiverConfigManager::MountingState;
using Writes = ReceiverBench::Writes;
using Script = QList<QPair<int, QByteArray>>;

namespace {

// Keeps the value of each write and drops the parameter id, for lists already limited to one
// parameter by writesTo().
QList<int> values(const Writes &writes)
{
    QList<int> out;
    for (const auto &w : writes)
        out.append(w.second);
    return out;
}

// A V4 receiver on its cable; with its mode asked, once the probe has told it.
bool plugV4Console(ReceiverBench &b, bool askMode = false)
{
    b.setCaps(true, true, QStringLiteral("4.4.3"));
    // Type 1 is car mode. The reply is set before the cable is plugged, so it is ready whenever
    // the manager asks.
    b.console.setReply("GET_TYPE", {"TYPE:1"});
    if (!b.plugConsole())
        return false;
    if (!askMode)
        return true;
    b.probe();
    // The mode is known once the reply has come back through the event loop. qWaitFor gives false
    // when that takes too long, and the caller's QVERIFY then stops the test.
    return QTest::qWaitFor([&] { return b.manager->receiverModeName() == QLatin1String("car"); });
}

// The older receiver, not found over the radio, with the profile's HUD values already on
// board and OSD wanted on.
bool driveOlderReceiver(ReceiverBench &b, bool v4Caps, bool linked)
{
    b.rx.serial = "VEQ1";
    for (quint8 id : {1, 3, 4, 5, 6, 21})
        b.rx.setSelection(id, 0);
    rigvane::ReceiverCaps caps;
    // This one flag decides how the mode change goes out: with it the receiver is taken for a V4
    // and parameter 21 is written, without it parameter 6 is tried first.
    caps.imu = v4Caps;
    // OSD is off on board and on in the profile. As the HUD values agree, this is the one
    // difference left to push, seen later as the write of 1 to parameter 1.
    caps.osdOnBoard = 0;
    caps.hudTopOnBoard = 60;
    caps.hudAccelOnBoard = 30;
    caps.hudBrakeOnBoard = 60;
    b.manager->storeReceiverCaps(caps);
    ReceiverSettings s;
    s.initialized = true;
    s.osdEnabled = true;
    b.storeProfileSettings(s);
    if (!b.drive())
        return false;
    if (linked) {
        b.linkCar();
        // Keeps the push of the profile's settings from being started by its timer, so the mode's
        // writes come first in the list the tests compare.
        b.timer("receiverOlderPushTimer")->stop();
    }
    return true;
}

} // namespace

// Gyro calibration, mounting detection and the mode change, over the receiver's console and
// over its parameters; timers of several seconds are stepped by calling their slots.
class TestReceiverOperations : public QObject
{
    Q_OBJECT

private slots:
    // A warning that was not announced fails the test, so the rows with an unanswered receiver
    // have to list theirs first.
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void everythingStartsIdle()
    {
        ReceiverBench b;
        QCOMPARE(ReceiverConfigManager::taskStateText(b.manager->gyroState()), QStringLiteral("idle"));
        QCOMPARE(ReceiverConfigManager::mountingStateText(b.manager->mountingState()), QStringLiteral("idle"));
        QCOMPARE(ReceiverConfigManager::taskStateText(b.manager->modeState()), QStringLiteral("idle"));
        QCOMPARE(ReceiverConfigManager::mountingStateText(Mounting::NeedNoseUp), QStringLiteral("need_nose_up"));
        QCOMPARE(ReceiverConfigManager::taskStateText(Task::Failed), QStringLiteral("failed"));
        // Nothing reaches the receiver: every operation is refused.
        QVERIFY(!b.manager->calibrateGyro());
        QVERIFY(!b.manager->detectMounting(0));
        QVERIFY(!b.manager->setReceiverMode(QStringLiteral("car")));
        QCOMPARE(b.manager->receiverModeNote(), QStringLiteral("Start transmission with the car on."));
        QVERIFY(b.manager->receiverModeName().isEmpty());
    }

    // ---- Gyro -------------------------------------------------------------------------------

    void gyroOverConsole_isDoneAfterTheWaitWhateverTheReceiverSays()
    {
        ReceiverBench b;
        QVERIFY(plugV4Console(b));
        // An error reply, chosen to show that it has no influence: over the console the wait alone
        // ends the calibration, as Done.
        b.console.setReply("IMU_CAL", {"IMU_CAL_ERR"});
        QSignalSpy changed(b.manager, &ReceiverConfigManager::gyroCalChanged);
        QVERIFY(b.manager->calibrateGyro());
        QCOMPARE(b.manager->gyroState(), Task::Running);
        QCOMPARE(b.manager->gyroText(), QStringLiteral("Calibrating: keep the car still…"));
        // A second start during the first is refused, so IMU_CAL is not sent again halfway
        // through.
        QVERIFY(!b.manager->calibrateGyro());
        QVERIFY(b.console.waitForLine("IMU_CAL"));
        QTRY_COMPARE_WITH_TIMEOUT(b.manager->gyroState(), Task::Done, 4000);
        QCOMPARE(b.manager->gyroText(), QStringLiteral("Gyro calibrated, yaw reset to 0"));
        // One change to Running and one to Done; the receiver's reply in between adds none.
        QCOMPARE(changed.size(), 2);
    }

    void gyroOverConsole_refusedForTheOlderReceiver()
    {
        ReceiverBench b;
        // No caps are set here, and without them a receiver on the cable counts as the older kind.
        QVERIFY(b.plugConsole());
        QVERIFY(b.manager->usesOlderReceiver());
        QVERIFY(!b.manager->canCalibrateGyro());
        QVERIFY(!b.manager->calibrateGyro());
        QCOMPARE(b.manager->gyroState(), Task::Idle);
        // Gives a wrongly sent command time to arrive; checking at once would pass even if it were
        // on its way.
        QTest::qWait(200);
        QVERIFY(!b.console.linesReceived().contains("IMU_CAL"));
    }

    // A script step is a status and an info text, and one step is used per write. Writing 1
    // starts. Status 3 asks for confirmation and is answered with 4; status 2 means still working
    // and is polled with 6. Status 0 ends it, and the info decides: "Done" succeeds, an empty text
    // fails, and any other text shown here is passed on as the reason.
    void gyroOverElrs_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<QList<int>>("written");
        QTest::addColumn<Task>("state");
        QTest::addColumn<QString>("text");
        const QString done = QStringLiteral("Gyro calibrated, yaw reset to 0");
        QTest::newRow("confirmed") << Script{{3, "Keep still?"}, {0, "Done"}} << QList<int>{1, 4} << Task::Done << done;
        QTest::newRow("polled") << Script{{2, ""}, {0, "Done"}} << QList<int>{1, 6} << Task::Done << done;
        QTest::newRow("empty info") << Script{{0, ""}} << QList<int>{1} << Task::Failed
                                    << QStringLiteral("The receiver did not calibrate.");
        QTest::newRow("receiver's reason") << Script{{0, "IMU busy"}} << QList<int>{1} << Task::Failed
                                           << QStringLiteral("The receiver says: IMU busy");
    }
    void gyroOverElrs()
    {
        QFETCH(Script, script);
        QFETCH(QList<int>, written);
        QFETCH(Task, state);
        QFETCH(QString, text);
        ReceiverBench b;
        b.fillV4Table();
        b.rx.setCommandScript(13, script);
        b.storeProfileSettings(ReceiverBench::v4TableSettings());
        QVERIFY(b.findReceiver());
        QVERIFY(b.manager->canCalibrateGyro());
        QVERIFY(b.manager->calibrateGyro());
        // Shown from the start until the receiver's first answer; the confirmed and running phases
        // have their own text.
        QCOMPARE(b.manager->gyroText(), QStringLiteral("Starting over ELRS…"));
        QTRY_COMPARE(b.manager->gyroState(), state);
        QCOMPARE(b.manager->gyroText(), text);
        QCOMPARE(values(b.writesTo(13)), written);
        // The time limit has to stop with the result, or it could later turn a finished
        // calibration into a failed one.
        QVERIFY(!b.timer("receiverGyroTimer")->isActive());
    }

    void gyroOverElrs_confirmsAndCancelsWhenTheCarDoesNotStandStill()
    {
        ReceiverBench b;
        b.fillV4Table();
        // The receiver asks, is confirmed and then stays at status 2, as it would with a car that
        // keeps moving.
        b.rx.setCommandScript(13, {{3, "Keep still?"}, {2, ""}});
        b.storeProfileSettings(ReceiverBench::v4TableSettings());
        QVERIFY(b.findReceiver());
        QVERIFY(b.manager->calibrateGyro());
        // Compares just the first two writes, because polls may follow them while the status stays
        // 2.
        QTRY_COMPARE(values(b.writesTo(13)).mid(0, 2), (QList<int>{1, 4}));
        QCOMPARE(b.manager->gyroState(), Task::Running);
        QCOMPARE(b.manager->gyroText(), QStringLiteral("Calibrating: keep the car still…"));
        QTimer *timer = b.timer("receiverGyroTimer");
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 15000);
        timer->stop();
        // Stands in for the 15 s limit. The failure is set inside the slot, while the cancel,
        // value 5, is seen by the receiver afterwards and is therefore awaited.
        b.manager->onGyroTimer();
        QCOMPARE(b.manager->gyroState(), Task::Failed);
        QCOMPARE(b.manager->gyroText(), QStringLiteral("Not finished: the car must stand still. Try again."));
        QTRY_COMPARE(values(b.writesTo(13)).last(), 5);
    }

    void gyroOverElrs_endsWhenTheReceiverIsLost()
    {
        ReceiverBench b;
        b.fillV4Table();
        b.rx.setCommandScript(13, {{2, ""}});
        b.storeProfileSettings(ReceiverBench::v4TableSettings());
        QVERIFY(b.findReceiver());
        QVERIFY(b.manager->calibrateGyro());
        // Waits until the start has reached the receiver, so that the link drops during the
        // calibration and not before it.
        QTRY_COMPARE(b.writesTo(13).size(), 1);
        b.rig.controller->setCarLinked(false);
        QCOMPARE(b.manager->gyroState(), Task::Failed);
        QCOMPARE(b.manager->gyroText(), QStringLiteral("Lost the receiver during calibration."));
        // With the receiver gone a new start is refused, and the user sees the failure text
        // instead of an operation that cannot begin.
        QVERIFY(!b.manager->calibrateGyro());
    }

    // ---- Mounting ---------------------------------------------------------------------------

    void mountingOverConsole_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<Mounting>("state");
        QTest::addColumn<QString>("text");
        QTest::newRow("flat") << QByteArray("IMU_ORIENT_FLAT_OK") << Mounting::NeedNoseUp
                              << QStringLiteral("Now lift the FRONT of the car about 30° and hold it.");
        QTest::newRow("not level") << QByteArray("IMU_ORIENT_ERR (Car Not Level)") << Mounting::Failed
                                   << QStringLiteral("The car is not flat and still. Put it on a flat surface and try again.");
        QTest::newRow("IMU not running") << QByteArray("IMU_ORIENT_ERR (IMU NOT RUNNING)") << Mounting::Failed
                                         << QStringLiteral("The receiver's IMU is not running.");
        QTest::newRow("flat first") << QByteArray("IMU_ORIENT_ERR (do flat first)") << Mounting::Failed
                                    << QStringLiteral("Start again from step 1.");
        QTest::newRow("unknown reason") << QByteArray("IMU_ORIENT_ERR (Gyro Saturated)") << Mounting::Failed
                                        << QStringLiteral("The receiver says: Gyro Saturated");
        QTest::newRow("no reason") << QByteArray("IMU_ORIENT_ERR") << Mounting::Failed
                                   << QStringLiteral("The receiver says: IMU_ORIENT_ERR");
        // The nose-up acknowledgement is not the flat step's.
        QTest::newRow("wrong step") << QByteArray("IMU_ORIENT_OK") << Mounting::Running
                                    << QStringLiteral("Reading the level…");
    }
    void mountingOverConsole()
    {
        QFETCH(QByteArray, reply);
        QFETCH(Mounting, state);
        QFETCH(QString, text);
        ReceiverBench b;
        QVERIFY(plugV4Console(b));
        b.console.setReply("IMU_ORIENT FLAT", {reply});
        QSignalSpy changed(b.manager, &ReceiverConfigManager::mountingChanged);
        // Steps are 0 for flat and 1 for nose up. Other numbers are refused before anything is
        // sent, so the signal count at the end is not affected.
        QVERIFY(!b.manager->detectMounting(2));
        QVERIFY(!b.manager->detectMounting(-1));
        QVERIFY(b.manager->detectMounting(0));
        QCOMPARE(b.manager->mountingText(), QStringLiteral("Reading the level…"));
        // Step 1 is refused while step 0 is still waiting for its answer.
        QVERIFY(!b.manager->detectMounting(1));
        QVERIFY(b.console.waitForLine("IMU_ORIENT FLAT"));
        QTRY_COMPARE(b.manager->mountingState(), state);
        // In the wrong-step row the state is Running from the start, so the wait above passes at
        // once. This pause lets the reply arrive and shows that it changes nothing.
        QTest::qWait(50);
        QCOMPARE(b.manager->mountingState(), state);
        QCOMPARE(b.manager->mountingText(), text);
        QCOMPARE(b.timer("receiverMountingTimer")->isActive(), state == Mounting::Running);
        // Running adds one signal and the result a second one; an ignored reply leaves it at one.
        QCOMPARE(changed.size(), state == Mounting::Running ? 1 : 2);
    }

    void mountingOverConsole_noseUpIgnoresAFlatAcknowledgementThenReadsTheAxes()
    {
        ReceiverBench b;
        QVERIFY(plugV4Console(b));
        b.console.setReply("IMU_ORIENT FLAT", {"IMU_ORIENT_FLAT_OK"});
        // Answers the nose-up step with the flat step's acknowledgement. Taking it would finish
        // the tilt reading without a tilt.
        b.console.setReply("IMU_ORIENT NOSEUP", {"IMU_ORIENT_FLAT_OK"});
        b.console.setReply("GET_IMU_AXES", {"IMU_AXES:FWD=+Y LEFT=-X UP=+Z"});
        QVERIFY(b.manager->detectMounting(0));
        QTRY_COMPARE(b.manager->mountingState(), Mounting::NeedNoseUp);
        QVERIFY(b.manager->detectMounting(1));
        QCOMPARE(b.manager->mountingText(), QStringLiteral("Reading the tilt…"));
        QVERIFY(b.console.waitForLine("IMU_ORIENT NOSEUP"));
        QTest::qWait(100);
        QCOMPARE(b.manager->mountingText(), QStringLiteral("Reading the tilt…"));

        // The right acknowledgement, sent as a line of its own. It moves the text on but not the
        // state, which stays Running until the car has settled.
        QVERIFY(b.console.sendLine("IMU_ORIENT_OK"));
        QTRY_COMPARE(b.manager->mountingText(), QStringLiteral("Put the car down flat and keep it still…"));
        QCOMPARE(b.manager->mountingState(), Mounting::Running);
        // The axes are asked for after the acknowledgement and stored without the IMU_AXES:
        // prefix.
        QTRY_COMPARE(b.manager->imuAxes(), QStringLiteral("FWD=+Y LEFT=-X UP=+Z"));
        QTimer *settle = b.timer("receiverMountingSettleTimer");
        QVERIFY(settle->isActive());
        QCOMPARE(settle->interval(), 3000);
        settle->stop();
        // Done is reached through this slot, 3 s after the acknowledgement in normal use, so that
        // the car can be put down first.
        b.manager->onMountingSettleTimer();
        QCOMPARE(b.manager->mountingState(), Mounting::Done);
        QCOMPARE(b.manager->mountingText(), QStringLiteral("Calibrated."));
    }

    void mounting_withoutAnswerFails()
    {
        ReceiverBench b;
        QVERIFY(plugV4Console(b));
        // No reply is scripted for this step, so the 6 s limit is what ends it.
        QVERIFY(b.manager->detectMounting(0));
        QCOMPARE(b.timer("receiverMountingTimer")->interval(), 6000);
        b.manager->onMountingTimer();
        QCOMPARE(b.manager->mountingState(), Mounting::Failed);
        QCOMPARE(b.manager->mountingText(), QStringLiteral("No answer from the receiver. Try again."));
    }

    // The info is compared with its case: "Saved" and a text that starts with "OK" lead to step 1,
    // while "saved" and "ok level" count as the receiver's complaint. A missing IMU gets the same
    // wording as over the console.
    void mountingOverElrs_data()
    {
        QTest::addColumn<QByteArray>("info");
        QTest::addColumn<Mounting>("state");
        QTest::addColumn<QString>("text");
        const QString lift = QStringLiteral("Now lift the FRONT of the car about 30° and hold it.");
        QTest::newRow("Saved") << QByteArray("Saved") << Mounting::NeedNoseUp << lift;
        QTest::newRow("OK") << QByteArray("OK level") << Mounting::NeedNoseUp << lift;
        QTest::newRow("lower-case ok") << QByteArray("ok level") << Mounting::Failed
                                       << QStringLiteral("The receiver says: ok level");
        QTest::newRow("saved, other case") << QByteArray("saved") << Mounting::Failed
                                           << QStringLiteral("The receiver says: saved");
        QTest::newRow("no IMU") << QByteArray("Error: no IMU") << Mounting::Failed
                                << QStringLiteral("The receiver's IMU is not running.");
    }
    void mountingOverElrs()
    {
        QFETCH(QByteArray, info);
        QFETCH(Mounting, state);
        QFETCH(QString, text);
        ReceiverBench b;
        b.fillV4Table();
        b.rx.setCommand(16, 0, info);
        b.rx.setCommand(17, 0, "OK tilt");
        b.storeProfileSettings(ReceiverBench::v4TableSettings());
        QVERIFY(b.findReceiver());
        QVERIFY(b.manager->canDetectMounting());
        QVERIFY(b.manager->detectMounting(0));
        QTRY_COMPARE(b.manager->mountingState(), state);
        QCOMPARE(b.manager->mountingText(), text);
        // Value 1 starts the command. A single entry shows that the step was started once, and no
        // polling follows since the status is 0 straight away.
        QCOMPARE(b.writesTo(16), (Writes{{16, 1}}));
        if (state != Mounting::NeedNoseUp)
            return;

        // Parameter 12 holds the axes and was already read when the receiver was found, so the
        // later check looks for one more read than this.
        const int axesReads = b.readsOf(12);
        QVERIFY(b.manager->detectMounting(1));
        QTRY_COMPARE(b.manager->mountingText(), QStringLiteral("Put the car down flat and keep it still…"));
        QTRY_COMPARE(b.readsOf(12), axesReads + 1);
        b.manager->onMountingSettleTimer();
        QCOMPARE(b.manager->mountingState(), Mounting::Done);
    }

    void mountingOverElrs_needsSeventeenParameters()
    {
        ReceiverBench b;
        b.fillV4Table();
        // Parameter 16, the flat step, exists but 17, the nose-up step, does not. Detection is
        // refused from the beginning instead of stopping after step 0.
        b.rx.paramCount = 16;
        b.storeProfileSettings(ReceiverBench::v4TableSettings());
        QVERIFY(b.findReceiver());
        QVERIFY(!b.manager->canDetectMounting());
        QVERIFY(!b.manager->detectMounting(0));
        QCOMPARE(b.manager->mountingState(), Mounting::Idle);
    }

    // ---- Mode -------------------------------------------------------------------------------

    void modeOverConsole_data()
    {
        QTest::addColumn<int>("port");   // 0 stays open, 1 closes and comes back, 2 closes
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<Task>("state");
        QTest::addColumn<QString>("text");
        QTest::newRow("restarted") << 0 << QByteArray("TYPE:2") << Task::Done
                                   << QStringLiteral("The receiver is in helicopter mode.");
        // Type 1 after helicopter mode was saved means the receiver is still running in car mode.
        // The save counts as Done, and the text asks the user to restart it.
        QTest::newRow("old firmware") << 0 << QByteArray("TYPE:1") << Task::Done
                                      << QStringLiteral("Saved. Turn the receiver off and on to apply it (receiver "
                                                        "firmware before 4.5.3 / 1.9.2 does not restart by itself).");
        QTest::newRow("port back") << 1 << QByteArray("TYPE:2") << Task::Done
                                   << QStringLiteral("The receiver is in helicopter mode.");
        QTest::newRow("port gone") << 2 << QByteArray("TYPE:2") << Task::Failed
                                   << QStringLiteral("No answer from the receiver. Try again.");
    }
    void modeOverConsole()
    {
        QFETCH(int, port);
        QFETCH(QByteArray, type);
        QFETCH(Task, state);
        QFETCH(QString, text);
        ReceiverBench b;
        QVERIFY(plugV4Console(b, true));
        // Asking for the mode it already has returns true without starting anything: the state
        // stays Idle and, as checked below, SET_TYPE 1 is not sent. An unknown name returns false.
        QVERIFY(b.manager->setReceiverMode(QStringLiteral("car")));
        QVERIFY(!b.manager->setReceiverMode(QStringLiteral("plane")));
        QCOMPARE(b.manager->modeState(), Task::Idle);

        QVERIFY(b.manager->setReceiverMode(QStringLiteral("heli")));
        QCOMPARE(b.manager->modeState(), Task::Running);
        QCOMPARE(b.manager->modeText(), QStringLiteral("Saving. The receiver restarts…"));
        QVERIFY(!b.manager->canSetReceiverMode());
        QVERIFY(b.console.waitForLine("REBOOT"));
        // Checked once REBOOT has arrived, so the save must have gone out before it, and exactly
        // once.
        QCOMPARE(b.console.linesReceived().count("SET_TYPE 2"), 1);
        QVERIFY(!b.console.linesReceived().contains("SET_TYPE 1"));
        // Changed after the save, so that the next question is answered as a receiver would after
        // its restart.
        b.console.setReply("GET_TYPE", {type});
        const int typeAsked = int(b.console.linesReceived().count("GET_TYPE"));
        // Ports 1 and 2 lose the cable during the restart, before the manager asks for the type.
        if (port > 0)
            b.rig.controller->disconnectReceiver();

        QTimer *check = b.timer("receiverTypeCheckTimer");
        QVERIFY(check->isActive());
        QCOMPARE(check->interval(), 3000);
        check->stop();
        // Stands in for the 3 s the receiver is given to restart. The slot asks for the type if
        // the port is open, and starts the 8 s limit in any case.
        b.manager->onTypeCheckTimer();
        QTimer *modeTimer = b.timer("receiverModeTimer");
        QVERIFY(modeTimer->isActive());
        QCOMPARE(modeTimer->interval(), 8000);
        if (port == 0)
            QVERIFY(b.console.waitForLine("GET_TYPE"));
        if (port == 1) {
            QTest::qWait(50);
            // With the port closed the question must wait. The count stays the same until the
            // cable is back and the probe asks.
            QCOMPARE(b.console.linesReceived().count("GET_TYPE"), typeAsked);
            QVERIFY(b.plugConsole());
            b.probe();
        }
        if (port == 2)
            b.manager->onModeTimer();
        QTRY_COMPARE(b.manager->modeState(), state);
        QCOMPARE(b.manager->modeText(), text);
        // Port 2 is excepted because its slot was called by hand, which leaves the real timer
        // running.
        QVERIFY(!modeTimer->isActive() || port == 2);
        QVERIFY(b.manager->receiverModeNote().isEmpty() || port == 2);
    }

    // "Kept" is a receiver that answers but holds on to its old value, so the write arrives and
    // the mode does not change.
    void modeOverElrs_data()
    {
        QTest::addColumn<bool>("kept");
        QTest::addColumn<Task>("state");
        QTest::addColumn<QString>("text");
        QTest::newRow("taken") << false << Task::Done
                               << QStringLiteral("Saved. The receiver restarts in helicopter mode (the car's link drops for a moment).");
        QTest::newRow("kept") << true << Task::Failed << QStringLiteral("No answer from the receiver. Try again.");
    }
    void modeOverElrs()
    {
        QFETCH(bool, kept);
        QFETCH(Task, state);
        QFETCH(QString, text);
        ReceiverBench b;
        b.fillV4Table();
        if (kept)
            b.rx.kept = {21};
        b.storeProfileSettings(ReceiverBench::v4TableSettings());
        QVERIFY(b.findReceiver());
        QCOMPARE(b.manager->receiverModeName(), QStringLiteral("car"));
        // Accepted without a write, since the receiver is in car mode: the list checked below
        // holds the helicopter write alone.
        QVERIFY(b.manager->setReceiverMode(QStringLiteral("car")));
        QVERIFY(b.manager->setReceiverMode(QStringLiteral("heli")));
        QCOMPARE(b.manager->modeText(), QStringLiteral("Sending to the receiver over ELRS…"));
        // Helicopter mode is value 1 of parameter 21, while the console calls it type 2, so the
        // two numbers must not be mixed.
        QTRY_COMPARE(b.writesTo(21), (Writes{{21, 1}}));
        if (kept) {
            // The link has finished and the old value has come back, yet the mode is still
            // Running. The time limit turns that into a failure, called by hand here.
            QTRY_VERIFY(!b.link->isBusy());
            QCOMPARE(b.manager->modeState(), Task::Running);
            b.manager->onModeTimer();
        }
        QTRY_COMPARE(b.manager->modeState(), state);
        QCOMPARE(b.manager->modeText(), text);
        QCOMPARE(b.manager->receiverModeName(), kept ? QStringLiteral("car") : QStringLiteral("heli"));
    }

    void modeOverElrs_needsTheModeParameter()
    {
        ReceiverBench b;
        b.fillV4Table();
        // One short of 21, the mode parameter. The note names the firmware needed, so the user
        // learns why the change is refused.
        b.rx.paramCount = 20;
        b.storeProfileSettings(ReceiverBench::v4TableSettings());
        QVERIFY(b.findReceiver());
        QVERIFY(!b.manager->canSetReceiverMode());
        QVERIFY(!b.manager->setReceiverMode(QStringLiteral("heli")));
        QCOMPARE(b.manager->receiverModeNote(), QStringLiteral("Needs receiver firmware 4.5.3 or later."));
    }

    // Without V4 caps, 6 is written first and 21 follows if 6 did not take the value. The last
    // write of 1 to parameter 1 is the OSD push. Without an answer both are sent four times, so 4
    // + 4 + 1 = 9 writes. The name stays empty in the rows where 6 did not confirm the mode.
    void modeByDirectWrites_data()
    {
        QTest::addColumn<bool>("v4Caps");
        QTest::addColumn<int>("answer");   // 0 everything, 1 keeps 6, 2 nothing
        QTest::addColumn<Writes>("writes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        const QString restart = QStringLiteral("Saved. The receiver restarts in helicopter mode (the car's link drops for a moment).");
        QTest::newRow("older takes 6") << false << 0 << Writes{{6, 1}, {1, 1}} << QStringLiteral("heli") << restart;
        QTest::newRow("older keeps 6") << false << 1 << Writes{{6, 1}, {21, 1}, {1, 1}} << QString() << restart;
        QTest::newRow("no answer") << false << 2
                                   << Writes{{6, 1}, {6, 1}, {6, 1}, {6, 1}, {21, 1}, {21, 1}, {21, 1}, {21, 1}, {1, 1}}
                                   << QString()
                                   << QStringLiteral("Sent over ELRS, but no answer came back. If the receiver took it, it "
                                                     "restarts now: its blue LED is solid in car mode, on for 2 s then two "
                                                     "blinks in helicopter mode. It needs receiver firmware 4.5.3 (V4) or "
                                                     "1.9.2 (older receiver).");
        QTest::newRow("V4 caps") << true << 0 << Writes{{21, 1}} << QString() << restart;
    }
    void modeByDirectWrites()
    {
        QFETCH(bool, v4Caps);
        QFETCH(int, answer);
        QFETCH(Writes, writes);
        QFETCH(QString, name);
        QFETCH(QString, text);
        ReceiverBench b;
        if (answer == 1)
            b.rx.kept = {6};
        if (answer == 2) {
            b.rx.unanswered = {6, 21};
            // Each parameter gives its warning after its own four sends, so both have to be
            // announced before the change starts.
            QTest::ignoreMessage(QtWarningMsg, "[RX-ELRS] no answer to the direct write of param 6");
            QTest::ignoreMessage(QtWarningMsg, "[RX-ELRS] no answer to the direct write of param 21");
        }
        // A V4 receiver the search would find: only its own mode parameter goes out.
        QVERIFY(driveOlderReceiver(b, v4Caps, !v4Caps));
        QVERIFY(b.manager->canSetReceiverMode());
        QVERIFY(b.manager->setReceiverMode(QStringLiteral("heli")));
        QCOMPARE(b.manager->modeState(), Task::Running);
        QCOMPARE(b.manager->modeText(), QStringLiteral("Sending to the receiver over ELRS…"));
        // A second change is refused while the first is running, even back to the old mode.
        QVERIFY(!b.manager->setReceiverMode(QStringLiteral("car")));
        if (answer == 2) {
            // The total number of writes when a parameter is first sent. For 6 the inner loop
            // waits for 1, 2, 3 and 4 writes, and its fourth expiry gives up, so write 5 is the
            // first to 21 and the count goes on to 8.
            for (int sent : {1, 5}) {
                QTRY_COMPARE(b.rx.writes().size(), sent);
                for (int i = 0; i < 4; ++i) {
                    QTRY_COMPARE(b.rx.writes().size(), sent + qMin(i, 3));
                    b.link->onRetryTimer();
                }
            }
        }
        // Done even without an answer: the receiver may have taken the value and restarted, and
        // the text says how to tell from its LED.
        QTRY_COMPARE(b.manager->modeState(), Task::Done);
        QCOMPARE(b.manager->modeText(), text);
        // The OSD push goes on after the mode's answer.
        QTRY_COMPARE(b.rx.writes(), writes);
        QCOMPARE(b.manager->receiverModeName(), name);
        // Compares the list again after a pause, to show that no further write follows the OSD
        // push.
        QTest::qWait(50);
        QCOMPARE(b.rx.writes(), writes);
        QVERIFY(b.manager->canSetReceiverMode());
    }
};

CADREL_TEST_MAIN(TestReceiverOperations)
#include "tst_receiveroperations.moc"
