/*
 * Exercises the motion page and its cards from the outside: clicks, edited controls and board
 * messages go in, and widget texts, colours, the log and the controller's state are read back.
 * Most tests build a PageRig, call makePage() and then act on the page; a few use a single card or
 * button alone. What the page should find at construction, such as ports or stored settings, has
 * to be in the rig before makePage(). Tests that need a board open the rig first and skip without
 * a pseudo-terminal. Time is the rig's nowMs, so countdowns are stepped, not waited for.
 */
#include "testmain.h"

#include "layoutprobe.h"
#include "modalanswerer.h"
#include "motionrig.h"

#include "cadrelui/components/busybutton.h"
#include "cadrelui/components/dot.h"
#include "cadrelui/components/pill.h"
#include "cadrelui/components/segmented.h"
#include "cadrelui/components/sliderrow.h"
#include "cadrelui/components/toast.h"
#include "cadrelui/components/toggle.h"
#include "cadrelui/components/vmeter.h"
#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/tokens.h"
#include "motion/motionactuatorscard.h"
#include "motion/motioncontrollercard.h"
#include "motion/motionlogcard.h"
#include "motion/motionrunbutton.h"
#include "motion/motionsettingscard.h"
#include "motion/motionsystemwidget.h"
#include "motion/motiontestcard.h"
#include "motion/motionwebpanel.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTcpServer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using motiontest::MotionRig;
using rigvane::MotionSystemController;
using rigvane::MotionSystemWidget;

namespace {

// The text of the newest log row (the first table), cells joined by blanks.
QString newestRow(const QTextEdit *view)
{
    // A QTextTable is a QTextFrame, so the root frame's children are the log's tables in document
    // order, and the first one is the row at the top.
    const QList<QTextFrame *> rows = view->document()->rootFrame()->childFrames();
    // An empty log gives an empty string; without this test rows.first() would be called on an
    // empty list.
    if (rows.isEmpty())
        return QString();
    QTextCursor cursor(view->document());
    // Anchor at the start of the table, then the position at its end: the cursor now selects that
    // one row and nothing from the older rows below it.
    cursor.setPosition(rows.first()->firstPosition());
    cursor.setPosition(rows.first()->lastPosition(), QTextCursor::KeepAnchor);
    // The selection also holds the cells before the message and the breaks between them.
    // simplified() folds whitespace, and callers compare with endsWith() or contains() because the
    // message is not the whole text.
    return cursor.selectedText().simplified();
}

// The page over a rig whose clock the test steps.
struct PageRig : MotionRig
{
    // The page works on the controller held by the base struct. As a member of the derived struct
    // it is destroyed before the base members, so the controller outlives it.
    std::unique_ptr<MotionSystemWidget> page;

    // Kept apart from construction so that a test can first add ports, load settings or open the
    // rig. Every accessor below dereferences page, so this has to run before any of them.
    void makePage()
    {
        page = std::make_unique<MotionSystemWidget>(controller.get());
        // Captures the rig by pointer and reads nowMs at each call, so adding to nowMs in a test
        // moves the page's time at once. The rig must not be moved while the page lives.
        page->setClock([this] { return nowMs; });
    }
    rigvane::MotionControllerCard *card() const { return page->controllerCard(); }
    rigvane::MotionTestCard *test() const { return page->testCard(); }
    rigvane::MotionSettingsCard *settings() const { return page->settingsCard(); }
    rigvane::MotionLogCard *logCard() const { return page->logCard(); }
    // Searches from the page's window downwards, so the toast is found wherever in that window it
    // is parented. No toast yet reads as an empty string, which makes a text comparison fail
    // instead of crashing.
    QString toast() const
    {
        auto *t = page->window()->findChild<cadrel::Toast *>();
        return t ? t->text() : QString();
    }
    QStringList targetLabels() const { return test()->targetSelector()->items(); }
    // Maps the selected index back to its label through the page's own target list. value()
    // returns a default-constructed target for an index the list does not hold.
    QString selectedLabel() const
    {
        return page->testTargets().value(page->selectedTarget()).label;
    }
    // The label must be one the current platform offers: indexOf() gives -1 for any other, and
    // that would be passed on as the index.
    void chooseTarget(const QString &label)
    {
        test()->targetSelector()->setCurrentIndex(int(targetLabels().indexOf(label)), false);
    }
    // QTimer::timeout is a private signal that other code cannot emit directly, so it is invoked
    // by name. The page's refresh then runs within this call, without waiting for the real
    // interval.
    void tick() { QMetaObject::invokeMethod(page->refreshTimer(), "timeout"); }
    QString newestLogText() const { return newestRow(logCard()->view()); }
};

// Reads the colour of the newest row's bullet out of the document's HTML, so a test sees what was
// written to the view and not just what the colour rule returned.
QColor bulletColour(const QTextEdit *view)
{
    // The bullet is the second cell of the newest row.
    const QString html = view->toHtml();
    // The newest row is at the top of the document, so the first bullet in the HTML belongs to it.
    const int bullet = int(html.indexOf(QStringLiteral("●")));
    // The nearest "color:" before the bullet is the one that styles it. Six characters skip
    // "color:", and eight are taken so that both "#rrggbb;" and " #rrggbb" work: trimming and
    // cutting to seven leaves "#rrggbb" in either case.
    const int colour = int(html.lastIndexOf(QStringLiteral("color:"), bullet));
    return QColor(html.mid(colour + 6, 8).trimmed().left(7));
}

} // namespace

