/*
 * Drives the wheel force-feedback dialog from its widgets down to a scripted input backend, so no
 * hardware is needed. FfbRig adds a wheel base in a chosen condition and opens it, the dialog is
 * built on the rig's controller, and tests work its controls by object name or button text.
 * Results are read at three levels: the dialog's labels, the controller's settings, and the
 * effects and calls the backend recorded. Building the dialog only loads values, while showing it
 * runs the compatibility check, so tests choose with care when to call show(). Some tests pass no
 * controller at all and expect an inert dialog with default values.
 */
#include "car/ffbbar.h"
#include "car/roadfeelpresets.h"
#include "car/wheelffbdialog.h"
#include "cadrelui/components/components.h"
#include "core/inputdevice.h"
#include "core/scriptedinputbackend.h"
#include "core/receiverffbdetector.h"
#include "core/wheelforcefeedback.h"
#include "car/presetspanel.h"
#include "tests/core/controllerrig.h"
#include "tests/core/warningcapture.h"
#include "testmain.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

using cadreltest::ControllerRig;
using rigvane::FfbBar;
using rigvane::ScriptedInputBackend;
using rigvane::WheelFfbDialog;
using Call = ScriptedInputBackend::Call;

namespace {

// Serves as both instance and product name; the product name is also the last part of the settings
// key for the reverse flag.
const QString kFfbWheel = QStringLiteral("Bench DD Base");

// The conditions a test can ask for. They travel through the data tables as int and are cast back
// in the test.
enum class Wheel { None, NoForceFeedback, HeldElsewhere, EffectFails, Full };

// A controller rig with a force-feedback wheel base added to the scripted devices.
struct FfbRig
{
    // The order matters: refused access levels and failing calls have to be scripted before the
    // slot is opened, so that the opening already meets them.
    explicit FfbRig(Wheel wheel)
    {
        ScriptedInputBackend::Device d;
        d.instanceName = kFfbWheel;
        d.productName = kFfbWheel;
        d.instanceGuid = QUuid::createUuid();
        d.productGuid = QUuid::createUuid();
        d.axes = 8;
        d.buttons = 16;
        d.forceFeedback = true;
        // Only the exclusive background combination is refused. The wheel can still be opened in
        // another way, which is why this case ends as partial support and not as a missing wheel.
        if (wheel == Wheel::HeldElsewhere) {
            d.refusedLevels = {rigvane::CooperativeLevel::Exclusive
                               | rigvane::CooperativeLevel::Background};
        }
        guid = d.instanceGuid;
        rig.backend.addDevice(d);
        if (wheel == Wheel::EffectFails)
            rig.backend.failCall(Call::CreateEffect, rigvane::InputResults::Fail);
        // The base is in the backend's device list here too, but the slot is never opened, so for
        // the dialog no wheel is connected and opened stays false.
        if (wheel == Wheel::None)
            return;
        rigvane::InputDevice *slot = rig.controller->wheelBaseDevice();
        // The rig's own wheel has no force feedback; the added one is the fourth device.
        opened = slot->ensureDirectInput() && slot->open(wheel == Wheel::NoForceFeedback ? 0 : 3);
        for (int i = 0; opened && i < 3; ++i)
            slot->poll();
    }

    rigvane::RigvaneController *controller() const { return rig.controller.get(); }

    // The constant force the wheel plays now, in device units (-10000..10000).
    int constantForce() const
    {
        // The list is searched from its end and released effects are skipped, so an effect that
        // was set up again hides its predecessors. A stopped effect counts as 0 whatever magnitude
        // its parameters still hold.
        const auto effects = rig.backend.effects();
        for (auto it = effects.crbegin(); it != effects.crend(); ++it) {
            if (it->type == rigvane::EffectType::ConstantForce && !it->released)
                return it->running ? it->parameters.constantMagnitude : 0;
        }
        return 0;
    }

