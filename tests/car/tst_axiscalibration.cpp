/*
 * Checks the axis configuration dialog by working its widgets and comparing them with the settings
 * record the dialog hands back. Settings enter through setConfig, edits change the dialog's
 * working copy, and axisSettings returns that copy for comparison. Tests about loading, curves,
 * layout and help build the dialog with no controller; those that need live readings or stored
 * settings use AxisDialogRig. With the rig a movement reaches the preview in three steps: set the
 * raw axis, poll the controller, then call onInputUpdated on the dialog.
 */
#include "axisdialogrig.h"
#include "car/axiscalibrationpage.h"
#include "car/axissettingsgroup.h"
#include "car/steeringanglegroup.h"
#include "cadrelui/components/sliderrow.h"
#include "car/axismappingpage.h"
#include "car/axismappingrow.h"
#include "modalanswerer.h"
#include "car/presetspanel.h"
#include "testmain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

using cadreltest::AxisDialogRig;
using cadreltest::ControllerRig;
using rigvane::AxisConfigDialog;
using rigvane::AxisSettings;
using rigvane::AxisSettingsGroup;

// Qt Test runs the private slots as tests, so the group helper stays outside that section. The
// class has no fields: each test builds its own dialog, and none relies on what another left
// behind.
class TestAxisCalibration : public QObject
{
    Q_OBJECT

