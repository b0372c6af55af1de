/*
 * Checks how the race history view words, orders and selects finished sessions. Stored results go
 * into QSettings as JSON, the rig is built, and a view is made over the rig's race manager; the
 * tests then read the view's labels and click its entry buttons. A last test runs a live session
 * to see a new result come in on top of a full history. The helpers build results, write them and
 * read the entries back as plain texts, so the expected strings stand in the tests.
 */
#include "testmain.h"

#include "../control/racemanagerrig.h"

#include "race/screens/racehistoryview.h"
#include "race/screens/resulttable.h"

#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

using cadreltest::RaceManagerRig;
using namespace rigvane;

namespace {

const QString R1 = QStringLiteral("r1");

// Minutes and laps are both filled, so the shown length proves which one the view picks from the
// format. A race is run over laps and reads "10 laps"; practice and qualifying run over time and
// read "5 min".
RaceResult result(qint64 id, const QString &track, race::RaceType type, QList<RaceResult::Row> rows = {})
{
    RaceResult r;
    r.id = id;
    r.track = track;
    r.type = type;
    r.format = type == race::Race ? race::Laps : race::Time;
    r.minutes = 5;
    r.laps = 10;
    r.rows = rows;
    return r;
}

// The lap times count hundredths of a second: a best of 3100 is shown as 31.00 and 2950 as 29.50.
RaceResult::Row row(int transponder, const QString &name, int best)
{
    RaceResult::Row r;
    r.transponder = transponder;
    r.name = name;
    r.car = QStringLiteral("Buggy");
    r.laps = 3;
    r.best = best;
    r.last = best;
    r.lastPass = 9000;
    return r;
}

// Replaces the whole stored history. Tests call it before the rig's build(), so the entries are in
// place when the manager is first asked for them.
void store(const QList<RaceResult> &results)
{
    QJsonArray list;
    for (const RaceResult &r : results)
        list.append(r.toJson());
    QSettings().setValue(QStringLiteral("raceControl/history"), QJsonDocument(list).toJson(QJsonDocument::Compact));
}

// Items that are not push buttons are skipped, such as the label that fills the list when nothing
// is saved.
QList<QPushButton *> entries(const RaceHistoryView &view)
{
    QList<QPushButton *> list;
    for (int i = 0; i < view.listBox()->count(); ++i) {
        if (auto *button = qobject_cast<QPushButton *>(view.listBox()->itemAt(i)->widget()))
            list << button;
    }
    return list;
}

// Takes direct child labels only, in child order: the session line comes first, the date and
// outcome line second.
QStringList texts(QWidget *entry)
{
    QStringList list;
    for (QLabel *label : entry->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
        list << label->text();
    return list;
}

// Local time in milliseconds since the epoch. The tests use it as a result's id, and the view
// derives the shown date from that id.
qint64 at(const QDate &date, int hour, int minute)
{
    return QDateTime(date, QTime(hour, minute)).toMSecsSinceEpoch();
}

} // namespace

class TstRaceHistory : public QObject
{
    Q_OBJECT

private:
    // Made anew by init() for each test function and data row. Views are locals of the tests, so
    // they are gone before cleanup() drops the manager they point to.
    std::unique_ptr<RaceManagerRig> m_rig;

private Q_SLOTS:
    // Pins the default locale, so text formatted through it does not change with the machine
    // running the test.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }

    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
        m_rig = std::make_unique<RaceManagerRig>();
    }

    void cleanup() { m_rig.reset(); }

    void dateText_data()
    {
        QTest::addColumn<int>("daysBack");
        QTest::addColumn<QString>("expected");
        QTest::newRow("today") << 0 << "Today 14:05";
        QTest::newRow("yesterday") << 1 << "Yesterday 14:05";
        QTest::newRow("older") << 30 << "Mar 3, 14:05";
        // A negative count lies in the future: 2 April minus -1 day is 3 April, which gets a plain
        // date and no word of its own.
        QTest::newRow("after today") << -1 << "Apr 3, 14:05";
    }

    void dateText()
    {
        QFETCH(int, daysBack);
        QFETCH(QString, expected);
        const QDate today(2026, 4, 2);
        const QDate day = daysBack == 30 ? QDate(2026, 3, 3) : today.addDays(-daysBack);
        QCOMPARE(historyDateText(at(day, 14, 5), today), expected);
    }

    void emptyHistory()
    {
        m_rig->build();
        RaceHistoryView view(m_rig->manager(), nullptr);
        QCOMPARE(view.caption()->text(), QStringLiteral("HISTORY"));
        QCOMPARE(view.title()->text(), QStringLiteral("No results yet"));
        QCOMPARE(view.detail()->text(), QStringLiteral("A session with a lap timer is saved here when it finishes."));
        QVERIFY(view.clearButton()->isHidden());
        QVERIFY(view.resultsCard()->isHidden());
        // The one item is the placeholder label, not an entry button.
        QCOMPARE(view.listBox()->count(), 1);
        QCOMPARE(qobject_cast<QLabel *>(view.listBox()->itemAt(0)->widget())->text(),
                 QStringLiteral("Nothing saved yet."));
    }

