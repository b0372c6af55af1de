/*
 * Checks how the race view picks its tab and page from the state of a race, and what its results
 * page and standings table show. prepare() brings a race to one of the set-ups and builds the view
 * last; the test then calls showRace() and, after a change in the session, refreshLive(), which
 * makes the view catch up. Tabs are 0 for set-up, 1 for live and 2 for results, and the page
 * differs from the tab while a countdown covers it. The table tests need no race and fill a plain
 * layout from rows made by hand.
 */
#include "testmain.h"

#include "../control/racemanagerrig.h"

#include "race/screens/clickarea.h"
#include "race/screens/racescrollarea.h"
#include "race/screens/racecountdownpane.h"
#include "race/screens/raceresultspane.h"
#include "race/screens/raceview.h"
#include "race/screens/resulttable.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>

using cadreltest::RaceManagerRig;
using namespace rigvane;

namespace {

// Must be the id of a race that the manager has after build(), since sessions are looked up by it.
const QString R1 = QStringLiteral("r1");

// How the race stands when the view is shown.
enum Setup { Closed, OpenIdle, OpenGreen, OpenGreenNoTimer, OpenCountdown, FinishedTimer, FinishedNoTimer };

// The tab numbers in the order they were announced, so one comparison checks both how often
// tabChanged was sent and with what.
QList<int> tabs(const QSignalSpy &spy)
{
    QList<int> list;
    for (const QList<QVariant> &args : spy)
        list << args.at(0).toInt();
    return list;
}

// The texts of one table line (header or row), left to right.
QStringList cells(QWidget *line)
{
    QStringList texts;
    for (int i = 0; i < line->layout()->count(); ++i) {
        // Spacers have no widget and other widgets aren't labels; both give null here and are
        // skipped, so column numbers count labels only.
        if (auto *label = qobject_cast<QLabel *>(line->layout()->itemAt(i)->widget()))
            texts << label->text();
    }
    return texts;
}

// The lines of a standings table without the separators: the header first.
QList<QWidget *> lines(QVBoxLayout *box)
{
    QList<QWidget *> list;
    for (int i = 0; i < box->count(); ++i) {
        QWidget *widget = box->itemAt(i)->widget();
        // A separator is told from a row by having no layout of its own. A row built without a
        // layout would be missed here.
        if (widget && widget->layout())
            list << widget;
    }
    return list;
}

// Lap times are in hundredths of a second: a best of 3010 is shown as 30.10, and the last lap is
// set 50 slower, 3060 or 30.60. A negative best stands for no lap yet and makes the last lap -1
// too.
RaceResult::Row row(int transponder, const QString &name, int laps, qint64 lastPass, int best, bool finished = false)
{
    RaceResult::Row r;
    r.transponder = transponder;
    r.name = name;
    r.car = name + QStringLiteral("'s car");
    r.laps = laps;
    r.last = best < 0 ? -1 : best + 50;
    r.best = best;
    r.lastPass = lastPass;
    r.finished = finished;
    return r;
}

// A leads B by a lap, C never crossed the line.
QList<RaceResult::Row> abc(bool aFinished = false)
{
    // The rows are already in order of place. C has no laps, no last pass and no best time, which
    // covers the empty cells of the table.
    return {row(1, QStringLiteral("A"), 12, 60000, 3010, aFinished), row(2, QStringLiteral("B"), 11, 59000, 3120),
            row(3, QStringLiteral("C"), 0, -1, -1)};
}

} // namespace

