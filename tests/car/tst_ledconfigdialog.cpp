/*
 * Drives the LED strip dialog through its real child widgets and compares two views of the result:
 * the record from config() and the texts, rows and colours on screen. Most cases load an
 * LedSettings with setConfig(), act on buttons, spin boxes or the colour wheel, then read both
 * views back. The apply cases add a ControllerRig and, where a receiver is needed, a
 * FakeReceiverConsole that the controller connects to before the click. Message boxes are handled
 * by a ModalAnswerer, which has to be given its answer before the action that opens the box.
 * Widgets are found by caption, title or object name, so those strings are part of what the tests
 * depend on.
 */
#include "car/colorwheelwidget.h"
#include "car/ledconfigdialog.h"
#include "core/ledconfigpush.h"
#include "fakereceiverconsole.h"
#include "modalanswerer.h"
#include "profiles/profilemanager.h"
#include "tests/core/controllerrig.h"
#include "testmain.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

using cadreltest::ControllerRig;
using cadreltest::FakeReceiverConsole;
using cadreltest::ModalAnswerer;
using rigvane::ColorWheelWidget;
using rigvane::LedColorEntry;
using rigvane::LedConfigDialog;
using rigvane::LedMode;
using rigvane::LedRangeZone;
using rigvane::LedSettings;
using rigvane::RgbColor;

