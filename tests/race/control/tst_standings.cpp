/*
 * Checks how crossings become a ranked table and how its figures become text, with no event loop
 * work or station involved. Most tests are tables: a _data() function lists inputs and expected
 * values, and the function of the same name runs once for each row. buildStandings() gets
 * crossings, finish counts, entrants, name lookups and start offsets, and the tests look at the
 * rows it returns; the text functions get single values or hand-made rows. Times are in hundredths
 * of a second, and -1 stands for a figure that does not exist.
 */
#include "race/control/racetexts.h"
#include "race/control/standings.h"

#include "testmain.h"

#include <QTest>

using rigvane::RaceResult;
namespace race = rigvane::race;

using Passes = QHash<int, QList<quint32>>;
using Counts = QHash<int, int>;
using IntList = QList<int>;

class TstStandings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each data row too, so an unexpected warning is tied to the row that caused it.
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void rowFigures_data();
    void rowFigures();
    void order_data();
    void order();
    void namesComeFromTheLookups();
    void lapTimeText_data();
    void lapTimeText();
    void gapText_data();
    void gapText();
    void lengthTexts_data();
    void lengthTexts();
};

// Each row describes car 1 alone. "finished" maps a transponder to the number of crossings that
// count, and "offsets" maps it to the time from the start to its first crossing, which then counts
// as a lap.
void TstStandings::rowFigures_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<Passes>("passes");
    QTest::addColumn<Counts>("finished");
    QTest::addColumn<Counts>("offsets");
    QTest::addColumn<int>("laps");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("best");
    QTest::addColumn<qint64>("lastPass");
    QTest::addColumn<int>("startOffset");
    QTest::addColumn<bool>("isFinished");

    // One crossing without an offset starts the first lap but completes none, so there is no last
    // or best time, though the crossing itself is kept in lastPass.
    QTest::newRow("practice, one crossing") << int(race::Practice) << Passes{{1, {500}}} << Counts{} << Counts{} << 0
                                            << -1 << -1 << qint64(500) << -1 << false;
    // The laps are 1300 - 100 = 1200 and 2400 - 1300 = 1100, so the second is both last and best.
    QTest::newRow("three crossings") << int(race::Race) << Passes{{1, {100, 1300, 2400}}} << Counts{} << Counts{} << 2
                                     << 1100 << 1100 << qint64(2400) << -1 << false;
    // With an offset the first crossing already completes a lap of 450. It is the last lap, but it
    // never counts as the best.
    QTest::newRow("start offset, one crossing") << int(race::Race) << Passes{{1, {900}}} << Counts{} << Counts{{1, 450}}
                                                << 1 << 450 << -1 << qint64(900) << 450 << false;
    // Two laps: 450 from the start and 2100 - 900 = 1200. Best is 1200 although 450 is smaller,
    // because the lap from the start is left out of it.
    QTest::newRow("start offset, two crossings") << int(race::Race) << Passes{{1, {900, 2100}}} << Counts{}
                                                 << Counts{{1, 450}} << 2 << 1200 << 1200 << qint64(2100) << 450
                                                 << false;
    // Three crossings count, so 2500 is ignored: the laps are 900 and 1000, and lastPass stays at
    // 2000. Without the cut the car would gain a third lap after its finish.
    QTest::newRow("finished car crossing after the flag keeps its figures")
        << int(race::Race) << Passes{{1, {100, 1000, 2000, 2500}}} << Counts{{1, 3}} << Counts{} << 2 << 1000 << 900
        << qint64(2000) << -1 << true;
    // The car has an offset but no crossing, so startOffset comes back as -1 and no lap is counted
    // from it.
    QTest::newRow("offset of a car with no kept crossing is dropped") << int(race::Race) << Passes{{1, {}}}
                                                                      << Counts{} << Counts{{1, 450}} << 0 << -1 << -1
                                                                      << qint64(-1) << -1 << false;
}

void TstStandings::rowFigures()
{
    QFETCH(int, type);
    // The alias is needed here: the comma inside QHash<int, ...> would split the macro's
    // arguments.
    QFETCH(Passes, passes);
    QFETCH(Counts, finished);
    QFETCH(Counts, offsets);
    // Car 1 is passed as an entrant as well as in the crossings and must still give a single row.
    // The two empty arguments after it are the name and car lookups.
    const QList<RaceResult::Row> rows =
        race::buildStandings(race::RaceType(type), passes, finished, {1}, {}, {}, offsets);
    QCOMPARE(rows.size(), 1);
    const RaceResult::Row &row = rows.first();
    QCOMPARE(row.transponder, 1);
    QTEST(row.laps, "laps");
    QTEST(row.last, "last");
    QTEST(row.best, "best");
    QTEST(row.lastPass, "lastPass");
    QTEST(row.startOffset, "startOffset");
    QTEST(row.finished, "isFinished");
}