// The rig and the view are made anew for each test. init() makes just the rig, because the tests
// differ in the stations and the state they need before the view is built.
class TstRaceView : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RaceManagerRig> m_rig;
    std::unique_ptr<RaceView> m_view;

    // Asks the manager each time, so it can be called once build() has run.
    RaceSession *session() const { return m_rig->manager()->session(R1); }

    // Two stations online, transponders 11 and 12, and the race brought to the set-up's state.
    bool prepare(Setup setup)
    {
        if (!m_rig->startStations(2))
            return false;
        m_rig->build();
        if (!m_rig->goOnline())
            return false;
        RaceManager *manager = m_rig->manager();
        // Transponder 11 is Bay 0 and 12 is Bay 1; the crossings and the names expected on the
        // results page rely on this.
        manager->setTransponder(RaceManagerRig::id(0), 11);
        manager->setTransponder(RaceManagerRig::id(1), 12);
        if (setup != Closed)
            manager->openRace(R1);
        switch (setup) {
        case Closed:
        case OpenIdle:
            break;
        case OpenGreen:
        // A finished race first goes through green like a running one and is ended after the
        // switch.
        case FinishedTimer:
            if (!m_rig->goGreen(R1, race::Race))
                return false;
            break;
        case OpenCountdown:
            if (!m_rig->launch(R1, race::Race, true))
                return false;
            break;
        case OpenGreenNoTimer:
        case FinishedNoTimer:
            // An empty launch goes green at once and without a timer. Both are checked, so that a
            // test doesn't go on with the wrong kind of session.
            session()->launch({});
            if (session()->phase() != RaceSession::Green || !session()->noTimer())
                return false;
            break;
        }
        // Ending the session before the view exists means that the view meets it already finished
        // and sees no change from running to finished.
        if (setup == FinishedTimer || setup == FinishedNoTimer)
            session()->endNow();
        m_view = std::make_unique<RaceView>(manager, nullptr);
        return true;
    }

