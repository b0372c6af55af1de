/*
 * Drives the helicopter configuration dialog without showing it: a test opens rig devices as
 * needed, builds the dialog, moves axes, advances time with tick(), then reads widgets by object
 * name and the edited copy through config(). A moved axis counts from the next tick on, since that
 * is when the dialog reads its devices. Numbered widget names end in the function's number: 0
 * roll, 1 pitch, 2 collective, 3 rudder. Tests that need readings around the centre call wake()
 * first, as a device otherwise gates its first movement.
 */
#include "heli/helicopterconfigdialog.h"
#include "helidevicerig.h"
#include "profiles/helicopterconfig.h"
#include "testmain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QObject>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <memory>

using cadreltest::HeliDeviceRig;
using rigvane::HelicopterConfig;
using rigvane::HelicopterConfigDialog;

namespace {

const QString Detecting = QStringLiteral("Detecting… sweep this control through its full range");

// The dialog over a rig whose devices are opened as a test asks.
struct DialogRig
{
    // Declared before the dialog so that it outlives it: members are destroyed in reverse order,
    // and the dialog is given a pointer to this rig's controller.
    HeliDeviceRig heli;
    std::unique_ptr<HelicopterConfigDialog> dialog;

    void build(const HelicopterConfig &config = HelicopterConfig())
    {
        dialog = std::make_unique<HelicopterConfigDialog>(heli.rig.controller.get(), nullptr);
        dialog->setConfig(config);
    }

    // The name has to exist: the helpers below use the pointer without a check, and the warning
    // printed first tells which name was wrong.
    template <typename T>
    T *child(const QString &name) const
    {
        T *widget = dialog->findChild<T *>(name);
        if (!widget)
            qWarning("no child %s", qPrintable(name));
        return widget;
    }

    int pickerAxis(const QString &name) const { return child<QComboBox>(name)->currentData().toInt(); }
    QString text(const QString &name) const { return child<QLabel>(name)->text(); }
    // For a centred control the bar runs from 0 to 1000: -1 shows as 0, 0 as 500 and 1 as 1000.
    int bar(int fn) const { return child<QProgressBar>(QStringLiteral("mappingBar%1").arg(fn))->value(); }
    void click(const QString &name) const { child<QPushButton>(name)->click(); }
    // Calls the poll handler directly, so a detection of Ticks steps takes no real waiting and
    // ends at a known step.
    void tick(int count = 1) const
    {
        for (int i = 0; i < count; ++i)
            dialog->onPollTick();
    }
};

} // namespace

