/*
 * Checks the frame of the race control page around its views: the gate and the activation button,
 * which view is shown and when it is built, the strip of race pills, the bars with their counters
 * and status lines, the TV pill and the settings dialogs. Tests act through the page's own widgets
 * and accessors and read the result from the page, the race manager or the race's session.
 * Changing the view is more than a change of picture: it can close a finished race, stop a timer
 * or bring back hidden bars, so many tests check the state behind the view too. Where sizes
 * matter, pending deletions and layout requests are delivered by hand before anything is measured.
 */
#include "testmain.h"

#include "layoutprobe.h"
#include "racepagerig.h"

#include "race/screens/racehistoryview.h"
#include "race/screens/racelistdialog.h"
#include "race/screens/racestationsdialog.h"
#include "race/control/racetvboard.h"
#include "race/screens/raceview.h"
#include "race/rcui/countchip.h"
#include "race/rcui/pill.h"
#include "race/rcui/statusline.h"
#include "race/rcui/steppill.h"

#include "cadrelui/components/card.h"

#include <QDialog>
#include <QHideEvent>
#include <QImage>
#include <QPointer>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <memory>

using cadreltest::RaceManagerRig;
using cadreltest::RacePageRig;
using namespace rigvane;

namespace {

// The id of the race that is there from the start. Later races are addressed by the ids read from
// the pills.
const QString R1 = QStringLiteral("r1");

// What a minimised window sends its widgets (sendEvent would clear the flag).
void hideSpontaneously(QWidget *widget)
{
    // QSpontaneKeyEvent is Qt Test's own means of setting the flag that marks an event as coming
    // from the window system. The widget is not really hidden: only its hide handler runs, as when
    // the window is minimised.
    QHideEvent event;
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(widget, &event);
}

} // namespace

class TstRaceControlPage : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RacePageRig> m_rig;

    RaceControlPage *page() const { return m_rig->page.get(); }

    // Stations online and race control on; the page shown with two races so none opens itself.
    bool online(int stations, bool twoRaces = true)
    {
        if (!m_rig->startStations(stations))
            return false;
        m_rig->build();
        if (!m_rig->goOnline())
            return false;
        // Without the second race the page opens the only one as it shows, which
        // theOnlyRace_opensOnShow() needs. The race has to exist before show() for that choice to
        // be right.
        if (twoRaces)
            m_rig->manager()->addRace();
        m_rig->makePage()->show();
        return true;
    }

