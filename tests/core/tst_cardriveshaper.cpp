/*
 * Checks how CarDriveShaper turns pedal input, axis settings and the race state into an ESC value.
 * Each test calls start() with its settings and then shape() once per tick, so the order of calls
 * stands for the passing of time and earlier calls affect what later ones give. On the standard
 * range 992 is neutral, 1811 full throttle and 172 full brake. The table covers the mix of limits
 * in a single tick; the other tests mostly follow state over several ticks, such as a held pedal,
 * a soft start or coasting.
 */
#include "core/cardriveshaper.h"
#include "core/loungestate.h"
#include "profiles/axissettings.h"
#include "testmain.h"

#include <QObject>

using rigvane::AxisSettings;
using rigvane::CarDriveShaper;
using rigvane::LoungeState;

namespace {

// Settings without the start-up protections, so one tick shows the steady-state mix.
AxisSettings plainSettings()
{
    // Left on, these could hold back, flag or cut a first tick at full throttle. A test that needs
    // one turns it back on.
    AxisSettings s;
    s.softStartEnabled = false;
    s.stuckThrottleDetectionEnabled = false;
    s.throttleSpikeRejectionEnabled = false;
    return s;
}

CarDriveShaper::Input pedals(float throttle, float brake = 0.0f)
{
    CarDriveShaper::Input in;
    in.throttle = throttle;
    in.brake = brake;
    return in;
}

} // namespace