class TestHelicopterConfigDialog : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void detection_data()
    {
        QTest::addColumn<float>("sweepA");
        QTest::addColumn<float>("sweepB");
        QTest::addColumn<int>("picked");

        // Pitch starts on axis 4; the sweep moves axes 1 and 3 of the joystick.
        QTest::newRow("no axis above 0.4 keeps the picker") << 0.15f << 0.1f << 4;
        QTest::newRow("equal largest ranges pick the lower index") << 0.9f << 0.9f << 1;
        QTest::newRow("the widest sweep wins") << 0.3f << 1.0f << 3;
    }

    void detection()
    {
        QFETCH(float, sweepA);
        QFETCH(float, sweepB);
        QFETCH(int, picked);

        DialogRig r;
        QVERIFY(r.heli.open(HeliDeviceRig::Joystick));
        r.heli.wake(HeliDeviceRig::Joystick);
        r.build();
        r.dialog->onDetectAxis(HelicopterConfig::Pitch);
        // The stick goes to opposite ends on alternate ticks, so a sweep of 0.15 gives a range of
        // 0.3, under the 0.4 needed, while 0.3 gives 0.6.
        for (int t = 0; t < 4; ++t) {
            const float sign = t % 2 ? -1.0f : 1.0f;
            r.heli.setAxis(HeliDeviceRig::Joystick, 1, sign * sweepA);
            r.heli.setAxis(HeliDeviceRig::Joystick, 3, sign * sweepB);
            r.tick();
        }
        QCOMPARE(r.text(QStringLiteral("deviceLabel1")), Detecting);
        // 4 + (Ticks - 5) makes Ticks - 1 ticks so far: the pick must wait for the last one.
        r.tick(rigvane::HeliAxisDetection::Ticks - 5);
        QCOMPARE(r.pickerAxis(QStringLiteral("axisPicker1")), 4); // one tick still to go
        r.tick();
        QCOMPARE(r.pickerAxis(QStringLiteral("axisPicker1")), picked);
        QCOMPARE(r.dialog->config().joystickYAxis, picked);
        // The label tells the device again from the tick that ended the detection.
        QCOMPARE(r.text(QStringLiteral("deviceLabel1")), QStringLiteral("Joystick: Rig Stick"));
    }

    void detection_secondDetectAbandonsTheFirst()
    {
        DialogRig r;
        QVERIFY(r.heli.open(HeliDeviceRig::Joystick));
        r.heli.wake(HeliDeviceRig::Joystick);
        r.build();
        r.dialog->onDetectAxis(HelicopterConfig::Roll);
        r.heli.setAxis(HeliDeviceRig::Joystick, 2, 1.0f);
        r.tick();
        QCOMPARE(r.text(QStringLiteral("deviceLabel0")), Detecting);

        r.click(QStringLiteral("detect1"));
        r.tick();
        QCOMPARE(r.text(QStringLiteral("deviceLabel0")), QStringLiteral("Joystick: Rig Stick"));
        QCOMPARE(r.text(QStringLiteral("deviceLabel1")), Detecting);
        // The new detection started from the stick as it stands: axis 2 no longer counts.
        r.heli.setAxis(HeliDeviceRig::Joystick, 6, -1.0f);
        // Axis 6 goes from 0 to -1, a range of 1.0, while axis 2 stays at 1.0 and has none. One
        // tick was spent above, so this runs one past the end, and the finished detection must
        // leave the picker alone.
        r.tick(rigvane::HeliAxisDetection::Ticks);
        QCOMPARE(r.pickerAxis(QStringLiteral("axisPicker1")), 6);
        // Roll keeps axis 0: an abandoned detection applies nothing, though axis 2 had moved far
        // enough to win it.
        QCOMPARE(r.pickerAxis(QStringLiteral("axisPicker0")), 0);
        QCOMPARE(r.dialog->config().joystickXAxis, 0);
    }

    void detection_unpluggedDeviceKeepsTheRangesSeen()
    {
        DialogRig r;
        QVERIFY(r.heli.open(HeliDeviceRig::Throttle));
        r.heli.wake(HeliDeviceRig::Throttle);
        r.build();
        r.dialog->onDetectAxis(HelicopterConfig::Collective);
        r.heli.setAxis(HeliDeviceRig::Throttle, 7, 0.8f);
        r.tick(3);
        r.heli.unplug(HeliDeviceRig::Throttle);
        // The countdown goes on without the device, three ticks before the unplugging and Ticks -
        // 3 after it. Axis 7 had gone from 0 to 0.8, and that range still decides.
        r.tick(rigvane::HeliAxisDetection::Ticks - 3);
        QCOMPARE(r.pickerAxis(QStringLiteral("axisPicker2")), 7);
        QCOMPARE(r.dialog->config().throttleAxis, 7);
        QCOMPARE(r.text(QStringLiteral("deviceLabel2")), QStringLiteral("Throttle: not connected"));
    }

    void detection_withoutDeviceDoesNothing()
    {
        DialogRig r;
        r.build();
        // No pedals are open, so the click must not start a detection; otherwise the label would
        // read Detecting after the tick.
        r.click(QStringLiteral("detect3"));
        r.tick();
        QCOMPARE(r.text(QStringLiteral("deviceLabel3")), QStringLiteral("Pedals: not connected"));
    }

    void setPoints_captureValuesAndSwitchCalibrationOn()
    {
        DialogRig r;
        QVERIFY(r.heli.open(HeliDeviceRig::Joystick));
        r.heli.wake(HeliDeviceRig::Joystick);
        HelicopterConfig config;
        config.calibration[HelicopterConfig::Roll].inputCenter = 0.25f;
        r.build(config);
        QCOMPARE(r.text(QStringLiteral("minLabel0")), QStringLiteral("--"));

        r.heli.setAxis(HeliDeviceRig::Joystick, 0, -1.0f);
        r.tick();
        r.click(QStringLiteral("setmin0"));
        const rigvane::AxisConfig roll = r.dialog->config().calibration[HelicopterConfig::Roll];
        QCOMPARE(roll.inputMin, -1.0f);
        QVERIFY(roll.useCalibration);
        QCOMPARE(roll.inputCenter, 0.25f); // the other points as they were stored
        QCOMPARE(r.text(QStringLiteral("minLabel0")), QStringLiteral("-1.00"));
        // The centre label waits for a capture of its own, although calibration is now on and 0.25
        // is stored.
        QCOMPARE(r.text(QStringLiteral("centerLabel0")), QStringLiteral("--"));

        r.heli.setAxis(HeliDeviceRig::Joystick, 0, 1.0f);
        r.tick();
        r.click(QStringLiteral("setmax0"));
        QCOMPARE(r.dialog->config().calibration[HelicopterConfig::Roll].inputMax, 1.0f);
        QCOMPARE(r.text(QStringLiteral("maxLabel0")), QStringLiteral("1.00"));
        QVERIFY(!r.dialog->config().calibration[HelicopterConfig::Pitch].useCalibration);
    }

    void setCenter_untouchedStickCapturesCentre()
    {
        // A stick resting at its centre since it appeared still holds the device's first-
        // movement gate: it must read centred, not full deflection.
        DialogRig r;
        // There is no wake() here, because the gate has to be still closed. A full-deflection
        // reading of -1 would put the bar at 0 and capture -1.00.
        QVERIFY(r.heli.open(HeliDeviceRig::Joystick));
        QVERIFY(r.heli.open(HeliDeviceRig::Throttle));
        r.build();
        r.tick();
        QCOMPARE(r.bar(HelicopterConfig::Roll), 500);
        QCOMPARE(r.bar(HelicopterConfig::Pitch), 500);
        // The throttle is untouched as well, with its axes at mid-scale, yet its bar has to show
        // the bottom end rather than 500.
        QCOMPARE(r.bar(HelicopterConfig::Collective), 0); // the collective rests at idle
        r.click(QStringLiteral("setcenter0"));
        QCOMPARE(r.dialog->config().calibration[HelicopterConfig::Roll].inputCenter, 0.0f);
        QCOMPARE(r.text(QStringLiteral("centerLabel0")), QStringLiteral("0.00"));
        QCOMPARE(r.text(QStringLiteral("deviceLabel0")), QStringLiteral("Joystick: Rig Stick"));
    }

    void setPoints_missingDeviceCapturesZero()
    {
        DialogRig r;
        HelicopterConfig config;
        config.calibration[HelicopterConfig::Rudder].inputMin = -0.7f;
        r.build(config);
        r.tick();
        QCOMPARE(r.bar(HelicopterConfig::Rudder), 500);
        // A missing device reads as 0 and the button captures that like a real reading: the stored
        // -0.7 gives way to 0.0.
        r.click(QStringLiteral("setmin3"));
        const rigvane::AxisConfig rudder = r.dialog->config().calibration[HelicopterConfig::Rudder];
        QCOMPARE(rudder.inputMin, 0.0f);
        QVERIFY(rudder.useCalibration);
        QCOMPARE(r.text(QStringLiteral("minLabel3")), QStringLiteral("0.00"));
    }

    void splitPedals_data()
    {
        QTest::addColumn<float>("left");
        QTest::addColumn<float>("right");
        QTest::addColumn<int>("bar");
        QTest::addColumn<QString>("captured");

        // In these rows the result is half of right minus left: (-1 + 1) / 2 = 0, (1 + 1) / 2 = 1
        // and (-1 - 1) / 2 = -1. Released pedals rest at -1, so one axis alone would read full
        // deflection with nothing pressed.
        QTest::newRow("both released") << -1.0f << -1.0f << 500 << QStringLiteral("0.00");
        QTest::newRow("right alone") << -1.0f << 1.0f << 1000 << QStringLiteral("1.00");
        QTest::newRow("left alone") << 1.0f << -1.0f << 0 << QStringLiteral("-1.00");
    }

    void splitPedals()
    {
        QFETCH(float, left);
        QFETCH(float, right);
        QFETCH(int, bar);
        QFETCH(QString, captured);

        DialogRig r;
        QVERIFY(r.heli.open(HeliDeviceRig::Pedals));
        HelicopterConfig config;
        config.pedalsAxis = 1;
        config.pedalsAxis2 = 2;
        config.pedalsDifferential = true;
        r.build(config);
        // No wake() is needed: both axes jump from the centre to an end, which is movement enough
        // to open the gate.
        r.heli.setAxis(HeliDeviceRig::Pedals, 1, left);
        r.heli.setAxis(HeliDeviceRig::Pedals, 2, right);
        r.tick();
        QCOMPARE(r.bar(HelicopterConfig::Rudder), bar);
        r.click(QStringLiteral("setcenter3"));
        QCOMPARE(r.text(QStringLiteral("centerLabel3")), captured);
    }

    void splitPedals_switchOnTakesTheRightPickerAndOffKeepsIt()
    {
        DialogRig r;
        r.build();
        auto *split = r.child<QCheckBox>(QStringLiteral("splitPedals"));
        // isHidden() tells the row's own setting; isVisible() would be false either way in a
        // dialog that is not shown.
        QVERIFY(r.child<QWidget>(QStringLiteral("rightPedalRow"))->isHidden());
        QCOMPARE(r.text(QStringLiteral("pedalsAxisLabel")), QStringLiteral("Axis"));

        split->setChecked(true);
        // Switching on has to store at once what the right picker shows; waiting for a picker
        // change would leave the copy out of step with the screen.
        QCOMPARE(r.dialog->config().pedalsAxis2, 0); // Axis 1 of a new dialog
        QVERIFY(r.dialog->config().pedalsDifferential);
        QVERIFY(!r.child<QWidget>(QStringLiteral("rightPedalRow"))->isHidden());
        QCOMPARE(r.text(QStringLiteral("pedalsAxisLabel")), QStringLiteral("Left pedal"));

        r.child<QComboBox>(QStringLiteral("rightPedalPicker"))->setCurrentIndex(5);
        split->setChecked(false);
        // Switching off clears just the flag: axis 5 stays stored for the next time the pedals are
        // split.
        QCOMPARE(r.dialog->config().pedalsAxis2, 5);
        QVERIFY(!r.dialog->config().pedalsDifferential);
    }

    void setConfig_showsStoredValuesWithoutStoring()
    {
        HelicopterConfig config;
        config.joystickXAxis = 6;
        config.throttleAxis = 11; // no such axis: the picker stays on its first item
        rigvane::AxisConfig &roll = config.calibration[HelicopterConfig::Roll];
        roll.curve = 2;
        roll.curveExponent = 3.0f;
        // Beyond the slider's end: the slider stops at 50 while the label still tells the stored
        // 60%.
        roll.deadzone = 0.6f;
        roll.inverted = true;
        roll.useCalibration = true;
        roll.inputMin = -0.9f;
        config.calibration[HelicopterConfig::Pitch].curveExponent = 3.5f; // linear: shows 1.0x

        DialogRig r;
        r.build(config);
        QCOMPARE(r.pickerAxis(QStringLiteral("axisPicker0")), 6);
        QCOMPARE(r.pickerAxis(QStringLiteral("axisPicker2")), 0);
        QCOMPARE(r.child<QSlider>(QStringLiteral("sensitivity0"))->value(), 300);
        QCOMPARE(r.text(QStringLiteral("sensitivityLabel0")), QStringLiteral("3.0x"));
        QCOMPARE(r.text(QStringLiteral("sensitivityLabel1")), QStringLiteral("1.0x"));
        QCOMPARE(r.child<QSlider>(QStringLiteral("deadzone0"))->value(), 50);
        QCOMPARE(r.text(QStringLiteral("deadzoneLabel0")), QStringLiteral("60%"));
        QVERIFY(r.child<QCheckBox>(QStringLiteral("reverse0"))->isChecked());
        QCOMPARE(r.text(QStringLiteral("minLabel0")), QStringLiteral("-0.90"));
        QCOMPARE(r.text(QStringLiteral("minLabel1")), QStringLiteral("--"));
        // Filling the widgets must not write back. If it did, the throttle axis would become 0
        // instead of 11 and the deadzone 0.5 instead of 0.6.
        QCOMPARE(r.dialog->config(), config);
    }

    void sensitivity_data()
    {
        QTest::addColumn<int>("slider");
        QTest::addColumn<int>("curve");
        QTest::addColumn<QString>("label");

        // The slider holds hundredths, so 103 means an exponent of 1.03. Up to 105 the curve is 0,
        // linear; from 106 it is 1, a power curve.
        QTest::newRow("101 stays linear") << 101 << 0 << QStringLiteral("1.0x");
        QTest::newRow("103 stays linear") << 103 << 0 << QStringLiteral("1.0x");
        QTest::newRow("105 stays linear") << 105 << 0 << QString();
        QTest::newRow("106 is a power curve") << 106 << 1 << QString();
        QTest::newRow("400") << 400 << 1 << QStringLiteral("4.0x");
    }

    void sensitivity()
    {
        QFETCH(int, slider);
        QFETCH(int, curve);
        QFETCH(QString, label);

        HelicopterConfig config;
        // Neither 0 nor 1, so the check shows that moving the slider sets the curve in the linear
        // rows too.
        config.calibration[HelicopterConfig::Rudder].curve = 2;
        DialogRig r;
        r.build(config);
        r.child<QSlider>(QStringLiteral("sensitivity3"))->setValue(slider);
        const rigvane::AxisConfig rudder = r.dialog->config().calibration[HelicopterConfig::Rudder];
        QCOMPARE(rudder.curve, curve);
        // The exponent is stored even where the curve stays linear, as 1.03 for 103.
        QCOMPARE(rudder.curveExponent, float(slider) / 100.0f);
        if (!label.isEmpty())
            QCOMPARE(r.text(QStringLiteral("sensitivityLabel3")), label);
    }

    void editing_staysInTheCopyUntilTheOpenerTakesIt()
    {
        DialogRig r;
        const HelicopterConfig before = r.heli.rig.controller->helicopterConfig();
        r.build(before);
        r.child<QComboBox>(QStringLiteral("axisPicker3"))->setCurrentIndex(7);
        r.child<QSlider>(QStringLiteral("deadzone3"))->setValue(20);
        r.child<QCheckBox>(QStringLiteral("reverse1"))->setChecked(true);
        QCOMPARE(r.heli.rig.controller->helicopterConfig(), before);
        QCOMPARE(r.dialog->config().pedalsAxis, 7);
        QCOMPARE(r.dialog->config().calibration[HelicopterConfig::Rudder].deadzone, 0.2f);

        auto *buttons = r.child<QDialogButtonBox>(QStringLiteral("buttons"));
        // The dialog is not run with exec(), so a click just sets result(), and the same dialog
        // can take Cancel and then Ok.
        buttons->button(QDialogButtonBox::Cancel)->click();
        QCOMPARE(r.dialog->result(), int(QDialog::Rejected));
        buttons->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(r.dialog->result(), int(QDialog::Accepted));
    }
};

CADREL_TEST_MAIN(TestHelicopterConfigDialog)
#include "tst_helicopterconfigdialog.moc"