private Q_SLOTS:
    void init()
    {
        // A test that provokes a warning has to announce it first with ignoreMessage(), as
        // counters_andLines() does for the lost lap timer.
        cadreltest::failOnUnexpectedWarnings();
        m_rig = std::make_unique<RacePageRig>();
    }

    void cleanup() { m_rig.reset(); }

    void gate_coversThePageWhileOff()
    {
        QVERIFY(m_rig->startStations(1));
        m_rig->build();
        // goOnline() is left out, so race control is still off when the page appears and the gate
        // is up.
        RaceControlPage *p = m_rig->makePage();
        p->show();
        QVERIFY(p->gate()->isVisible());
        QCOMPARE(p->gate()->geometry(), p->rect());
        QVERIFY(!p->activationButton()->isVisible());
        // Covering the page is not enough, because a covered widget could still be reached from
        // the keyboard. The bar and the pill below are disabled as well.
        QVERIFY(!p->secondBar()->isEnabled());
        QVERIFY(!p->allRacesPill()->isEnabled());
        QVERIFY(p->hint()->isHidden());
        // The gate follows the page's size.
        p->resize(1000, 600);
        QCOMPARE(p->gate()->geometry(), QRect(0, 0, 1000, 600));

        // From here on no refresh() is called: the page has to follow the control's change by
        // itself.
        p->gateButton()->click();
        QVERIFY(m_rig->control()->isActive());
        QVERIFY(!p->gate()->isVisible());
        QVERIFY(p->activationButton()->isVisible());
        QCOMPARE(p->activationButton()->text(), QStringLiteral("Deactivate"));
        // The property k reads 10 while race control is on and 11 once a deactivation is armed,
        // see deactivate().
        QCOMPARE(p->activationButton()->property("k").toString(), QStringLiteral("10"));
        QVERIFY(p->secondBar()->isEnabled());
        // The page was shown: the links open with activation.
        QTRY_COMPARE(m_rig->station(0).clientCount(), 1);
    }

    // The page tells the window's animated backdrop that it hides it, and it does: every pixel
    // it claims is painted opaque, gate or not, so the backdrop's steps need repaint nothing
    // under it.
    void page_hidesTheBackdropWhereItSays()
    {
        QVERIFY(m_rig->startStations(1));
        m_rig->build();
        RaceControlPage *p = m_rig->makePage();
        p->show();
        // The region the page declares as opaque. The loop below holds it to that claim pixel by
        // pixel.
        const QRegion body = cadrel::opaqueBodyOf(p);
        const int radius = RaceControlPage::PageRadius;
        // Edge to edge, but for the rounded corners.
        QVERIFY(body.contains(p->rect().adjusted(radius, 0, -radius, 0)));
        QVERIFY(body.contains(p->rect().adjusted(0, radius, 0, -radius)));
        QVERIFY(!body.contains(QPoint(0, 0)));
        for (const bool on : {false, true}) {
            m_rig->control()->setActive(on);
            QCOMPARE(p->gate()->isVisible(), !on);
            // The image has an alpha channel and starts out transparent, so a spot the page does
            // not paint stays at alpha 0 and one it paints half through stays below 255.
            QImage image(p->size(), QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            p->render(&image);
            for (const QRect &rect : body) {
                for (int y = rect.top(); y <= rect.bottom(); ++y) {
                    for (int x = rect.left(); x <= rect.right(); ++x) {
                        if (qAlpha(image.pixel(x, y)) != 255)
                            QFAIL(qPrintable(QStringLiteral("see-through at (%1, %2)").arg(x).arg(y)));
                    }
                }
            }
        }
    }

    // The all-races view is built when it first shows: the only race opens by itself and none
    // is built; shown later, it is what a page that built it from the start shows.
    void allRaces_builtWhenFirstShownAsFromTheStart()
    {
        QVERIFY(m_rig->startStations(2));
        m_rig->build();
        QVERIFY(m_rig->goOnline());
        // With one race at this point, showing the page goes straight to that race and never needs
        // the view of all races.
        RaceControlPage *lazy = m_rig->makePage();
        lazy->show();
        QCOMPARE(lazy->selectedRace(), R1);
        // rcAllBody is the object name of that view's content; finding no such child shows that it
        // has not been built.
        QVERIFY(!lazy->findChild<QWidget *>(QStringLiteral("rcAllBody")));

        m_rig->manager()->addRace();
        // A second page on the same control and manager, made while two races exist, so its view
        // of all races is built early. It takes the first page's size because the two pictures are
        // compared pixel by pixel.
        RaceControlPage early(m_rig->control(), m_rig->manager());
        early.resize(lazy->size());
        QCOMPARE(early.raceCards().size(), 2);
        QVERIFY(early.findChild<QWidget *>(QStringLiteral("rcAllBody")));
        lazy->selectRace(QString());
        early.show();
        QCOMPARE(lazy->stack()->currentIndex(), int(RaceControlPage::AllRacesView));
        QCOMPARE(lazy->stack()->currentWidget()->findChild<QWidget *>(QStringLiteral("rcAllBody"))
                     ->objectName(), QStringLiteral("rcAllBody"));
        QCOMPARE(lazy->raceCards().size(), 2);
        // Applying one layout can resize children that then ask for another, so a few passes are
        // made to let both pages come to rest before they are compared.
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
        // The view itself (the race pill the lazy page opened before keeps its own look).
        QCOMPARE(lazy->stack()->grab().toImage(), early.stack()->grab().toImage());
    }

    void deactivate_data()
    {
        QTest::addColumn<int>("phase");
        QTest::newRow("idle") << int(RaceSession::Idle);
        QTest::newRow("countdown") << int(RaceSession::Countdown);
        QTest::newRow("green") << int(RaceSession::Green);
    }

    // An idle page deactivates on the first click. During a countdown or a green race the first
    // click only arms the button, and a second one within three seconds is needed.
    void deactivate()
    {
        QFETCH(int, phase);
        QVERIFY(online(1));
        RaceControlPage *p = page();
        // The last argument decides how far the race gets: with true it is left in its countdown,
        // otherwise it goes on to green.
        if (phase != RaceSession::Idle)
            QVERIFY(m_rig->launch(R1, race::Race, phase == RaceSession::Countdown));
        QPushButton *button = p->activationButton();
        button->click();
        if (phase == RaceSession::Idle) {
            QVERIFY(!m_rig->control()->isActive());
            QVERIFY(p->gate()->isVisible());
            return;
        }
        QVERIFY(m_rig->control()->isActive());
        QCOMPARE(button->text(), QStringLiteral("A session is on: click again"));
        QCOMPARE(button->property("k").toString(), QStringLiteral("11"));
        QVERIFY(button->styleSheet().contains(QStringLiteral("#e11010")));
        QCOMPARE(p->deactivateTimer()->interval(), 3000);
        QVERIFY(p->deactivateTimer()->isSingleShot());
        // Without a second click the arm runs out.
        p->deactivateTimer()->start(1);
        QTRY_COMPARE(button->text(), QStringLiteral("Deactivate"));
        QVERIFY(m_rig->control()->isActive());
        // The arm has run out, so this click arms again and race control stays on.
        button->click();
        QVERIFY(m_rig->control()->isActive());
        // No event loop runs between these two clicks, so the arm cannot run out in between,
        // however short the timer's interval is by now.
        button->click();
        QVERIFY(!m_rig->control()->isActive());
        QVERIFY(!p->deactivateTimer()->isActive());
    }

    // The expected tabs are 0 for set-up, 1 for the race and 2 for the results.
    void raceView_openedByTheEnvironment_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("green");
        QTest::addColumn<int>("tab");
        QTest::newRow("race") << "race" << false << 1;
        QTest::newRow("results") << "results" << true << 2;
        // The capital letter keeps this from matching results, so it is treated like any other
        // value and asks for the set-up. While a race is green the view goes to its race tab
        // instead, hence 1 here and in the next row.
        QTest::newRow("letter case counts") << "Results" << true << 1;
        QTest::newRow("anything else: set-up") << "setup" << true << 1;
    }

    void raceView_openedByTheEnvironment()
    {
        QFETCH(QString, value);
        QFETCH(bool, green);
        QFETCH(int, tab);
        QVERIFY(m_rig->startStations(1));
        m_rig->build();
        QVERIFY(m_rig->goOnline());
        // With two races the page would not open one by itself, so the race selected below can
        // come only from the variable.
        m_rig->manager()->addRace();
        m_rig->manager()->openRace(R1);
        if (green)
            QVERIFY(m_rig->goGreen(R1, race::Race));
        // Set only while the page is made and removed right after, so that pages made by later
        // tests in the same process do not see it.
        qputenv("VEQCADREL_RACE_VIEW", value.toUtf8());
        RaceControlPage *p = m_rig->makePage();
        qunsetenv("VEQCADREL_RACE_VIEW");
        QCOMPARE(p->selectedRace(), R1);
        QCOMPARE(p->stack()->currentIndex(), int(RaceControlPage::OneRaceView));
        QCOMPARE(p->raceView()->tab(), tab);
    }

    void raceView_setupForOtherValues()
    {
        QVERIFY(m_rig->startStations(1));
        m_rig->build();
        // The page is not shown in this test. The rule that opens the only race applies on show,
        // so the selection below is the variable's work.
        qputenv("VEQCADREL_RACE_VIEW", "live");
        RaceControlPage *p = m_rig->makePage();
        qunsetenv("VEQCADREL_RACE_VIEW");
        QCOMPARE(p->selectedRace(), R1);
        QCOMPARE(p->raceView()->tab(), 0);
    }

    // The variable only chooses what to look at: a race that is not open stays closed, so its
    // stations are asked for nothing.
    void raceView_environmentOpensNoRace()
    {
        QVERIFY(m_rig->startStations(1));
        m_rig->build();
        QVERIFY(m_rig->goOnline());
        qputenv("VEQCADREL_RACE_VIEW", "race");
        RaceControlPage *p = m_rig->makePage();
        qunsetenv("VEQCADREL_RACE_VIEW");
        QCOMPARE(p->selectedRace(), R1);
        QVERIFY(!m_rig->manager()->isRaceOpen(R1));
        // The value asked for the race tab, but with the race not open the view stays on the
        // set-up.
        QCOMPARE(p->raceView()->tab(), 0);
    }

    void selection_unknownRaceShowsAllRaces()
    {
        QVERIFY(online(1));
        RaceControlPage *p = page();
        p->selectRace(R1);
        QCOMPARE(p->selectedRace(), R1);
        // The step strip and the title take turns: the strip shows with a race selected, the title
        // with all races or the history.
        QVERIFY(p->stepStrip()->isVisible());
        QVERIFY(!p->title()->isVisible());
        QVERIFY(p->racePills().at(0).second->isSelected());
        QVERIFY(!p->allRacesPill()->isSelected());
        // An unknown id is not kept as the selection. It ends up like an empty one, with the view
        // of all races and its pill chosen.
        p->selectRace(QStringLiteral("nope"));
        QVERIFY(p->selectedRace().isEmpty());
        QCOMPARE(p->stack()->currentIndex(), int(RaceControlPage::AllRacesView));
        QVERIFY(p->allRacesPill()->isSelected());
        QCOMPARE(p->title()->text(), QStringLiteral("All races"));
        p->showHistory();
        QCOMPARE(p->stack()->currentIndex(), int(RaceControlPage::HistoryView));
        QVERIFY(!p->allRacesPill()->isSelected());
        QVERIFY(p->historyPill()->isSelected());
        QCOMPARE(p->title()->text(), QStringLiteral("History"));
    }

    // The history's widgets exist only once it has been shown, and only once.
    void history_builtWhenFirstShown()
    {
        QVERIFY(online(1));
        RaceControlPage *p = page();
        QVERIFY(!p->findChild<RaceHistoryView *>());
        // The number of pages in the stack must not change when the history is built. The new view
        // takes over a place that is already there, so its index still equals HistoryView; one
        // added at the end would shift the numbering the page relies on.
        const int pages = p->stack()->count();
        p->showHistory();
        auto *view = p->findChild<RaceHistoryView *>();
        QVERIFY(view);
        QCOMPARE(p->stack()->currentWidget(), view);
        QCOMPARE(p->stack()->indexOf(view), int(RaceControlPage::HistoryView));
        QCOMPARE(p->stack()->count(), pages);
        // Leaves the history and comes back, which is when a second view would be made if the
        // first were not kept.
        p->selectRace(R1);
        p->showHistory();
        QCOMPARE(p->findChildren<RaceHistoryView *>().size(), 1);
        QCOMPARE(p->historyView(), view);
    }

    // Four races and more in the width the page gets in a 1280x720 window: the page is no
    // wider than that, and every race pill still reads its whole name (the row scrolls).
    void racePills_manyRacesFitTheSmallestWindow_data()
    {
        QTest::addColumn<int>("races");
        QTest::newRow("four") << 4;
        QTest::newRow("eight") << 8;
    }

    void racePills_manyRacesFitTheSmallestWindow()
    {
        QFETCH(int, races);
        QVERIFY(online(1));
        // Starts at 2 because online() has already provided two races: for four races the loop
        // adds two more.
        for (int i = 2; i < races; ++i)
            m_rig->manager()->addRace();
        page()->resize(1010, 640);
        page()->refresh();
        for (int i = 0; i < 4; ++i) {
            // processEvents() does not deliver deferred deletions, so they are sent by hand. A
            // widget waiting to be deleted is still a child of the page and could distort the
            // measurements.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
        // Saves a picture to look at when the variable names a directory. Nothing in the test
        // depends on it.
        if (const QString dir = qEnvironmentVariable("CADREL_TEST_GRAB_DIR"); !dir.isEmpty())
            page()->grab().save(QStringLiteral("%1/race-pills-%2.png").arg(dir).arg(races));
        // If the content asked for more than 1010, the layout would force the page wider than the
        // window allows. The hint shows the cause, the width on the next line the effect.
        QVERIFY2(page()->minimumSizeHint().width() <= 1010, qPrintable(QString::number(page()->minimumSizeHint().width())));
        QCOMPARE(page()->width(), 1010);
        QCOMPARE(page()->racePills().size(), races);
        for (const auto &entry : page()->racePills()) {
            cadrel::race::Pill *pill = entry.second;
            // Asks the pill which texts it would show at its present width and whether it has to
            // cut them. Comparing text() would not tell, since that keeps the full name even when
            // less is drawn.
            QVERIFY2(!pill->shownTexts(pill->width()).cut, qPrintable(pill->text()));
        }
        // The race cards in that width read whole too ("TIMED · NO LAP TIMER" beside the name).
        page()->allRacesPill()->click();
        QCoreApplication::processEvents();
        QVERIFY(!page()->raceCards().isEmpty());
        if (const QString dir = qEnvironmentVariable("CADREL_TEST_GRAB_DIR"); !dir.isEmpty())
            page()->grab().save(QStringLiteral("%1/race-cards-%2.png").arg(dir).arg(races));
        for (const auto &card : page()->raceCards()) {
            // Gives a list of findings, empty when the card is in order. They are joined into the
            // message so that one run names them all.
            const QStringList problems = cadreltest::overlapProblems(card.card);
            QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        }
    }

    // More races than the bar holds: the strip brings the chosen one into view, the wheel
    // scrolls it, "+ Add a race" stays in reach and every pill sits on the bar's centre line.
    void racePills_stripScrollsLikeAStrip()
    {
        QVERIFY(online(1));
        for (int i = 2; i < 8; ++i)
            m_rig->manager()->addRace();
        RaceControlPage *p = page();
        p->resize(1010, 640);
        p->refresh();
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
        auto *strip = p->findChild<QScrollArea *>(QStringLiteral("rcRacePillScroll"));
        QVERIFY(strip);
        QScrollBar *bar = strip->horizontalScrollBar();
        // Makes sure that the pills are wider than the strip. If all of them fitted, the scrolling
        // checks below would pass without proving anything.
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), 0);
        // Maps the pill's top left corner into the viewport and asks for the whole rectangle to
        // lie inside, so a pill that is half scrolled out does not count.
        const auto inView = [strip](QWidget *pill) {
            const QRect shown(pill->mapTo(strip->viewport(), QPoint()), pill->size());
            return strip->viewport()->rect().contains(shown);
        };

        const auto last = p->racePills().last();
        p->selectRace(last.first);
        QTRY_VERIFY(inView(last.second));
        QVERIFY(bar->value() > 0);

        // A wheel turned towards the user goes back to the first races.
        const QPoint at = strip->viewport()->rect().center();
        // A vertical delta of 120 * 20 = 2400, twenty notches of a common wheel, has to move a
        // strip that scrolls sideways. It is far more than the way back, and the bar's own minimum
        // of 0 stops it.
        QWheelEvent wheel(at, strip->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * 20), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(strip->viewport(), &wheel);
        QCOMPARE(bar->value(), 0);
        QVERIFY(inView(p->racePills().first().second));

        QWidget *topBar = p->allRacesPill()->parentWidget();
        // The pills in the strip and those beside it have different parents, so their centres can
        // be compared only after mapping both into the top bar.
        const auto centreY = [topBar](QWidget *w) { return w->mapTo(topBar, w->rect().center()).y(); };
        QVERIFY(p->addRacePill()->isVisible());
        // The button for adding a race is checked against the bar and not the strip: it must stay
        // in reach however far the pills are scrolled.
        QVERIFY(topBar->rect().contains(QRect(p->addRacePill()->mapTo(topBar, QPoint()), p->addRacePill()->size())));
        for (const auto &entry : p->racePills())
            QCOMPARE(centreY(entry.second), centreY(p->allRacesPill()));
        QCOMPARE(centreY(p->addRacePill()), centreY(p->allRacesPill()));

        // A race added from there is chosen and brought into view.
        bar->setValue(0);
        // The strip was put back to its start, so the new pill at the far end comes into view only
        // if the page scrolls to it. Eight races become nine.
        p->addRacePill()->click();
        QCOMPARE(p->racePills().size(), 9);
        QTRY_VERIFY(inView(p->racePills().last().second));
    }

    void racePills_followTheRaces()
    {
        QVERIFY(online(1));
        RaceControlPage *p = page();
        QCOMPARE(p->racePills().size(), 2);
        QCOMPARE(p->racePills().at(0).second->text(), QStringLiteral("Track 1"));
        QCOMPARE(p->racePills().at(0).second->subText(), QStringLiteral("Set up"));
        // The dot's kind is 2 while the race is being set up and 1 once it is on track, see below.
        QCOMPARE(p->racePills().at(0).second->dotKind(), 2);
        QVERIFY(m_rig->goGreen(R1, race::Race));
        p->refresh();
        QCOMPARE(p->racePills().at(0).second->dotKind(), 1);
        // "+ Add a race" adds one and opens it.
        p->addRacePill()->click();
        QCOMPARE(p->racePills().size(), 3);
        // An entry pairs the race's id with its pill, so the selection can be compared with the
        // first part of the new entry.
        QCOMPARE(p->selectedRace(), p->racePills().at(2).first);
        // A removed race that was shown gives all races.
        const QString second = p->racePills().at(1).first;
        p->selectRace(second);
        // Removed directly at the manager and without a refresh(), so the page has to drop the
        // selection and the pill in answer to the manager's change.
        m_rig->manager()->removeRace(second);
        QVERIFY(p->selectedRace().isEmpty());
        QCOMPARE(p->racePills().size(), 2);
    }

    void leavingAFinishedRace_closesIt_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("closes");
        QTest::newRow("another race") << "race" << true;
        QTest::newRow("all races") << "all" << true;
        QTest::newRow("history") << "history" << true;
        QTest::newRow("hidden") << "hide" << true;
        // Minimising the window is not leaving the page: the results have to be there when the
        // window comes back.
        QTest::newRow("minimised") << "minimise" << false;
    }

    void leavingAFinishedRace_closesIt()
    {
        QFETCH(QString, way);
        QFETCH(bool, closes);
        QVERIFY(online(1));
        RaceControlPage *p = page();
        RaceManager *manager = m_rig->manager();
        manager->openRace(R1);
        QVERIFY(m_rig->goGreen(R1, race::Race));
        p->selectRace(R1);
        // Ended while its race is the selected one. Leaving has to come after this, because it is
        // the change away from a finished race that closes it.
        manager->session(R1)->endNow();
        if (way == QLatin1String("race"))
            p->selectRace(p->racePills().at(1).first);
        else if (way == QLatin1String("all"))
            p->allRacesPill()->click();
        else if (way == QLatin1String("history"))
            p->historyPill()->click();
        else if (way == QLatin1String("hide"))
            p->hide();
        else
            hideSpontaneously(p);
        QCOMPARE(manager->isRaceOpen(R1), !closes);
        // Closing puts the session back to idle. In the minimised row it stays finished and so
        // keeps its race.
        QCOMPARE(manager->session(R1)->phase(), closes ? RaceSession::Idle : RaceSession::Finished);
    }

    void hiding_leavesTheHistoryUnlessMinimised()
    {
        QVERIFY(online(1));
        RaceControlPage *p = page();
        p->showHistory();
        // The hide event with the spontaneous flag must change nothing, while the real hide()
        // below goes back to all races.
        hideSpontaneously(p);
        QVERIFY(p->historyShown());
        p->hide();
        QVERIFY(!p->historyShown());
        QCOMPARE(p->stack()->currentIndex(), int(RaceControlPage::AllRacesView));
        // A hidden page has nothing to draw, so its timer must not go on refreshing.
        QVERIFY(!p->refreshTimer()->isActive());
    }

    void theOnlyRace_opensOnShow()
    {
        QVERIFY(online(1, false));
        RaceControlPage *p = page();
        QCOMPARE(p->selectedRace(), R1);
        QVERIFY(p->refreshTimer()->isActive());
        QCOMPARE(p->refreshTimer()->interval(), 150);
        // Coming back to the page from another one opens it again.
        p->selectRace(QString());
        // The selection was cleared first, so the race that is selected after show() was opened
        // anew and not simply kept.
        p->hide();
        p->show();
        QCOMPARE(p->selectedRace(), R1);
        // Not with two races.
        m_rig->manager()->addRace();
        p->selectRace(QString());
        // The same steps as above with one race more. This time the page has to leave the choice
        // to the user.
        p->hide();
        p->show();
        QVERIFY(p->selectedRace().isEmpty());
    }

    void countdown_hidesTheBars()
    {
        QVERIFY(online(1));
        RaceControlPage *p = page();
        m_rig->manager()->openRace(R1);
        p->selectRace(R1);
        QVERIFY(m_rig->launch(R1, race::Race, true));
        // Calls the view's live refresh directly, so the bars change now and the test need not
        // wait for a timer.
        p->raceView()->refreshLive();
        QVERIFY(!p->topBar()->isVisible());
        QVERIFY(!p->secondBar()->isVisible());
        QVERIFY(!p->bottomBar()->isVisible());
        // Cancelling before the start has to bring the bars back, or the user would be left
        // without a way to other races.
        m_rig->manager()->session(R1)->cancelCountdown();
        p->raceView()->refreshLive();
        QVERIFY(p->topBar()->isVisible());
        QVERIFY(p->bottomBar()->isVisible());
        // All races always shows them.
        QVERIFY(m_rig->launch(R1, race::Race, true));
        p->raceView()->refreshLive();
        QVERIFY(!p->topBar()->isVisible());
        // The countdown goes on. Leaving the race's view is enough to bring the bars back, without
        // another refresh.
        p->selectRace(QString());
        QVERIFY(p->topBar()->isVisible());
        QVERIFY(p->secondBar()->isVisible());
    }

    void counters_andLines()
    {
        QVERIFY(online(3));
        RaceControlPage *p = page();
        QVERIFY(m_rig->setState(1, RaceManagerRig::carState(true, true)));
        // A station whose car is not supported counts as offline although its link is up, which
        // makes one car for each of the three chips.
        QVERIFY(m_rig->setState(2, QJsonObject {{"supported", false}}));
        p->refresh();
        QCOMPARE(p->drivingChip()->count(), 1);
        QCOMPARE(p->stoppedChip()->count(), 1);
        QCOMPARE(p->offlineChip()->count(), 1);
        QVERIFY(p->hint()->isHidden());
        // A lap timer belongs to one race, so its line is not shown in the view of all races.
        QVERIFY(!p->lapTimerLine()->isVisible());
        QCOMPARE(p->safetyLine()->text(), QStringLiteral("Safety link off"));
        QCOMPARE(p->safetyLine()->kind(), 2);
        // The safety link's line follows the control's watchdog: off gives kind 2, on gives kind
        // 0.
        m_rig->control()->setWatchdog(true, 2000);
        p->refresh();
        QCOMPARE(p->safetyLine()->text(), QStringLiteral("Safety link"));
        QCOMPARE(p->safetyLine()->kind(), 0);

        // The race's own stations only; the other race holds none.
        p->selectRace(p->racePills().at(1).first);
        // The counts cannot be negative, so a sum of 0 shows that all three are 0.
        QCOMPARE(p->drivingChip()->count() + p->stoppedChip()->count() + p->offlineChip()->count(), 0);
        p->selectRace(R1);
        QCOMPARE(p->lapTimerLine()->text(), QStringLiteral("No lap timer"));
        QCOMPARE(p->lapTimerLine()->kind(), 3);
        QVERIFY(m_rig->linkTimer(R1));
        p->refresh();
        QCOMPARE(p->lapTimerLine()->text(), QStringLiteral("Lap timer"));
        QCOMPARE(p->lapTimerLine()->kind(), 0);
        // Has to be announced before the link is dropped, since the warning comes as part of the
        // drop.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Lap timer: lost")));
        m_rig->air().dropLink(QString::fromLatin1(RaceManagerRig::Decoder));
        QCOMPARE(m_rig->manager()->lapTimer(R1)->linkState(), LapTimer::Off);
        p->refresh();
        // A timer that was linked and is lost reads differently from one that was never there,
        // though both have kind 3.
        QCOMPARE(p->lapTimerLine()->text(), QStringLiteral("Lap timer lost"));
        QCOMPARE(p->lapTimerLine()->kind(), 3);

        m_rig->control()->setActive(false);
        // Read without a refresh(): switching race control off updates the chips by itself, and
        // all three cars become offline at once. The selected race is still the one that holds
        // them.
        QCOMPARE(p->drivingChip()->count(), 0);
        QCOMPARE(p->stoppedChip()->count(), 0);
        QCOMPARE(p->offlineChip()->count(), 3);
    }

    void hint_whenNoStationIsKnown()
    {
        // startStations() is left out, so race control is on but knows no station, the one case in
        // which the hint appears.
        m_rig->build();
        m_rig->control()->setActive(true);
        RaceControlPage *p = m_rig->makePage();
        p->show();
        // Showing the page has opened the only race. The hint is looked for in the view of all
        // races, so that one is chosen first.
        p->selectRace(QString());
        QVERIFY(p->hint()->isVisible());
        QCOMPARE(p->hint()->text(),
                 QStringLiteral("No cars yet. Open Settings → Stations to add the transmitters in this venue."));
        m_rig->control()->setActive(false);
        QVERIFY(p->hint()->isHidden());
    }

    void stepPills_followTheView()
    {
        QVERIFY(online(1));
        RaceControlPage *p = page();
        p->selectRace(R1);
        QVERIFY(p->stepPill(0)->isActive());
        // The race step is there but cannot be entered while the race is not open, and the results
        // step does not show yet.
        QVERIFY(!p->stepPill(1)->isEnabled());
        QVERIFY(!p->stepPill(2)->isVisible());
        QVERIFY(!p->resultsConnector()->isVisible());
        m_rig->manager()->openRace(R1);
        QVERIFY(m_rig->goGreen(R1, race::Race));
        p->raceView()->refreshLive();
        QVERIFY(p->stepPill(1)->isActive());
        // Once the race is on, the way back to the set-up is closed and the results become
        // reachable.
        QVERIFY(!p->stepPill(0)->isEnabled());
        QVERIFY(p->stepPill(2)->isVisible());
        QVERIFY(p->resultsConnector()->isVisible());
        p->stepPill(2)->click();
        QCOMPARE(p->raceView()->tab(), 2);
        QVERIFY(p->stepPill(2)->isActive());
    }

    void tvPill()
    {
        QVERIFY(online(1));
        RaceControlPage *p = page();
        RaceTvBoard *board = p->tvBoard();
        QCOMPARE(board->parent(), p);
        QCOMPARE(p->tvPill()->text(), QStringLiteral("TV: off"));
        // Kept to show at the end that switching the board off gives the pill back its first size.
        const QSize off = p->tvPill()->sizeHint();
        board->setOn(true);
        QVERIFY(board->isOn());
        // Writes straight into the board's settings, which tells the page nothing; the pill
        // changes with the refresh() that follows. The value is the word rotate or a race's id.
        board->settings().show = QStringLiteral("rotate");
        p->refresh();
        QCOMPARE(p->tvPill()->text(), QStringLiteral("TV: each race"));
        // A loose pill with the same text and a trailing dot serves as the measure. Equal size
        // hints show that the TV pill has made room for the dot, without looking at pixels.
        cadrel::race::Pill probe(nullptr, true);
        probe.setContent(QStringLiteral("TV: each race"), QString(), 0);
        probe.setTrailingDot(true);
        QCOMPARE(p->tvPill()->sizeHint(), probe.sizeHint());
        m_rig->manager()->renameRace(p->racePills().at(1).first, QStringLiteral("Oval"));
        board->settings().show = p->racePills().at(1).first;
        p->refresh();
        QCOMPARE(p->tvPill()->text(), QStringLiteral("TV: Oval"));
        // No race has this id, so the pill falls back to the first race's name.
        board->settings().show = QStringLiteral("gone");
        p->refresh();
        QCOMPARE(p->tvPill()->text(), QStringLiteral("TV: Track 1"));
        board->setOn(false);
        p->refresh();
        QCOMPARE(p->tvPill()->text(), QStringLiteral("TV: off"));
        QCOMPARE(p->tvPill()->sizeHint(), off);
    }

    // The Settings menu's entries open their dialogs over the page, window-modal, and each
    // is gone once closed.
    void settingsEntries_openTheirDialogs_data()
    {
        // Slots and dialog classes are given by name, so one test body serves both dialogs without
        // knowing their types. Taking the class name from the meta object makes a renamed class a
        // compile error.
        QTest::addColumn<QByteArray>("slot");
        QTest::addColumn<QByteArray>("dialogClass");
        QTest::newRow("stations") << QByteArray("openStationsDialog")
                                  << QByteArray(RaceStationsDialog::staticMetaObject.className());
        QTest::newRow("races") << QByteArray("openRaceListDialog")
                               << QByteArray(RaceListDialog::staticMetaObject.className());
    }

    void settingsEntries_openTheirDialogs()
    {
        QFETCH(QByteArray, slot);
        QFETCH(QByteArray, dialogClass);
        QVERIFY(online(1));
        RaceControlPage *p = page();
        // invokeMethod() returns false when no such slot exists, so a renamed slot fails here. The
        // call also has to return while the dialog is still open; a dialog run with exec() would
        // hold the test up.
        QVERIFY(QMetaObject::invokeMethod(p->dialogs(), slot.constData()));
        QDialog *dialog = nullptr;
        // Searches the page's direct children, which also checks that the dialog belongs to the
        // page and not to some other widget.
        for (QDialog *candidate : p->findChildren<QDialog *>(Qt::FindDirectChildrenOnly)) {
            if (dialogClass == candidate->metaObject()->className())
                dialog = candidate;
        }
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        // Turns null once the dialog is deleted. The deletion may come after close() has returned,
        // so the last line waits for it.
        QPointer<QDialog> guard(dialog);
        dialog->close();
        QTRY_VERIFY(guard.isNull());
    }
};

CADREL_TEST_MAIN(TstRaceControlPage)
#include "tst_racecontrolpage.moc"