    static AxisSettingsGroup *group(AxisConfigDialog &dialog, int axis)
    {
        // The index is the same for tabs, groups and AxisSettings::axes: 0 steering, 1 throttle, 2
        // brake, 3 clutch.
        return dialog.calibrationPage()->group(axis);
    }

private slots:
    // Qt Test calls init before each test function, not once per run, so the check is set up again
    // for each.
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void layout_followsTheRecordAndTheAxis()
    {
        AxisConfigDialog dialog(nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Axis Configuration"));
        QTabWidget *tabs = dialog.calibrationPage()->axisTabs();
        QCOMPARE(tabs->count(), 4);
        QCOMPARE(tabs->tabText(3), QStringLiteral("Clutch"));
        // Steering has no shaping controls and is the only axis with a centre point.
        QVERIFY(!group(dialog, 0)->deadzoneSlider());
        QVERIFY(group(dialog, 0)->steeringAngleGroup());
        // The dialog is never shown, so isVisible would be false for any child. isVisibleTo asks
        // whether the button would appear if its group were shown, which is what the layout
        // decides.
        QVERIFY(group(dialog, 0)->setCenterButton()->isVisibleTo(group(dialog, 0)));
        for (int axis = 1; axis < 4; ++axis) {
            QVERIFY(group(dialog, axis)->deadzoneSlider());
            QVERIFY(!group(dialog, axis)->steeringAngleGroup());
            QVERIFY(!group(dialog, axis)->setCenterButton()->isVisibleTo(group(dialog, axis)));
            QVERIFY(!group(dialog, axis)->centerValueLabel()->isVisibleTo(group(dialog, axis)));
        }
    }

    // Loading passes values through integer sliders, and a value that moves its slider is written
    // back at the slider's precision. The working copy can therefore differ from the record that
    // was loaded.
    void loading_storesWhatTheSlidersCanShow()
    {
        AxisConfigDialog dialog(nullptr);
        AxisSettings s;
        // These values fall between slider steps, and the fraction is dropped, not rounded: 0.057
        // is 5.7 percent and becomes 5, then 0.05; 0.999 becomes 99, then 0.99. An exponent step
        // is a tenth, so 3.27 becomes 32, then 3.2. Rounding would give 6, 100 and 33.
        s.axes[AxisSettings::Throttle].deadzone = 0.057f;
        s.axes[AxisSettings::Throttle].curveExponent = 2.05f;
        s.axes[AxisSettings::Throttle].maxOutput = 0.999f;
        s.axes[AxisSettings::Brake].curve = 2;
        s.axes[AxisSettings::Brake].curveExponent = 3.27f;
        s.axes[AxisSettings::Steering].deadzone = 0.057f;
        dialog.setConfig(s);

        AxisSettingsGroup *throttle = group(dialog, 1);
        QCOMPARE(throttle->deadzoneSlider()->value(), 5);
        QCOMPARE(throttle->deadzoneLabel()->text(), QStringLiteral("5%"));
        QCOMPARE(throttle->maxOutputLabel()->text(), QStringLiteral("99%"));
        const AxisSettings working = dialog.axisSettings();
        QCOMPARE(working.axes[1].deadzone, 0.05f);
        QCOMPARE(working.axes[1].maxOutput, 0.99f);
        // The exponent slider already stood at 20: its handler never ran.
        QCOMPARE(throttle->exponentSlider()->value(), 20);
        QCOMPARE(working.axes[1].curveExponent, 2.05f);
        // The throttle keeps curve 0, linear, where the exponent slider is disabled; the brake was
        // loaded with curve 2, so its slider is enabled.
        QVERIFY(!throttle->exponentSlider()->isEnabled());
        QCOMPARE(working.axes[2].curveExponent, 3.2f);
        QCOMPARE(group(dialog, 2)->exponentLabel()->text(), QStringLiteral("3.2"));
        QVERIFY(group(dialog, 2)->exponentSlider()->isEnabled());
        // Steering has no deadzone slider, so its value stays as loaded.
        QCOMPARE(working.axes[0].deadzone, 0.057f);
    }

    // Going back to linear disables the exponent slider but keeps its value: 34 on the slider is
    // stored as 3.4 and is still there after the curve returns to 0.
    void curve_backToLinearKeepsTheExponent()
    {
        AxisConfigDialog dialog(nullptr);
        AxisSettingsGroup *brake = group(dialog, 2);
        brake->curveCombo()->setCurrentIndex(1);
        QVERIFY(brake->exponentSlider()->isEnabled());
        brake->exponentSlider()->setValue(34);
        QCOMPARE(brake->exponentLabel()->text(), QStringLiteral("3.4"));
        brake->curveCombo()->setCurrentIndex(0);
        QVERIFY(!brake->exponentSlider()->isEnabled());
        QCOMPARE(dialog.axisSettings().axes[2].curve, 0);
        QCOMPARE(dialog.axisSettings().axes[2].curveExponent, 3.4f);
    }

    // Reset replaces the per-axis settings but keeps the axis names and everything outside the
    // axes array, such as ESC pulses, steering limits, wheel rotation and gear limits.
    void resetToDefaults_resetsOnlyTheFourAxes()
    {
        AxisConfigDialog dialog(nullptr);
        AxisSettings s;
        for (rigvane::AxisConfig &axis : s.axes) {
            axis.inverted = true;
            axis.deadzone = 0.2f;
            axis.curve = 1;
            axis.expo = 0.3f;
            axis.inputMin = -0.8f;
            axis.useCalibration = true;
        }
        s.axes[0].name = QStringLiteral("Wheel");
        s.escMode = 2;
        s.escNeutral = 1000;
        s.escFullForward = 1700;
        s.escFullReverse = 300;
        s.steeringLeft = 100;
        s.steeringCenter = 1000;
        s.steeringRight = 1900;
        s.wheelRotationDeg = 1080;
        s.steeringAngleDeg = 540;
        s.gearThrottleLimitEnabled = true;
        s.gearThrottleLimitPercent[4] = 40;
        s.pitLimiterEnabled = true;
        s.softStartEnabled = false;
        dialog.setConfig(s);

        dialog.resetButton()->click();
        const AxisSettings working = dialog.axisSettings();
        // The expectation starts as a copy of the loaded record, so a field outside the axes that
        // reset touched by mistake would fail the whole-record comparison. Each axis is then
        // rebuilt from defaults with its name put back.
        AxisSettings expected = s;
        for (rigvane::AxisConfig &axis : expected.axes) {
            const QString name = axis.name;
            axis = rigvane::AxisConfig();
            axis.name = name;
        }
        QCOMPARE(working, expected);
        QCOMPARE(working.axes[0].name, QStringLiteral("Wheel"));
        QVERIFY(!group(dialog, 1)->invertBox()->isChecked());
        QCOMPARE(group(dialog, 1)->deadzoneSlider()->value(), 0);
        // Reset also turns calibration off, which disables the capture buttons, and the widgets
        // must show it as well as the record.
        QVERIFY(!group(dialog, 1)->setMinButton()->isEnabled());
        QCOMPARE(group(dialog, 1)->minValueLabel()->text(), QStringLiteral("-1.000"));
    }

    void calibration_takesTheControllersReading()
    {
        AxisDialogRig r;
        QVERIFY(r.connect(ControllerRig::Wheel));
        QVERIFY(r.connect(ControllerRig::Pedals));
        AxisConfigDialog *dialog = r.openDialog();
        AxisSettingsGroup *throttle = group(*dialog, 1);
        QVERIFY(!throttle->setMinButton()->isEnabled());
        throttle->calibrationBox()->setChecked(true);
        QVERIFY(throttle->setMinButton()->isEnabled());

        // The poll has to come between the move and the click, because the button takes what the
        // controller last polled. Without it the throttle would still read its rest position, near
        // -1, and the check for more than 0.85 would fail.
        r.setAxis(ControllerRig::Pedals, 1, 0.9f);
        r.poll();
        throttle->setMaxButton()->click();
        const float reading = r.rig.controller->throttle();
        QVERIFY(reading > 0.85f);
        QCOMPARE(dialog->axisSettings().axes[1].inputMax, reading);
        QCOMPARE(throttle->maxValueLabel()->text(), QString::number(reading, 'f', 3));

        AxisSettingsGroup *steering = group(*dialog, 0);
        steering->calibrationBox()->setChecked(true);
        r.setAxis(ControllerRig::Wheel, 0, -0.25f);
        r.poll();
        steering->setCenterButton()->click();
        QCOMPARE(dialog->axisSettings().axes[0].inputCenter, r.rig.controller->steering());
        QVERIFY(dialog->axisSettings().axes[0].useCalibration);
    }

    // With nothing connected the preview shows rest positions: steering at 0 on a bar that starts
    // at -1000, pedals at -1.000 on a bar that starts at 0 and is empty.
    void preview_withoutDevicesReadsRest()
    {
        AxisDialogRig r;
        AxisConfigDialog *dialog = r.openDialog();
        dialog->onInputUpdated();
        QCOMPARE(group(*dialog, 0)->rawValueLabel()->text(), QStringLiteral("0.000"));
        QCOMPARE(group(*dialog, 0)->rawBar()->minimum(), -1000);
        for (int axis = 1; axis < 4; ++axis) {
            QCOMPARE(group(*dialog, axis)->rawValueLabel()->text(), QStringLiteral("-1.000"));
            QCOMPARE(group(*dialog, axis)->rawBar()->minimum(), 0);
            QCOMPARE(group(*dialog, axis)->rawBar()->value(), 0);
        }
    }

    void preview_showsTheShapedOutput()
    {
        AxisDialogRig r;
        QVERIFY(r.connect(ControllerRig::Pedals));
        AxisConfigDialog *dialog = r.openDialog();
        AxisSettingsGroup *brake = group(*dialog, 2);
        // The raw side must ignore this limit: a fully pressed brake still reads 1.000 with the
        // bar at 1000, while the output side shows the limited value.
        brake->maxOutputSlider()->setValue(50);
        r.setAxis(ControllerRig::Pedals, 2, 1.0f);
        r.poll();
        dialog->onInputUpdated();
        QCOMPARE(brake->rawValueLabel()->text(), QStringLiteral("1.000"));
        QCOMPARE(brake->rawBar()->value(), 1000);
        // The expected output comes from the same apply call on the working settings, and the bar
        // shows it in thousandths with the fraction dropped, so 0.5 gives 500. Agreement alone
        // would also hold if the limit had no effect, hence the final check below 0.51.
        const float out = dialog->axisSettings().axes[2].apply(1.0f, false);
        QCOMPARE(brake->outputValueLabel()->text(), QString::number(out, 'f', 3));
        QCOMPARE(brake->outputBar()->value(), int(out * 1000.0f));
        QVERIFY(out < 0.51f);
    }

    // Neither button writes to the controller. Cancel discards the edits; Apply ends with Accepted
    // and leaves the edited record in the dialog for the caller to fetch through axisSettings.
    void cancel_leavesTheControllersSettings_applyHandsThemBack()
    {
        AxisDialogRig r;
        QVERIFY(r.connect(ControllerRig::Pedals));
        const AxisSettings before = r.rig.controller->axisSettings();
        {
            AxisConfigDialog *dialog = r.openDialog();
            group(*dialog, 1)->deadzoneSlider()->setValue(12);
            group(*dialog, 2)->invertBox()->setChecked(true);
            group(*dialog, 3)->curveCombo()->setCurrentIndex(2);
            dialog->steeringAngleGroup()->wheelRow()->setValue(1080);
            dialog->cancelButton()->click();
            QCOMPARE(dialog->result(), int(QDialog::Rejected));
            QCOMPARE(r.rig.controller->axisSettings(), before);
        }
        // openDialog replaces the rig's dialog and destroys the first one, so the earlier pointer
        // is confined to the block above. The new dialog loads the controller's settings again,
        // without the cancelled edits.
        AxisConfigDialog *dialog = r.openDialog();
        group(*dialog, 1)->deadzoneSlider()->setValue(12);
        dialog->applyButton()->click();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(dialog->axisSettings().axes[1].deadzone, 0.12f);
        QCOMPARE(r.rig.controller->axisSettings(), before);
    }

    void controlsPreset_loadedShowsWhatItApplied()
    {
        AxisDialogRig r;
        QVERIFY(r.connect(ControllerRig::Pedals));
        AxisSettings stored = r.rig.controller->axisSettings();
        stored.axes[1].deadzone = 0.3f;
        stored.wheelRotationDeg = 1080;
        r.rig.controller->setAxisSettings(stored);
        rigvane::AxisMapping mapping = r.rig.controller->pedalsDevice()->axisMapping();
        // Logical axis 1, the throttle, is moved to raw axis 6, which is slider 0 in the device's
        // numbering. That is why the mapping row reads Slider0 at the end.
        mapping.map[1] = 6;
        r.rig.controller->setPedalsAxisMapping(mapping);

        AxisConfigDialog *dialog = r.openDialog();
        rigvane::PresetsPanel *panel = dialog->presetsPanel();
        QCOMPARE(panel->kind(), QStringLiteral("controls"));
        panel->findChild<QLineEdit *>()->setText(QStringLiteral("Sim rig"));
        panel->saveCurrent();

        // Something else since, then the preset brings the setup back.
        r.rig.controller->setAxisSettings(AxisSettings());
        r.rig.controller->setPedalsAxisMapping(rigvane::AxisMapping());
        // The controller was changed behind the dialog's back, so both pages are reloaded by hand.
        // The deadzone must read 0 here, or the 30 seen later would not prove that the preset
        // brought it back.
        dialog->setConfig(r.rig.controller->axisSettings());
        dialog->mappingPage()->onMappingDeviceChanged(dialog->mappingPage()->mappingDevice());
        QCOMPARE(group(*dialog, 1)->deadzoneSlider()->value(), 0);

        panel->loadSelected();
        QCOMPARE(group(*dialog, 1)->deadzoneSlider()->value(), 30);
        QCOMPARE(dialog->axisSettings().axes[1].deadzone, 0.3f);
        QCOMPARE(dialog->steeringAngleGroup()->wheelRow()->value(), 1080);
        QCOMPARE(dialog->mappingPage()->workingMapping().map[1], 6);
        QCOMPARE(dialog->mappingPage()->row(1)->rawLabel()->text(), QStringLiteral("Slider0"));
    }

    void help_explainsTheSettings()
    {
        AxisConfigDialog dialog(nullptr);
        cadreltest::ModalAnswerer answerer;
        // The answer is queued before the help opens, because a modal box holds up the calling
        // code until it is closed.
        answerer.answer(QMessageBox::Ok);
        dialog.calibrationPage()->onAxisSettingsInfoClicked();
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.last().title, QStringLiteral("About Axis Settings"));
        for (const char *topic : {"Invert Axis", "Deadzone", "Min Output / Max Output", "Curve",
                                  "Exponent", "Input Calibration"})
            QVERIFY2(answerer.last().text.contains(QLatin1String(topic)), topic);
    }
};

// The test class is declared in a .cpp file, so its generated moc code has to be included here,
// after the class definition, for the Q_OBJECT parts to be compiled.
CADREL_TEST_MAIN(TestAxisCalibration)
#include "tst_axiscalibration.moc"
