/*
 * Opens the drive settings dialog on a controller and checks three things that have to stay in
 * step: the widgets, the record returned by config() and the settings the controller is using.
 * setConfig() loads a record; from then on the steering end points reach the controller while they
 * are edited, and a close without Apply puts the old ones back. ESC presets follow another rule:
 * editing a selected preset writes it to disk at once, and a cancel does not undo that. Message
 * boxes block the click that opens them, so answers are queued beforehand.
 */
#include "car/escconfigdialog.h"
#include "cadrelui/components/elidedcombobox.h"
#include "car/reversebuttondetection.h"
#include "modalanswerer.h"
#include "profiles/escpreset.h"
#include "profiles/profilemanager.h"
#include "testmain.h"
#include "tests/core/controllerrig.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <memory>

using cadreltest::ControllerRig;
using cadreltest::ModalAnswerer;
using rigvane::AxisSettings;
using rigvane::EscConfigDialog;
using rigvane::EscPreset;
using rigvane::ProfileManager;
using rigvane::ReverseButtonDetection;

namespace {

// The numbers read reverse, neutral, forward, the same order as in the preset entries.
// customRecord() and verifyEscRows() take neutral first, so the order has to be switched when
// comparing.
const QString kStandard = QStringLiteral("Traxxas/Tamiya/Arma Standard (172-992-1811)");
const QString kCustom = QStringLiteral("Custom...");

// Reads the file anew on each call, so the checks see what was really written and not what the
// manager holds in memory. A file that cannot be opened counts as no presets.
QList<EscPreset> presetsOnDisk()
{
    QFile file(QDir(ProfileManager::defaultProfilesFolder()).filePath(QStringLiteral("esc_presets.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return EscPreset::fromDocument(file.readAll());
}

// Mode 2 is the custom mode, in which the three values of the record apply; mode 0 is the standard
// range.
AxisSettings customRecord(int neutral, int forward, int reverse)
{
    AxisSettings s;
    s.escMode = 2;
    s.escNeutral = neutral;
    s.escFullForward = forward;
    s.escFullReverse = reverse;
    return s;
}

} // namespace

// The preset counts below are absolute, so a test that uses them has to start with no presets
// stored.
class TestEscConfigDialog : public QObject
{
    Q_OBJECT

private:
    // Looks a widget up by object name and type; a match in name with another type gives null as
    // well. The warning names the widget before a caller runs into the null pointer.
    template<typename T>
    static T *find(QWidget *dialog, const char *name)
    {
        T *widget = dialog->findChild<T *>(QString::fromLatin1(name));
        if (!widget)
            qWarning("no widget %s", name);
        return widget;
    }

    // A slider carries a pointer to its spin box in a dynamic property. Without that property the
    // conversion yields null.
    static QSpinBox *spinOf(QSlider *slider) { return slider->property("_spinBox").value<QSpinBox *>(); }

    static QStringList comboTexts(QComboBox *combo)
    {
        QStringList out;
        // QComboBox marks a separator by this accessible description; it shows up as "--" so that
        // the expected lists can state where it stands.
        for (int i = 0; i < combo->count(); ++i)
            out << (combo->itemData(i, Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator")
                        ? QStringLiteral("--")
                        : combo->itemText(i));
        return out;
    }

    // Selects an entry by its full text, which for a preset includes its current numbers. A failed
    // check returns from this helper alone, so the calling test runs on.
    static void choose(QWidget *dialog, const QString &text)
    {
        auto *combo = find<QComboBox>(dialog, "escModeCombo");
        const int index = combo->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        combo->setCurrentIndex(index);
    }

    // The three ESC rows: slider value, spin box value, both enabled.
    static void verifyEscRows(QWidget *dialog, int neutral, int forward, int reverse, bool enabled)
    {
        // The slider and its spin box are checked apart, as one could follow a change while the
        // other keeps its old value or state.
        const std::pair<const char *, int> rows[] = {
            {"neutralSlider", neutral}, {"forwardSlider", forward}, {"reverseSlider", reverse}};
        for (const auto &[name, value] : rows) {
            auto *slider = find<QSlider>(dialog, name);
            QCOMPARE(slider->value(), value);
            QCOMPARE(spinOf(slider)->value(), value);
            QCOMPARE(slider->isEnabled(), enabled);
            QCOMPARE(spinOf(slider)->isEnabled(), enabled);
        }
    }

    static QPushButton *saveButton(QWidget *d) { return find<QPushButton>(d, "savePresetButton"); }
    static QPushButton *deleteButton(QWidget *d) { return find<QPushButton>(d, "deletePresetButton"); }

private Q_SLOTS:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    // At the dialog's own width every ESC mode reads whole in its box, never cut to "…".
    void escModes_readWholeAtTheDialogsWidth()
    {
        ControllerRig rig;
        EscConfigDialog dialog(rig.controller.get());
        dialog.setConfig(AxisSettings());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The upper bound keeps the dialog from passing simply by growing as wide as its longest
        // entry asks.
        QVERIFY(dialog.width() <= 900);
        auto *combo = find<cadrel::ElidedComboBox>(&dialog, "escModeCombo");
        QVERIFY(combo);
        for (int i = 0; i < combo->count(); ++i) {
            // Separators have no text and nothing to read.
            if (combo->itemText(i).isEmpty())
                continue;
            combo->setCurrentIndex(i);
            // Lets pending layout and paint events run, so that the text shown belongs to the
            // entry just chosen.
            QCoreApplication::processEvents();
            QCOMPARE(combo->shownText(), combo->itemText(i));
        }
    }

    // A default record selects the standard entry, whose fixed range is visible but locked.
    // Switching to Custom keeps the same numbers and unlocks them, so the user starts from a
    // working range.
    void standardRecord_showsStandardItemAndDisabledRows()
    {
        ControllerRig rig;
        EscConfigDialog dialog(rig.controller.get());
        dialog.setConfig(AxisSettings());
        auto *combo = find<QComboBox>(&dialog, "escModeCombo");
        QCOMPARE(comboTexts(combo), (QStringList{kStandard, QStringLiteral("--"), kCustom}));
        QCOMPARE(combo->currentIndex(), 0);
        verifyEscRows(&dialog, 992, 1811, 172, false);
        // isHidden() tells whether the button itself was hidden. isVisible() would not do, being
        // false for children of a dialog that has not been shown.
        QVERIFY(saveButton(&dialog)->isHidden());
        QVERIFY(deleteButton(&dialog)->isHidden());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Drive Settings"));

        choose(&dialog, kCustom);
        verifyEscRows(&dialog, 992, 1811, 172, true);
        QVERIFY(!saveButton(&dialog)->isHidden());
        QCOMPARE(saveButton(&dialog)->text(), QStringLiteral("Save as Preset..."));
        QVERIFY(deleteButton(&dialog)->isHidden());
        QCOMPARE(dialog.config().escMode, 2);
    }

    void customValues_standardThenCustomStartsFromTheStandardRange()
    {
        ControllerRig rig;
        EscConfigDialog dialog(rig.controller.get());
        dialog.setConfig(customRecord(1000, 1600, 250));
        QCOMPARE(find<QComboBox>(&dialog, "escModeCombo")->currentText(), kCustom);
        verifyEscRows(&dialog, 1000, 1600, 250, true);

        // Choosing the standard entry discards the custom numbers: going back to Custom starts
        // from 992, 1811 and 172 and does not bring back 1000, 1600 and 250.
        choose(&dialog, kStandard);
        verifyEscRows(&dialog, 992, 1811, 172, false);
        QCOMPARE(dialog.config().escMode, 0);
        choose(&dialog, kCustom);
        verifyEscRows(&dialog, 992, 1811, 172, true);
        QCOMPARE(dialog.config().escNeutral, 992);
    }

    // The two widgets set each other, so a change from either end has to arrive at the other and
    // in config(). The typed 1700 replaces the selected text, and Enter commits it.
    void sliderAndSpinBox_followEachOther()
    {
        ControllerRig rig;
        EscConfigDialog dialog(rig.controller.get());
        dialog.setConfig(customRecord(1000, 1600, 250));
        auto *slider = find<QSlider>(&dialog, "forwardSlider");
        QSpinBox *spin = spinOf(slider);
        spin->setFocus();
        spin->selectAll();
        QTest::keyClicks(spin, QStringLiteral("1700"));
        QTest::keyClick(spin, Qt::Key_Enter);
        QCOMPARE(slider->value(), 1700);
        QCOMPARE(dialog.config().escFullForward, 1700);
        slider->setValue(1750);
        QCOMPARE(spin->value(), 1750);
        QCOMPARE(dialog.config().escFullForward, 1750);
    }

    // The name of a preset is a label, not a key: saving the same name again adds a second preset
    // with an id of its own. A cancelled name prompt writes nothing.
    void savePreset_sameNameTwiceGivesTwoPresets()
    {
        ControllerRig rig;
        EscConfigDialog dialog(rig.controller.get());
        dialog.show();
        dialog.setConfig(customRecord(1000, 1600, 250));
        ModalAnswerer answerer;

        // The click does not return until the name prompt is closed, so the answer has to be
        // waiting already.
        answerer.answer(QStringLiteral("Cancel"));
        saveButton(&dialog)->click();
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.last().title, QStringLiteral("Save ESC Preset"));
        QVERIFY(presetsOnDisk().isEmpty());

        answerer.answer(QStringLiteral("OK"));
        saveButton(&dialog)->click();
        QVERIFY(answerer.waitAllAnswered());
        QList<EscPreset> disk = presetsOnDisk();
        QCOMPARE(disk.size(), 1);
        QCOMPARE(disk.at(0).name, QStringLiteral("My ESC Preset"));
        // After saving, the dialog works on the new preset: the record carries its id, and the
        // buttons change to updating and deleting it.
        QCOMPARE(dialog.config().escPresetId, disk.at(0).id);
        QCOMPARE(find<QComboBox>(&dialog, "escModeCombo")->currentText(),
                 QStringLiteral("My ESC Preset (250-1000-1600)"));
        QCOMPARE(saveButton(&dialog)->text(), QStringLiteral("Update Preset"));
        QVERIFY(!deleteButton(&dialog)->isHidden());

        // Back to Custom first: while the preset is selected the same button updates it instead of
        // adding another.
        choose(&dialog, kCustom);
        answerer.answer(QStringLiteral("OK"));
        saveButton(&dialog)->click();
        QVERIFY(answerer.waitAllAnswered());
        disk = presetsOnDisk();
        QCOMPARE(disk.size(), 2);
        QCOMPARE(disk.at(1).name, disk.at(0).name);
        QVERIFY(disk.at(0).id != disk.at(1).id);
        QCOMPARE(dialog.config().escPresetId, disk.at(1).id);
        // Without presets the list has three entries. Two presets bring it to six, so they add one
        // more entry besides themselves.
        QCOMPARE(comboTexts(find<QComboBox>(&dialog, "escModeCombo")).size(), 6);
    }

    // With a preset selected the sliders edit the preset itself. Rejecting the dialog gives up the
    // record but leaves the preset at 1010, in memory and on disk alike.
    void presetSelected_sliderRewritesThePresetAndItStaysAfterCancel()
    {
        ControllerRig rig;
        ProfileManager *presets = rig.controller->profileManager();
        const QString id = presets->addEscPreset(QStringLiteral("Slash"), 1000, 1900, 100);
        EscConfigDialog dialog(rig.controller.get());
        dialog.show();
        dialog.setConfig(AxisSettings());
        choose(&dialog, QStringLiteral("Slash (100-1000-1900)"));
        verifyEscRows(&dialog, 1000, 1900, 100, true);
        QCOMPARE(dialog.config().escPresetId, id);

        find<QSlider>(&dialog, "neutralSlider")->setValue(1010);
        // The entry's text contains the values, so it has to be rebuilt on the edit without losing
        // the selection.
        QCOMPARE(find<QComboBox>(&dialog, "escModeCombo")->currentText(), QStringLiteral("Slash (100-1010-1900)"));
        QCOMPARE(presetsOnDisk().at(0).neutral, 1010);
        dialog.reject();
        QCOMPARE(presets->findEscPreset(id)->neutral, 1010);
        QCOMPARE(presetsOnDisk().at(0).neutral, 1010);
    }

    void updatePreset_confirmsOnlyWhatWasSaved()
    {
        ControllerRig rig;
        ProfileManager *presets = rig.controller->profileManager();
        const QString id = presets->addEscPreset(QStringLiteral("Slash"), 1000, 1900, 100);
        EscConfigDialog dialog(rig.controller.get());
        dialog.show();
        AxisSettings record = customRecord(1000, 1900, 100);
        // The id makes the dialog select the preset; the same three values without it would load
        // as Custom.
        record.escPresetId = id;
        dialog.setConfig(record);
        QCOMPARE(saveButton(&dialog)->text(), QStringLiteral("Update Preset"));

        ModalAnswerer answerer;
        answerer.answer(QMessageBox::Ok);
        saveButton(&dialog)->click();
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.last().title, QStringLiteral("Preset Updated"));
        QCOMPARE(answerer.last().text, QStringLiteral("The preset has been updated with the current values."));

        // Removed while the dialog was not told: no confirmation for a write that went nowhere.
        {
            // With the manager's signals blocked the dialog still holds the removed id and takes
            // the update path on the next click. The block ends with the scope, before that click.
            const QSignalBlocker quiet(presets);
            QVERIFY(presets->removeEscPreset(id));
        }
        answerer.answer(QMessageBox::Ok);
        saveButton(&dialog)->click();
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.last().title, QStringLiteral("Preset Not Updated"));
        QCOMPARE(answerer.seen().size(), 2);
        // Having found the preset gone, the dialog falls back to Custom, so the next click would
        // offer to save a new one.
        QCOMPARE(saveButton(&dialog)->text(), QStringLiteral("Save as Preset..."));
        QVERIFY(deleteButton(&dialog)->isHidden());
        QCOMPARE(find<QComboBox>(&dialog, "escModeCombo")->currentText(), kCustom);
        QVERIFY(presetsOnDisk().isEmpty());
    }

    // The record names a preset that does not exist, while another one does. The dialog must
    // neither pick that other preset nor the standard range: it keeps the record's values and
    // clears the dead id.
    void setConfig_unknownPresetIdLoadsAsCustom()
    {
        ControllerRig rig;
        rig.controller->profileManager()->addEscPreset(QStringLiteral("Slash"), 1000, 1900, 100);
        EscConfigDialog dialog(rig.controller.get());
        AxisSettings record = customRecord(1005, 1700, 300);
        record.escPresetId = QStringLiteral("0f2d6c57-0000-4000-8000-00000000dead");
        dialog.setConfig(record);
        QCOMPARE(find<QComboBox>(&dialog, "escModeCombo")->currentText(), kCustom);
        verifyEscRows(&dialog, 1005, 1700, 300, true);
        QCOMPARE(saveButton(&dialog)->text(), QStringLiteral("Save as Preset..."));
        QVERIFY(deleteButton(&dialog)->isHidden());
        QVERIFY(dialog.config().escPresetId.isEmpty());
        QCOMPARE(dialog.config().escMode, 2);
    }

    // Deleting takes away the preset but not its numbers: the rows stay at 1000, 1900 and 100 and
    // become an editable custom range. Answering No leaves the file as it was.
    void deletePreset_asksThenKeepsTheValuesAsCustom()
    {
        ControllerRig rig;
        ProfileManager *presets = rig.controller->profileManager();
        presets->addEscPreset(QStringLiteral("Slash"), 1000, 1900, 100);
        EscConfigDialog dialog(rig.controller.get());
        dialog.show();
        dialog.setConfig(AxisSettings());
        choose(&dialog, QStringLiteral("Slash (100-1000-1900)"));

        ModalAnswerer answerer;
        answerer.answer(QMessageBox::No);
        deleteButton(&dialog)->click();
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.last().title, QStringLiteral("Delete Preset"));
        QCOMPARE(answerer.last().text, QStringLiteral("Are you sure you want to delete the preset \"Slash\"?"));
        // Two buttons, Yes and No; a further one would need a meaning of its own here.
        QCOMPARE(answerer.last().buttons.size(), 2);
        QCOMPARE(presetsOnDisk().size(), 1);

        answerer.answer(QMessageBox::Yes);
        deleteButton(&dialog)->click();
        QVERIFY(answerer.waitAllAnswered());
        QVERIFY(presetsOnDisk().isEmpty());
        QCOMPARE(find<QComboBox>(&dialog, "escModeCombo")->currentText(), kCustom);
        verifyEscRows(&dialog, 1000, 1900, 100, true);
        QCOMPARE(saveButton(&dialog)->text(), QStringLiteral("Save as Preset..."));
        QVERIFY(deleteButton(&dialog)->isHidden());
        QCOMPARE(dialog.config().escMode, 2);
    }