namespace {

// The casts keep the low eight bits, so arguments have to stay within 0 to 255: 256 would silently
// become 0 and a comparison would then test another colour.
RgbColor rgb(int r, int g, int b)
{
    RgbColor c;
    c.r = quint8(r);
    c.g = quint8(g);
    c.b = quint8(b);
    return c;
}

// The bounds are stored as given, with no ordering or range check, so a test may build an inverted
// or empty zone on purpose.
LedRangeZone zone(int start, int end, const RgbColor &color)
{
    LedRangeZone z;
    z.startPercent = start;
    z.endPercent = end;
    z.color = color;
    return z;
}

// A press on the colour wheel as the user gives it: 3 o'clock on the ring is red, the square's
// top-left corner white.
void pick(LedConfigDialog &dialog, const QPointF &pos)
{
    // The wheel lays itself out when it is first shown.
    if (!dialog.isVisible())
        dialog.show();
    // The positions are in the wheel's own coordinates, so the events go straight to the wheel and
    // not to the dialog. mapToGlobal() supplies the matching screen position that QMouseEvent also
    // carries.
    auto *wheel = dialog.findChild<ColorWheelWidget *>();
    QMouseEvent press(QEvent::MouseButtonPress, pos, wheel->mapToGlobal(pos), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(wheel, &press);
    // The release ends the gesture. Without it the wheel would still be in the middle of a press
    // when the next pick() arrives. The buttons argument is NoButton because it describes the
    // state after the event.
    QMouseEvent release(QEvent::MouseButtonRelease, pos, wheel->mapToGlobal(pos), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(wheel, &release);
}

// Red and cyan lie on one horizontal line, 86 pixels to either side of x = 100, which puts them at
// opposite hues on the ring. The points are absolute, so they hold for the wheel's present size
// and layout and have to move with it.
const QPointF kRed(186, 100);
const QPointF kCyan(14, 100);
const QPointF kWhite(55, 55);

// Matches the whole caption exactly and returns the first hit, or null when there is none. The
// callers use the result at once, so a changed caption has to be changed here too. A button whose
// caption changes while it works, such as the apply button, is looked up by object name with
// child() instead.
QPushButton *button(QWidget &w, const QString &text)
{
    const auto buttons = w.findChildren<QPushButton *>();
    for (QPushButton *b : buttons) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// Tests ask the returned group for isHidden(), not isVisible(): a child of a dialog that was never
// shown is not visible either way, while isHidden() reports whether it was itself hidden.
QGroupBox *group(QWidget &w, const QString &title)
{
    const auto groups = w.findChildren<QGroupBox *>();
    for (QGroupBox *g : groups) {
        if (g->title() == title)
            return g;
    }
    return nullptr;
}

// Both the type and the object name have to match, otherwise the result is null. The explicit type
// argument is needed because nothing in the parameters lets the compiler deduce it.
template <typename T> T *child(QWidget &w, const char *name)
{
    return w.findChild<T *>(QLatin1String(name));
}

// Reads the list widget and not config(), so a record that changed without its row being redrawn
// shows up as a difference.
QStringList zoneTexts(LedConfigDialog &dialog)
{
    QStringList texts;
    auto *list = child<QListWidget>(dialog, "zoneList");
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

} // namespace

// The LED strip dialog: its three colour modes, LED stepping, zones, loading a record and the
// push of the working copy to the receiver.
class TestLedConfigDialog : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before each test function and again before each data row, so the check
    // is in force for all of them and no test has to set it up itself.
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    // Covers how a colour is looked up for an LED: its own entry if it has one, else the global
    // colour. Neither the LED count nor the selected index is set, so the defaults of 8 LEDs and
    // index 0 apply.
    void perLed_oneEntryPerLedAndUncolouredLedsShowTheGlobalColour()
    {
        LedConfigDialog dialog(nullptr);
        LedSettings s;
        s.mode = LedMode::PerLed;
        s.globalColor = rgb(0, 0, 255);
        dialog.setConfig(s);
        QVERIFY(!group(dialog, "LED Selection")->isHidden());
        QVERIFY(group(dialog, "Range Zones")->isHidden());
        auto *wheel = dialog.findChild<ColorWheelWidget *>();
        QCOMPARE(wheel->color(), QColor(0, 0, 255));

        // Two steps from index 0 lead to index 2. The label counts from one and reads "LED 3 / 8",
        // while the entry checked below carries index 2.
        button(dialog, "Next >")->click();
        button(dialog, "Next >")->click();
        QCOMPARE(child<QLabel>(dialog, "ledLabel")->text(), QStringLiteral("LED 3 / 8"));
        // Two picks on the same LED have to leave one entry. The second replaces the first, so the
        // expected list holds cyan at index 2 and no trace of red.
        pick(dialog, kRed);
        pick(dialog, kCyan);
        QCOMPARE(dialog.config().ledColors, (QList<LedColorEntry>{{2, rgb(0, 255, 255)}}));
        QCOMPARE(child<QLabel>(dialog, "rgbLabel")->text(), QStringLiteral("R:   0  G: 255  B: 255"));

        // An uncoloured LED shows the global colour and gets no entry by being visited.
        button(dialog, "Next >")->click();
        QCOMPARE(wheel->color(), QColor(0, 0, 255));
        QCOMPARE(dialog.config().ledColors.size(), 1);
        button(dialog, "< Back")->click();
        QCOMPARE(wheel->color(), QColor(0, 255, 255));
        // Neither the picks nor the stepping may touch the global colour, since the uncoloured
        // LEDs are displayed with it.
        QCOMPARE(dialog.config().globalColor, rgb(0, 0, 255));
    }

    // Lowering the count has to pull the selection back into range without dropping colours that
    // lie beyond the new end.
    void ledCount_lowered_selectionFollowsAndEntriesStay()
    {
        LedConfigDialog dialog(nullptr);
        LedSettings s;
        s.mode = LedMode::PerLed;
        // Index 7 is the last of the default 8 LEDs, so the test starts with Next already
        // disabled.
        s.selectedLedIndex = 7;
        s.ledColors = {{7, rgb(255, 0, 0)}};
        dialog.setConfig(s);
        auto *next = button(dialog, "Next >");
        auto *back = button(dialog, "< Back");
        QCOMPARE(child<QLabel>(dialog, "ledLabel")->text(), QStringLiteral("LED 8 / 8"));
        QVERIFY(!next->isEnabled());
        QVERIFY(back->isEnabled());

        // With 4 LEDs the highest index is 3, so the selection moves from 7 to 3 and the label
        // becomes "LED 4 / 4". The entry for index 7 is expected to stay in the record although
        // the strip now ends before it.
        child<QSpinBox>(dialog, "ledCountSpin")->setValue(4);
        QCOMPARE(dialog.config().ledCount, 4);
        QCOMPARE(dialog.config().selectedLedIndex, 3);
        QCOMPARE(child<QLabel>(dialog, "ledLabel")->text(), QStringLiteral("LED 4 / 4"));
        QVERIFY(!next->isEnabled());
        next->click();   // disabled: nothing
        QCOMPARE(dialog.config().selectedLedIndex, 3);
        QCOMPARE(dialog.config().ledColors, (QList<LedColorEntry>{{7, rgb(255, 0, 0)}}));

        // Stepping stops at the first LED.
        for (int i = 0; i < 5; ++i)
            dialog.onPreviousLed();
        // The slot was called directly because a disabled button ignores click(), which would hide
        // a lower bound that failed to hold. Five steps down from 3 would give -2 if nothing
        // stopped them at 0.
        QCOMPARE(dialog.config().selectedLedIndex, 0);
        QVERIFY(!back->isEnabled());
        QVERIFY(next->isEnabled());
    }

    // Follows one list of zones from empty through two entries and back to empty, so each step
    // relies on the state the one before it left. The index in the record, the current row, the
    // spin boxes and the wheel have to agree throughout.
    void zones_addRemoveAndEdit()
    {
        LedConfigDialog dialog(nullptr);
        LedSettings s;
        s.mode = LedMode::Range;
        s.globalColor = rgb(255, 0, 0);
        dialog.setConfig(s);
        QVERIFY(group(dialog, "LED Selection")->isHidden());
        QVERIFY(!group(dialog, "Range Zones")->isHidden());
        auto *remove = button(dialog, "- Remove Zone");
        QVERIFY(!remove->isEnabled());

        button(dialog, "+ Add Zone")->click();
        QCOMPARE(zoneTexts(dialog), QStringList{"Zone 1: 0% - 100%"});
        // The new zone comes with the red that was loaded as the global colour, so it has a
        // defined colour before the wheel is touched.
        QCOMPARE(dialog.config().rangeZones.at(0).color, rgb(255, 0, 0));
        QVERIFY(remove->isEnabled());
        // Zone 1 already reaches 100%, so the second zone is expected with no width, at 100% -
        // 100%. Adding also selects the new zone, in the record and in the list alike, which is
        // why the edits below land on index 1.
        button(dialog, "+ Add Zone")->click();
        QCOMPARE(zoneTexts(dialog), (QStringList{"Zone 1: 0% - 100%", "Zone 2: 100% - 100%"}));
        QCOMPARE(dialog.config().selectedZoneIndex, 1);
        QCOMPARE(child<QListWidget>(dialog, "zoneList")->currentRow(), 1);

        // Start above end is taken as typed.
        auto *start = child<QSpinBox>(dialog, "zoneStartSpin");
        auto *end = child<QSpinBox>(dialog, "zoneEndSpin");
        // Setting the end first makes the zone 100% - 40%, and the start then makes it 70% - 40%.
        // Both steps are inverted, so a clamp or swap in either spin box would change the expected
        // text.
        end->setValue(40);
        start->setValue(70);
        QCOMPARE(zoneTexts(dialog).at(1), QStringLiteral("Zone 2: 70% - 40%"));

        // The wheel colours the selected zone only.
        pick(dialog, kCyan);
        QCOMPARE(dialog.config().rangeZones.at(1).color, rgb(0, 255, 255));
        QCOMPARE(dialog.config().rangeZones.at(0).color, rgb(255, 0, 0));

        // Choosing zone 1 shows its bounds and colour.
        child<QListWidget>(dialog, "zoneList")->setCurrentRow(0);
        QCOMPARE(start->value(), 0);
        QCOMPARE(end->value(), 100);
        QCOMPARE(dialog.findChild<ColorWheelWidget *>()->color(), QColor(255, 0, 0));

        // Zone 2 moves up to row 0 and is renumbered, while the selected index stays 0 and now
        // means another zone. The spin boxes and wheel have to reload from it. The text 70% - 40%
        // also shows that displaying zone 1 a moment ago did not write its 0 and 100 into this
        // one.
        remove->click();
        QCOMPARE(zoneTexts(dialog), QStringList{"Zone 1: 70% - 40%"});
        QCOMPARE(dialog.config().selectedZoneIndex, 0);
        QCOMPARE(start->value(), 70);
        QCOMPARE(dialog.findChild<ColorWheelWidget *>()->color(), QColor(0, 255, 255));

        // Removing the last zone leaves no valid index, which the record expresses as -1, and the
        // remove button is disabled again.
        remove->click();
        QVERIFY(zoneTexts(dialog).isEmpty());
        QCOMPARE(dialog.config().selectedZoneIndex, -1);
        QVERIFY(!remove->isEnabled());
        // Without a zone the wheel changes the swatch only.
        const LedSettings before = dialog.config();
        // Comparing the whole record catches a pick that falls through to the global colour or an
        // LED entry when there is no zone to take it.
        pick(dialog, kWhite);
        QCOMPARE(dialog.config(), before);
        QVERIFY(child<QFrame>(dialog, "colorSwatch")->styleSheet().startsWith(
            QLatin1String("background: rgb(255, 255, 255);")));
        // Removing with nothing selected does nothing.
        remove->click();
        QCOMPARE(dialog.config(), before);
    }

    // The rows sit on both sides of the switch: 128 still gets white text and 129 already gets
    // black. Grey is used because with equal channels an averaged brightness equals the level,
    // whatever weight each channel has.
    void zoneText_colourFollowsTheBrightness_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QColor>("text");
        QTest::newRow("128 grey: white text") << 128 << QColor(Qt::white);
        QTest::newRow("129 grey: black text") << 129 << QColor(Qt::black);
        QTest::newRow("black") << 0 << QColor(Qt::white);
    }

    void zoneText_colourFollowsTheBrightness()
    {
        QFETCH(int, level);
        QFETCH(QColor, text);
        LedConfigDialog dialog(nullptr);
        LedSettings s;
        s.mode = LedMode::Range;
        s.rangeZones = {zone(10, 20, rgb(level, level, level))};
        dialog.setConfig(s);
        // The row is read straight from the list because text, background and foreground all
        // belong to the item. The background has to be the exact zone colour, not a rounded one.
        QListWidgetItem *item = child<QListWidget>(dialog, "zoneList")->item(0);
        QCOMPARE(item->text(), QStringLiteral("Zone 1: 10% - 20%"));
        QCOMPARE(item->background().color(), QColor(level, level, level));
        QCOMPARE(item->foreground().color(), text);
    }

    // Fills the record with values unlike the defaults, so that a field which is not carried over
    // shows up in the comparison.
    void setConfig_showsTheRecord()
    {
        LedConfigDialog dialog(nullptr);
        LedSettings s;
        s.ledCount = 30;
        s.brightness = 40;
        s.activePercentage = 55;
        s.powerOn = false;
        s.powerButtonIndex = 40;   // not in the combo
        s.mode = LedMode::Range;
        s.globalColor = rgb(200, 100, 50);
        s.rangeZones = {zone(0, 30, rgb(255, 0, 0)), zone(30, 70, rgb(0, 255, 0)),
                        zone(70, 100, rgb(0, 0, 255))};
        s.selectedZoneIndex = 2;
        s.configLedIndex = 5;
        dialog.setConfig(s);
        // Filling the widgets must not write back into the record. The power button shows this
        // best: 40 has no entry, so the combo shows "None", yet config() still has to return 40.
        QCOMPARE(dialog.config(), s);
        QCOMPARE(child<QLabel>(dialog, "brightnessLabel")->text(), QStringLiteral("40%"));
        QCOMPARE(child<QLabel>(dialog, "activeLabel")->text(), QStringLiteral("55%"));
        QCOMPARE(child<QComboBox>(dialog, "powerButtonCombo")->currentText(), QStringLiteral("None"));
        QCOMPARE(child<QComboBox>(dialog, "modeCombo")->currentIndex(), 2);
        // The loaded zone is selected and its colour is on the wheel.
        QCOMPARE(child<QListWidget>(dialog, "zoneList")->currentRow(), 2);
        QCOMPARE(child<QSpinBox>(dialog, "zoneStartSpin")->value(), 70);
        QCOMPARE(dialog.findChild<ColorWheelWidget *>()->color(), QColor(0, 0, 255));

        // Global mode: the global colour quantised, the label padded.
        child<QComboBox>(dialog, "modeCombo")->setCurrentIndex(0);
        QCOMPARE(dialog.config().mode, LedMode::Global);
        // The wheel displays 200, 100, 50 as 219, 109, 0, while the record keeps the exact values,
        // as checked below. Storing the displayed colour on a mere mode switch would lose the
        // original. Channels of 0 and 255 come through unchanged, which is why the other tests can
        // compare pure colours directly.
        QCOMPARE(dialog.findChild<ColorWheelWidget *>()->color(), QColor(219, 109, 0));
        QCOMPARE(child<QLabel>(dialog, "rgbLabel")->text(), QStringLiteral("R: 219  G: 109  B:   0"));
        QCOMPARE(child<QFrame>(dialog, "colorSwatch")->styleSheet(),
                 QStringLiteral("background: rgb(219, 109, 0); border: 2px solid #E6EAF0; "
                                "border-radius: 6px;"));
        // Switching modes keeps every colour.
        QCOMPARE(dialog.config().rangeZones, s.rangeZones);
        QCOMPARE(dialog.config().globalColor, s.globalColor);

        child<QComboBox>(dialog, "powerButtonCombo")->setCurrentIndex(3);
        // The record holds the combo row less one, so row 3 is stored as 2.
        QCOMPARE(dialog.config().powerButtonIndex, 2);
    }

    // LED 0 is selected by default and has a red entry, and a blue zone exists as well. Right
    // after loading, the wheel is nevertheless expected to show the global white, and showing it
    // must not overwrite the red entry.
    void setConfig_perLedWithZones_wheelShowsTheGlobalColour()
    {
        LedConfigDialog dialog(nullptr);
        LedSettings s;
        s.mode = LedMode::PerLed;
        s.globalColor = rgb(255, 255, 255);
        s.ledColors = {{0, rgb(255, 0, 0)}};
        s.rangeZones = {zone(0, 50, rgb(0, 0, 255))};
        dialog.setConfig(s);
        QCOMPARE(dialog.findChild<ColorWheelWidget *>()->color(), QColor(255, 255, 255));
        QCOMPARE(dialog.config().ledColors, s.ledColors);
    }

    // Runs a whole push against a scripted console: storing, the busy state, the confirmation and
    // the return to idle.
    void apply_receiverConfirms_storedPushedAndSaved()
    {
        ControllerRig rig;
        FakeReceiverConsole console;
        QVERIFY(console.open());
        // The reply has to be scripted before the push reaches its commit. The timeout test
        // further down leaves this line out and so gets a receiver that stays silent.
        console.setReply("LED_COMMIT", QList<QByteArray>{"LED_COMMIT_OK"});
        QVERIFY(rig.controller->connectReceiver(console.portName(), 115200));

        LedConfigDialog dialog(rig.controller.get());
        dialog.setConfig(rig.controller->ledSettings());
        child<QSpinBox>(dialog, "ledCountSpin")->setValue(12);
        auto *apply = child<QPushButton>(dialog, "applyToReceiverButton");
        ModalAnswerer answerer;
        answerer.answer(QMessageBox::Ok);
        apply->click();
        // Checked straight after the click, with the push still running: the settings reach the
        // controller and the profile without waiting for the receiver's answer.
        QCOMPARE(rig.controller->ledSettings().ledCount, 12);
        QCOMPARE(rig.controller->profileManager()->ledSettings().ledCount, 12);
        QVERIFY(rig.controller->isLedPushInProgress());
        QVERIFY(!apply->isEnabled());
        QCOMPARE(apply->text(), QStringLiteral("Pushing to receiver..."));
        // A second click during the push does nothing.
        QSignalSpy started(rig.controller->ledConfigPush(), &rigvane::LedConfigPush::started);
        // Called directly because the disabled button would swallow a click, leaving the slot's
        // own guard untested. The spy was created after the first click, so a signal in it could
        // come only from a second push.
        dialog.onTriggerConfig();
        QVERIFY(started.isEmpty());

        // The console's answer and the box both need the event loop, which runs during this wait.
        // Until then the button stays in its busy state.
        QVERIFY(answerer.waitAllAnswered(5000));
        QCOMPARE(answerer.last().title, QStringLiteral("Configuration Saved"));
        QCOMPARE(answerer.last().text, QStringLiteral("LED configuration saved to receiver."));
        QVERIFY(console.linesReceived().contains("LED_COUNT=12"));
        QVERIFY(apply->isEnabled());
        QCOMPARE(apply->text(), QStringLiteral("Apply to Receiver (USB)"));
        // Cancelling afterwards leaves what was applied stored.
        dialog.reject();
        QCOMPARE(rig.controller->profileManager()->ledSettings().ledCount, 12);
    }

    // Both rows end in the same timeout: one console is open but never confirms, the other was
    // closed after the controller had connected to it.
    void apply_receiverSilentOrUnplugged_failsAtTheTimeout_data()
    {
        QTest::addColumn<bool>("unplugged");
        QTest::newRow("silent") << false;
        QTest::newRow("unplugged after connecting") << true;
    }

    void apply_receiverSilentOrUnplugged_failsAtTheTimeout()
    {
        QFETCH(bool, unplugged);
        ControllerRig rig;
        FakeReceiverConsole console;
        QVERIFY(console.open());
        QVERIFY(rig.controller->connectReceiver(console.portName(), 115200));
        if (unplugged)
            console.close();
        LedConfigDialog dialog(rig.controller.get());
        dialog.setConfig(rig.controller->ledSettings());
        child<QSpinBox>(dialog, "ledCountSpin")->setValue(20);
        auto *apply = child<QPushButton>(dialog, "applyToReceiverButton");
        apply->click();
        // Only the silent console can be asked for the line it received, since a closed one
        // receives nothing. Waiting for LED_COMMIT makes sure that the push has sent its last step
        // and is held up by the answer alone.
        if (!unplugged)
            QVERIFY(console.waitForLine("LED_COMMIT"));
        QVERIFY(!apply->isEnabled());
        auto *push = rig.controller->findChild<rigvane::LedConfigPush *>();
        QVERIFY(push);
        QVERIFY(push->isInProgress());
        // The length of the timeout is checked as a value here, because the slot is called by hand
        // below and the real timer never gets to prove it.
        QCOMPARE(push->timeoutMs(), 10000);

        // Ten seconds are not waited: the push's timeout slot is what the timer runs.
        ModalAnswerer answerer;
        answerer.answer(QMessageBox::Ok);
        push->onTimeout();
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.last().title, QStringLiteral("Configuration Failed"));
        QVERIFY(answerer.last().text.startsWith(
            QLatin1String("Timed out waiting for the receiver to confirm.")));
        QVERIFY(apply->isEnabled());
        // A failed push does not undo the store: the profile keeps the 20 that was entered.
        QCOMPARE(rig.controller->profileManager()->ledSettings().ledCount, 20);
    }

    // Apply without a connection has to warn before any push begins, yet still keep the user's
    // settings.
    void apply_receiverNotConnected_warnsAndStillStores()
    {
        ControllerRig rig;
        LedConfigDialog dialog(rig.controller.get());
        dialog.setConfig(rig.controller->ledSettings());
        child<QSpinBox>(dialog, "ledCountSpin")->setValue(33);
        QSignalSpy finished(rig.controller->ledConfigPush(), &rigvane::LedConfigPush::finished);
        ModalAnswerer answerer;
        // The answer is registered before the click, so a box that blocks inside the click handler
        // still gets closed.
        answerer.answer(QMessageBox::Ok);
        child<QPushButton>(dialog, "applyToReceiverButton")->click();
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.last().title, QStringLiteral("Receiver Not Connected"));
        QVERIFY(answerer.last().text.startsWith(
            QLatin1String("Connect the VEQ Receiver via USB-C first.\n\nOpen the Receiver tab of the Telemetry window")));
        QCOMPARE(answerer.last().buttons, QStringList{"OK"});
        // No push ran, so nothing may report an end. A finished signal here could bring up a
        // second box about the same click.
        QVERIFY(finished.isEmpty());
        QVERIFY(child<QPushButton>(dialog, "applyToReceiverButton")->isEnabled());
        QCOMPARE(rig.controller->profileManager()->ledSettings().ledCount, 33);
    }