    // Members are constructed in order and destroyed in reverse, so placing this before the rig
    // makes it span the rig's whole life, set-up and teardown included.
    cadreltest::WarningCapture warnings;   // the device reports its effect set-up as warnings
    ControllerRig rig;
    bool opened = false;
    QUuid guid;
};

// Gives null when no child has this type and name; callers use the result directly, so the object
// names are part of what the tests pin down.
template <typename T> T *child(QWidget &w, const QString &name)
{
    return w.findChild<T *>(name);
}

// The match is exact, arrows included. The enable button is looked up by object name instead,
// because its text changes with its state.
QPushButton *button(QWidget &w, const QString &text)
{
    const auto buttons = w.findChildren<QPushButton *>();
    for (QPushButton *b : buttons) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// Device units are whole numbers cut from a float product.
bool near(int actual, int expected)
{
    // 0.35 × 0.25 × 10000 should be 875, but a product a hair below it is cut to 874, so one unit
    // either way is accepted.
    return qAbs(actual - expected) <= 1;
}

QStringList checkRows(WheelFfbDialog &dialog)
{
    QStringList rows;
    for (int i = 0; i < WheelFfbDialog::CheckRowCount; ++i)
        rows << child<QLabel>(dialog, QStringLiteral("checkRow%1").arg(i))->text();
    return rows;
}

// The order is cornering, weight, slide, bumps, smoothing, the same as in the expected lists and
// in the help rows.
QList<int> feelSliders(WheelFfbDialog &dialog)
{
    QList<int> values;
    for (int i = 0; i < 5; ++i)
        values << child<cadrel::SliderRow>(dialog, QStringLiteral("feelSlider%1").arg(i))->value();
    return values;
}

cadrel::SliderRow *feelSlider(WheelFfbDialog &dialog, int i)
{
    return child<cadrel::SliderRow>(dialog, QStringLiteral("feelSlider%1").arg(i));
}

} // namespace

// The wheel force-feedback dialog on a scripted wheel base: the compatibility check, the live
// controls, the test forces and the road-feel styles.
class TestWheelFfbDialog : public QObject
{
    Q_OBJECT

private slots:
    // Removing this key also removes the keys below it, which clears the flag for whatever product
    // name a test stored it under.
    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
        // The reverse flag is stored per wheel product; every test starts unreversed.
        QSettings().remove(QStringLiteral("wheelFfbReverse"));
    }

    void check_data()
    {
        QTest::addColumn<int>("wheel");
        QTest::addColumn<QString>("marks");    // ✓ or ✗ per row
        QTest::addColumn<QString>("verdict");  // the first line
        QTest::addColumn<QString>("colour");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<bool>("shared"); // an input layer that never grabs the wheel, as evdev
        QTest::newRow("no wheel") << int(Wheel::None) << "✗✗✗✗✗" << "No wheelbase connected"
                                  << "#E5262B" << false << false;
        QTest::newRow("wheel without force feedback")
            << int(Wheel::NoForceFeedback) << "✓✗✗✗✗" << "INCOMPATIBLE — no force feedback"
            << "#E5262B" << false << false;
        // Only the access row fails, yet the wheel is not usable: the buttons need a full pass,
        // and partial support leaves them disabled.
        QTest::newRow("held by another program")
            << int(Wheel::HeldElsewhere) << "✓✓✗✓✓"
            << "PARTIAL — close other sim software (it holds the wheel)" << "#D98A00" << false << false;
        QTest::newRow("effect refused") << int(Wheel::EffectFails) << "✓✓✓✓✗"
                                        << "PARTIAL — limited support" << "#D98A00" << false << false;
        QTest::newRow("full") << int(Wheel::Full) << "✓✓✓✓✓" << "FULL — ready for force feedback"
                              << "#12A66A" << true << false;
        QTest::newRow("full on a layer that shares the wheel")
            << int(Wheel::Full) << "✓✓✓✓✓" << "FULL — ready for force feedback" << "#12A66A" << true << true;
    }

