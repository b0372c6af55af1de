/*
 * Feeds RoadFeel made-up car motion in 5 ms ticks and compares the force level with values worked
 * out by hand. Each test builds its own RoadFeel, because the object carries filter states, a bump
 * baseline and a decaying peak from one step() to the next, so the order of the calls decides the
 * result. The phase in milliseconds is passed in by the caller, which makes the bump vibration
 * repeatable. The static helpers for smoothing, weight and shaping are tested on their own, the
 * first two also through the level.
 */
#include "core/roadfeel.h"
#include "profiles/ffbfeel.h"
#include "testmain.h"

#include <QTest>

#include <cmath>

using rigvane::CarMotionFreshness;
using rigvane::FfbFeel;
using rigvane::RoadFeel;

namespace {

constexpr float Dt = 0.005f;

RoadFeel::Input fresh(float latG, float lonG = 0.0f, float vertG = 0.0f)
{
    RoadFeel::Input in;
    in.freshness = CarMotionFreshness::Fresh;
    in.latG = latG;
    in.lonG = lonG;
    in.vertG = vertG;
    return in;
}

// Runs ticks of 5 ms for the given time and returns the last level.
float run(RoadFeel &feel, const RoadFeel::Input &in, float seconds, const FfbFeel &gains = FfbFeel(),
          qint64 phaseMs = 0)
{
    // Rounds the tick count because 0.05f / 0.005f may land just under 10 and would be cut to 9.
    // The phase stays the same for the whole run, so a bump keeps its sign, and the state of feel
    // carries over to the next call.
    float level = 0.0f;
    const int ticks = int(std::lround(seconds / Dt));
    for (int i = 0; i < ticks; ++i)
        level = feel.step(in, Dt, phaseMs, gains);
    return level;
}

} // namespace