    void presetRemovedElsewhere_showsCustomNotStandard()
    {
        ControllerRig rig;
        ProfileManager *presets = rig.controller->profileManager();
        const QString id = presets->addEscPreset(QStringLiteral("Slash"), 1000, 1900, 100);
        EscConfigDialog dialog(rig.controller.get());
        dialog.setConfig(AxisSettings());
        choose(&dialog, QStringLiteral("Slash (100-1000-1900)"));
        // Adding a preset refreshes the list while another is selected; the selection has to stay
        // with Slash wherever its entry ends up.
        presets->addEscPreset(QStringLiteral("Other"), 990, 1800, 180);
        QCOMPARE(find<QComboBox>(&dialog, "escModeCombo")->currentText(), QStringLiteral("Slash (100-1000-1900)"));

        // This time the manager's signals get through, so the dialog reacts without a click.
        // Falling back to the standard range would change the throttle values in the record, so
        // Custom with the same numbers is expected.
        presets->removeEscPreset(id);
        QCOMPARE(find<QComboBox>(&dialog, "escModeCombo")->currentText(), kCustom);
        verifyEscRows(&dialog, 1000, 1900, 100, true);
        QVERIFY(deleteButton(&dialog)->isHidden());
        QVERIFY(dialog.config().escPresetId.isEmpty());
    }

