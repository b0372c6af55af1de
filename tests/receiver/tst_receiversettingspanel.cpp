/*
 * Operates the receiver settings panel through its named widgets and checks what each action
 * leaves in the profile, on the scripted cable and in the panel's own labels. An edit goes to the
 * profile first and from there to the receiver if one is in step. The panel, the manager and the
 * console all hang on one ReceiverBench, which has to outlive the panel. Replies and message box
 * answers are scripted before the action that needs them. The panel is not shown on screen, so the
 * tests ask for isHidden() and isEnabled().
 */
#include "receiverbench.h"
#include "modalanswerer.h"
#include "testmain.h"

#include "cadrelui/components/toggle.h"
#include "receiver/receiversettingspanel.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTextBlock>

#include <memory>

using cadreltest::ModalAnswerer;
using cadreltest::ReceiverBench;
using rigvane::ReceiverConfigManager;
using rigvane::ReceiverSettings;
using rigvane::ReceiverSettingsPanel;
using Mounting = rigvane::ReceiverConfigManager::MountingState;

namespace {

// The telemetry report of a receiver with GPS, motion and their telemetry switched on. A test that
// needs a synced receiver scripts it as the reply to GET_TELEM.
const QByteArray kTelem = "TELEM: GPS:1 IMU:1 GPS_RATE:5 MOTION:1 MOTION_RATE:20 GPS_ON:1 MOTION_SENSORS:0 MOTION_COMPACT:1";

// Returns the raw bytes of the active profile's file, so that comparing two readings shows a
// change in any field, not only in the receiver's. A file that cannot be opened gives an empty
// array.
QByteArray profileFile(ReceiverBench &b)
{
    rigvane::ProfileManager *profiles = b.rig.controller->profileManager();
    QFile file(profiles->profileFilePath(profiles->activeProfileId()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Finds a widget by its object name at any depth below the panel. A wrong name or type gives null
// and a warning that names it, which points to the cause of the failure.
template <typename T>
T *child(QWidget *panel, const char *name)
{
    T *widget = panel->findChild<T *>(QLatin1String(name));
    if (!widget)
        qWarning("no child %s", name);
    return widget;
}

// A V4 receiver on its cable that answers the probe, in car mode.
bool plugSyncedV4(ReceiverBench &b)
{
    // Caps and replies are in place before the cable is plugged in, so that the first question
    // already finds its answer.
    b.setCaps(true, true, QStringLiteral("4.4.3"));
    b.console.setReply("VER", {"VEQ:4.4.3"});
    b.console.setReply("GET_TELEM", {kTelem});
    b.console.setReply("GET_HUD_SPEED", {"HUD_SPEED:60 30 60"});
    b.console.setReply("GET_OSD", {"OSD:0"});
    // Type 1 is car mode; the switch to helicopter mode sends SET_TYPE 2.
    b.console.setReply("GET_TYPE", {"TYPE:1"});
    if (!b.plugConsole())
        return false;
    b.probe();
    // Both conditions are needed: a test must not start while commands are still going out, or its
    // own would mix with them.
    return QTest::qWaitFor([&] { return b.manager->isSynced() && !b.manager->isSyncing(); }, 5000);
}

// Each console line is a text block of its own, so the last block is the newest line. An empty
// console still has one empty block, which gives an empty string.
QString lastConsoleLine(QWidget *panel)
{
    auto *view = child<QPlainTextEdit>(panel, "consoleView");
    return view->document()->lastBlock().text();
}

} // namespace

// The receiver settings panel and its cable tools over a scripted receiver on its cable and
// over the radio.
class TestReceiverSettingsPanel : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
        // The panel stores in QSettings whether Advanced and Dev are open. Clearing it keeps one
        // test's choice out of the next.
        QSettings().clear();
    }

    // ---- Editing ----------------------------------------------------------------------------

    void toggleClick_writesTheProfile_refreshNever()
    {
        ReceiverBench b;
        b.manager->setReceiverSettings(ReceiverBench::v4TableSettings());
        // Taken before the panel exists, so that its construction is covered as well as the
        // refreshes.
        const QByteArray before = profileFile(b);
        ReceiverSettingsPanel panel(b.rig.controller.get());
        panel.refresh();
        // Makes the panel reload from the manager. Setting the widgets must not count as an edit,
        // or each reload would write the profile again.
        emit b.manager->settingsChanged();
        QCOMPARE(profileFile(b), before);

        auto *osd = child<cadrel::Toggle>(&panel, "osdToggle");
        QVERIFY(osd->isEnabled());
        QVERIFY(!osd->isChecked());
        osd->click();
        QVERIFY(b.profileSettings().osdEnabled);
        QVERIFY(profileFile(b) != before);
        // Nothing reaches the receiver, so nothing is applied now.
        QVERIFY(!b.manager->isSyncing());

        auto *top = child<QComboBox>(&panel, "hudTopCombo");
        const int index = top->findData(120);
        // findData() gives -1 for a missing value, and 0 would be the first item, which is also
        // what an unlisted value selects.
        QVERIFY(index > 0);
        // QComboBox emits activated only for a user's choice, not for setCurrentIndex(), so the
        // signal is emitted here in the user's place.
        emit top->activated(index);
        QCOMPARE(b.profileSettings().hudTopKmh, 120);
        QCOMPARE(top->currentData().toInt(), 120);
    }

    void toggleClick_sendsItsCommandWhenSynced()
    {
        ReceiverBench b;
        // Unlike in the test above, a receiver is in step on the cable, so the same click now has
        // to reach it.
        QVERIFY(plugSyncedV4(b));
        ReceiverSettingsPanel panel(b.rig.controller.get());
        auto *osd = child<cadrel::Toggle>(&panel, "osdToggle");
        QVERIFY(osd->isEnabled());
        osd->click();
        QVERIFY(b.console.waitForLine("SET_OSD 1"));
        QVERIFY(b.profileSettings().osdEnabled);
        // The panel leaves the motion fields to the manager.
        QCOMPARE(int(b.console.linesReceived().count("SET_IMU_TELEM 1")), 0);
    }

    // Each row names one combo box and the text of its first item. All five stored values are off
    // their lists at once, and each row looks at one box.
    void storedValueOffTheList_selectsTheFirstItemAndWritesNothing_data()
    {
        QTest::addColumn<QByteArray>("combo");
        QTest::addColumn<QString>("firstText");
        QTest::newRow("top speed") << QByteArray("hudTopCombo") << QStringLiteral("10 km/h");
        QTest::newRow("acceleration") << QByteArray("hudAccelCombo") << QStringLiteral("5 km/h/s");
        QTest::newRow("braking") << QByteArray("hudBrakeCombo") << QStringLiteral("10 km/h/s");
        QTest::newRow("GPS rate") << QByteArray("gpsRateCombo") << QStringLiteral("Module default");
        QTest::newRow("G-force rate") << QByteArray("motionRateCombo") << QStringLiteral("5 Hz");
    }
    void storedValueOffTheList_selectsTheFirstItemAndWritesNothing()
    {
        QFETCH(QByteArray, combo);
        QFETCH(QString, firstText);
        ReceiverBench b;
        b.setCaps(true, true, QStringLiteral("4.4.3"));
        ReceiverSettings s = ReceiverBench::v4TableSettings();
        // None of these is offered by its box: the top speed, for example, runs in steps of 5 from
        // 10 km/h, so 62 falls between 60 and 65.
        s.hudTopKmh = 62;
        s.hudAccelKmhS = 7;
        s.hudBrakeKmhS = 15;
        s.gpsRateHz = 3;
        s.motionRateHz = 7;
        b.storeProfileSettings(s);
        const QByteArray before = profileFile(b);
        ReceiverSettingsPanel panel(b.rig.controller.get());
        auto *box = child<QComboBox>(&panel, combo.constData());
        // The box falls back to its first item instead of standing empty.
        QCOMPARE(box->currentIndex(), 0);
        QCOMPARE(box->currentText(), firstText);
        panel.refresh();
        // Showing a substitute must not store it: the box reads 10 km/h while the profile keeps 62
        // until the user picks something.
        QCOMPARE(profileFile(b), before);
        QCOMPARE(b.profileSettings().hudTopKmh, 62);
    }

    // ---- What is enabled --------------------------------------------------------------------

    void enabledControls_data()
    {
        QTest::addColumn<QString>("receiver");
        QTest::addColumn<bool>("gpsOn");
        QTest::addColumn<QString>("hint");   // empty: hidden
        // osd, hud, gps, gps rate, gps frame, g-force rate
        QTest::addColumn<QList<bool>>("enabled");
        const QString older = QStringLiteral("Older VEQ receiver: OSD and HUD speed only. The rest needs a VEQ Receiver V4.");
        const QString v4Only = QStringLiteral("VEQ Receiver V4 only. Start transmission or connect the receiver.");
        QTest::newRow("V4") << "v4" << true << QString() << QList<bool>{true, true, true, true, true, true};
        // With GPS off only its rate is greyed out. The GPS switch has to stay usable, or GPS
        // could not be turned on again.
        QTest::newRow("V4, GPS off") << "v4" << false << QString() << QList<bool>{true, true, true, false, true, true};
        // The caps stay at their defaults here: on a car profile that alone makes the panel assume
        // the older receiver.
        QTest::newRow("older car receiver") << "older" << true << older
                                            << QList<bool>{true, true, false, false, false, false};
        // The same default caps, but on a helicopter profile nothing is enabled, not even the OSD
        // and HUD speed.
        QTest::newRow("helicopter profile, unknown caps") << "heli" << true << v4Only
                                                          << QList<bool>{false, false, false, false, false, false};
    }
    void enabledControls()
    {
        QFETCH(QString, receiver);
        QFETCH(bool, gpsOn);
        QFETCH(QString, hint);
        QFETCH(QList<bool>, enabled);
        ReceiverBench b;
        // Only the vehicle separates this case from the older one. The profile is switched before
        // the settings are stored, so that they land in the profile the panel shows.
        if (receiver == QLatin1String("heli"))
            b.rig.controller->profileManager()->ensureProfileForVehicle(QStringLiteral("rc_helicopter"), QString());
        if (receiver == QLatin1String("v4"))
            b.setCaps(false, false, QStringLiteral("4.4.3"));
        ReceiverSettings s = ReceiverBench::v4TableSettings();
        s.gpsEnabled = gpsOn;
        b.storeProfileSettings(s);
        ReceiverSettingsPanel panel(b.rig.controller.get());

        auto *featuresHint = child<QLabel>(&panel, "featuresHint");
        // The panel is not shown, so isVisible() would be false either way. isHidden() tells
        // whether the label itself was hidden.
        QCOMPARE(!featuresHint->isHidden(), !hint.isEmpty());
        if (!hint.isEmpty())
            QCOMPARE(featuresHint->text(), hint);
        // In the order of the data column. The three HUD speed boxes count as one entry, which is
        // true only if all of them are enabled.
        const QList<bool> seen{child<QWidget>(&panel, "osdToggle")->isEnabled(),
                               child<QWidget>(&panel, "hudTopCombo")->isEnabled()
                                   && child<QWidget>(&panel, "hudAccelCombo")->isEnabled()
                                   && child<QWidget>(&panel, "hudBrakeCombo")->isEnabled(),
                               child<QWidget>(&panel, "gpsToggle")->isEnabled(),
                               child<QWidget>(&panel, "gpsRateCombo")->isEnabled(),
                               child<QWidget>(&panel, "gpsFrameToggle")->isEnabled(),
                               child<QWidget>(&panel, "motionRateCombo")->isEnabled()};
        QCOMPARE(seen, enabled);
        // Checked in both directions: the label reads "Off" with GPS off, and does not with GPS
        // on.
        QCOMPARE(child<QLabel>(&panel, "gpsStatusLabel")->text() == QLatin1String("Off"), !gpsOn);
        // Nothing reaches the receiver: the calibration waits for it.
        QVERIFY(!child<QWidget>(&panel, "calibrateButton")->isEnabled());
        QCOMPARE(child<QLabel>(&panel, "calibrationHint")->text(),
                 QStringLiteral("Start transmission with the car on."));
    }

    void searchAgain_onlyWhileTheSearchGaveUp()
    {
        ReceiverBench b;
        b.setCaps(true, false);
        // Nothing answers, so the search can only end by giving up.
        b.rx.failure = cadreltest::FakeElrsReceiver::Failure::Silent;
        ReceiverSettingsPanel panel(b.rig.controller.get());
        auto *again = child<QPushButton>(&panel, "searchAgainButton");
        QVERIFY(again->isHidden());
        QVERIFY(b.drive());
        b.rig.controller->setCarLinked(true);
        b.manager->searchElrs();
        panel.refresh();
        // A running search does not offer the button yet.
        QVERIFY(again->isHidden());
        // Five ticks fired by hand use up the search without waiting for its timer.
        for (int i = 0; i < 5; ++i)
            b.link->onSearchTimer();
        QVERIFY(b.manager->elrsSearchGaveUp());
        panel.refresh();
        QVERIFY(!again->isHidden());
        QCOMPARE(again->toolTip(), QStringLiteral("Look for the receiver over ELRS now"));

        // The cable wins: no radio search is offered beside it.
        QVERIFY(b.plugConsole());
        QTRY_VERIFY(again->isHidden());
        // The given-up search is remembered while the cable is in, so the button comes back once
        // the cable is out.
        b.rig.controller->disconnectReceiver();
        QTRY_VERIFY(!again->isHidden());

        // Its own click searches again; the receiver found, it stays hidden.
        again->click();
        panel.refresh();
        QVERIFY(again->isHidden());
        // The scripted receiver is still silent, so its device info is handed straight to the
        // link.
        b.link->onCrsfFrame(0x29, cadreltest::FakeElrsReceiver::deviceInfoPayload(
                                      0xC8, QStringLiteral("RX"), "VEQ4", 4, 4, 3, 20));
        QVERIFY(b.link->isFound());
        panel.refresh();
        QVERIFY(again->isHidden());
    }

    // ---- Mode -------------------------------------------------------------------------------

    void modeButtons_askThenSwitch_currentModeAsksNothing_busyIsSaid()
    {
        ReceiverBench b;
        QVERIFY(plugSyncedV4(b));
        // The mode has to be read first, since the buttons mark the current one with their
        // "primary" property.
        QTRY_COMPARE(b.manager->receiverModeName(), QStringLiteral("car"));
        ReceiverSettingsPanel panel(b.rig.controller.get());
        auto *car = child<QPushButton>(&panel, "carModeButton");
        auto *heli = child<QPushButton>(&panel, "heliModeButton");
        QVERIFY(car->property("primary").toBool());
        QVERIFY(!heli->property("primary").toBool());

        ModalAnswerer answerer;
        // The receiver is already in car mode, so no box opens, and no answer was prepared for
        // one.
        car->click();
        QCOMPARE(answerer.seen().size(), 0);

        // Prepared before the click, because the box opens as a result of it.
        answerer.answer(QMessageBox::Yes);
        heli->click();
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.last().title, QStringLiteral("Receiver mode"));
        QCOMPARE(answerer.last().text,
                 QStringLiteral("Switch the receiver to helicopter mode? It restarts, and the car's link drops for a moment."));
        QVERIFY(b.console.waitForLine("SET_TYPE 2"));
        QVERIFY(b.console.waitForLine("REBOOT"));
        // The change is still running after the reboot command, so the button stays locked and the
        // spinner shows.
        QVERIFY(!heli->isEnabled());
        QVERIFY(!child<QWidget>(&panel, "modeSpinner")->isHidden());

        // A second change while the first runs is refused.
        answerer.answer(QMessageBox::Yes);
        // Called directly, since the locked button would swallow a click. The question is still
        // asked; the refusal comes only after the Yes.
        panel.requestReceiverMode(QStringLiteral("heli"));
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(child<QLabel>(&panel, "modeNote")->text(),
                 QStringLiteral("The receiver is busy, try again in a moment."));
        // Only the first request reached the receiver.
        QCOMPARE(int(b.console.linesReceived().count("SET_TYPE 2")), 1);
    }