    void check()
    {
        QFETCH(int, wheel);
        QFETCH(QString, marks);
        QFETCH(QString, verdict);
        QFETCH(QString, colour);
        QFETCH(bool, usable);
        QFETCH(bool, shared);
        FfbRig f{Wheel(wheel)};
        QVERIFY(f.opened || Wheel(wheel) == Wheel::None);
        // Has to be set before show(), since the check runs then and both the access row's label
        // and its mark depend on it.
        f.rig.backend.setGrantsExclusiveAccess(!shared);
        WheelFfbDialog dialog(f.controller());
        auto *verdictLabel = child<QLabel>(dialog, "verdict");
        QCOMPARE(verdictLabel->text(), QStringLiteral("Run a check…"));
        dialog.show();   // the check runs when the dialog is shown

        // The third label changes with the kind of access, while its place in the list stays the
        // same, so marks and labels can share one index.
        const QStringList labels{"Wheel detected", "Force feedback capable",
                                 shared ? "Force-feedback access (shared, never grabbed)" : "Exclusive access",
                                 "Steering FFB axis", "Constant-force effect"};
        const QStringList rows = checkRows(dialog);
        for (int i = 0; i < 5; ++i) {
            // Both marks are a single UTF-16 unit, so taking one character at position i yields
            // the mark of row i.
            const QString mark = marks.mid(i, 1);
            QString label = labels[i];
            // Only a failed effect row carries a reason. With no open device it names the missing
            // wheel base; otherwise a non-zero error is added as eight hex digits, zero-padded, as
            // in 0x80004005. An open wheel without an error gets no suffix.
            if (i == 4 && mark == QStringLiteral("✗")) {
                const auto status = f.controller()->wheelFfbStatus();
                if (!status.deviceOpen)
                    label += QStringLiteral("  (no wheel base connected)");
                else if (status.lastError != 0)
                    label += QStringLiteral("  [err 0x%1]")
                                 .arg(QString::number(quint32(status.lastError), 16)
                                          .rightJustified(8, QLatin1Char('0')));
            }
            QCOMPARE(rows[i], mark + QStringLiteral("  ") + label);
            const QString style = child<QLabel>(dialog, QStringLiteral("checkRow%1").arg(i))->styleSheet();
            QVERIFY2(style.contains(mark == QStringLiteral("✓") ? "#12A66A" : "#E5262B"),
                     qPrintable(style));
        }
        // The loop above builds its expectation from the controller's status. These two fixed
        // texts make sure that the status itself holds the right reason.
        if (Wheel(wheel) == Wheel::None)
            QCOMPARE(rows[4], QStringLiteral("✗  Constant-force effect  (no wheel base connected)"));
        if (Wheel(wheel) == Wheel::EffectFails)
            QVERIFY(rows[4].endsWith(QLatin1String("[err 0x80004005]")));

        // The verdict may run over two lines, so the first is compared alone and the line break is
        // checked separately.
        QCOMPARE(verdictLabel->text().section(QLatin1Char('\n'), 0, 0), verdict);
        // The device's own error text follows a refused effect.
        QCOMPARE(verdictLabel->text().contains(QLatin1Char('\n')), Wheel(wheel) == Wheel::EffectFails);
        QCOMPARE(verdictLabel->styleSheet(),
                 QStringLiteral("font-size: 12pt; font-weight: bold; color: %1;").arg(colour));
        QCOMPARE(child<QPushButton>(dialog, "enableButton")->isEnabled(), usable);
        QCOMPARE(button(dialog, "◀ Test Left")->isEnabled(), usable);
        QCOMPARE(button(dialog, "Test Right ▶")->isEnabled(), usable);
    }

    void opening_showsRoundedValuesAndWritesNothing()
    {
        FfbRig f{Wheel::Full};
        f.controller()->setFfbStrength(0.574f);   // shown as 57; written back it would become 0.57
        f.controller()->setFfbCentering(0.29f);   // 28.999… as a float: truncation shows 28
        f.controller()->setFfbDamping(0.004f);
        f.controller()->setFfbMinForce(0.125f);
        rigvane::FfbFeel feel;
        // 0.335 shows as 34 and belongs to no style, so the selector has to stand on 3, the custom
        // entry.
        feel.cornering = 0.335f;
        f.controller()->setFfbFeel(feel);
        // Taken after the setters, so any value the dialog rounded and wrote back would make the
        // later comparison fail.
        const rigvane::WheelFfbSettings before = f.controller()->wheelForceFeedback()->settings();
        // The setters above may have reached the wheel themselves; from here on the log holds only
        // what the dialog causes.
        f.rig.backend.clearLog();

        WheelFfbDialog dialog(f.controller());
        // Building touches the wheel not at all (showing runs the check, which may set up effects).
        QVERIFY(f.rig.backend.log(Call::SetParameters).isEmpty());
        dialog.show();
        QCOMPARE(child<QSlider>(dialog, "strengthSlider")->value(), 57);
        QCOMPARE(child<QSlider>(dialog, "centeringSlider")->value(), 29);
        QCOMPARE(child<cadrel::SliderRow>(dialog, "dampingRow")->valueLabel()->text(),
                 QStringLiteral("Off"));
        QCOMPARE(child<cadrel::SliderRow>(dialog, "minForceRow")->value(), 13);
        QCOMPARE(feelSlider(dialog, 0)->value(), 34);
        QCOMPARE(child<cadrel::Segmented>(dialog, "feelSelector")->currentIndex(), 3);
        QCOMPARE(f.controller()->wheelForceFeedback()->settings(), before);
        QVERIFY(dialog.findChild<rigvane::PresetsPanel *>());
    }