    // Apply is the one ending that keeps the edits. The reset row presses Reset before Cancel, to
    // show that Cancel goes back to the car's values and not to the defaults.
    void liveEndpoints_onTheWireUntilClosed_data()
    {
        QTest::addColumn<QString>("close");
        QTest::addColumn<bool>("kept");
        QTest::newRow("cancel") << QStringLiteral("cancel") << false;
        QTest::newRow("escape") << QStringLiteral("escape") << false;
        QTest::newRow("chrome close button") << QStringLiteral("chrome") << false;
        QTest::newRow("torn down while open") << QStringLiteral("destroy") << false;
        QTest::newRow("apply") << QStringLiteral("apply") << true;
        QTest::newRow("reset then cancel") << QStringLiteral("reset") << false;
    }

    // Follows the steering output on channel 0 from opening the dialog to closing it. Centre goes
    // from 1010 to 1100 and left from 50 to 300 while the controller runs; then the dialog is
    // closed in the way the row names, and both the output and the stored settings have to match
    // the old or the new values.
    void liveEndpoints_onTheWireUntilClosed()
    {
        QFETCH(QString, close);
        QFETCH(bool, kept);
        ControllerRig rig;
        QVERIFY2(rig.connectCar(), qPrintable(rig.transmitter.errorString()));
        AxisSettings plain;
        plain.softStartEnabled = false;
        plain.throttleSpikeRejectionEnabled = false;
        // The car's own end points, which a close without Apply must bring back.
        plain.steeringLeft = 50;
        plain.steeringCenter = 1010;
        plain.steeringRight = 1990;
        rig.controller->setAxisSettings(plain);
        rig.settle();
        rig.start();
        QVERIFY(rig.controller->isRunning());
        rig.tick();
        const int before = rig.lastChannels()[0];
        // With the wheel centred the channel carries the centre point. 1010 differs from the
        // default centre, so a restore to defaults would not pass for the right one.
        QCOMPARE(before, 1010);

        auto dialog = std::make_unique<EscConfigDialog>(rig.controller.get());
        dialog->setConfig(rig.controller->axisSettings());
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        rig.tick();
        // Opening the dialog and loading the current settings must not move the output.
        QCOMPARE(rig.lastChannels()[0], before);

        find<QSlider>(dialog.get(), "steeringCenterSlider")->setValue(1100);
        rig.tick();
        QCOMPARE(rig.lastChannels()[0], 1100);
        QCOMPARE(rig.controller->axisSettings().steeringCenter, 1100);
        // Full left puts the left end point on the channel, so its slider can be checked the same
        // way as the centre.
        rig.setSteering(-1.0f);
        rig.settle();
        rig.tick();
        QCOMPARE(rig.lastChannels()[0], 50);
        find<QSlider>(dialog.get(), "steeringLeftSlider")->setValue(300);
        rig.tick();
        QCOMPARE(rig.lastChannels()[0], 300);
        // Back to the centre, because the checks after the close compare the centre point.
        rig.setSteering(0.0f);
        rig.settle();
        QVERIFY(rig.controller->isRunning());

        // Set up before the close, to catch a dialog that finishes more than once.
        QSignalSpy finished(dialog.get(), &QDialog::finished);
        if (close == QLatin1String("reset")) {
            find<QPushButton>(dialog.get(), "resetButton")->click();
            rig.tick();
            // Reset acts on the output at once: neither the edited 1100 nor the car's 1010 is
            // left.
            QCOMPARE(rig.lastChannels()[0], 1023);
            find<QPushButton>(dialog.get(), "cancelButton")->click();
        } else if (close == QLatin1String("cancel")) {
            find<QPushButton>(dialog.get(), "cancelButton")->click();
        } else if (close == QLatin1String("escape")) {
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
        } else if (close == QLatin1String("chrome")) {
            QPushButton *closeButton = nullptr;
            // The frame's close button is picked out by its tooltip.
            for (QPushButton *b : dialog->findChildren<QPushButton *>())
                if (b->toolTip() == QLatin1String("Close"))
                    closeButton = b;
            QVERIFY(closeButton);
            closeButton->click();
        } else if (close == QLatin1String("destroy")) {
            // Deletes the dialog without a cancel or a finished signal, so the old end points have
            // to come back during destruction. The pointer is null from here on, which is why the
            // checks below test it.
            dialog.reset();
        } else {
            find<QPushButton>(dialog.get(), "applyButton")->click();
        }
        if (dialog) {
            QCOMPARE(finished.size(), 1);
            QCOMPARE(dialog->result(), kept ? int(QDialog::Accepted) : int(QDialog::Rejected));
        }

        rig.tick();
        QCOMPARE(rig.lastChannels()[0], kept ? 1100 : before);
        const AxisSettings live = rig.controller->axisSettings();
        QCOMPARE(live.steeringLeft, kept ? 300 : 50);
        QCOMPARE(live.steeringCenter, kept ? 1100 : 1010);
        // The right end point was not edited, so it reads 1990 after either kind of ending.
        QCOMPARE(live.steeringRight, 1990);
        if (kept) {
            QCOMPARE(dialog->config().steeringLeft, 300);
            QCOMPARE(dialog->config().steeringCenter, 1100);
            // The opener writes it back; the dialog going away then changes nothing.
            rig.controller->setAxisSettings(dialog->config());
            dialog.reset();
            QCOMPARE(rig.controller->axisSettings().steeringCenter, 1100);
        }
    }

