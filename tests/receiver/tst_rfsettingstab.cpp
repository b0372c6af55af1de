/*
 * Drives the RF settings tab through a real controller and a fake transmitter whose answer to
 * "WALKRF" is scripted, and checks the tab's states, its parameter tree and the bytes it writes. A
 * test opens a bench, turns configuration mode on, runs the engage delay out by hand and waits for
 * the scripted walk to be parsed. Choices are then made in combo boxes, applied, and compared with
 * the frames the transmitter recorded. Delays inside the window are cut short by calling its slots
 * directly, so the order of those calls stands in for the passing of time.
 */
#include "../core/controllerrig.h"
#include "core/transmitterlink.h"
#include "modalanswerer.h"
#include "testmain.h"

#include "core/elrsparametermanager.h"
#include "receiver/linkstatuscard.h"
#include "receiver/rfsettingstab.h"
#include "receiver/transmissionview.h"
#include "receiver/wifiupdatecard.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeWidget>

using cadreltest::ControllerRig;
using cadreltest::FakeTransmitter;
using cadreltest::ModalAnswerer;
using rigvane::RfSettingsTab;
using rigvane::TransmissionView;

namespace {

// One line of the transmitter's parameter walk: parent, type, name, then the type's fields.
QByteArray fieldLine(int id, int parent, int type, const QByteArray &name, const QByteArray &rest = {})
{
    // The name ends with a NUL and the type's own fields follow it. fieldLine(4, 0, 13, "Bind")
    // gives "FIELD 4: 00 0D 42 69 6E 64 00".
    QByteArray bytes;
    bytes.append(char(parent)).append(char(type)).append(name).append('\0').append(rest);
    return "FIELD " + QByteArray::number(id) + ": " + bytes.toHex(' ').toUpper();
}

// Builds the fields of a type 9 entry: the options joined by semicolons and ended by a NUL, the
// current value, a zero, the highest accepted value, a zero, and an empty string. Value and max
// are option indexes from 0, so value 1 in "50Hz;150Hz;250Hz" is 150Hz.
QByteArray selection(const QByteArray &options, int value, int max)
{
    QByteArray rest = options;
    rest.append('\0').append(char(value)).append(char(0)).append(char(max)).append(char(0)).append('\0');
    return rest;
}

// The standard walk, covering the cases the tree has to sort out. Entries 4, 5 and 6 get no row,
// although 5 is a selection like "Packet Rate". That leaves seven rows, and the tests rely on the
// ids, the current values and this order.
const QList<QByteArray> kWalk = {
    "WALK: starting",
    fieldLine(1, 0, 11, "General"),
    fieldLine(2, 1, 9, "Packet Rate", selection("50Hz;150Hz;250Hz", 1, 2)),
    fieldLine(3, 0, 9, "TX Power", selection("10mW;25mW;100mW", 1, 2)),
    fieldLine(4, 0, 13, "Bind"),
    fieldLine(5, 0, 9, "BIND", selection("a;b", 0, 1)),
    fieldLine(6, 1, 13, "Enable WiFi"),
    // Three options of which the module accepts only the first two.
    fieldLine(7, 1, 9, "Narrow", selection("x;y;z", 0, 1)),
    fieldLine(8, 0, 0, "Trim", QByteArray::fromHex("05000A00") + QByteArray("us") + '\0'),
    fieldLine(9, 0, 11, "Other"),
    // A parent that is no folder, and a value no option has.
    fieldLine(10, 99, 9, "Odd", selection("a;b", 7, 1)),
    "WALK: done",
};

// Flattens the tree into its first-column texts in display order, with children indented by two
// spaces. It goes two levels deep, so a grandchild would not show up in the result.
QStringList treeRows(QTreeWidget *tree)
{
    QStringList rows;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = tree->topLevelItem(i);
        rows << top->text(0);
        for (int c = 0; c < top->childCount(); ++c)
            rows << QStringLiteral("  ") + top->child(c)->text(0);
    }
    return rows;
}