    void storedResults_newestShownAndPicked()
    {
        // The view takes "today" from the real clock, so the stored dates are counted back from
        // the current date.
        const QDate today = QDate::currentDate();
        store({result(at(today, 14, 5), QStringLiteral("Track 1"), race::Race,
                      {row(1, QStringLiteral("Sam"), 3100), row(2, QString(), 3300)}),
               result(at(today.addDays(-1), 19, 40), QString(), race::Practice, {row(4, QStringLiteral("Kim"), 2950)}),
               result(at(today.addDays(-2), 9, 0), QStringLiteral("Oval"), race::Qualifying)});
        m_rig->build();
        RaceHistoryView view(m_rig->manager(), nullptr);
        QCOMPARE(view.caption()->text(), QStringLiteral("TRACK 1 · RACE · 10 LAPS · TODAY 14:05"));
        QCOMPARE(view.title()->text(), QStringLiteral("Sam wins"));
        QCOMPARE(view.detail()->text(), QStringLiteral("Buggy · best lap 31.00"));
        QVERIFY(!view.clearButton()->isHidden());
        QList<QPushButton *> list = entries(view);
        QCOMPARE(list.size(), 3);
        QCOMPARE(texts(list.at(0)), QStringList({"Track 1 · Race · 10 laps", "Today 14:05 · Sam won"}));
        QCOMPARE(texts(list.at(1)), QStringList({"Practice · 5 min", "Yesterday 19:40 · best Kim 29.50"}));
        QVERIFY(texts(list.at(2)).at(0) == QStringLiteral("Oval · Qualifying · 5 min"));
        // The date two days back changes with the day of the run, so the check covers just the
        // fixed end of the text.
        QVERIFY(texts(list.at(2)).at(1).endsWith(QStringLiteral(", 09:00")));
        // The 1.5px border marks the selected entry, which is the newest one until another is
        // clicked.
        QVERIFY(list.at(0)->styleSheet().contains(QStringLiteral("1.5px")));
        QVERIFY(!list.at(1)->styleSheet().contains(QStringLiteral("1.5px")));

        // The result without a track starts with its type; one without rows has no winner.
        list.at(1)->click();
        QVERIFY(view.caption()->text().startsWith(QStringLiteral("PRACTICE · 5 MIN · YESTERDAY")));
        QCOMPARE(view.title()->text(), QStringLiteral("Fastest: Kim"));
        // Fetched again after the click, so the check does not rest on buttons taken before the
        // selection changed.
        list = entries(view);
        QVERIFY(list.at(1)->styleSheet().contains(QStringLiteral("1.5px")));
        list.at(2)->click();
        QCOMPARE(view.title()->text(), QStringLiteral("No laps recorded"));
        QVERIFY(view.detail()->text().isEmpty());
        QVERIFY(!view.resultsCard()->isHidden());

        // Clearing asks nothing and leaves the empty state.
        view.clearButton()->click();
        QVERIFY(m_rig->manager()->history().isEmpty());
        QCOMPARE(view.title()->text(), QStringLiteral("No results yet"));
        QVERIFY(view.clearButton()->isHidden());
        QVERIFY(view.resultsCard()->isHidden());
    }

    void finishedSession_41stComesFirstAndIsShown()
    {
        QList<RaceResult> forty;
        // Ids fall by one minute per entry, so "Old 0" is the newest and "Old 39" the oldest.
        // Entry 5 gets 1700000000000 - 300000 = 1699999700000.
        for (int i = 0; i < 40; ++i)
            forty << result(1'700'000'000'000 - qint64(i) * 60'000, QStringLiteral("Old %1").arg(i), race::Race);
        store(forty);
        QVERIFY(m_rig->startStations(1));
        m_rig->build();
        QVERIFY(m_rig->goOnline());
        RaceHistoryView view(m_rig->manager(), nullptr);
        // A picked entry does not hold the view when a new result arrives.
        entries(view).at(5)->click();
        QCOMPARE(view.selectedId(), forty.at(5).id);
        m_rig->manager()->setTransponder(RaceManagerRig::id(0), 11);
        QVERIFY(m_rig->goGreen(R1, race::Race));
        m_rig->pass(11, 1000);
        // Waits until the pass has produced a result row. Ended sooner, the session might have no
        // driver to name as the winner.
        QTRY_VERIFY(!m_rig->manager()->session(R1)->results().isEmpty());
        m_rig->manager()->session(R1)->endNow();
        QCOMPARE(m_rig->manager()->history().size(), 40);
        // Zero means that no entry is picked, and the view then shows the newest result.
        QCOMPARE(view.selectedId(), 0);
        QCOMPARE(view.title()->text(), QStringLiteral("Bay 0 wins"));
        const QList<QPushButton *> list = entries(view);
        QCOMPARE(list.size(), 40);
        QVERIFY(texts(list.first()).at(0).startsWith(QStringLiteral("Track 1 · ")));
        // The history holds 40 results. The new one takes the first place and pushes out "Old 39",
        // which leaves "Old 38" last.
        QCOMPARE(texts(list.last()).at(0), QStringLiteral("Old 38 · Race · 10 laps"));
    }
};

CADREL_TEST_MAIN(TstRaceHistory)
#include "tst_racehistory.moc"