    // Trim is the centre minus 1024, held to -512..512 on its slider, while the label gives the
    // full difference. A centre of 1700 therefore puts the slider at 512 but reads (+676), and 200
    // reads (-824) with the slider at -512.
    void trim_data()
    {
        QTest::addColumn<int>("startCenter");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("center");
        QTest::addColumn<int>("trim");
        QTest::addColumn<QString>("label");
        QTest::newRow("center moves trim") << 1024 << "center" << 1100 << 1100 << 76 << "center 1100  (+76)";
        QTest::newRow("center below middle") << 1024 << "center" << 1000 << 1000 << -24 << "center 1000  (-24)";
        QTest::newRow("middle reads +0") << 1100 << "center" << 1024 << 1024 << 0 << "center 1024  (+0)";
        QTest::newRow("trim moves center") << 1024 << "trim" << -512 << 512 << -512 << "center 512  (-512)";
        // 1536 is a trim of 512, the upper end, so plus has no effect; minus goes one step down to
        // 511 and the centre to 1535.
        QTest::newRow("plus at the end") << 1536 << "plus" << 0 << 1536 << 512 << "center 1536  (+512)";
        QTest::newRow("minus at the end") << 1536 << "minus" << 0 << 1535 << 511 << "center 1535  (+511)";
        QTest::newRow("minus at the low end") << 512 << "minus" << 0 << 512 << -512 << "center 512  (-512)";
        // The held slider must not write its own position back, or the centre would jump from 1700
        // to 1536.
        QTest::newRow("center beyond the trim range") << 1024 << "center" << 1700 << 1700 << 512
                                                      << "center 1700  (+676)";
        QTest::newRow("loaded beyond the trim range") << 200 << "none" << 0 << 200 << -512 << "center 200  (-824)";
    }