// The parameter-write frames the transmitter got, as field and value.
QList<QPair<int, int>> writes(FakeTransmitter &transmitter)
{
    QList<QPair<int, int>> list;
    for (const FakeTransmitter::Frame &frame : transmitter.frames()) {
        // Other frames are passed over, so a caller's count covers parameter writes alone. The
        // casts to quint8 matter where char is signed: 0xEE would otherwise compare as -18 and
        // never match.
        if (frame.type == 0x2D && frame.payload.size() == 4) {
            if (quint8(frame.payload.at(0)) == 0xEE && quint8(frame.payload.at(1)) == 0xEF)
                list.append({quint8(frame.payload.at(2)), quint8(frame.payload.at(3))});
        }
    }
    return list;
}

// Acts as a user picking an option. setCurrentIndex does not emit activated, which Qt reserves for
// user interaction, so the signal is sent by hand. A missing combo ends this helper through
// QVERIFY, but the calling test runs on with the failure recorded.
void choose(RfSettingsTab *tab, const QString &name, int index)
{
    QComboBox *combo = tab->parameterCombo(name);
    QVERIFY(combo);
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// Runs the engage delay out as the timer would.
void engage(RfSettingsTab *tab)
{
    // The timer has to be running, which proves that the tab is waiting. It is stopped before the
    // slot is called so that it can't fire a second time later in the test.
    QVERIFY(tab->engageTimer()->isActive());
    tab->engageTimer()->stop();
    tab->onEngageTimeout();
}

// One controller with one window on it, made anew by each test. The view is declared after the rig
// and so destroyed before it, which matters because it is built on a raw pointer to the rig's
// controller.
struct Bench
{
    ControllerRig rig;
    std::unique_ptr<TransmissionView> view;

    // Valid only after open() has succeeded, since the view is null until then.
    RfSettingsTab *tab() const { return view->rfTab(); }

    // Connects the transmitter, scripts its answer and then builds the window. Configuration mode
    // stays off, so a test can look at the idle tab first.
    bool open(const QList<QByteArray> &walk)
    {
        if (!rig.connectTransmitter())
            return false;
        rig.transmitter.setReply("WALKRF", walk);
        view = std::make_unique<TransmissionView>(rig.controller.get(), nullptr);
        return true;
    }

    // Configuration mode on and the walk answered.
    bool discover(const QList<QByteArray> &walk = kWalk)
    {
        // False means the transmitter didn't connect, the tab didn't follow the controller into
        // Engaging, or the walk didn't end in Editable within three seconds. Callers wrap the call
        // in QVERIFY because the combos they use exist only after a successful walk.
        if (!open(walk))
            return false;
        rig.controller->startConfigMode();
        if (tab()->rfState() != RfSettingsTab::Engaging)
            return false;
        engage(tab());
        return QTest::qWaitFor([this] { return tab()->rfState() == RfSettingsTab::Editable; }, 3000);
    }
};

} // namespace