    void infoBox_richTextOnItsOwnLightCard()
    {
        ControllerRig rig;
        LedConfigDialog dialog(rig.controller.get());
        ModalAnswerer answerer;
        QString sheet;
        Qt::TextFormat format = Qt::AutoText;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // Style sheet, text format and icon are copied out while the box is open, since it may be
        // gone once it is closed. The accept() at the end closes it and lets the test go on.
        answerer.when<QMessageBox>([&](QMessageBox *box) {
            sheet = box->styleSheet();
            format = box->textFormat();
            icon = box->icon();
            box->accept();
        });
        child<QPushButton>(dialog, "ledInfoButton")->click();
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.last().title, QStringLiteral("About LED Strip Control"));
        QCOMPARE(icon, QMessageBox::Information);
        QCOMPARE(format, Qt::RichText);
        // Looks for fragments and not the whole sheet, so unrelated style changes do not break the
        // test. The fragment is also passed as the failure message, which names the one that was
        // not found.
        for (const char *part : {"background: #F3F5F8", "color: #0F1720", "background: #E6EAF0",
                                 "border-radius: 4px", "padding: 8px 24px", "font-weight: bold",
                                 "QPushButton:hover { background: #CFD6DF; }"})
            QVERIFY2(sheet.contains(QLatin1String(part)), part);
    }

    // The dialog is open but its button is never used: it has to react to the controller's push
    // result, whoever started it. The title differs from the dialog's own connection check, which
    // says "Receiver Not Connected" before a push is tried.
    void pushFromElsewhere_reEnablesAndReports()
    {
        ControllerRig rig;
        LedConfigDialog dialog(rig.controller.get());
        ModalAnswerer answerer;
        answerer.answer(QMessageBox::Ok);
        // The phone app's push on a closed console ends at once with the controller's reason.
        rig.controller->pushLedConfig();
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.last().title, QStringLiteral("Configuration Failed"));
        QCOMPARE(answerer.last().text,
                 QStringLiteral("Receiver is not connected over USB. Connect it in the Receiver "
                                "tab of the Telemetry window first."));
    }

    // A dialog built without a controller has to stay usable. Apply must not enter the busy state,
    // because no push would ever end it, and saving still closes with Accepted.
    void noController_applyDoesNothingAndSaveAccepts()
    {
        LedConfigDialog dialog(nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Configure LED Strip"));
        child<QPushButton>(dialog, "applyToReceiverButton")->click();
        QVERIFY(child<QPushButton>(dialog, "applyToReceiverButton")->isEnabled());
        button(dialog, "Save Settings")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file.
// Without it the class has no meta-object code and the program does not link.
CADREL_TEST_MAIN(TestLedConfigDialog)
#include "tst_ledconfigdialog.moc"
