/*
 * Checks what the race hold does to the throttle channel of a running car: caps, a stop, a reverse
 * ban, and how these mix with the driver check and a restart. A test starts the car with startCar,
 * gives its orders through raceHold(), moves the pedals and reads the outcome with ch. Pedal
 * changes go through settle() and then tick() before the read, because ch looks at the last frame
 * sent. Channel 1 runs from 172 at full brake through neutral 992 to 1811 at full throttle.
 */
#include "controllerrig.h"
#include "core/racehold.h"
#include "profiles/axissettings.h"
#include "testmain.h"

#include <QObject>
#include <QSettings>
#include <QSignalSpy>

using cadreltest::ControllerRig;
using rigvane::AxisSettings;
using rigvane::RigvaneController;

namespace {

// Marks a limit as not set. It has to lie outside the percentages under test, and -5 is one of
// them, so a plain -1 would be too easy to mix up with a real value.
constexpr int kOff = -1000;

// The plain mix: no soft start, no spike rejection, no stuck-throttle hold at the start.
AxisSettings plainSettings()
{
    AxisSettings s;
    s.softStartEnabled = false;
    s.throttleSpikeRejectionEnabled = false;
    s.stuckThrottleDetectionEnabled = false;
    return s;
}

// A car rig transmitting with the given settings, pedals released.
bool startCar(ControllerRig &rig, const AxisSettings &settings)
{
    if (!rig.connectCar())
        return false;
    rig.controller->setAxisSettings(settings);
    rig.settle();
    rig.start();
    return rig.controller->isRunning();
}

// Gives -1 when no channels have been sent, a value no test expects, so a silent loop fails the
// comparison. The index itself is not checked against the channel count.
int ch(ControllerRig &rig, int index)
{
    const auto channels = rig.lastChannels();
    return channels.empty() ? -1 : int(channels[std::size_t(index)]);
}

} // namespace

