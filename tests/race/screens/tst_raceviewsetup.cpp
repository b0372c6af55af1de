/*
 * Checks the set-up page of a RaceView in both directions: how the page follows the race's
 * settings, cars and lap timer, and how clicks on it change the stored race. start() brings up the
 * rig and leaves the view on the race, refreshed once. From there a test either changes state
 * behind the page, through store() or the rig, and reads the widgets, or clicks a widget and reads
 * the settings back through config(). Modal dialogs are answered by handlers that are put in place
 * before the click.
 */
#include "testmain.h"

#include "modalanswerer.h"
#include "paintspy.h"
#include "../control/racemanagerrig.h"

#include "race/screens/lapbridgeconnectdialog.h"
#include "race/screens/racetagdialog.h"
#include "race/screens/raceview.h"
#include "race/screens/raceviewtexts.h"
#include "race/rcui/numtile.h"
#include "race/rcui/palette.h"
#include "race/rcui/segbar.h"
#include "race/rcui/switch.h"

#include "cadrelui/theme/tokens.h"

#include <QInputDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <memory>

using cadreltest::RaceManagerRig;
using namespace rigvane;

namespace {

const QString R1 = QStringLiteral("r1");

// The entrant rows of the set-up page, in order.
QList<QWidget *> entrantRows(RaceView *view)
{
    QList<QWidget *> rows;
    auto *box = view->findChild<QVBoxLayout *>(QStringLiteral("rvEntrantsLayout"));
    for (int i = 0; i < box->count(); ++i) {
        // Null for spacers and nested layouts. The object name picks out the cars' rows, so the
        // hint shown when there is no car isn't taken for one.
        QWidget *w = box->itemAt(i)->widget();
        if (w && w->objectName() == QLatin1String("rcEntrant"))
            rows << w;
    }
    return rows;
}

// Collects labels at whatever depth they sit in the row. The callers look a text up with
// contains(), so they don't depend on the order of the labels.
QStringList labelTexts(QWidget *row)
{
    QStringList texts;
    for (QLabel *label : row->findChildren<QLabel *>())
        texts << label->text();
    return texts;
}

} // namespace

// Clicks are judged by the settings the manager holds afterwards, so a button that merely looked
// pressed would not pass.
class TstRaceViewSetup : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RaceManagerRig> m_rig;
    std::unique_ptr<RaceView> m_view;

    // Ends the program if there is no such widget of that type, so the result needs no null check.
    template <typename T>
    T *find(const char *name) const
    {
        T *w = m_view->findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }
    // Asks for the widget's own hidden flag, since most tests don't show the window and
    // isVisible() would then be false throughout. A widget inside a hidden parent still counts as
    // shown, which is why some checks below ask the parent instead.
    bool shown(const char *name) const { return !find<QWidget>(name)->isHidden(); }
    QString text(const char *name) const { return find<QLabel>(name)->text(); }
    // Returns a copy, read anew at each call. Changing it has no effect on the race; store() is
    // the way to write.
    race::RaceConfig config() const { return m_rig->manager()->race(R1)->config; }
    // The two bars are told apart by their order among the view's children: the format choice
    // comes first and the countdown choice second. Another SegBar created before them would shift
    // both.
    cadrel::race::SegBar *formatBar() const { return m_view->findChildren<cadrel::race::SegBar *>().at(0); }
    cadrel::race::SegBar *countBar() const { return m_view->findChildren<cadrel::race::SegBar *>().at(1); }
    // Returns the first button with exactly this text, so "10" means the preset and not "Other:
    // 10". The return after qFatal() isn't reached, as qFatal() ends the program.
    QPushButton *button(const QString &text) const
    {
        for (QPushButton *b : m_view->findChildren<QPushButton *>()) {
            if (b->text() == text)
                return b;
        }
        qFatal("no button %s", qPrintable(text));
        return nullptr;
    }

    // Gives its result back instead of asserting, because QVERIFY can leave only its own function;
    // the tests check it. With online false the stations are started but stay offline.
    bool start(int stations, bool online = true)
    {
        if (!m_rig->startStations(stations))
            return false;
        m_rig->build();
        if (online && !m_rig->goOnline())
            return false;
        m_view = std::make_unique<RaceView>(m_rig->manager(), nullptr);
        m_view->showRace(R1);
        m_view->refreshLive();
        return true;
    }

    // Reads the settings, lets the caller change the fields it cares about and writes the whole
    // back, so other fields keep their values. The refresh then brings the page up to date.
    void store(const std::function<void(race::RaceConfig &)> &fn)
    {
        race::RaceConfig c = config();
        fn(c);
        m_rig->manager()->setConfig(R1, c);
        m_view->refreshLive();
    }

