/*
 * Checks how the axis that moved furthest from a baseline is picked, using plain arrays of
 * readings without a device or window. The table rows run a baseline and a list of samples through
 * start() and sample() and then compare winner(), where -1 means that no axis moved far enough.
 * start() has to come before the samples, because distances count from the readings it is given.
 */
#include "car/axisdetection.h"
#include "testmain.h"

#include <QTest>

using rigvane::AxisDetection;

Q_DECLARE_METATYPE(AxisDetection::Readings)

class TestAxisDetection : public QObject
{
    Q_OBJECT

    static AxisDetection::Readings at(std::initializer_list<std::pair<int, float>> moved,
                                      float rest = -1.0f)
    {
        AxisDetection::Readings r;
        // An axis not listed in moved stays at the rest value, so it shows no travel against a
        // baseline with the same rest.
        r.fill(rest);
        for (const auto &[axis, value] : moved)
            r[std::size_t(axis)] = value;
        return r;
    }

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void winner_data()
    {
        QTest::addColumn<AxisDetection::Readings>("baseline");
        QTest::addColumn<QList<AxisDetection::Readings>>("samples");
        QTest::addColumn<int>("winner");

        const AxisDetection::Readings rest = at({});
        QTest::newRow("nothing moved") << rest << QList<AxisDetection::Readings>{rest, rest} << -1;
        // Axis 2 travels 0.6, from -1 to -0.4, and axis 5 travels 1.5, so 5 wins.
        QTest::newRow("largest movement wins")
            << rest << QList<AxisDetection::Readings>{at({{2, -0.4f}, {5, 0.5f}})} << 5;
        QTest::newRow("equal movements go to the lower axis")
            << rest << QList<AxisDetection::Readings>{at({{6, 0.0f}, {3, 0.0f}})} << 3;
        QTest::newRow("exactly the threshold is not enough")
            << at({}, 0.0f) << QList<AxisDetection::Readings>{at({{4, 0.3f}}, 0.0f)} << -1;
        QTest::newRow("just above the threshold is enough")
            << at({}, 0.0f) << QList<AxisDetection::Readings>{at({{4, 0.301f}}, 0.0f)} << 4;
        // From 0.5 down to -0.5 is a distance of 1.0; the sign is dropped.
        QTest::newRow("movement either way counts")
            << at({}, 0.5f) << QList<AxisDetection::Readings>{at({{1, -0.5f}}, 0.5f)} << 1;
        // Pressed and let go again before the time is up: the travel still counts.
        QTest::newRow("a return to rest keeps the largest distance")
            << rest
            << QList<AxisDetection::Readings>{at({{7, 0.2f}}), at({{0, -0.5f}}), rest}
            << 7;
    }

    void winner()
    {
        QFETCH(AxisDetection::Readings, baseline);
        QFETCH(QList<AxisDetection::Readings>, samples);
        QFETCH(int, winner);
        AxisDetection detection;
        detection.start(baseline);
        for (const AxisDetection::Readings &s : samples)
            detection.sample(s);
        QCOMPARE(detection.winner(), winner);
    }

    void start_forgetsTheLastDetection()
    {
        AxisDetection detection;
        detection.start(at({}));
        detection.sample(at({{2, 1.0f}}));
        QCOMPARE(detection.winner(), 2);
        // The second baseline already has axis 2 at 1.0, so the same reading is no movement. A
        // distance of 2.0 left over from the first run would still make axis 2 the winner.
        detection.start(at({{2, 1.0f}}));
        detection.sample(at({{2, 1.0f}}));
        QCOMPARE(detection.winner(), -1);
        QCOMPARE(detection.movement(2), 0.0f);
    }
};

CADREL_TEST_GUILESS_MAIN(TestAxisDetection)
#include "tst_axisdetection.moc"
