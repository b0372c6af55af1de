/*
 * Drives the race control page through its public widgets and checks both what the page shows and
 * which commands reach scripted stations. Most tests bring the rig up with online(), change a
 * station's state or click a button, call refresh() so the page reads the new state, and then
 * compare widget texts or the events a station received. A check that nothing was sent first lets
 * the event loop settle, because a command may still be on its way when the click returns. The rig
 * is made anew for each test function and data row, so no state carries over. The last test takes
 * the page benchmark's scene instead and counts the objects a refresh leaves behind.
 */
#include "testmain.h"

#include "modalanswerer.h"
#include "bench/racepagescene.h"
#include "racepagerig.h"

#include "cadrelui/components/toast.h"
#include "race/screens/racecartile.h"
#include "race/screens/racestatustexts.h"
#include "race/screens/raceview.h"
#include "race/rcui/numtile.h"
#include "race/rcui/racefont.h"
#include "race/rcui/segbar.h"
#include "race/rcui/statusline.h"
#include "cadrelui/messagebox.h"

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>

#include <memory>

using cadreltest::RaceManagerRig;
using cadreltest::RacePageRig;
using namespace rigvane;
namespace sp = rigvane::stationprotocol;

namespace {

// The id of the first race. The stations online() brings up belong to it until a test moves them.
const QString R1 = QStringLiteral("r1");
// The protocol's event names turned into QString once, the form sent() takes, so that replies,
// waits and counts all use the same key.
const QString Stop = QString(sp::ActionLoungeStop);
const QString Release = QString(sp::ActionLoungeRelease);
const QString Limiter = QString(sp::SetLoungePitLimiter);

// Overrides two keys of the rig's ordinary car state, so everything else stays as a normal car
// reports it. The two values are independent: limited(false, 30) is a limiter that is off but
// still carries 30 percent, a case the common-limit table needs.
QJsonObject limited(bool on, int percent)
{
    QJsonObject state = RaceManagerRig::carState();
    state.insert(QString(sp::KeyPitLimiter), on);
    state.insert(QString(sp::KeyPitLimiterPercent), percent);
    return state;
}

// Searches the whole subtree for an exact match. Visibility is not looked at, so a hidden label
// with that text counts too.
bool hasLabel(QWidget *parent, const QString &text)
{
    for (const QLabel *label : parent->findChildren<QLabel *>()) {
        if (label->text() == text)
            return true;
    }
    return false;
}

} // namespace

// The race cards, the car rows and the race-wide commands of the race control page, against
// scripted stations.
class TstRaceControlCards : public QObject
{
    Q_OBJECT

private:
    // Owns the page as well as the stations. init() fills it and cleanup() empties it, so nothing
    // taken from it may be kept from one test to the next.
    std::unique_ptr<RacePageRig> m_rig;

    RaceControlPage *page() const { return m_rig->page.get(); }

    // Stations online and race control on, all in the first race; a second race keeps the page
    // on all races when it shows.
    bool online(int stations)
    {
        // QVERIFY returns without a value and so cannot be used in a function that returns bool.
        // Each failing step gives false instead, and the calling test wraps the whole call in
        // QVERIFY.
        if (!m_rig->startStations(stations))
            return false;
        m_rig->build();
        if (!m_rig->goOnline())
            return false;
        // Has to come before the page is shown: with a single race the page opens that race by
        // itself, and the tests of the cards would start in the wrong view.
        m_rig->manager()->addRace();
        m_rig->makePage()->show();
        return true;
    }

    QString toast() const
    {
        // An empty string stands for no toast at all as well as for a toast without text, so tests
        // that expect silence accept both.
        const auto *t = page()->findChild<cadrel::Toast *>();
        return t ? t->text() : QString();
    }

    // Counts from the last clearReceived() on that station. The cast makes the result an int,
    // because QCOMPARE wants both sides to have the same type and the tests compare with plain
    // numbers.
    int sent(int station, const QString &event) const { return int(m_rig->received(station, event).size()); }

    // Every stopped car of a race that is on track is resumable.
    bool greenWithStopped(const QList<int> &stopped)
    {
        // Goes green before any car is set to stopped, since the start releases the cars and the
        // stopped states have to be the last word. The state carState(true, true) is the one for
        // which a car's row offers Resume.
        if (!m_rig->goGreen(R1, race::Race))
            return false;
        for (int i : stopped) {
            if (!m_rig->setState(i, RaceManagerRig::carState(true, true)))
                return false;
        }
        // Reads the new states into the page at once instead of waiting for the page's own refresh
        // timer.
        page()->refresh();
        // The start of the race released the cars: count from here.
        for (int i = 0; i < m_rig->control()->stations().size(); ++i)
            m_rig->station(i).clearReceived();
        return true;
    }