private Q_SLOTS:
    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
        m_rig = std::make_unique<RaceManagerRig>();
    }

    void cleanup()
    {
        // The view goes before the rig whose manager it was given.
        m_view.reset();
        m_rig.reset();
    }

    void carsText_countsCars()
    {
        // The singular is for exactly one; zero takes the plural.
        QCOMPARE(carsText(0), QStringLiteral("0 cars"));
        QCOMPARE(carsText(1), QStringLiteral("1 car"));
        QCOMPARE(carsText(2), QStringLiteral("2 cars"));
    }

    void blocks_followTheLapTimer()
    {
        QVERIFY(start(1));
        QVERIFY(!shown("rvTypeBlock"));
        // The blocks are numbered by what is shown. Without a lap timer the type block is hidden,
        // so the length is 1 and the entrants 2; once a timer is linked the type takes the first
        // place and the others move to 2 and 3.
        QCOMPARE(text("rvLengthNumber"), QStringLiteral("1"));
        QVERIFY(shown("rvTimingGroup"));
        QVERIFY(!shown("rvStartBlock"));
        QCOMPARE(text("rvEntrantsNumber"), QStringLiteral("2"));
        QCOMPARE(text("rvEntrantsTitle"), QStringLiteral("Who is driving?"));
        // The whole row is hidden with its line, so it is the line's parent that tells.
        QVERIFY(!find<QWidget>("rvNotConnectedLine")->parentWidget()->isHidden());
        QVERIFY(find<QWidget>("rvConnectedLine")->parentWidget()->isHidden());
        QCOMPARE(text("rvSummaryLine"), QStringLiteral("Timed · 10 minutes · 1 car"));

        // Free time has no length to pick.
        button(QStringLiteral("Free time"))->click();
        QVERIFY(config().untimed);
        QVERIFY(!shown("rvPresetRow"));
        QVERIFY(!shown("rvFormatRow"));
        QCOMPARE(text("rvSummaryLine"), QStringLiteral("Free time · 1 car"));

        QVERIFY(m_rig->linkTimer(R1));
        m_view->refreshLive();
        QVERIFY(shown("rvTypeBlock"));
        QCOMPARE(text("rvLengthNumber"), QStringLiteral("2"));
        QVERIFY(!shown("rvTimingGroup"));
        // The length choice is back although free time was picked above: with a lap timer linked,
        // that pick no longer hides it.
        QVERIFY(shown("rvPresetRow"));
        QVERIFY(shown("rvStartBlock"));
        QCOMPARE(text("rvEntrantsNumber"), QStringLiteral("3"));
        QCOMPARE(text("rvEntrantsTitle"), QStringLiteral("Who is racing?"));
        QVERIFY(find<QWidget>("rvNotConnectedLine")->parentWidget()->isHidden());
        QVERIFY(!find<QWidget>("rvConnectedLine")->parentWidget()->isHidden());
        QVERIFY(text("rvConnectedLine").contains(QStringLiteral("LapWiz")));
        QCOMPARE(find<QPushButton>("rvCreateButton")->text(), QStringLiteral("CREATE SESSION"));
        // Practice has neither the countdown nor the format choice.
        QVERIFY(!shown("rvCountdownRow"));
        QVERIFY(formatBar()->isHidden());
        QVERIFY(shown("rvTransponderWarning"));
        QCOMPARE(text("rvTransponderWarning"), QStringLiteral("Bay 0's car has no transponder yet"));

        // The page is checked without a refresh from here on, so the click has to store the type
        // and redraw the page itself.
        button(QStringLiteral("Race"))->click();
        QCOMPARE(config().type, race::Race);
        QCOMPARE(find<QPushButton>("rvCreateButton")->text(), QStringLiteral("CREATE RACE"));
        QVERIFY(shown("rvCountdownRow"));
        QVERIFY(!formatBar()->isHidden());
        QCOMPARE(text("rvTypeDescription"),
                 QStringLiteral("Race: most laps wins. If laps are equal, whoever got there first."));
        QCOMPARE(text("rvStopSubText"),
                 QStringLiteral("Always: cars are held until the start, and each stops as it finishes"));
    }

    // Type and format travel as plain numbers and are cast back in presets(). Laps are what the
    // presets set in just one case, a race in laps with a lap timer; without the timer the same
    // settings fall back to minutes, as the first row shows.
    void presets_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("setsLaps");
        QTest::newRow("no timer: minutes") << false << int(race::Race) << int(race::Laps) << false;
        QTest::newRow("race in laps") << true << int(race::Race) << int(race::Laps) << true;
        QTest::newRow("race in minutes") << true << int(race::Race) << int(race::Time) << false;
        QTest::newRow("qualifying") << true << int(race::Qualifying) << int(race::Laps) << false;
    }

    void presets()
    {
        QFETCH(bool, linked);
        QFETCH(int, type);
        QFETCH(int, format);
        QFETCH(bool, setsLaps);
        QVERIFY(start(1));
        if (linked)
            QVERIFY(m_rig->linkTimer(R1));
        // Laps and minutes both start at 10, so the checks after the click can tell that one of
        // them changed and the other didn't.
        store([&](race::RaceConfig &c) {
            c.type = race::RaceType(type);
            c.format = race::RaceFormat(format);
            c.laps = 10;
            c.minutes = 10;
        });
        QCOMPARE(text("rvUnitLabel"), setsLaps ? QStringLiteral("laps") : QStringLiteral("minutes"));
        QVERIFY(button(QStringLiteral("10"))->isChecked());
        button(QStringLiteral("15"))->click();
        // A click on 15 gives 15 laps and 10 minutes when the presets set laps, and 10 laps and 15
        // minutes otherwise.
        QCOMPARE(config().laps, setsLaps ? 15 : 10);
        QCOMPARE(config().minutes, setsLaps ? 10 : 15);
        QVERIFY(button(QStringLiteral("15"))->isChecked());
        QVERIFY(!button(QStringLiteral("10"))->isChecked());

        cadreltest::ModalAnswerer answerer;
        int minimum = 0;
        int maximum = 0;
        QString title;
        // Runs while the dialog is open and notes its limits before accepting. The value 7 is
        // chosen because no preset has it.
        answerer.when<QInputDialog>([&](QInputDialog *dialog) {
            minimum = dialog->intMinimum();
            maximum = dialog->intMaximum();
            title = dialog->windowTitle();
            dialog->setIntValue(7);
            dialog->accept();
        });
        find<QPushButton>("rvOtherButton")->click();
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(minimum, 1);
        // The limits depend on the unit: 1 to 255 for laps, 1 to 240 for minutes.
        QCOMPARE(maximum, setsLaps ? 255 : 240);
        QCOMPARE(title, setsLaps ? QStringLiteral("Laps") : QStringLiteral("Minutes"));
        QCOMPARE(setsLaps ? config().laps : config().minutes, 7);
        // With 7 stored, no preset may stay checked; the button for other values shows the number
        // instead.
        for (const char *preset : {"5", "10", "15", "20"})
            QVERIFY(!button(QLatin1String(preset))->isChecked());
        QCOMPARE(find<QPushButton>("rvOtherButton")->text(), QStringLiteral("Other: 7"));

        // A cancelled dialog changes nothing.
        answerer.cancel();
        find<QPushButton>("rvOtherButton")->click();
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(setsLaps ? config().laps : config().minutes, 7);
    }

    // The three segments stand for 3, 5 and 10 seconds. Stored values in between or outside are
    // shown on one of them: 1 on the first, 7 on the second and 12 on the last.
    void countFrom_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("segment");
        QTest::newRow("1 shows 3") << 1 << 0;
        QTest::newRow("5 shows 5") << 5 << 1;
        QTest::newRow("7 shows 5") << 7 << 1;
        QTest::newRow("12 shows 10") << 12 << 2;
    }

    void countFrom()
    {
        QFETCH(int, seconds);
        QFETCH(int, segment);
        QVERIFY(start(1));
        QVERIFY(m_rig->linkTimer(R1));
        // The countdown choice needs all of this: a linked timer, the type Race and a standing
        // start.
        store([&](race::RaceConfig &c) {
            c.type = race::Race;
            c.standingStart = true;
            c.countdownSeconds = seconds;
        });
        QVERIFY(shown("rvCountRow"));
        QCOMPARE(countBar()->current(), segment);
        // A pick stores the table's value; the refresh's own setting of the segment stores nothing.
        QCOMPARE(config().countdownSeconds, seconds);
        countBar()->buttons().at(2)->click();
        QCOMPARE(config().countdownSeconds, 10);
        countBar()->buttons().at(0)->click();
        QCOMPARE(config().countdownSeconds, 3);
        // Switching the countdown off hides the count.
        find<cadrel::race::Switch>("rvCountdownSwitch")->click();
        QVERIFY(!config().standingStart);
        QVERIFY(!shown("rvCountRow"));
    }

    void create_refusedWithoutAnOnlineEntrant()
    {
        QVERIFY(start(3, false));
        // The cars are entrants although none is online, so the refusal below is about being
        // online and not about an empty list.
        QCOMPARE(config().entrants.size(), 3);
        QSignalSpy tabs(m_view.get(), &RaceView::tabChanged);
        find<QPushButton>("rvCreateButton")->click();
        QVERIFY(shown("rvCreateError"));
        QCOMPARE(text("rvCreateError"),
                 QStringLiteral("No car is entered and online. Switch at least one on in the list above."));
        QVERIFY(!m_rig->manager()->isRaceOpen(R1));
        QCOMPARE(m_view->tab(), 0);
        QVERIFY(tabs.isEmpty());

        // An offline entrant's row: its status, a quiet number tile, a disabled switch that is off.
        const QList<QWidget *> rows = entrantRows(m_view.get());
        QCOMPARE(rows.size(), 3);
        QVERIFY(labelTexts(rows.first()).contains(QStringLiteral("Connecting")));
        auto *tile = rows.first()->findChild<cadrel::race::NumTile *>();
        // The quiet look is recognised by the page's own colour in the tile's style sheet.
        QVERIFY(tile->styleSheet().contains(cadrel::colorName(cadrel::race::palette().page)));
        auto *entered = rows.first()->findChild<cadrel::race::Switch *>();
        QVERIFY(!entered->isEnabled());
        // The switch shows off although the car is among the stored entrants: for an offline car
        // it tells whether the car can take part now.
        QVERIFY(!entered->isChecked());
    }

    void create_opensTheRaceAndShowsTheLivePage()
    {
        QVERIFY(start(2));
        QSignalSpy tabs(m_view.get(), &RaceView::tabChanged);
        find<QPushButton>("rvCreateButton")->click();
        QVERIFY(m_rig->manager()->isRaceOpen(R1));
        QCOMPARE(m_view->tab(), 1);
        // Exactly one signal, so a listener isn't told twice about the same move to the live tab.
        QCOMPARE(tabs.count(), 1);
        QVERIFY(find<QLabel>("rvCreateError")->isHidden());
    }

    void entrants_rebuiltOnlyWhenTheyChange()
    {
        QVERIFY(start(2));
        const QList<QWidget *> before = entrantRows(m_view.get());
        QCOMPARE(before.size(), 2);
        QVERIFY(labelTexts(before.at(0)).contains(QStringLiteral("Car 1 · click to name the driver")));
        m_view->refreshLive();
        m_view->refreshLive();
        // Compares pointers: after two refreshes without a change these are the very same rows.
        QCOMPARE(entrantRows(m_view.get()), before);

        // Withdrawn through its switch, the car leaves the entrants and its row is drawn anew.
        before.at(1)->findChild<cadrel::race::Switch *>()->click();
        QVERIFY(!config().entrants.contains(RaceManagerRig::id(1)));
        m_view->refreshLive();
        const QList<QWidget *> after = entrantRows(m_view.get());
        // The old rows may be deleted by now, so their pointers are compared but no longer
        // followed.
        QVERIFY(after != before);
        QVERIFY(!after.at(1)->findChild<cadrel::race::Switch *>()->isChecked());

        // The name contains markup characters on purpose. The label has to hold them as typed, not
        // turned into entities.
        m_rig->control()->setDriver(RaceManagerRig::id(0), QStringLiteral("Ann <b>"));
        m_view->refreshLive();
        const QStringList texts = labelTexts(entrantRows(m_view.get()).at(0));
        QVERIFY(texts.contains(QStringLiteral("Ann <b>")));
        // Once the driver has a name, the station's name stands in a label of its own and the hint
        // to name the driver makes room for it.
        QVERIFY(texts.contains(QStringLiteral("Bay 0")));
    }

    void entrants_openTheCar()
    {
        QVERIFY(start(1));
        QSignalSpy opened(m_view.get(), &RaceView::openCar);
        // The part of the row that opens the car is found by its tool tip among the row's direct
        // children. One signal in total means that just one such part reacts, and a release of the
        // left button is enough for it.
        for (QWidget *w : entrantRows(m_view.get()).at(0)->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!w->toolTip().isEmpty())
                QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(2, 2));
        }
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.at(0).at(0).toString(), RaceManagerRig::id(0));
    }

    void noStation_saysSo()
    {
        QVERIFY(start(0, false));
        auto *box = find<QVBoxLayout>("rvEntrantsLayout");
        // The hint is the only item in the list, so no heading or empty row stands beside it.
        QCOMPARE(box->count(), 1);
        auto *label = qobject_cast<QLabel *>(box->itemAt(0)->widget());
        QCOMPARE(label->text(), QStringLiteral("No cars in this race yet. Add stations in Settings, or move a car "
                                               "here from its own page."));
    }

    void timerFailure_shownUntilTheOperatorTriesAgain()
    {
        QVERIFY(start(1));
        // The signals are emitted here in the manager's place, so no real connection has to fail.
        // One for another race must leave this page alone.
        Q_EMIT m_rig->manager()->timerFailed(QStringLiteral("other"), QStringLiteral("Not this race."));
        QVERIFY(!shown("rvTimerFailureLine"));
        Q_EMIT m_rig->manager()->timerFailed(R1, QStringLiteral("Another race is using that lap bridge."));
        QVERIFY(shown("rvTimerFailureLine"));
        QCOMPARE(text("rvTimerFailureLine"), QStringLiteral("Another race is using that lap bridge."));
        QVERIFY(m_rig->linkTimer(R1));
        m_view->refreshLive();
        // The line is checked with the timer disconnected again, the state in which it was shown
        // before. If it were checked while connected, it might be hidden merely because the card
        // looks different then.
        m_rig->manager()->lapTimer(R1)->disconnectTimer();
        m_view->refreshLive();
        QVERIFY(!shown("rvTimerFailureLine"));
    }

    // A failure that comes after the connect dialog closed is brought into view when the lap
    // timer card's lower part is below the pane's fold (this pane is short enough to show it).
    void timerFailure_scrolledIntoView_data()
    {
        QTest::addColumn<int>("height");
        QTest::newRow("card's foot below the fold") << 320;
        QTest::newRow("card half below the fold") << 260;
    }
    void timerFailure_scrolledIntoView()
    {
        QFETCH(int, height);
        QVERIFY(start(3));
        m_view->resize(1280, height);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QWidget *line = find<QLabel>("rvTimerFailureLine");
        QScrollArea *area = nullptr;
        // Climbs from the line to the nearest scroll area around it; the loop ends at the first
        // hit or at the top of the widget tree.
        for (QWidget *w = line->parentWidget(); w && !area; w = w->parentWidget())
            area = qobject_cast<QScrollArea *>(w);
        QVERIFY(area);
        // Starts from the top, where the foot of the card is out of view, so that the scrolling is
        // the view's own doing.
        area->verticalScrollBar()->setValue(0);
        QCoreApplication::processEvents();
        Q_EMIT m_rig->manager()->timerFailed(R1, QStringLiteral("Couldn't reach the lap bridge at 10.0.0.9."));
        const auto inView = [line, area] {
            // The line's rectangle in the viewport's coordinates. It has to lie inside completely,
            // so a line cut off at the edge doesn't pass.
            const QRect rect(line->mapTo(area->viewport(), QPoint(0, 0)), line->size());
            return line->isVisible() && area->viewport()->rect().contains(rect);
        };
        // Polled because the line has to be laid out first, and the scrolling may follow only
        // after that.
        QTRY_VERIFY(inView());
    }

    // The area the race view gets in a 1280x720 window: the lap timer card's connect button is
    // whole in view before any scrolling, so a new race's first step is not half below the fold.
    void connectButton_wholeInViewAtTheSmallestWindow()
    {
        QVERIFY(start(3));
        m_view->resize(1000, 390);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QCoreApplication::processEvents();
        auto *button = find<QPushButton>("rvConnectButton");
        QScrollArea *area = nullptr;
        for (QWidget *w = button->parentWidget(); w && !area; w = w->parentWidget())
            area = qobject_cast<QScrollArea *>(w);
        QVERIFY(area);
        // Nothing may have scrolled so far, or the check below would say nothing about the first
        // sight of the page.
        QCOMPARE(area->verticalScrollBar()->value(), 0);
        // Saves a picture of the page when the environment variable names a folder; without it the
        // test runs the same, just with no file written.
        if (const QString dir = qEnvironmentVariable("CADREL_TEST_GRAB_DIR"); !dir.isEmpty())
            m_view->grab().save(dir + QStringLiteral("/raceview-setup.png"));
        QVERIFY(button->isVisible());
        const QRect rect(button->mapTo(area->viewport(), QPoint(0, 0)), button->size());
        // On failure the message gives the button's top and bottom next to the viewport's height,
        // which shows by how many pixels it misses.
        QVERIFY2(area->viewport()->rect().contains(rect),
                 qPrintable(QStringLiteral("button at y %1..%2, viewport %3 tall")
                                .arg(rect.top())
                                .arg(rect.bottom())
                                .arg(area->viewport()->height())));
    }

    void timerLines_whileConnecting()
    {
        QVERIFY(start(1));
        // No bridge has to answer: the lines are read right after the call, while the link is
        // still being made.
        m_rig->manager()->lapTimer(R1)->connectBridge(QStringLiteral("127.0.0.1:9"));
        m_view->refreshLive();
        // The button offers to disconnect as soon as an attempt is running, so the operator can
        // also give one up.
        QCOMPARE(find<QPushButton>("rvConnectButton")->text(), QStringLiteral("Disconnect"));
        QVERIFY(!shown("rvNotConnectedLine"));
        QVERIFY(shown("rvBridgeLine"));
        QVERIFY(text("rvBridgeLine").contains(QStringLiteral("Lap bridge")));
        QVERIFY(text("rvBridgeLine").contains(QStringLiteral("· connecting")));
        // The colour is part of the label's rich text, so it can be looked up there like a word.
        QVERIFY(text("rvBridgeLine").contains(cadrel::colorName(cadrel::race::palette().red)));
        QVERIFY(text("rvDecoderLine").contains(QStringLiteral("waiting for the bridge")));
        QVERIFY(!shown("rvBridgeSettingsButton"));
        // Pressed while active, the button lets the link go.
        find<QPushButton>("rvConnectButton")->click();
        // The click ends the attempt at once, and the page follows without a refresh.
        QCOMPARE(m_rig->manager()->lapTimer(R1)->linkState(), LapTimer::Off);
        QCOMPARE(find<QPushButton>("rvConnectButton")->text(), QStringLiteral("Connect a lap timer"));
        QVERIFY(shown("rvNotConnectedLine"));
    }

    void dialogs_openFromThePage()
    {
        QVERIFY(start(1));
        QVERIFY(m_rig->linkTimer(R1));
        m_view->refreshLive();
        QWidget *row = entrantRows(m_view.get()).at(0);
        QVERIFY(labelTexts(row).contains(QStringLiteral("No transponder, laps won't count")));
        // The button belongs to the warning on the missing transponder, so it is looked for inside
        // the car's row and not in the whole view.
        QPushButton *fix = nullptr;
        for (QPushButton *b : row->findChildren<QPushButton *>()) {
            if (b->text() == QStringLiteral("Fix"))
                fix = b;
        }
        QVERIFY(fix);
        fix->click();
        // The click has already returned while the dialog is open, so it can be found as a child
        // of the view. It needs no answering handler, unlike the connect dialog below.
        auto *tag = m_view->findChild<RaceTagDialog *>();
        QVERIFY(tag);
        QCOMPARE(tag->windowModality(), Qt::WindowModal);
        // The dialog deletes itself once closed, so the pointer isn't used after close().
        QVERIFY(tag->testAttribute(Qt::WA_DeleteOnClose));
        tag->close();

        m_rig->manager()->lapTimer(R1)->disconnectTimer();
        m_view->refreshLive();
        cadreltest::ModalAnswerer answerer;
        bool connectShown = false;
        answerer.when<LapBridgeConnectDialog>([&connectShown](LapBridgeConnectDialog *dialog) {
            // Shows that it was this kind of dialog that came up, as the handler is registered for
            // its type.
            connectShown = true;
            dialog->reject();
        });
        find<QPushButton>("rvConnectButton")->click();
        QVERIFY(answerer.waitAllAnswered());
        QVERIFY(connectShown);
        // Without the bridge link up there are no bridge settings to open.
        find<QPushButton>("rvBridgeSettingsButton")->click();
        QVERIFY(!QApplication::activeModalWidget());
    }

    // Nor restyles one: a style sheet set again re-polishes its widget (a new font and palette)
    // and repaints it, at every refresh.
    void unchangedRefresh_restylesNothing()
    {
        QVERIFY(start(2));
        // Brings up the failure line as well, so that its styling is covered by the check.
        Q_EMIT m_rig->manager()->timerFailed(R1, QStringLiteral("Another race is using that lap bridge."));
        // The window is shown and has settled before the spy starts, because widgets are polished
        // when first shown and that would count as a style change.
        QVERIFY(cadreltest::PaintSpy::showSettled(m_view.get()));
        m_view->refreshLive();
        cadreltest::PaintSpy spy;
        // The list is taken once and used after the refreshes. That holds because an unchanged
        // refresh keeps the widgets it finds.
        const QList<QWidget *> widgets = m_view->findChildren<QWidget *>();
        for (QWidget *widget : widgets)
            spy.watch(widget);
        for (int i = 0; i < 3; ++i)
            m_view->refreshLive();
        for (QWidget *widget : widgets)
            QVERIFY2(spy.styleChanges(widget) == 0, qPrintable(widget->objectName()));
        // Confirms that the failure line was on the page during the refreshes, so the check above
        // did include it.
        QVERIFY(shown("rvTimerFailureLine"));
    }

    void unchangedRefresh_createsNoWidget()
    {
        QVERIFY(start(2));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Taken after the pending deletions, like the count at the end, so that both compare
        // objects really in use.
        const int before = m_view->findChildren<QObject *>().size();
        for (int i = 0; i < 3; ++i)
            m_view->refreshLive();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(m_view->findChildren<QObject *>().size(), before);
    }
};

// Supplies main(); the .moc include below is needed since the Q_OBJECT class is declared in this
// .cpp file.
CADREL_TEST_MAIN(TstRaceViewSetup)
#include "tst_raceviewsetup.moc"
