/*
 * Checks what a RaceView shows on its live tab against the state of the race behind it, from the
 * checklist before the start, through the countdown and the running race, to the finished one. A
 * test sets up stations and the view through start(), changes race or station state through the
 * rig and its manager, calls show() and then reads widgets back by their object names. Later state
 * changes are mostly followed by refreshLive(), since that call is what brings the page up to
 * date. Confirmation boxes are modal, so the code that answers them is put in place before the
 * click that opens them.
 */
#include "testmain.h"

#include "modalanswerer.h"
#include "../control/racemanagerrig.h"

#include "race/screens/clickarea.h"
#include "race/screens/racecartile.h"
#include "race/screens/raceview.h"
#include "race/screens/raceviewtexts.h"
#include "race/rcui/lights.h"

#include "cadrelui/components/flowlayout.h"
#include "cadrelui/messagebox.h"
#include "layoutprobe.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

using cadreltest::RaceManagerRig;
using cadreltest::withKeys;
using namespace rigvane;
namespace sp = rigvane::stationprotocol;

namespace {

// The race the tests work on. The rig's manager already has it once built, so no test adds it.
const QString R1 = QStringLiteral("r1");

// The number is a set of bits, one for each finished step of the check, as the expected texts
// below show: 5 (bits 0 and 2) leaves "wheel left, brake", and 3 (bits 0 and 1) leaves "gas,
// brake". So bit 1 is the wheel to the left, bit 2 the gas and bit 3 the brake.
QJsonObject notReady(int done)
{
    return {{QString(sp::KeyCheck), QJsonObject {{"state", "running"}, {"answered", true}, {"done", done}}}};
}

// Uses another key than notReady(), so the two can be stacked on one car state with nested
// withKeys() calls.
QJsonObject transmissionOff()
{
    return {{QString(sp::KeyLive), QJsonObject {{"running", false}}}};
}

// What a message box showed, beyond what the answerer records.
struct BoxSeen
{
    // Stays NoIcon when no box came up, so a comparison with Question or Warning then fails.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    QString informative;
    // Empty when the box has no default button. Buttons are kept as texts, not as pointers, so the
    // record can be read after the box is gone.
    QString defaultButton;
    QStringList buttons;
};

} // namespace

// Qt Test runs the private slots in the order they are declared, with init() before and cleanup()
// after each one. A slot whose name ends in _data supplies rows for the slot named without that
// ending, and init() and cleanup() then run around every row.
class TstRaceViewLive : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RaceManagerRig> m_rig;
    std::unique_ptr<RaceView> m_view;

    // Goes through the manager, so start() must have succeeded first.
    RaceSession *session() const { return m_rig->manager()->session(R1); }

    // Ends the whole test program when the widget is missing, so callers can use the result
    // without a null check. A widget of the right name but another type counts as missing too.
    // Names on the live page can be found only once that page has been built, which show() brings
    // about.
    template <typename T>
    T *find(const char *name) const
    {
        T *w = m_view->findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }
    // Gives the text whether or not the label is hidden; tests that care about visibility ask
    // isHidden() separately.
    QString text(const char *name) const { return find<QLabel>(name)->text(); }
    QPushButton *endButton() const { return find<QPushButton>("rvEndButton"); }

    // Reports failure through its result because QVERIFY can leave only the function it stands in;
    // the tests wrap the call in their own QVERIFY. With online false the stations are started but
    // not brought online, which the tests of refusals and of an empty race need.
    bool start(int stations, bool online = true)
    {
        if (!m_rig->startStations(stations))
            return false;
        m_rig->build();
        if (online && !m_rig->goOnline())
            return false;
        // Comes after build(), since the view is handed the rig's manager.
        m_view = std::make_unique<RaceView>(m_rig->manager(), nullptr);
        return true;
    }

    // Selects the race and the tab, but doesn't make the window visible. Child widgets of an
    // unshown window report isVisible() as false, which is why the tests ask isHidden(), the
    // widget's own flag. Tab 0 is set-up, 1 the live tab and 2 the results.
    void show(int tab = 1)
    {
        m_view->showRace(R1);
        m_view->setTab(tab);
        m_view->refreshLive();
    }

    // The texts of the checklist rows, top to bottom.
    QStringList checklist() const
    {
        QStringList texts;
        auto *box = find<QVBoxLayout>("rvChecklist");
        for (int i = 0; i < box->count(); ++i) {
            // Spacers and nested layouts have no widget, and widgets that aren't checklist rows go
            // by another object name; both are passed over.
            QWidget *row = box->itemAt(i)->widget();
            if (!row || row->objectName() != QLatin1String("rcCheck"))
                continue;
            // The first two labels of a row are its mark and its sentence, so a row reads, for
            // instance, "✓ 3 cars in this race".
            const QList<QLabel *> labels = row->findChildren<QLabel *>();
            texts << labels.at(0)->text() + QLatin1Char(' ') + labels.at(1)->text();
        }
        return texts;
    }

    // Returns the widgets themselves, so a test can tell by comparing pointers whether the chips
    // were kept or made again.
    QList<QWidget *> chips() const
    {
        QList<QWidget *> list;
        auto *flow = find<cadrel::FlowLayout>("rvChips");
        for (int i = 0; i < flow->count(); ++i)
            list << flow->itemAt(i)->widget();
        return list;
    }

    // Presses start and answers the confirmation with the button of that text.
    BoxSeen pressStart(const QString &answer)
    {
        BoxSeen seen;
        cadreltest::ModalAnswerer answerer;
        // The record is captured by reference, so this handler has to run before pressStart()
        // returns; waitAllAnswered() below sees to that.
        answerer.when<cadrel::MessageBox>([&seen, answer](cadrel::MessageBox *box) {
            seen.icon = box->icon();
            seen.text = box->text();
            seen.informative = box->informativeText();
            seen.defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            // buttons() returns a list of its own, so a click in the middle of the loop doesn't
            // disturb it, and the buttons after the clicked one are still recorded.
            for (QAbstractButton *b : box->buttons()) {
                seen.buttons << b->text();
                if (b->text() == answer)
                    b->click();
            }
        });
        find<QPushButton>("rvStartButton")->click();
        // Warnings fail the test (see init()), so a box that didn't appear is noticed even by
        // tests that ignore the returned record.
        if (!answerer.waitAllAnswered())
            qWarning("no confirmation");
        return seen;
    }