// The rows list entrants out of order and partly repeat cars that have crossings, so the expected
// order cannot come from the input by chance.
void TstStandings::order_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<Passes>("passes");
    QTest::addColumn<IntList>("entrants");
    QTest::addColumn<IntList>("expected");

    // Car 4 leads with two laps. Cars 2 and 3 have one each, and 2 crossed at 1150, before 1200.
    // Cars 7 and 9 have no crossing and follow by number.
    QTest::newRow("race: equal laps by earlier crossing, no crossing last by number")
        << int(race::Race) << Passes{{3, {100, 1200}}, {2, {90, 1150}}, {4, {80, 900, 1800}}} << IntList{9, 7, 3, 2}
        << IntList{4, 2, 3, 7, 9};
    // Best laps are 1100 for car 3 and 1400 for car 2. Car 1 has no lap, and its best of -1 must
    // not sort as the fastest.
    QTest::newRow("practice: one crossing ranks behind every best")
        << int(race::Practice) << Passes{{1, {100}}, {2, {100, 1500}}, {3, {100, 1200, 2500}}} << IntList{}
        << IntList{3, 2, 1};
    // All three have a best of 1000. Car 6 goes first with two laps, 4 and 5 tie on one lap and go
    // by number, and 8 has no crossing.
    QTest::newRow("qualifying: equal best by more laps, then number")
        << int(race::Qualifying) << Passes{{5, {0, 1000}}, {6, {0, 1000, 2100}}, {4, {0, 1000}}} << IntList{8}
        << IntList{6, 4, 5, 8};
}

void TstStandings::order()
{
    QFETCH(int, type);
    QFETCH(Passes, passes);
    QFETCH(IntList, entrants);
    const QList<RaceResult::Row> rows = race::buildStandings(race::RaceType(type), passes, {}, entrants, {}, {}, {});
    IntList order;
    for (const RaceResult::Row &row : rows)
        order.append(row.transponder);
    QTEST(order, "expected");
}

// Car 5 comes from the crossings and car 6 from the entrants. The lookups return an empty string
// for 6, and transponderText() then falls back to the number.
void TstStandings::namesComeFromTheLookups()
{
    const auto rows = race::buildStandings(
        race::Race, Passes{{5, {1, 2}}}, {}, {6}, [](int t) { return t == 5 ? QStringLiteral("Ana") : QString(); },
        [](int t) { return t == 5 ? QStringLiteral("Red") : QString(); }, {});
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).name, QStringLiteral("Ana"));
    QCOMPARE(rows.at(0).car, QStringLiteral("Red"));
    QCOMPARE(race::transponderText(rows.at(0)), QStringLiteral("Ana"));
    QCOMPARE(race::transponderText(rows.at(1)), QStringLiteral("Transponder 6"));
}

// The minutes appear from 6000 on, and the seconds are padded to two digits only behind them: 705
// gives 7.05, but 6530 gives 1:05.30. In the ten minutes row, 61234 is 612.34 seconds, or 10
// minutes and 12.34. A negative time gives an en dash.
void TstStandings::lapTimeText_data()
{
    QTest::addColumn<qint64>("cs");
    QTest::addColumn<QString>("text");
    QTest::newRow("6000") << qint64(6000) << "1:00.00";
    QTest::newRow("5999") << qint64(5999) << "59.99";
    QTest::newRow("705") << qint64(705) << "7.05";
    QTest::newRow("0") << qint64(0) << "0.00";
    QTest::newRow("6530") << qint64(6530) << "1:05.30";
    QTest::newRow("ten minutes") << qint64(61234) << "10:12.34";
    QTest::newRow("-1") << qint64(-1) << QString(QChar(0x2013));
}

void TstStandings::lapTimeText()
{
    QFETCH(qint64, cs);
    QTEST(race::lapTimeText(cs), "text");
}

