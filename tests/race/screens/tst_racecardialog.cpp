/*
 * Builds the race car dialog on a rig of scripted stations, uses it as an operator would, and
 * compares both what it shows and what reaches the stations. Apart from the check of the text
 * helpers, a test starts stations, plants the states and replies it needs, opens the dialog and
 * clicks. Requests and answers travel asynchronously, so received events and answered values are
 * waited for, while text the dialog sets by itself is compared straight after the click. Widgets
 * are found by object name, so a rename in the dialog has to be repeated here. A planted state or
 * reply must be in place before the step that reads it.
 */
#include "racepagerig.h"

#include "layoutprobe.h"
#include "testmain.h"
#include "testtheme.h"

#include "cadrelui/components/pill.h"
#include "cadrelui/components/toast.h"
#include "cadrelui/components/toggle.h"
#include "cadrelui/dialogchrome.h"
#include "cadrelui/theme/theme.h"
#include "race/screens/racecardialog.h"
#include "race/screens/racecartexts.h"
#include "race/screens/racecontrolpage.h"
#include "race/screens/raceview.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QLayout>
#include <QSignalSpy>

#include <functional>

using cadreltest::RaceManagerRig;
using rigvane::RaceCarDialog;
namespace race = rigvane::race;
namespace sp = rigvane::stationprotocol;

namespace {

// The number given to id() is also the station's index in the rig: a state set with setState(0,
// ...) belongs to S0. Both strings are built before main() runs, so id() has to work without an
// application object.
const QString S0 = RaceManagerRig::id(0);
const QString S1 = RaceManagerRig::id(1);

// Starts from the rig's default car state and overrides single keys, so a test names just the
// fields it is about. Inserting an existing key replaces its value. The result is a whole state: a
// key given in an earlier call falls back to its default unless it is repeated.
QJsonObject car(std::initializer_list<QPair<QString, QJsonValue>> extra = {})
{
    QJsonObject state = RaceManagerRig::carState();
    for (const auto &entry : extra)
        state.insert(entry.first, entry.second);
    return state;
}

QString text(const RaceCarDialog &dialog, const char *name)
{
    auto *label = dialog.findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<none>");
}

// The button names are the same in every stepper, so the row is looked up first and the button
// only inside it. Callers click the result directly, so the stepper must exist. A negative
// direction means minus, anything else plus.
QPushButton *step(const RaceCarDialog &dialog, const char *stepper, int direction)
{
    auto *row = dialog.findChild<QWidget *>(QLatin1String(stepper));
    return row ? row->findChild<QPushButton *>(direction < 0 ? "stepMinus" : "stepPlus") : nullptr;
}

// Takes the first label found inside the stepper as its value. A caption label placed ahead of the
// value in that row would be read instead.
QString stepValue(const RaceCarDialog &dialog, const char *stepper)
{
    auto *row = dialog.findChild<QWidget *>(QLatin1String(stepper));
    auto *value = row ? row->findChild<QLabel *>() : nullptr;
    return value ? value->text() : QStringLiteral("<none>");
}

// Looks among the window's direct children only, so a toast deeper in the widget tree does not
// count. The empty name matches a toast of whatever object name. An empty result stands for no
// toast.
QString toastText(QWidget *window)
{
    auto *toast = window->findChild<cadrel::Toast *>(QString(), Qt::FindDirectChildrenOnly);
    return toast ? toast->text() : QString();
}

// The pick row's buttons that are still on screen; replaced ones wait for deletion hidden.
QStringList pickButtons(const RaceCarDialog &dialog)
{
    QStringList numbers;
    for (QPushButton *button : dialog.findChildren<QPushButton *>("pickTransponder")) {
        // isHidden() reports the button's own hidden flag. isVisible() would be false for every
        // button here, because most tests never show the dialog itself.
        if (!button->isHidden())
            numbers << button->text();
    }
    return numbers;
}

// Returns the first caption that is not hidden, since replaced captions can still be children of
// the dialog. Gives an empty string when there is none.
QString pickCaption(const RaceCarDialog &dialog)
{
    for (QLabel *label : dialog.findChildren<QLabel *>("pickCaption")) {
        if (!label->isHidden())
            return label->text();
    }
    return QString();
}

} // namespace