    const RaceControlPage::CarRow &row(int card, int index) const
    {
        // Refers into the page's own list of cards. After a change that rebuilds the cards, such
        // as a moved station, the row has to be fetched again. An index out of range asserts in
        // at().
        return page()->raceCards().at(card).cars.at(index);
    }

private Q_SLOTS:
    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
        m_rig = std::make_unique<RacePageRig>();
    }

    // Qt Test runs this after a failed test too, so a page left half way through a check is still
    // gone before the next rig is made.
    void cleanup() { m_rig.reset(); }

    // The refusing column counts the stations that answer the stop with an error: with 3 stations
    // and 1 refusing, 2 are reported as stopped. An empty toast means that a stop which all cars
    // answered passes in silence.
    void stopAll_reportsWhatAnswered_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::addColumn<int>("refusing");
        QTest::addColumn<QString>("toast");
        QTest::newRow("none online") << false << 0 << "No cars online to stop";
        QTest::newRow("two of three") << true << 1 << QStringLiteral("Stopped 2 of 3 cars — check the others");
        QTest::newRow("all") << true << 0 << QString();
    }

    void stopAll_reportsWhatAnswered()
    {
        QFETCH(bool, linked);
        QFETCH(int, refusing);
        QFETCH(QString, toast);
        if (linked) {
            QVERIFY(online(3));
        } else {
            // The same three stations, but without goOnline(), so they are known and yet cannot be
            // reached.
            QVERIFY(m_rig->startStations(3));
            m_rig->build();
            m_rig->makePage()->show();
        }
        // Refusals are handed out from the last station down: with refusing at 1 the loop sets
        // station 2 - 0 = 2. Station 0 therefore keeps answering.
        for (int i = 0; i < refusing; ++i)
            m_rig->station(2 - i).setError(Stop, QStringLiteral("busy"));
        // No question first: STOP ALL sends at once. With nothing online it is disabled, and
        // a stop that still finds nobody says so.
        QCOMPARE(page()->stopAllButton()->isEnabled(), linked);
        // click() does nothing on a disabled button, so the offline row has to call stopAll()
        // itself to get at the message.
        if (linked)
            page()->stopAllButton()->click();
        else
            page()->stopAll();
        // A refusing station is waited for as well: it receives the stop like the others and
        // differs only in its answer.
        if (linked) {
            for (int i = 0; i < 3; ++i)
                QVERIFY(m_rig->waitFor(i, Stop, 1));
        }
        // Silence has to be given time to be broken, so this branch settles before it looks; an
        // immediate check would pass ahead of a late toast. The member needs this-> because the
        // fetched column of the same name hides it.
        if (toast.isEmpty()) {
            RaceManagerRig::settle();
            QCOMPARE(this->toast(), QString());
        } else {
            QTRY_COMPARE(this->toast(), toast);
        }
        // The stop carries no data. value(0) gives a default, empty object when nothing was
        // received, so the line holds for the offline row too.
        QCOMPARE(m_rig->received(0, Stop).value(0), QJsonObject());
    }

    void stopAll_enabledWithASupportedStationOnly()
    {
        // Set up step by step instead of through online(), because the button has to be seen
        // disabled while the station is known but not yet linked.
        QVERIFY(m_rig->startStations(1));
        m_rig->build();
        m_rig->manager()->addRace();
        m_rig->makePage()->show();
        QVERIFY(!page()->stopAllButton()->isEnabled());
        QVERIFY(m_rig->goOnline());
        page()->refresh();
        QVERIFY(page()->stopAllButton()->isEnabled());
        // The link stays up and one key alone changes, so the button can go off for no other
        // reason than the missing support.
        QJsonObject heli = RaceManagerRig::carState();
        heli.insert(QString(sp::KeySupported), false);
        QVERIFY(m_rig->setState(0, heli));
        page()->refresh();
        QVERIFY(!page()->stopAllButton()->isEnabled());
    }

    // Beside the race's controls the text steps down so it is not cut; alone it is full size.
    void stopAll_textFitsTheRoomItHas()
    {
        QVERIFY(online(1));
        // As narrow as the window's race page can be squeezed, below the page's own minimum.
        page()->setMinimumSize(1, 1);
        page()->resize(1000, 600);
        QPushButton *button = page()->stopAllButton();
        // The button keeps its current font size and side padding in the dynamic properties px and
        // pad. The text is measured in the race font at that size and weight 700 and has to fit
        // the width less the padding. Code that changes the button's font must keep px in step, or
        // this measures something that is not drawn.
        const auto fits = [button] {
            const int px = button->property("px").toInt();
            return QFontMetrics(cadrel::race::raceFont(px, 700)).horizontalAdvance(button->text())
                   <= button->width() - button->property("pad").toInt();
        };
        QTRY_COMPARE(button->property("px").toInt(), 34);
        page()->selectRace(R1);
        // Both conditions sit in one retry. During the layout passes the font may already be
        // smaller and still not fit, and that moment must be polled again instead of failing the
        // test.
        QTRY_VERIFY(button->property("px").toInt() < 34 && fits());
        page()->selectRace(QString());
        QTRY_COMPARE(button->property("px").toInt(), 34);
    }

    // The first click arms the button and sends nothing; the second, while the arm lasts, sends
    // the release. The arm is visible in the button's text and in the running timer.
    void resumeAll_twoClicksReachTheResumableOnly()
    {
        QVERIFY(online(3));
        // Car 2 is left driving on purpose: it is the one that must receive no release.
        QVERIFY(greenWithStopped({0, 1}));
        QPushButton *button = page()->resumeAllButton();
        QVERIFY(button->isVisible());
        QVERIFY(button->isEnabled());
        QCOMPARE(button->text(), QStringLiteral("Resume all cars"));
        button->click();
        QCOMPARE(button->text(), QStringLiteral("Click again to resume"));
        QCOMPARE(page()->resumeTimer()->interval(), 3000);
        // Gives a release sent too early the time to arrive before the count is taken.
        RaceManagerRig::settle();
        QCOMPARE(sent(0, Release), 0);
        button->click();
        QVERIFY(m_rig->waitFor(0, Release, 1));
        QVERIFY(m_rig->waitFor(1, Release, 1));
        RaceManagerRig::settle();
        QCOMPARE(sent(2, Release), 0);
        // The second click uses up the arm: the timer stops and the text goes back, so one more
        // click would arm again and not release.
        QVERIFY(!page()->resumeTimer()->isActive());
        QCOMPARE(button->text(), QStringLiteral("Resume all cars"));
    }

    void resumeAll_partialReleaseIsReported()
    {
        QVERIFY(online(3));
        QVERIFY(greenWithStopped({0, 1, 2}));
        // All three cars are asked and station 1 answers with an error, which leaves 2 of 3 in the
        // report.
        m_rig->station(1).setError(Release, QStringLiteral("no"));
        page()->resumeAllButton()->click();
        page()->resumeAllButton()->click();
        QTRY_COMPARE(toast(), QStringLiteral("Resumed 2 of 3 cars"));
    }

    void resumeAll_timeoutDisarms()
    {
        QVERIFY(online(2));
        QVERIFY(greenWithStopped({0}));
        QPushButton *button = page()->resumeAllButton();
        button->click();
        // start(1) restarts the running timer with one millisecond, so the arm runs out at once
        // and the test need not wait the full three seconds.
        page()->resumeTimer()->start(1);
        QTRY_COMPARE(button->text(), QStringLiteral("Resume all cars"));
        // start(1) also stored one millisecond as the timer's interval. The normal time is put
        // back, or an arm that starts the timer without naming a time would run out before the
        // text below is read.
        page()->resumeTimer()->setInterval(RaceControlPage::ConfirmMs);
        // The next click arms again rather than releasing.
        button->click();
        RaceManagerRig::settle();
        QCOMPARE(sent(0, Release), 0);
        QCOMPARE(button->text(), QStringLiteral("Click again to resume"));
    }

    // Each sequence holds exactly two resume presses, which would be enough to release the cars if
    // an arm outlived a change of scope or of view.
    void resumeAll_buttonsDoNotConfirmEachOther_data()
    {
        QTest::addColumn<QString>("sequence");
        // "all" / "race": a click of that scope's button with the race selected; "select" and
        // "history": leaving for another view and coming back to the race.
        QTest::newRow("all, then race") << "all race";
        QTest::newRow("race, then all") << "race all";
        QTest::newRow("race, other race, back, race") << "race select race";
        QTest::newRow("race, history, back, race") << "race history race";
    }

    void resumeAll_buttonsDoNotConfirmEachOther()
    {
        QFETCH(QString, sequence);
        QVERIFY(online(2));
        QVERIFY(greenWithStopped({0, 1}));
        page()->selectRace(R1);
        const QStringList steps = sequence.split(QLatin1Char(' '));
        for (const QString &step : steps) {
            if (step == QLatin1String("all")) {
                // Called with its scope because the button for all cars is hidden while a race is
                // selected.
                page()->resumeAll(QStringLiteral("all"));
            } else if (step == QLatin1String("race")) {
                page()->raceButton()->click();
            } else {
                if (step == QLatin1String("history"))
                    page()->showHistory();
                else
                    page()->selectRace(QString());
                // Checked before the race is selected again, so it is the leaving that disarms and
                // not the coming back.
                QVERIFY(!page()->resumeTimer()->isActive());
                page()->selectRace(R1);
            }
        }
        RaceManagerRig::settle();
        QCOMPARE(sent(0, Release) + sent(1, Release), 0);
        // The last click armed its own scope.
        QVERIFY(page()->resumeTimer()->isActive());
        // The scopes carry the same words as the steps, so the last step can be compared as it
        // stands. For the race button the scope is the word race and not the race's id.
        QCOMPARE(page()->resumeScope(), steps.last());
        if (steps.last() == QLatin1String("race"))
            QCOMPARE(page()->raceButton()->text(), QStringLiteral("Click again"));
    }

    // One button serves both commands. It stops the selected race while cars are driving and turns
    // to resuming, with its two clicks, once they are stopped. Stopping takes a single click.
    void raceButton_stopsOrResumesTheSelectedRace()
    {
        QVERIFY(online(3));
        // Station 2 goes to the other race and stays online, so it would receive any command that
        // was sent too widely.
        m_rig->manager()->moveStation(RaceManagerRig::id(2), m_rig->manager()->races().at(1).id);
        QVERIFY(m_rig->goGreen(R1, race::Race));
        page()->selectRace(R1);
        QPushButton *button = page()->raceButton();
        QVERIFY(button->isVisible());
        QVERIFY(!page()->resumeAllButton()->isVisible());
        // The property k tells the button's three modes apart: stop, resume, and again once a
        // resume is armed.
        QCOMPARE(button->property("k").toString(), QStringLiteral("stop"));
        QCOMPARE(button->text(), QStringLiteral("Stop this race"));
        QVERIFY(button->isEnabled());
        button->click();
        QVERIFY(m_rig->waitFor(0, Stop, 1));
        QVERIFY(m_rig->waitFor(1, Stop, 1));
        RaceManagerRig::settle();
        QCOMPARE(sent(2, Stop), 0);

        // Both cars of the race now report stopped, so nothing is left to stop. The car in the
        // other race has no say in this.
        QVERIFY(m_rig->setState(0, RaceManagerRig::carState(true, true)));
        QVERIFY(m_rig->setState(1, RaceManagerRig::carState(true, true)));
        page()->refresh();
        QCOMPARE(button->property("k").toString(), QStringLiteral("resume"));
        QCOMPARE(button->text(), QStringLiteral("Resume this race"));
        button->click();
        QCOMPARE(button->property("k").toString(), QStringLiteral("again"));
        QCOMPARE(button->text(), QStringLiteral("Click again"));
        button->click();
        QVERIFY(m_rig->waitFor(0, Release, 1));
        QVERIFY(m_rig->waitFor(1, Release, 1));
        RaceManagerRig::settle();
        QCOMPARE(sent(2, Release), 0);
    }

    // The expected value is the index of the chosen segment, or -1 for none: 0 is Full, 1 is 75%,
    // 2 is 50% and 3 is 30%. A percentage counts only while the limiter is on, so off at 30 and
    // off at 50 agree on 0. On at 0 percent also means Full. Two cars at 40 agree with each other,
    // but the bar has no such segment, which gives -1.
    void maxSpeed_showsTheCommonLimit_data()
    {
        QTest::addColumn<QJsonObject>("first");
        QTest::addColumn<QJsonObject>("second");
        QTest::addColumn<int>("current");
        QTest::newRow("mixed 75 and 50") << limited(true, 75) << limited(true, 50) << -1;
        QTest::newRow("both 75") << limited(true, 75) << limited(true, 75) << 1;
        QTest::newRow("both off") << limited(false, 30) << limited(false, 50) << 0;
        QTest::newRow("on at 0 is full") << limited(true, 0) << limited(false, 0) << 0;
        QTest::newRow("a percent the bar has not") << limited(true, 40) << limited(true, 40) << -1;
    }

    void maxSpeed_showsTheCommonLimit()
    {
        QFETCH(QJsonObject, first);
        QFETCH(QJsonObject, second);
        QFETCH(int, current);
        QVERIFY(online(2));
        QVERIFY(m_rig->setState(0, first));
        QVERIFY(m_rig->setState(1, second));
        page()->selectRace(R1);
        QVERIFY(page()->maxSpeedGroup()->isVisible());
        QCOMPARE(page()->maxSpeedBar()->current(), current);
        // Without a common limit no segment is chosen, but the bar must stay usable, since picking
        // a segment is how the cars get one.
        QVERIFY(page()->maxSpeedBar()->isEnabled());
    }

    void maxSpeed_pickSendsToTheRacesStations_data()
    {
        QTest::addColumn<int>("segment");
        QTest::addColumn<QJsonObject>("data");
        // Full switches the limiter off and sends no percentage; the other segments send both
        // keys. The test compares whole objects, so an extra key in the message would fail it too.
        QTest::newRow("Full") << 0 << QJsonObject {{"enabled", false}};
        QTest::newRow("50%") << 2 << QJsonObject {{"enabled", true}, {"percent", 50}};
        QTest::newRow("30%") << 3 << QJsonObject {{"enabled", true}, {"percent", 30}};
    }

    void maxSpeed_pickSendsToTheRacesStations()
    {
        QFETCH(int, segment);
        QFETCH(QJsonObject, data);
        QVERIFY(online(3));
        // Takes station 2 out of the first race, so the final count shows that a pick stays within
        // the selected race.
        m_rig->manager()->moveStation(RaceManagerRig::id(2), m_rig->manager()->races().at(1).id);
        page()->selectRace(R1);
        page()->maxSpeedBar()->buttons().at(segment)->click();
        QVERIFY(m_rig->waitFor(0, Limiter, 1));
        QVERIFY(m_rig->waitFor(1, Limiter, 1));
        QCOMPARE(m_rig->received(0, Limiter).first(), data);
        QCOMPARE(m_rig->received(1, Limiter).first(), data);
        RaceManagerRig::settle();
        QCOMPARE(sent(2, Limiter), 0);
    }

    void carRow_buttonFollowsTheStation()
    {
        QVERIFY(online(1));
        QVERIFY(m_rig->goGreen(R1, race::Race));
        page()->refresh();
        // The reference stays good through the refreshes below, because a change of status updates
        // the row in place and does not rebuild the cards.
        const RaceControlPage::CarRow &car = row(0, 0);
        QCOMPARE(car.action->text(), QStringLiteral("Stop"));
        QVERIFY(car.action->isVisible());
        // The status line's kinds as these tests pin them: 0 for a driving car, 2 with race
        // control off and 3 with the transmission off.
        QCOMPARE(car.status->kind(), 0);
        car.action->click();
        QVERIFY(m_rig->waitFor(0, Stop, 1));

        QVERIFY(m_rig->setState(0, RaceManagerRig::carState(true, true)));
        page()->refresh();
        QCOMPARE(car.action->text(), QStringLiteral("Resume"));
        QCOMPARE(car.tile->styleSheet().contains(QStringLiteral("#ffffff")), true);
        // The station's state at the click decides, even when the button still reads Stop.
        car.action->setText(QStringLiteral("Stop"));
        car.action->click();
        QVERIFY(m_rig->waitFor(0, Release, 1));
        // Still the one stop from the first click, so the click on the mislabelled button sent a
        // release and nothing else.
        QCOMPARE(sent(0, Stop), 1);
    }

    void carRow_transmissionOffAsksToStart()
    {
        QVERIFY(online(1));
        m_rig->station(0).setReply(QString(sp::ActionStart), QJsonObject());
        // The change travels over the link, so the test first waits until the control's own
        // station object reports the transmission as off. A refresh before that would still draw
        // the old state.
        m_rig->station(0).pushLive({{QString(sp::KeyRunning), false}});
        QTRY_VERIFY(stationTransmissionOff(*m_rig->control()->station(RaceManagerRig::id(0))));
        page()->refresh();
        const RaceControlPage::CarRow &car = row(0, 0);
        QCOMPARE(car.action->text(), QStringLiteral("Start\ntransm."));
        QCOMPARE(car.action->toolTip(),
                 QStringLiteral("Start transmission on this station, with the settings it already has"));
        QVERIFY(car.action->isEnabled());
        QVERIFY(car.action->isVisible());
        QCOMPARE(car.status->kind(), 3);
        // Has to be set before the click. ignoreMessage() also fails the test when the message
        // does not come, so this checks that the request is logged with the station's id.
        QTest::ignoreMessage(QtInfoMsg, "Race control: start transmission asked on s0");
        car.action->click();
        QVERIFY(m_rig->waitFor(0, QString(sp::ActionStart), 1));
        RaceManagerRig::settle();
        // A station that does not transmit is asked to start, whatever its car's state would
        // otherwise offer on this button.
        QCOMPARE(sent(0, Stop) + sent(0, Release), 0);
    }

    void carRow_raceControlOff()
    {
        QVERIFY(online(2));
        m_rig->control()->setActive(false);
        page()->refresh();
        for (int i = 0; i < 2; ++i) {
            const RaceControlPage::CarRow &car = row(0, i);
            QCOMPARE(car.status->text(), QStringLiteral("Race control off"));
            QCOMPARE(car.status->kind(), 2);
            // isHidden() asks about the button itself. A check for not visible would also pass if
            // merely one of its parents were hidden.
            QVERIFY(car.action->isHidden());
            QVERIFY(car.tile->styleSheet().contains(QStringLiteral("background")));
        }
        // With race control off, the commands for all cars and for a single race are disabled
        // along with the rows.
        QVERIFY(!page()->stopAllButton()->isEnabled());
        QVERIFY(!page()->resumeAllButton()->isEnabled());
        QVERIFY(!page()->raceCards().at(0).stop->isEnabled());
    }

    // Plants a foreign style sheet on the button and looks whether it survives. Setting a style
    // sheet makes Qt work out the widget's style again, which is wasted on a refresh that changes
    // nothing.
    void carRow_actionRestyledOnlyWhenItsKeyChanges()
    {
        QVERIFY(online(1));
        QVERIFY(m_rig->goGreen(R1, race::Race));
        page()->refresh();
        const RaceControlPage::CarRow &car = row(0, 0);
        // A copy, not a reference: car.actionKey changes in place when the row is refreshed and
        // would otherwise be compared with itself.
        const QString key = car.actionKey;
        const QString marker = QStringLiteral("QPushButton { color: #123456; }");
        car.action->setStyleSheet(marker);
        page()->refresh();
        page()->refresh();
        QCOMPARE(car.actionKey, key);
        QCOMPARE(car.action->styleSheet(), marker);
        QVERIFY(m_rig->setState(0, RaceManagerRig::carState(true, true)));
        page()->refresh();
        QVERIFY(car.actionKey != key);
        QVERIFY(car.action->styleSheet() != marker);
    }

    void card_refreshedFromTheRace()
    {
        QVERIFY(online(2));
        const RaceControlPage::RaceCard &first = page()->raceCards().at(0);
        const RaceControlPage::RaceCard &second = page()->raceCards().at(1);
        QCOMPARE(page()->raceCards().size(), 2);
        QCOMPARE(first.name->text(), m_rig->manager()->race(R1)->name);
        QCOMPARE(first.cars.size(), 2);
        // Takes the name from the card's own label, which was compared with the manager's race
        // just above, so the default name is not fixed here.
        QCOMPARE(first.stop->text(), QStringLiteral("Stop %1 cars").arg(first.name->text()));
        QCOMPARE(first.start->text(), QStringLiteral("SET UP"));
        QVERIFY(first.start->isVisible());
        QVERIFY(first.remove->isVisible());
        QVERIFY(first.remove->isEnabled());
        QCOMPARE(first.remove->toolTip(), QStringLiteral("Its cars join the first track"));
        // The empty race.
        QVERIFY(second.cars.isEmpty());
        QVERIFY(!second.start->isVisible());
        QVERIFY(!second.stop->isEnabled());
        QVERIFY(hasLabel(second.card, QStringLiteral("No cars in this race yet.")));
        QVERIFY(!hasLabel(first.card, QStringLiteral("No cars in this race yet.")));

        // Opening the race is what turns SET UP into START and blocks its removal; no car state
        // changes here.
        m_rig->manager()->openRace(R1);
        page()->refresh();
        QCOMPARE(first.start->text(), QStringLiteral("▶  START"));
        QVERIFY(!first.remove->isEnabled());
        QCOMPARE(first.remove->toolTip(), QStringLiteral("Not while its race is created or on track"));
        // START on an open race goes on to the race view's confirmed start.
        cadreltest::ModalAnswerer answers;
        // The answer has to be queued before the click. The modal dialog runs its own event loop,
        // so click() does not return until the dialog is closed.
        answers.answer(QMessageBox::Cancel);
        first.start->click();
        QVERIFY(answers.waitAllAnswered());
        QCOMPARE(answers.last().title, QStringLiteral("Start"));
        QCOMPARE(page()->selectedRace(), R1);
        // Cancelling leaves the session idle: the button alone starts nothing.
        QCOMPARE(m_rig->manager()->session(R1)->phase(), RaceSession::Idle);
    }

    // Without a lap timer the card's line is long; in a card narrower than it (two races side
    // by side on a small window) it wraps at a word and is shown whole, never cut mid-word.
    void card_ruleTextShownWhole()
    {
        QVERIFY(online(2));
        page()->setMinimumSize(1, 1);
        page()->resize(720, 600);
        QLabel *small = page()->raceCards().at(0).small;
        QCOMPARE(small->text(), QStringLiteral("2 cars · stop, resume and max speed only"));
        QTRY_VERIFY(small->isVisible() && small->width() > 0);
        // Applies the pending layout now and delivers the resulting events, so that the width and
        // height below belong to the same layout pass.
        page()->layout()->activate();
        QCoreApplication::processEvents();
        const QString why = QStringLiteral("%1x%2").arg(small->width()).arg(small->height());
        // Two ways to be whole: a wrapping label needs the height its text takes at the present
        // width, and a label on one line needs its full natural width. The measured size goes into
        // the failure message.
        if (small->wordWrap())
            QVERIFY2(small->height() >= small->heightForWidth(small->width()), qPrintable(why));
        else
            QVERIFY2(small->sizeHint().width() <= small->width(), qPrintable(why));
    }

    void card_setUpOnlyOpensTheRaceView()
    {
        QVERIFY(online(1));
        // No answer is queued. The object is here to record any dialog that opens, and the list
        // has to stay empty.
        cadreltest::ModalAnswerer answers;
        page()->raceCards().at(0).start->click();
        QCOMPARE(page()->selectedRace(), R1);
        QCOMPARE(page()->raceView()->tab(), 0);
        QVERIFY(answers.seen().isEmpty());
    }

    void card_headerOpensTheRace()
    {
        QVERIFY(online(1));
        // Uses the second card, so a page that simply opened the first race could not pass.
        page()->raceCards().at(1).header->click();
        QCOMPARE(page()->selectedRace(), m_rig->manager()->races().at(1).id);
    }

    void card_removeHiddenWithOneRace()
    {
        QVERIFY(m_rig->startStations(1));
        m_rig->build();
        QVERIFY(m_rig->goOnline());
        m_rig->makePage();
        page()->refresh();
        QCOMPARE(page()->raceCards().size(), 1);
        // The page is not shown here, so a test for visibility would be false for any button.
        // isHidden() tells whether this one was hidden on its own account.
        QVERIFY(page()->raceCards().at(0).remove->isHidden());
    }

    void cards_rebuiltOnlyWhenTheLayoutChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("rebuilt");
        QTest::newRow("status") << "status" << false;
        QTest::newRow("station moved") << "move" << true;
        QTest::newRow("station removed") << "remove" << true;
        QTest::newRow("race added") << "race" << true;
    }

    void cards_rebuiltOnlyWhenTheLayoutChanges()
    {
        QFETCH(QString, change);
        QFETCH(bool, rebuilt);
        QVERIFY(online(2));
        // QPointer turns null when its widget is deleted. With a plain pointer, a new card placed
        // at the old address would look like the old one and hide the rebuild.
        const QPointer<QFrame> card = page()->raceCards().at(0).card;
        const QPointer<QPushButton> action = row(0, 0).action;
        if (change == QLatin1String("status"))
            QVERIFY(m_rig->setState(0, RaceManagerRig::carState(true, true)));
        else if (change == QLatin1String("move"))
            m_rig->manager()->moveStation(RaceManagerRig::id(1), m_rig->manager()->races().at(1).id);
        else if (change == QLatin1String("remove"))
            m_rig->control()->removeStation(RaceManagerRig::id(1));
        else
            m_rig->manager()->addRace();
        // The move and remove rows touch station 1, so station 0 stays first in the first card. A
        // different button in its row can then come only from a rebuild.
        page()->refresh();
        QCOMPARE(page()->raceCards().at(0).card != card.data(), rebuilt);
        QCOMPARE(row(0, 0).action != action.data(), rebuilt);
        if (change == QLatin1String("move"))
            QCOMPARE(page()->raceCards().at(1).cars.size(), 1);
        if (change == QLatin1String("race"))
            QCOMPARE(page()->raceCards().size(), 3);
    }

    // The question has three forms: no sentence about cars for an empty race, a singular one for
    // one car, and a count from two on.
    void remove_asksFirst_data()
    {
        QTest::addColumn<int>("cars");
        QTest::addColumn<QString>("question");
        QTest::newRow("none") << 0 << "Remove Track 2? Its past results stay in History.";
        QTest::newRow("one") << 1 << "Remove Track 2? Its car moves to Track 1. Its past results stay in History.";
        QTest::newRow("two") << 2 << "Remove Track 2? Its 2 cars move to Track 1. Its past results stay in History.";
    }

    void remove_asksFirst()
    {
        QFETCH(int, cars);
        QFETCH(QString, question);
        QVERIFY(online(2));
        const QString second = m_rig->manager()->races().at(1).id;
        for (int i = 0; i < cars; ++i)
            m_rig->manager()->moveStation(RaceManagerRig::id(i), second);
        cadreltest::ModalAnswerer answers;
        bool cancelDefault = false;
        // Reads the default button while the box is still open, then presses Cancel. Enter must
        // not remove a race, so Cancel has to be the default.
        answers.when<cadrel::MessageBox>([&](cadrel::MessageBox *box) {
            cancelDefault = box->defaultButton() == box->button(QMessageBox::Cancel);
            box->button(QMessageBox::Cancel)->click();
        });
        page()->confirmRemoveRace(second);
        QVERIFY(answers.waitAllAnswered());
        QCOMPARE(answers.last().title, QStringLiteral("Remove Track 2"));
        QCOMPARE(answers.last().text, question);
        QVERIFY(cancelDefault);
        // After Cancel the race is still there, so the second round below asks about the same one.
        QVERIFY(m_rig->manager()->race(second));

        answers.answer(QMessageBox::Yes);
        page()->confirmRemoveRace(second);
        QVERIFY(answers.waitAllAnswered());
        QVERIFY(!m_rig->manager()->race(second));
        // Holds for all three rows: the cars that had been moved come back and join those that
        // stayed, 2 in total.
        QCOMPARE(m_rig->manager()->stations(R1).size(), 2);
    }

    void remove_firstRaceMovesToTheSecond()
    {
        QVERIFY(online(1));
        cadreltest::ModalAnswerer answers;
        answers.answer(QMessageBox::Cancel);
        // The first race can be removed too. Its cars then go to the next race, where those of a
        // later race go to the first.
        page()->confirmRemoveRace(R1);
        QVERIFY(answers.waitAllAnswered());
        QCOMPARE(answers.last().text,
                 QStringLiteral("Remove Track 1? Its car moves to Track 2. Its past results stay in History."));
        // Unknown race: nothing asked.
        page()->confirmRemoveRace(QStringLiteral("nope"));
        // Still the one question from the first call, so the unknown id opened no dialog.
        QCOMPARE(int(answers.seen().size()), 1);
    }

    // The page benchmark's scene: a refresh on unchanged state makes nothing, in either view.
    void benchScene_unchangedRefreshCreatesNothing()
    {
        RacePageScene scene;
        QCOMPARE(scene.page->raceCards().size(), RacePageScene::Races);
        QCOMPARE(scene.page->raceCards().at(2).cars.size(), RacePageScene::StationsPerRace);
        // Counts all descendants and not just widgets, so layouts, timers and effects left behind
        // by a refresh show up too. The count of the application's widgets beside it catches those
        // made without a parent.
        const auto objects = [&] { return scene.page->findChildren<QObject *>().size(); };
        // One refresh ahead of the first count, so that anything made once on first use is already
        // there and is not taken for growth.
        scene.page->refresh();
        qsizetype widgets = QApplication::allWidgets().size();
        qsizetype children = objects();
        for (int i = 0; i < 3; ++i)
            scene.page->refresh();
        QCOMPARE(QApplication::allWidgets().size(), widgets);
        QCOMPARE(objects(), children);

        scene.showLive();
        QCOMPARE(scene.page->raceView()->tab(), 1);
        QCOMPARE(scene.page->raceView()->findChildren<RaceCarTile *>().size(), RacePageScene::StationsPerRace);
        // The live view gets its own warm-up and a new baseline, since switching to it creates
        // widgets of its own.
        scene.page->raceView()->refreshLive();
        scene.page->refresh();
        widgets = QApplication::allWidgets().size();
        children = objects();
        for (int i = 0; i < 3; ++i) {
            scene.page->raceView()->refreshLive();
            scene.page->refresh();
        }
        QCOMPARE(QApplication::allWidgets().size(), widgets);
        QCOMPARE(objects(), children);
    }
};

// The class is declared in a .cpp, so the moc output is included after it; without that, Q_OBJECT
// leaves undefined symbols at link time.
CADREL_TEST_MAIN(TstRaceControlCards)
#include "tst_racecontrolcards.moc"
