/*
 * Drives the transmission window, its three tabs and the cards on them, and checks what the user
 * would read or click. Most tests build a ControllerRig, put a TransmissionView on its controller,
 * feed it through an injected frame, a direct slot call or a click, then compare label, tree and
 * log texts. Card updates are gathered and drawn on a tick, so tests call flushUi() to draw at
 * once before they look. Frames from the rig's transmitter arrive through the event loop and are
 * waited for with QTRY macros. Modal dialogs block their caller, so the answer is queued on a
 * ModalAnswerer before the action that opens one.
 */
#include "../core/controllerrig.h"
#include "../core/telemetryframes.h"
#include "modalanswerer.h"
#include "testmain.h"

#include "app/carpage.h"
#include "app/dialoglauncher.h"
#include "app/mainwindow.h"
#include "app/telemetrycard.h"
#include "cadrelui/components/listrow.h"
#include "core/telemetrystate.h"
#include "profiles/profilemanager.h"
#include "profiles/telemetrysensor.h"
#include "receiver/framelogcard.h"
#include "receiver/linkstatuscard.h"
#include "receiver/receiversettingspanel.h"
#include "receiver/sensorlistcard.h"
#include "receiver/transmissionview.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTreeWidget>

using cadreltest::ControllerRig;
using cadreltest::ModalAnswerer;
using rigvane::LinkStatusCard;
using rigvane::LinkStatistics;
using rigvane::TransmissionView;

namespace {

// Reads the label's text rather than the stored statistics, so the formatting of each value is
// tested too.
QString cell(TransmissionView &view, LinkStatusCard::Cell c)
{
    return view.linkCard()->valueLabel(c)->text();
}

QStringList logLines(TransmissionView &view)
{
    QStringList lines;
    const QString text = view.frameLog()->logView()->toPlainText();
    // Splitting an empty string gives a list with one empty line. The guard makes an empty log an
    // empty list, which the isEmpty() checks rely on; last() must then not be called on it.
    if (!text.isEmpty())
        lines = text.split(QLatin1Char('\n'));
    return lines;
}

// Finds a row by the key kept in column 0 under Qt::UserRole, because the visible text changes
// with a rename. The tree owns the row, so look it up again after the sensor list is rebuilt;
// nullptr means no such sensor.
QTreeWidgetItem *sensorRow(TransmissionView &view, const QString &key)
{
    QTreeWidget *tree = view.sensorCard()->tree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->data(0, Qt::UserRole).toString() == key)
            return tree->topLevelItem(i);
    }
    return nullptr;
}

} // namespace