// Qt Test runs each private slot as a test, except init() and the slots ending in _data, which
// fill the table for the slot of the same name. Each test builds its own rig, card or button, so
// no widget state carries over.
class TestMotionSystemWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function and again before every data row, so the check
    // on warnings is set up afresh each time.
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void noPort_connectAsksForOne()
    {
        PageRig rig;
        rig.makePage();
        QComboBox *ports = rig.card()->portCombo();
        // An empty port list still gives one entry, the placeholder text, so the count is 1 and
        // not 0.
        QCOMPARE(ports->count(), 1);
        QCOMPARE(ports->currentText(), QStringLiteral("No serial ports found"));
        // Without a port the button loses its highlight but still takes clicks; the click below
        // has to be answered with a message.
        QVERIFY(!rig.card()->connectButton()->property("primary").toBool());

        QTest::mouseClick(rig.card()->connectButton(), Qt::LeftButton);
        QCOMPARE(rig.toast(), QStringLiteral("Choose a serial port first"));
        QCOMPARE(rig.logCard()->count(), 1);
        // The log has its own wording, and its leading "!" is what marks the row as an error;
        // log_coloursRows covers the colour.
        QVERIFY(rig.newestLogText().endsWith(QStringLiteral("! Select a serial port first")));
        QVERIFY(!rig.controller->isConnected());
    }

    void refresh_keepsChoicePreselectsControllerFallsBack()
    {
        PageRig rig;
        rig.lister.addPort(QStringLiteral("/dev/ttyS0"), QStringLiteral("Serial"));
        // The controller is deliberately neither first nor last in the list, so its selection
        // below cannot come from a default index.
        rig.lister.addPort(QStringLiteral("/dev/ttyACM0"), QStringLiteral("STM32 STLink"), 0x0483);
        rig.lister.addPort(QStringLiteral("/dev/ttyUSB1"));
        rig.makePage();
        QComboBox *ports = rig.card()->portCombo();
        QCOMPARE(ports->count(), 3);
        QCOMPARE(ports->currentData().toString(), QStringLiteral("/dev/ttyACM0"));
        // The recognised port is shown with the controller's name in place of the description it
        // was listed with.
        QCOMPARE(ports->currentText(), QStringLiteral("/dev/ttyACM0 — VEQ Motion Controller"));
        QVERIFY(rig.card()->connectButton()->property("primary").toBool());

        // Moves the choice away from the preselected controller, so the refresh has a user's
        // choice to keep.
        ports->setCurrentIndex(2);
        QTest::mouseClick(rig.card()->refreshButton(), Qt::LeftButton);
        QVERIFY(rig.card()->refreshButton()->isBusy());
        // The choice is still /dev/ttyUSB1: a refresh does not go back to preselecting the
        // controller while the chosen port is present.
        QCOMPARE(ports->currentData().toString(), QStringLiteral("/dev/ttyUSB1"));

        rig.lister.removePort(QStringLiteral("/dev/ttyUSB1"));
        // Calls the slot directly, as the button was left busy by the click above.
        rig.page->onRefreshPorts();
        // Once the chosen port is gone the first entry is taken, here /dev/ttyS0, even though the
        // controller's /dev/ttyACM0 is still listed.
        QCOMPARE(ports->currentIndex(), 0);
        QCOMPARE(ports->currentData().toString(), QStringLiteral("/dev/ttyS0"));
    }

    // One row for each state the page can show. "-", the empty string and "?" are markers for the
    // test and are not sent; the other values are the words the board puts in its heartbeat. Run
    // is expected for "ready" alone, and Auto home for every row but "offline".
    void connectionState_followsBoard_data()
    {
        QTest::addColumn<QByteArray>("state");   // "-" offline, "" connecting
        QTest::addColumn<QString>("status");
        QTest::addColumn<QColor>("dot");
        QTest::addColumn<bool>("ripple");
        QTest::addColumn<bool>("run");
        QTest::addColumn<bool>("home");
        QTest::addColumn<QString>("hint");
        using T = cadrel::Tokens;
        QTest::newRow("offline") << QByteArray("-") << "Offline" << T::disabled << false << false
                                 << false << "Connect the controller to run tests";
        // An open port with nothing heard (yet): the rig can still be homed and released.
        QTest::newRow("connecting") << QByteArray() << "Connecting" << T::amber << true << false
                                    << true << "Waiting for the controller to be ready";
        // The first heartbeat's wait passed in silence: still "Connecting", the log says why.
        QTest::newRow("no heartbeat") << QByteArray("?") << "Connecting" << T::amber << true
                                      << false << true << "Waiting for the controller to be ready";
        QTest::newRow("ready") << QByteArray("ready") << "Online" << T::green << true << true
                               << true << "Stand clear of the platform before running a test";
        // A faulted board cannot run a test but can be homed, since homing is the way out that the
        // status text names.
        QTest::newRow("fault") << QByteArray("FAIL") << "Fault — fix, then Auto home" << T::red
                               << false << false << true << "Waiting for the controller to be ready";
        QTest::newRow("released") << QByteArray("released") << "Released — Auto home to resume"
                                  << T::amber << false << false << true
                                  << "Waiting for the controller to be ready";
        QTest::newRow("calibrate") << QByteArray("calibrate") << "Calibrating" << T::accent << true
                                   << false << true << "Waiting for the controller to be ready";
        QTest::newRow("homing") << QByteArray("homing") << "Homing" << T::amber << true << false
                                << true << "Waiting for the controller to be ready";
        // A word the page has no entry for is shown itself with a capital, "booting" as "Booting",
        // in amber and without a ripple. Tests stay locked, because it is not "ready".
        QTest::newRow("another word") << QByteArray("booting") << "Booting" << T::amber << false
                                      << false << true << "Waiting for the controller to be ready";
    }
    // Brings the rig into the row's state, then compares the card, the test buttons and the
    // controller with the row in one pass, so the displays cannot drift apart unnoticed.
    void connectionState_followsBoard()
    {
        QFETCH(QByteArray, state);
        QFETCH(QString, status);
        QFETCH(QColor, dot);
        QFETCH(bool, ripple);
        QFETCH(bool, run);
        QFETCH(bool, home);
        QFETCH(QString, hint);
        PageRig rig;
        // Opening the pseudo-terminal depends on the machine, so a failure here skips the test and
        // does not count against the page.
        if (!rig.open())
            QSKIP("no pseudo-terminal for the board");
        rig.makePage();
        if (state != "-") {
            // connect() leaves the port open with nothing heard, while alive(state) also has the
            // board report the word. "?" starts like the empty state and differs in the timeout
            // further down.
            if (state.isEmpty() || state == "?")
                QVERIFY(rig.connect());
            else
                QVERIFY(rig.alive(state));
        }
        // The first heartbeat's 3.5 s pass in silence: the log says so, the status stays.
        if (state == "?") {
            // Fires the timeout by name, without the real wait. Both names are plain strings, so
            // the compiler will not notice when the timer or its slot is renamed.
            QVERIFY(rig.expire("firstHeartbeatTimer", "onFirstHeartbeatTimeout"));
            QVERIFY(rig.newestLogText().contains(QStringLiteral("! No heartbeat")));
        }
        QCOMPARE(rig.card()->statusLabel()->text(), status);
        QCOMPARE(rig.card()->statusDot()->color(), dot);
        QCOMPARE(rig.card()->statusDot()->hasRipple(), ripple);
        // The ripple is quick, 1100 ms, while the page waits for a first heartbeat or for homing,
        // and 2400 ms otherwise. The period is checked even in rows where no ripple is shown.
        QCOMPARE(rig.card()->statusDot()->ripplePeriod(),
                 state.isEmpty() || state == "?" || state == "homing" ? 1100 : 2400);
        // True for all six heartbeat words, "FAIL" and "released" included: alive means that the
        // board is being heard, not that it can run a test.
        const bool alive = state != "-" && !state.isEmpty() && state != "?";
        QCOMPARE(rig.test()->runButton()->isEnabled(), run);
        QCOMPARE(rig.test()->homeButton()->isEnabled(), home);
        // Calibration shares the home column, because both are offered whenever the port is open.
        QCOMPARE(rig.test()->calibrationButton()->isEnabled(), home);
        QCOMPARE(rig.test()->releaseButton()->isEnabled(), state != "-");
        QCOMPARE(rig.test()->hintLabel()->text(), hint);
        QCOMPARE(rig.card()->connectButton()->text(),
                 state == "-" ? QStringLiteral("Connect") : QStringLiteral("Disconnect"));
        // The header pill and the sidebar read the same: online only with a current heartbeat.
        QCOMPARE(rig.controller->isAlive(), alive);
        // The leading blanks are part of the button's text, so they must match exactly.
        QCOMPARE(rig.test()->homeButton()->text(),
                 state == "homing" ? QStringLiteral("    Homing…") : QStringLiteral("    Auto home"));
        QCOMPARE(rig.test()->homeDot()->isPulsing(), state == "homing");
        // The calibration button carries a style sheet of its own only while the board calibrates;
        // in the other rows it must be empty again.
        QCOMPARE(rig.test()->calibrationButton()->styleSheet().isEmpty(), state != "calibrate");
    }

    // A wedged board that sends no heartbeat is still released: the soft stop is always in reach.
    void release_toastsEvenWhenIgnored_data()
    {
        QTest::addColumn<bool>("heartbeat");
        QTest::newRow("ready board") << true;
        QTest::newRow("silent board") << false;
    }
    void release_toastsEvenWhenIgnored()
    {
        QFETCH(bool, heartbeat);
        PageRig rig;
        if (!rig.open())
            QSKIP("no pseudo-terminal for the board");
        rig.makePage();
        // Either branch opens the port; they differ in whether the board then sends a heartbeat.
        QVERIFY(heartbeat ? rig.alive("ready") : rig.connect());
        QVERIFY(rig.test()->releaseButton()->isEnabled());
        QTest::mouseClick(rig.test()->releaseButton(), Qt::LeftButton);
        QCOMPARE(rig.toast(), QStringLiteral("Motors released"));
        // The toast alone would prove little, so the test also waits until an 'R' frame has
        // arrived at the board.
        QVERIFY(rig.board.waitForFrames('R', 1));
    }

    void targets_followPlatform_data()
    {
        // The DOF targets come first and differ by platform; "Free", "Full system" and "Haptics"
        // always close the list. So 2 DOF gives 2 + 3 = 5 labels and 5 DOF gives 5 + 3 = 8.
        QTest::addColumn<int>("dof");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("2") << 2
                           << QStringList {"Surge", "Traction loss", "Free", "Full system", "Haptics"};
        QTest::newRow("3") << 3 << QStringList {"Pitch", "Roll", "Heave", "Free", "Full system",
                                                "Haptics"};
        QTest::newRow("5") << 5 << QStringList {"Surge", "Yaw", "Pitch", "Roll", "Heave", "Free",
                                                "Full system", "Haptics"};
    }
    void targets_followPlatform()
    {
        QFETCH(int, dof);
        QFETCH(QStringList, labels);
        PageRig rig;
        rig.makePage();
        // No port is opened: the platform can be changed offline, and the change must reach the
        // controller as well as the cards.
        rig.page->setPlatformDof(dof);
        QCOMPARE(rig.targetLabels(), labels);
        QCOMPARE(rig.controller->platformDof(), dof);
        // Actuators are not the same as degrees of freedom: 2 DOF has 2, 3 DOF has 4 and 5 DOF has
        // 6. Bars and position rows follow the actuators, the pill follows the DOF.
        const int actuators = dof == 2 ? 2 : dof == 3 ? 4 : 6;
        // The selector holds one entry more than there are actuators, so 6 actuators give 7
        // entries.
        QCOMPARE(rig.test()->actuatorSelector()->count(), actuators + 1);
        QCOMPARE(rig.page->actuatorsCard()->bars().size(), actuators);
        QCOMPARE(rig.settings()->positionRows().size(), actuators);
        QCOMPARE(rig.page->actuatorsCard()->dofPill()->text(), QStringLiteral("%1DOF").arg(dof));
    }

    void targets_switchKeepsOrMovesTheDof()
    {
        PageRig rig;
        rig.makePage();
        QCOMPARE(rig.selectedLabel(), QStringLiteral("Pitch"));
        // Yaw exists on the starting platform but not with 3 DOF, so the switch has to choose
        // something else, and Pitch is expected.
        rig.chooseTarget(QStringLiteral("Yaw"));
        QCOMPARE(rig.page->selectedDof(), MotionSystemController::Yaw);
        rig.page->setPlatformDof(3);
        QCOMPARE(rig.selectedLabel(), QStringLiteral("Pitch"));

        // Roll is missing with 2 DOF. The selection goes to "Traction loss", which is the label
        // that platform uses for the Yaw DOF, as the second check shows.
        rig.chooseTarget(QStringLiteral("Roll"));
        rig.page->setPlatformDof(2);
        QCOMPARE(rig.selectedLabel(), QStringLiteral("Traction loss"));
        QCOMPARE(rig.page->selectedDof(), MotionSystemController::Yaw);

        // A shown Haptics section keeps Haptics selected across a platform change.
        rig.page->show();
        rig.chooseTarget(QStringLiteral("Haptics"));
        rig.page->setPlatformDof(5);
        QCOMPARE(rig.selectedLabel(), QStringLiteral("Haptics"));
        // isVisible() is true only when every ancestor is shown too, which is why the page had to
        // be shown before this check.
        QVERIFY(rig.test()->hapticsSection()->isVisible());
        QVERIFY(!rig.test()->dofSection()->isVisible());
    }

    // The full-system and haptics sections exist once their test is chosen, in their place
    // between the DOF and free sections, with their first values.
    void targets_sectionsBuiltWhenFirstChosen()
    {
        PageRig rig;
        rig.makePage();
        rig.page->show();
        rigvane::MotionTestCard *card = rig.test();
        // findChildren() also returns hidden widgets, so a missing "Kerb" means that the section
        // has not been built, not merely that it is hidden.
        auto hasButton = [card](const QString &text) {
            const QList<QPushButton *> buttons = card->findChildren<QPushButton *>();
            return std::any_of(buttons.cbegin(), buttons.cend(),
                               [&text](QPushButton *b) { return b->text() == text; });
        };
        // The baseline for the counts below, which are relative so that sliders in other sections
        // can be added without changing them.
        const int rowsAtFirst = int(card->findChildren<cadrel::SliderRow *>().size());
        QVERIFY(!hasButton(QStringLiteral("Kerb")));
        QVERIFY(!card->isHapticsSectionShown());

        rig.chooseTarget(QStringLiteral("Haptics"));
        QVERIFY(hasButton(QStringLiteral("Kerb")));
        QVERIFY(card->isHapticsSectionShown());
        // Haptics brings three sliders: amplitude, frequency and duration.
        QCOMPARE(card->findChildren<cadrel::SliderRow *>().size(), rowsAtFirst + 3);
        rig.chooseTarget(QStringLiteral("Full system"));
        QVERIFY(card->isFullSectionShown());
        QVERIFY(!card->isHapticsSectionShown());
        // Full system adds one more, the total time, so 3 + 1 = 4. The haptics sliders are still
        // counted: leaving a section hides it and does not delete it.
        QCOMPARE(card->findChildren<cadrel::SliderRow *>().size(), rowsAtFirst + 4);

        QVBoxLayout *body = card->bodyLayout();
        // Haptics was built before Full system here, so the layout order shows that each section
        // is inserted at its own place and not appended. freeSection() builds its section on
        // request, which lets it take part although Free was never chosen.
        QVERIFY(body->indexOf(card->dofSection()) < body->indexOf(card->fullSection()));
        QVERIFY(body->indexOf(card->fullSection()) < body->indexOf(card->hapticsSection()));
        QVERIFY(body->indexOf(card->hapticsSection()) < body->indexOf(card->freeSection()));
        QCOMPARE(card->totalTimeRow()->value(), 5);
        QCOMPARE(card->amplitudeRow()->value(), 5);
        QCOMPARE(card->frequencyRow()->value(), 30);
        QCOMPARE(card->hapticDurationRow()->value(), 3);
    }

    // The free-control section is built when first shown (or reached), and then shows exactly
    // what a card built whole from the start shows after the same reports and settings.
    void freeSection_builtWhenFirstShown_showsWhatWasPushedBefore()
    {
        // A fixed time for both cards, so nothing that depends on the clock can make them differ.
        const auto clock = [] { return qint64(1000); };
        // The same sequence goes to both cards. It mixes creating rows, reports, a narrower range,
        // disabling and hiding, so a card that builds late has to end up with the combined result
        // and not just the last call.
        const auto push = [](rigvane::MotionTestCard &card) {
            card.setActuatorCount(3, 1);
            card.ensureAxisRow(0, 100, {{0, 70}});
            card.ensureAxisRow(1, 100, {});
            card.ensureAxisRow(2, 100, {{2, 99}});
            card.updateAxisRows({{0, 40}, {1, 93}}, true);
            card.fitAxisRanges(80);
            card.setAxisRowsEnabled(false);
            // Actuator 7 has no row, and a report must not create one: the keys expected below are
            // 0 to 3.
            card.updateAxisRows({{2, 12}, {7, 30}}, true);
            card.showAxisRows(2);
            // A row first asked for after the rows were disabled and filtered; its enabled and
            // hidden flags are compared with the twin's as well.
            card.ensureAxisRow(3, 80, {});
            // Row 1 already exists, so the new range and the position 10 must not replace what it
            // has.
            card.ensureAxisRow(1, 300, {{1, 10}});
        };
        rigvane::MotionTestCard built(nullptr, clock);
        // Reaching for the section builds it, so this card takes every call in push() with real
        // rows in place.
        built.freeSection();
        push(built);

        rigvane::MotionTestCard lazy(nullptr, clock);
        const int rowsBefore = int(lazy.findChildren<cadrel::SliderRow *>().size());
        push(lazy);
        QVERIFY(!lazy.isFreeSectionBuilt());
        // The unchanged slider count shows that push() was stored and built nothing.
        QCOMPARE(lazy.findChildren<cadrel::SliderRow *>().size(), rowsBefore);
        // Attached before the section is built, so a signal sent while the stored selection is
        // restored would be counted as well.
        QSignalSpy chosen(&lazy, &rigvane::MotionTestCard::actuatorChosen);

        // Both cards get the same sections, size and exposure, because their pictures are compared
        // further down.
        for (rigvane::MotionTestCard *card : {&built, &lazy}) {
            card->showSections(true, true, false, false);
            card->resize(640, 900);
            card->show();
            QVERIFY(QTest::qWaitForWindowExposed(card));
        }
        QVERIFY(lazy.isFreeSectionShown());
        QCOMPARE(lazy.actuatorSelector()->items(), built.actuatorSelector()->items());
        // The selection comes from showAxisRows(2), which replaced the 1 given to
        // setActuatorCount().
        QCOMPARE(lazy.actuatorSelector()->currentIndex(), 2);
        const auto rows = lazy.axisRows();
        const auto twins = built.axisRows();
        QCOMPARE(rows.keys(), twins.keys());
        QCOMPARE(rows.keys(), (QList<int>{0, 1, 2, 3}));
        for (int actuator : rows.keys()) {
            // value() returns a temporary; binding it to a const reference keeps it alive to the
            // end of the loop body.
            const rigvane::MotionTestCard::AxisRow &row = rows.value(actuator);
            const rigvane::MotionTestCard::AxisRow &twin = twins.value(actuator);
            QCOMPARE(row.slider->value(), twin.slider->value());
            QCOMPARE(row.slider->slider()->minimum(), twin.slider->slider()->minimum());
            QCOMPARE(row.slider->slider()->maximum(), twin.slider->slider()->maximum());
            QCOMPARE(row.slider->isEnabled(), twin.slider->isEnabled());
            QCOMPARE(row.slider->isHidden(), twin.slider->isHidden());
            QCOMPARE(row.positionLabel->text(), twin.positionLabel->text());
        }
        // Row 1 was reported at 93. Narrowing the range with fitAxisRanges(80) brought the slider
        // down to 75, and the later 10 was ignored.
        QCOMPARE(rows.value(1).slider->value(), 75);
        // The label holds the latest report, 12, and not the 99 the row was created with. It is
        // kept up to date even though the slider is hidden.
        QCOMPARE(rows.value(2).positionLabel->text(), QStringLiteral("12 mm"));
        QVERIFY(rows.value(2).slider->isHidden());
        // Catches differences the loop does not ask about, such as spacing, order or style.
        QCOMPARE(lazy.grab().toImage(), built.grab().toImage());

        lazy.actuatorSelector()->setCurrentIndex(3, false);
        // Exactly one signal, from the line above: building the section and restoring its
        // selection must not look like a choice by the user.
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.first().first().toInt(), 3);
    }

    void countdown_dofTestInSeconds()
    {
        PageRig rig;
        if (!rig.open())
            QSKIP("no pseudo-terminal for the board");
        rig.makePage();
        QVERIFY(rig.alive());
        // Has to be set before the click, since the countdown is checked against the duration the
        // test was started with.
        rig.test()->durationRow()->setValue(30);
        rig.test()->runButton()->click();
        QVERIFY(rig.controller->isTestRunning());
        // The timer drives the countdown, so without it the text would stay at its first value.
        QVERIFY(rig.page->refreshTimer()->isActive());
        rigvane::MotionRunButton *run = rig.test()->runButton();
        QCOMPARE(run->text(), QStringLiteral("Running · 30s"));
        QCOMPARE(rig.test()->hintLabel()->text(),
                 QStringLiteral("Running Pitch at 30% travel — Release aborts"));
        // 30 s less 10.4 s leaves 19.6 s, shown as 20s.
        rig.nowMs += 10400;
        rig.tick();
        QCOMPARE(run->text(), QStringLiteral("Running · 20s"));
        rig.nowMs += 25000;   // past the end while the board still runs it
        rig.tick();
        // 35.4 s have now passed, more than the 30 s asked for. The rest stops at 0 and the fill
        // at 1.0, and neither runs on while the board is still busy.
        QCOMPARE(run->text(), QStringLiteral("Running · 0s"));
        QCOMPARE(run->progress, 1.0);
    }

    // The test lasts 5 minutes, or 300 s. From 120 s left upwards the text gives minutes rounded
    // up: 241 s is just over 4 and reads "5 min", 240 s reads "4 min". Below 120 s it changes to
    // seconds, so the rows sit on both sides of each step.
    void countdown_fullTestInMinutes_data()
    {
        QTest::addColumn<int>("elapsedS");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << 0 << "Running · 5 min";
        QTest::newRow("241 s left") << 59 << "Running · 5 min";
        QTest::newRow("240 s left") << 60 << "Running · 4 min";
        QTest::newRow("181 s left") << 119 << "Running · 4 min";
        QTest::newRow("180 s left") << 120 << "Running · 3 min";
        QTest::newRow("121 s left") << 179 << "Running · 3 min";
        QTest::newRow("120 s left") << 180 << "Running · 2 min";
        QTest::newRow("119 s left") << 181 << "Running · 119s";
    }
    void countdown_fullTestInMinutes()
    {
        QFETCH(int, elapsedS);
        QFETCH(QString, text);
        PageRig rig;
        if (!rig.open())
            QSKIP("no pseudo-terminal for the board");
        rig.makePage();
        QVERIFY(rig.alive());
        // The total time is left at its first value of 5 minutes, which the table relies on.
        rig.chooseTarget(QStringLiteral("Full system"));
        rig.test()->runButton()->click();
        QVERIFY(rig.controller->isTestRunning());
        // Widened before multiplying, to match the millisecond clock.
        rig.nowMs += qint64(elapsedS) * 1000;
        rig.tick();
        QCOMPARE(rig.test()->runButton()->text(), text);
        QCOMPARE(rig.test()->hintLabel()->text(),
                 QStringLiteral("Running the full system test — Release aborts"));
    }

    void buzzAndHaptics_startShortTests()
    {
        PageRig rig;
        if (!rig.open())
            QSKIP("no pseudo-terminal for the board");
        rig.makePage();
        // Buzzing needs a board that is heard, so the button is disabled while offline.
        QVERIFY(!rig.settings()->positionRows().at(1).buzz->isEnabled());
        QVERIFY(rig.alive());
        QPushButton *buzz = rig.settings()->positionRows().at(1).buzz;
        QVERIFY(buzz->isEnabled());
        buzz->click();
        QVERIFY(rig.controller->isTestRunning());
        // The row's index is 1, but the log counts actuators from 1, hence "actuator 2".
        QVERIFY(rig.newestLogText().endsWith(QStringLiteral("Buzzing actuator 2")));
        QCOMPARE(rig.test()->runButton()->text(), QStringLiteral("Running · 2s"));
        // Locked for as long as the test it started is running.
        QVERIFY(!buzz->isEnabled());

        // A second test while one runs is refused: no clock, the reason in the log.
        rig.test()->presetButtons().at(3)->click();   // Impact
        // The preset still fills its sliders while the running test keeps a new one from starting.
        QCOMPARE(rig.test()->amplitudeRow()->value(), 40);
        QCOMPARE(rig.test()->frequencyRow()->value(), 8);
        rig.page->show();
        rig.chooseTarget(QStringLiteral("Haptics"));
        // The amplitude slider counts tenths of a millimetre, so its 40 reads as 4.0 mm; the
        // frequency is shown as it stands.
        QCOMPARE(rig.test()->hintLabel()->text(),
                 QStringLiteral("Running haptics: 4.0 mm at 8 Hz — Release aborts"));
        rig.page->onTestClicked();
        QVERIFY2(rig.newestLogText().contains(QStringLiteral("●! Test already running")),
                 qPrintable(rig.newestLogText()));
    }

    void runButton_fillNeverPassesItsWidth()
    {
        // The button is painted alone, without page or controller, since only its drawing is under
        // test.
        rigvane::MotionRunButton button(QStringLiteral("Run"));
        button.resize(200, 48);
        // Far above the valid end of 1.0, so an unclamped fill would be three times the button's
        // width.
        button.progress = 3.0;
        // Both pictures start fully transparent, so a pixel differs only through what the button
        // paints.
        QImage image(button.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        button.render(&image);
        QImage half(button.size(), QImage::Format_ARGB32);
        half.fill(Qt::transparent);
        button.progress = 0.5;
        button.render(&half);
        // The far right column is filled when full, and the half fill stops at the middle.
        QVERIFY(image.pixelColor(195, 24) != half.pixelColor(195, 24));
        // At 200 pixels wide the half fill ends at x = 100. So x = 60 is filled in both pictures
        // and x = 195 in the full one alone; y = 24 is the middle of the height.
        QVERIFY(half.pixelColor(60, 24) == image.pixelColor(60, 24));
    }

    void stroke_movesParkAtMidStroke_data()
    {
        QTest::addColumn<int>("park");
        QTest::addColumn<int>("stroke");
        QTest::addColumn<int>("parkAfter");
        QTest::addColumn<int>("travelMax");
        // The starting stroke is 150, so a park of 75 is mid-stroke and moves to the new middle:
        // 100 for 200, 30 for 60. A park of 60 stays put on 200, but on a stroke of 60 it is cut
        // to 55. The travel's maximum is 10 below the stroke.
        QTest::newRow("150 to 200, park at mid") << 75 << 200 << 100 << 190;
        QTest::newRow("150 to 200, park elsewhere") << 60 << 200 << 60 << 190;
        QTest::newRow("150 to 60, park at mid") << 75 << 60 << 30 << 50;
        QTest::newRow("150 to 60, park clamped") << 60 << 60 << 55 << 50;
    }
    void stroke_movesParkAtMidStroke()
    {
        QFETCH(int, park);
        QFETCH(int, stroke);
        QFETCH(int, parkAfter);
        QFETCH(int, travelMax);
        PageRig rig;
        rig.makePage();
        rigvane::MotionSettingsCard *s = rig.settings();
        // The whole table assumes this starting stroke; with another one, 75 would not be the
        // middle.
        QCOMPARE(s->strokeRow()->value(), 150);
        // 140 is the most a 150 stroke allows (150 - 10). It survives the longer stroke and is cut
        // to 50 by the short one.
        s->travelRow()->setValue(140);
        s->parkRow()->setValue(park);
        // Has to come last, because it is this change that moves the park and limits the travel.
        // It only edits the card: the stored stroke is still 150, so the marker for a park of 100
        // is expected at 100 / 150, about 0.67.
        s->strokeRow()->setValue(stroke);
        QCOMPARE(s->parkRow()->value(), parkAfter);
        QCOMPARE(s->travelRow()->slider()->maximum(), travelMax);
        QCOMPARE(s->travelRow()->value(), std::min(140, travelMax));
        QVERIFY(s->saveButton()->isEnabled());
        // The wording for an offline page; with a board connected the label reads "Unsaved
        // changes" instead.
        QCOMPARE(s->unsavedLabel()->text(), QStringLiteral("Unsaved — applies on connect"));
        // The park marker follows the edited park on the stored stroke.
        QCOMPARE(rig.page->actuatorsCard()->bars().first().meter->marker(),
                 std::min(1.0, parkAfter / 150.0));
    }

    // A stored time longer than the slider can show must be noticed: the page displays 120 for a
    // stored 200, and since the two differ, saving has to be offered before the user has touched
    // anything.
    void sleep_longStoredTimeCountsAsUnsaved()
    {
        PageRig rig;
        {
            // The inner block destroys this QSettings object, which writes its values out, before
            // the controller reads the store.
            QSettings store(QStringLiteral("Quennel"), QStringLiteral("MotionSystem"));
            store.setValue(QStringLiteral("sleepEnabled"), true);
            store.setValue(QStringLiteral("sleepSeconds"), 200);
        }
        // The controller was made along with the rig, before the values were written, so it has to
        // load them again.
        rig.controller->loadSettings();
        QCOMPARE(rig.controller->settings().sleepSeconds, 200);
        rig.makePage();
        rigvane::MotionSettingsCard *s = rig.settings();
        // The controller keeps the full 200; it is the slider that stops at 120.
        QCOMPARE(s->sleepRow()->value(), 120);
        QVERIFY(s->saveButton()->isEnabled());
        QCOMPARE(s->sleepNote()->text(), QStringLiteral("Save to apply"));

        // Off in the controls while on in the store: dirty at once.
        s->showSettings(rig.controller->settings());
        s->sleepToggle()->click();
        QVERIFY(!s->sleepToggle()->isChecked());
        // The time is locked while sleep is off, as it would have no effect.
        QVERIFY(!s->sleepRow()->isEnabled());
        QVERIFY(s->revertButton()->isEnabled());
        s->revertButton()->click();
        // Reverting puts the stored state back, and the store still has sleep on.
        QVERIFY(s->sleepToggle()->isChecked());
        QCOMPARE(rig.toast(), QStringLiteral("Changes reverted"));
    }

    // The slots must stay a permutation of 0 to 5, since no two actuators can share a position.
    // Choosing a taken one therefore hands the old position to the actuator that held it.
    void positions_choosingTakenPositionSwaps()
    {
        PageRig rig;
        rig.makePage();
        rigvane::MotionSettingsCard *s = rig.settings();
        QVERIFY(!s->saveButton()->isEnabled());
        QComboBox *first = s->positionRows().first().combo;
        // QComboBox sends activated() for a choice made by the user and not for setCurrentIndex(),
        // so the signal is emitted here. findData() turns the slot number into the item's index.
        emit first->activated(first->findData(2));
        // Actuator 0 takes slot 2, and actuator 2, which held it, gets slot 0. The other four are
        // untouched.
        QCOMPARE(s->workingActuatorSlots(), (std::array<int, 6> {2, 1, 0, 3, 4, 5}));
        QCOMPARE(s->positionRows().at(2).combo->currentData().toInt(), 0);
        QCOMPARE(s->positionsNote()->text(), QStringLiteral("Save to apply the new positions"));
        QVERIFY(s->saveButton()->isEnabled());
        rig.page->onSaveSettings();
        QCOMPARE(rig.controller->settings().actuatorSlots, (std::array<int, 6> {2, 1, 0, 3, 4, 5}));
        QCOMPARE(s->positionsNote()->text(), QStringLiteral("Sent to the controller on connect"));
        // After the save the bar's caption names the new position too. Matching up to the closing
        // tag makes sure "RL" ends the styled part.
        QVERIFY(rig.page->actuatorsCard()->bars().first().nameLabel->text().contains(
            QStringLiteral(">RL</span>")));
    }

    void save_disconnectedAppliesOnConnect()
    {
        PageRig rig;
        if (!rig.open())
            QSKIP("no pseudo-terminal for the board");
        rig.makePage();
        rig.settings()->strokeRow()->setValue(200);
        // Nothing is connected yet, so the save can go only to the store, and the messages have to
        // say that it is applied later.
        rig.settings()->saveButton()->click();
        QVERIFY(rig.newestLogText().endsWith(QStringLiteral("Settings saved — will apply on connect")));
        QCOMPARE(rig.toast(), QStringLiteral("Saved — applies on connect"));
        QCOMPARE(rig.settings()->unsavedLabel()->text(), QStringLiteral("All changes saved"));
        QVERIFY(!rig.settings()->saveButton()->isEnabled());
        // Read through a fresh QSettings object, so the value is known to have reached the store
        // and not just the controller's memory.
        QCOMPARE(QSettings(QStringLiteral("Quennel"), QStringLiteral("MotionSystem"))
                     .value(QStringLiteral("strokeMm")).toInt(), 200);

        QVERIFY(rig.alive());
        // The stroke was saved before the port was open, so this frame shows that connecting sends
        // the stored settings; it must carry 200 as its one number.
        QVERIFY(rig.board.waitForFrames('S', 1));
        QCOMPARE(rig.board.frames('S').last().numbers, QList<int> {200});
        rig.settings()->intensityRow()->setValue(50);
        // With a board connected the label no longer speaks of applying on connect.
        QCOMPARE(rig.settings()->unsavedLabel()->text(), QStringLiteral("Unsaved changes"));
        rig.page->onSaveSettings();
        QCOMPARE(rig.toast(), QStringLiteral("Saved to controller"));
        QVERIFY(rig.newestLogText().endsWith(QStringLiteral("Settings saved & applied")));
    }

    void liveView_reportMovesBarsAndFreeSliders()
    {
        PageRig rig;
        if (!rig.open())
            QSKIP("no pseudo-terminal for the board");
        rig.makePage();
        // Fetched again at each use, because a change of platform replaces the bars.
        const auto bars = [&] { return rig.page->actuatorsCard()->bars(); };
        // Before the first report the value is a dash and the meter is empty, so an unknown
        // position does not look like one of 0 mm. The park marker needs no report.
        QCOMPARE(bars().first().valueLabel->text(), QStringLiteral("—"));
        QCOMPARE(bars().first().meter->value(), 0.0);
        QCOMPARE(bars().first().meter->marker(), 0.5);   // park 75 of 150

        QVERIFY(rig.alive());
        // Taken once and used to the end: unlike the bars, these rows survive the switch to two
        // actuators and are merely hidden.
        const auto rows = rig.test()->axisRows();
        QCOMPARE(rows.size(), 6);
        cadrel::SliderRow *held = rows.value(1).slider;
        rig.nowMs += 5000;
        held->setValue(40);   // the user's move
        QVERIFY(rig.board.waitForFrames('M', 1) || !rig.board.frames().isEmpty());
        rig.nowMs += 1000;
        // Counted before sending, so that settle() waits for this report and cannot be satisfied
        // by an earlier one.
        int reports = int(rig.log->of("positions").size());
        QVERIFY(rig.board.sendPositions({90, 60, 30, 75, 75, 75}));
        QVERIFY(rig.settle("positions", reports + 1));
        QCOMPARE(bars().at(0).valueLabel->text(), QStringLiteral("90 mm"));
        // 90 mm on a stroke of 150 is 0.6 of the bar.
        QCOMPARE(bars().at(0).meter->value(), 0.6);
        QCOMPARE(bars().at(0).meter->color(), cadrel::Tokens::inverse);
        QCOMPARE(rows.value(0).slider->value(), 90);
        // The label follows the report even while its slider is held where the user put it.
        QCOMPARE(rows.value(1).positionLabel->text(), QStringLiteral("60 mm"));
        QCOMPARE(held->value(), 40);   // moved 1 s ago: left alone

        // 1.6 s have now passed since the user's move. At 1 s the slider was still left alone; by
        // now it follows the board again and takes the reported 61.
        rig.nowMs += 600;
        reports = int(rig.log->of("positions").size());
        QVERIFY(rig.board.sendPositions({90, 61, 30, 75, 75, 75}));
        QVERIFY(rig.settle("positions", reports + 1));
        QCOMPARE(held->value(), 61);

        // Two actuators: actuator 5's report reaches only its hidden slider.
        rig.page->setPlatformDof(2);
        // With two bars left, the six positions of the next report must not be used to index past
        // them.
        QCOMPARE(bars().size(), 2);
        reports = int(rig.log->of("positions").size());
        QVERIFY(rig.board.sendPositions({80, 70, 30, 75, 75, 33}));
        QVERIFY(rig.settle("positions", reports + 1));
        QCOMPARE(bars().at(1).valueLabel->text(), QStringLiteral("70 mm"));
        QCOMPARE(rows.value(5).positionLabel->text(), QStringLiteral("33 mm"));
        QVERIFY(rows.value(5).slider->isHidden());
        QVERIFY(bars().at(0).nameLabel->text().contains(QStringLiteral(">CH1</span>")));
    }

    void log_coloursRows_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        using T = cadrel::Tokens;
        QTest::newRow("bang") << "! Select a serial port first" << T::red;
        // The text also contains "Homing", which alone would be amber. Red has to win, so the
        // words for a failure are looked for first.
        QTest::newRow("fail before homing") << "Homing step fail" << T::red;
        QTest::newRow("failsafe by substring") << "Board failsafe active" << T::red;
        // Upper case must match as well as lower case.
        QTest::newRow("error") << "Parser ERROR" << T::red;
        QTest::newRow("saved") << "Settings saved & applied" << T::green;
        QTest::newRow("started") << "Web panel started at http://x" << T::green;
        QTest::newRow("homing") << "Homing requested" << T::amber;
        QTest::newRow("released") << "Motors released" << T::amber;
        QTest::newRow("plain") << "Buzzing actuator 2" << T::faint;
    }
    void log_coloursRows()
    {
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        // The rule is checked by itself and then through a card, so a failure tells a wrong choice
        // of colour from a wrong way of drawing it.
        QCOMPARE(rigvane::MotionLogCard::rowColor(text), colour);
        rigvane::MotionLogCard card;
        card.appendLog(text);
        QCOMPARE(bulletColour(card.view()), colour);
    }

    void log_escapesTrimsAndClears()
    {
        rigvane::MotionLogCard card;
        // The view starts hidden, yet the rows below are still added to its document and counted.
        QVERIFY(card.view()->isHidden());
        // The message must be escaped, or the view would take the tags as formatting and they
        // would vanish from its plain text.
        card.appendLog(QStringLiteral("<b>bold</b> & <i>x</i>"));
        QVERIFY(card.view()->toPlainText().contains(QStringLiteral("<b>bold</b> & <i>x</i>")));
        // With the first message this makes 301 rows, one more than the card keeps. The oldest,
        // the bold one, is dropped and "row 2" becomes the last.
        for (int i = 2; i <= 301; ++i)
            card.appendLog(QStringLiteral("row %1").arg(i));
        QCOMPARE(card.count(), 300);
        QCOMPARE(card.countPill()->text(), QStringLiteral("300"));
        // Each entry is one table, so the document has to be trimmed along with the counter.
        QCOMPARE(card.view()->document()->rootFrame()->childFrames().size(), 300);
        const QString plain = card.view()->toPlainText();
        QVERIFY(!plain.contains(QStringLiteral("bold")));
        // The newline is part of the search, since "row 2" alone would also match "row 20" or "row
        // 200".
        QVERIFY(plain.contains(QStringLiteral("row 2\n")));
        QVERIFY(newestRow(card.view()).endsWith(QStringLiteral("row 301")));
        // One more row pushes out exactly one, and now "row 2" is the oldest.
        card.appendLog(QStringLiteral("row 302"));
        QVERIFY(!card.view()->toPlainText().contains(QStringLiteral("row 2\n")));

        card.showButton()->click();
        QVERIFY(!card.view()->isHidden());
        QCOMPARE(card.showButton()->text(), QStringLiteral("Hide"));
        card.clearButton()->click();
        QCOMPARE(card.count(), 0);
        QCOMPARE(card.countPill()->text(), QStringLiteral("0"));
        QVERIFY(card.view()->toPlainText().trimmed().isEmpty());
    }

    void layout_noOverlapAtWindowWidth_data()
    {
        QTest::addColumn<int>("dof");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("captionsOnOneLine");
        // Six bars are too narrow for "A5 YAW" at this width; two and four are not.
        QTest::newRow("5, free with six sliders") << 5 << "Free" << false;
        QTest::newRow("2, haptics") << 2 << "Haptics" << true;
        QTest::newRow("3, full system") << 3 << "Full system" << true;
    }
    void layout_noOverlapAtWindowWidth()
    {
        QFETCH(int, dof);
        QFETCH(QString, target);
        QFETCH(bool, captionsOnOneLine);
        PageRig rig;
        rig.makePage();
        rig.page->setPlatformDof(dof);
        rig.page->show();
        rig.chooseTarget(target);
        // Opens the log so that its view takes part in the layout being checked.
        rig.logCard()->showButton()->click();
        // The page's width in the window's scroll area at 1280 x 720.
        rig.page->resize(960, rig.page->heightForWidth(960) > 0 ? rig.page->heightForWidth(960)
                                                                : rig.page->sizeHint().height());
        // The rows and bars of earlier platforms go with the deferred deletes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Lets pending layout work finish once the old widgets are gone, so the geometry measured
        // next is the final one.
        QCoreApplication::processEvents();
        const QStringList problems = cadreltest::overlapProblems(rig.page.get());
        // Setting this variable saves a picture of each row. It comes before the check so that a
        // failing layout leaves its picture too, and the DOF in the name, as in "-5.png", keeps
        // the rows from overwriting each other.
        if (!qEnvironmentVariableIsEmpty("MOTION_PAGE_GRAB"))
            rig.page->grab().save(QString::fromLocal8Bit(qgetenv("MOTION_PAGE_GRAB"))
                                  + QStringLiteral("-%1.png").arg(dof));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        // Every test target's label fits its segment ("Full system" among eight with 5 DOF).
        const cadrel::Segmented *targets = rig.page->testCard()->targetSelector();
        // The comparison means something only if the selector draws its labels in this font, so a
        // change there has to be repeated here.
        const QFontMetricsF targetMetrics(cadrel::font(14, 600));
        for (int i = 0; i < targets->count(); ++i)
            QVERIFY2(targets->segmentRect(i).width() >= targetMetrics.horizontalAdvance(targets->items().at(i)),
                     qPrintable(targets->items().at(i)));
        const auto bars = rig.page->actuatorsCard()->bars();
        const int lineSpacing = bars.first().nameLabel->fontMetrics().lineSpacing();
        for (const auto &bar : bars) {
            // All captions get the same height, even if only one of them has to wrap, so the bars
            // beneath stay aligned.
            QCOMPARE(bar.nameLabel->height(), bars.first().nameLabel->height());
            // Less than two line spacings means that the caption sits on one line.
            QCOMPARE(bar.nameLabel->height() < 2 * lineSpacing, captionsOnOneLine);
        }
    }

    void webToggle_startsPanelShowsCodeAndStops()
    {
        PageRig rig;
        rig.makePage();
        cadreltest::ModalAnswerer answerer;
        // Has to be set up before the click: the dialog is modal and holds up click() until
        // something closes it.
        answerer.reject();
        QPushButton *web = rig.card()->webButton();
        web->click();
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.last().className, QStringLiteral("rigvane::MotionWebDialog"));
        // Rejecting the dialog closes the dialog only. The panel goes on listening and the button
        // stays checked.
        QVERIFY(web->isChecked());
        QVERIFY(rig.page->webPanel()->isListening());
        const QString url = rig.page->webPanel()->url();
        QLabel *link = rig.card()->webLinkLabel();
        QCOMPARE(link->text(), QStringLiteral("Web panel running at %1").arg(url));
        QVERIFY(!link->isHidden());
        QVERIFY(rig.newestLogText().endsWith(QStringLiteral("Web panel started at %1").arg(url)));

        // A click on the link shows the code again, while the panel listens.
        answerer.reject();
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        // The filter is called directly with a made-up release; returning true means that it
        // consumed the click.
        QVERIFY(rig.page->eventFilter(link, &release));
        QCOMPARE(answerer.seen().size(), 2);

        // The second click unchecks the button and stops the panel. The link is emptied as well as
        // hidden, so no dead address stays behind.
        web->click();
        QVERIFY(!rig.page->webPanel()->isListening());
        QVERIFY(link->isHidden());
        QVERIFY(link->text().isEmpty());
        QVERIFY(rig.newestLogText().endsWith(QStringLiteral("Web panel stopped")));
    }

    void webToggle_allPortsTaken_unchecksAndSaysSo()
    {
        // Holds all ten ports from 8090 to 8099 until the end of the test, so the panel finds none
        // free. Destroying a server would release its port.
        std::vector<std::unique_ptr<QTcpServer>> taken;
        for (quint16 port = 8090; port < 8100; ++port) {
            taken.push_back(std::make_unique<QTcpServer>());
            // A port held by another program would spoil the set-up, so the test is skipped.
            if (!taken.back()->listen(QHostAddress::Any, port))
                QSKIP("a web panel port is in use outside this test");
        }
        PageRig rig;
        rig.makePage();
        QPushButton *web = rig.card()->webButton();
        web->click();
        // The click checked the button; with no panel running it has to be unchecked again.
        QVERIFY(!web->isChecked());
        QLabel *link = rig.card()->webLinkLabel();
        // The label used for the link doubles as the place for the error, so it is shown here
        // although there is nothing to open.
        QVERIFY(!link->isHidden());
        QCOMPARE(link->text(), QStringLiteral("Web panel failed to start (ports 8090-8099 all in use)"));
        QVERIFY(link->styleSheet().contains(cadrel::colorName(cadrel::Tokens::redText)));
        QVERIFY(rig.newestLogText().endsWith(
            QStringLiteral("! Web panel failed to start (ports 8090-8099 in use)")));

        // Not listening: a click on the link opens nothing and is not consumed.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        // Returning false leaves the event to the label, and no dialog appears. None is prepared
        // for here, so one that opened would hold up the test.
        QVERIFY(!rig.page->eventFilter(link, &release));
    }
};

// The class is declared in a source file, not in a header, so the moc output for its Q_OBJECT has
// to be included at the end.
CADREL_TEST_MAIN(TestMotionSystemWidget)
#include "tst_motionsystemwidget.moc"