class TestRoadFeel : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void steadyLateral_settlesAtCorneringLoad()
    {
        RoadFeel feel;
        // Smoothing 0.5 is a 50 ms filter: 63 % of the way after 50 ms.
        QVERIFY(std::fabs(run(feel, fresh(1.0f), 0.05f) - (-0.6f * 0.63212f)) < 1e-3f);
        // After another second, 20 time constants, the rest of the glide is far below the
        // tolerance. The level opposes the lateral load at 0.6 per G.
        QVERIFY(std::fabs(run(feel, fresh(1.0f), 1.0f) + 0.6f) < 1e-4f);
        QVERIFY(!feel.wasIdle());
        // The same object swings over from -0.6, so this also checks that a reversed load leaves
        // no trace of the old one.
        QVERIFY(std::fabs(run(feel, fresh(-0.5f), 1.0f) - 0.3f) < 1e-4f);
    }

    void smoothingTimeConstant_data()
    {
        QTest::addColumn<float>("smoothing");
        QTest::addColumn<float>("tau");
        QTest::newRow("0") << 0.0f << 0.02f;
        // 50 ms is not halfway between 20 and 100 ms, so a straight line between the ends would
        // fail this row.
        QTest::newRow("0.5 default") << 0.5f << 0.05f;
        QTest::newRow("1") << 1.0f << 0.1f;
    }

    void smoothingTimeConstant()
    {
        QFETCH(float, smoothing);
        QFETCH(float, tau);
        QCOMPARE(RoadFeel::smoothingTimeConstant(smoothing), tau);
        // One tick of that filter moves the load by 1 - e^(-dt/tau).
        RoadFeel feel;
        FfbFeel gains;
        gains.smoothing = smoothing;
        const float level = feel.step(fresh(1.0f), Dt, 0, gains);
        // For the default, 1 - e^(-0.1) is 0.0952, so the first tick gives about -0.0571.
        QVERIFY(std::fabs(level + 0.6f * (1.0f - std::exp(-Dt / tau))) < 1e-5f);
    }

    void weightTransfer_data()
    {
        QTest::addColumn<float>("lonG");
        QTest::addColumn<float>("weight");
        QTest::addColumn<float>("factor");
        // The rows fit 1 - 0.35 × lonG × weight, with lonG limited to ±1.5 and the result to 0.4
        // to 1.6. Weight 2 at -2 G gives 1 + 0.35 × 1.5 × 2 = 2.05, capped at 1.6; weight 2 at 1 G
        // gives 0.3, raised to 0.4.
        QTest::newRow("no load") << 0.0f << 1.0f << 1.0f;
        QTest::newRow("braking -1.5") << -1.5f << 1.0f << 1.525f;
        QTest::newRow("braking beyond -1.5") << -3.0f << 1.0f << 1.525f;
        QTest::newRow("accelerating 1.5") << 1.5f << 1.0f << 0.475f;
        QTest::newRow("accelerating beyond") << 2.0f << 1.0f << 0.475f;
        QTest::newRow("weight 2 braking -2 caps at 1.6") << -2.0f << 2.0f << 1.6f;
        QTest::newRow("weight 2 accelerating 1 floors at 0.4") << 1.0f << 2.0f << 0.4f;
        QTest::newRow("weight 0 ignores the load") << -1.0f << 0.0f << 1.0f;
    }

    void weightTransfer()
    {
        QFETCH(float, lonG);
        QFETCH(float, weight);
        QFETCH(float, factor);
        QVERIFY(std::fabs(RoadFeel::weightFactor(lonG, weight) - factor) < 1e-5f);
        // And in the level: steady lateral 1 G with that longitudinal load.
        RoadFeel feel;
        FfbFeel gains;
        gains.weight = weight;
        // The factor multiplies the cornering load: braking at 1.5 G turns -0.6 into -0.915.
        QVERIFY(std::fabs(run(feel, fresh(1.0f, lonG), 1.0f, gains) + 0.6f * factor) < 1e-3f);
    }

    void shape_data()
    {
        QTest::addColumn<float>("strength");
        QTest::addColumn<float>("minForce");
        QTest::addColumn<float>("level");
        QTest::addColumn<float>("force");
        // With x = level × strength, the rows fit minForce × ramp + (1 - minForce) × x, where the
        // ramp grows with x and is full from 0.1. Here x = 0.35 gives 0.08 + 0.92 × 0.35 = 0.402.
        // For a tenth, x = 0.035 gives 0.08 × 0.35 + 0.92 × 0.035 = 0.0602. The ramp keeps the
        // force from jumping to the minimum as soon as the level leaves zero.
        QTest::newRow("full level") << 0.35f << 0.08f << 1.0f << 0.402f;
        QTest::newRow("a tenth") << 0.35f << 0.08f << 0.1f << 0.0602f;
        QTest::newRow("zero stays zero") << 0.35f << 0.08f << 0.0f << 0.0f;
        QTest::newRow("negative keeps its sign") << 0.35f << 0.08f << -1.0f << -0.402f;
        QTest::newRow("tiny level lifted towards the minimum") << 1.0f << 0.25f << 0.01f << 0.0325f;
        QTest::newRow("capped at 1") << 1.0f << 0.25f << -1.0f << -1.0f;
        QTest::newRow("strength 0") << 0.0f << 0.25f << 1.0f << 0.0f;
    }

    void shape()
    {
        QFETCH(float, strength);
        QFETCH(float, minForce);
        QFETCH(float, level);
        QFETCH(float, force);
        const float shaped = RoadFeel::shape(level, strength, minForce);
        QVERIFY2(std::fabs(shaped - force) < 1e-5f, qPrintable(QString::number(shaped)));
        // Zero must be exact, as the tolerance above would let a faint constant force pass.
        if (force == 0.0f)
            QVERIFY(shaped == 0.0f);
    }

    void slide_data()
    {
        QTest::addColumn<float>("yawRate");
        QTest::addColumn<float>("slide");
        QTest::addColumn<float>("level");
        // Lateral 1 G gives -0.6; yaw 400 °/s is 250 beyond 90 + 60, a full slide term.
        QTest::newRow("full slide") << 400.0f << 1.0f << -1.0f;
        QTest::newRow("half slide gain") << 400.0f << 0.5f << -0.8f;
        // The slide term takes its sign from the yaw and here works against the load: -0.6 + 0.4 =
        // -0.2.
        QTest::newRow("other way") << -400.0f << 1.0f << -0.2f;
        // A quarter of the full 0.4, so the term grows with the excess yaw and does not switch on
        // at once.
        QTest::newRow("part way: 60 beyond") << 210.0f << 1.0f << -0.6f - 0.1f;
        QTest::newRow("explained by the load") << 150.0f << 1.0f << -0.6f;
    }

    void slide()
    {
        QFETCH(float, yawRate);
        QFETCH(float, slide);
        QFETCH(float, level);
        RoadFeel feel;
        FfbFeel gains;
        gains.slide = slide;
        RoadFeel::Input in = fresh(1.0f);
        in.hasAttitude = true;
        in.yawRateDps = yawRate;
        const float settled = run(feel, in, 1.0f, gains);
        QVERIFY2(std::fabs(settled - level) < 1e-3f, qPrintable(QString::number(settled)));
        // Full frames carry no yaw: the same rate is ignored without attitude.
        RoadFeel plain;
        in.hasAttitude = false;
        QVERIFY(std::fabs(run(plain, in, 1.0f, gains) + 0.6f) < 1e-3f);
    }

    void compactBump_aboveTheBaseline()
    {
        RoadFeel feel;
        RoadFeel::Input in;
        in.freshness = CarMotionFreshness::Fresh;
        in.hasAttitude = true;
        // Every tick of run() counts as a new sample, so the baseline has ten seconds to learn 0.1
        // g. The zero check after it must hold exactly, because QCOMPARE's float tolerance shrinks
        // to nothing at zero.
        in.newCompactData = true;
        in.bumpG = 0.1f;
        // A long run of bumps near 0.1 g is the road's own texture: no force.
        QCOMPARE(run(feel, in, 10.0f), 0.0f);
        QVERIFY(std::fabs(feel.bumpBase() - 0.1f) < 1e-3f);

        in.bumpG = 0.3f;
        const float up = feel.step(in, Dt, 0, FfbFeel());
        // Height (0.3 - 0.1 - 0.08) × 0.6 = 0.072 before this tick's decay of the peak.
        QVERIFY2(up > 0.05f && up <= 0.072f, qPrintable(QString::number(up)));
        // Without new data the peak is not raised again and only decays. The phases 20, 25 and 41
        // then show a negative half, the same half but weaker, and a positive half weaker still.
        in.newCompactData = false;
        const float down = feel.step(in, Dt, 20, FfbFeel());
        QVERIFY(down < 0.0f && -down < up);
        const float again = feel.step(in, Dt, 25, FfbFeel());
        QVERIFY(again < 0.0f && again > down);
        const float later = feel.step(in, Dt, 41, FfbFeel());
        QVERIFY(later > 0.0f && later < -again);

        FfbFeel noBumps;
        noBumps.bumps = 0.0f;
        RoadFeel quiet;
        // The flag was cleared above; with it set, the bump does arrive and the zero gain alone
        // must silence it.
        in.newCompactData = true;
        run(quiet, in, 0.5f, noBumps);
        QVERIFY(quiet.step(in, Dt, 0, noBumps) == 0.0f);
    }

    void verticalBump_squareWaveCapped()
    {
        RoadFeel feel;
        // Settles both filters at zero, so the step to 2 G starts from a known state.
        run(feel, fresh(0.0f, 0.0f, 0.0f), 0.5f);
        // A sudden 2 G: the fast vertical filter runs ahead of the slow copy.
        run(feel, fresh(0.0f, 0.0f, 2.0f), 0.1f);
        QCOMPARE(feel.step(fresh(0.0f, 0.0f, 2.0f), Dt, 0, FfbFeel()), 0.35f);
        // The sign turns every 20 ms: phases 0 to 19 push one way and 20 to 39 the other, so 39 is
        // the last negative one and 40 starts the next period. The size stays at the cap of 0.35.
        QCOMPARE(feel.step(fresh(0.0f, 0.0f, 2.0f), Dt, 20, FfbFeel()), -0.35f);
        QCOMPARE(feel.step(fresh(0.0f, 0.0f, 2.0f), Dt, 39, FfbFeel()), -0.35f);
        QCOMPARE(feel.step(fresh(0.0f, 0.0f, 2.0f), Dt, 40, FfbFeel()), 0.35f);
        // Steady vertical load is no bump.
        QCOMPARE(run(feel, fresh(0.0f, 0.0f, 2.0f), 5.0f), 0.0f);
    }

    void staleStream_glidesToZero_data()
    {
        QTest::addColumn<int>("freshness");
        QTest::addColumn<float>("tau");
        // Late data fades slowly, so a short gap is hardly felt; a lost or absent stream lets go
        // about three times faster.
        QTest::newRow("late") << int(CarMotionFreshness::Late) << 0.8f;
        QTest::newRow("lost") << int(CarMotionFreshness::Lost) << 0.25f;
        QTest::newRow("none") << int(CarMotionFreshness::None) << 0.25f;
    }

    void staleStream_glidesToZero()
    {
        QFETCH(int, freshness);
        QFETCH(float, tau);
        RoadFeel feel;
        run(feel, fresh(1.0f), 2.0f);
        RoadFeel::Input stale = fresh(1.0f);
        stale.freshness = CarMotionFreshness(freshness);
        // The last sample's values no longer count: the load glides with the class's filter.
        const float level = feel.step(stale, 0.05f, 0, FfbFeel());
        QVERIFY2(std::fabs(level + 0.6f * std::exp(-0.05f / tau)) < 1e-4f, qPrintable(QString::number(level)));
        // While there is still load to fade, the output is in use and must not be reported as
        // idle.
        QVERIFY(!feel.wasIdle());
        // The limit is 10 s of ticks. With 0.8 s the load is then near 0.000002, so idle has to
        // begin at a small threshold and not wait for an exact zero.
        for (int i = 0; i < 2000 && !feel.wasIdle(); ++i)
            feel.step(stale, Dt, 0, FfbFeel());
        QVERIFY(feel.wasIdle());
        QVERIFY(feel.step(stale, Dt, 0, FfbFeel()) == 0.0f);
    }

    void freshStream_neverIdle()
    {
        RoadFeel feel;
        QCOMPARE(run(feel, fresh(0.0f), 1.0f), 0.0f);
        // Idle depends on the stream and not on the force: a car standing still sends fresh zeros
        // and stays active.
        QVERIFY(!feel.wasIdle());
        RoadFeel::Input none;
        // No load is left to fade, so the very first tick without a stream is already idle.
        feel.step(none, Dt, 0, FfbFeel());
        QVERIFY(feel.wasIdle());
    }
};

CADREL_TEST_GUILESS_MAIN(TestRoadFeel)
#include "tst_roadfeel.moc"
