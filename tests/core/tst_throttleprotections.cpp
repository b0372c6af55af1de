/*
 * Plays literal values, one call per control tick, through four throttle filters and compares what
 * comes out. The filters keep state between calls, so a test first arms, resets or starts its
 * object and then feeds the ticks in order; an answer can depend on the ticks before it. Many
 * cases sit just beside a threshold or exactly on it. In the deceleration tests 992 is neutral and
 * 1811 the highest output used, and two small helpers build the input of one tick.
 */
#include "core/escrange.h"
#include "core/smoothdeceleration.h"
#include "core/softstart.h"
#include "core/stuckthrottlehold.h"
#include "core/throttlespikefilter.h"
#include "testmain.h"

#include <QObject>
#include <QVector>

using rigvane::EscRange;
using rigvane::SmoothDeceleration;
using rigvane::SoftStart;
using rigvane::StuckThrottleHold;
using rigvane::ThrottleSpikeFilter;

namespace {

// Fills in only the two targets; the flags keep the defaults of Step, and a test sets just the
// flag its case is about. decelTarget stays 992 even for coast(1500).
SmoothDeceleration::Step coast(float target = 992.0f)
{
    SmoothDeceleration::Step step;
    step.target = target;
    step.decelTarget = 992.0f;
    return step;
}

SmoothDeceleration::Step throttle(float target)
{
    SmoothDeceleration::Step step = coast(target);
    step.hasThrottle = true;
    return step;
}

} // namespace