// Qt Test runs each private slot as a test of its own. As every slot makes its own Bench, no
// configuration mode, pending choice or recorded frame carries over.
class TstRfSettingsTab : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void states_idleEngagingDiscoveringEditableReadOnly()
    {
        Bench b;
        QVERIFY(b.open(kWalk));
        RfSettingsTab *tab = b.tab();
        QCOMPARE(tab->rfState(), RfSettingsTab::Idle);
        QCOMPARE(tab->stateBannerLabel()->text(), QStringLiteral("Press Start Configuring to read RF settings."));
        tab->configureButton()->click();
        QVERIFY(b.rig.transmitter.waitForLine("CFGMODE ON"));
        QCOMPARE(tab->rfState(), RfSettingsTab::Engaging);
        QCOMPARE(tab->configureButton()->text(), QStringLiteral("Stop configuring"));
        QCOMPARE(tab->engageTimer()->interval(), 6000);
        // The walk must not be requested until the engage delay is over, so no "WALKRF" has been
        // sent at this point.
        QCOMPARE(b.rig.linesReceived("WALKRF"), 0);
        QSignalSpy progress(b.rig.controller->elrsParameterManager(),
                            &rigvane::ElrsParameterManager::discoveryProgress);
        engage(tab);
        QCOMPARE(tab->rfState(), RfSettingsTab::Discovering);
        // isHidden reads the widget's own flag, so these checks hold even if the window is never
        // shown, where isVisible would be false.
        QVERIFY(!tab->discoveringLabel()->isHidden());
        QVERIFY(!tab->useManualButton()->isHidden());
        QTRY_COMPARE(tab->rfState(), RfSettingsTab::Editable);
        QCOMPARE(b.rig.linesReceived("WALKRF"), 1);
        // The label keeps its last text after discovery ends. The space after the ellipsis shows
        // that progress was appended to it.
        QVERIFY(tab->discoveringLabel()->text().startsWith(QStringLiteral("Discovering parameters… ")));
        QVERIFY(tab->parameterCombo(QStringLiteral("Packet Rate"))->isEnabled());

        // With a total of zero there is nothing to count towards, so the label falls back to the
        // bare text.
        tab->onDiscoveryProgress(0, 0);
        QCOMPARE(tab->discoveringLabel()->text(), QStringLiteral("Discovering parameters…"));

        tab->configureButton()->click();
        QVERIFY(b.rig.transmitter.waitForLine("CFGMODE OFF"));
        QCOMPARE(tab->rfState(), RfSettingsTab::ReadOnly);
        QVERIFY(tab->stateBannerLabel()->text().startsWith(QStringLiteral("Config mode stopped")));
        QVERIFY(!tab->parameterCombo(QStringLiteral("Packet Rate"))->isEnabled());

        // A later window shows the last discovery at once.
        TransmissionView later(b.rig.controller.get(), nullptr);
        QCOMPARE(later.rfTab()->rfState(), RfSettingsTab::ReadOnly);
        // The seven rows are General with its two children, Other, TX Power, Trim and Odd.
        QCOMPARE(treeRows(later.rfTab()->parameterTree()).size(), 7);
    }

    void tree_foldersFirstThenTopLevelThenChildren()
    {
        Bench b;
        QVERIFY(b.discover());
        QTreeWidget *tree = b.tab()->parameterTree();
        // Folders come first, then the top-level parameters, each group in walk order. "Odd" names
        // parent 99, which is no folder, so it lands at the top level instead of being lost.
        QCOMPARE(treeRows(tree), QStringList({"General", "  Packet Rate", "  Narrow", "Other", "TX Power",
                                              "Trim", "Odd"}));
        QTreeWidgetItem *general = tree->topLevelItem(0);
        QVERIFY(general->isExpanded());
        QVERIFY(general->isFirstColumnSpanned());
        QVERIFY(general->font(0).bold());
        // topLevelItem counts top-level rows alone: General 0, Other 1, TX Power 2, Trim 3. The
        // text joins Trim's value 5 with its unit "us".
        QCOMPARE(tree->topLevelItem(3)->text(1), QStringLiteral("5 us"));
        // Trim is shown as text in the tree but has no editable row behind it.
        QVERIFY(!b.tab()->findParameterRow(QStringLiteral("Trim")));
        QComboBox *odd = b.tab()->parameterCombo(QStringLiteral("Odd"));
        QVERIFY(odd);
        // Value 7 lies outside the two options, so the combo selects nothing rather than showing a
        // wrong option.
        QCOMPARE(odd->currentIndex(), -1);
        QComboBox *rate = b.tab()->parameterCombo(QStringLiteral("Packet Rate"));
        QCOMPARE(rate->count(), 3);
        QCOMPARE(rate->currentText(), QStringLiteral("150Hz"));
        // The module's power option text reaches the link grid, before any link statistics.
        QCOMPARE(b.tab()->txPowerText(), QStringLiteral("25mW"));
        QCOMPARE(b.view->linkCard()->valueLabel(rigvane::LinkStatusCard::TxPower)->text(), QStringLiteral("25mW"));
        QCOMPARE(b.view->linkCard()->valueLabel(rigvane::LinkStatusCard::Rssi1)->text(), QStringLiteral("--"));
    }

    void pending_choosingTheCurrentValueAgainRemovesTheMark()
    {
        Bench b;
        QVERIFY(b.discover());
        RfSettingsTab *tab = b.tab();
        // The walk reported index 1, so 2 counts as a change and going back to 1 further down
        // cancels it.
        choose(tab, QStringLiteral("Packet Rate"), 2);
        QCOMPARE(tab->pendingLabel(QStringLiteral("Packet Rate"))->text(), QStringLiteral("(unsaved)"));
        QVERIFY(!tab->pendingLabel(QStringLiteral("Packet Rate"))->isHidden());
        QCOMPARE(tab->unsavedCount(), 1);
        QCOMPARE(tab->unsavedLabel()->text(), QStringLiteral("1 unsaved change(s)"));
        // The apply button's parent is the whole bar, which appears with the first unsaved change
        // and goes away with the last.
        QVERIFY(!tab->applyButton()->parentWidget()->isHidden());
        choose(tab, QStringLiteral("Packet Rate"), 1);
        QVERIFY(tab->pendingLabel(QStringLiteral("Packet Rate"))->isHidden());
        QCOMPARE(tab->unsavedCount(), 0);
        QVERIFY(tab->applyButton()->parentWidget()->isHidden());
    }

    // Two choices write only the last, each written once, and configuration mode ends a second
    // later with the applied note.
    void apply_writesTheLastChoicesThenLeavesConfigurationMode()
    {
        Bench b;
        QVERIFY(b.discover());
        RfSettingsTab *tab = b.tab();
        // Forgets what was recorded during discovery, so the writes and the "CFGMODE OFF" count
        // below belong to this apply.
        b.rig.transmitter.clearEvents();
        choose(tab, QStringLiteral("Packet Rate"), 0);
        choose(tab, QStringLiteral("Packet Rate"), 2);
        choose(tab, QStringLiteral("TX Power"), 2);
        // Three choices touch two parameters, and the count is per parameter.
        QCOMPARE(tab->unsavedCount(), 2);
        tab->applyButton()->click();
        QCOMPARE(tab->unsavedCount(), 0);
        QVERIFY(b.rig.transmitter.waitFor([&] { return writes(b.rig.transmitter).size() >= 2; }));
        // The wait above ends at the second write. This extra pause gives a repeated write time to
        // arrive and spoil the comparison.
        QTest::qWait(100);
        // Field 2 gets index 2 (250Hz) and field 3 gets index 2 (100mW). The earlier choice of
        // index 0 is never sent.
        QCOMPARE(writes(b.rig.transmitter), (QList<QPair<int, int>>{{2, 2}, {3, 2}}));
        const QByteArray expected = FakeTransmitter::buildFrame(0xC8, 0x2D, QByteArray::fromHex("EEEF0202"));
        QVERIFY(b.rig.transmitter.frames().size() >= 1);
        // Checks the address and payload of the first recorded frame by building both sides the
        // same way, so the Packet Rate write has to be the first frame of all.
        QCOMPARE(FakeTransmitter::buildFrame(b.rig.transmitter.frames().at(0).address, 0x2D,
                                             b.rig.transmitter.frames().at(0).payload),
                 expected);
        QVERIFY(tab->pendingLabel(QStringLiteral("Packet Rate"))->isHidden());
        QCOMPARE(tab->parameterCombo(QStringLiteral("Packet Rate"))->currentText(), QStringLiteral("250Hz"));
        QCOMPARE(b.rig.linesReceived("CFGMODE OFF"), 0);
        QVERIFY(b.rig.controller->isConfigMode());

        // Called directly instead of waiting for the delayed end of the apply.
        tab->finishApply();
        QVERIFY(b.rig.transmitter.waitForLine("CFGMODE OFF"));
        QCOMPARE(tab->rfState(), RfSettingsTab::ReadOnly);
        QVERIFY(!tab->appliedLabel()->isHidden());
        QCOMPARE(tab->appliedLabel()->text(), QStringLiteral("✓ Configuration applied"));
    }

    void write_refusedRestoresThePreviousValue()
    {
        Bench b;
        QVERIFY(b.discover());
        RfSettingsTab *tab = b.tab();
        // The combo offers "z" at index 2, but the walk gave 1 as the highest accepted value. The
        // refusal is already visible when click() returns, so there is nothing to wait for.
        choose(tab, QStringLiteral("Narrow"), 2);
        tab->applyButton()->click();
        QCOMPARE(tab->parameterCombo(QStringLiteral("Narrow"))->currentIndex(), 0);
        QCOMPARE(tab->pendingLabel(QStringLiteral("Narrow"))->text(), QStringLiteral("Write refused"));
        QVERIFY(!tab->pendingLabel(QStringLiteral("Narrow"))->isHidden());
        QVERIFY(tab->parameterCombo(QStringLiteral("Narrow"))->isEnabled());
        QCOMPARE(tab->rfState(), RfSettingsTab::Editable);
    }

    void write_unconfirmedShowsWriteFailed()
    {
        Bench b;
        QVERIFY(b.discover());
        RfSettingsTab *tab = b.tab();
        // The module's confirmation never reaches the window.
        QObject::disconnect(b.rig.controller->elrsParameterManager(),
                            &rigvane::ElrsParameterManager::parameterUpdated, b.view.get(), nullptr);
        choose(tab, QStringLiteral("TX Power"), 0);
        tab->applyButton()->click();
        QCOMPARE(tab->pendingLabel(QStringLiteral("TX Power"))->text(), QStringLiteral("(pending…)"));
        QVERIFY(!tab->parameterCombo(QStringLiteral("TX Power"))->isEnabled());
        // Stands in for the write timer running out. The combo then returns to the 25mW from the
        // walk and is unlocked for another try.
        b.view->onWriteTimeout(QStringLiteral("TX Power"));
        QCOMPARE(tab->pendingLabel(QStringLiteral("TX Power"))->text(), QStringLiteral("Write failed"));
        QCOMPARE(tab->parameterCombo(QStringLiteral("TX Power"))->currentText(), QStringLiteral("25mW"));
        QVERIFY(tab->parameterCombo(QStringLiteral("TX Power"))->isEnabled());
    }

    void manual_afterAFailedDiscovery()
    {
        Bench b;
        // Has to come before the code that warns. It swallows one warning with any text, and the
        // test fails if none is issued.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".*")));
        QVERIFY(b.open({"WALK: starting", "WALK: done"}));
        RfSettingsTab *tab = b.tab();
        b.rig.controller->startConfigMode();
        engage(tab);
        // The walk ends without a single field, which sends the tab to its manual table rather
        // than to Editable.
        QTRY_COMPARE(tab->rfState(), RfSettingsTab::Manual);
        QList<RfSettingsTab::ManualRow> rows = tab->manualRows();
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows.at(0).combo->currentText(), QStringLiteral("250Hz"));
        QCOMPARE(rows.at(3).fieldId, 6);
        QCOMPARE(rows.at(3).combo->currentText(), QStringLiteral("50mW"));
        QVERIFY(rows.at(0).combo->isEnabled());

        b.rig.transmitter.clearEvents();
        // Manual rows react to the index change itself, so setCurrentIndex is enough here and
        // choose() isn't needed.
        rows.at(0).combo->setCurrentIndex(5);
        rows.at(3).combo->setCurrentIndex(4);
        QCOMPARE(rows.at(0).mark->text(), QStringLiteral("unsaved"));
        QCOMPARE(tab->unsavedCount(), 2);
        tab->applyButton()->click();
        QVERIFY(rows.at(0).mark->isHidden());
        QVERIFY(b.rig.transmitter.waitFor([&] { return writes(b.rig.transmitter).size() >= 6; }));
        // The whole set is sent three times over, field 1 then field 6 in each round, rather than
        // one field three times in a row.
        QCOMPARE(writes(b.rig.transmitter),
                 (QList<QPair<int, int>>{{1, 5}, {6, 4}, {1, 5}, {6, 4}, {1, 5}, {6, 4}}));

        // Discard after that apply returns to the table's default, not to the applied value.
        rows.at(0).combo->setCurrentIndex(7);
        QCOMPARE(tab->unsavedCount(), 1);
        tab->discardButton()->click();
        QCOMPARE(rows.at(0).combo->currentIndex(), 3);
        QCOMPARE(tab->unsavedCount(), 0);

        tab->finishApply();
        QVERIFY(b.rig.transmitter.waitForLine("CFGMODE OFF"));
        // Leaving configuration mode keeps the manual table on screen and only locks it, where a
        // discovered tree would go to ReadOnly.
        QCOMPARE(tab->rfState(), RfSettingsTab::Manual);
        QVERIFY(!rows.at(0).combo->isEnabled());
    }

    void failed_errorDuringDiscoveryThenAbort()
    {
        Bench b;
        // Without "WALK: done" the manager stays in WalkingFields, which leaves time to inject an
        // error.
        QVERIFY(b.open({"WALK: starting"}));
        RfSettingsTab *tab = b.tab();
        b.rig.controller->startConfigMode();
        engage(tab);
        QTRY_VERIFY(b.rig.controller->elrsParameterManager()->state() == rigvane::ElrsParameterManager::WalkingFields);
        b.view->onManagerError(QStringLiteral("<b>walk</b> broke"));
        // An error alone doesn't end discovery. Its text is held back and shown once configuration
        // mode stops and the tab turns to Failed.
        QCOMPARE(tab->rfState(), RfSettingsTab::Discovering);
        b.rig.controller->stopConfigMode();
        QCOMPARE(tab->rfState(), RfSettingsTab::Failed);
        QCOMPARE(tab->errorBannerLabel()->text(), QStringLiteral("<b>walk</b> broke"));
        // Plain text makes the banner show the tags literally instead of rendering the message as
        // rich text.
        QCOMPARE(tab->errorBannerLabel()->textFormat(), Qt::PlainText);
        QVERIFY(!tab->retryButton()->isEnabled());
        QCOMPARE(tab->retryButton()->toolTip(), QStringLiteral("Start configuring to retry"));
        QVERIFY(!tab->useManualButton()->isHidden());
        tab->useManualButton()->click();
        QCOMPARE(tab->rfState(), RfSettingsTab::Manual);
    }

    void configure_disabledWhileTransmitting()
    {
        Bench b;
        QVERIFY(b.open(kWalk));
        QVERIFY(b.rig.connect(ControllerRig::Wheel) && b.rig.connect(ControllerRig::Pedals));
        RfSettingsTab *tab = b.tab();
        const QList<QPushButton *> wifi = tab->wifiCard()->wifiButtons();
        QVERIFY(wifi.at(0)->isEnabled() && wifi.at(1)->isEnabled());
        b.rig.start();
        QVERIFY(b.rig.controller->isRunning());
        QVERIFY(!tab->configureButton()->isEnabled());
        QCOMPARE(tab->configureButton()->toolTip(), QStringLiteral("Stop transmission first"));
        QVERIFY(!wifi.at(0)->isEnabled() && !wifi.at(1)->isEnabled());
        b.rig.controller->stopTransmission();
        QVERIFY(tab->configureButton()->isEnabled());
        QVERIFY(tab->configureButton()->toolTip().isEmpty());
    }

    // The controller enters and leaves configuration mode for the switch; the tab follows it to
    // Engaging and back before the engage delay has run out, and nothing is discovered.
    void wifi_switchWithConfigurationModeOff()
    {
        Bench b;
        QVERIFY(b.open(kWalk));
        RfSettingsTab *tab = b.tab();
        ModalAnswerer answers;
        // Both answers are queued before the click because the dialogs are modal. They are used in
        // order: Yes for the question, Ok for the closing note.
        answers.answer(QMessageBox::Yes);
        answers.answer(QMessageBox::Ok);
        QList<RfSettingsTab::RfViewState> states;
        QObject::connect(b.rig.controller->transmitterLink(), &rigvane::TransmitterLink::configModeChanged, tab,
                         [&states, tab] { states << tab->rfState(); });
        tab->wifiCard()->wifiButtons().at(0)->click();
        QVERIFY(answers.waitAllAnswered(8000));
        QCOMPARE(answers.seen().at(0).text,
                 QStringLiteral("Put the transmitter's radio in WiFi update mode? The car can't be driven "
                                "until you power-cycle the transmitter."));
        QCOMPARE(answers.seen().at(1).text,
                 QStringLiteral("The transmitter's radio is in WiFi update mode. Power-cycle the "
                                "transmitter when you're done."));
        // Configuration mode going on gives Engaging. Going off gives Idle rather than ReadOnly,
        // since no discovery has been made that could be shown.
        QCOMPARE(states, (QList<RfSettingsTab::RfViewState>{RfSettingsTab::Engaging, RfSettingsTab::Idle}));
        QCOMPARE(tab->rfState(), RfSettingsTab::Idle);
        QCOMPARE(b.rig.linesReceived("WALKRF"), 0);
        // The delay must be cancelled on the way out, or it would run out later with configuration
        // mode off.
        QVERIFY(!tab->engageTimer()->isActive());
    }
};

CADREL_TEST_MAIN(TstRfSettingsTab)
#include "tst_rfsettingstab.moc"