private Q_SLOTS:
    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
        m_rig = std::make_unique<RaceManagerRig>();
    }

    void cleanup()
    {
        // The view was given the manager, which belongs to the rig, so the view has to go first.
        m_view.reset();
        m_rig.reset();
    }

    // "asked" is the argument to setTab(), "shownTab" the tab that showRace() announces before
    // that, and "tab", "page" and "emitted" describe the view after setTab(). An empty "emitted"
    // means that the request left the tab where it was.
    void pageChoice_data()
    {
        QTest::addColumn<int>("setup");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("shownTab");
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("page");
        QTest::addColumn<QList<int>>("emitted");
        // A closed race has its set-up and nothing else, so 1, 7 and -3 all end at tab 0.
        QTest::newRow("closed: set-up only") << int(Closed) << 1 << 0 << 0 << 0 << QList<int>();
        QTest::newRow("closed: 7 is results") << int(Closed) << 7 << 0 << 0 << 0 << QList<int>();
        QTest::newRow("closed: -3 is set-up") << int(Closed) << -3 << 0 << 0 << 0 << QList<int>();
        QTest::newRow("open idle: no set-up") << int(OpenIdle) << 0 << 1 << 1 << 1 << QList<int>();
        QTest::newRow("open idle: no results") << int(OpenIdle) << 2 << 1 << 1 << 1 << QList<int>();
        // Results can be opened while a race with a timer is on, and a number that is too high
        // counts as results: 7 ends at 2. Set-up is refused as long as the race is open and not
        // finished, so asking for 0 stays at 1.
        QTest::newRow("green: results") << int(OpenGreen) << 2 << 1 << 2 << 2 << QList<int>({2});
        QTest::newRow("green: 7 is results") << int(OpenGreen) << 7 << 1 << 2 << 2 << QList<int>({2});
        QTest::newRow("green: no set-up") << int(OpenGreen) << 0 << 1 << 1 << 1 << QList<int>();
        QTest::newRow("green without timer: no results") << int(OpenGreenNoTimer) << 2 << 1 << 1 << 1 << QList<int>();
        // The tab does change to 2 and is announced, but the countdown page, 3, is what the stack
        // shows.
        QTest::newRow("countdown covers results") << int(OpenCountdown) << 2 << 1 << 2 << 3 << QList<int>({2});
        // A race finished with a timer opens on results, so asking for 2 changes nothing and
        // announces nothing.
        QTest::newRow("finished: shows results") << int(FinishedTimer) << 2 << 2 << 2 << 2 << QList<int>();
        QTest::newRow("finished: back to live") << int(FinishedTimer) << 1 << 2 << 1 << 1 << QList<int>({1});
        QTest::newRow("finished: set-up closes") << int(FinishedTimer) << 0 << 2 << 0 << 0 << QList<int>({0});
        QTest::newRow("finished without timer: no results")
            << int(FinishedNoTimer) << 2 << 1 << 1 << 1 << QList<int>();
        // -3 counts as 0, and on a finished race that leads back to the set-up, with a timer or
        // without.
        QTest::newRow("finished without timer: set-up closes")
            << int(FinishedNoTimer) << -3 << 1 << 0 << 0 << QList<int>({0});
    }

    void pageChoice()
    {
        QFETCH(int, setup);
        QFETCH(int, asked);
        QFETCH(int, shownTab);
        QFETCH(int, tab);
        QFETCH(int, page);
        QFETCH(QList<int>, emitted);
        QVERIFY(prepare(Setup(setup)));
        // The spy is attached before showRace(), because the first tab is announced from inside
        // that call.
        QSignalSpy changes(m_view.get(), &RaceView::tabChanged);
        m_view->showRace(R1);
        QCOMPARE(tabs(changes), QList<int>({shownTab}));
        changes.clear();
        m_view->setTab(asked);
        QCOMPARE(m_view->tab(), tab);
        QCOMPARE(m_view->pages()->currentIndex(), page);
        QCOMPARE(tabs(changes), emitted);
        // Going back to the set-up of a finished race does more than change the tab: the race is
        // closed and its session returns to idle.
        if (Setup(setup) == FinishedTimer && asked == 0) {
            QVERIFY(!m_rig->manager()->isRaceOpen(R1));
            QCOMPARE(session()->phase(), RaceSession::Idle);
        }
    }

    void finishing_switchesToResultsOnceAndOnlyWithATimer_data()
    {
        QTest::addColumn<int>("setup");
        QTest::addColumn<int>("tabAfter");
        QTest::newRow("with lap timer") << int(OpenGreen) << 2;
        QTest::newRow("without lap timer") << int(OpenGreenNoTimer) << 1;
    }

    void finishing_switchesToResultsOnceAndOnlyWithATimer()
    {
        QFETCH(int, setup);
        QFETCH(int, tabAfter);
        QVERIFY(prepare(Setup(setup)));
        m_view->showRace(R1);
        // The view has to see the race green once, since the move to results follows from a change
        // between two refreshes.
        m_view->refreshLive();
        QSignalSpy changes(m_view.get(), &RaceView::tabChanged);
        session()->endNow();
        m_view->refreshLive();
        // The second refresh finds the session still finished and must not announce the tab again.
        m_view->refreshLive();
        QCOMPARE(m_view->tab(), tabAfter);
        QCOMPARE(tabs(changes), tabAfter == 2 ? QList<int>({2}) : QList<int>());
        // Back on the live tab of the finished session, the view stays there.
        m_view->setTab(1);
        m_view->refreshLive();
        QCOMPARE(m_view->tab(), 1);
    }

    // Counterpart to the test above: the session was finished before the view was built, so a
    // refresh finds no change and leaves the live tab that was chosen.
    void alreadyFinished_isNoSwitch()
    {
        QVERIFY(prepare(FinishedTimer));
        m_view->showRace(R1);
        m_view->setTab(1);
        QSignalSpy changes(m_view.get(), &RaceView::tabChanged);
        m_view->refreshLive();
        QCOMPARE(m_view->tab(), 1);
        QVERIFY(changes.isEmpty());
    }

    void countdown_announcedOnceEachWay()
    {
        QVERIFY(prepare(OpenCountdown));
        // Attached before showRace(), so the start of the countdown is counted whether it is
        // announced there or in a refresh. One showRace() and four refreshes must give two signals
        // in all, true and then false.
        QSignalSpy countdown(m_view.get(), &RaceView::countdownChanged);
        m_view->showRace(R1);
        m_view->refreshLive();
        m_view->refreshLive();
        QCOMPARE(m_view->pages()->currentIndex(), int(RaceView::CountdownPage));
        session()->cancelCountdown();
        m_view->refreshLive();
        m_view->refreshLive();
        QCOMPARE(countdown.count(), 2);
        QCOMPARE(countdown.at(0).at(0).toBool(), true);
        QCOMPARE(countdown.at(1).at(0).toBool(), false);
        QCOMPARE(m_view->pages()->currentIndex(), 1);
    }

    // The results and the countdown exist only once the race calls for them, and then in their
    // own place in the stack.
    void panes_builtWhenTheRaceCallsForThem_data()
    {
        QTest::addColumn<int>("setup");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("results");
        QTest::addColumn<bool>("countdown");
        QTest::newRow("idle") << int(OpenIdle) << 1 << false << false;
        QTest::newRow("counting down") << int(OpenCountdown) << int(RaceView::CountdownPage) << false << true;
        QTest::newRow("finished") << int(FinishedTimer) << int(RaceView::ResultsPage) << true << false;
    }

    void panes_builtWhenTheRaceCallsForThem()
    {
        QFETCH(int, setup);
        QFETCH(int, page);
        QFETCH(bool, results);
        QFETCH(bool, countdown);
        QVERIFY(prepare(Setup(setup)));
        // prepare() has built the view, but no race is shown yet, so neither pane may exist,
        // whatever state the race is in.
        QVERIFY(!m_view->findChild<RaceResultsPane *>());
        QVERIFY(!m_view->findChild<RaceCountdownPane *>());
        m_view->showRace(R1);
        m_view->refreshLive();
        // The stack has four pages even when a pane is missing, so the page numbers stay the same
        // before and after a pane is built.
        QCOMPARE(m_view->pages()->count(), 4);
        QCOMPARE(m_view->pages()->currentIndex(), page);
        auto *resultsPane = m_view->findChild<RaceResultsPane *>();
        auto *countdownPane = m_view->findChild<RaceCountdownPane *>();
        QCOMPARE(bool(resultsPane), results);
        QCOMPARE(bool(countdownPane), countdown);
        if (resultsPane)
            QCOMPARE(m_view->pages()->widget(RaceView::ResultsPage), resultsPane);
        if (countdownPane)
            QCOMPARE(m_view->pages()->widget(RaceView::CountdownPage), countdownPane);

        // Asking for the results builds them, filled for the race shown.
        QVERIFY(m_view->resultsTitle());
        QCOMPARE(m_view->pages()->widget(RaceView::ResultsPage), m_view->findChild<RaceResultsPane *>());
        QCOMPARE(m_view->findChildren<RaceResultsPane *>().size(), 1);
    }

    // The timer follows show() and hide(), so a view out of sight costs no refreshes. Tests that
    // never show the view therefore call refreshLive() themselves.
    void liveTimer_runsOnlyWhileVisible()
    {
        QVERIFY(prepare(OpenIdle));
        QVERIFY(!m_view->liveTimer()->isActive());
        m_view->show();
        QVERIFY(m_view->liveTimer()->isActive());
        QCOMPARE(m_view->liveTimer()->interval(), 150);
        m_view->hide();
        QVERIFY(!m_view->liveTimer()->isActive());
    }

    void clickArea_leftReleaseInsideOnly()
    {
        QWidget parent;
        ClickArea area(&parent);
        area.resize(100, 40);
        int clicks = 0;
        // No handler is set yet, so this release must pass without calling an empty function.
        QTest::mouseRelease(&area, Qt::LeftButton, {}, QPoint(10, 10));
        area.onClick = [&clicks] { ++clicks; };
        QTest::mouseRelease(&area, Qt::LeftButton, {}, QPoint(10, 10));
        // The area is 100 wide, so x = 150 is a release outside it. That one and the right button
        // don't count, which leaves one click of three.
        QTest::mouseRelease(&area, Qt::LeftButton, {}, QPoint(150, 10));
        QTest::mouseRelease(&area, Qt::RightButton, {}, QPoint(10, 10));
        QCOMPARE(clicks, 1);
        QCOMPARE(area.cursor().shape(), Qt::PointingHandCursor);
    }

    void scrollArea_transparentBody()
    {
        QWidget parent;
        auto *content = new QWidget;
        QScrollArea *area = raceScrollArea(content, &parent);
        // The scroll area shows the very widget it was given; the object name is set on that
        // widget, not on the area.
        QCOMPARE(area->widget(), content);
        QCOMPARE(content->objectName(), QStringLiteral("rcScrollBody"));
        QVERIFY(area->widgetResizable());
        QCOMPARE(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(area->frameShape(), QFrame::NoFrame);
    }

    // "final" marks a stored result and "aFinished" the flag on A's row. Either one turns "Leader"
    // into "Winner". C, without laps, has dashes for place and laps while the standings aren't
    // final, but gets place 3 and 0 laps in the stored result.
    void resultTable_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("final");
        QTest::addColumn<bool>("aFinished");
        QTest::addColumn<QList<QStringList>>("expected");
        const QString dash = QStringLiteral("\u2013");
        QTest::newRow("race live")
            << int(race::Race) << false << false
            << QList<QStringList> {{"1", "A", "A's car", "12", "30.60", "30.10", "Leader"},
                                   {"2", "B", "B's car", "11", "31.70", "31.20", "+1 lap"},
                                   {dash, "C", "C's car", dash, dash, dash, ""}};
        QTest::newRow("race finished, A took the flag")
            << int(race::Race) << false << true
            << QList<QStringList> {{"1", "A", "A's car", "12", "30.60", "30.10", "Winner"},
                                   {"2", "B", "B's car", "11", "31.70", "31.20", "+1 lap"},
                                   {dash, "C", "C's car", dash, dash, dash, ""}};
        QTest::newRow("race stored")
            << int(race::Race) << true << false
            << QList<QStringList> {{"1", "A", "A's car", "12", "30.60", "30.10", "Winner"},
                                   {"2", "B", "B's car", "11", "31.70", "31.20", "+1 lap"},
                                   {"3", "C", "C's car", "0", dash, dash, ""}};
        // Practice goes by best lap, not by laps driven: B's gap is 31.20 - 30.10 = 1.10, where
        // the race shows one lap.
        QTest::newRow("practice")
            << int(race::Practice) << false << false
            << QList<QStringList> {{"1", "A", "A's car", "12", "30.60", "30.10", "Fastest"},
                                   {"2", "B", "B's car", "11", "31.70", "31.20", "+1.10"},
                                   {dash, "C", "C's car", dash, dash, dash, ""}};
    }

    void resultTable()
    {
        QFETCH(int, type);
        QFETCH(bool, final);
        QFETCH(bool, aFinished);
        QFETCH(QList<QStringList>, expected);
        QWidget card;
        auto *box = new QVBoxLayout(&card);
        fillResultTable(box, &card, abc(aFinished), race::RaceType(type), final);
        const QList<QWidget *> table = lines(box);
        // The header and three rows; lines() has already left out the separators.
        QCOMPARE(table.size(), 4);
        QCOMPARE(cells(table.first()),
                 QStringList({"PLACE", "DRIVER", "CAR", "LAPS", "LAST LAP", "BEST LAP", "GAP"}));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(cells(table.at(i + 1)), expected.at(i));
        // Filled again, the old lines go.
        fillResultTable(box, &card, {}, race::RaceType(type), final);
        // With no rows the header still stands, so a second fill that only added to the layout
        // would show up as more than one line.
        QCOMPARE(lines(box).size(), 1);
    }

    // The car without laps is put first on purpose. The table keeps the order it is given and
    // calls the first row "Fastest" when final, and a row without a name goes by its transponder
    // number.
    void resultTable_firstRowIsTheReferenceWhenFinal()
    {
        QList<RaceResult::Row> rows = {row(3, QString(), 0, -1, -1), row(1, QStringLiteral("A"), 2, 900, 400)};
        QWidget card;
        auto *box = new QVBoxLayout(&card);
        fillResultTable(box, &card, rows, race::Practice, true);
        const QList<QWidget *> table = lines(box);
        QCOMPARE(cells(table.at(1)).at(1), QStringLiteral("Transponder 3"));
        QCOMPARE(cells(table.at(1)).at(6), QStringLiteral("Fastest"));
        // No best lap on the reference: no gap to measure.
        QCOMPARE(cells(table.at(2)).at(6), QString());
    }

    // Follows one session from no laps through leading and finished to a new session. Each text is
    // read after a refreshLive(), as the view isn't shown and its timer doesn't run.
    void resultsPage_followsTheSession()
    {
        QVERIFY(prepare(OpenGreen));
        m_view->showRace(R1);
        m_view->setTab(2);
        QCOMPARE(m_view->tab(), 2);
        QCOMPARE(m_view->resultsCaption()->text(), QStringLiteral("RACE ON TRACK · 10 LAPS · RESULTS SO FAR"));
        QCOMPARE(m_view->resultsTitle()->text(), QStringLiteral("No laps yet"));
        QCOMPARE(m_view->resultsDetail()->text(), QStringLiteral("The standings fill in as the cars cross the line."));
        QVERIFY(m_view->newSessionButton()->isHidden());

        // Transponder 12 crosses twice and so completes a lap, while 11 crosses once and has none.
        // Bay 1 therefore leads, although Bay 0 was the first one set up.
        m_rig->pass(12, 1000);
        m_rig->pass(12, 4000);
        m_rig->pass(11, 1100);
        // The crossings reach the session through the event loop, so the test waits for results
        // before it refreshes.
        QTRY_VERIFY(!session()->results().isEmpty());
        m_view->refreshLive();
        QCOMPARE(m_view->resultsTitle()->text(), QStringLiteral("Bay 1 is leading"));
        QVERIFY(m_view->resultsDetail()->text().startsWith(QStringLiteral("best lap ")));
        QVERIFY(!m_view->resultsCard()->isHidden());
        // An unchanged refresh rebuilds no row.
        const QList<QWidget *> before = lines(m_view->resultsLayout());
        m_view->refreshLive();
        // Compares widget pointers, not texts: rows that were rebuilt with the same content would
        // fail.
        QCOMPARE(lines(m_view->resultsLayout()), before);

        session()->endNow();
        m_view->refreshLive();
        QCOMPARE(m_view->resultsCaption()->text(), QStringLiteral("RACE FINISHED · 10 LAPS"));
        QCOMPARE(m_view->resultsTitle()->text(), QStringLiteral("Bay 1 wins"));
        QVERIFY(!m_view->newSessionButton()->isHidden());
        QSignalSpy changes(m_view.get(), &RaceView::tabChanged);
        // The button takes the same way out as choosing the set-up tab of a finished race: tab 0
        // is announced once, the race closes and the session is idle again.
        m_view->newSessionButton()->click();
        QCOMPARE(tabs(changes), QList<int>({0}));
        QVERIFY(!m_rig->manager()->isRaceOpen(R1));
        QCOMPARE(session()->phase(), RaceSession::Idle);
    }

    // prepare() ends this race without a single crossing, so the title has no winner to name and
    // the detail line stays empty.
    void resultsPage_finishedWithoutLaps()
    {
        QVERIFY(prepare(FinishedTimer));
        m_view->showRace(R1);
        QCOMPARE(m_view->resultsTitle()->text(), QStringLiteral("No laps recorded"));
        QVERIFY(m_view->resultsDetail()->text().isEmpty());
    }

    void resultsPage_practiceNamesTheFastest()
    {
        // Set up by hand because prepare() starts two stations and launches a race, not a
        // practice.
        QVERIFY(m_rig->startStations(1));
        m_rig->build();
        QVERIFY(m_rig->goOnline());
        m_rig->manager()->setTransponder(RaceManagerRig::id(0), 11);
        m_rig->manager()->openRace(R1);
        QVERIFY(m_rig->goGreen(R1, race::Practice));
        m_view = std::make_unique<RaceView>(m_rig->manager(), nullptr);
        m_rig->pass(11, 1000);
        m_rig->pass(11, 4000);
        // Results are awaited before showRace(), so the first filling of the page already has them
        // and no refresh is needed.
        QTRY_VERIFY(!session()->results().isEmpty());
        m_view->showRace(R1);
        QCOMPARE(m_view->resultsTitle()->text(), QStringLiteral("Fastest: Bay 0"));
        QVERIFY(m_view->resultsCaption()->text().startsWith(QStringLiteral("PRACTICE ON TRACK · ")));
    }
};

CADREL_TEST_MAIN(TstRaceView)
#include "tst_raceview.moc"
