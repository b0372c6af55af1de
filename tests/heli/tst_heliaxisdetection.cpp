/*
 * Feeds HeliAxisDetection with made-up readings: start() takes the baseline, sample() widens the
 * range seen per axis, winner() names the axis that moved furthest, and countDown() tells when the
 * time is up. No device or timer is involved, so ticks are just calls.
 */
#include "heli/heliaxisdetection.h"
#include "testmain.h"

#include <QObject>
#include <QTest>

using rigvane::HeliAxisDetection;

class TestHeliAxisDetection : public QObject
{
    Q_OBJECT

private slots:
    void winner_data()
    {
        QTest::addColumn<int>("axisA");
        QTest::addColumn<float>("sweepA");
        QTest::addColumn<int>("axisB");
        QTest::addColumn<float>("sweepB");
        QTest::addColumn<int>("winner");

        QTest::newRow("widest range wins") << 2 << 0.5f << 5 << 1.0f << 5;
        QTest::newRow("equal ranges go to the lower index") << 6 << 0.8f << 3 << 0.8f << 3;
        // A sweep of 0.2 spans -0.2 to 0.2, a range of 0.4, which must not win; the 0.25 of the
        // next row spans 0.5 and does.
        QTest::newRow("exactly the threshold is not enough") << 1 << 0.2f << 4 << 0.2f << -1;
        QTest::newRow("just over the threshold wins") << 1 << 0.25f << 4 << 0.1f << 1;
    }

    void winner()
    {
        QFETCH(int, axisA);
        QFETCH(float, sweepA);
        QFETCH(int, axisB);
        QFETCH(float, sweepB);
        QFETCH(int, winner);

        HeliAxisDetection detection;
        HeliAxisDetection::Readings readings{};
        detection.start(readings);
        // Each axis swings symmetrically round the centre: its range is twice its sweep.
        for (float sign : {1.0f, -1.0f}) {
            readings.fill(0.0f);
            readings[std::size_t(axisA)] = sign * sweepA;
            readings[std::size_t(axisB)] = sign * sweepB;
            detection.sample(readings);
        }
        QCOMPARE(detection.winner(), winner);
    }

    void countDown_endsAfterNinetyTicksAndRestartsOnStart()
    {
        HeliAxisDetection detection;
        detection.start({});
        // Counting from 1 makes Ticks - 1 calls here, so the call after the loop is the last tick.
        for (int i = 1; i < HeliAxisDetection::Ticks; ++i)
            QVERIFY(!detection.countDown());
        QVERIFY(detection.countDown());

        HeliAxisDetection::Readings wide{};
        wide[0] = 1.0f;
        detection.sample(wide);
        // The range of 1.0 just sampled has to be gone: start() drops old ranges as well as
        // resetting the ticks.
        detection.start({});
        QCOMPARE(detection.ticksLeft(), HeliAxisDetection::Ticks);
        QCOMPARE(detection.range(0), 0.0f);
    }
};

CADREL_TEST_GUILESS_MAIN(TestHeliAxisDetection)
#include "tst_heliaxisdetection.moc"
