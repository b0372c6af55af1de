/*
 * Tests the gear panel inside the real axis dialog, with a rig that supplies the controller, the
 * input devices and the saved settings. Limits and detected buttons go from the panel straight to
 * the controller and into storage, so they outlive a cancelled dialog. Detection starts with
 * onDetectShifterGear() and ends through a poll that finds a button, the shared time-out, a lost
 * device or a detection for another gear. Polls are called by hand to avoid waiting. Where a
 * message box is expected, its answer is queued before the step that opens it.
 */
#include "axisdialogrig.h"
#include "car/shiftergearpanel.h"
#include "core/shifterdetector.h"
#include "modalanswerer.h"
#include "testmain.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

using cadreltest::AxisDialogRig;
using cadreltest::ControllerRig;
using rigvane::AxisSettings;
using rigvane::RigvaneController;
using rigvane::ShifterGearPanel;

namespace {

// Polls the detector until it has an answer (the device debounces a press over a few polls).
bool pollUntilDetected(ShifterGearPanel *panel)
{
    // A negative gear index means that no detection is running. Ten polls are the upper bound, so
    // a press that is never accepted fails the test instead of hanging it. The result is also true
    // if detection ended for another reason, so callers check the mapping as well.
    for (int i = 0; i < 10 && panel->detectGearIndex() >= 0; ++i)
        panel->shifterDetector()->poll();
    return panel->detectGearIndex() < 0;
}

} // namespace