    void trim()
    {
        QFETCH(int, startCenter);
        QFETCH(QString, action);
        QFETCH(int, value);
        QFETCH(int, center);
        QFETCH(int, trim);
        QFETCH(QString, label);
        ControllerRig rig;
        EscConfigDialog dialog(rig.controller.get());
        AxisSettings record;
        record.steeringCenter = startCenter;
        dialog.setConfig(record);
        auto *trimSlider = find<QSlider>(&dialog, "trimSlider");
        auto *centerSlider = find<QSlider>(&dialog, "steeringCenterSlider");
        // The action "none" matches no branch, so that row checks the state straight after
        // loading.
        if (action == QLatin1String("center"))
            centerSlider->setValue(value);
        else if (action == QLatin1String("trim"))
            trimSlider->setValue(value);
        else if (action == QLatin1String("plus"))
            find<QPushButton>(&dialog, "trimPlusButton")->click();
        else if (action == QLatin1String("minus"))
            find<QPushButton>(&dialog, "trimMinusButton")->click();

        QCOMPARE(centerSlider->value(), center);
        QCOMPARE(spinOf(centerSlider)->value(), center);
        QCOMPARE(trimSlider->value(), trim);
        QCOMPARE(find<QLabel>(&dialog, "trimLabel")->text(), label);
        QCOMPARE(dialog.config().steeringCenter, center);
        // Holds for the row without an action too: setConfig() by itself already hands the loaded
        // centre to the controller.
        QCOMPARE(rig.controller->axisSettings().steeringCenter, center);
    }