// QtTest runs the private slots as tests. A slot ending in _data fills the table for the slot it
// is named after, which then runs once per row with a new rig and view.
class TstTransmissionView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void withoutController_everythingIsInert()
    {
        TransmissionView view(nullptr, nullptr);
        view.flushUi();
        QCOMPARE(view.tabs()->count(), 3);
        QCOMPARE(view.tabs()->tabText(2), QStringLiteral("Receiver"));
        // Without a controller the cells hold a long dash; with one, but no statistics yet, they
        // hold two hyphens, as linkGrid_beforeStatistics() checks.
        QCOMPARE(cell(view, LinkStatusCard::Rssi1), QStringLiteral("—"));
        QVERIFY(!view.linkCard()->hint()->isHidden());
        QCOMPARE(view.sensorCard()->countLabel()->text(), QStringLiteral("0 sensors"));
        view.frameLog()->consoleInput()->setText(QStringLiteral("HELP"));
        view.sendConsoleCommand();
        // A command that cannot be written is still echoed, with the reason behind it, so the user
        // sees that it went nowhere.
        QCOMPARE(logLines(view).last(), QStringLiteral("> HELP   [write FAILED — transmitter not connected]"));
        // Neither this call nor the next has a ModalAnswerer behind it, so a dialog opened here
        // would have nobody to close it.
        view.onConfigureClicked();
        view.sensorCard()->deleteAll(); // asks nothing
        view.showRfSettingsTab();
        // The tab order is part of the contract: 1 is the RF settings tab and 2 the receiver tab.
        // The car page and launcher tests below count on the same indexes.
        QCOMPARE(view.tabs()->currentIndex(), 1);
        view.showReceiverTab();
        QCOMPARE(view.tabs()->currentIndex(), 2);
    }

    void linkGrid_beforeStatistics()
    {
        ControllerRig rig;
        TransmissionView view(rig.controller.get(), nullptr);
        for (auto c : {LinkStatusCard::Rssi1, LinkStatusCard::Rssi2, LinkStatusCard::LinkQuality,
                       LinkStatusCard::Snr, LinkStatusCard::RfMode, LinkStatusCard::TxPower})
            QCOMPARE(cell(view, c), QStringLiteral("--"));
        QVERIFY(!view.linkCard()->hint()->isHidden());
        // With a controller present, the third tab holds the real settings panel.
        QVERIFY(view.tabs()->widget(2)->findChild<rigvane::ReceiverSettingsPanel *>());
    }

    void linkGrid_values_data()
    {
        QTest::addColumn<int>("rssi1");
        QTest::addColumn<int>("rssi2");
        QTest::addColumn<int>("quality");
        QTest::addColumn<int>("snr");
        // Expected cell texts in the order of the array in linkGrid_values(): both RSSI values,
        // quality, SNR, power, mode. The closing "3" and "2" of each row come from the fixed
        // txPower and rfMode set there.
        QTest::addColumn<QStringList>("texts");
        // An RSSI of 0 means no reading and shows a dash, while -70 is shown as it is. A quality
        // of 150 is cut to 100%.
        QTest::newRow("quality capped, rssi 0 unknown") << 0 << -70 << 150 << -5
                                                         << QStringList{"—", "-70", "100%", "-5", "3", "2"};
        QTest::newRow("plain") << -61 << -62 << 99 << 7 << QStringList{"-61", "-62", "99%", "7", "3", "2"};
    }

    void linkGrid_values()
    {
        QFETCH(int, rssi1);
        QFETCH(int, rssi2);
        QFETCH(int, quality);
        QFETCH(int, snr);
        QFETCH(QStringList, texts);
        ControllerRig rig;
        TransmissionView view(rig.controller.get(), nullptr);
        LinkStatistics stats;
        stats.uplinkRssi1 = rssi1;
        stats.uplinkRssi2 = rssi2;
        // The table holds plain ints, so the values are narrowed here. 150 still fits an unsigned
        // byte and reaches the card uncut, which leaves the capping to the code under test.
        stats.linkQuality = uint8_t(quality);
        stats.snr = int8_t(snr);
        stats.txPower = 3;
        stats.rfMode = 2;
        view.onLinkStatisticsUpdated(stats);
        // Must keep the order of the texts column. Power comes before mode here, the other way
        // round from the list in linkGrid_beforeStatistics().
        const LinkStatusCard::Cell order[] = {LinkStatusCard::Rssi1, LinkStatusCard::Rssi2,
                                              LinkStatusCard::LinkQuality, LinkStatusCard::Snr,
                                              LinkStatusCard::TxPower, LinkStatusCard::RfMode};
        for (int i = 0; i < 6; ++i)
            QCOMPARE(cell(view, order[i]), texts.at(i));
        // The hint is there only while there is nothing to show; the first statistics hide it.
        QVERIFY(view.linkCard()->hint()->isHidden());
    }

    // Statistics from the transmitter reach the grid; a later window shows them at once.
    void linkGrid_fromTransmitter()
    {
        ControllerRig rig;
        QVERIFY(rig.connectTransmitter());
        TransmissionView view(rig.controller.get(), nullptr);
        // The second argument is the RSSI without its sign: 66 goes in and the cell reads -66.
        QVERIFY(rig.transmitter.injectFrame(0x14, cadreltest::linkStatisticsPayload(80, 66)));
        QTRY_COMPARE(cell(view, LinkStatusCard::LinkQuality), QStringLiteral("80%"));
        QCOMPARE(cell(view, LinkStatusCard::Rssi1), QStringLiteral("-66"));
        // No further frame is sent for this second window, so its 80% has to come from what the
        // controller already holds.
        TransmissionView later(rig.controller.get(), nullptr);
        QCOMPARE(cell(later, LinkStatusCard::LinkQuality), QStringLiteral("80%"));
    }

    void sensors_staleColourAndPinning()
    {
        ControllerRig rig;
        qint64 epoch = 1700000000000;
        // Replaces the wall clock with a local variable, in milliseconds, so the age of a value
        // can be set exactly without waiting. The lambda holds a reference, so epoch has to
        // outlive its use by the state.
        rig.controller->telemetryState()->setClocks({}, [&epoch] { return epoch; });
        QVERIFY(rig.connectTransmitter());
        // Discovery has to be on before the frame is injected, or its values would not be added as
        // new sensors.
        rig.controller->setTelemetryDiscover(true);
        TransmissionView view(rig.controller.get(), nullptr);
        QVERIFY(rig.transmitter.injectFrame(0x14, cadreltest::linkStatisticsPayload(90)));
        QTRY_VERIFY(!rig.controller->telemetrySensors().isEmpty());
        view.flushUi();
        // One statistics frame yields several sensors, so the label is compared with the
        // controller's own count and not with a fixed number.
        const int count = int(rig.controller->telemetrySensors().size());
        QCOMPARE(view.sensorCard()->countLabel()->text(), QStringLiteral("%1 sensors").arg(count));
        QTreeWidgetItem *row = sensorRow(view, QStringLiteral("RQly"));
        QVERIFY(row);
        QCOMPARE(row->text(1), QStringLiteral("90 %"));
        const auto colour = [&] { return row->foreground(1).color().name().toUpper(); };
        QCOMPARE(colour(), QStringLiteral("#0F1720"));

        // The edge of staleness: a value exactly 2000 ms old keeps the dark colour, and one more
        // millisecond turns it grey. Moving the clock triggers nothing by itself, so the update
        // signal is emitted by hand.
        epoch += 2000;
        emit rig.controller->telemetryState()->telemetrySensorsUpdated();
        view.flushUi();
        QCOMPARE(colour(), QStringLiteral("#0F1720"));
        QCOMPARE(row->foreground(0).color().name().toUpper(), QStringLiteral("#0F1720"));
        epoch += 1;
        emit rig.controller->telemetryState()->telemetrySensorsUpdated();
        view.flushUi();
        QCOMPARE(colour(), QStringLiteral("#9AA4B2"));

        // Ticks and rebuilds write check marks without touching the pinned list.
        QSignalSpy pinned(rig.controller->telemetryState(), &rigvane::TelemetryState::telemetryDashboardChanged);
        emit rig.controller->telemetryState()->telemetrySensorListChanged();
        view.flushUi();
        // The rebuild may have replaced the row, so the old pointer must not be used past this
        // point.
        row = sensorRow(view, QStringLiteral("RQly"));
        QVERIFY(row);
        // Setting a check mark from code raises the same item change as a click. Were rebuilds not
        // kept apart from clicks, each one would write the pinned list again.
        QCOMPARE(pinned.size(), 0);
        // Stands in for the user's click, since QTreeWidget reports a changed item either way.
        // This time the change has to reach the controller.
        row->setCheckState(0, Qt::Checked);
        QCOMPARE(rig.controller->telemetryDashboard(), QStringList{QStringLiteral("RQly")});
        QVERIFY(pinned.size() >= 1);
        emit rig.controller->telemetryState()->telemetrySensorListChanged();
        view.flushUi();
        // After another rebuild the mark is restored from the pinned list, and the list still
        // holds the key once.
        QCOMPARE(sensorRow(view, QStringLiteral("RQly"))->checkState(0), Qt::Checked);
        QCOMPARE(rig.controller->telemetryDashboard(), QStringList{QStringLiteral("RQly")});
    }

    void sensors_neverUpdatedIsGrey()
    {
        ControllerRig rig;
        QVERIFY(rig.connectTransmitter());
        rig.controller->setTelemetryDiscover(true);
        QVERIFY(rig.transmitter.injectFrame(0x14, cadreltest::linkStatisticsPayload(90)));
        QTRY_VERIFY(!rig.controller->telemetrySensors().isEmpty());
        // Stored sensors come back from the profile without values: never updated.
        rig.controller->storeTelemetrySensors();
        // Replaces the live sensors with the stored ones, which drops the 90 that has just
        // arrived.
        rig.controller->telemetryState()->loadSensors();
        TransmissionView view(rig.controller.get(), nullptr);
        view.flushUi();
        QTreeWidgetItem *row = sensorRow(view, QStringLiteral("RQly"));
        QVERIFY(row);
        // No time has passed, yet the row is grey: a sensor with no update at all counts as stale,
        // and its value is a dash instead of a misleading 0.
        QCOMPARE(row->foreground(1).color().name().toUpper(), QStringLiteral("#9AA4B2"));
        QCOMPARE(row->text(1), QStringLiteral("—"));
    }

    void sensors_rename_data()
    {
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("stored");
        QTest::newRow("new name") << QStringLiteral("Signal") << QStringLiteral("Signal");
        // The real label is known only after discovery, so <label> is a marker that the test body
        // replaces. Entering the default label, even with blanks around it, stores an empty name,
        // just as clearing the field does.
        QTest::newRow("default label with blanks") << QStringLiteral("  <label>  ") << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    void sensors_rename()
    {
        QFETCH(QString, entered);
        QFETCH(QString, stored);
        ControllerRig rig;
        QVERIFY(rig.connectTransmitter());
        rig.controller->setTelemetryDiscover(true);
        QVERIFY(rig.transmitter.injectFrame(0x14, cadreltest::linkStatisticsPayload(90)));
        QTRY_VERIFY(!rig.controller->telemetrySensors().isEmpty());
        // Starts from a custom name, so the rows that expect an empty name prove that the old one
        // was removed. It also gives the dialog a known initial text.
        rig.controller->renameTelemetrySensor(QStringLiteral("RQly"), QStringLiteral("Before"));
        TransmissionView view(rig.controller.get(), nullptr);
        rigvane::TelemetryField sensor;
        // Fills a local copy, which does not follow later changes. That is why the sensor is
        // looked up again after the rename.
        QVERIFY(rig.controller->findTelemetrySensor(QStringLiteral("RQly"), &sensor));
        entered.replace(QStringLiteral("<label>"), sensor.label);

        ModalAnswerer answers;
        // Queued first, because renameSensor() does not return until its dialog is closed.
        answers.enterText(entered);
        view.sensorCard()->renameSensor(QStringLiteral("RQly"));
        QVERIFY(answers.waitAllAnswered());
        QCOMPARE(answers.inputs().size(), 1);
        QCOMPARE(answers.inputs().first().title, QStringLiteral("Rename sensor"));
        QCOMPARE(answers.inputs().first().initialText, QStringLiteral("Before"));
        QVERIFY(rig.controller->findTelemetrySensor(QStringLiteral("RQly"), &sensor));
        QCOMPARE(sensor.name, stored);
        view.flushUi();
        // An empty stored name makes the row fall back to the sensor's own label.
        QCOMPARE(sensorRow(view, QStringLiteral("RQly"))->text(0), stored.isEmpty() ? sensor.label : stored);

        // A sensor that has gone is not asked about.
        view.sensorCard()->renameSensor(QStringLiteral("gone"));
        // Still one question in total, so the unknown key opened no dialog.
        QCOMPARE(answers.inputs().size(), 1);
    }

    // The car names its sensors: a renamed sensor's tooltip shows that name as it is.
    void sensors_renamedTooltipShowsTheLabelAsItIs_data()
    {
        QTest::addColumn<QString>("label");
        QTest::newRow("plain") << QStringLiteral("Volt");
        QTest::newRow("ampersand") << QStringLiteral("Temp & Hum");
        QTest::newRow("markup") << QStringLiteral("<b>Volt</b>");
        // Qt takes text holding &lt; for rich text, so unescaped it would appear as "a < b". The
        // user must see the entity's characters as the car sent them.
        QTest::newRow("entity") << QStringLiteral("a &lt; b");
    }
    void sensors_renamedTooltipShowsTheLabelAsItIs()
    {
        QFETCH(QString, label);
        ControllerRig rig;
        rigvane::TelemetrySensor sensor;
        sensor.id = QStringLiteral("Volt");
        sensor.label = label;
        sensor.name = QStringLiteral("Pack");
        // Puts the sensor straight into the profile, so the label can be chosen freely and no
        // transmitter is needed. The name differs from the label, which makes the sensor a renamed
        // one.
        rig.controller->profileManager()->activeProfile()->telemetrySensors = {sensor};
        rig.controller->telemetryState()->loadSensors();
        TransmissionView view(rig.controller.get(), nullptr);
        view.flushUi();
        // The row's key is the id, so it stays "Volt" whatever label the table gives.
        QTreeWidgetItem *row = sensorRow(view, QStringLiteral("Volt"));
        QVERIFY(row);
        const QString expected = label + QStringLiteral(" (renamed). Right-click to rename or delete.");
        const QString tip = row->toolTip(0);
        // Shown the way a tooltip shows it: as markup only when it looks like markup.
        QTextDocument shown;
        if (Qt::mightBeRichText(tip))
            shown.setHtml(tip);
        else
            shown.setPlainText(tip);
        QCOMPARE(shown.toPlainText(), expected);
        // Text that Qt would show as plain must not be escaped: "Temp & Hum" would otherwise
        // appear with "&amp;" in it.
        if (!Qt::mightBeRichText(expected))
            QCOMPARE(tip, expected);
    }

    void sensors_deleteAllAsksFirst()
    {
        ControllerRig rig;
        QVERIFY(rig.connectTransmitter());
        rig.controller->setTelemetryDiscover(true);
        QVERIFY(rig.transmitter.injectFrame(0x14, cadreltest::linkStatisticsPayload(90)));
        QTRY_VERIFY(!rig.controller->telemetrySensors().isEmpty());
        TransmissionView view(rig.controller.get(), nullptr);
        ModalAnswerer answers;
        // The click below returns only after the question is closed, so the answer has to be
        // waiting. No must leave the sensors alone, and the second round shows that Yes removes
        // them.
        answers.answer(QMessageBox::No);
        view.sensorCard()->deleteAllButton()->click();
        QVERIFY(answers.waitAllAnswered());
        QCOMPARE(answers.last().title, QStringLiteral("Delete all sensors"));
        QVERIFY(!rig.controller->telemetrySensors().isEmpty());
        answers.answer(QMessageBox::Yes);
        view.sensorCard()->deleteAllButton()->click();
        QVERIFY(answers.waitAllAnswered());
        QVERIFY(rig.controller->telemetrySensors().isEmpty());
        // The controller's list is empty at once; the label follows with the next drawing.
        view.flushUi();
        QCOMPARE(view.sensorCard()->countLabel()->text(), QStringLiteral("0 sensors"));
    }

    void discoverButton_followsTheController()
    {
        ControllerRig rig;
        rig.controller->setTelemetryDiscover(false);
        TransmissionView view(rig.controller.get(), nullptr);
        QPushButton *button = view.sensorCard()->discoverButton();
        QVERIFY(!button->isChecked());
        QCOMPARE(button->text(), QStringLiteral("Discover new"));
        // First direction: the click changes the controller's state, and the caption changes with
        // it.
        button->click();
        QVERIFY(rig.controller->telemetryState()->isTelemetryDiscoverEnabled());
        QCOMPARE(button->text(), QStringLiteral("Discovering"));
        // Other direction: the state changes behind the button's back. No flushUi() comes before
        // the check, so the button has to follow immediately.
        rig.controller->setTelemetryDiscover(false);
        QVERIFY(!button->isChecked());
    }

    // Pause holds frame lines only; counting and text lines go on.
    void frameLog_pauseCountsAndPassesTextLines()
    {
        ControllerRig rig;
        TransmissionView view(rig.controller.get(), nullptr);
        rigvane::FrameLogCard *log = view.frameLog();
        view.onCrsfFrameReceived(0x1E, QByteArray(6, '\0'));
        // This frame type gets no line in the log and is left out of the count. Of the three
        // frames sent, the two 0x1E ones make up the "2 frames" below.
        view.onCrsfFrameReceived(0x29, QByteArray(6, '\0'));
        log->pauseButton()->click();
        QCOMPARE(log->pauseButton()->text(), QStringLiteral("Resume"));
        view.onCrsfFrameReceived(0x1E, QByteArray(6, '\0'));
        view.onTransmitterTextLine(QStringLiteral("  TX: hello  "));
        // Text lines are trimmed, and one that is blank after trimming is dropped. The log
        // therefore ends with two lines: the frame from before the pause and "TX: hello".
        view.onTransmitterTextLine(QStringLiteral("   "));
        view.flushUi();
        QCOMPARE(log->frameCountLabel()->text(), QStringLiteral("2 frames"));
        const QStringList lines = logLines(view);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(0).contains(QStringLiteral("ATTITUDE")));
        QCOMPARE(lines.at(1), QStringLiteral("TX: hello"));

        log->addReceivedBytes(42);
        // Clear empties the log and the frame count but leaves the received bytes, so RX still
        // reads 42.
        log->clearButton()->click();
        view.flushUi();
        QVERIFY(log->logView()->toPlainText().isEmpty());
        QCOMPARE(log->frameCountLabel()->text(), QStringLiteral("0 frames"));
        QCOMPARE(log->rxBytesLabel()->text(), QStringLiteral("RX 42 B"));
    }

    void frameLog_floodKeepsTheNewest400()
    {
        ControllerRig rig;
        TransmissionView view(rig.controller.get(), nullptr);
        for (int i = 0; i < 1000; ++i)
            view.onTransmitterTextLine(QStringLiteral("line %1").arg(i));
        QCOMPARE(view.frameLog()->pendingLineCount(), 400);
        view.flushUi();
        QStringList lines = logLines(view);
        QCOMPARE(lines.size(), 400);
        QCOMPARE(lines.first(), QStringLiteral("line 600"));
        QCOMPARE(lines.last(), QStringLiteral("line 999"));
        // The view itself stays at 400 lines across ticks.
        for (int i = 0; i < 50; ++i)
            view.onTransmitterTextLine(QStringLiteral("more %1").arg(i));
        view.flushUi();
        // The view has its own limit: 400 old lines and 50 new ones would be 450, so the 50 oldest
        // have to go.
        QCOMPARE(view.frameLog()->logView()->document()->blockCount(), 400);
        QCOMPARE(logLines(view).last(), QStringLiteral("more 49"));
    }

    void frameLog_receivedBytesFromTheTransmitter()
    {
        ControllerRig rig;
        QVERIFY(rig.connectTransmitter());
        TransmissionView view(rig.controller.get(), nullptr);
        QVERIFY(rig.transmitter.injectFrame(0x1E, QByteArray(6, '\0')));
        // The 6 payload bytes travel in a CRSF frame with address, length, type and checksum, 10
        // bytes in all. It is a lower bound, so the label is compared with the card's own total.
        QTRY_VERIFY(view.frameLog()->frameCount() == 1 && view.frameLog()->rxBytes() >= 10);
        view.flushUi();
        QCOMPARE(view.frameLog()->rxBytesLabel()->text(),
                 QStringLiteral("RX %1 B").arg(view.frameLog()->rxBytes()));
        // The caption has no singular form.
        QCOMPARE(view.frameLog()->frameCountLabel()->text(), QStringLiteral("1 frames"));
    }

    void console_echoesWithPortOpenAndClosed()
    {
        ControllerRig rig;
        TransmissionView view(rig.controller.get(), nullptr);
        QLineEdit *input = view.frameLog()->consoleInput();
        // Blank input is no command: nothing is echoed or sent, and the field keeps its text.
        input->setText(QStringLiteral("   "));
        view.frameLog()->sendButton()->click();
        QVERIFY(logLines(view).isEmpty());
        QCOMPARE(input->text(), QStringLiteral("   "));

        input->setText(QStringLiteral("STATUS"));
        // Return has to do the same as the Send button. The field is emptied even though the write
        // failed, because the echo keeps the command visible.
        QTest::keyClick(input, Qt::Key_Return);
        QCOMPARE(logLines(view).last(), QStringLiteral("> STATUS   [write FAILED — transmitter not connected]"));
        QVERIFY(input->text().isEmpty());

        QVERIFY(rig.connectTransmitter());
        input->setText(QStringLiteral(" TELEM 1 "));
        view.sendConsoleCommand();
        // The blanks around the command are cut off before sending. "TELEM 1" has 7 characters,
        // and the line end makes it 8 bytes.
        QCOMPARE(logLines(view).last(), QStringLiteral("> TELEM 1   [sent 8 bytes]"));
        QVERIFY(rig.transmitter.waitForLine("TELEM 1"));
    }

    void closing_leavesConfigurationModeOnce_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("Close button") << 0;
        QTest::newRow("Escape") << 1;
        QTest::newRow("chrome's close") << 2;
    }

    void closing_leavesConfigurationModeOnce()
    {
        QFETCH(int, way);
        ControllerRig rig;
        QVERIFY(rig.connectTransmitter());
        // Created with new so that the test can destroy the window at a chosen moment, before it
        // counts the lines sent.
        auto *view = new TransmissionView(rig.controller.get(), nullptr);
        view->show();
        rig.controller->startConfigMode();
        QVERIFY(rig.controller->isConfigMode());
        // While configuration mode is on, the RF tab's engage timer runs; every way of closing has
        // to stop it.
        QVERIFY(view->rfTab()->engageTimer()->isActive());
        if (way == 0) {
            // Matches the button by its caption. The chrome's close button has an empty text, so
            // the two ways cannot be mixed up.
            for (QPushButton *button : view->findChildren<QPushButton *>()) {
                if (button->text() == QLatin1String("Close"))
                    button->click();
            }
        } else if (way == 1) {
            QTest::keyClick(view, Qt::Key_Escape);
        } else {
            // The header's round close button of the dialog chrome.
            for (QPushButton *button : view->findChildren<QPushButton *>()) {
                if (button->text().isEmpty() && button->toolTip() == QLatin1String("Close"))
                    button->click();
            }
        }
        QVERIFY(!view->isVisible());
        // Checked without waiting: the controller has left the mode by the time the close action
        // returns.
        QVERIFY(!rig.controller->isConfigMode());
        QVERIFY(!view->rfTab()->engageTimer()->isActive());
        // Destroyed before the lines are counted, so a second "CFGMODE OFF" sent by the destructor
        // would show up below.
        delete view;
        QVERIFY(rig.transmitter.waitForLine("CFGMODE OFF"));
        // Gives a duplicate line time to arrive. Without the pause, the count of 1 could be read
        // too early and pass by luck.
        QTest::qWait(50);
        QCOMPARE(rig.linesReceived("CFGMODE OFF"), 1);
    }

    void carPage_opensTheWindowOnItsTab_data()
    {
        QTest::addColumn<bool>("rfSettings");
        QTest::addColumn<int>("tab");
        QTest::newRow("Settings") << true << 1;
        QTest::newRow("All sensors") << false << 0;
    }

    void carPage_opensTheWindowOnItsTab()
    {
        QFETCH(bool, rfSettings);
        QFETCH(int, tab);
        // Clears stored profiles before the main window is built, so neither table row starts from
        // what an earlier test left on disk.
        QDir(rigvane::ProfileManager::defaultProfilesFolder()).removeRecursively();
        MainWindow window;
        rigvane::TelemetryCard *card = window.carPage()->telemetryCard();
        ModalAnswerer answers;
        // Stays -1 if the handler is not run, which matches no tab.
        int shownTab = -1;
        // Runs while the dialog is open and the click is still blocked. It has to close the dialog
        // itself, or the click would not return.
        answers.when<TransmissionView>([&shownTab](TransmissionView *view) {
            shownTab = view->tabs()->currentIndex();
            view->reject();
        });
        if (rfSettings)
            card->settingsButton()->click();
        else
            card->allSensorsRow()->click();
        QVERIFY(answers.waitAllAnswered());
        QCOMPARE(shownTab, tab);
        // The dialog must be destroyed after closing and not just hidden, or each opening would
        // leave another child in the window.
        QVERIFY(window.findChildren<TransmissionView *>().isEmpty());
    }

    void launcher_opensTheReceiverTab()
    {
        ControllerRig rig;
        QWidget window;
        rigvane::DialogLauncher launcher(rig.controller.get(), &window);
        ModalAnswerer answers;
        int shownTab = -1;
        answers.when<TransmissionView>([&shownTab](TransmissionView *view) {
            shownTab = view->tabs()->currentIndex();
            view->reject();
        });
        // Opens the window modally and returns once the handler above has rejected it. No
        // transmitter is connected, so the tab can be opened without one.
        launcher.onConfigureReceiver();
        QVERIFY(answers.waitAllAnswered());
        QCOMPARE(shownTab, 2);
        QVERIFY(window.findChildren<TransmissionView *>().isEmpty());
    }
};

// The .moc file is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
CADREL_TEST_MAIN(TstTransmissionView)
#include "tst_transmissionview.moc"