// The race car dialog against race control and the race manager with scripted stations.
class TestRaceCarDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        cadreltest::installTestTheme();
    }

    // Qt Test runs init() and cleanup() around each data row, not once per test function, so every
    // row gets its own stations, race control and race manager.
    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
        m_rig = std::make_unique<cadreltest::RacePageRig>();
    }

    // Runs after the test function has returned, so dialogs on its stack are already destroyed
    // when the race control and manager they point to go away.
    void cleanup() { m_rig.reset(); }

    // One double column serves three formatters; the car and gear rows are cast to int in texts().
    // Car numbers are the zero-based index plus one, padded to two digits but not cut: 0 gives
    // "01", 122 gives "123".
    void texts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("car 0") << "car" << 0.0 << "01";
        QTest::newRow("car 11") << "car" << 11.0 << "12";
        QTest::newRow("car 122") << "car" << 122.0 << "123";
        QTest::newRow("gear reverse") << "gear" << -1.0 << "R";
        QTest::newRow("gear neutral") << "gear" << 0.0 << "N";
        QTest::newRow("gear 3") << "gear" << 3.0 << "3";
        // Steering is shown as a side letter and a percentage. Below 0.05 to either side it counts
        // as centred, so -0.049 gives "0" without a letter, while exactly 0.05 already gives "R5".
        QTest::newRow("steering near centre") << "steering" << -0.049 << "0";
        QTest::newRow("steering left") << "steering" << -0.35 << "L35";
        QTest::newRow("steering full right") << "steering" << 1.0 << "R100";
        QTest::newRow("steering at the threshold") << "steering" << 0.05 << "R5";
        // -0.125 is exact in binary, so the percentage is a true half, 12.5. It goes away from
        // zero to 13; rounding half to even would give L12.
        QTest::newRow("steering half rounds away") << "steering" << -0.125 << "L13";
    }

    void texts()
    {
        QFETCH(QString, kind);
        QFETCH(double, value);
        QFETCH(QString, expected);
        if (kind == QLatin1String("car"))
            QCOMPARE(rigvane::carNumberText(int(value)), expected);
        else if (kind == QLatin1String("gear"))
            QCOMPARE(rigvane::gearText(int(value)), expected);
        else
            QCOMPARE(rigvane::steeringText(value), expected);
    }

    void unknownStation_closesWithoutEverShowing()
    {
        QVERIFY(startOnline(1));
        // Allocated on the heap because the delete-on-close flag set below destroys the object
        // itself, which must not happen to one on the stack. The QPointer turns null when it is
        // gone.
        auto *dialog = new RaceCarDialog(control(), manager(), QStringLiteral("gone0000"), 0);
        QPointer<RaceCarDialog> guard(dialog);
        // The number comes from the index passed in, the name from the station. With no such
        // station the title ends after the separator, and the header's second label is empty and
        // hidden.
        QCOMPARE(dialog->windowTitle(), QStringLiteral("01 · "));
        const QList<QLabel *> header = dialog->findChild<QWidget *>("cadrelDialogHeader")->findChildren<QLabel *>();
        QCOMPARE(header.size(), 2);
        QVERIFY(header.at(1)->text().isEmpty());
        QVERIFY(header.at(1)->isHidden());
        QCOMPARE(dialog->result(), int(QDialog::Rejected));

        // The opener marks it delete-on-close and opens it: it never shows, and goes away.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        QVERIFY(!dialog->isVisible());
        // The deletion may need the event loop, so the guard is polled while events run instead of
        // being checked once.
        QTRY_VERIFY(guard.isNull());
    }

    void forgottenStation_closesAndCommitsOnce()
    {
        QVERIFY(startOnline(2));
        RaceCarDialog dialog(control(), manager(), S1, 1);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("02 · Bay 1"));
        QSignalSpy finished(&dialog, &QDialog::finished);
        control()->removeStation(S1);
        // Called by hand so that the test does not depend on when the dialog refreshes itself.
        // This is the call that finds the station gone and closes the dialog.
        dialog.refresh();
        QVERIFY(!dialog.isVisible());
        // A refresh can still reach a dialog that has already closed. It must not finish a second
        // time, or whoever listens to finished() would handle the close twice.
        dialog.refresh();
        QCOMPARE(finished.count(), 1);
    }

    // The edits are filled when the dialog is built, name and driver from race control and the
    // number from the race manager. A refresh leaves them alone, otherwise it would overwrite what
    // the operator is typing.
    void identity_filledOnceAndCommitted()
    {
        QVERIFY(startOnline(2));
        control()->setDriver(S0, QStringLiteral("Ana"));
        manager()->setTransponder(S0, 12);
        RaceCarDialog dialog(control(), manager(), S0, 0);
        auto *name = dialog.findChild<QLineEdit *>("carName");
        auto *driver = dialog.findChild<QLineEdit *>("carDriver");
        auto *transponder = dialog.findChild<QLineEdit *>("carTransponder");
        QCOMPARE(name->text(), QStringLiteral("Bay 0"));
        QCOMPARE(driver->text(), QStringLiteral("Ana"));
        QCOMPARE(transponder->text(), QStringLiteral("12"));
        QCOMPARE(driver->placeholderText(), QStringLiteral("Who is driving"));
        QCOMPARE(transponder->placeholderText(), QStringLiteral("Number on the transponder"));
        QCOMPARE(name->maxLength(), 18);

        // A rename elsewhere shows neither in the title nor in the edit.
        control()->renameStation(S0, QStringLiteral("Elsewhere"));
        dialog.refresh();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("01 · Bay 0"));
        QCOMPARE(name->text(), QStringLiteral("Bay 0"));

        name->setText(QStringLiteral("  Red Fox "));
        // setText() does not emit editingFinished(), so the signal is sent by hand as if the
        // operator had left the field. The name is trimmed before it is stored: "  Red Fox "
        // becomes "Red Fox".
        emit name->editingFinished();
        QCOMPARE(control()->station(S0)->name, QStringLiteral("Red Fox"));
        // An empty name keeps the car's name; an empty driver removes the driver; an emptied
        // transponder field gives the number up on close.
        name->clear();
        driver->clear();
        transponder->clear();
        // No editingFinished() was sent for the three cleared fields, so it is the close that
        // commits them. Cancelling the dialog therefore still saves; a transponder of 0 means the
        // station has none.
        dialog.reject();
        QCOMPARE(control()->station(S0)->name, QStringLiteral("Red Fox"));
        QCOMPARE(control()->driverName(S0), QString());
        QCOMPARE(manager()->transponder(S0), 0);
    }

    void raceCombo_enabledWithTwoRacesAndMovesTheStation()
    {
        QVERIFY(startOnline(1));
        {
            RaceCarDialog dialog(control(), manager(), S0, 0);
            // With a single race there is nowhere to move the station, so the choice is disabled.
            // The inner scope ends this dialog before the second race is added, and the next one
            // is built with both.
            QVERIFY(!dialog.findChild<QComboBox *>("carRace")->isEnabled());
        }
        const QString second = manager()->addRace();
        RaceCarDialog dialog(control(), manager(), S0, 0);
        auto *combo = dialog.findChild<QComboBox *>("carRace");
        QVERIFY(combo->isEnabled());
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->currentIndex(), 0);
        combo->setCurrentIndex(1);
        // setCurrentIndex() does not emit activated(), the signal for a choice made by the user,
        // so the test sends it itself. The move is then read back from the manager as the id that
        // addRace() returned.
        emit combo->activated(1);
        QCOMPARE(manager()->raceOfStation(S0), second);
    }

    // The stepper moves by 5 and lands on multiples of 5: from 17, one step down gives 10 and one
    // up gives 20. No cap behaves like 100, so down gives 95, and reaching 100 from 95 switches
    // the cap off instead of sending a percentage.
    void fineTune_data()
    {
        QTest::addColumn<int>("cap"); // 0: no cap
        QTest::addColumn<int>("direction");
        QTest::addColumn<QJsonObject>("sent"); // empty: nothing sent
        const QJsonObject off {{"enabled", false}};
        auto capAt = [](int percent) { return QJsonObject {{"enabled", true}, {"percent", percent}}; };
        QTest::newRow("no cap, down") << 0 << -1 << capAt(95);
        QTest::newRow("no cap, up") << 0 << 1 << QJsonObject();
        QTest::newRow("10 %, down") << 10 << -1 << QJsonObject();
        QTest::newRow("95 %, up clears") << 95 << 1 << off;
        QTest::newRow("75 %, up") << 75 << 1 << capAt(80);
        QTest::newRow("17 %, down") << 17 << -1 << capAt(10);
        QTest::newRow("17 %, up") << 17 << 1 << capAt(20);
        // 10 is the lowest cap the stepper sets, but a station may hold a lower one. Limiting 5
        // minus 5 to that minimum would send 10 and let the car go faster on a step down, so
        // nothing is sent.
        QTest::newRow("5 %, down never raises the cap") << 5 << -1 << QJsonObject();
        QTest::newRow("5 %, up") << 5 << 1 << capAt(10);
    }

    void fineTune()
    {
        QFETCH(int, cap);
        QFETCH(int, direction);
        QFETCH(QJsonObject, sent);
        QVERIFY(startOnline(1));
        // A cap of 0 in the row becomes a state with speedCap false, which the stepper shows as
        // "Full".
        QVERIFY(m_rig->setState(0, car({{"speedCap", cap != 0}, {"speedCapPercent", cap}})));
        RaceCarDialog dialog(control(), manager(), S0, 0);
        QCOMPARE(stepValue(dialog, "capStepper"), cap == 0 ? QStringLiteral("Full") : QStringLiteral("%1%").arg(cap));
        step(dialog, "capStepper", direction)->click();
        const QString event(sp::SetLoungeSpeedCap);
        if (sent.isEmpty()) {
            // An event that should not come cannot be waited for. Settling gives one sent by
            // mistake the time to arrive before the list is checked for being empty.
            RaceManagerRig::settle();
            QVERIFY(m_rig->received(0, event).isEmpty());
        } else {
            QVERIFY(m_rig->waitFor(0, event, 1));
            // Comparing the whole list, not just its first entry, also proves that one click sends
            // one event.
            QCOMPARE(m_rig->received(0, event), QList<QJsonObject>({sent}));
        }
    }

    // A car can have its own cap and fall under the one for all cars, and the lower one applies.
    // With 50 and 30 the status names both, with 30 and 50 only the car's own. The checked button
    // follows the car's own cap in either case.
    void speedCap_buttonsAndStatus_data()
    {
        QTest::addColumn<int>("cap");
        QTest::addColumn<int>("allCars");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("checked");
        QTest::newRow("cap under all-cars") << 50 << 30 << "50% · all-cars 30% applies" << "cap50";
        QTest::newRow("cap below all-cars") << 30 << 50 << "Max 30% throttle" << "cap30";
        QTest::newRow("all-cars only") << 0 << 40 << "All-cars cap 40%" << "cap0";
        QTest::newRow("neither") << 0 << 0 << "No limit" << "cap0";
        // The stepper can set values that have no button. None is checked then, not even "Off",
        // because a cap is in force.
        QTest::newRow("a cap with no button") << 17 << 0 << "Max 17% throttle" << "";
    }

    void speedCap_buttonsAndStatus()
    {
        QFETCH(int, cap);
        QFETCH(int, allCars);
        QFETCH(QString, status);
        QFETCH(QString, checked);
        QVERIFY(startOnline(1));
        QVERIFY(m_rig->setState(0, car({{"speedCap", cap != 0}, {"speedCapPercent", cap},
                                        {"pitLimiter", allCars != 0}, {"pitLimiterPercent", allCars}})));
        RaceCarDialog dialog(control(), manager(), S0, 0);
        QCOMPARE(text(dialog, "capStatus"), status);
        // Collects the names of all checked buttons, so two checked at once fail the comparison as
        // surely as the wrong one.
        QStringList on;
        for (const char *name : {"cap0", "cap75", "cap50", "cap30", "cap15"}) {
            if (dialog.findChild<QPushButton *>(name)->isChecked())
                on << QLatin1String(name);
        }
        QCOMPARE(on.join(','), checked);
        QCOMPARE(dialog.findChild<QPushButton *>("cap0")->text(), QStringLiteral("Off"));

        dialog.findChild<QPushButton *>("cap15")->click();
        QVERIFY(m_rig->waitFor(0, QString(sp::SetLoungeSpeedCap), 1));
        QCOMPARE(m_rig->received(0, QString(sp::SetLoungeSpeedCap)).first(),
                 QJsonObject({{"enabled", true}, {"percent", 15}}));
        // Until the station's state says otherwise, the refresh shows what the station holds.
        dialog.refresh();
        // The click sent 15, but the planted state still holds the row's cap. No row uses 15, so
        // the button is expected to be unchecked again after the refresh.
        QCOMPARE(dialog.findChild<QPushButton *>("cap15")->isChecked(), cap == 15);
    }

    void reverse_followsTheStationAndSendsClicks()
    {
        QVERIFY(startOnline(1));
        RaceCarDialog dialog(control(), manager(), S0, 0);
        auto *reverse = dialog.findChild<cadrel::Toggle *>("reverseAllowed");
        // A station that does not report it allows reverse.
        QVERIFY(reverse->isChecked());
        QCOMPARE(text(dialog, "reverseStatus"), QStringLiteral("On: the driver can back up"));
        // The switch starts on because the state has no reverseAllowed key, so this click turns it
        // off and the station receives allowed false.
        reverse->click();
        QVERIFY(m_rig->waitFor(0, QString(sp::SetLoungeReverse), 1));
        QCOMPARE(m_rig->received(0, QString(sp::SetLoungeReverse)).first(), QJsonObject({{"allowed", false}}));

        QVERIFY(m_rig->setState(0, car({{"reverseAllowed", false}})));
        dialog.refresh();
        QVERIFY(!reverse->isChecked());
        QCOMPARE(text(dialog, "reverseStatus"), QStringLiteral("Off: reverse does nothing"));
    }

    void liveTiles_andAStationThatIsNoCar()
    {
        QVERIFY(startOnline(1));
        RaceCarDialog dialog(control(), manager(), S0, 0);
        QCOMPARE(text(dialog, "carStatus"), QString());
        QVERIFY(dialog.findChild<QLabel *>("carStatus")->isHidden());
        QCOMPARE(dialog.findChild<cadrel::Pill *>("carState")->text(), QStringLiteral("Driving"));
        // Dashes stand for values not received yet, which keeps them apart from a real zero such
        // as the "0%" for the brake further down.
        const QStringList none {"–", "–", "–", "–"};
        QCOMPARE(tiles(dialog), none);

        // Pedal fractions become whole percentages: 0.426 gives 43% and 0.004 gives 0%. Steering
        // -0.35 gives L35 and gear -1 gives R. The values arrive over the connection, so the tiles
        // are polled.
        m_rig->station(0).pushLive({{"throttle", 0.426}, {"brake", 0.004}, {"steering", -0.35}, {"gear", -1}});
        QTRY_COMPARE(tiles(dialog), QStringList({"43%", "0%", "L35", "R"}));

        // A helicopter station: dashes, both sections hidden, a disabled "Offline" button.
        QVERIFY(m_rig->setState(0, car({{"supported", false}})));
        dialog.refresh();
        // The live values pushed above were received, yet the tiles go back to dashes: a station
        // that is no car must not go on showing the last pedal positions.
        QCOMPARE(tiles(dialog), none);
        QCOMPARE(dialog.findChild<cadrel::Pill *>("carState")->text(), QStringLiteral("Helicopter"));
        QVERIFY(dialog.findChild<QWidget *>("carRaceControls")->isHidden());
        QVERIFY(dialog.findChild<QWidget *>("carTuning")->isHidden());
        auto *stop = dialog.findChild<QPushButton *>("carStop");
        QCOMPARE(stop->text(), QStringLiteral("Offline"));
        QVERIFY(!stop->isEnabled());
        QCOMPARE(stop->property("txState").toString(), QStringLiteral("locked"));
    }

    void stopButton_followsTheCarAndItsRace()
    {
        QVERIFY(startOnline(1));
        RaceCarDialog dialog(control(), manager(), S0, 0);
        auto *stop = dialog.findChild<QPushButton *>("carStop");
        QCOMPARE(stop->text(), QStringLiteral("■  Stop car 01"));
        // The txState property takes the values stop, go and locked here. It is checked together
        // with the text and the enabled flag, since the three have to change as one when the
        // button takes on another role.
        QCOMPARE(stop->property("txState").toString(), QStringLiteral("stop"));
        QVERIFY(stop->property("big").toBool());
        stop->click();
        QVERIFY(m_rig->waitFor(0, QString(sp::ActionLoungeStop), 1));
        // The stop event goes to this one station and carries no data.
        QCOMPARE(m_rig->received(0, QString(sp::ActionLoungeStop)).first(), QJsonObject());

        // Stopped while its race waits: held, and no click gets through.
        QVERIFY(m_rig->setState(0, car({{"stopped", true}})));
        dialog.refresh();
        QCOMPARE(stop->text(), QStringLiteral("Held until its race starts"));
        QVERIFY(!stop->isEnabled());
        QCOMPARE(stop->property("txState").toString(), QStringLiteral("locked"));

        // The same race green: the operator may resume it.
        QVERIFY(m_rig->goGreen(raceId(), race::Race));
        // Planted again once the race is green, so that the car is stopped whatever the start did
        // to it. Only the race differs from the held case above: the same stopped flag now gives a
        // button that resumes.
        QVERIFY(m_rig->setState(0, car({{"stopped", true}})));
        dialog.refresh();
        QCOMPARE(stop->text(), QStringLiteral("▶  Resume car 01"));
        QVERIFY(stop->isEnabled());
        QCOMPARE(stop->property("txState").toString(), QStringLiteral("go"));
        // The start of the race may already have sent releases. They are counted first, so the
        // wait below is met only by one more, the one from the click.
        const int releases = int(m_rig->received(0, QString(sp::ActionLoungeRelease)).size());
        stop->click();
        QVERIFY(m_rig->waitFor(0, QString(sp::ActionLoungeRelease), releases + 1));

        // Transmission off wins over everything, with the reason it is not ready.
        m_rig->station(0).pushLive({{"running", false}, {"transmitterConnected", false}});
        // The planted state still says stopped, but with running false the button offers to start
        // the transmission. The missing transmitter is given in brackets and does not disable the
        // button.
        QTRY_COMPARE(stop->text(), QStringLiteral("▶  Start transmission (transmitter not connected)"));
        QVERIFY(stop->isEnabled());
        QCOMPARE(stop->property("txState").toString(), QStringLiteral("go"));
        m_rig->station(0).pushLive({{"running", false}, {"transmitterConnected", true}, {"wheelConnected", true}});
        QTRY_COMPARE(stop->text(), QStringLiteral("▶  Start transmission on car 01"));
        // The answer has to be planted before the click, because the station replies as soon as
        // the request reaches it.
        m_rig->station(0).setReplyObject(QString(sp::ActionStart), {{"event", "action_start"}, {"success", true}});
        stop->click();
        QVERIFY(m_rig->waitFor(0, QString(sp::ActionStart), 1));
    }

    void driverCheck_buttonOnlyWithACheck()
    {
        QVERIFY(startOnline(1));
        {
            RaceCarDialog dialog(control(), manager(), S0, 0);
            // The button is not created at all when the station reports no check; it is not merely
            // hidden. That is settled when the dialog is built, so the test builds a second dialog
            // after planting a check.
            QVERIFY(!dialog.findChild<QPushButton *>("carCheck"));
        }
        QVERIFY(m_rig->setState(0, car({{"check", QJsonObject {{"state", "pending"}}}})));
        RaceCarDialog dialog(control(), manager(), S0, 0);
        auto *check = dialog.findChild<QPushButton *>("carCheck");
        QVERIFY(check);
        QCOMPARE(check->text(), QStringLiteral("Run the driver check again"));
        check->click();
        // Compared straight after the click, without waiting: this toast reports that the check
        // was asked for, not that the station has answered.
        QCOMPARE(toastText(&dialog), QStringLiteral("Check asked: it is on the car's screen"));
        QVERIFY(m_rig->waitFor(0, QString(sp::ActionLoungeCheck), 1));
        QCOMPARE(m_rig->received(0, QString(sp::ActionLoungeCheck)).last(), QJsonObject({{"mode", "run"}}));
    }

    void pickRow_listensShowsCrossingsAndAssigns()
    {
        QVERIFY(startOnline(2));
        {
            RaceCarDialog dialog(control(), manager(), S0, 0);
            QCOMPARE(pickCaption(dialog), QStringLiteral("Connect the lap timer in the race's Set up to pick a "
                                                         "transponder by carrying it over the loop."));
        }
        QVERIFY(m_rig->linkTimer(raceId()));
        rigvane::LapTimer *timer = manager()->lapTimer(raceId());
        // The other station gets 407 beforehand, so that picking the number later has to take it
        // away from there and not just fill an empty place.
        manager()->setTransponder(S1, 407);
        RaceCarDialog dialog(control(), manager(), S0, 0);
        // Opening the dialog starts the idle decoder listening.
        QTRY_VERIFY(timer->isRunning());
        // The run the dialog starts is limited to 600 seconds, ten minutes.
        QCOMPARE(timer->totalSeconds(), 600);
        QCOMPARE(pickCaption(dialog),
                 QStringLiteral("Listening. Carry the car over the loop and its transponder shows up here."));
        QVERIFY(pickButtons(dialog).isEmpty());

        m_rig->pass(407, 1000);
        m_rig->pass(12, 1200);
        // Waits until the timer has both crossings before looking at the buttons. The 300 ms
        // allowed next then cover only the dialog's own refresh and not the way from the decoder.
        QTRY_VERIFY(timer->lastCrossingMs().size() == 2);
        // The dialog's own refresh picks the crossings up.
        QTRY_COMPARE_WITH_TIMEOUT(pickButtons(dialog), QStringList({"12", "407"}), 300);
        QCOMPARE(pickCaption(dialog), QStringLiteral("Just crossed:"));
        // A refresh with nothing new keeps the same buttons.
        QPushButton *first = dialog.findChild<QPushButton *>("pickTransponder");
        // Were the row rebuilt on each refresh, this button would now be hidden and waiting for
        // deletion, and an operator's click could hit a button just as it was being replaced.
        dialog.refresh();
        QVERIFY(!first->isHidden());

        // The number moves from the other station to this one at once.
        for (QPushButton *button : dialog.findChildren<QPushButton *>("pickTransponder")) {
            if (button->text() == QLatin1String("407"))
                button->click();
        }
        // One click fills the edit and assigns the number without closing the dialog. A
        // transponder belongs to one station at a time, so S1 drops to 0 in the same step.
        QCOMPARE(dialog.findChild<QLineEdit *>("carTransponder")->text(), QStringLiteral("407"));
        QCOMPARE(manager()->transponder(S0), 407);
        QCOMPARE(manager()->transponder(S1), 0);

        // Moving the rig's clock ages the crossings without sleeping. One millisecond short of the
        // window both are still offered; at exactly PickWindowMs both are gone, so the limit
        // itself lies outside the window.
        m_rig->wall += RaceCarDialog::PickWindowMs - 1;
        dialog.refresh();
        QCOMPARE(pickButtons(dialog).size(), 2);
        m_rig->wall += 1;
        dialog.refresh();
        QVERIFY(pickButtons(dialog).isEmpty());
        QCOMPARE(pickCaption(dialog),
                 QStringLiteral("Listening. Carry the car over the loop and its transponder shows up here."));
    }

    void tuning_withoutSteeringCenterStaysLoading()
    {
        QVERIFY(startOnline(1));
        // The reply leaves out steeringCenter. Without it the dialog does not treat the axis
        // settings as loaded, although the other two fields did arrive.
        m_rig->station(0).setReply(QString(sp::GetAxisSettings), {{"smoothDeceleration", true}, {"decelRate", 40}});
        RaceCarDialog dialog(control(), manager(), S0, 0);
        QVERIFY(m_rig->waitFor(0, QString(sp::GetAxisSettings), 1));
        // The wait above only shows that the request was received. Settling lets the reply come
        // back as well, so the checks below really see the dialog after it.
        RaceManagerRig::settle();
        QVERIFY(!dialog.findChild<QLabel *>("tuningLoading")->isHidden());
        QCOMPARE(stepValue(dialog, "trimStepper"), QStringLiteral("–"));
        QVERIFY(dialog.findChild<QPushButton *>("trimUndo")->isHidden());
        QVERIFY(!dialog.findChild<cadrel::Toggle *>("smoothDeceleration")->isEnabled());
        // With no known centre there is no value to step from. A click that sent one anyway would
        // write a made-up steering centre to the station.
        step(dialog, "trimStepper", 1)->click();
        RaceManagerRig::settle();
        QVERIFY(m_rig->received(0, QString(sp::SetAxisSettings)).isEmpty());
    }

    void tuning_trimStepsAndUndo()
    {
        QVERIFY(startOnline(1));
        m_rig->station(0).setReply(QString(sp::GetAxisSettings),
                                   {{"steeringCenter", 1024}, {"smoothDeceleration", false}, {"decelRate", 40}});
        m_rig->station(0).setReplyObject(QString(sp::SetAxisSettings), {{"event", "set_axis_settings"}, {"success", true}});
        RaceCarDialog dialog(control(), manager(), S0, 0);
        QTRY_COMPARE(stepValue(dialog, "trimStepper"), QStringLiteral("1024"));
        auto *undo = dialog.findChild<QPushButton *>("trimUndo");
        QVERIFY(dialog.findChild<QLabel *>("tuningLoading")->isHidden());
        QVERIFY(undo->isHidden());
        // The undo button stays hidden as long as the trim equals the value the dialog loaded,
        // here 1024.
        QVERIFY(undo->property("ghost").toBool());
        // Smooth deceleration off: its rate cannot be stepped.
        QVERIFY(!dialog.findChild<QWidget *>("rateRow")->isEnabled());

        step(dialog, "trimStepper", 1)->click();
        QCOMPARE(stepValue(dialog, "trimStepper"), QStringLiteral("1025"));
        QVERIFY(!undo->isHidden());
        step(dialog, "trimStepper", 1)->click();
        // Undo goes back to the loaded value, not one step: from 1026 straight to 1024. It is sent
        // like any other change, which makes three events, and each one carries the absolute
        // centre and not a difference.
        undo->click();
        QCOMPARE(stepValue(dialog, "trimStepper"), QStringLiteral("1024"));
        QVERIFY(undo->isHidden());
        QVERIFY(m_rig->waitFor(0, QString(sp::SetAxisSettings), 3));
        QCOMPARE(m_rig->received(0, QString(sp::SetAxisSettings)),
                 QList<QJsonObject>({{{"steeringCenter", 1025}}, {{"steeringCenter", 1026}}, {{"steeringCenter", 1024}}}));

        // Switching smooth deceleration on sends it and opens the rate.
        dialog.findChild<cadrel::Toggle *>("smoothDeceleration")->click();
        QVERIFY(dialog.findChild<QWidget *>("rateRow")->isEnabled());
        QVERIFY(m_rig->waitFor(0, QString(sp::SetAxisSettings), 4));
        QCOMPARE(m_rig->received(0, QString(sp::SetAxisSettings)).last(), QJsonObject({{"smoothDeceleration", true}}));
        // Gives the replies time to come in before checking that there is no toast; a failed save
        // would show only after its answer.
        RaceManagerRig::settle();
        QCOMPARE(toastText(&dialog), QString());
    }

    // The rate moves by 5 and is kept between 1 and 100: 98 plus 5 is cut to 100, and 1 minus 5 is
    // raised to 1. Unlike the speed cap, a step that changes nothing is still sent. A rate the
    // station does not report counts as 0, so one step up gives 5.
    void tuning_rateSteps_data()
    {
        QTest::addColumn<QJsonValue>("rate"); // undefined: not reported
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("sent");
        QTest::newRow("1, down stays 1") << QJsonValue(1) << -1 << 1;
        QTest::newRow("98, up to 100") << QJsonValue(98) << 1 << 100;
        QTest::newRow("missing, up to 5") << QJsonValue(QJsonValue::Undefined) << 1 << 5;
        QTest::newRow("40, down") << QJsonValue(40) << -1 << 35;
    }

    void tuning_rateSteps()
    {
        QFETCH(QJsonValue, rate);
        QFETCH(int, direction);
        QFETCH(int, sent);
        QVERIFY(startOnline(1));
        // Both fields are needed for the rate to be adjustable: without steeringCenter the
        // settings stay loading, and with smooth deceleration off the rate row is disabled.
        QJsonObject axis {{"steeringCenter", 1000}, {"smoothDeceleration", true}};
        if (!rate.isUndefined())
            axis.insert("decelRate", rate);
        m_rig->station(0).setReply(QString(sp::GetAxisSettings), axis);
        RaceCarDialog dialog(control(), manager(), S0, 0);
        QTRY_VERIFY(dialog.findChild<QWidget *>("rateRow")->isEnabled());
        step(dialog, "rateStepper", direction)->click();
        QCOMPARE(stepValue(dialog, "rateStepper"), QString::number(sent));
        QVERIFY(m_rig->waitFor(0, QString(sp::SetAxisSettings), 1));
        QCOMPARE(m_rig->received(0, QString(sp::SetAxisSettings)).first(), QJsonObject({{"decelRate", sent}}));
    }

    // Strength and centering are fractions from 0 to 1, stepped by 0.05 and shown as percentages.
    // They are not pulled to a grid as the speed cap is: 0.42 goes to 0.47. Results outside the
    // range are cut, so 0.98 up gives 1 and 0.02 down gives 0.
    void tuning_ffbSteps_data()
    {
        QTest::addColumn<QString>("stepper");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<int>("direction");
        QTest::addColumn<double>("sent");
        QTest::addColumn<QString>("shown");
        QTest::newRow("strength 0.42 up") << "strengthStepper" << 0.42 << 1 << 0.47 << "47%";
        QTest::newRow("strength 0.98 up") << "strengthStepper" << 0.98 << 1 << 1.0 << "100%";
        QTest::newRow("strength 0.02 down") << "strengthStepper" << 0.02 << -1 << 0.0 << "0%";
        QTest::newRow("centering 0.5 down") << "centeringStepper" << 0.5 << -1 << 0.45 << "45%";
    }

    void tuning_ffbSteps()
    {
        QFETCH(QString, stepper);
        QFETCH(double, fraction);
        QFETCH(int, direction);
        QFETCH(double, sent);
        QFETCH(QString, shown);
        QVERIFY(startOnline(1));
        const QString key = stepper == QLatin1String("strengthStepper") ? "strength" : "centering";
        QJsonObject ffb {{"enabled", true}, {"capable", true}, {"strength", 0.3}, {"centering", 0.3}};
        // Overrides only the field under test; the other one stays at 0.3, so a mix-up of the two
        // steppers would show a wrong value.
        ffb.insert(key, fraction);
        m_rig->station(0).setReply(QString(sp::GetWheelFfb), ffb);
        RaceCarDialog dialog(control(), manager(), S0, 0);
        QTRY_VERIFY(dialog.findChild<QWidget *>("ffbGrid")->isEnabled());
        step(dialog, qPrintable(stepper), direction)->click();
        QCOMPARE(stepValue(dialog, qPrintable(stepper)), shown);
        QVERIFY(m_rig->waitFor(0, QString(sp::SetWheelFfb), 1));
        const QJsonObject patch = m_rig->received(0, QString(sp::SetWheelFfb)).first();
        // Only the changed field may be sent. A patch with the whole cached state could write back
        // old values over ones changed elsewhere in the meantime.
        QCOMPARE(patch.keys(), QStringList({key}));
        // QCOMPARE allows doubles a small relative difference, which covers sums like 0.42 plus
        // 0.05. Next to 0 that leaves no room, so the lower limit has to come out as exactly 0.
        QCOMPARE(patch.value(key).toDouble(), sent);
    }

    void tuning_ffbDisplay_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("switchEnabled");
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<bool>("gridShown");
        QTest::addColumn<bool>("gridEnabled");
        QTest::addColumn<QString>("status");
        // A reply without the capable key is told apart from one with capable false: the first
        // says the station does not report force feedback, the second that no suitable wheel is
        // connected.
        QTest::newRow("not reported") << QJsonObject({{"enabled", true}}) << false << false << false << false
                                      << "This station doesn't report force feedback";
        // The station's own flag is on, but the switch shows off and is disabled because there is
        // no wheel to drive. The steppers are hidden by the missing wheel, while their enabled
        // state follows the flag and so stays true.
        QTest::newRow("no wheel") << QJsonObject({{"enabled", true}, {"capable", false}, {"strength", 0.5}}) << false
                                  << false << false << true << "No force-feedback wheel connected to this station";
        QTest::newRow("on") << QJsonObject({{"enabled", true}, {"capable", true}, {"strength", 0.5}}) << true << true
                            << true << true << "Road feel from the car";
        QTest::newRow("off greys the steppers") << QJsonObject({{"enabled", false}, {"capable", true}, {"strength", 0.5}})
                                                << true << false << true << false
                                                << "Off: the wheel uses its own centering";
    }

    void tuning_ffbDisplay()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(bool, switchEnabled);
        QFETCH(bool, switchOn);
        QFETCH(bool, gridShown);
        QFETCH(bool, gridEnabled);
        QFETCH(QString, status);
        QVERIFY(startOnline(1));
        m_rig->station(0).setReply(QString(sp::GetWheelFfb), reply);
        RaceCarDialog dialog(control(), manager(), S0, 0);
        QVERIFY(m_rig->waitFor(0, QString(sp::GetWheelFfb), 1));
        // The status text is polled first, as the sign that the reply has been handled. The switch
        // and the steppers can then be compared without waiting.
        QTRY_COMPARE(text(dialog, "ffbStatus"), status);
        auto *ffb = dialog.findChild<cadrel::Toggle *>("ffbEnabled");
        QCOMPARE(ffb->isEnabled(), switchEnabled);
        QCOMPARE(ffb->isChecked(), switchOn);
        QCOMPARE(!dialog.findChild<QWidget *>("ffbGrid")->isHidden(), gridShown);
        QCOMPARE(dialog.findChild<QWidget *>("ffbGrid")->isEnabled(), gridEnabled);
    }

    void tuning_failedSavesToastAndKeepTheAskedValue()
    {
        QVERIFY(startOnline(1));
        // The alias is a reference type, so the replies set below reach the rig's own station and
        // not a copy.
        ScriptedStationRef station = m_rig->station(0);
        station.setReply(QString(sp::GetAxisSettings), {{"steeringCenter", 1024}});
        station.setReply(QString(sp::GetWheelFfb), {{"enabled", true}, {"capable", true}, {"strength", 0.5}});
        station.setReplyObject(QString(sp::SetAxisSettings), {{"event", "set_axis_settings"}, {"success", false}});
        // A reply without the force-feedback state counts as a failure.
        station.setReplyObject(QString(sp::SetWheelFfb), {{"event", "set_wheel_ffb"}, {"success", true}});
        RaceCarDialog dialog(control(), manager(), S0, 0);
        QTRY_COMPARE(stepValue(dialog, "trimStepper"), QStringLiteral("1024"));
        QTRY_COMPARE(stepValue(dialog, "strengthStepper"), QStringLiteral("50%"));

        // The asked value shows at once and stays when the station refuses it; the toast says so.
        step(dialog, "trimStepper", -1)->click();
        QCOMPARE(stepValue(dialog, "trimStepper"), QStringLiteral("1023"));
        QTRY_COMPARE(toastText(&dialog), QStringLiteral("Couldn't save on this station"));
        QCOMPARE(stepValue(dialog, "trimStepper"), QStringLiteral("1023"));
        // The refused value still differs from the loaded 1024, so undo stays on offer as the way
        // back.
        QVERIFY(!dialog.findChild<QPushButton *>("trimUndo")->isHidden());
        // The next step goes on from the asked value.
        step(dialog, "trimStepper", -1)->click();
        QVERIFY(m_rig->waitFor(0, QString(sp::SetAxisSettings), 2));
        QCOMPARE(m_rig->received(0, QString(sp::SetAxisSettings)).last(), QJsonObject({{"steeringCenter", 1022}}));

        step(dialog, "strengthStepper", 1)->click();
        QCOMPARE(stepValue(dialog, "strengthStepper"), QStringLiteral("55%"));
        QTRY_COMPARE(toastText(&dialog), QStringLiteral("Couldn't update force feedback"));
        QCOMPARE(stepValue(dialog, "strengthStepper"), QStringLiteral("55%"));

        // An answer with the whole state replaces the cached object.
        station.setReply(QString(sp::SetWheelFfb), {{"enabled", false}, {"capable", true}, {"strength", 0.8}});
        dialog.findChild<cadrel::Toggle *>("ffbEnabled")->click();
        // The click only asks for enabled false, but the answer also carries a strength of 0.8.
        // The stepper moves from the asked 55% to 80%, which shows that the station's full state
        // wins over the dialog's cached one.
        QTRY_COMPARE(stepValue(dialog, "strengthStepper"), QStringLiteral("80%"));
        QCOMPARE(text(dialog, "ffbStatus"), QStringLiteral("Off: the wheel uses its own centering"));
        QVERIFY(m_rig->waitFor(0, QString(sp::SetWheelFfb), 2));
        QCOMPARE(m_rig->received(0, QString(sp::SetWheelFfb)).last(), QJsonObject({{"enabled", false}}));
    }

    void tuning_lateReplyNeverUndoesANewerStep_data()
    {
        QTest::addColumn<QString>("stepper");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QJsonObject>("firstReply");
        QTest::addColumn<QJsonObject>("secondReply");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QJsonObject>("nextSent");
        QTest::addColumn<QString>("toast");
        const QJsonObject ffb35 {{"enabled", true}, {"capable", true}, {"strength", 0.35}};
        const QJsonObject ffb40 {{"enabled", true}, {"capable", true}, {"strength", 0.4}};
        // Starting from 0.3, the two steps ask for 0.35 and 0.4. If the first step's state were
        // taken over late, the stepper would fall back to 35% and the next step would send 0.4
        // again instead of 0.45.
        QTest::newRow("strength: the first step's state arrives last")
            << "strengthStepper" << QString(sp::SetWheelFfb)
            << QJsonObject({{"event", "set_wheel_ffb"}, {"data", ffb35}})
            << QJsonObject({{"event", "set_wheel_ffb"}, {"data", ffb40}}) << "40%"
            << QJsonObject({{"strength", 0.45}}) << QString();
        // The trim goes from 1024 to 1025 and 1026. The refusal belongs to the step to 1025: it
        // must raise the toast but leave 1026 standing, so the next step sends 1027.
        QTest::newRow("trim: the first step's refusal arrives last")
            << "trimStepper" << QString(sp::SetAxisSettings)
            << QJsonObject({{"event", "set_axis_settings"}, {"success", false}})
            << QJsonObject({{"event", "set_axis_settings"}, {"success", true}}) << "1026"
            << QJsonObject({{"steeringCenter", 1027}}) << "Couldn't save on this station";
    }

    void tuning_lateReplyNeverUndoesANewerStep()
    {
        QFETCH(QString, stepper);
        QFETCH(QString, event);
        QFETCH(QJsonObject, firstReply);
        QFETCH(QJsonObject, secondReply);
        QFETCH(QString, shown);
        QFETCH(QJsonObject, nextSent);
        QFETCH(QString, toast);
        QVERIFY(startOnline(1));
        ScriptedStationRef station = m_rig->station(0);
        station.setReply(QString(sp::GetAxisSettings), {{"steeringCenter", 1024}});
        station.setReply(QString(sp::GetWheelFfb), {{"enabled", true}, {"capable", true}, {"strength", 0.3}});
        RaceCarDialog dialog(control(), manager(), S0, 0);
        QTRY_COMPARE(stepValue(dialog, "strengthStepper"), QStringLiteral("30%"));
        QTRY_COMPARE(stepValue(dialog, "trimStepper"), QStringLiteral("1024"));

        // Two quick steps; the station is slow, so its answer to the first comes after the
        // second step went out.
        station.holdNext(event, 2);
        station.setReplyObject(event, firstReply);
        step(dialog, qPrintable(stepper), 1)->click();
        // The first request must have reached the station before the reply is changed on the next
        // line, or both steps could be answered with the second reply.
        QVERIFY(m_rig->waitFor(0, event, 1));
        station.setReplyObject(event, secondReply);
        step(dialog, qPrintable(stepper), 1)->click();
        QVERIFY(m_rig->waitFor(0, event, 2));
        QCOMPARE(stepValue(dialog, qPrintable(stepper)), shown);

        for (int answer = 0; answer < 2; ++answer) {
            // Lets one answer go at a time, so the shown value is checked after each of them and a
            // brief fall back after the first cannot go unnoticed.
            QCOMPARE(station.releaseHeld(1), 1);
            // A probe answered at once comes back behind the released answer.
            bool probed = false;
            // Reads the force-feedback state, an event that is not held in either row. Without
            // this marker the stepper could be compared before the released answer has arrived,
            // and the check would pass for nothing.
            control()->request(S0, QString(sp::GetWheelFfb), {},
                               [&probed](bool, const QJsonObject &) { probed = true; });
            QTRY_VERIFY(probed);
            QCOMPARE(stepValue(dialog, qPrintable(stepper)), shown);
        }
        // Every failure is told, also one a newer step has gone past.
        QCOMPARE(toastText(&dialog), toast);

        // One more step shows that the value kept inside the dialog is right and not just the
        // label, because the number sent is worked out from it.
        step(dialog, qPrintable(stepper), 1)->click();
        QVERIFY(m_rig->waitFor(0, event, 3));
        QCOMPARE(m_rig->received(0, event).last(), nextSent);
    }

    void tuning_replyAfterCloseIsDropped()
    {
        QVERIFY(startOnline(1));
        ScriptedStationRef station = m_rig->station(0);
        station.setReply(QString(sp::GetAxisSettings), {{"steeringCenter", 1024}});
        // The delays leave the save unanswered at the moment the dialog is destroyed. The trim
        // gets its value from the axis reply, which is not delayed, so the test can step before
        // closing.
        station.setDelay(QString(sp::GetWheelFfb), 150);
        station.setReply(QString(sp::GetWheelFfb), {{"enabled", true}, {"capable", true}, {"strength", 0.5}});
        station.setReplyObject(QString(sp::SetAxisSettings), {{"event", "set_axis_settings"}, {"success", false}});
        station.setDelay(QString(sp::SetAxisSettings), 150);
        auto *dialog = new RaceCarDialog(control(), manager(), S0, 0);
        QTRY_COMPARE(stepValue(*dialog, "trimStepper"), QStringLiteral("1024"));
        step(*dialog, "trimStepper", 1)->click();
        delete dialog;
        // The request still reaches the station although the dialog is gone: a save already asked
        // for is not lost by closing.
        QVERIFY(m_rig->waitFor(0, QString(sp::SetAxisSettings), 1));
        // Both late answers arrive with nobody to take them.
        QTest::qWait(300);
    }

    void page_opensTheDialogForACar()
    {
        QVERIFY(startOnline(3));
        rigvane::RaceControlPage *page = m_rig->makePage();
        // From the race view (its tiles and entrant rows ask through openCar).
        emit page->raceView()->openCar(RaceManagerRig::id(2));
        // The page is the parent of the dialogs it opens, so they are found among its children,
        // and a count of one shows that a single request opens a single dialog.
        QList<RaceCarDialog *> open = page->findChildren<RaceCarDialog *>();
        QCOMPARE(open.size(), 1);
        RaceCarDialog *dialog = open.first();
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("03 · Bay 2"));
        QPointer<RaceCarDialog> guard(dialog);
        dialog->reject();
        QTRY_VERIFY(guard.isNull());

        // The first car, and a station in no race, are car 01.
        page->openCarDialog(RaceManagerRig::id(0));
        QCOMPARE(page->findChild<RaceCarDialog *>()->windowTitle(), QStringLiteral("01 · Bay 0"));
        // Deleted at once, so that the next findChild() cannot return this dialog instead of the
        // new one.
        delete page->findChild<RaceCarDialog *>();

        // A station race control does not know never shows and goes away.
        page->openCarDialog(QStringLiteral("gone0000"));
        guard = page->findChild<RaceCarDialog *>();
        // Right after the call the dialog still exists, as no events have run since. Only the
        // polling below lets it be deleted.
        QVERIFY(guard);
        QVERIFY(!guard->isVisible());
        QTRY_VERIFY(guard.isNull());
    }

    void layout_noOverlap_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("1600x1000") << QSize(1600, 1000);
    }

    void layout_noOverlap()
    {
        QFETCH(QSize, screen);
        QVERIFY(startOnline(1));
        // The replies and the check planted below bring out the dialog at its fullest: steering
        // trim, deceleration rate, force-feedback steppers and the driver check button. That is
        // the case most likely to run out of room on the smaller screen.
        m_rig->station(0).setReply(QString(sp::GetAxisSettings), {{"steeringCenter", 1024}, {"smoothDeceleration", true}});
        m_rig->station(0).setReply(QString(sp::GetWheelFfb), {{"enabled", true}, {"capable", true}, {"strength", 0.5}});
        QVERIFY(m_rig->setState(0, car({{"check", QJsonObject {{"state", "pending"}}}})));
        QWidget window;
        window.resize(screen);
        window.show();
        // The window is declared before the dialog so that the dialog is destroyed first. The
        // other way round the parent would try to delete a child that lives on the stack.
        RaceCarDialog dialog(control(), manager(), S0, 0, &window);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Both replies change which widgets are shown, so they have to be in before the size is
        // fitted and measured.
        QTRY_VERIFY(dialog.findChild<QLabel *>("tuningLoading")->isHidden());
        QTRY_VERIFY(!dialog.findChild<QWidget *>("ffbGrid")->isHidden());
        cadrel::fitDialogToArea(&dialog, screen);
        // Applies the pending layout and its events now; otherwise positions from before the fit
        // would be checked for overlaps.
        dialog.layout()->activate();
        QCoreApplication::processEvents();
        QVERIFY2(dialog.width() <= screen.width() && dialog.height() <= screen.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(dialog.width()).arg(dialog.height())));
        const QStringList problems = cadreltest::overlapProblems(&dialog);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    }

