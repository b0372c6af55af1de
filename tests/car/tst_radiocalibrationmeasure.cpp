/*
 * Drives RadioCalibrationMeasure by hand, with no timer or serial port: console lines go in
 * through parseLine(), and each tick() call stands for one elapsed second. A measurement begins
 * with start() on one channel, counts down from 5 on each steady tick, and yields recordedValue()
 * on the tick that returns Recorded. Two things decide a tick: whether the measured channel
 * reported since the last one, and how far its pulse widths spread. Lines must therefore be fed
 * before the tick that is to judge them, and several tests depend on that order.
 */
#include "testmain.h"

#include "car/radiocalibrationmeasure.h"

using rigvane::RadioCalibrationMeasure;
using Result = RadioCalibrationMeasure::TickResult;

// QTest data tables store cells as QVariant, so the enum has to be a known metatype before
// addColumn and QFETCH use it below.
Q_DECLARE_METATYPE(RadioCalibrationMeasure::TickResult)

namespace {

QString report(int ch1Us, int ch1Crsf, int ch2Us, int ch2Crsf)
{
    return QStringLiteral("CH1:%1us CRSF:%2 CH2:%3us CRSF:%4")
        .arg(ch1Us)
        .arg(ch1Crsf)
        .arg(ch2Us)
        .arg(ch2Crsf);
}

// One second of a 10 Hz receiver reporting a held throttle.
void feedSecond(RadioCalibrationMeasure &m, int ch2Us, int ch2Crsf, int lines = 10)
{
    // CH1 stays at 1500us/992 throughout, so only the CH2 arguments can influence a measurement on
    // CH2.
    for (int i = 0; i < lines; ++i)
        m.parseLine(report(1500, 992, ch2Us, ch2Crsf));
}

} // namespace