class TestCarDriveShaper : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void steadyState_data()
    {
        QTest::addColumn<int>("escMode");
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<int>("gear");
        QTest::addColumn<int>("gearPercent");   // 0: gear limits off
        QTest::addColumn<bool>("pitLimiter");
        QTest::addColumn<int>("raceSpeedCap");  // -1: off
        QTest::addColumn<bool>("reverseAllowed");
        QTest::addColumn<float>("throttle");
        QTest::addColumn<float>("brake");
        QTest::addColumn<int>("expected");

        // Half throttle gives less than half of the 819 steps above neutral because of a pedal
        // deadzone near 2.5 percent: 992 + 819 * 0.475 / 0.975 is about 1391.
        QTest::newRow("standard half throttle") << 0 << false << 0 << 0 << false << -1 << true
                                                << 0.5f << 0.0f << 1391;
        // Half of the 820 steps below neutral: 992 - 410 = 582.
        QTest::newRow("reverse 50 %") << 0 << true << -1 << 0 << false << -1 << true << 1.0f
                                      << 0.0f << 582;
        QTest::newRow("reverse forbidden by race control")
            << 0 << true << -1 << 0 << false << -1 << false << 1.0f << 0.0f << 992;
        QTest::newRow("caps do not act in reverse")
            << 0 << true << -1 << 0 << true << 60 << true << 1.0f << 0.0f << 582;
        // 992 + 819 * 0.5 is 1401.5, and the fraction is dropped.
        QTest::newRow("gear 2 at 50 %") << 0 << false << 2 << 50 << false << -1 << true << 1.0f
                                        << 0.0f << 1401;
        // Gear 0 holds neutral only while gear limits are on; the first row drives in gear 0 with
        // them off.
        QTest::newRow("neutral gear holds neutral") << 0 << false << 0 << 50 << false << -1 << true
                                                    << 1.0f << 0.0f << 992;
        QTest::newRow("pit limiter") << 0 << false << 3 << 0 << true << -1 << true << 1.0f << 0.0f
                                     << 1200;
        QTest::newRow("race speed cap 60 %") << 0 << false << 0 << 0 << false << 60 << true << 1.0f
                                             << 0.0f << 1483;
        // Caps do not multiply: the lower result, 1200 against 1483, decides.
        QTest::newRow("pit limiter below the race cap") << 0 << false << 0 << 0 << true << 60
                                                        << true << 1.0f << 0.0f << 1200;
        QTest::newRow("brake passes every cap") << 0 << false << 2 << 50 << true << 60 << true
                                                << 0.0f << 1.0f << 172;
    }

    void steadyState()
    {
        QFETCH(int, escMode);
        QFETCH(bool, reverse);
        QFETCH(int, gear);
        QFETCH(int, gearPercent);
        QFETCH(bool, pitLimiter);
        QFETCH(int, raceSpeedCap);
        QFETCH(bool, reverseAllowed);
        QFETCH(float, throttle);
        QFETCH(float, brake);
        QFETCH(int, expected);

        AxisSettings s = plainSettings();
        s.escMode = escMode;
        // Stored values that mode 0 must ignore.
        s.escNeutral = 1500;
        s.escFullForward = 2000;
        s.escFullReverse = 1000;
        s.reverseEnabled = reverse;
        s.reverseMaxPercent = 50;
        s.gearThrottleLimitEnabled = gearPercent > 0;
        // Every gear gets the same percentage, so a row shows that the limit acts, not which
        // gear's entry was read.
        s.gearThrottleLimitPercent.fill(gearPercent);
        LoungeState lounge;
        lounge.speedCap = raceSpeedCap >= 0;
        lounge.speedCapPercent = raceSpeedCap;
        lounge.reverseAllowed = reverseAllowed;

        CarDriveShaper shaper;
        shaper.start(s);
        CarDriveShaper::Input in = pedals(throttle, brake);
        in.gear = gear;
        in.reverseMode = reverse;
        in.pitLimiterActive = pitLimiter;
        QCOMPARE(shaper.shape(in, s, lounge).esc, expected);
    }

    void customRange_usesTheStoredValues()
    {
        AxisSettings s = plainSettings();
        s.escMode = 2;
        s.escNeutral = 1500;
        s.escFullForward = 2000;
        s.escFullReverse = 1000;
        CarDriveShaper shaper;
        shaper.start(s);
        // start() puts the smoothing's output at the neutral of the chosen range, which is why the
        // second start() below moves it to 992.
        QCOMPARE(shaper.smoothing().currentOut(), 1500.0f);
        QCOMPARE(shaper.shape(pedals(0.0f), s, LoungeState()).esc, 1500);
        QCOMPARE(shaper.shape(pedals(1.0f), s, LoungeState()).esc, 2000);
        s.escMode = 0;
        shaper.start(s);
        QCOMPARE(shaper.smoothing().currentOut(), 992.0f);
    }

    void stuckThrottleAtStart_holdsNeutralUntilReleased()
    {
        AxisSettings s = plainSettings();
        s.stuckThrottleDetectionEnabled = true;
        s.throttleSpikeRejectionEnabled = true;
        CarDriveShaper shaper;
        shaper.start(s);
        for (int i = 0; i < 20; ++i) {
            const CarDriveShaper::Output out = shaper.shape(pedals(1.0f), s, LoungeState());
            QCOMPARE(out.esc, 992);
            // The held throttle is no spike: the car must not be stopped for it.
            QVERIFY(!out.throttleSpike);
        }
        // A throttle of 0.02 lies inside the deadzone, so it counts as released and ends the hold
        // without moving the ESC.
        QCOMPARE(shaper.shape(pedals(0.02f), s, LoungeState()).esc, 992);
        // Pressing again from released in one tick is a spike...
        QVERIFY(shaper.shape(pedals(1.0f), s, LoungeState()).throttleSpike);
        // ...but a normal press passes.
        shaper.start(s);
        // Steps of 0.3 and 0.7 pass, where the single jump from 0.02 to 1.0 above was flagged.
        shaper.shape(pedals(0.0f), s, LoungeState());
        shaper.shape(pedals(0.3f), s, LoungeState());
        QCOMPARE(shaper.shape(pedals(1.0f), s, LoungeState()).esc, 1811);
    }

    void spike_sendsNeutralAndFlagsIt()
    {
        AxisSettings s = plainSettings();
        s.throttleSpikeRejectionEnabled = true;
        CarDriveShaper shaper;
        shaper.start(s);
        QCOMPARE(shaper.shape(pedals(0.02f), s, LoungeState()).esc, 992);
        const CarDriveShaper::Output out = shaper.shape(pedals(0.9f, 0.5f), s, LoungeState());
        QVERIFY(out.throttleSpike);
        // Throttle and brake both count as zero on the spike tick.
        QCOMPARE(out.esc, 992);
    }

    void softStart_limitsTheThrottleAfterStart()
    {
        AxisSettings s = plainSettings();
        s.softStartEnabled = true;   // 30 s from 10 %
        CarDriveShaper shaper;
        shaper.start(s);
        // The throttle is cut to the soft start's share before the deadzone d is taken off, so
        // with d near 0.025 the third tick gives 819 * 0.075 / 0.975, about 63 steps above
        // neutral.
        shaper.shape(pedals(0.0f), s, LoungeState());
        shaper.shape(pedals(0.5f), s, LoungeState());
        // 10 % of the throttle allowed at first: 992 + 819 * (0.1 - d) / (1 - d).
        QCOMPARE(shaper.shape(pedals(1.0f), s, LoungeState()).esc, 1055);
        QVERIFY(shaper.softStart().isActive());
    }

    void raceStop_holdsNeutralAndReleaseRestartsProtections()
    {
        AxisSettings s = plainSettings();
        s.softStartEnabled = true;
        LoungeState lounge;
        lounge.stopped = true;
        CarDriveShaper shaper;
        shaper.start(s);
        for (int i = 0; i < 10; ++i)
            QCOMPARE(shaper.shape(pedals(i ? 1.0f : 0.0f), s, lounge).esc, 992);
        // The stop itself keeps the ESC at neutral; the throttle hold plays no part until the
        // protections are restarted.
        QVERIFY(!shaper.throttleHold().isHolding());
        lounge.stopped = false;
        // Arms the throttle hold even though stuck throttle detection is off in these settings, so
        // a pedal kept down through the stop cannot launch the car.
        shaper.restartProtections(s);
        // The pedal is still down: held at neutral until it is lifted.
        QCOMPARE(shaper.shape(pedals(1.0f), s, lounge).esc, 992);
        QCOMPARE(shaper.shape(pedals(0.0f), s, lounge).esc, 992);
        // The ramp runs from restartProtections(), including the ticks held at neutral: four calls
        // at 7 ms make the 28 ms.
        shaper.shape(pedals(0.5f), s, lounge);
        // Then the soft start ramps from its floor again (10 % plus 28 ms of a 30 s ramp).
        QCOMPARE(shaper.shape(pedals(1.0f), s, lounge).esc, 1056);
    }

    void driverCheck_passesThePedalsThroughEverything()
    {
        AxisSettings s = plainSettings();
        s.escMode = 2;
        s.escNeutral = 1500;
        s.escFullForward = 2000;
        s.escFullReverse = 1000;
        s.pitLimiterEnabled = true;
        LoungeState lounge;
        lounge.stopped = true;
        lounge.speedCap = true;
        lounge.speedCapPercent = 10;
        CarDriveShaper shaper;
        shaper.start(s);
        CarDriveShaper::Input in = pedals(1.0f);
        in.driverCheck = true;
        in.pitLimiterActive = true;
        // The custom range is bypassed as well: full throttle reads 1811 on the standard scale,
        // not 2000.
        QCOMPARE(shaper.shape(in, s, lounge).esc, 992 + 819);
        in = pedals(0.0f, 0.5f);
        // pedals() returns a fresh Input, so the flag has to be set again. Half brake gives a full
        // half of the 820 steps, with no deadzone taken off.
        in.driverCheck = true;
        QCOMPARE(shaper.shape(in, s, lounge).esc, 992 - 410);
        // Window closed: the race stop holds the ESC neutral again.
        QCOMPARE(shaper.shape(pedals(1.0f), s, lounge).esc, 1500);
    }

    void smoothDeceleration_coastsAfterRelease()
    {
        AxisSettings s = plainSettings();
        s.smoothDeceleration = true;
        CarDriveShaper shaper;
        shaper.start(s);
        QCOMPARE(shaper.shape(pedals(1.0f), s, LoungeState()).esc, 1811);
        const int first = shaper.shape(pedals(0.0f), s, LoungeState()).esc;
        QCOMPARE(first, 1809);   // 1811 - 1.55, truncated
        // A race stop ends the coasting at once.
        LoungeState stopped;
        stopped.stopped = true;
        QCOMPARE(shaper.shape(pedals(0.0f), s, stopped).esc, 992);
        // The output stays at neutral once the stop is gone, so the stop cleared the coasting
        // value and did not just mask it; otherwise the glide would go on from near 1809.
        QCOMPARE(shaper.shape(pedals(0.0f), s, LoungeState()).esc, 992);
    }
};

CADREL_TEST_GUILESS_MAIN(TestCarDriveShaper)
#include "tst_cardriveshaper.moc"