    // Reset brings back the defaults for what the dialog edits and leaves the rest of the record
    // alone: axis settings, wheel rotation, steering angle and the throttle limits per gear. The
    // record sets fields of both kinds away from their defaults, so a missed reset shows as well
    // as a reset that goes too far.
    void resetToDefaults_keepsWhatTheDialogDoesNotEdit()
    {
        ControllerRig rig;
        EscConfigDialog dialog(rig.controller.get());
        AxisSettings record = customRecord(1000, 1600, 250);
        record.axes[AxisSettings::Throttle].inverted = true;
        record.axes[AxisSettings::Steering].deadzone = 0.1f;
        record.wheelRotationDeg = 540;
        record.steeringAngleDeg = 360;
        record.gearThrottleLimitEnabled = true;
        record.gearThrottleLimitPercent = {{40, 50, 60, 70, 80, 90, 95}};
        record.steeringLeft = 100;
        record.steeringCenter = 1000;
        record.pitLimiterEnabled = true;
        record.reverseEnabled = true;
        record.reverseButtonIndex = 7;
        record.softStartEnabled = false;
        record.stuckThrottleDetectionEnabled = false;
        dialog.setConfig(record);

        find<QPushButton>(&dialog, "resetButton")->click();
        // Starts from the defaults and copies just the fields to be kept. A field added to
        // AxisSettings later is thus expected to be reset unless it is copied here too.
        AxisSettings expected;
        expected.axes = record.axes;
        expected.wheelRotationDeg = 540;
        expected.steeringAngleDeg = 360;
        expected.gearThrottleLimitEnabled = true;
        expected.gearThrottleLimitPercent = record.gearThrottleLimitPercent;
        QVERIFY(dialog.config() == expected);
        verifyEscRows(&dialog, 992, 1811, 172, false);
        QVERIFY(!find<QCheckBox>(&dialog, "pitLimiterCheck")->isChecked());
        QVERIFY(find<QCheckBox>(&dialog, "softStartCheck")->isChecked());
        // Without a reverse button the spin box shows a text in place of a number.
        QCOMPARE(find<QSpinBox>(&dialog, "reverseButtonSpin")->text(), QStringLiteral("None (Shifter only)"));
        // The end points reach the controller with the reset itself, without Apply.
        QCOMPARE(rig.controller->axisSettings().steeringLeft, 0);
        QCOMPARE(rig.controller->axisSettings().steeringCenter, 1024);
    }