// The held measurement on its own: parsing the console lines, the spread rule and the countdown
// that only runs while the receiver reports the measured channel.
class TestRadioCalibrationMeasure : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before each test function and again for each data row, so no case runs
    // without this call.
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void parseLine_readsEitherChannelAnywhereAndDropsGarbage_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("carried");
        QTest::addColumn<int>("ch1Us");
        QTest::addColumn<int>("ch1Crsf");
        QTest::addColumn<int>("ch2Us");
        QTest::addColumn<int>("ch2Crsf");
        // Before each row the channels hold CH1 1000/500 and CH2 1200/600.
        QTest::newRow("both in one line")
            << "CH1:1510us CRSF:1000 CH2:1890us CRSF:1790" << true << 1510 << 1000 << 1890 << 1790;
        QTest::newRow("only CH2, with a prefix")
            << "[calib] CH2:1100us   CRSF:300" << true << 1000 << 500 << 1100 << 300;
        QTest::newRow("tab between fields") << "CH1:1490us\tCRSF:980" << true << 1490 << 980 << 1200 << 600;
        QTest::newRow("no pattern") << "CALIB MODE ACTIVE" << false << 1000 << 500 << 1200 << 600;
        // Whitespace between the two fields is required, but its kind and amount are free: the
        // rows above pass with one space, three spaces and a tab.
        QTest::newRow("no space before CRSF") << "CH1:1490usCRSF:980" << false << 1000 << 500 << 1200 << 600;
        QTest::newRow("overflowing digits")
            << "CH1:99999999999999us CRSF:5" << false << 1000 << 500 << 1200 << 600;
        // A pair is taken or dropped as a whole. The width 2100 is readable here, yet CH2 stays at
        // 1200/600 because its CRSF value is one above 2047, the largest 11-bit number.
        QTest::newRow("CRSF beyond the channel range")
            << "CH2:2100us CRSF:2048" << false << 1000 << 500 << 1200 << 600;
        QTest::newRow("CRSF at the top of the range")
            << "CH2:2100us CRSF:2047" << true << 1000 << 500 << 2100 << 2047;
    }
    void parseLine_readsEitherChannelAnywhereAndDropsGarbage()
    {
        QFETCH(QString, line);
        QFETCH(bool, carried);
        RadioCalibrationMeasure m;
        // Distinct starting values for all four numbers make a half-applied line visible, which
        // zeros left from construction might hide.
        m.parseLine(report(1000, 500, 1200, 600));
        QCOMPARE(m.parseLine(line), carried);
        QFETCH(int, ch1Us);
        QFETCH(int, ch1Crsf);
        QFETCH(int, ch2Us);
        QFETCH(int, ch2Crsf);
        QCOMPARE(m.latestMicros(RadioCalibrationMeasure::Ch1), ch1Us);
        QCOMPARE(m.latestCrsf(RadioCalibrationMeasure::Ch1), ch1Crsf);
        QCOMPARE(m.latestMicros(RadioCalibrationMeasure::Ch2), ch2Us);
        QCOMPARE(m.latestCrsf(RadioCalibrationMeasure::Ch2), ch2Crsf);
    }

    void steadyInput_recordsTheLatestCrsfValueOnTheFifthTick()
    {
        RadioCalibrationMeasure m;
        m.start(RadioCalibrationMeasure::Ch2);
        for (int second = 1; second <= 4; ++second) {
            // The values creep from 1901/1801 to 1904/1804, far inside the allowed spread, so each
            // second can be told apart in the result. With the fifth second at 1805, a mean over
            // the whole measurement would be 1803.
            feedSecond(m, 1900 + second, 1800 + second);
            QCOMPARE(m.tick(), Result::Steady);
            QCOMPARE(m.countdown(), 5 - second);
        }
        feedSecond(m, 1905, 1805);
        QCOMPARE(m.tick(), Result::Recorded);
        // The last reported value, not an average of the held second.
        QCOMPARE(m.recordedValue(), 1805);
        QVERIFY(!m.isMeasuring());
        // Recording ends the measurement by itself, so a further tick is harmless and returns Idle
        // until start() is called again.
        QCOMPARE(m.tick(), Result::Idle);
    }

    void spread_upToOneHundredMicrosIsSteady_data()
    {
        QTest::addColumn<int>("spread");
        QTest::addColumn<RadioCalibrationMeasure::TickResult>("result");
        QTest::newRow("exactly 100") << 100 << Result::Steady;
        QTest::newRow("101") << 101 << Result::Unsteady;
    }
    void spread_upToOneHundredMicrosIsSteady()
    {
        QFETCH(int, spread);
        QFETCH(RadioCalibrationMeasure::TickResult, result);
        RadioCalibrationMeasure m;
        m.start(RadioCalibrationMeasure::Ch2);
        // The first second brings the countdown to 4, so that the next tick can be seen either to
        // go on to 3 or to fall back to 5.
        feedSecond(m, 1500, 992);
        QCOMPARE(m.tick(), Result::Steady);
        // Five pairs make ten samples that alternate between 1500 and 1500 + spread. Together with
        // the ten from the first second, the twenty judged samples differ by exactly the spread:
        // 100 still passes, 101 does not.
        for (int i = 0; i < 5; ++i) {
            m.parseLine(report(1500, 992, 1500, 992));
            m.parseLine(report(1500, 992, 1500 + spread, 1000));
        }
        QCOMPARE(m.tick(), result);
        if (result == Result::Unsteady) {
            // Movement restarts the hold instead of ending it: the countdown returns to its full
            // length and the old samples are dropped, but no new start() is needed.
            QCOMPARE(m.countdown(), 5);
            QVERIFY(m.samples().isEmpty());
            QVERIFY(m.isMeasuring());
        } else {
            QCOMPARE(m.countdown(), 3);
        }
    }

    void spread_looksAtTheLastTwentySamplesOnly()
    {
        RadioCalibrationMeasure m;
        m.start(RadioCalibrationMeasure::Ch2);
        // A movement that settled: ten wide samples, then twenty steady ones.
        for (int i = 0; i < 10; ++i)
            m.parseLine(report(1500, 992, i % 2 ? 1000 : 2000, 992));
        // These twenty push the wide samples, which span 1000us, out of the judged window,
        // although they are still in the list of thirty.
        for (int i = 0; i < 20; ++i)
            m.parseLine(report(1500, 992, 1700, 1300));
        QCOMPARE(m.samples().size(), 30);
        QCOMPARE(m.tick(), Result::Steady);
        // The list keeps the newest thirty.
        m.parseLine(report(1500, 992, 1701, 1300));
        QCOMPARE(m.samples().size(), 30);
        QCOMPARE(m.samples().last(), 1701);
    }

    void fewSamples_stillCountWhileTheChannelKeepsReporting()
    {
        // A slow receiver: one line a second is below the spread rule's ten samples.
        RadioCalibrationMeasure m;
        m.start(RadioCalibrationMeasure::Ch1);
        for (int second = 0; second < 4; ++second) {
            m.parseLine(QStringLiteral("CH1:1100us CRSF:200"));
            QCOMPARE(m.tick(), Result::Steady);
        }
        m.parseLine(QStringLiteral("CH1:1101us CRSF:201"));
        // Only five samples exist by now, so recording depends on five ticks with a report in each
        // and not on a minimum number of samples.
        QCOMPARE(m.tick(), Result::Recorded);
        QCOMPARE(m.recordedValue(), 201);
    }

    void silentReceiver_neverCountsDownNorRecords_data()
    {
        QTest::addColumn<QStringList>("linesEachSecond");
        QTest::addColumn<bool>("seenBefore");
        QTest::newRow("nothing arrives") << QStringList() << false;
        QTest::newRow("nothing arrives after a report") << QStringList() << true;
        QTest::newRow("only the other channel")
            << QStringList{QStringLiteral("CH1:1500us CRSF:992")} << false;
        // These lines do add samples, because the last known width of 1100 is repeated for them.
        // They still leave the tick at Waiting, so the gate is a real report and not a growing
        // list.
        QTest::newRow("lines without a pattern")
            << QStringList{QStringLiteral("CALIB"), QStringLiteral("")} << true;
    }
    void silentReceiver_neverCountsDownNorRecords()
    {
        QFETCH(QStringList, linesEachSecond);
        QFETCH(bool, seenBefore);
        RadioCalibrationMeasure m;
        // This report comes before start(), so it must not count for the first second. hasSeen()
        // keeps it all the same, as the last check shows.
        if (seenBefore)
            m.parseLine(QStringLiteral("CH2:1100us CRSF:300"));
        m.start(RadioCalibrationMeasure::Ch2);
        // Thirty ticks are six times the length of the countdown, so even a slow leak of counts
        // would show.
        for (int second = 0; second < 30; ++second) {
            for (const QString &line : linesEachSecond)
                m.parseLine(line);
            QCOMPARE(m.tick(), Result::Waiting);
        }
        QCOMPARE(m.countdown(), 5);
        QVERIFY(m.isMeasuring());
        QCOMPARE(m.hasSeen(RadioCalibrationMeasure::Ch2), seenBefore);
    }

    void gap_holdsTheCountdownUntilReportsResume()
    {
        RadioCalibrationMeasure m;
        m.start(RadioCalibrationMeasure::Ch2);
        feedSecond(m, 1500, 992);
        // Two seconds of lines before a single tick count once: the first tick takes both and goes
        // to 4, and the second finds nothing new and waits without resetting.
        feedSecond(m, 1500, 992);
        QCOMPARE(m.tick(), Result::Steady);
        QCOMPARE(m.tick(), Result::Waiting);
        QCOMPARE(m.countdown(), 4);
        for (int second = 0; second < 3; ++second) {
            feedSecond(m, 1500, 992);
            QCOMPARE(m.tick(), Result::Steady);
        }
        feedSecond(m, 1500, 993);
        QCOMPARE(m.tick(), Result::Recorded);
        QCOMPARE(m.recordedValue(), 993);
    }

    void lineWithoutPattern_addsTheLastKnownWidth()
    {
        RadioCalibrationMeasure m;
        m.start(RadioCalibrationMeasure::Ch2);
        // A channel never reported has no width to add.
        m.parseLine(QStringLiteral("BOOT"));
        QVERIFY(m.samples().isEmpty());
        m.parseLine(QStringLiteral("CH2:1234us CRSF:700"));
        m.parseLine(QStringLiteral("BOOT"));
        // The line is valid but carries the other channel, so CH2 repeats its last width of 1234,
        // just as for BOOT. The 1600 of CH1 never enters the samples.
        m.parseLine(QStringLiteral("CH1:1600us CRSF:1100"));
        QCOMPARE(m.samples(), (QList<int>{1234, 1234, 1234}));
    }

    void start_forgetsTheSamplesAndReportsOfTheLastMeasurement()
    {
        RadioCalibrationMeasure m;
        m.start(RadioCalibrationMeasure::Ch2);
        feedSecond(m, 1500, 992);
        m.start(RadioCalibrationMeasure::Ch2);
        QVERIFY(m.samples().isEmpty());
        // Lines from before the start do not count for its first second.
        QCOMPARE(m.tick(), Result::Waiting);
        QCOMPARE(m.countdown(), 5);
    }
};

// The moc file is included after this because the Q_OBJECT class is defined in a source file and
// not in a header.
CADREL_TEST_GUILESS_MAIN(TestRadioCalibrationMeasure)
#include "tst_radiocalibrationmeasure.moc"