    void liveControls_reachTheControllerAndTheWheel()
    {
        FfbRig f{Wheel::Full};
        WheelFfbDialog dialog(f.controller());
        dialog.show();
        auto *strength = child<QSlider>(dialog, "strengthSlider");
        strength->setValue(80);
        QCOMPARE(f.controller()->wheelForceFeedback()->settings().strength, 0.8f);
        QCOMPARE(child<QLabel>(dialog, "strengthValue")->text(), QStringLiteral("80%"));
        child<cadrel::SliderRow>(dialog, "dampingRow")->setValue(40);
        QCOMPARE(f.controller()->wheelForceFeedback()->settings().damping, 0.4f);
        child<cadrel::SliderRow>(dialog, "minForceRow")->setValue(0);
        QCOMPARE(f.controller()->wheelForceFeedback()->settings().minForce, 0.0f);

        // A test force plays a quarter of the strength, in the button's direction.
        button(dialog, "Test Right ▶")->click();
        // 0.8 strength × 0.25 × 10000 device units is 2000; the left button gives the same size
        // with a minus sign.
        QVERIFY(near(f.constantForce(), 2000));
        button(dialog, "◀ Test Left")->click();
        QVERIFY(near(f.constantForce(), -2000));

        // Reversed for this wheel: stored under its product name, and the force turns round.
        child<cadrel::Toggle>(dialog, "reverseToggle")->click();
        QCOMPARE(QSettings().value(QStringLiteral("wheelFfbReverse/") + kFfbWheel).toBool(), true);
        button(dialog, "Test Right ▶")->click();
        // The same button that gave +2000 now gives -2000, so the flag acts on the force and not
        // just on the stored setting.
        QVERIFY(near(f.constantForce(), -2000));

        // Road feel on: the centering spring follows the slider at once.
        auto *enable = child<QPushButton>(dialog, "enableButton");
        enable->click();
        QVERIFY(f.controller()->isWheelFfbEnabled());
        QCOMPARE(enable->text(), QStringLiteral("FFB ON — streaming from car (click to stop)"));
        // Enabling may set effects up too, so the log is emptied to tie any spring call that
        // follows to the slider.
        f.rig.backend.clearLog();
        child<QSlider>(dialog, "centeringSlider")->setValue(70);
        QCOMPARE(f.controller()->wheelForceFeedback()->settings().centering, 0.7f);
        bool springSet = false;
        // Other effects may be updated as well; a single parameter call for the spring is enough.
        for (const auto &r : f.rig.backend.log(Call::SetParameters))
            springSet = springSet || r.effectType == rigvane::EffectType::Spring;
        QVERIFY(springSet);
        enable->click();
        QVERIFY(!f.controller()->isWheelFfbEnabled());
        QCOMPARE(enable->text(), QStringLiteral("Enable FFB from car telemetry"));
    }