class TestShifterGears : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void rows_showTheControllersMappingAndLimits()
    {
        AxisDialogRig r;
        AxisSettings s = r.rig.controller->axisSettings();
        s.gearThrottleLimitPercent[0] = 50;
        s.gearThrottleLimitPercent[6] = 0;
        s.gearThrottleLimitEnabled = false;
        // The settings go to the controller before the dialog opens, because the test checks what
        // the rows show when first loaded.
        r.rig.controller->setAxisSettings(s);
        r.openDialog();
        ShifterGearPanel *panel = r.mapping()->shifterPanel();
        QCOMPARE(panel->mappingLabel(0)->text(), QStringLiteral("None"));
        QCOMPARE(panel->mappingLabel(1)->text(), QStringLiteral("Button 7"));
        // Button 0 is a real button and must not be shown as None; only a gear without a button
        // gets that text, like gear 0 above.
        QCOMPARE(panel->mappingLabel(2)->text(), QStringLiteral("Button 0"));
        QCOMPARE(panel->limitSpinBox(0)->value(), 50);
        // Half of the way from 992 to 1811 is 1401.5, and the fraction is cut off. Zero percent
        // gives the neutral value 992, not 0.
        QCOMPARE(panel->limitValueLabel(0)->text(), QStringLiteral("1401"));
        QCOMPARE(panel->limitValueLabel(1)->text(), QStringLiteral("1811"));
        QCOMPARE(panel->limitValueLabel(6)->text(), QStringLiteral("992"));
        QVERIFY(!panel->limitEnabledBox()->isChecked());
        // Switching the limits off disables the spin boxes, but the stored percentages and their
        // computed values stay visible.
        QVERIFY(!panel->limitSpinBox(3)->isEnabled());
    }

    void limitValues_useTheStandardRangeUnlessCustom_data()
    {
        QTest::addColumn<int>("escMode");
        QTest::addColumn<QString>("half");
        QTest::addColumn<QString>("full");
        QTest::addColumn<QString>("reference");
        QTest::newRow("standard range ignores stored values")
            << 0 << "1401" << "1811"
            << "Current ESC Configuration:\n\nNeutral: 992\nFull Forward (100%%): 1811\n\n"
               "Gear throttle limits are calculated as:\n"
               "Limit = Neutral + (Percent × (FullForward - Neutral))";
        // Mode 2 takes the stored 1000 and 1500, so 50 percent is 1000 + 250 = 1250. Mode 0 gets
        // the same stored values in the test and must still calculate with 992 and 1811.
        QTest::newRow("custom range")
            << 2 << "1250" << "1500"
            << "Current ESC Configuration:\n\nNeutral: 1000\nFull Forward (100%%): 1500\n\n"
               "Gear throttle limits are calculated as:\n"
               "Limit = Neutral + (Percent × (FullForward - Neutral))";
    }

    void limitValues_useTheStandardRangeUnlessCustom()
    {
        QFETCH(int, escMode);
        QFETCH(QString, half);
        QFETCH(QString, full);
        QFETCH(QString, reference);
        AxisDialogRig r;
        AxisSettings s = r.rig.controller->axisSettings();
        s.escMode = escMode;
        s.escNeutral = 1000;
        s.escFullForward = 1500;
        // Only gear 2 is set to half. Gear 3 keeps its default of 100 percent and so shows the
        // full forward value.
        s.gearThrottleLimitPercent[2] = 50;
        r.rig.controller->setAxisSettings(s);
        r.openDialog();
        ShifterGearPanel *panel = r.mapping()->shifterPanel();
        QCOMPARE(panel->limitValueLabel(2)->text(), half);
        QCOMPARE(panel->limitValueLabel(3)->text(), full);

        cadreltest::ModalAnswerer answerer;
        // The answer is queued before the click, since a modal box that runs its own event loop
        // would hold the test inside click().
        answerer.answer(QMessageBox::Ok);
        panel->escInfoButton()->click();
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.last().title, QStringLiteral("ESC Configuration Reference"));
        QCOMPARE(answerer.last().text, reference);
    }

    void limits_applyAtOnceWithoutStoppingTheCarAndOutliveCancel()
    {
        AxisDialogRig r;
        QVERIFY(r.rig.connectCar());
        r.rig.settle();
        r.rig.start();
        QVERIFY(r.rig.controller->isRunning());
        // The spy is attached once the car is running, so it counts only errors caused by the
        // edits that follow.
        QSignalSpy errors(r.rig.controller.get(), &RigvaneController::errorOccurred);
        r.openDialog();
        ShifterGearPanel *panel = r.mapping()->shifterPanel();

        panel->limitEnabledBox()->setChecked(true);
        QVERIFY(panel->limitSpinBox(4)->isEnabled());
        // 60 percent of the 819 steps between neutral and full forward is 491.4, so the label
        // shows 992 + 491 = 1483.
        panel->limitSpinBox(4)->setValue(60);
        QCOMPARE(panel->limitValueLabel(4)->text(), QStringLiteral("1483"));
        // Rejecting the dialog is the Cancel path. The checks after it look in three places: the
        // controller, the saved settings and the dialog's own copy.
        r.dialog->reject();

        QVERIFY(r.rig.controller->isRunning());
        QVERIFY(errors.isEmpty());
        const AxisSettings applied = r.rig.controller->axisSettings();
        QVERIFY(applied.gearThrottleLimitEnabled);
        QCOMPARE(applied.gearThrottleLimitPercent[4], 60);
        const AxisSettings saved = r.savedAxisSettings();
        QVERIFY(saved.gearThrottleLimitEnabled);
        QCOMPARE(saved.gearThrottleLimitPercent[4], 60);
        // The dialog's own record carries them too, so Apply does not undo them.
        QCOMPARE(r.dialog->axisSettings().gearThrottleLimitPercent[4], 60);
        QVERIFY(r.dialog->axisSettings().gearThrottleLimitEnabled);
    }

    void detection_takesTheLowestPressedButtonAndOutlivesCancel()
    {
        AxisDialogRig r;
        QVERIFY(r.connect(ControllerRig::Shifter));
        r.openDialog();
        r.mapping()->deviceTabs()->setCurrentIndex(rigvane::AxisMappingPage::Shifter);
        ShifterGearPanel *panel = r.mapping()->shifterPanel();
        QSignalSpy changed(r.rig.controller.get(), &RigvaneController::shifterMappingChanged);

        // Third gear is already held when the detection starts, and so is button 12.
        r.setButton(ControllerRig::Shifter, 12, true);
        r.setButton(ControllerRig::Shifter, 9, true);
        panel->onDetectShifterGear(4);
        QCOMPARE(panel->detectButton(4)->text(), QStringLiteral("Press gear..."));
        // The button of the row stays disabled while it listens, so the same detection cannot be
        // started twice by clicking.
        QVERIFY(!panel->detectButton(4)->isEnabled());
        QCOMPARE(panel->shifterDetector()->pollIntervalMs(), 33);
        // The time-out is the page's, shared with axis detection.
        QCOMPARE(panel->detectTimeoutTimer(), r.mapping()->detectTimeoutTimer());
        QCOMPARE(panel->detectTimeoutTimer()->interval(), 5000);
        QVERIFY(panel->detectTimeoutTimer()->isActive());
        QVERIFY(pollUntilDetected(panel));

        QCOMPARE(panel->workingShifterMapping().buttonIndex[4], 9);
        QCOMPARE(panel->mappingLabel(4)->text(), QStringLiteral("Button 9"));
        // The label is tinted while the row says "Detected!". The end of the test waits for the
        // neutral background to return.
        QVERIFY(panel->mappingLabel(4)->styleSheet().contains(QLatin1String("#E3F6EC")));
        QCOMPARE(panel->detectButton(4)->text(), QStringLiteral("Detected!"));
        QVERIFY(panel->detectButton(4)->isEnabled());
        // One detection must announce the new mapping exactly once, even though several polls may
        // see the button held.
        QCOMPARE(changed.size(), 1);

        // A late time-out of the finished detection changes nothing.
        cadreltest::ModalAnswerer answerer;
        // No answer is queued for this call, because a time-out for a gear that is no longer being
        // detected must not open a box.
        panel->onDetectShifterGearTimeout(4);
        QCOMPARE(answerer.seen().size(), 0);

        r.dialog->reject();
        rigvane::ShifterMapping expected;
        // The other gears keep their defaults in the expected mapping, so the comparison also
        // proves that detection changed no other row.
        expected.buttonIndex[4] = 9;
        QCOMPARE(r.rig.controller->shifterMapping(), expected);
        const rigvane::DeviceConnections saved = r.savedConnections();
        QCOMPARE(saved.shifter.shifterMapping, expected);
        QVERIFY(saved.shifter.hasCustomShifterMapping);

        // The return to "Detect" happens later through the event loop, which this macro keeps
        // running while it waits. The panel still exists, as rejecting the dialog does not destroy
        // it.
        QTRY_COMPARE_WITH_TIMEOUT(panel->detectButton(4)->text(), QStringLiteral("Detect"), 3000);
        QCOMPARE(panel->mappingLabel(4)->text(), QStringLiteral("Button 9"));
        QVERIFY(panel->mappingLabel(4)->styleSheet().contains(QLatin1String("#F3F5F8")));
    }

    void detection_timesOutWithoutAPress()
    {
        AxisDialogRig r;
        QVERIFY(r.connect(ControllerRig::Shifter));
        r.openDialog();
        ShifterGearPanel *panel = r.mapping()->shifterPanel();
        const rigvane::ShifterMapping before = r.rig.controller->shifterMapping();
        panel->onDetectShifterGear(1);
        // A poll without a pressed button leaves the detection running, so it is the timer that
        // ends it.
        panel->shifterDetector()->poll();

        cadreltest::ModalAnswerer answerer;
        answerer.answer(QMessageBox::Ok);
        // The shared time-out, brought forward.
        panel->detectTimeoutTimer()->start(1);
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.last().title, QStringLiteral("No Button Detected"));
        QCOMPARE(answerer.last().text,
                 QStringLiteral("No button press was detected. Try again and hold the gear position."));
        QCOMPARE(panel->detectGearIndex(), -1);
        // The detector has to stop with the time-out, or a later press could still change the
        // mapping after the user was told that none was found.
        QVERIFY(!panel->shifterDetector()->isPolling());
        QCOMPARE(panel->detectButton(1)->text(), QStringLiteral("Detect"));
        QVERIFY(panel->detectButton(1)->isEnabled());
        QCOMPARE(panel->workingShifterMapping(), before);
        QCOMPARE(r.rig.controller->shifterMapping(), before);
    }

    void detection_shifterLostWhileListening_saysNoDevice()
    {
        AxisDialogRig r;
        QVERIFY(r.connect(ControllerRig::Shifter));
        r.openDialog();
        ShifterGearPanel *panel = r.mapping()->shifterPanel();
        const rigvane::ShifterMapping before = r.rig.controller->shifterMapping();
        panel->onDetectShifterGear(1);
        cadreltest::ModalAnswerer answerer;
        answerer.answer(QMessageBox::Ok);
        // Unplugged mid-detection: the cause is told at once, not a missed press later.
        r.rig.controller->disconnectShifter();
        // Disconnecting alone is not what the test relies on: the next poll finds the shifter
        // missing and ends the detection. The mapping stays as it was.
        panel->shifterDetector()->poll();
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.last().title, QStringLiteral("No Device"));
        QCOMPARE(answerer.last().text, QStringLiteral("No shifter device is connected."));
        QCOMPARE(panel->detectGearIndex(), -1);
        QCOMPARE(panel->detectButton(1)->text(), QStringLiteral("Detect"));
        QVERIFY(panel->detectButton(1)->isEnabled());
        QCOMPARE(r.rig.controller->shifterMapping(), before);
    }

    void detection_withoutAShifterSaysSo()
    {
        AxisDialogRig r;
        r.openDialog();
        ShifterGearPanel *panel = r.mapping()->shifterPanel();
        cadreltest::ModalAnswerer answerer;
        answerer.answer(QMessageBox::Ok);
        // No shifter was connected in this rig, so the request is refused at the start: the gear
        // index stays at -1 and the button never keeps its listening text.
        panel->onDetectShifterGear(2);
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.last().title, QStringLiteral("No Device"));
        QCOMPARE(answerer.last().text, QStringLiteral("No shifter device is connected."));
        QCOMPARE(panel->detectGearIndex(), -1);
        QCOMPARE(panel->detectButton(2)->text(), QStringLiteral("Detect"));
    }

    void detection_replacedByAnotherGear_returnsTheFirstRowToNormal()
    {
        AxisDialogRig r;
        QVERIFY(r.connect(ControllerRig::Shifter));
        r.openDialog();
        ShifterGearPanel *panel = r.mapping()->shifterPanel();
        panel->onDetectShifterGear(2);
        // Only one gear listens at a time. Starting gear 3 ends the detection for gear 2 without a
        // message box and makes its button usable again.
        panel->onDetectShifterGear(3);
        QCOMPARE(panel->detectButton(2)->text(), QStringLiteral("Detect"));
        QVERIFY(panel->detectButton(2)->isEnabled());
        r.setButton(ControllerRig::Shifter, 3, true);
        QVERIFY(pollUntilDetected(panel));
        QCOMPARE(panel->workingShifterMapping().buttonIndex[3], 3);
        // 0 is the default button of gear 2, so the press of button 3 went to the newer detection
        // alone.
        QCOMPARE(panel->workingShifterMapping().buttonIndex[2], 0);
    }

    void shifterTab_reloadsTheControllersMapping()
    {
        AxisDialogRig r;
        QVERIFY(r.connect(ControllerRig::Pedals));
        r.openDialog();
        rigvane::ShifterMapping other;
        other.buttonIndex[0] = 11;
        // The controller is changed while the dialog is already open. The label still says None
        // afterwards, so the panel does not follow the controller live; selecting the Shifter tab
        // makes it read the mapping again.
        r.rig.controller->setShifterMapping(other);
        ShifterGearPanel *panel = r.mapping()->shifterPanel();
        QCOMPARE(panel->mappingLabel(0)->text(), QStringLiteral("None"));
        r.mapping()->deviceTabs()->setCurrentIndex(rigvane::AxisMappingPage::Shifter);
        QCOMPARE(panel->mappingLabel(0)->text(), QStringLiteral("Button 11"));
        // The working copy must be reloaded along with the labels, since a later detection builds
        // on it and could otherwise bring back the old buttons.
        QCOMPARE(panel->workingShifterMapping(), other);
    }
};

CADREL_TEST_MAIN(TestShifterGears)
#include "tst_shiftergears.moc"
