/*
 * Checks the arithmetic that turns throttle, brake and reverse inputs into an integer ESC value,
 * and the caps applied to such a value afterwards. Two table-driven tests feed rows from a `_data`
 * function into a single comparison; three plain tests cover range selection, the choice of race
 * percentage and the float form of the gear cap. An `EscRange` passes through nearly all of them,
 * so the same rules are checked on normal, custom and reversed travel. The tests share no state.
 */
#include "core/escmixer.h"
#include "core/escrange.h"
#include "core/throttlecaps.h"
#include "testmain.h"

#include <QObject>

using rigvane::EscMixer;
using rigvane::EscRange;
using rigvane::ThrottleCaps;

// Lets `EscRange` travel through Qt's meta-type system as a test data column. The macro has to
// stand at global scope, hence the qualified name.
Q_DECLARE_METATYPE(rigvane::EscRange)

class TestEscMixer : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again for each data row.
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    // Qt Test pairs this with `target()` by name. Values in a row must follow the column order and
    // match the column types exactly, hence the `f` suffixes.
    void target_data()
    {
        QTest::addColumn<float>("throttle");
        QTest::addColumn<float>("brake");
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<int>("reverseMax");
        QTest::addColumn<EscRange>("range");
        QTest::addColumn<int>("expected");

        const EscRange standard;
        const EscRange custom{1500, 2000, 1000};
        // The order is neutral, full forward, full reverse. Here forward lies numerically below
        // neutral, so code that assumes "larger is faster" fails on these rows.
        const EscRange reversed{992, 172, 1811};
        // Forward travel is 1811 - 992 = 819, so plain scaling would give about 1401. The expected
        // 1391 is lower because the dead band is taken off and the rest is stretched to full
        // travel.
        QTest::newRow("half throttle") << 0.5f << 0.0f << false << 100 << standard << 1391;
        QTest::newRow("full throttle") << 1.0f << 0.0f << false << 100 << standard << 1811;
        QTest::newRow("throttle at the dead band") << rigvane::kEscDeadBand << 0.0f << false << 100
                                                   << standard << 992;
        // Brake 0.05 is halfway to the 0.1 neutral point, so full throttle fades to half and gives
        // the same 1391 as the half throttle row.
        QTest::newRow("light brake fades the throttle") << 1.0f << 0.05f << false << 100
                                                        << standard << 1391;
        QTest::newRow("brake 0.1 is neutral") << 1.0f << 0.1f << false << 100 << standard << 992;
        // Braking starts at 0.1, so 0.4 is (0.4 - 0.1) / 0.9, a third of the 820 steps below
        // neutral: 992 - 273.3 = 718.7, cut to 718.
        QTest::newRow("partial brake") << 0.0f << 0.4f << false << 100 << standard << 718;
        QTest::newRow("full brake") << 0.0f << 1.0f << false << 100 << standard << 172;
        // Half of the 820 reverse steps is 410, giving 992 - 410 = 582.
        QTest::newRow("reverse capped at 50 %") << 1.0f << 0.0f << true << 50 << standard << 582;
        QTest::newRow("reverse half throttle") << 0.5f << 0.0f << true << 100 << standard << 592;
        // In reverse the brake must yield neutral, since a value further down would drive the car
        // backwards instead of slowing it.
        QTest::newRow("brake in reverse stops") << 1.0f << 0.5f << true << 100 << standard << 992;
        QTest::newRow("reverse without throttle") << 0.0f << 0.0f << true << 100 << standard << 992;
        QTest::newRow("custom range full forward") << 1.0f << 0.0f << false << 100 << custom << 2000;
        QTest::newRow("custom range full brake") << 0.0f << 1.0f << false << 100 << custom << 1000;
        QTest::newRow("reversed ESC full forward") << 1.0f << 0.0f << false << 100 << reversed << 172;
    }

    void target()
    {
        QFETCH(float, throttle);
        QFETCH(float, brake);
        QFETCH(bool, reverse);
        QFETCH(int, reverseMax);
        QFETCH(EscRange, range);
        QFETCH(int, expected);
        QCOMPARE(EscMixer::target(throttle, brake, reverse, reverseMax, range), expected);
    }

    // Mode 0 must return the fixed range whatever values are passed in, while mode 2 takes them
    // over.
    void standardModeIgnoresStoredValues()
    {
        const EscRange r = EscRange::forMode(0, 1500, 2000, 1000);
        QCOMPARE(r.neutral, 992);
        QCOMPARE(r.fullForward, 1811);
        QCOMPARE(r.fullReverse, 172);
        QCOMPARE(EscRange::forMode(2, 1500, 2000, 1000).neutral, 1500);
    }

    void caps_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<EscRange>("range");
        QTest::addColumn<bool>("pit");
        QTest::addColumn<int>("pitValue");
        QTest::addColumn<bool>("gear");
        QTest::addColumn<int>("gearPercent");
        QTest::addColumn<int>("racePercent");
        QTest::addColumn<int>("expected");

        const EscRange standard;
        const EscRange reversed{992, 172, 1811};
        // With 100 percent for gear and race, the pit value is the only cap that can bite.
        QTest::newRow("pit limiter caps full throttle")
            << 1811 << standard << true << 1200 << false << 100 << 100 << 1200;
        QTest::newRow("pit limiter leaves lower values")
            << 1100 << standard << true << 1200 << false << 100 << 100 << 1100;
        // 992 + 0.5 * 819 = 1401.5, and the integer result drops the fraction.
        QTest::newRow("gear at 50 %") << 1811 << standard << false << 1200 << true << 50 << 100 << 1401;
        QTest::newRow("race speed cap 60 %")
            << 1811 << standard << false << 1200 << false << 100 << 60 << 1483;
        QTest::newRow("race cap 0 % holds at neutral")
            << 1811 << standard << false << 1200 << false << 100 << 0 << 992;
        // The candidates are pit 1500, gear 992 + 0.8 * 819 = 1647 and race 992 + 0.6 * 819 =
        // 1483, so race decides.
        QTest::newRow("the lowest cap wins")
            << 1811 << standard << true << 1500 << true << 80 << 60 << 1483;
        // A cap is an upper bound on forward travel only; 400 is already on the brake side and
        // must pass unchanged.
        QTest::newRow("caps never lift a brake value")
            << 400 << standard << true << 1200 << true << 50 << 60 << 400;
        QTest::newRow("pit value below neutral holds neutral, never reverse")
            << 992 << standard << true << 700 << false << 100 << 100 << 992;
        QTest::newRow("negative gear percent holds neutral")
            << 1811 << standard << false << 1200 << true << -50 << 100 << 992;
        QTest::newRow("gear percent beyond 100 is full travel")
            << 1811 << standard << false << 1200 << true << 150 << 100 << 1811;
        QTest::newRow("reversed ESC at rest stays at rest")
            << 992 << reversed << false << 1200 << true << 50 << 60 << 992;
        // Forward travel runs down from 992 to 172 here, so half of it is 992 - 410 = 582 and the
        // cap raises the number.
        QTest::newRow("reversed ESC forward is capped")
            << 172 << reversed << false << 1200 << true << 50 << 100 << 582;
        // On this range 1200 lies on the brake side of neutral. Using it directly would turn a
        // speed cap into braking, so it is held at 992.
        QTest::newRow("reversed ESC pit value on the brake side holds neutral")
            << 172 << reversed << true << 1200 << false << 100 << 100 << 992;
    }

    void caps()
    {
        QFETCH(int, value);
        QFETCH(EscRange, range);
        QFETCH(bool, pit);
        QFETCH(int, pitValue);
        QFETCH(bool, gear);
        QFETCH(int, gearPercent);
        QFETCH(int, racePercent);
        QFETCH(int, expected);
        ThrottleCaps::Limits limits;
        limits.pitLimiter = pit;
        limits.pitLimiterValue = pitValue;
        limits.gearLimit = gear;
        limits.gearPercent = gearPercent;
        limits.racePercent = racePercent;
        QCOMPARE(ThrottleCaps::apply(value, range, limits), expected);
    }

    // An inactive cap counts as 100, whatever percentage is stored with it, so 30 and 60 have no
    // effect when both flags are false.
    void racePercent_takesTheSmallerActiveCap()
    {
        QCOMPARE(ThrottleCaps::racePercent(false, 30, false, 60), 100);
        QCOMPARE(ThrottleCaps::racePercent(true, 30, false, 60), 30);
        QCOMPARE(ThrottleCaps::racePercent(false, 30, true, 60), 60);
        QCOMPARE(ThrottleCaps::racePercent(true, 70, true, 60), 60);
        // A damaged settings store never turns a cap into reverse.
        QCOMPARE(ThrottleCaps::racePercent(true, -5, false, 60), 0);
    }

    // Exercises the gear cap on its own, in float. The fraction survives here as 1401.5, whereas
    // `apply` returns the integer 1401 for the same case.
    void gearLimit_holdsTargetBackOnTheForwardSide()
    {
        const EscRange standard;
        QCOMPARE(ThrottleCaps::limitForward(1811.0f, ThrottleCaps::gearLimit(50, standard), standard),
                 1401.5f);
        QCOMPARE(ThrottleCaps::limitForward(992.0f, ThrottleCaps::gearLimit(50, standard), standard),
                 992.0f);
        const EscRange reversed{992, 172, 1811};
        // A plain numeric minimum of 992 and the limit 582 would pick 582 and start the motor from
        // rest; the comparison has to follow the forward direction.
        QCOMPARE(ThrottleCaps::limitForward(992.0f, ThrottleCaps::gearLimit(50, reversed), reversed),
                 992.0f);
        QCOMPARE(ThrottleCaps::limitForward(172.0f, ThrottleCaps::gearLimit(50, reversed), reversed),
                 582.0f);
    }
};

// The moc include that follows is needed because the `Q_OBJECT` class is defined in this source
// file; without it the class's meta-object code would be missing at link time.
CADREL_TEST_GUILESS_MAIN(TestEscMixer)
#include "tst_escmixer.moc"