private:
    using ScriptedStationRef = cadreltest::ScriptedStation &;

    // Has to come first in a test, as control() and manager() are used only after build(). Returns
    // a bool instead of checking inside, so that the caller's QVERIFY ends the test; if the
    // stations do not start, nothing is built.
    bool startOnline(int stations)
    {
        if (!m_rig->startStations(stations))
            return false;
        m_rig->build();
        return m_rig->goOnline();
    }

    // The order is throttle, brake, steering, gear, and the expected lists must follow it.
    static QStringList tiles(const RaceCarDialog &dialog)
    {
        return {text(dialog, "liveGas"), text(dialog, "liveBrake"), text(dialog, "liveSteer"), text(dialog, "liveGear")};
    }

    // Needs at least one race, which the manager has once the rig is built. A race added later
    // with addRace() comes after it, so this id stays that of the first one.
    QString raceId() const { return manager()->races().first().id; }
    rigvane::RaceControl *control() const { return m_rig->control(); }
    rigvane::RaceManager *manager() const { return m_rig->manager(); }

    std::unique_ptr<cadreltest::RacePageRig> m_rig;
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the code moc
// generates for it has to be included at the end, after the class definition.
CADREL_TEST_MAIN(TestRaceCarDialog)
#include "tst_racecardialog.moc"