    void testForce_twoClicksHoldUntilAfterTheSecond()
    {
        FfbRig f{Wheel::Full};
        WheelFfbDialog dialog(f.controller());
        dialog.show();
        auto *stop = child<QTimer>(dialog, "testStopTimer");
        QElapsedTimer clock;
        qint64 stoppedAt = -1;
        // The time is noted inside the timeout itself, so delays in the polling further down don't
        // distort it.
        connect(stop, &QTimer::timeout, stop, [&] { stoppedAt = clock.elapsed(); });
        auto *right = button(dialog, "Test Right ▶");
        clock.start();
        right->click();
        QVERIFY2(near(f.constantForce(), 875), qPrintable(QString::number(f.constantForce())));   // 35 % × 0.25
        // 250 ms is shorter than the stop time, so the first force is still playing when the
        // second click comes.
        QTest::qWait(250);
        QVERIFY(stoppedAt < 0);
        QVERIFY(near(f.constantForce(), 875));
        right->click();
        const qint64 second = clock.elapsed();
        // Without the restart the force would end 450 ms after the first click.
        QTRY_VERIFY_WITH_TIMEOUT(stoppedAt >= 0, 2000);
        // The full stop time has to pass again from the second click: with clicks at about 0 and
        // 250 ms the force ends no earlier than about 700 ms.
        QVERIFY2(stoppedAt - second >= WheelFfbDialog::TestStopMs,
                 qPrintable(QString::number(stoppedAt - second)));
        QCOMPARE(f.constantForce(), 0);
    }

    void close_endsATestForceUnlessRoadFeelDrives()
    {
        FfbRig f{Wheel::Full};
        {
            // The inner scope destroys this dialog before the next one is built on the same
            // controller.
            WheelFfbDialog dialog(f.controller());
            dialog.show();
            button(dialog, "Test Right ▶")->click();
            QVERIFY(f.constantForce() != 0);
            button(dialog, "Close")->click();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            // No event loop runs between the click and this check, so it is closing that ends the
            // force, not the stop timer.
            QCOMPARE(f.constantForce(), 0);
        }
        WheelFfbDialog dialog(f.controller());
        dialog.show();
        child<QPushButton>(dialog, "enableButton")->click();
        QVERIFY(f.controller()->isWheelFfbEnabled());
        // With road feel on, the force belongs to the stream. The log is emptied so that a single
        // parameter write made by closing the dialog would show.
        f.rig.backend.clearLog();
        dialog.reject();
        QVERIFY(f.rig.backend.log(Call::SetParameters).isEmpty());
        QVERIFY(f.controller()->isWheelFfbEnabled());
    }

    void enable_failsWithoutAWheel_fallsBack()
    {
        FfbRig f{Wheel::None};
        WheelFfbDialog dialog(f.controller());
        auto *enable = child<QPushButton>(dialog, "enableButton");
        // The dialog has not been shown, so no check has replaced the verdict and the failure text
        // below can only come from enabling.
        dialog.onEnableToggled(true);   // the button itself is disabled by the check
        // setChecked emits toggled, so this takes the path through the button: the handler fails
        // again and has to switch the button back off.
        enable->setChecked(true);
        QVERIFY(!enable->isChecked());
        QCOMPARE(enable->text(), QStringLiteral("Enable FFB from car telemetry"));
        QCOMPARE(child<QLabel>(dialog, "verdict")->text(),
                 QStringLiteral("Could not enable FFB — re-check the wheel."));
        QVERIFY(!f.controller()->isWheelFfbEnabled());
    }

    void alreadyEnabled_failingCheck_checkedButDisabled()
    {
        FfbRig f{Wheel::Full};
        QVERIFY(f.controller()->enableWheelFfb());
        // The wheel goes away before the dialog opens: the check cannot pass.
        f.rig.backend.unplug(f.guid);
        // The slot learns of the unplugging through this poll, which therefore has to come before
        // the dialog's check.
        f.rig.controller->wheelBaseDevice()->poll();
        WheelFfbDialog dialog(f.controller());
        dialog.show();
        auto *enable = child<QPushButton>(dialog, "enableButton");
        // The tick follows the controller, which still reports road feel as on, while the enabled
        // state follows the check. The two can disagree, as here.
        QVERIFY(enable->isChecked());
        QVERIFY(!enable->isEnabled());
        QCOMPARE(enable->text(), QStringLiteral("FFB ON — streaming from car (click to stop)"));
    }