class TestControllerRaceControl : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
        // A stop outlives its controller, as the restart test shows, so stored state has to go
        // before each test and data row. Removing the key also removes its child keys.
        QSettings().remove(QStringLiteral("lounge"));
    }

    void caps_data()
    {
        QTest::addColumn<int>("pitPercent");   // kOff: off
        QTest::addColumn<int>("speedPercent"); // kOff: off
        QTest::addColumn<int>("expected");
        QTest::newRow("none") << kOff << kOff << 1811;
        QTest::newRow("speed cap 60 %") << kOff << 60 << 1483;
        // The caps do not multiply, the lower one wins: 992 + 0.30 * 819 = 1237.7, cut to 1237,
        // where 819 is the span from 992 to 1811.
        QTest::newRow("smaller of both") << 30 << 60 << 1237;
        QTest::newRow("pit limiter 150 % is no cap") << 150 << kOff << 1811;
        // A negative cap counts as zero; it must not turn the throttle into braking below 992.
        QTest::newRow("speed cap -5 % holds neutral") << kOff << -5 << 992;
    }

    void caps()
    {
        QFETCH(int, pitPercent);
        QFETCH(int, speedPercent);
        QFETCH(int, expected);
        ControllerRig rig;
        QVERIFY(startCar(rig, plainSettings()));
        // Created after the start, so that only the signals of the two setters below are counted.
        QSignalSpy changed(rig.controller.get(), &RigvaneController::loungeStateChanged);
        if (pitPercent != kOff)
            rig.controller->raceHold()->setPitLimiter(true, pitPercent);
        if (speedPercent != kOff)
            rig.controller->raceHold()->setSpeedCap(true, speedPercent);
        // One signal per limit set, even for the 150 % one that changes nothing on the channel:
        // the row with both limits expects 1 + 1 = 2.
        QCOMPARE(changed.count(), int(pitPercent != kOff) + int(speedPercent != kOff));
        rig.setPedals(1.0f, -1.0f);
        rig.settle();
        rig.tick();
        QCOMPARE(ch(rig, 1), expected);
    }

    void stop_holdsNeutralKeepsSteeringLive_releaseWaitsForPedalLift()
    {
        ControllerRig rig;
        AxisSettings settings = plainSettings();
        QVERIFY(startCar(rig, settings));
        rig.setPedals(1.0f, -1.0f);
        rig.settle();
        rig.tick();
        QCOMPARE(ch(rig, 1), 1811);

        rig.controller->raceHold()->stop(QStringLiteral("red flag"));
        rig.setSteering(1.0f);
        rig.settle();
        rig.tick();
        QCOMPARE(ch(rig, 1), 992);
        // Steering passes 1900, beyond the 1811 of full throttle, which shows that the stop acts
        // on the throttle channel alone.
        QVERIFY(ch(rig, 0) > 1900);
        QVERIFY(rig.controller->isRunning());

        // Released with the pedal still floored: nothing until it is lifted below 10 %.
        settings.softStartEnabled = true;
        settings.softStartDurationSec = 10;
        settings.softStartFloorPercent = 10;
        rig.controller->setAxisSettings(settings); // no calibration change: keeps running
        QVERIFY(rig.controller->isRunning());
        rig.controller->raceHold()->release();
        // The stopped flag clears at once while the throttle stays held, so the wait for the pedal
        // lift is separate from this flag.
        QVERIFY(!rig.controller->loungeState().stopped);
        // Several frames, since a soft start wrongly running from the release would creep above
        // neutral only over time.
        for (int i = 0; i < 20; ++i) {
            rig.tick();
            QCOMPARE(ch(rig, 1), 992);
        }
        rig.setPedals(-1.0f, -1.0f);
        rig.settle();
        rig.tick();
        QCOMPARE(ch(rig, 1), 992);

        // Pressed again: the soft start lets it in from its floor.
        rig.setPedals(1.0f, -1.0f);
        rig.settle();
        rig.tick();
        const int first = ch(rig, 1);
        // The 10 % floor is about 992 + 0.10 * 819 = 1073, well short of the 1811 that a missing
        // soft start would give.
        QVERIFY2(first > 992 && first < 1100, qPrintable(QString::number(first)));
        rig.tick(200);
        QVERIFY(ch(rig, 1) > first);
        QVERIFY(ch(rig, 1) < 1811);
    }

    void driverCheck_passesPedalsThroughStopAndCaps()
    {
        ControllerRig rig;
        QVERIFY(startCar(rig, plainSettings()));
        // Three holds at once, each enough on its own to keep the channel from 1811, so the
        // pass-through has to lift them all.
        rig.controller->raceHold()->setSpeedCap(true, 0);
        rig.controller->raceHold()->setPitLimiter(true, 10);
        rig.controller->raceHold()->stop(QStringLiteral("driver change"));

        rig.controller->setDriverCheckPassThrough(true);
        rig.setPedals(1.0f, -1.0f);
        rig.settle();
        rig.tick();
        QCOMPARE(ch(rig, 1), 1811);
        rig.setPedals(-1.0f, 1.0f);
        rig.settle();
        rig.tick();
        QCOMPARE(ch(rig, 1), 172);
        rig.setPedals(0.0f, -1.0f); // 0.4898 after the rest band
        rig.settle();
        rig.tick();
        // 0.4898 * 819 = 401.1, cut to 401.
        QCOMPARE(ch(rig, 1), 992 + 401);

        // The window closes 600 ms after the last call: the stop holds again.
        rig.nowMs += 600;
        rig.setPedals(1.0f, -1.0f);
        rig.settle();
        rig.tick();
        QCOMPARE(ch(rig, 1), 992);
        // The pedal has stayed floored, yet the reopened window passes it at once: the driver
        // check does not wait for a lift. Passing false closes the window without the 600 ms wait.
        rig.controller->setDriverCheckPassThrough(true);
        rig.tick();
        QCOMPARE(ch(rig, 1), 1811);
        rig.controller->setDriverCheckPassThrough(false);
        rig.tick();
        QCOMPARE(ch(rig, 1), 992);
    }

    void reverseForbidden_holdsNeutralInReverse()
    {
        ControllerRig rig;
        AxisSettings settings = plainSettings();
        settings.reverseEnabled = true;
        settings.reverseButtonIndex = 3;
        QVERIFY(startCar(rig, settings));
        rig.setButton(ControllerRig::Wheel, 3, true);
        rig.setPedals(1.0f, -1.0f);
        rig.settle();
        rig.tick();
        // Proves that reverse is engaged and driving below neutral first; otherwise the 992 after
        // the ban could come from a reverse that never took hold.
        QVERIFY(rig.controller->isReverseModeActive());
        QVERIFY(ch(rig, 1) < 992);
        rig.controller->raceHold()->setReverseAllowed(false);
        rig.tick();
        QCOMPARE(ch(rig, 1), 992);
    }

    void stoppedStation_staysStoppedAcrossRestart()
    {
        {
            // The inner scope destroys this controller before the next is built, so the second can
            // know of the stop only from what was stored.
            ControllerRig before;
            before.controller->raceHold()->enter();
            before.controller->raceHold()->setSpeedCap(true, 50);
            before.controller->raceHold()->stop(QStringLiteral("red flag"));
        }
        ControllerRig after;
        // Kept as a reference because the same name is read again after the timeout and must show
        // the cleared state.
        const rigvane::LoungeState &state = after.controller->loungeState();
        QVERIFY(state.managed && state.stopped);
        QCOMPARE(state.stopReason, QStringLiteral("red flag"));
        QVERIFY(after.controller->raceHold()->isStartupTimeoutPending());

        AxisSettings settings = plainSettings();
        QVERIFY(startCar(after, settings));
        after.setPedals(1.0f, -1.0f);
        after.settle();
        after.tick(5);
        QCOMPARE(ch(after, 1), 992);

        // Race control never speaks: ten seconds on the station frees itself, and the pedal
        // still has to be lifted before the car moves.
        QSignalSpy changed(after.controller.get(), &RigvaneController::loungeStateChanged);
        // Called directly instead of waiting out the ten seconds. Managed mode, stop and speed cap
        // all clear under a single change signal.
        after.controller->raceHold()->onStartupTimeout();
        QCOMPARE(changed.count(), 1);
        QVERIFY(!state.managed && !state.stopped && !state.speedCap);
        after.tick(5);
        QCOMPARE(ch(after, 1), 992);
        after.setPedals(-1.0f, -1.0f);
        after.settle();
        // This frame lets the loop see the lifted pedal; without it the pedal would go from
        // floored to floored and the hold would stay.
        after.tick();
        after.setPedals(1.0f, -1.0f);
        after.settle();
        after.tick();
        // Full throttle also shows that the 50 % cap is gone, which would have stopped near 992 +
        // 0.50 * 819 = 1401.
        QCOMPARE(ch(after, 1), 1811);
    }
};

CADREL_TEST_GUILESS_MAIN(TestControllerRaceControl)
#include "tst_controllerracecontrol.moc"