    void controls_writeTheirOwnFields()
    {
        ControllerRig rig;
        EscConfigDialog dialog(rig.controller.get());
        AxisSettings record;
        record.wheelRotationDeg = 720;
        record.gearThrottleLimitPercent = {{10, 20, 30, 40, 50, 60, 70}};
        dialog.setConfig(record);
        // Loading a record and reading it back unedited has to give the same record, including
        // fields without a control here.
        QVERIFY(dialog.config() == record);

        // Off-state controls are disabled until their switch is on.
        QVERIFY(!find<QSlider>(&dialog, "decelRateSlider")->isEnabled());
        QVERIFY(!find<QSlider>(&dialog, "pitLimiterSlider")->isEnabled());
        QVERIFY(!find<QSpinBox>(&dialog, "reverseButtonSpin")->isEnabled());
        QVERIFY(!find<QPushButton>(&dialog, "detectButton")->isEnabled());

        find<QCheckBox>(&dialog, "smoothDecelCheck")->setChecked(true);
        find<QSlider>(&dialog, "decelRateSlider")->setValue(55);
        find<QCheckBox>(&dialog, "pitLimiterCheck")->setChecked(true);
        find<QSlider>(&dialog, "pitLimiterSlider")->setValue(1400);
        find<QCheckBox>(&dialog, "reverseCheck")->setChecked(true);
        find<QSpinBox>(&dialog, "reverseButtonSpin")->setValue(9);
        find<QSpinBox>(&dialog, "reverseMaxSpin")->setValue(60);
        find<QCheckBox>(&dialog, "softStartCheck")->setChecked(false);
        find<QCheckBox>(&dialog, "stuckThrottleCheck")->setChecked(false);
        find<QCheckBox>(&dialog, "spikeRejectionCheck")->setChecked(false);
        QVERIFY(find<QSlider>(&dialog, "decelRateSlider")->isEnabled());
        QVERIFY(find<QPushButton>(&dialog, "detectButton")->isEnabled());
        // Turning soft start off locks its sliders. It is turned on again below before they are
        // set, so the expected record leaves softStartEnabled at its default.
        QVERIFY(!find<QSlider>(&dialog, "softStartDurationSlider")->isEnabled());
        find<QCheckBox>(&dialog, "softStartCheck")->setChecked(true);
        find<QSlider>(&dialog, "softStartDurationSlider")->setValue(45);
        find<QSlider>(&dialog, "softStartFloorSlider")->setValue(25);
        find<QSlider>(&dialog, "steeringRightSlider")->setValue(1900);

        // Built on the loaded record, so a control that writes into a field not its own fails the
        // comparison, as does one that writes nothing.
        AxisSettings expected = record;
        expected.smoothDeceleration = true;
        expected.decelRate = 55;
        expected.pitLimiterEnabled = true;
        expected.pitLimiterValue = 1400;
        expected.reverseEnabled = true;
        expected.reverseButtonIndex = 9;
        expected.reverseMaxPercent = 60;
        expected.stuckThrottleDetectionEnabled = false;
        expected.throttleSpikeRejectionEnabled = false;
        expected.softStartDurationSec = 45;
        expected.softStartFloorPercent = 25;
        expected.steeringRight = 1900;
        QVERIFY(dialog.config() == expected);

        // And back: a second dialog shows what the first produced.
        EscConfigDialog again(rig.controller.get());
        again.setConfig(expected);
        QVERIFY(again.config() == expected);
        QCOMPARE(find<QSlider>(&again, "decelRateSlider")->value(), 55);
        QCOMPARE(find<QSpinBox>(&again, "reverseMaxSpin")->value(), 60);
    }