    void feelStyles_selectAndSend()
    {
        FfbRig f{Wheel::Full};
        WheelFfbDialog dialog(f.controller());
        auto *selector = child<cadrel::Segmented>(dialog, "feelSelector");
        // The entries are 0 Soft, 1 normal, 2 Sporty and 3 Custom. Custom is disabled because it
        // only reports slider values that match no style and has no values of its own to apply.
        QCOMPARE(selector->currentIndex(), 1);
        QVERIFY(!selector->isItemEnabled(3));

        selector->setCurrentIndex(2, false);   // "Sporty"
        QCOMPARE(feelSliders(dialog), (QList<int>{140, 140, 140, 130, 25}));
        // Sliders hold percent and the settings hold factors, so 140 is sent as 1.4 and 25 as
        // 0.25.
        const rigvane::FfbFeel sent = f.controller()->wheelForceFeedback()->settings().feel;
        QCOMPARE(sent.cornering, 1.4f);
        QCOMPARE(sent.weight, 1.4f);
        QCOMPARE(sent.slide, 1.4f);
        QCOMPARE(sent.bumps, 1.3f);
        QCOMPARE(sent.smoothing, 0.25f);

        // The Soft values set one by one select Soft.
        const QList<int> soft{70, 60, 60, 40, 80};
        // The sliders start from Sporty, so the set matches Soft only once the fifth value has
        // replaced 25 with 80.
        for (int i = 0; i < 5; ++i)
            feelSlider(dialog, i)->setValue(soft[i]);
        QCOMPARE(selector->currentIndex(), 0);
        QCOMPARE(f.controller()->wheelForceFeedback()->settings().feel.bumps, 0.4f);
        // One step off a style is Custom.
        feelSlider(dialog, 3)->setValue(41);
        // Styles are matched exactly: bumps at 41 instead of 40 is enough to leave Soft.
        QCOMPARE(selector->currentIndex(), 3);
        QCOMPARE(f.controller()->wheelForceFeedback()->settings().feel.bumps, 0.41f);

        button(dialog, "Back to normal")->click();
        QCOMPARE(feelSliders(dialog), (QList<int>{100, 100, 100, 100, 50}));
        // The default FfbFeel and the style at index 1 are the same set of values, so both
        // comparisons have to hold together.
        QCOMPARE(f.controller()->wheelForceFeedback()->settings().feel, rigvane::FfbFeel());
        QCOMPARE(selector->currentIndex(), 1);
    }

    void feelHelp_followsTheLevel_data()
    {
        QTest::addColumn<int>("effect");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("start");
        // Smoothness has three bands, up to 33, 34 to 66, and from 67. The four other effects
        // share one scale: 0 is off, 1 to 74 light, 75 to 125 normal, and 126 upward strong. The
        // rows sit on the edges of these bands.
        QTest::newRow("smoothness 0") << 4 << 0 << "Sharp:";
        QTest::newRow("smoothness 33") << 4 << 33 << "Sharp:";
        QTest::newRow("smoothness 34") << 4 << 34 << "Balanced:";
        QTest::newRow("smoothness 66") << 4 << 66 << "Balanced:";
        QTest::newRow("smoothness 67") << 4 << 67 << "Smooth:";
        QTest::newRow("cornering 0") << 0 << 0 << "Off:";
        QTest::newRow("cornering 1") << 0 << 1 << "Light:";
        QTest::newRow("slides 74") << 2 << 74 << "Light:";
        QTest::newRow("bumps 75") << 3 << 75 << "Normal:";
        QTest::newRow("weight 125") << 1 << 125 << "Normal:";
        QTest::newRow("weight 126") << 1 << 126 << "Strong:";
    }

    void feelHelp_followsTheLevel()
    {
        QFETCH(int, effect);
        QFETCH(int, value);
        QFETCH(QString, start);
        // The help texts depend on the sliders alone, so no controller or wheel is needed.
        WheelFfbDialog dialog(nullptr);
        feelSlider(dialog, effect)->setValue(value);
        const QString help = child<QLabel>(dialog, QStringLiteral("feelHelp%1").arg(effect))->text();
        QVERIFY2(help.startsWith(start), qPrintable(help));
        // Smoothness 0 is a real setting, the sharpest one, so it reads 0%; for the other effects
        // 0 reads Off.
        QCOMPARE(feelSlider(dialog, effect)->valueLabel()->text(),
                 value == 0 && effect != 4 ? QStringLiteral("Off") : QStringLiteral("%1%").arg(value));
    }