    void modeSpinner_stopsWhenTheReadingEnds()
    {
        ReceiverBench b;
        b.setCaps(true, true, QStringLiteral("4.4.3"));
        b.console.setReply("VER", {"VEQ:4.4.3"});
        b.console.setReply("GET_TELEM", {kTelem});
        // No answer to GET_TYPE: this receiver does not say its mode.
        QVERIFY(b.plugConsole());
        b.probe();
        // Built while the questions are still running, so the panel has to notice their end by
        // itself or on refresh().
        ReceiverSettingsPanel panel(b.rig.controller.get());
        // The unanswered GET_TYPE has to run out first, so this waits longer than the 5 seconds of
        // a plain QTRY_VERIFY.
        QTRY_VERIFY_WITH_TIMEOUT(b.manager->isSynced() && !b.manager->isSyncing(), 8000);
        panel.refresh();
        QCOMPARE(child<QLabel>(&panel, "modeNote")->text(), QStringLiteral("This receiver does not report its mode."));
        QVERIFY(child<QWidget>(&panel, "modeSpinner")->isHidden());
    }

    // ---- Two-box mounting flow --------------------------------------------------------------

    void twoBoxFlow_flatThenNoseUp_endsCalibrated()
    {
        ReceiverBench b;
        QVERIFY(plugSyncedV4(b));
        // Each step has its own reply: the first moves the flow on to the nose-up box, the second
        // completes the measurement.
        b.console.setReply("IMU_ORIENT FLAT", {"IMU_ORIENT_FLAT_OK"});
        b.console.setReply("IMU_ORIENT NOSEUP", {"IMU_ORIENT_OK"});
        ReceiverSettingsPanel panel(b.rig.controller.get());
        QVERIFY(child<QWidget>(&panel, "calibrateButton")->isEnabled());
        QCOMPARE(child<QLabel>(&panel, "calibrationHint")->text(),
                 QStringLiteral("Once per car: flat, then front lifted."));

        ModalAnswerer answerer;
        // One answer for each of the two boxes, in the order they open.
        answerer.answer(QMessageBox::Ok);
        answerer.answer(QMessageBox::Ok);
        child<QPushButton>(&panel, "calibrateButton")->click();
        QVERIFY(panel.calibrationFlowActive());
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("FFB & motion calibration (1 of 2)"));
        QCOMPARE(answerer.seen().at(1).title, QStringLiteral("FFB & motion calibration (2 of 2)"));
        QVERIFY(b.console.waitForLine("IMU_ORIENT NOSEUP"));
        QTRY_COMPARE(b.manager->mountingText(), QStringLiteral("Put the car down flat and keep it still…"));
        // The receiver has accepted both positions, but the flow stays active until the car has
        // been put down and has settled.
        QVERIFY(panel.calibrationFlowActive());
        // The settling is ended by hand. The timer is stopped first so that it does not fire a
        // second time later.
        b.timer("receiverMountingSettleTimer")->stop();
        b.manager->onMountingSettleTimer();
        QVERIFY(!panel.calibrationFlowActive());
        QCOMPARE(child<QLabel>(&panel, "calibrationHint")->text(), QStringLiteral("Calibrated."));
    }

    void twoBoxFlow_cancelOnTheSecondBox_endsTheFlow()
    {
        ReceiverBench b;
        QVERIFY(plugSyncedV4(b));
        // Only the flat step gets a reply, since the cancelled second step must not be sent.
        b.console.setReply("IMU_ORIENT FLAT", {"IMU_ORIENT_FLAT_OK"});
        ReceiverSettingsPanel panel(b.rig.controller.get());
        ModalAnswerer answerer;
        answerer.answer(QMessageBox::Ok);
        answerer.answer(QMessageBox::Cancel);
        panel.startCalibration();
        QVERIFY(answerer.waitAllAnswered());
        QVERIFY(!panel.calibrationFlowActive());
        // Cancelling ends the panel's flow only. The manager still waits for the nose-up step, so
        // the two states have to be kept apart.
        QCOMPARE(b.manager->mountingState(), Mounting::NeedNoseUp);

        // The next report of the manager's own opens no box (one would be answered here).
        answerer.reject();
        // Repeats the flat step on the manager itself, without the panel's flow, so that the
        // manager reports NeedNoseUp with no flow active.
        QVERIFY(b.manager->detectMounting(0));
        QTRY_COMPARE(b.manager->mountingState(), Mounting::NeedNoseUp);
        // Still the two boxes of the cancelled flow; a third would mean that the panel reacts to
        // reports it did not ask for.
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(int(b.console.linesReceived().count("IMU_ORIENT NOSEUP")), 0);
    }

    void twoBoxFlow_withoutTheReceiver_saysSoInTheConsole()
    {
        ReceiverBench b;
        ReceiverSettingsPanel panel(b.rig.controller.get());
        ModalAnswerer answerer;
        // The first box opens even without a receiver. The refusal follows its OK, so one answer
        // is enough.
        answerer.answer(QMessageBox::Ok);
        panel.startCalibration();
        QVERIFY(answerer.waitAllAnswered());
        QVERIFY(!panel.calibrationFlowActive());
        QCOMPARE(lastConsoleLine(&panel), QStringLiteral("! Connect the receiver first"));
    }

    // ---- Console ----------------------------------------------------------------------------

    void consoleInput_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("lastLine");
        QTest::addColumn<QString>("inputAfter");
        // The refusal shown for the bare word, whatever its case and the blanks around it.
        const QString dfu = QStringLiteral("! DFU is not available here — use Firmware → Update receiver");
        QTest::newRow("lower case dfu") << "dfu" << dfu << QString();
        QTest::newRow("mixed case with blanks") << " Dfu " << dfu << QString();
        QTest::newRow("DFU") << "DFU" << dfu << QString();
        // Only the word on its own is held back; with an argument the line is sent like any other
        // command.
        QTest::newRow("DFU with an argument") << "DFU 1" << "> DFU 1" << QString();
        QTest::newRow("a command") << "  GET_TELEM " << "> GET_TELEM" << QString();
        // Blanks alone are no command: nothing is echoed or sent, and the text stays in the field.
        QTest::newRow("only blanks") << "   " << QString() << "   ";
    }
    void consoleInput()
    {
        QFETCH(QString, typed);
        QFETCH(QString, lastLine);
        QFETCH(QString, inputAfter);
        ReceiverBench b;
        QVERIFY(b.plugConsole());
        ReceiverSettingsPanel panel(b.rig.controller.get());
        auto *input = child<QLineEdit>(&panel, "consoleInput");
        QVERIFY(input->isEnabled());
        input->setText(typed);
        // Stands for the Enter key.
        emit input->returnPressed();
        QCOMPARE(lastConsoleLine(&panel), lastLine);
        QCOMPARE(input->text(), inputAfter);
        // A "> " marks a sent line and a "! " a refusal. Without the two leading characters, ">
        // GET_TELEM" is the GET_TELEM the receiver has to get.
        if (lastLine.startsWith(QLatin1Char('>')))
            QVERIFY(b.console.waitForLine(lastLine.mid(2).toLatin1()));
    }

    void consoleCommand_withThePortClosed_isRefused()
    {
        ReceiverBench b;
        ReceiverSettingsPanel panel(b.rig.controller.get());
        QVERIFY(!child<QWidget>(&panel, "consoleInput")->isEnabled());
        // Called past the disabled input field: the method checks the port itself and does not
        // rely on the field being locked.
        panel.sendConsoleCommand(QStringLiteral("GPS"));
        QCOMPARE(lastConsoleLine(&panel), QStringLiteral("! Connect the receiver first"));
    }

    void mountingByHand_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("lastLine");
        const QString refused = QStringLiteral("! Use three axes like -Y +X +Z");
        // Case and spacing are evened out before sending: "  -y  +x +z " becomes "-Y +X +Z".
        QTest::newRow("lower case, blanks") << "  -y  +x +z " << "> SET_IMU_AXES -Y +X +Z";
        // The axes are told apart by the blanks between them, so this counts as a single one and
        // is refused.
        QTest::newRow("no blanks") << "-Y+X+Z" << refused;
        QTest::newRow("two axes") << "-Y +X" << refused;
        // An empty entry is dropped without a message, so the console stays empty.
        QTest::newRow("empty") << "  " << QString();
    }
    void mountingByHand()
    {
        QFETCH(QString, typed);
        QFETCH(QString, lastLine);
        ReceiverBench b;
        QVERIFY(b.plugConsole());
        ReceiverSettingsPanel panel(b.rig.controller.get());
        ModalAnswerer answerer;
        // The text has to be prepared before the click that opens the input box.
        answerer.enterText(typed);
        child<QPushButton>(&panel, "mountingByHandButton")->click();
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.inputs().size(), 1);
        QCOMPARE(answerer.inputs().at(0).title, QStringLiteral("Set mounting by hand"));
        // The box comes prefilled with a valid example, the same one that the refusal quotes.
        QCOMPARE(answerer.inputs().at(0).initialText, QStringLiteral("-Y +X +Z"));
        QCOMPARE(lastConsoleLine(&panel), lastLine);
        if (lastLine.startsWith(QLatin1Char('>')))
            QVERIFY(b.console.waitForLine("SET_IMU_AXES -Y +X +Z"));
    }

    void console_keepsTheNewestThousandLines()
    {
        ReceiverBench b;
        ReceiverSettingsPanel panel(b.rig.controller.get());
        for (int i = 0; i <= 1000; ++i)
            emit b.manager->consoleLine(QStringLiteral("line %1").arg(i));
        auto *view = child<QPlainTextEdit>(&panel, "consoleView");
        QCOMPARE(view->document()->blockCount(), 1000);
        QCOMPARE(view->document()->firstBlock().text(), QStringLiteral("line 1"));
        QCOMPARE(lastConsoleLine(&panel), QStringLiteral("line 1000"));
    }

    void liveStream_unplugUnchecksSilently_closingSwitchesItOff()
    {
        ReceiverBench b;
        QVERIFY(b.plugConsole());
        // Held by pointer so that the test can destroy the panel while the bench and its cable are
        // still there.
        auto panel = std::make_unique<ReceiverSettingsPanel>(b.rig.controller.get());
        auto *live = child<QPushButton>(panel.get(), "liveStreamButton");
        live->click();
        QCOMPARE(lastConsoleLine(panel.get()), QStringLiteral("> IMU_DEBUG 1"));
        QVERIFY(b.console.waitForLine("IMU_DEBUG 1"));

        // With the cable gone there is nobody to tell, so the button is unchecked without sending
        // or echoing an "off" command.
        b.rig.controller->disconnectReceiver();
        QVERIFY(!live->isChecked());
        QVERIFY(!live->isEnabled());
        QCOMPARE(lastConsoleLine(panel.get()), QStringLiteral("> IMU_DEBUG 1"));

        QVERIFY(b.plugConsole());
        // The port opens again for the same panel, which has to unlock its button without being
        // rebuilt.
        QTRY_VERIFY(live->isEnabled());
        child<QPushButton>(panel.get(), "rawNmeaButton")->click();
        QVERIFY(b.console.waitForLine("GPS_DEBUG 1"));
        // Destroying the panel switches off the stream that is still on, or the receiver would
        // keep sending it with no panel to show it.
        panel.reset();
        QVERIFY(b.console.waitForLine("GPS_DEBUG 0"));
        // The first stream's button was unchecked by the unplugging, so closing sends nothing for
        // it.
        QCOMPARE(int(b.console.linesReceived().count("IMU_DEBUG 0")), 0);
    }

    // ---- Advanced and Dev -------------------------------------------------------------------

    void advancedAndDev_rememberTheirVisibility()
    {
        ReceiverBench b;
        {
            // The inner block destroys this panel, so the one built below can know the state only
            // from QSettings.
            ReceiverSettingsPanel panel(b.rig.controller.get());
            // Both sections start hidden, because init() has cleared the stored choice.
            QVERIFY(child<QWidget>(&panel, "advancedBody")->isHidden());
            QVERIFY(child<QWidget>(&panel, "devContainer")->isHidden());
            QCOMPARE(child<QPushButton>(&panel, "advancedLink")->text(), QStringLiteral("Show"));
            panel.toggleAdvanced();
            panel.toggleDev();
            QCOMPARE(child<QPushButton>(&panel, "advancedLink")->text(), QStringLiteral("Hide"));
        }
        QCOMPARE(QSettings().value(QStringLiteral("ui/receiverAdvanced")).toBool(), true);
        QCOMPARE(QSettings().value(QStringLiteral("ui/receiverDev")).toBool(), true);
        ReceiverSettingsPanel again(b.rig.controller.get());
        QVERIFY(!child<QWidget>(&again, "advancedBody")->isHidden());
        QVERIFY(!child<QWidget>(&again, "devContainer")->isHidden());
        QCOMPARE(child<QPushButton>(&again, "advancedLink")->text(), QStringLiteral("Hide"));
        QCOMPARE(child<QLabel>(&again, "imuMountingLabel")->text(), QStringLiteral("—"));
        // As plain text, markup in a mounting value would be shown as it stands and not
        // interpreted.
        QCOMPARE(child<QLabel>(&again, "imuMountingLabel")->textFormat(), Qt::PlainText);
    }

    void ports_listedWithDescriptions_orNone()
    {
        ReceiverBench b;
        ReceiverSettingsPanel panel(b.rig.controller.get());
        auto *ports = child<QComboBox>(&panel, "portCombo");
        QCOMPARE(ports->count(), 1);
        QCOMPARE(ports->itemText(0), QStringLiteral("No serial ports found"));
        // The placeholder carries no port name, which is why the click on Connect below opens
        // nothing.
        QVERIFY(ports->itemData(0).toString().isEmpty());
        child<QPushButton>(&panel, "connectButton")->click();
        QVERIFY(!b.rig.controller->isReceiverConnected());

        // Opened first, since the name of the scripted port is needed for the list.
        QVERIFY(b.console.open());
        b.rig.ports.addPort(QStringLiteral("/dev/fake0"), QString());
        b.rig.ports.addPort(b.console.portName(), QStringLiteral("USB-UART"));
        panel.refreshPorts();
        // A port without a description is listed by its name alone, without the dash.
        QCOMPARE(ports->itemText(0), QStringLiteral("/dev/fake0"));
        QCOMPARE(ports->itemText(1), QStringLiteral("%1 — USB-UART").arg(b.console.portName()));
        ports->setCurrentIndex(1);
        child<QPushButton>(&panel, "connectButton")->click();
        QVERIFY(b.rig.controller->isReceiverConnected());
        QCOMPARE(child<QPushButton>(&panel, "connectButton")->text(), QStringLiteral("Disconnect"));
        QVERIFY(!ports->isEnabled());
        // The lock only stops the user, so code can still move the selection. The refresh has to
        // bring it back to the port that is connected.
        ports->setCurrentIndex(0);
        panel.refreshPorts();
        QCOMPARE(ports->currentData().toString(), b.console.portName());
        // The same button disconnects while a port is open.
        child<QPushButton>(&panel, "connectButton")->click();
        QVERIFY(!b.rig.controller->isReceiverConnected());
        QCOMPARE(child<QPushButton>(&panel, "connectButton")->text(), QStringLiteral("Connect"));
    }
};

CADREL_TEST_MAIN(TestReceiverSettingsPanel)
#include "tst_receiversettingspanel.moc"