class TestThrottleProtections : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void stuckThrottle_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QVector<float>>("pedal");
        QTest::addColumn<QVector<float>>("expected");
        // 1.0 on the first tick sets the hold, and 0.11 is still too high to end it. The tick at
        // 0.09 ends it and already passes its own value, so the later 0.6 goes through.
        QTest::newRow("pressed at start is held until released")
            << true << QVector<float>{1.0f, 1.0f, 0.5f, 0.11f, 0.09f, 0.6f}
            << QVector<float>{0.0f, 0.0f, 0.0f, 0.0f, 0.09f, 0.6f};
        // The 0.5 uses up the start check, so the full throttle after it counts as a real press.
        QTest::newRow("only the first tick can set the hold")
            << true << QVector<float>{0.5f, 1.0f, 1.0f} << QVector<float>{0.5f, 1.0f, 1.0f};
        QTest::newRow("0.9 exactly is not stuck")
            << true << QVector<float>{0.9f, 0.9f} << QVector<float>{0.9f, 0.9f};
        QTest::newRow("switched off") << false << QVector<float>{1.0f, 1.0f}
                                      << QVector<float>{1.0f, 1.0f};
    }

    void stuckThrottle()
    {
        QFETCH(bool, enabled);
        QFETCH(QVector<float>, pedal);
        QFETCH(QVector<float>, expected);
        StuckThrottleHold hold;
        // Has to come before the first apply(), because that call decides whether the pedal is
        // stuck.
        hold.arm(enabled);
        for (int i = 0; i < pedal.size(); ++i)
            QCOMPARE(hold.apply(pedal[i]), expected[i]);
    }

    void stuckThrottle_raceReleaseHoldsUntilLifted()
    {
        StuckThrottleHold hold;
        hold.arm(true);
        QCOMPARE(hold.apply(0.0f), 0.0f);
        hold.hold();
        // 0.8 is below the start limit of 0.9 and is held all the same: hold() applies whatever
        // the pedal reads, until a value near zero releases it.
        QCOMPARE(hold.apply(0.8f), 0.0f);
        QCOMPARE(hold.apply(0.05f), 0.05f);
        QVERIFY(!hold.isHolding());
        QCOMPARE(hold.apply(0.8f), 0.8f);
    }

    void spike_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QVector<float>>("pedal");
        QTest::addColumn<int>("spikeAt");   // -1: none
        QTest::newRow("jump from 0.05 to 0.9") << true << QVector<float>{0.05f, 0.9f} << 1;
        // After reset() the remembered throttle counts as low, so a single high sample is enough
        // for a spike.
        QTest::newRow("first tick after start counts") << true << QVector<float>{0.85f} << 0;
        // Each tick is compared with the one before: 0.5 is no spike and becomes the remembered
        // value, and from there 0.95 is an ordinary rise.
        QTest::newRow("rising through 0.1 first") << true << QVector<float>{0.05f, 0.5f, 0.95f} << -1;
        QTest::newRow("0.8 exactly is no spike") << true << QVector<float>{0.0f, 0.8f} << -1;
        QTest::newRow("switched off") << false << QVector<float>{0.0f, 1.0f} << -1;
    }

    void spike()
    {
        QFETCH(bool, enabled);
        QFETCH(QVector<float>, pedal);
        QFETCH(int, spikeAt);
        ThrottleSpikeFilter filter;
        filter.reset();
        for (int i = 0; i < pedal.size(); ++i) {
            // filter() changes both arguments in place, so it gets copies and the row's data stays
            // intact for the comparison.
            float f = pedal[i];
            float h = 0.4f;
            const bool spike = filter.filter(f, h, enabled);
            // With spikeAt at -1 no index matches, so a spike on any tick fails the row.
            QCOMPARE(spike, i == spikeAt);
            QCOMPARE(f, spike ? 0.0f : pedal[i]);
            QCOMPARE(h, spike ? 0.0f : 0.4f);
            // The filter remembers its own output, not the raw pedal: after the jump to 0.9 this
            // is 0.
            QCOMPARE(filter.previousThrottle(), f);
        }
    }

    void softStart_rampsFromTheFloor()
    {
        SoftStart soft;
        soft.start(true);
        float limit = 0.0f;
        // Only apply() moves the elapsed time, so the loop ends after a fixed number of calls and
        // needs no real clock.
        while (soft.elapsedMs() < 3000)
            limit = soft.apply(1.0f, 30, 10, 7);
        // The floor is 10 %, and 3 of 30 seconds add a tenth of the other 90 %: 0.1 + 0.9 * 0.1 =
        // 0.19. The tolerance of 0.001 equals about 33 ms of ramp and covers the last tick running
        // past 3000.
        QVERIFY2(qAbs(limit - 0.19f) < 0.001f, qPrintable(QString::number(limit)));
        QVERIFY(soft.isActive());
        // A light throttle under the limit passes unchanged.
        QCOMPARE(soft.apply(0.15f, 30, 10, 7), 0.15f);
        while (soft.elapsedMs() < 30000)
            limit = soft.apply(1.0f, 30, 10, 7);
        QCOMPARE(limit, 1.0f);
        QVERIFY(!soft.isActive());
        QCOMPARE(soft.apply(1.0f, 30, 10, 7), 1.0f);
    }

    void softStart_edgeDurations_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("durationSec");
        QTest::newRow("zero length ends at once") << true << 0;
        QTest::newRow("negative length ends at once") << true << -5;
        QTest::newRow("switched off") << false << 30;
    }

    void softStart_edgeDurations()
    {
        QFETCH(bool, enabled);
        QFETCH(int, durationSec);
        SoftStart soft;
        soft.start(enabled);
        QCOMPARE(soft.apply(1.0f, durationSec, 10, 7), 1.0f);
        QVERIFY(!soft.isActive());
    }

    void softStart_hugeDurationStaysActive()
    {
        SoftStart soft;
        soft.start(true);
        // In milliseconds this length no longer fits 32 bits; a wrapped product would be -1000 and
        // end the ramp like the negative row above. The limit has to stay at the 10 % floor.
        QCOMPARE(soft.apply(1.0f, 2147483647, 10, 7), 0.1f);
        QVERIFY(soft.isActive());
    }

    void smoothDecel_coastsThenSnapsToNeutral()
    {
        const EscRange range;
        SmoothDeceleration smooth;
        smooth.reset(992.0f);
        // The first update after reset() takes its target without smoothing, which gives the coast
        // a known starting point.
        QCOMPARE(smooth.update(throttle(1811.0f), true, 20, range), 1811.0f);
        const float step = SmoothDeceleration::stepSize(20, range);
        QVERIFY(qAbs(step - 1.5534f) < 0.001f);

        float previous = 1811.0f;
        int ticks = 0;
        while (previous > 992.0f && ticks < 2000) {
            const float out = smooth.update(coast(), true, 20, range);
            // The previous output decides, not the new one: above 992 * 1.075 = 1066.4 a tick
            // subtracts one step, at or below it the output goes straight to neutral.
            if (previous > 992.0f * 1.075f)
                QCOMPARE(out, previous - step);
            else
                QCOMPARE(out, 992.0f);   // inside 7.5 % of neutral: snap
            previous = out;
            ++ticks;
        }
        QCOMPARE(previous, 992.0f);
        // (1811 - 1066.4) / 1.5534 ticks of coasting, then one snap.
        QVERIFY2(ticks >= 480 && ticks <= 481, qPrintable(QString::number(ticks)));
    }

    void smoothDecel_brakeAndReverseActAtOnce()
    {
        const EscRange range;
        SmoothDeceleration smooth;
        smooth.reset(992.0f);
        smooth.update(throttle(1811.0f), true, 20, range);
        // The brake takes the output from 1811 to 500 in a single tick, with no steps in between.
        SmoothDeceleration::Step brake = coast(500.0f);
        brake.hasBrake = true;
        QCOMPARE(smooth.update(brake, true, 20, range), 500.0f);
        // Below neutral, coasting returns to neutral at once.
        QCOMPARE(smooth.update(coast(), true, 20, range), 992.0f);
    }

    void smoothDecel_throttleLiftFallsGradually()
    {
        const EscRange range;
        SmoothDeceleration smooth;
        smooth.reset(992.0f);
        smooth.update(throttle(1811.0f), true, 20, range);
        const float step = SmoothDeceleration::stepSize(20, range);
        // Smoothing works downwards only: easing off to 1400 loses one step per tick, while the
        // return to 1811 is immediate.
        QCOMPARE(smooth.update(throttle(1400.0f), true, 20, range), 1811.0f - step);
        QCOMPARE(smooth.update(throttle(1811.0f), true, 20, range), 1811.0f);
        // Never below the new target.
        smooth.setCurrentOut(1401.0f);
        // A full step would give 1401 - 1.5534 = 1399.4466, so the result is clamped to 1400.
        QCOMPARE(smooth.update(throttle(1400.0f), true, 20, range), 1400.0f);
    }

    void smoothDecel_offOrUnprimedTakesTheTarget()
    {
        const EscRange range;
        SmoothDeceleration smooth;
        smooth.reset(992.0f);
        // The value given to reset() does not prime the object; the first update() does, and so
        // 1500 is taken at once although no throttle is set.
        QVERIFY(!smooth.isPrimed());
        QCOMPARE(smooth.update(coast(1500.0f), true, 20, range), 1500.0f);
        QVERIFY(smooth.isPrimed());
        QCOMPARE(smooth.update(throttle(1811.0f), false, 20, range), 1811.0f);
        QCOMPARE(smooth.update(coast(992.0f), false, 20, range), 992.0f);
        // Gear limits with the shifter in neutral send neutral whatever the throttle.
        SmoothDeceleration::Step neutralGear = throttle(1811.0f);
        neutralGear.neutralGear = true;
        QCOMPARE(smooth.update(neutralGear, false, 20, range), 992.0f);
    }

    void smoothDecel_negativeRateNeverSpeedsUp()
    {
        const EscRange range;
        SmoothDeceleration smooth;
        smooth.reset(992.0f);
        smooth.update(throttle(1811.0f), true, -7, range);
        // A step with the sign of the rate would raise the output while coasting, so stepSize()
        // has to stay above zero even for -1000.
        QVERIFY(smooth.update(coast(), true, -7, range) < 1811.0f);
        QVERIFY(SmoothDeceleration::stepSize(-1000, range) > 0.0f);
    }
};

CADREL_TEST_GUILESS_MAIN(TestThrottleProtections)
#include "tst_throttleprotections.moc"