    void presetLoaded_reloadsTheControls()
    {
        FfbRig f{Wheel::Full};
        WheelFfbDialog dialog(f.controller());
        auto *panel = dialog.findChild<rigvane::PresetsPanel *>();
        QVERIFY(panel);
        QCOMPARE(panel->kind(), QStringLiteral("ffb"));
        // A preset applied behind the dialog's back, as the panel's load does.
        f.controller()->setFfbStrength(0.6f);
        f.controller()->setFfbDamping(0.05f);
        const rigvane::FfbFeel feel = rigvane::RoadFeelPresets::preset(rigvane::RoadFeelPresets::Soft);
        f.controller()->setFfbFeel(feel);
        // The signal comes last because its handler reads the controller, which must hold the new
        // values by then. 0.6 then shows as 60 and 0.05 as 5.
        emit panel->presetLoaded();
        QCOMPARE(child<QSlider>(dialog, "strengthSlider")->value(), 60);
        QCOMPARE(child<cadrel::SliderRow>(dialog, "dampingRow")->value(), 5);
        QCOMPARE(feelSliders(dialog), (QList<int>{70, 60, 60, 40, 80}));
        QCOMPARE(child<cadrel::Segmented>(dialog, "feelSelector")->currentIndex(), 0);
    }

    void noController_defaultsAndInert()
    {
        WheelFfbDialog dialog(nullptr);
        dialog.show();
        // These are the dialog's own fallbacks, since there is no controller to read them from.
        QCOMPARE(child<QSlider>(dialog, "strengthSlider")->value(), 35);
        QCOMPARE(child<QSlider>(dialog, "centeringSlider")->value(), 50);
        QCOMPARE(child<cadrel::SliderRow>(dialog, "dampingRow")->value(), 15);
        QCOMPARE(child<cadrel::SliderRow>(dialog, "minForceRow")->value(), 8);
        QCOMPARE(feelSliders(dialog), (QList<int>{100, 100, 100, 100, 50}));
        QCOMPARE(child<cadrel::Segmented>(dialog, "feelSelector")->currentIndex(), 1);
        QVERIFY(!dialog.findChild<rigvane::PresetsPanel *>());
        QCOMPARE(child<QLabel>(dialog, "receiverLine")->text(),
                 QStringLiteral("•  Receiver: start transmission to check"));
        // show() would normally run the check; without a controller the verdict keeps its first
        // text.
        QCOMPARE(child<QLabel>(dialog, "verdict")->text(), QStringLiteral("Run a check…"));
        child<QSlider>(dialog, "strengthSlider")->setValue(90);
        button(dialog, "Test Right ▶")->click();
        // An inactive timer means the click started no test force; the slider change before it
        // must likewise pass without a controller.
        QVERIFY(!child<QTimer>(dialog, "testStopTimer")->isActive());
        dialog.onEnableToggled(true);
        QCOMPARE(child<QLabel>(dialog, "verdict")->text(), QStringLiteral("Run a check…"));
    }