void TstStandings::gapText_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<IntList>("car");    // transponder, laps, best, lastPass
    QTest::addColumn<IntList>("leader"); // transponder, laps, best, lastPass
    QTest::addColumn<QString>("text");

    // On the same lap the gap is the difference of the last crossings: 1042 - 1000 = 42, shown as
    // 0.42 seconds.
    QTest::newRow("race, same lap") << int(race::Race) << IntList{2, 5, -1, 1042} << IntList{1, 5, -1, 1000} << "+0.42";
    QTest::newRow("race, twelve seconds") << int(race::Race) << IntList{2, 5, -1, 2230} << IntList{1, 5, -1, 1000}
                                          << "+12.30";
    QTest::newRow("negative input") << int(race::Race) << IntList{2, 5, -1, 958} << IntList{1, 5, -1, 1000} << "+-0.42";
    QTest::newRow("one lap down") << int(race::Race) << IntList{2, 4, -1, 2000} << IntList{1, 5, -1, 1000} << "+1 lap";
    // The lap counts decide before the times do: 5 - 2 = 3 laps, although this car's last
    // crossing, 500, is earlier than the leader's 1000.
    QTest::newRow("lapped car that crossed first shows laps") << int(race::Race) << IntList{2, 2, -1, 500}
                                                              << IntList{1, 5, -1, 1000} << "+3 laps";
    QTest::newRow("leader") << int(race::Race) << IntList{1, 5, -1, 1000} << IntList{1, 5, -1, 1000} << "";
    // A car without a crossing gets no text, even though it is five laps behind.
    QTest::newRow("race, no crossing") << int(race::Race) << IntList{2, 0, -1, -1} << IntList{1, 5, -1, 1000} << "";
    // Outside a race the gap is between the best laps, 1530 - 1500 = 30, and the last crossings
    // play no part.
    QTest::newRow("practice best") << int(race::Practice) << IntList{2, 3, 1530, 0} << IntList{1, 3, 1500, 0} << "+0.30";
    QTest::newRow("practice without best") << int(race::Qualifying) << IntList{2, 0, -1, 0} << IntList{1, 3, 1500, 0}
                                           << "";
}

void TstStandings::gapText()
{
    QFETCH(int, type);
    QFETCH(IntList, car);
    QFETCH(IntList, leader);
    // Builds a row from the four figures in the order the column comments give; a shorter list
    // would fail in at().
    auto row = [](const IntList &v) {
        RaceResult::Row r;
        r.transponder = v.at(0);
        r.laps = v.at(1);
        r.best = v.at(2);
        r.lastPass = v.at(3);
        return r;
    };
    QTEST(race::gapText(race::RaceType(type), row(car), row(leader)), "text");
}

// The laps are fixed at 20 in the test, so a text with "20 laps" shows that the lap count was used
// and not the minutes.
void TstStandings::lengthTexts_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<bool>("untimed");
    QTest::addColumn<bool>("noTimer");
    QTest::addColumn<QString>("text");
    const QString dot(QChar(0x00B7));
    QTest::newRow("lap race") << int(race::Race) << int(race::Laps) << 10 << false << false
                              << QStringLiteral("Race %1 20 laps").arg(dot);
    // Practice is measured in minutes even with the format set to laps.
    QTest::newRow("practice") << int(race::Practice) << int(race::Laps) << 10 << false << false
                              << QStringLiteral("Practice %1 10 min").arg(dot);
    // Untimed wins over the 10 minutes that are still set in the config.
    QTest::newRow("free time") << int(race::Practice) << int(race::Time) << 10 << true << true << "Free time";
    // With noTimer set, the text starts with "Timed" in place of the type's name and spells out
    // the unit, with a singular for one minute.
    QTest::newRow("one minute") << int(race::Practice) << int(race::Time) << 1 << false << true
                                << QStringLiteral("Timed %1 1 minute").arg(dot);
    QTest::newRow("minutes") << int(race::Practice) << int(race::Time) << 15 << false << true
                             << QStringLiteral("Timed %1 15 minutes").arg(dot);
}

void TstStandings::lengthTexts()
{
    QFETCH(int, type);
    QFETCH(int, format);
    QFETCH(int, minutes);
    QFETCH(bool, untimed);
    QFETCH(bool, noTimer);
    race::RaceConfig config;
    config.type = race::RaceType(type);
    config.format = race::RaceFormat(format);
    config.minutes = minutes;
    config.laps = 20;
    config.untimed = untimed;
    QTEST(race::lengthText(config, noTimer), "text");
    // A value outside the enum gives an empty name; it does not depend on the row.
    QCOMPARE(race::typeName(race::RaceType(7)), QString());
}

CADREL_TEST_GUILESS_MAIN(TstStandings)
#include "tst_standings.moc"
