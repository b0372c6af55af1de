/*
 * Drives the button configuration dialog through its named widgets, with input states set by the
 * tests instead of real hardware. Most tests change a pad state, call the dialog's poll slot by
 * hand, and then compare the capture, the list rows and the mapping set the dialog returns.
 * Message boxes block the click that opens them, so an answer has to be queued before that click.
 * The last test goes further: it runs the dialog modally against a real controller and reads the
 * saved profile back from disk. The display unit is kept in QSettings and so is shared between
 * tests, which is why it is removed before each one.
 */
#include "cadrelui/messagebox.h"
#include "car/buttonconfigdialog.h"
#include "car/buttonmappingeditor.h"
#include "core/inputbackend.h"
#include "core/rigvanecontroller.h"
#include "modalanswerer.h"
#include "profiles/profilemanager.h"
#include "scriptedpads.h"
#include "testmain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <memory>

using cadreltest::ModalAnswerer;
using cadreltest::ScriptedPads;
using rigvane::ButtonCode;
using rigvane::ButtonConfigDialog;
using rigvane::ButtonMapping;
using rigvane::ButtonMappingSet;
using rigvane::ButtonMode;

namespace {

// Has to match the key the dialog itself stores the unit under, because the tests both remove it
// and read it back through this name.
const QString kUnitsKey = QStringLiteral("buttonConfig/crsfUnits");

// Finds a widget by object name anywhere below the dialog. A missing widget, or one of another
// type than T, ends the run with the name printed, so callers can use the result without a null
// check.
template<typename T>
T *child(QWidget *dialog, const char *name)
{
    T *widget = dialog->findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

// The dialog's own 33 ms poll is stopped: the test calls the slot, so each step is exact.
void holdPollTimer(ButtonConfigDialog &dialog)
{
    const auto timers = dialog.findChildren<QTimer *>();
    for (QTimer *timer : timers) {
        // Timers are told apart by interval alone, so one with another interval keeps running. A
        // second timer set to the same interval would be stopped too.
        if (timer->interval() == ButtonConfigDialog::PollIntervalMs)
            timer->stop();
    }
}

// Fills only the fields the tests vary. Output value, start value, limits, rate, extra buttons and
// the pit limiter flag stay at the ButtonMapping defaults. The channel counts from zero, so 4 is
// shown as CH5.
ButtonMapping mapping(const QString &name, ButtonCode primary, int channel,
                      ButtonMode mode = ButtonMode::Press)
{
    ButtonMapping m;
    m.name = name;
    m.buttonIndex = primary;
    m.channel = channel;
    m.mode = mode;
    return m;
}

// A dialog polling scripted pads directly, as the helicopter page hands it its devices.
class DialogRig
{
public:
    explicit DialogRig(int pads = 1, const QStringList &names = {})
        : pads(pads)
    {
        // The parameter hides the member of the same name, hence this->pads. With zero pads
        // setDevices is not called at all, which gives a dialog without inputs for tests that look
        // at the form alone.
        if (pads > 0)
            dialog.setDevices(this->pads.devices(), names);
        holdPollTimer(dialog);
    }

    // Runs the poll slot six times by default, with no time passing in between. Tests call it once
    // before their first tap so that the dialog has seen the idle state; an input already down at
    // that point does not count as a press.
    void ticks(int count = 6)
    {
        for (int i = 0; i < count; ++i)
            dialog.onPollButtons();
    }

    // Press and release are each followed by polls of their own. Without polls between them the
    // dialog would see the button up both times and capture nothing.
    void tap(int pad, int button)
    {
        pads.press(pad, button);
        ticks();
        pads.press(pad, button, false);
        ticks();
    }

    template<typename T>
    T *w(const char *name) { return child<T>(&dialog, name); }

    QString captureText() { return w<QLabel>("captureLabel")->text(); }
    QStringList lines()
    {
        QStringList out;
        auto *list = w<QListWidget>("mappingList");
        for (int i = 0; i < list->count(); ++i)
            out.append(list->item(i)->text());
        return out;
    }
    // Looks the entry up by its stored mode value, so the tests do not depend on the order of the
    // entries in the combo box.
    void selectMode(ButtonMode mode)
    {
        auto *combo = w<QComboBox>("buttonMode");
        combo->setCurrentIndex(combo->findData(int(mode)));
    }
    // The two unit entries carry a bool as data: true for CRSF units, false for percent.
    void setUnits(bool crsf)
    {
        auto *combo = w<QComboBox>("valueUnits");
        combo->setCurrentIndex(combo->findData(crsf));
    }
    // Goes through the real button, so a disabled "Add Mapping" makes this do nothing beyond
    // setting the name. If the name or limits are refused, the click opens a message box and does
    // not return until it is answered.
    void add(const QString &name)
    {
        w<QLineEdit>("actionName")->setText(name);
        w<QPushButton>("addMapping")->click();
    }

    // The order of these two members matters. The dialog is given the pads' devices, and members
    // are destroyed in reverse order, so the dialog goes first and does not outlive them.
    ScriptedPads pads;
    ButtonConfigDialog dialog{nullptr};
};

// The controller on a scripted wheel base, with its default profile.
class ControllerRig
{
public:
    ControllerRig()
    {
        // Clears profiles left by an earlier run. This must come before the controller is created
        // below, so that it starts without them.
        QDir(rigvane::ProfileManager::defaultProfilesFolder()).removeRecursively();
        rigvane::ScriptedInputBackend::Device d;
        d.instanceName = QStringLiteral("Bench Wheel");
        d.productName = QStringLiteral("Bench Wheel");
        d.instanceGuid = QUuid::createUuid();
        d.productGuid = QUuid::createUuid();
        d.axes = 8;
        d.buttons = 32;
        d.povs = 1;
        guid = d.instanceGuid;
        backend.addDevice(d);
        // Puts the six axes at their centre before the state is first handed over, so the wheel
        // starts at rest.
        state.x = state.y = state.z = state.rx = state.ry = state.rz = ScriptedPads::Centre;
        backend.setState(guid, state);
        // The scripted backend must be in place before the controller exists, so that the
        // controller finds the scripted wheel. The backend it replaces is kept for the destructor.
        m_previous = rigvane::InputBackend::install(&backend);
        controller = std::make_unique<rigvane::RigvaneController>();
    }

    ~ControllerRig()
    {
        // The controller goes first, while the scripted backend is still installed. Only then is
        // the previous backend put back; the scripted one is a member and is destroyed after this
        // body.
        controller.reset();
        rigvane::InputBackend::install(m_previous);
    }

    // Changes one button in the kept state and hands the whole state over again, so other buttons
    // keep their position. The dialog notices at its next poll.
    void press(int button, bool down)
    {
        // DirectInput reports a pressed button by the high bit of its byte, hence 0x80 for down
        // and 0 for up.
        state.buttons[size_t(button)] = down ? 0x80 : 0;
        backend.setState(guid, state);
    }

    QString profilePath() const
    {
        auto *profiles = controller->profileManager();
        return profiles->profileFilePath(profiles->activeProfileId());
    }

    // Reads the active profile from disk and not from the controller, so it shows what was really
    // written. A file that can't be opened, or one without the "buttonMappings" array, gives an
    // empty array, which a size check then reports.
    QJsonArray savedMappings() const
    {
        QFile file(profilePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("buttonMappings")).toArray();
    }

    rigvane::ScriptedInputBackend backend;
    QUuid guid;
    rigvane::RawJoystickState state;
    std::unique_ptr<rigvane::RigvaneController> controller;

private:
    rigvane::InputBackend *m_previous = nullptr;
};

} // namespace

// The button configuration dialog: capturing inputs, the editor, the list and its outcome.
class TestButtonConfigDialog : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
        // One test leaves the unit on CRSF. Without this removal the tests after it would start
        // with other numbers, suffixes and list texts than they expect.
        QSettings().remove(kUnitsKey);
    }

    // Button 2 is down, and polled as down, before the dialog gets the device. The dialog must
    // take that as the starting state: capture needs a change from up to down, so the button
    // counts only after a release and a second press.
    void heldAtOpen_capturedOnlyWhenPressedAgain()
    {
        ScriptedPads pads(1);
        QVERIFY(pads.allOpen());
        pads.press(0, 2);
        pads.pollAll(6);
        ButtonConfigDialog dialog(nullptr);
        holdPollTimer(dialog);
        dialog.setDevices(pads.devices(), {});
        auto *add = child<QPushButton>(&dialog, "addMapping");
        for (int i = 0; i < 6; ++i)
            dialog.onPollButtons();
        QVERIFY(dialog.captured().isEmpty());
        QVERIFY(!add->isEnabled());
        QCOMPARE(child<QLabel>(&dialog, "captureLabel")->text(),
                 QStringLiteral("Press a button on your wheel..."));

        // The polls after the release matter as much as those after the press. They let the dialog
        // see button 2 up, so that the next press is a change.
        pads.press(0, 2, false);
        for (int i = 0; i < 6; ++i)
            dialog.onPollButtons();
        pads.press(0, 2);
        for (int i = 0; i < 6; ++i)
            dialog.onPollButtons();
        QCOMPARE(dialog.captured(), QList<ButtonCode>{2});
        QVERIFY(add->isEnabled());
    }

    // Follows one combination from capture to list row: the first input becomes the primary one,
    // later inputs become extras in the order they came, and adding resets part of the form.
    void combination_namedInTheLabelAndAddedWithExtras()
    {
        DialogRig rig;
        QVERIFY(rig.pads.allOpen());
        rig.ticks();
        rig.tap(0, 0);
        rig.tap(0, 1);
        // A second tap of button 0 must not list it twice. The label still shows two inputs.
        rig.tap(0, 0);
        QCOMPARE(rig.captureText(), QStringLiteral("Button 0  +  Button 1  (press more to add)"));
        // The angle is in hundredths of a degree, so 4500 is 45 degrees, between up and right. One
        // diagonal therefore gives two inputs, and the hat is left held for the check at the end.
        rig.pads.hat(0, 0, 4500);
        rig.ticks(1);
        QCOMPARE(rig.captureText(), QStringLiteral("Button 0  +  Button 1  +  Hat 1 Up  +  "
                                                   "Hat 1 Right  (press more to add)"));

        auto *channel = rig.w<QComboBox>("outputChannel");
        channel->setCurrentIndex(channel->findData(4));
        rig.w<QCheckBox>("pitLimiter")->setChecked(true);
        // The blanks around the name are there to be trimmed; the mapping below is expected to
        // hold plain "Horn".
        rig.add(QStringLiteral("  Horn "));

        const ButtonMappingSet set = rig.dialog.mappings();
        QCOMPARE(set.mappings.size(), 1);
        const ButtonMapping &m = set.mappings.at(0);
        QCOMPARE(m.name, QStringLiteral("Horn"));
        QCOMPARE(m.buttonIndex, 0);
        // Hat directions are numbered after the buttons, from 128: up is 128 and right is 129 for
        // the first hat.
        QCOMPARE(m.extraButtons, (QList<ButtonCode>{1, 128, 129}));
        QCOMPARE(m.channel, 4);
        QCOMPARE(m.mode, ButtonMode::Press);
        // The editor shows percent, but a mapping stores units from 0 to 2047. The untouched
        // defaults of 100 % and 50 % become 2047 and 1024.
        QCOMPARE(m.outputValue, 2047);
        QCOMPARE(m.startValue, 1024);
        QVERIFY(m.activatesPitLimiter);
        QCOMPARE(rig.lines(), QStringList{QStringLiteral(
            "Horn - Button 0 / Button 1 / Hat 1 Up / Hat 1 Right -> CH5 (press 100%, release 50%) [PIT]")});

        // Ready for the next one: name and pit limiter cleared, the rest kept.
        QVERIFY(rig.w<QLineEdit>("actionName")->text().isEmpty());
        QVERIFY(!rig.w<QCheckBox>("pitLimiter")->isChecked());
        QCOMPARE(channel->currentData().toInt(), 4);
        QVERIFY(rig.dialog.captured().isEmpty());
        QVERIFY(!rig.w<QPushButton>("addMapping")->isEnabled());
        QCOMPARE(rig.captureText(), QStringLiteral("Press a button or hat on your wheel..."));
        // The hat still held when the mapping was added is no new press.
        rig.ticks();
        QVERIFY(rig.dialog.captured().isEmpty());
    }

    // With more than one device, the device name goes before the input in both the capture label
    // and the list, since a bare button number would be ambiguous.
    void severalDevices_inputsCarryTheDeviceName()
    {
        DialogRig rig(3, {QStringLiteral("Joystick"), QStringLiteral("Throttle"),
                          QStringLiteral("Pedals")});
        QVERIFY(rig.pads.allOpen());
        rig.ticks();
        rig.tap(1, 2);
        QCOMPARE(rig.captureText(), QStringLiteral("Throttle · Button 2  (press more to add)"));
        rig.add(QStringLiteral("Idle up"));
        // The device is part of the code. Button 2 on the second device is 162, which is 160 for
        // the device plus 2; on the first device the same button would simply be 2.
        QCOMPARE(rig.dialog.mappings().mappings.at(0).buttonIndex, 162);
        QCOMPARE(rig.lines().at(0), QStringLiteral("Idle up - Throttle · Button 2 -> CH3 (press 100%, release 50%)"));
        QCOMPARE(rig.captureText(),
                 QStringLiteral("Press a button or hat on your joystick or throttle..."));
    }

    // Each row gives a form state and the message it must raise; an empty message means the
    // mapping is accepted. Limits and start are in percent, and the mode travels as an int that
    // validation() casts back.
    void validation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("error");
        const int raise = int(ButtonMode::HoldToRaise);
        const int lower = int(ButtonMode::HoldToLower);
        const int press = int(ButtonMode::Press);
        QTest::newRow("empty name") << "" << press << 0 << 100 << 50
                                    << "Please enter an action name.";
        QTest::newRow("blank name") << "   " << raise << 0 << 100 << 50
                                    << "Please enter an action name.";
        QTest::newRow("min equal to max") << "Speed" << raise << 50 << 50 << 50
                                          << "Min must be less than Max.";
        QTest::newRow("min above max") << "Speed" << lower << 60 << 40 << 50
                                       << "Min must be less than Max.";
        QTest::newRow("start above max") << "Speed" << raise << 0 << 50 << 60
                                         << "Start must be between Min and Max.";
        QTest::newRow("start below min") << "Speed" << lower << 20 << 50 << 10
                                         << "Start must be between Min and Max.";
        // Both ends of the range are allowed: a start equal to Min or to Max passes, while Min
        // equal to Max was refused above.
        QTest::newRow("start at min") << "Speed" << raise << 20 << 50 << 20 << "";
        QTest::newRow("start at max") << "Speed" << lower << 20 << 50 << 50 << "";
        // In press mode the limits are not used, so Min 60 above Max 40 and a start of 90 outside
        // them must still be accepted.
        QTest::newRow("limits unchecked outside the hold modes")
            << "Horn" << press << 60 << 40 << 90 << "";
    }

    // Captures button 6, fills in the form from the data row and presses add. An accepted row must
    // open no box and store the start value; a refused one must show the exact message and leave
    // the form as it was, so the user can correct it.
    void validation()
    {
        QFETCH(QString, name);
        QFETCH(int, mode);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, start);
        QFETCH(QString, error);
        DialogRig rig;
        QVERIFY(rig.pads.allOpen());
        rig.ticks();
        rig.tap(0, 6);
        rig.selectMode(ButtonMode(mode));
        rig.w<QSpinBox>("minValue")->setValue(minimum);
        rig.w<QSpinBox>("maxValue")->setValue(maximum);
        rig.w<QSpinBox>("startValue")->setValue(start);

        ModalAnswerer answerer;
        // Queued before the add, because the error box runs inside that click and nothing after it
        // would be reached until the box is closed.
        if (!error.isEmpty())
            answerer.answer(QMessageBox::Ok);
        rig.add(name);
        if (error.isEmpty()) {
            QCOMPARE(answerer.seen().size(), 0);
            QCOMPARE(rig.dialog.mappings().mappings.size(), 1);
            // Percent to units with rounding, in integers: a start of 20 gives (20 * 2047 + 50) /
            // 100 = 409, 50 gives 1024 and 90 gives 1842.
            QCOMPARE(rig.dialog.mappings().mappings.at(0).startValue,
                     (start * 2047 + 50) / 100);
            return;
        }
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.last().title, QStringLiteral("Error"));
        QCOMPARE(answerer.last().text, error);
        QCOMPARE(answerer.last().buttons, QStringList{QStringLiteral("OK")});
        // Nothing added, nothing of the capture or the editor lost.
        QVERIFY(rig.dialog.mappings().mappings.isEmpty());
        QCOMPARE(rig.dialog.captured(), QList<ButtonCode>{6});
        QVERIFY(rig.w<QPushButton>("addMapping")->isEnabled());
        QCOMPARE(rig.w<QLineEdit>("actionName")->text(), name);
        QCOMPARE(rig.w<QSpinBox>("startValue")->value(), start);
    }

    // In a QDialog the Return key can press a default button and so close the window. Here it has
    // to act as "Add Mapping", and to do nothing when no input has been captured. The spy on
    // finished() catches a close by either result.
    void returnInTheNameField_addsAndNeverClosesTheDialog()
    {
        DialogRig rig;
        QVERIFY(rig.pads.allOpen());
        QSignalSpy finished(&rig.dialog, &QDialog::finished);
        rig.dialog.show();
        // Key events and focus need a window that is really on screen, so the test waits for it
        // here.
        QVERIFY(QTest::qWaitForWindowExposed(&rig.dialog));
        auto *name = rig.w<QLineEdit>("actionName");
        name->setFocus();
        name->setText(QStringLiteral("Horn"));
        QTest::keyClick(name, Qt::Key_Return);   // nothing captured yet
        QVERIFY(rig.dialog.isVisible());
        QCOMPARE(finished.size(), 0);
        rig.ticks();
        rig.tap(0, 3);
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(finished.size(), 0);
        QCOMPARE(rig.dialog.mappings().mappings.size(), 1);
        QCOMPARE(rig.dialog.mappings().mappings.at(0).name, QStringLiteral("Horn"));
    }

    void infoButton_explainsInARichTextBox()
    {
        DialogRig rig(0);
        ModalAnswerer answerer;
        answerer.answer(QMessageBox::Ok);
        rig.w<QPushButton>("infoButton")->click();
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.last().className, QStringLiteral("cadrel::MessageBox"));
        QCOMPARE(answerer.last().title, QStringLiteral("About Button Mappings"));
        QVERIFY(answerer.last().text.contains(QStringLiteral("<b>")));
        QVERIFY(answerer.last().text.contains(QStringLiteral("Add Mapping")));
    }

    void nothingCaptured_addDoesNothing()
    {
        DialogRig rig;
        rig.ticks();
        ModalAnswerer answerer;
        rig.dialog.onAddMapping();   // the button is disabled; the slot alone must hold too
        QCOMPARE(answerer.seen().size(), 0);
        QVERIFY(rig.dialog.mappings().mappings.isEmpty());
    }

    // Switching the unit must change the shown numbers, ranges, suffixes and list texts, but not
    // the meaning of the values. The test goes to CRSF and back, adds a mapping in percent, and
    // then opens a second dialog to see that the choice was kept.
    void units_convertShownValuesBothWaysAndAreRemembered()
    {
        DialogRig rig;
        QVERIFY(rig.pads.allOpen());
        auto *value = rig.w<QSpinBox>("outputValue");
        auto *start = rig.w<QSpinBox>("startValue");
        auto *minimum = rig.w<QSpinBox>("minValue");
        auto *speed = rig.w<QSpinBox>("rate");
        QCOMPARE(value->value(), 100);
        QCOMPARE(start->value(), 50);
        QCOMPARE(minimum->value(), 0);
        QCOMPARE(value->suffix(), QStringLiteral(" %  (0 = off, 100 = on)"));

        rig.setUnits(true);
        QCOMPARE(value->value(), 2047);
        QCOMPARE(start->value(), 1024);
        QCOMPARE(minimum->value(), 0);
        QCOMPARE(speed->value(), 1024);
        QCOMPARE(value->maximum(), 2047);
        // The rate may go beyond one full range per second: 10235 is 5 * 2047, or 500 %.
        QCOMPARE(speed->maximum(), 10235);
        QCOMPARE(value->suffix(), QStringLiteral("  (0 = off, 2047 = on)"));
        QCOMPARE(start->suffix(), QStringLiteral("  (0 = off, 2047 = on)"));
        QCOMPARE(minimum->suffix(), QString());
        QCOMPARE(QSettings().value(kUnitsKey).toBool(), true);

        // The way back must land on the same whole percents: 1024 is 50.02 % of 2047 and has to
        // show as 50.
        rig.setUnits(false);
        QCOMPARE(value->value(), 100);
        QCOMPARE(start->value(), 50);
        QCOMPARE(minimum->value(), 0);
        QCOMPARE(speed->value(), 50);
        QCOMPARE(value->maximum(), 100);
        QCOMPARE(QSettings().value(kUnitsKey).toBool(), false);

        // Values go in as CRSF units whatever is shown, and the list follows the unit.
        rig.ticks();
        rig.tap(0, 3);
        value->setValue(50);
        start->setValue(1);
        rig.add(QStringLiteral("Horn"));
        // Checks the conversion on two values: 50 gives (50 * 2047 + 50) / 100 = 1024, and 1 gives
        // 2097 / 100, cut down to 20.
        QCOMPARE(rig.dialog.mappings().mappings.at(0).outputValue, 1024);
        QCOMPARE(rig.dialog.mappings().mappings.at(0).startValue, 20);
        QCOMPARE(rig.lines().at(0), QStringLiteral("Horn - Button 3 -> CH3 (press 50%, release 1%)"));
        rig.setUnits(true);
        QCOMPARE(rig.lines().at(0), QStringLiteral("Horn - Button 3 -> CH3 (press 1024, release 20)"));

        // The next dialog opens in the unit last chosen.
        ButtonConfigDialog next(nullptr);
        // Nothing was set in this dialog, so the numbers below are its defaults of 100 % and 50 %
        // already converted. The range must be widened before the value is set, or a spin box
        // limited to 100 would clamp 2047.
        QCOMPARE(child<QComboBox>(&next, "valueUnits")->currentData().toBool(), true);
        QCOMPARE(child<QSpinBox>(&next, "outputValue")->value(), 2047);
        QCOMPARE(child<QSpinBox>(&next, "outputValue")->maximum(), 2047);
        QCOMPARE(child<QSpinBox>(&next, "rate")->value(), 1024);
    }

    // One row per mode. The hold modes have no single output value, so their value label is left
    // empty and is not compared; they show rate, Min and Max in its place.
    void modeFields_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("valueShown");
        QTest::addColumn<QString>("valueLabel");
        QTest::addColumn<QString>("startLabel");
        QTest::addColumn<QString>("startSuffix");
        QTest::addColumn<QString>("helpStart");
        QTest::newRow("press") << int(ButtonMode::Press) << true << "Value when pressed:"
                               << "Value when released:" << " %  (0 = off, 100 = on)"
                               << "Sends the \"pressed\" value";
        QTest::newRow("toggle") << int(ButtonMode::PressToToggle) << true << "Value when ON:"
                                << "Value when OFF:" << " %  (0 = off, 100 = on)"
                                << "First press switches";
        QTest::newRow("switch position")
            << int(ButtonMode::SwitchPosition) << true << "This position's value:"
            << "Default value (before any press):" << " %" << "Press to set the channel";
        QTest::newRow("raise") << int(ButtonMode::HoldToRaise) << false << "" << "Starts at:"
                               << " %  (0 = bottom, 50 = middle, 100 = top)"
                               << "Hold to slowly raise";
        QTest::newRow("lower") << int(ButtonMode::HoldToLower) << false << "" << "Starts at:"
                               << " %  (0 = bottom, 50 = middle, 100 = top)"
                               << "Hold to slowly lower";
    }

    // Checks that the form shows the fields and wording that belong to the mode. The help text is
    // compared by its beginning only, so the rest of it can be reworded freely.
    void modeFields()
    {
        QFETCH(int, mode);
        QFETCH(bool, valueShown);
        QFETCH(QString, valueLabel);
        QFETCH(QString, startLabel);
        QFETCH(QString, startSuffix);
        QFETCH(QString, helpStart);
        DialogRig rig(0);
        rig.selectMode(ButtonMode(mode == 0 ? 3 : 0));   // away first, so the change is seen
        rig.selectMode(ButtonMode(mode));
        // The dialog is not shown in this test, so isVisible() would be false for every child.
        // isHidden() tells whether the widget itself was hidden, which is what the mode decides.
        QCOMPARE(!rig.w<QSpinBox>("outputValue")->isHidden(), valueShown);
        QCOMPARE(!rig.w<QLabel>("valueLabel")->isHidden(), valueShown);
        for (const char *name : {"rate", "minValue", "maxValue"})
            QCOMPARE(!rig.w<QSpinBox>(name)->isHidden(), !valueShown);
        QVERIFY(!rig.w<QSpinBox>("startValue")->isHidden());
        if (valueShown)
            QCOMPARE(rig.w<QLabel>("valueLabel")->text(), valueLabel);
        QCOMPARE(rig.w<QLabel>("startLabel")->text(), startLabel);
        QCOMPARE(rig.w<QSpinBox>("startValue")->suffix(), startSuffix);
        QVERIFY(rig.w<QLabel>("modeHelp")->text().startsWith(helpStart));
    }

    // Two mappings can't share a primary input: adding one whose first input is already in use
    // replaces that row in place and keeps the order of the others. Here button 5 belongs to
    // "Lights", so "Beams" takes row 1.
    void samePrimaryInput_replacesThatRow()
    {
        DialogRig rig;
        QVERIFY(rig.pads.allOpen());
        ButtonMappingSet set;
        set.mappings = {mapping(QStringLiteral("Horn"), 3, 4), mapping(QStringLiteral("Lights"), 5, 5),
                        mapping(QStringLiteral("Gear"), 7, 6)};
        rig.dialog.setMappings(set);
        QCOMPARE(rig.lines().size(), 3);
        rig.ticks();
        rig.tap(0, 5);
        rig.tap(0, 9);
        rig.add(QStringLiteral("Beams"));
        const QList<ButtonMapping> after = rig.dialog.mappings().mappings;
        QCOMPARE(after.size(), 3);
        QCOMPARE(after.at(1).name, QStringLiteral("Beams"));
        QCOMPARE(after.at(1).extraButtons, QList<ButtonCode>{9});
        // The whole mapping is replaced, not merged: the old channel 5 is gone, and the combo
        // box's own default, 2, is stored and shown as CH3.
        QCOMPARE(after.at(1).channel, 2);
        QCOMPARE(rig.lines().at(1), QStringLiteral("Beams - Button 5 / Button 9 -> CH3 (press 100%, release 50%)"));
        QCOMPARE(after.at(2).name, QStringLiteral("Gear"));
    }

    // Selecting a row loads it into the editor and turns "Add" into "Update". The test then swaps
    // the inputs and the name, and checks that the same row is rewritten, with the fields nobody
    // touched unchanged.
    void selectingARow_editsItInPlace()
    {
        DialogRig rig;
        QVERIFY(rig.pads.allOpen());
        ButtonMappingSet set;
        ButtonMapping ramp = mapping(QStringLiteral("Winch"), 5, 7, ButtonMode::HoldToLower);
        // 130 is the third direction of the first hat, counted from 128, and shows as "Hat 1
        // Down".
        ramp.extraButtons = {130};
        ramp.rateUnitsPerSec = 512;
        ramp.minValue = 205;
        ramp.maxValue = 1842;
        ramp.startValue = 1024;
        ramp.activatesPitLimiter = true;
        set.mappings = {mapping(QStringLiteral("Horn"), 3, 4), ramp};
        rig.dialog.setMappings(set);
        rig.ticks();

        rig.w<QListWidget>("mappingList")->setCurrentRow(1);
        QCOMPARE(rig.dialog.editIndex(), 1);
        QVERIFY(rig.w<QPushButton>("removeSelected")->isEnabled());
        auto *add = rig.w<QPushButton>("addMapping");
        QCOMPARE(add->text(), QStringLiteral("Update Mapping"));
        QVERIFY(add->isEnabled());
        QCOMPARE(rig.captureText(),
                 QStringLiteral("Editing — Button 5  +  Hat 1 Down  (press more to add)"));
        QCOMPARE(rig.w<QLineEdit>("actionName")->text(), QStringLiteral("Winch"));
        QCOMPARE(rig.w<QComboBox>("outputChannel")->currentData().toInt(), 7);
        QCOMPARE(rig.w<QComboBox>("buttonMode")->currentData().toInt(), int(ButtonMode::HoldToLower));
        // Stored units are rounded to whole percents for display: 512 is 25.01 % and shows as 25,
        // while 205 and 1842 show as 10 and 90.
        QCOMPARE(rig.w<QSpinBox>("rate")->value(), 25);
        QCOMPARE(rig.w<QSpinBox>("minValue")->value(), 10);
        QCOMPARE(rig.w<QSpinBox>("maxValue")->value(), 90);
        QCOMPARE(rig.w<QSpinBox>("startValue")->value(), 50);
        QVERIFY(rig.w<QCheckBox>("pitLimiter")->isChecked());

        // "Clear Buttons" keeps the edit; new inputs go to the same row.
        rig.w<QPushButton>("clearButtons")->click();
        QVERIFY(rig.dialog.captured().isEmpty());
        QVERIFY(!add->isEnabled());
        QCOMPARE(rig.dialog.editIndex(), 1);
        rig.tap(0, 8);
        QVERIFY(add->isEnabled());
        QCOMPARE(add->text(), QStringLiteral("Update Mapping"));
        QCOMPARE(rig.captureText(), QStringLiteral("Editing — Button 8  (press more to add)"));
        rig.add(QStringLiteral("Winch in"));

        const QList<ButtonMapping> after = rig.dialog.mappings().mappings;
        QCOMPARE(after.size(), 2);
        QCOMPARE(after.at(0).name, QStringLiteral("Horn"));
        QCOMPARE(after.at(1).name, QStringLiteral("Winch in"));
        // The row is chosen by the edit index and not by the primary input. Button 8 matches no
        // existing mapping, yet row 1 is updated instead of a third row being added.
        QCOMPARE(after.at(1).buttonIndex, 8);
        QVERIFY(after.at(1).extraButtons.isEmpty());
        QCOMPARE(after.at(1).mode, ButtonMode::HoldToLower);
        // These values went through the percent display and came back exact: 10 % gives (20470 +
        // 50) / 100 = 205, 90 % gives 1842 and 25 % gives 512. Numbers that are no rounded whole
        // percent would not be a fair check here.
        QCOMPARE(after.at(1).minValue, 205);
        QCOMPARE(after.at(1).maxValue, 1842);
        QCOMPARE(after.at(1).rateUnitsPerSec, 512);
        QCOMPARE(rig.dialog.editIndex(), -1);
        QCOMPARE(add->text(), QStringLiteral("Add Mapping"));
        QVERIFY(!rig.w<QPushButton>("removeSelected")->isEnabled());
    }

    // Selecting a row puts the mapping's own inputs into the capture, so it can be renamed with no
    // device connected. Polling without devices must also be harmless, hence the call to the slot
    // before the selection.
    void withoutDevices_aSelectedMappingStillUpdates()
    {
        ButtonConfigDialog dialog(nullptr);
        holdPollTimer(dialog);
        ButtonMappingSet set;
        set.mappings = {mapping(QStringLiteral("Horn"), 3, 4)};
        dialog.setMappings(set);
        dialog.onPollButtons();
        child<QListWidget>(&dialog, "mappingList")->setCurrentRow(0);
        QCOMPARE(dialog.captured(), QList<ButtonCode>{3});
        child<QLineEdit>(&dialog, "actionName")->setText(QStringLiteral("Klaxon"));
        child<QPushButton>(&dialog, "addMapping")->click();
        QCOMPARE(dialog.mappings().mappings.size(), 1);
        QCOMPARE(dialog.mappings().mappings.at(0).name, QStringLiteral("Klaxon"));
        QCOMPARE(dialog.mappings().mappings.at(0).buttonIndex, 3);
    }

    // Each row tells what to delete while it is being edited, and which names must be left once
    // "Flash" has been added afterwards.
    void removeOrClearAll_endsTheEdit_data()
    {
        QTest::addColumn<bool>("clearAll");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("namesAfter");
        QTest::newRow("remove the middle row") << false << 1
                                               << QStringList{"Horn", "Gear", "Flash"};
        QTest::newRow("remove the last row") << false << 2
                                             << QStringList{"Horn", "Lights", "Flash"};
        QTest::newRow("clear all") << true << 0 << QStringList{"Flash"};
    }

    // Deleting the row under edit has to end the edit. If the index stayed at 1 after "Lights" was
    // removed, the next add would overwrite "Gear", which has moved up into that place.
    void removeOrClearAll_endsTheEdit()
    {
        QFETCH(bool, clearAll);
        QFETCH(int, row);
        QFETCH(QStringList, namesAfter);
        DialogRig rig;
        QVERIFY(rig.pads.allOpen());
        ButtonMappingSet set;
        set.mappings = {mapping(QStringLiteral("Horn"), 3, 4), mapping(QStringLiteral("Lights"), 5, 5),
                        mapping(QStringLiteral("Gear"), 7, 6)};
        rig.dialog.setMappings(set);
        rig.ticks();
        rig.w<QListWidget>("mappingList")->setCurrentRow(row);
        QCOMPARE(rig.dialog.editIndex(), row);

        if (clearAll) {
            ModalAnswerer answerer;
            // "Clear All" asks first, and the click does not return until it is answered, so the
            // Yes must be waiting. Removing a single row asks nothing and needs no answerer.
            answerer.answer(QMessageBox::Yes);
            rig.w<QPushButton>("clearAll")->click();
            QVERIFY(answerer.waitAllAnswered());
        } else {
            rig.w<QPushButton>("removeSelected")->click();
        }
        auto *add = rig.w<QPushButton>("addMapping");
        QCOMPARE(rig.dialog.editIndex(), -1);
        QCOMPARE(add->text(), QStringLiteral("Add Mapping"));
        QVERIFY(!add->isEnabled());
        QVERIFY(rig.dialog.captured().isEmpty());
        QCOMPARE(rig.captureText(), QStringLiteral("Press a button or hat on your wheel..."));

        // A new capture adds a mapping; no surviving mapping is overwritten.
        rig.tap(0, 11);
        rig.add(QStringLiteral("Flash"));
        QStringList names;
        for (const ButtonMapping &m : rig.dialog.mappings().mappings)
            names.append(m.name);
        QCOMPARE(names, namesAfter);
    }

    // Three steps: with an empty list no question is asked, No leaves the mappings alone, and Yes
    // removes them together with part of the stored run-time state.
    void clearAll_asksOnlyWithMappingsAndHonoursTheAnswer()
    {
        DialogRig rig(0);
        {
            ModalAnswerer answerer;
            answerer.reject();
            rig.dialog.onClearAll();
            QCOMPARE(answerer.pending(), 1);   // nothing was asked
        }

        ButtonMappingSet set;
        set.mappings = {mapping(QStringLiteral("Horn"), 3, 4), mapping(QStringLiteral("Gear"), 7, 6)};
        // Ramp values and switch positions are keyed by channel here, 6 and 4, while the toggle
        // state is keyed by button 3. The first two must be cleared with the mappings; the toggle
        // state is expected to stay.
        set.rampValues.insert(6, 300.0);
        set.switchPositions.insert(4, 1500);
        set.toggleStates.insert(3, true);
        rig.dialog.setMappings(set);
        {
            ModalAnswerer answerer;
            answerer.answer(QMessageBox::No);
            rig.w<QPushButton>("clearAll")->click();
            QVERIFY(answerer.waitAllAnswered());
            QCOMPARE(answerer.last().title, QStringLiteral("Clear All"));
            QCOMPARE(answerer.last().text,
                     QStringLiteral("Are you sure you want to remove all button mappings?"));
            QCOMPARE(answerer.last().buttons.size(), 2);
        }
        QCOMPARE(rig.dialog.mappings().mappings.size(), 2);
        QCOMPARE(rig.lines().size(), 2);
        {
            ModalAnswerer answerer;
            answerer.answer(QMessageBox::Yes);
            rig.w<QPushButton>("clearAll")->click();
            QVERIFY(answerer.waitAllAnswered());
        }
        const ButtonMappingSet after = rig.dialog.mappings();
        QVERIFY(after.mappings.isEmpty());
        QVERIFY(after.rampValues.isEmpty());
        QVERIFY(after.switchPositions.isEmpty());
        QCOMPARE(after.toggleStates.value(3), true);
        QVERIFY(rig.lines().isEmpty());
    }

    // At the minimum window size the form must keep at least its own minimum size and scroll,
    // because a layout that squeezed it would cut off fields. The buttons that close the dialog
    // have to stay in reach without scrolling.
    void smallestWindow_formScrollsInsteadOfSqueezing()
    {
        ButtonConfigDialog dialog(nullptr);
        holdPollTimer(dialog);
        dialog.resize(dialog.minimumSize());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.size(), dialog.minimumSize());
        auto *form = dialog.findChild<rigvane::ButtonMappingEditor *>();
        QVERIFY(form);
        QVERIFY(form->height() >= form->minimumSizeHint().height());
        QVERIFY(form->width() >= form->minimumSizeHint().width());
        // Cancel and Apply stay on the card, outside the scrolled part.
        auto *apply = child<QPushButton>(&dialog, "apply");
        // The button's position is relative to its parent, so it is mapped to dialog coordinates
        // before being compared with the dialog's rectangle.
        const QRect applyRect(apply->mapTo(&dialog, QPoint(0, 0)), apply->size());
        QVERIFY(dialog.rect().contains(applyRect));
        QVERIFY(!form->isAncestorOf(apply));
    }

    // The list of mappings is held to no height of its own, however many rows it has: it
    // takes what its box in the layout gives it.
    void mappingList_heightIsNotCapped_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("empty") << 0;
        QTest::newRow("twenty") << 20;
    }

    void mappingList_heightIsNotCapped()
    {
        QFETCH(int, count);
        ButtonConfigDialog dialog(nullptr);
        holdPollTimer(dialog);
        ButtonMappingSet set;
        // Each mapping gets its own primary input, as equal ones would replace each other when
        // added. Channels repeat through 2 to 11.
        for (int i = 0; i < count; ++i)
            set.mappings.append(mapping(QStringLiteral("Action %1").arg(i), i, 2 + i % 10));
        dialog.setMappings(set);
        auto *list = child<QListWidget>(&dialog, "mappingList");
        QCOMPARE(list->count(), count);
        // QWIDGETSIZE_MAX is Qt's default maximum, so this holds as long as no maximum height has
        // been set on the list.
        QCOMPARE(list->maximumHeight(), QWIDGETSIZE_MAX);
    }

    // The dialog works on its own copy of the mappings; the caller hands them to the controller
    // only when exec() returns Accepted. The same change is made twice, first left by Cancel and
    // then by Apply, and both the controller and the profile file are checked each time.
    void cancelKeepsTheController_applyIsWrittenToTheProfile()
    {
        ControllerRig rig;
        rigvane::InputDevice *wheel = rig.controller->wheelBaseDevice();
        // The wheel has to be open before the dialog polls it, or the presses below would not be
        // seen.
        QVERIFY(wheel->ensureDirectInput() && wheel->open(0));
        ButtonMappingSet initial;
        initial.mappings = {mapping(QStringLiteral("Horn"), 3, 4)};
        rig.controller->setButtonMappings(initial);
        QFile file(rig.profilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Taken after the first mapping was set, so it is the exact file content that Cancel must
        // leave untouched. The file is closed again because a QFile that is still open can't be
        // opened a second time.
        const QByteArray before = file.readAll();
        file.close();

        // Each run adds "Lights" on wheel button 6, then leaves by the given button.
        const auto run = [&](const char *leaveBy) {
            ButtonConfigDialog dialog(rig.controller.get());
            holdPollTimer(dialog);
            dialog.setMappings(rig.controller->buttonMappings());
            const auto poll = [&] {
                for (int i = 0; i < 6; ++i)
                    dialog.onPollButtons();
            };
            // Polls once with the wheel at rest, so that the press of button 6 is a change and is
            // captured.
            poll();
            rig.press(6, true);
            poll();
            rig.press(6, false);
            poll();
            child<QLineEdit>(&dialog, "actionName")->setText(QStringLiteral("Lights"));
            child<QPushButton>(&dialog, "addMapping")->click();
            QPushButton *leave = child<QPushButton>(&dialog, leaveBy);
            // exec() blocks, so the click is queued first and is delivered once the dialog's own
            // event loop runs.
            QTimer::singleShot(0, leave, &QPushButton::click);
            const int result = dialog.exec();
            if (result == QDialog::Accepted)
                rig.controller->setButtonMappings(dialog.mappings());
            return std::make_pair(result, dialog.mappings().mappings.size());
        };

        const auto cancelled = run("cancel");
        QCOMPARE(cancelled.first, int(QDialog::Rejected));
        QCOMPARE(cancelled.second, 2);   // the dialog had it
        QVERIFY(rig.controller->buttonMappings().mappings == initial.mappings);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        file.close();

        const auto applied = run("apply");
        QCOMPARE(applied.first, int(QDialog::Accepted));
        // Still two and not three: the cancelled run left nothing behind, so this dialog started
        // again from "Horn" alone.
        QCOMPARE(rig.controller->buttonMappings().mappings.size(), 2);
        const QJsonArray saved = rig.savedMappings();
        QCOMPARE(saved.size(), 2);
        QCOMPARE(saved.at(0).toObject().value(QStringLiteral("name")).toString(),
                 QStringLiteral("Horn"));
        QCOMPARE(saved.at(1).toObject().value(QStringLiteral("name")).toString(),
                 QStringLiteral("Lights"));
        QCOMPARE(saved.at(1).toObject().value(QStringLiteral("buttonIndex")).toInt(), 6);
    }
};

// The test class is declared in this source file with Q_OBJECT, so the moc output must be included
// at the end, after the class is complete.
CADREL_TEST_MAIN(TestButtonConfigDialog)
#include "tst_buttonconfigdialog.moc"