    void receiverLine_followsTheDetectionAndTheStream()
    {
        FfbRig f{Wheel::Full};
        rigvane::WheelForceFeedback *ffb = f.controller()->wheelForceFeedback();
        qint64 nowNs = 1'000'000'000;
        // The lambda captures nowNs by reference, so adding to the variable moves the time the
        // force-feedback object sees, with no real waiting.
        ffb->setClock([&nowNs] { return nowNs; });
        WheelFfbDialog dialog(f.controller());
        auto *line = child<QLabel>(dialog, "receiverLine");
        QCOMPARE(line->text(), QStringLiteral("•  Receiver: start transmission to check"));

        ffb->onTransmissionStarted();
        QCOMPARE(line->text(), QStringLiteral("…  Receiver: waiting for car motion"));
        // Calls the timeout handler directly instead of waiting for the detector's timer to run
        // out.
        ffb->receiverDetector()->onCheckTimeout();
        QVERIFY(line->text().startsWith(QStringLiteral("✗  Receiver sends no car motion.")));
        QVERIFY(line->styleSheet().contains(QLatin1String("#E5262B")));

        // The first sample: detected, no rate measured yet, so no figures.
        ffb->onCarMotion(0.1f, 0.0f, 0.0f);
        QCOMPARE(line->text(), QStringLiteral("✓  Receiver with FFB (car motion telemetry)"));
        QVERIFY(line->styleSheet().contains(QLatin1String("#12A66A")));

        // A second and more of samples every 20 ms; the 1000 ms timer picks up the figures.
        for (int i = 0; i < 60; ++i) {
            nowNs += 20'000'000;
            ffb->onCarMotion(0.1f, 0.0f, 0.0f);
            // The tick comes after the sample of the same 20 ms step, so it always finds fresh
            // motion while the stream is steady.
            ffb->onFfbTick();
        }
        auto *refresh = child<QTimer>(dialog, "receiverRefreshTimer");
        QVERIFY(refresh && refresh->isActive());
        QCOMPARE(refresh->interval(), 1000);
        // Fires the timer's signal by name, which refreshes the line at once instead of after a
        // real second.
        QVERIFY(QMetaObject::invokeMethod(refresh, "timeout"));
        const QRegularExpression figures(QStringLiteral(
            "^✓  Receiver with FFB \\(car motion telemetry\\) · (\\d+) frames/s · 0% lost · "
            "longest gap (\\d+) ms$"));
        QRegularExpressionMatch m = figures.match(line->text());
        QVERIFY2(m.hasMatch(), qPrintable(line->text()));
        // 60 samples 20 ms apart cover 1.2 s of simulated time; 1000 / 20 is 50 frames per second,
        // with one frame of tolerance for the edges of the measuring window.
        QVERIFY2(qAbs(m.captured(1).toInt() - 50) <= 1, qPrintable(line->text()));

        // The stream pauses: late, and the force is held.
        nowNs += 250'000'000;
        // This tick finds no new sample after 250 ms, where 20 ms was the rhythm. It marks the
        // stream as late and counts one bridged gap.
        ffb->onFfbTick();
        QVERIFY(QMetaObject::invokeMethod(refresh, "timeout"));
        // The gap count goes on a second line, so the late note has to end the first one.
        const QStringList lines = line->text().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].endsWith(QStringLiteral(" · motion late, holding")), qPrintable(lines[0]));
        QCOMPARE(lines[1], QStringLiteral("   Short gaps bridged: 1"));
    }

    void forceLevel_drawnClamped()
    {
        FfbRig f{Wheel::Full};
        WheelFfbDialog dialog(f.controller());
        auto *bar = dialog.findChild<FfbBar *>();
        // Emitting the signal directly checks the link from the wheel object to the bar without
        // any telemetry.
        emit f.controller()->wheelForceFeedback()->ffbLevelReceived(1.7f);
        QCOMPARE(bar->value(), 1.0f);
        emit f.controller()->wheelForceFeedback()->ffbLevelReceived(-0.25f);
        QCOMPARE(bar->value(), -0.25f);
    }

    void forceBar_clampsAndSkipsTinyLevels()
    {
        FfbBar bar;
        bar.resize(200, 22);
        bar.setValue(1.7f);
        QCOMPARE(bar.value(), 1.0f);
        bar.setValue(-3.0f);
        QCOMPARE(bar.value(), -1.0f);
        bar.setValue(std::numeric_limits<float>::quiet_NaN());
        // NaN falls back to the centre, so an invalid level draws no force at all.
        QCOMPARE(bar.value(), 0.0f);

        const QColor level(15, 23, 32);
        bar.setValue(1.0f);
        QImage image = bar.grab().toImage();
        // The bar is 200 px wide with its zero at x = 100, so a level of 1.0 fills the right half:
        // x = 150 is covered and x = 50 is not. y = 11 is the middle of the 22 px height.
        QCOMPARE(image.pixelColor(150, 11), level);
        QVERIFY(image.pixelColor(50, 11) != level);
        // Half-width 0.5 px: no level bar at all.
        bar.setValue(0.005f);
        // Half the width is 100 px, and 0.005 of it is 0.5 px. The columns around the centre are
        // scanned because a level that small could only appear there.
        image = bar.grab().toImage();
        for (int x = 98; x <= 103; ++x)
            QVERIFY(image.pixelColor(x, 11) != level);
    }
};

CADREL_TEST_MAIN(TestWheelFfbDialog)
#include "tst_wheelffbdialog.moc"