    // No wheel is connected in this rig, so the click ends in a message. No detection may be left
    // behind, and the button keeps its normal text.
    void detect_withoutWheelBaseWarns()
    {
        ControllerRig rig;
        EscConfigDialog dialog(rig.controller.get());
        AxisSettings record;
        record.reverseEnabled = true;
        dialog.setConfig(record);
        dialog.show();
        ModalAnswerer answerer;
        answerer.answer(QMessageBox::Ok);
        find<QPushButton>(&dialog, "detectButton")->click();
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.last().title, QStringLiteral("Wheel Base Not Connected"));
        QCOMPARE(answerer.last().text, QStringLiteral("Please connect a wheel base to detect buttons."));
        QVERIFY(!dialog.findChild<ReverseButtonDetection *>());
        QCOMPARE(find<QPushButton>(&dialog, "detectButton")->text(), QStringLiteral("Detect"));
    }

    // A press changes the button index to 11; the other two endings leave the loaded 2 in place,
    // and of the three just the timeout tells the user.
    void detect_endings_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("button pressed") << QStringLiteral("press");
        QTest::newRow("nothing within the time") << QStringLiteral("timeout");
        QTest::newRow("wheel base unplugged") << QStringLiteral("unplug");
    }

    void detect_endings()
    {
        QFETCH(QString, ending);
        ControllerRig rig;
        QVERIFY(rig.connect(ControllerRig::Wheel));
        EscConfigDialog dialog(rig.controller.get());
        AxisSettings record;
        record.reverseEnabled = true;
        record.reverseButtonIndex = 2;
        dialog.setConfig(record);
        dialog.show();
        auto *detect = find<QPushButton>(&dialog, "detectButton");
        detect->click();
        QCOMPARE(detect->text(), QStringLiteral("Press button..."));
        QVERIFY(!detect->isEnabled());
        // QPointer turns null once the detection is destroyed, which can happen during the polls
        // below; the loops therefore test it before each call.
        QPointer<ReverseButtonDetection> run = dialog.findChild<ReverseButtonDetection *>();
        QVERIFY(run && run->isRunning());
        // The message further down speaks of 5 seconds, so the constant and that text have to
        // change together.
        QCOMPARE(ReverseButtonDetection::TimeoutMs, 5000);

        ModalAnswerer answerer;
        int expectedButton = 2;
        if (ending == QLatin1String("press")) {
            rig.setButton(ControllerRig::Wheel, 11, true);
            // Polls are made by hand, so the test does not wait for a timer. Six are enough for
            // the press to be accepted, and the loop stops early if the detection is gone.
            for (int i = 0; i < 6 && run; ++i)
                run->poll();
            expectedButton = 11;
        } else if (ending == QLatin1String("timeout")) {
            run->poll();
            answerer.answer(QMessageBox::Ok);
            // Calls the timeout directly instead of waiting five seconds. It opens a message box,
            // hence the answer queued one line before.
            run->timeOut();
            QVERIFY(answerer.waitAllAnswered());
            QCOMPARE(answerer.last().title, QStringLiteral("No Button Detected"));
            QCOMPARE(answerer.last().text, QStringLiteral("No button press was detected within 5 seconds."));
        } else {
            // A wheel base that goes away ends the detection without a message and without
            // touching the stored button.
            rig.unplug(ControllerRig::Wheel);
            for (int i = 0; i < 3 && run; ++i)
                run->poll();
        }
        QCOMPARE(find<QSpinBox>(&dialog, "reverseButtonSpin")->value(), expectedButton);
        QCOMPARE(dialog.config().reverseButtonIndex, expectedButton);
        QCOMPARE(detect->text(), QStringLiteral("Detect"));
        QVERIFY(detect->isEnabled());
        QCOMPARE(answerer.seen().size(), ending == QLatin1String("timeout") ? 1 : 0);
        QVERIFY(QApplication::activeModalWidget() == nullptr || QApplication::activeModalWidget() == &dialog);
        // Gives the event loop time, as the detection may be deleted only after its own call has
        // returned.
        QTRY_VERIFY(!run);
    }

    void radioCalibration_loadsTheSixValuesUntilCancelled()
    {
        ControllerRig rig;
        AxisSettings saved;
        saved.steeringCenter = 990;
        rig.controller->setAxisSettings(saved);
        EscConfigDialog dialog(rig.controller.get());
        AxisSettings record = saved;
        record.decelRate = 33;
        dialog.setConfig(record);
        QSignalSpy requested(&dialog, &EscConfigDialog::radioCalibrationRequested);
        // The click merely emits the request; the calibration results come in through
        // applyRadioCalibration(), which the test calls in the receiver's place.
        find<QPushButton>(&dialog, "radioCalibrationButton")->click();
        QCOMPARE(requested.size(), 1);

        // The arguments are forward, neutral, reverse, then steering left, centre and right,
        // unlike the order in verifyEscRows().
        dialog.applyRadioCalibration(1800, 1000, 200, 100, 1050, 1900);
        QCOMPARE(find<QComboBox>(&dialog, "escModeCombo")->currentText(), kCustom);
        verifyEscRows(&dialog, 1000, 1800, 200, true);
        const AxisSettings c = dialog.config();
        QCOMPARE(c.escMode, 2);
        QCOMPARE(c.steeringLeft, 100);
        QCOMPARE(c.steeringCenter, 1050);
        QCOMPARE(c.steeringRight, 1900);
        // A value outside the six has to come through the calibration unchanged.
        QCOMPARE(c.decelRate, 33);
        // The trim follows the new centre: 1050 - 1024 = 26.
        QCOMPARE(find<QSlider>(&dialog, "trimSlider")->value(), 26);
        QCOMPARE(rig.controller->axisSettings().steeringCenter, 1050);

        dialog.reject();
        // The calibrated end points were already live, so the reject has to take them back: the
        // centre to the 990 set at the start, left and right to the values the controller had
        // before.
        QCOMPARE(rig.controller->axisSettings().steeringLeft, 0);
        QCOMPARE(rig.controller->axisSettings().steeringCenter, 990);
        QCOMPARE(rig.controller->axisSettings().steeringRight, 2047);
    }
};

CADREL_TEST_MAIN(TestEscConfigDialog)
#include "tst_escconfigdialog.moc"