private Q_SLOTS:
    void init()
    {
        // Comes before the rig is made, so that warnings from making it count as well.
        cadreltest::failOnUnexpectedWarnings();
        m_rig = std::make_unique<RaceManagerRig>();
    }

    void cleanup()
    {
        // The view goes first because it was built on the rig's manager.
        m_view.reset();
        m_rig.reset();
    }

    // Tiles fill the grid row by row, two to a row: the tile at index 3 lands in row 3 / 2 = 1,
    // column 3 % 2 = 1, and the one at index 4 in row 2, column 0. Five cars therefore need three
    // rows.
    void tiles_twoColumns()
    {
        QVERIFY(start(5));
        show();
        QCOMPARE(m_view->tiles().size(), 5);
        auto *grid = find<QGridLayout>("rvTileGrid");
        QCOMPARE(grid->rowCount(), 3);
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(m_view->tiles().at(4)), &row, &column, &rowSpan, &columnSpan);
        QCOMPARE(row, 2);
        QCOMPARE(column, 0);
        grid->getItemPosition(grid->indexOf(m_view->tiles().at(3)), &row, &column, &rowSpan, &columnSpan);
        QCOMPARE(row, 1);
        QCOMPARE(column, 1);
        QVERIFY(find<QLabel>("rvEmptyLabel")->isHidden());
        // The tile's header asks for the car dialog.
        QSignalSpy opened(m_view.get(), &RaceView::openCar);
        // Calls the click handler directly instead of sending a mouse event. The signal carries
        // the station's id, and the tile at index 2 belongs to station 2.
        m_view->tiles().at(2)->headerArea()->onClick();
        QCOMPARE(opened.at(0).at(0).toString(), RaceManagerRig::id(2));
    }

    // The live page is built when it is first shown; then it is what a view that built it from
    // the start shows, pixel for pixel, with everything set before it was built.
    void livePage_builtOnFirstShowAsFromTheStart()
    {
        QVERIFY(start(3));
        m_rig->manager()->setTransponder(RaceManagerRig::id(0), 11);
        RaceView early(m_rig->manager(), nullptr);
        // Asking for the tiles before a race is shown is what sets this view apart from m_view.
        // From here to the grab both get the same calls, so it is the one with the live page from
        // the start.
        QVERIFY(early.tiles().isEmpty());
        // Both views get the same size and are really exposed, as differences in layout or
        // visibility would otherwise show up in the images.
        for (RaceView *view : {&early, m_view.get()}) {
            view->resize(1000, 600);
            view->showRace(R1);
            view->show();
            QVERIFY(QTest::qWaitForWindowExposed(view));
        }
        // The set-up page only: nothing of the live page yet.
        QVERIFY(!m_view->findChild<QWidget *>(QStringLiteral("rvSideStack")));
        m_rig->manager()->openRace(R1);
        for (RaceView *view : {&early, m_view.get()}) {
            view->setTab(1);
            view->refreshLive();
        }
        QCOMPARE(m_view->pages()->currentIndex(), int(RaceView::LivePage));
        QVERIFY(m_view->findChild<QWidget *>(QStringLiteral("rvSideStack")));
        QCOMPARE(m_view->tiles().size(), 3);
        // Handling one layout request can post another further up or down the widget tree, so the
        // queue is emptied several times before the images are taken.
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
        QCOMPARE(m_view->grab().toImage(), early.grab().toImage());
    }

    void tiles_noneWithoutKnownStations()
    {
        // There is no station to bring online here, so that step is left out.
        QVERIFY(start(0, false));
        m_rig->manager()->openRace(R1);
        show();
        QVERIFY(m_view->tiles().isEmpty());
        QVERIFY(!find<QLabel>("rvEmptyLabel")->isHidden());
        QCOMPARE(text("rvEmptyLabel"), QStringLiteral("No cars in this race yet."));
    }

    void preStart_withoutEntrant()
    {
        QVERIFY(start(1));
        // The station stays known and online; it is merely withdrawn from the race, so the
        // checklist has to speak of entrants and not of missing stations.
        m_rig->manager()->setEntered(R1, RaceManagerRig::id(0), false);
        m_rig->manager()->openRace(R1);
        show();
        // Page 0 of the side stack is the panel before the start; launch_startsTheSession expects
        // page 1 once the race runs.
        QCOMPARE(find<QStackedWidget>("rvSideStack")->currentIndex(), 0);
        QCOMPARE(text("rvLengthLine"), QStringLiteral("Timed · 10 minutes"));
        QCOMPARE(text("rvFactsLine"), QStringLiteral("0 cars · no lap timer"));
        QCOMPARE(find<QPushButton>("rvStartButton")->text(), QStringLiteral("▶  START"));
        // The rows on the lap timer and the safety link come first, then the one on the number of
        // cars. Later tests rely on this order: mid(2) starts at the car count and mid(3) at the
        // rows about single cars.
        QCOMPARE(checklist(), QStringList({"! No lap timer: the clock only, no laps or places",
                                           "! Safety link off: cars keep going if this PC drops out",
                                           "! No car is entered. Enter at least one in Set up."}));
        const BoxSeen box = pressStart(QStringLiteral("Cancel"));
        // An empty race is still only a question, with Start as the default. The box turns into a
        // warning when an entered car is not ready or has its transmission off, as the next test
        // shows.
        QCOMPARE(box.icon, QMessageBox::Question);
        QCOMPARE(box.text, QStringLiteral("Start Timed · 10 minutes now?"));
        QCOMPARE(box.informative, QStringLiteral("0 cars · the cars are released at once."));
        QCOMPARE(box.defaultButton, QStringLiteral("Start"));
        QCOMPARE(session()->phase(), RaceSession::Idle);
    }

    void preStart_notReadyAndTransmissionOff()
    {
        QVERIFY(start(3));
        QVERIFY(m_rig->setState(0, withKeys(RaceManagerRig::carState(), notReady(5))));
        QVERIFY(m_rig->setState(1, withKeys(RaceManagerRig::carState(), transmissionOff())));
        QVERIFY(m_rig->setState(2, withKeys(RaceManagerRig::carState(), transmissionOff())));
        m_rig->manager()->openRace(R1);
        show();
        // Cars with transmission off are listed before the ones that aren't ready, so Bay 0 comes
        // last although it is the first station.
        QCOMPARE(checklist().mid(2),
                 QStringList({"✓ 3 cars in this race",
                              "! Bay 1: transmission is off. The car will not move.",
                              "! Bay 2: transmission is off. The car will not move.",
                              "! Bay 0 is not ready. Still to do: wheel left, brake."}));
        const BoxSeen box = pressStart(QStringLiteral("Cancel"));
        // With Cancel as the default button, pressing Enter on the warning doesn't start the race.
        QCOMPARE(box.icon, QMessageBox::Warning);
        QVERIFY(box.buttons.contains(QStringLiteral("Start anyway")));
        QCOMPARE(box.defaultButton, QStringLiteral("Cancel"));
        // The box lists the groups the other way round from the checklist: first the drivers who
        // aren't ready, then the cars without transmission. Each group has its own count, which
        // also chooses between "driver is" and "cars have".
        QCOMPARE(box.informative,
                 QStringLiteral("3 cars · the cars are released at once.\n\n"
                                "1 driver is NOT READY:\n•  Bay 0: still to do wheel left, brake\n\n"
                                "A car that hasn't finished the check holds itself until its driver does it (it is on "
                                "the car's screen).\n\n"
                                "2 cars have TRANSMISSION OFF and will not move:\n•  Bay 1\n•  Bay 2\n\n"
                                "Cancel and press Start transmission on those cars first."));
        QCOMPARE(session()->phase(), RaceSession::Idle);
    }

    void preStart_startTransmissionAsksTheStation()
    {
        QVERIFY(start(1));
        QVERIFY(m_rig->setState(0, withKeys(RaceManagerRig::carState(), transmissionOff())));
        // The refusal is in place before the button is pressed. Its message, "Not yet", has to
        // turn up as the last paragraph of the box.
        m_rig->station(0).setReplyObject(QString(sp::ActionStart),
                                         {{"event", "action_start"}, {"success", false}, {"message", "Not yet"}});
        m_rig->manager()->openRace(R1);
        show();
        cadreltest::ModalAnswerer answerer;
        answerer.answer(QMessageBox::Ok);
        for (QPushButton *b : m_view->findChildren<QPushButton *>()) {
            if (b->text() == QStringLiteral("Start transmission"))
                b->click();
        }
        // The order follows the path of the request: first the station receives the action, then
        // its reply comes back and opens the box.
        QVERIFY(m_rig->waitFor(0, QString(sp::ActionStart), 1));
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.last().title, QStringLiteral("Start transmission"));
        QCOMPARE(answerer.last().text, QStringLiteral("Transmission did not start on Bay 0.\n\nNot yet"));
    }

    void preStart_offAndNotReadyListedOnce()
    {
        QVERIFY(start(1));
        // The car has two problems at once: no step of the check is done and its transmission is
        // off. It is reported for the transmission alone, so just one row follows the three
        // general ones and the box has no group for drivers.
        QVERIFY(m_rig->setState(0, withKeys(withKeys(RaceManagerRig::carState(), notReady(0)), transmissionOff())));
        m_rig->manager()->openRace(R1);
        show();
        QCOMPARE(checklist().mid(3), QStringList({"! Bay 0: transmission is off. The car will not move."}));
        const BoxSeen box = pressStart(QStringLiteral("Cancel"));
        QVERIFY(!box.informative.contains(QStringLiteral("NOT READY")));
        QVERIFY(box.informative.contains(QStringLiteral("1 car has TRANSMISSION OFF and will not move:\n•  Bay 0")));
    }

    void preStart_checklistRebuiltOnlyOnAChange()
    {
        QVERIFY(start(1));
        QVERIFY(m_rig->setState(0, withKeys(RaceManagerRig::carState(), notReady(1))));
        m_rig->manager()->openRace(R1);
        show();
        auto *box = find<QVBoxLayout>("rvChecklist");
        QWidget *first = box->itemAt(0)->widget();
        m_view->refreshLive();
        // An equal pointer means the row was left in place; comparing texts couldn't tell it from
        // a new row with the same words. The pointer isn't used again after the state changes
        // below, since the rows may be replaced then.
        QCOMPARE(box->itemAt(0)->widget(), first);
        // The driver did one more step: the row says so.
        QVERIFY(m_rig->setState(0, withKeys(RaceManagerRig::carState(), notReady(3))));
        m_view->refreshLive();
        QVERIFY(checklist().last().contains(QStringLiteral("Still to do: gas, brake.")));
    }

    void preStart_everyDriverReady()
    {
        QVERIFY(start(1));
        QVERIFY(m_rig->setState(0, withKeys(RaceManagerRig::carState(),
                                         {{QString(sp::KeyCheck), QJsonObject {{"state", "ready"}}}})));
        m_rig->manager()->openRace(R1);
        show();
        QCOMPARE(checklist().last(), QStringLiteral("✓ Every driver has done the check"));
        const BoxSeen box = pressStart(QStringLiteral("Cancel"));
        // The closing sentence on the drivers appears when there are entrants and all have
        // finished; without an entrant the box ends after its first line.
        QCOMPARE(box.informative, QStringLiteral("1 car · the cars are released at once.\n\nEvery driver is ready."));
    }

    void launch_failureShownUnderTheButton()
    {
        // The station runs but isn't online. The race can be opened all the same, and the refusal
        // comes at the launch.
        QVERIFY(start(1, false));
        m_rig->manager()->openRace(R1);
        show();
        pressStart(QStringLiteral("Start"));
        // Read right after the click with no waiting, because this refusal is decided before any
        // lap timer is asked.
        QVERIFY(!find<QLabel>("rvStartError")->isHidden());
        QCOMPARE(text("rvStartError"), QStringLiteral("No car in this race is online."));
        QCOMPARE(session()->phase(), RaceSession::Idle);
    }

    void launch_answerForAnotherRaceChangesNothing()
    {
        QVERIFY(start(1));
        QVERIFY(m_rig->linkTimer(R1));
        m_rig->manager()->openRace(R1);
        // A decoder that refuses to start: the failure shows for the race it belongs to.
        m_rig->air().setAutoReply(true, false);
        show();
        pressStart(QStringLiteral("Start"));
        // Here the failure depends on the decoder's answer, which arrives through the event loop,
        // so the label is polled for.
        QTRY_VERIFY(!find<QLabel>("rvStartError")->isHidden());
        QCOMPARE(text("rvStartError"), QStringLiteral("The lap timer didn't start."));

        // Now the decoder stays silent; the operator picks another race before it times out.
        m_rig->air().setAutoReply(false);
        const QString other = m_rig->manager()->addRace();
        // The start has to be pressed on R1, so the view is set to that race and its live tab
        // again after the other race was added.
        m_view->showRace(R1);
        m_view->setTab(1);
        pressStart(QStringLiteral("Start"));
        // A new press clears the error left by the previous try.
        QVERIFY(find<QLabel>("rvStartError")->isHidden());
        QSignalSpy tabs(m_view.get(), &RaceView::tabChanged);
        m_view->showRace(other);
        // Changing the race may itself report a tab change. Clearing the spy afterwards leaves
        // just those signals that the late failure would cause.
        tabs.clear();
        // The end of the launch marks the moment the failure has been dealt with. Checking earlier
        // that nothing changed would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(!session()->isLaunching(), 5000);
        QVERIFY(find<QLabel>("rvStartError")->isHidden());
        QCOMPARE(m_view->raceId(), other);
        QVERIFY(tabs.isEmpty());
    }

    void launch_startsTheSession()
    {
        QVERIFY(start(1));
        m_rig->manager()->openRace(R1);
        show();
        pressStart(QStringLiteral("Start"));
        // Without a lap timer to wait for, the session is green by the time the click returns.
        QCOMPARE(session()->phase(), RaceSession::Green);
        QVERIFY(find<QLabel>("rvStartError")->isHidden());
        m_view->refreshLive();
        QCOMPARE(find<QStackedWidget>("rvSideStack")->currentIndex(), 1);
    }

    void cancelRace_backToSetUp()
    {
        QVERIFY(start(1));
        m_rig->manager()->openRace(R1);
        show();
        cadreltest::ModalAnswerer answerer;
        // Cancelling an open race asks first; Yes closes the race and takes the view back to the
        // set-up tab.
        answerer.answer(QMessageBox::Yes);
        for (QPushButton *b : m_view->findChildren<QPushButton *>()) {
            if (b->text() == QStringLiteral("Cancel this race · back to set up"))
                b->click();
        }
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.last().title, QStringLiteral("Cancel this race"));
        QVERIFY(!m_rig->manager()->isRaceOpen(R1));
        QCOMPARE(m_view->tab(), 0);
    }

    // The lamps column holds the number lit at each second, from the full count down to 1. The
    // values fit five lamps times the seconds begun, divided by the total and rounded up: for 3
    // seconds that is 1.67, 3.33 and 5, hence 2, 4, 5.
    void countdown_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QList<int>>("lamps");
        QTest::newRow("3") << 3 << QList<int>({2, 4, 5});
        QTest::newRow("5") << 5 << QList<int>({1, 2, 3, 4, 5});
        QTest::newRow("10") << 10 << QList<int>({1, 1, 2, 2, 3, 3, 4, 4, 5, 5});
    }

    void countdown()
    {
        QFETCH(int, seconds);
        QFETCH(QList<int>, lamps);
        QVERIFY(start(2));
        // A copy; the change reaches the race through setConfig(), which is called before the race
        // is opened.
        race::RaceConfig config = m_rig->manager()->race(R1)->config;
        config.countdownSeconds = seconds;
        m_rig->manager()->setConfig(R1, config);
        m_rig->manager()->openRace(R1);
        QVERIFY(m_rig->launch(R1, race::Race, true));
        show();
        QCOMPARE(m_view->pages()->currentIndex(), int(RaceView::CountdownPage));
        QList<int> seen;
        // The countdown is moved on by calling its tick directly, so no real seconds pass. From 3
        // that makes two ticks, for 3, 2 and 1; the tick at 1 is left out because it would end the
        // countdown, and the texts checked below belong to its page.
        for (int left = seconds; left >= 1; --left) {
            QCOMPARE(session()->countdownLeft(), left);
            m_view->refreshLive();
            seen << find<cadrel::race::Lights>("rvLights")->lit();
            QCOMPARE(text("rvBigNumber"), QString::number(left));
            if (left > 1)
                session()->onCountdownTick();
        }
        QCOMPARE(seen, lamps);
        QCOMPARE(text("rvCountdownCaption"), QStringLiteral("RACE · 10 LAPS"));
        QCOMPARE(text("rvWaitingLine"), QStringLiteral("2 cars are waiting. They all go together."));
    }

    void countdown_chipsRebuiltOnlyWhenTheWaitingCarsChange()
    {
        QVERIFY(start(2));
        m_rig->manager()->openRace(R1);
        QVERIFY(m_rig->launch(R1, race::Race, true));
        show();
        const QList<QWidget *> before = chips();
        QCOMPARE(before.size(), 2);
        m_view->refreshLive();
        // The same pointers in the same order: an unchanged refresh kept the chips.
        QCOMPARE(chips(), before);
        // A car that no longer counts as supported stops being one of the waiting cars, so the
        // chips go from two to one and the line changes to the singular.
        QVERIFY(m_rig->setState(1, withKeys(RaceManagerRig::carState(), {{QString(sp::KeySupported), false}})));
        m_view->refreshLive();
        QCOMPARE(chips().size(), 1);
        QCOMPARE(text("rvWaitingLine"), QStringLiteral("1 car is waiting."));

        m_view->findChild<QPushButton *>(QStringLiteral("rcCancelStart"))->click();
        QCOMPARE(session()->phase(), RaceSession::Idle);
    }

    void end_twoClicks()
    {
        QVERIFY(start(1));
        m_rig->manager()->openRace(R1);
        QVERIFY(m_rig->goGreen(R1, race::Race));
        show();
        QCOMPARE(text("rvLiveCaption"), QStringLiteral("RACE ON TRACK"));
        QCOMPARE(endButton()->text(), QStringLiteral("End race"));
        QCOMPARE(endButton()->property("k").toString(), QStringLiteral("end"));
        endButton()->click();
        QCOMPARE(endButton()->text(), QStringLiteral("Click again"));
        // The "k" property follows the button's state, from "end" through "armed" to "results",
        // next to its text.
        QCOMPARE(endButton()->property("k").toString(), QStringLiteral("armed"));
        QVERIFY(m_view->confirmTimer()->isActive());
        QCOMPARE(m_view->confirmTimer()->interval(), 3000);
        // Without the second click the button returns to its end text.
        m_view->confirmTimer()->stop();
        QMetaObject::invokeMethod(m_view->confirmTimer(), "timeout", Qt::DirectConnection);
        QCOMPARE(endButton()->text(), QStringLiteral("End race"));
        QCOMPARE(session()->phase(), RaceSession::Green);

        // The first of these clicks arms the button again, as the timeout disarmed it; the second
        // ends the race.
        endButton()->click();
        endButton()->click();
        QCOMPARE(session()->phase(), RaceSession::Finished);
        // The finished race shows its results once; back on the live tab its panel says so.
        m_view->refreshLive();
        QCOMPARE(m_view->tab(), 2);
        m_view->setTab(1);
        QCOMPARE(text("rvLiveCaption"), QStringLiteral("RACE FINISHED"));
        QCOMPARE(text("rvLiveTitle"), QStringLiteral("Finished"));
        QCOMPARE(endButton()->text(), QStringLiteral("Results"));
        QCOMPARE(endButton()->property("k").toString(), QStringLiteral("results"));
        endButton()->click();
        QCOMPARE(m_view->tab(), 2);
    }

    void freeTime_withoutTimer()
    {
        QVERIFY(start(1));
        race::RaceConfig config = m_rig->manager()->race(R1)->config;
        config.untimed = true;
        m_rig->manager()->setConfig(R1, config);
        m_rig->manager()->openRace(R1);
        // Launched directly on the session, without the page's confirmation box. No lap timer is
        // linked, so the session runs by the clock.
        session()->launch({});
        QVERIFY(session()->noTimer());
        show();
        QCOMPARE(text("rvLiveCaption"), QStringLiteral("FREE TIME ON TRACK"));
        QCOMPARE(text("rvLiveDetail"), QStringLiteral("Runs until you end it"));
        QCOMPARE(endButton()->text(), QStringLiteral("End now"));
        // A layout has no visibility of its own, so the widget holding it is asked.
        QVERIFY(find<QVBoxLayout>("rvStandingsLayout")->parentWidget()->isHidden());
        session()->endNow();
        m_view->refreshLive();
        QCOMPARE(text("rvLiveCaption"), QStringLiteral("FREE TIME FINISHED"));
        QCOMPARE(text("rvLiveTitle"), QStringLiteral("Ended"));
        QCOMPARE(endButton()->text(), QStringLiteral("New\nsession"));
        // Once free time has ended, the same button closes the race and leads back to set-up, with
        // no box to answer.
        endButton()->click();
        QCOMPARE(m_view->tab(), 0);
        QVERIFY(!m_rig->manager()->isRaceOpen(R1));
    }

    // A timed session without a lap timer says how it ended: by its clock, or by End now with
    // time still left.
    void timed_titleSaysHowItEnded_data()
    {
        QTest::addColumn<bool>("byHand");
        QTest::addColumn<QString>("title");
        QTest::newRow("End now with time left") << true << QStringLiteral("Ended");
        QTest::newRow("its time ran out") << false << QStringLiteral("Time is up");
    }
    void timed_titleSaysHowItEnded()
    {
        QFETCH(bool, byHand);
        QFETCH(QString, title);
        QVERIFY(start(1));
        m_rig->manager()->openRace(R1);
        session()->launch({});
        QVERIFY(session()->noTimer());
        QTRY_COMPARE(session()->phase(), RaceSession::Green);
        show();
        if (byHand) {
            // The rig's clock is moved by hand. Of the ten minutes this race has by default, 14
            // seconds are used and about 586 are left, so ending now counts as early.
            m_rig->monotonic += 14000;
            session()->onTick();
            QVERIFY(session()->timeLeftMs() > 0);
            session()->endNow();
        } else {
            // The monotonic clock jumps to one second past the end of the session.
            m_rig->monotonic += session()->timeLeftMs() + 1000;
            m_rig->wall += session()->timeLeftMs() + 1000;
            // The comma expression ticks the session at each poll and then looks at its phase. The
            // inner parentheses keep the macro from taking the comma as the end of its argument.
            QTRY_VERIFY_WITH_TIMEOUT((session()->onTick(), session()->phase() == RaceSession::Finished), 2000);
        }
        QCOMPARE(session()->phase(), RaceSession::Finished);
        QCOMPARE(session()->endedEarly(), byHand);
        m_view->refreshLive();
        QCOMPARE(text("rvLiveTitle"), title);
    }

    void standings_fromDashesToTheWinner()
    {
        QVERIFY(start(2));
        m_rig->manager()->setTransponder(RaceManagerRig::id(0), 11);
        m_rig->manager()->setTransponder(RaceManagerRig::id(1), 12);
        m_rig->manager()->openRace(R1);
        // A race of one lap: the first crossing starts a car's lap and the second completes it.
        QVERIFY(m_rig->goGreen(R1, race::Race, 1));
        show();
        auto standings = [this] {
            QList<QStringList> rows;
            auto *box = find<QVBoxLayout>("rvStandingsLayout");
            // Starts at 1 because the first item of the layout isn't a car's line.
            for (int i = 1; i < box->count(); ++i) {
                QWidget *line = box->itemAt(i)->widget();
                if (!line || !line->layout())
                    continue;
                QStringList texts;
                for (QLabel *label : line->findChildren<QLabel *>())
                    texts << label->text();
                rows << texts;
            }
            return rows;
        };
        const QString dash = QStringLiteral("\u2013");
        QList<QStringList> rows = standings();
        QCOMPARE(rows.size(), 2);
        for (const QStringList &row : rows) {
            // The first label is the place, the third ends in the note on the line crossing, and
            // the last is the gap. Before a crossing the place is a dash and the gap is empty.
            QCOMPARE(row.at(0), dash);
            QVERIFY(row.at(2).endsWith(QStringLiteral("not over the line yet")));
            QCOMPARE(row.last(), QString());
        }
        m_rig->pass(11, 1000);
        m_rig->pass(12, 1100);
        // lastPass stays negative until a car has crossed the line, so this waits until both
        // passes have been taken in.
        QTRY_VERIFY(session()->results().at(1).lastPass >= 0);
        m_view->refreshLive();
        QCOMPARE(standings().first().last(), QStringLiteral("Leader"));
        // The second crossing of the car with transponder 11 completes its only lap, which wins
        // the race and brings out the flag. The other car is still on its lap.
        m_rig->pass(11, 4000);
        QTRY_COMPARE(session()->phase(), RaceSession::Flag);
        m_view->refreshLive();
        QCOMPARE(standings().first().last(), QStringLiteral("Winner"));
        QCOMPARE(text("rvLiveCaption"), QStringLiteral("CHEQUERED FLAG"));
        // Moves the clock on by 17.7 s. Of the 60 s allowed after the flag 42.3 s are left, and
        // the page rounds up to 0:43, so stragglers don't see less time than they have.
        m_rig->monotonic += 60000 - 42300;
        m_view->refreshLive();
        QCOMPARE(text("rvLiveDetail"), QStringLiteral("Stragglers have 0:43"));
    }

    // The area the race view gets in a 1280x720 window.
    void layout_cleanInASmallWindow()
    {
        QVERIFY(start(5));
        // The cars are made unlike each other on purpose: four have transponders 11 to 14 and the
        // fifth has none, the first has a very long driver name, and the last has its transmission
        // off.
        for (int i = 0; i < 4; ++i)
            m_rig->manager()->setTransponder(RaceManagerRig::id(i), 11 + i);
        m_rig->control()->setDriver(RaceManagerRig::id(0), QStringLiteral("A driver with a rather long name, and a longer one still than that"));
        QVERIFY(m_rig->setState(4, withKeys(RaceManagerRig::carState(), transmissionOff())));
        QVERIFY(m_rig->linkTimer(R1));
        m_view->resize(1000, 390);
        m_view->showRace(R1);
        m_view->show();
        auto check = [this](const char *what) {
            m_view->refreshLive();
            // Widgets dropped with deleteLater() remain children of the page until this event is
            // delivered, and processEvents() alone doesn't deliver it here. Without this line old
            // rows could be reported as overlapping the new ones.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            for (int i = 0; i < 4; ++i) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QCoreApplication::processEvents();
            }
            // Looks at the current page alone, so the calls below take the view through one page
            // after the other.
            const QStringList problems = cadreltest::overlapProblems(m_view->pages()->currentWidget());
            if (!problems.isEmpty())
                qWarning("%s: %s", what, qPrintable(problems.join(QLatin1Char('\n'))));
            return problems.isEmpty();
        };
        QVERIFY(check("set-up"));
        m_rig->manager()->openRace(R1);
        m_view->setTab(1);
        QVERIFY(check("pre-start"));
        QVERIFY(m_rig->launch(R1, race::Race, true));
        QVERIFY(check("countdown"));
        // Puts the session back to idle, from where goGreen() can start it again.
        session()->cancelCountdown();
        QVERIFY(m_rig->goGreen(R1, race::Race));
        m_rig->pass(11, 1000);
        m_rig->pass(12, 1100);
        // Both cars need a pass, so that the live page is checked with places and gaps filled in.
        QTRY_VERIFY(session()->results().at(1).lastPass >= 0);
        QVERIFY(check("live"));
    }

    void unchangedRefresh_createsNoWidget()
    {
        QVERIFY(start(2));
        m_rig->manager()->setTransponder(RaceManagerRig::id(0), 11);
        m_rig->manager()->openRace(R1);
        show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Counts all objects, layouts and timers included, once those waiting for deletion are
        // gone. A refresh that built something anew and kept the old would raise the number by
        // three rounds' worth.
        int before = m_view->findChildren<QObject *>().size();
        for (int i = 0; i < 3; ++i)
            m_view->refreshLive();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(m_view->findChildren<QObject *>().size(), before);

        QVERIFY(m_rig->goGreen(R1, race::Race));
        m_view->refreshLive();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The running race has another side panel, so the count starts afresh after its first
        // refresh.
        before = m_view->findChildren<QObject *>().size();
        for (int i = 0; i < 3; ++i)
            m_view->refreshLive();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(m_view->findChildren<QObject *>().size(), before);
    }
};

// Supplies main(). The .moc file has to be included below because the class with Q_OBJECT is
// declared in a .cpp file.
CADREL_TEST_MAIN(TstRaceViewLive)
#include "tst_raceviewlive.moc"
