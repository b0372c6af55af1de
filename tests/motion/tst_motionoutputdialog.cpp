/*
 * Drives the motion output dialog against the telemetry sender of a real controller and compares
 * what the widgets show with what the sender holds or puts on the wire. A test builds a
 * ControllerRig, takes its sender, opens a dialog on the same controller and then works the
 * dialog's own host edit, port box and toggle button. The target and the on/off state live in the
 * sender, so setting it before the dialog is built shows what the dialog picks up, while using the
 * widgets shows what it pushes back. The two tests that count real datagrams need socat and are
 * skipped without it.
 */
#include "testmain.h"

#include "../core/controllerrig.h"
#include "freeport.h"
#include "socatudpreader.h"

#include "motion/motionoutputdialog.h"
#include "motion/motiontelemetrysender.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>

using rigvane::MotionOutputDialog;
using rigvane::MotionTelemetrySender;

namespace {

// Phrase for car telemetry that has not come even once. The status line puts it after the packet
// count and telemetryPhrase() gives it for an age of -1, so both tests share one text.
const QString Waiting = QStringLiteral("waiting for car telemetry (start a transmission) — output at rest");

} // namespace

// Qt Test runs the private slots as tests, with init() before each test and each data row. A slot
// ending in _data fills the table whose rows go one by one to the slot of the same name.
class TestMotionOutputDialog : public QObject
{
    Q_OBJECT

private slots:
    // The settings key has to go before a rig exists, because a controller built in the test body
    // could otherwise start from what an earlier test stored under it.
    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
        // Each test starts with the output off at the default target.
        QSettings().remove(QStringLiteral("motionTelemetry"));
    }

    void emptyHost_streamsToThisPcWhileTheFieldStaysEmpty()
    {
        if (!cadreltest::SocatUdpReader::available())
            QSKIP("socat is not installed");
        cadreltest::ControllerRig rig;
        MotionTelemetrySender *sender = rig.controller->motionTelemetrySender();
        sender->setTarget(QStringLiteral("192.0.2.7"), 20777);
        const quint16 port = cadreltest::freeUdpPort();
        cadreltest::SocatUdpReader reader;
        QVERIFY(reader.start(port));

        MotionOutputDialog dialog(rig.controller.get());
        QCOMPARE(dialog.hostEdit()->text(), QStringLiteral("192.0.2.7"));
        dialog.hostEdit()->setText(QStringLiteral("   "));
        // setText() does not emit editingFinished, so the confirmation that a user gives with
        // Enter or by leaving the field is emitted by hand.
        emit dialog.hostEdit()->editingFinished();
        // The spin box needs no such help: setValue() signals the change, and the sender must have
        // the new port straight away.
        dialog.portSpin()->setValue(port);
        QCOMPARE(sender->host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(sender->port(), port);
        QCOMPARE(dialog.hostEdit()->text(), QStringLiteral("   "));

        dialog.toggleButton()->click();
        QVERIFY(sender->isEnabled());
        QCOMPARE(dialog.toggleButton()->text(), QStringLiteral("Streaming — click to stop"));
        // Three packets show a running stream rather than a single send. Their sizes are compared,
        // not their contents.
        QTRY_VERIFY(reader.sizes().size() >= 3);
        for (int size : reader.sizes())
            QCOMPARE(size, MotionTelemetrySender::Packet::ByteSize);
        // Switching on applies the fields once more, and that must not write the substitute
        // address into the field either.
        QCOMPARE(dialog.hostEdit()->text(), QStringLiteral("   "));

        dialog.toggleButton()->click();
        QVERIFY(!sender->isEnabled());
        QCOMPARE(dialog.toggleButton()->text(), QStringLiteral("Start motion output"));
        QCOMPARE(dialog.statusLabel()->text(), QStringLiteral("Output stopped."));
        // The stopped line has a colour of its own, apart from #D98A00 and #12A66A, which belong
        // to a running stream.
        QVERIFY(dialog.statusLabel()->styleSheet().contains(QStringLiteral("#5B6675")));
    }

    // Switching on takes the fields as they stand, even when the host was never confirmed.
    void switchingOn_appliesTheTypedTargetFirst()
    {
        cadreltest::ControllerRig rig;
        MotionTelemetrySender *sender = rig.controller->motionTelemetrySender();
        MotionOutputDialog dialog(rig.controller.get());
        dialog.hostEdit()->setText(QStringLiteral(" 10.0.0.9 "));
        dialog.toggleButton()->click();
        QCOMPARE(sender->host(), QStringLiteral("10.0.0.9"));
        QVERIFY(sender->isEnabled());
        dialog.toggleButton()->click();
    }

    // A text the sender cannot send to is refused before anything streams, and the dialog grows
    // to show the reason rather than cutting its intro.
    void start_hostThatIsNoAddressIsRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("octet too big") << QStringLiteral("300.1.1.1");
        QTest::newRow("host name") << QStringLiteral("rig-pc.local");
        // Markup would disappear in a rich text label, and the %1 would be filled in if the
        // finished message went through another arg(). The message must show both as typed.
        QTest::newRow("garbage") << QStringLiteral("<b>%1</b>");
    }
    void start_hostThatIsNoAddressIsRefused()
    {
        QFETCH(QString, typed);
        cadreltest::ControllerRig rig;
        MotionTelemetrySender *sender = rig.controller->motionTelemetrySender();
        // A known good target, so the check after the click can tell that the refused text did not
        // replace it.
        sender->setTarget(QStringLiteral("192.0.2.7"), 20777);
        MotionOutputDialog dialog(rig.controller.get());
        dialog.show();
        // The dialog has to be on screen, since visibility and label heights are compared further
        // down and mean little before the window is laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.hostEdit()->setText(typed);
        dialog.toggleButton()->click();
        QVERIFY(!sender->isEnabled());
        // A click flips a checkable button by itself, so a refused start has to switch it back.
        QVERIFY(!dialog.toggleButton()->isChecked());
        QCOMPARE(dialog.toggleButton()->text(), QStringLiteral("Start motion output"));
        QCOMPARE(sender->host(), QStringLiteral("192.0.2.7"));
        QCOMPARE(dialog.statusLabel()->textFormat(), Qt::PlainText);
        // arg() fills the marker of the pattern and does not look into the text it inserts, so the
        // %1 of the garbage row survives. Just the start is compared, which leaves room for
        // further advice after the reason.
        QVERIFY2(dialog.statusLabel()->text().startsWith(QStringLiteral("“%1” is not an IP address").arg(typed)),
                 qPrintable(dialog.statusLabel()->text()));
        // The refusal stays through the refresh ticks until a usable address is typed.
        dialog.refreshStatus();
        QVERIFY(dialog.statusLabel()->text().contains(QStringLiteral("is not an IP address")));
        // Every wrapped text, the intro too, has the lines it needs.
        const auto cut = [&dialog] {
            // Gives the text of the first visible wrapping label that is lower than its text needs
            // at the present width, or an empty string when all of them fit.
            for (const QLabel *label : dialog.findChildren<QLabel *>()) {
                if (label->wordWrap() && label->isVisible() && label->height() < label->heightForWidth(label->width()))
                    return label->text();
            }
            return QString();
        };
        // Retried because the dialog may grow in a later layout pass. Comparing texts instead of a
        // flag makes a failure print the label that is cut.
        QTRY_COMPARE(cut(), QString());

        // Confirming a usable address is enough to clear the refusal: the line returns to its
        // stopped text and the sender takes the host, without another start.
        dialog.hostEdit()->setText(QStringLiteral("127.0.0.1"));
        emit dialog.hostEdit()->editingFinished();
        QCOMPARE(dialog.statusLabel()->text(), QStringLiteral("Output stopped."));
        QCOMPARE(sender->host(), QStringLiteral("127.0.0.1"));
    }

    // Two readers listen at the same time, so the move from one port to the other can be counted
    // on both sides.
    void portChange_whileStreaming_retargetsAtOnce()
    {
        if (!cadreltest::SocatUdpReader::available())
            QSKIP("socat is not installed");
        cadreltest::ControllerRig rig;
        MotionTelemetrySender *sender = rig.controller->motionTelemetrySender();
        const quint16 first = cadreltest::freeUdpPort();
        cadreltest::SocatUdpReader before;
        QVERIFY(before.start(first));
        // Asked for once the first reader holds its port, which makes the same number unlikely;
        // the next line makes sure of it.
        const quint16 second = cadreltest::freeUdpPort();
        QVERIFY(second != first);
        cadreltest::SocatUdpReader after;
        QVERIFY(after.start(second));

        MotionOutputDialog dialog(rig.controller.get());
        dialog.hostEdit()->setText(QStringLiteral("127.0.0.1"));
        dialog.portSpin()->setValue(first);
        dialog.toggleButton()->click();
        QTRY_VERIFY(!before.sizes().isEmpty());

        // No event loop runs between reading this count and changing the port, so no timer can
        // send in between and the count is exactly what the first port is due.
        const qint64 sentToFirst = sender->packetsSent();
        dialog.portSpin()->setValue(second);
        QCOMPARE(sender->port(), second);
        QVERIFY(sender->isEnabled());
        QTRY_VERIFY(after.sizes().size() >= 3);
        // The old port got every packet up to the change and nothing after it.
        QTRY_COMPARE(before.sizes().size(), int(sentToFirst));
        // The count runs on across the change of port. At least three packets reached the second
        // port, so 4 sent before the change would now be 7 or more.
        QCOMPARE(sender->packetsSent() > sentToFirst + 2, true);
        dialog.toggleButton()->click();
    }

    void openedWhileStreaming_showsTheButtonCheckedAndTheCount()
    {
        cadreltest::ControllerRig rig;
        MotionTelemetrySender *sender = rig.controller->motionTelemetrySender();
        const quint16 port = cadreltest::freeUdpPort();
        sender->setTarget(QStringLiteral("127.0.0.1"), port);
        sender->setEnabled(true);
        // Sent by hand, so the test need not wait for the sender's own pace.
        for (int i = 0; i < 5; ++i)
            sender->sendPacket();
        QVERIFY(sender->packetsSent() >= 5);

        MotionOutputDialog dialog(rig.controller.get());
        QVERIFY(dialog.toggleButton()->isChecked());
        QCOMPARE(dialog.toggleButton()->text(), QStringLiteral("Streaming — click to stop"));
        QCOMPARE(dialog.portSpin()->value(), int(port));
        // The label was filled while the dialog was built and no event loop has run since, so the
        // count read here is still the one shown.
        QCOMPARE(dialog.statusLabel()->text(),
                 QStringLiteral("Streaming to 127.0.0.1:%1 — %2 packets sent · %3")
                     .arg(port)
                     .arg(sender->packetsSent())
                     .arg(Waiting));
        QVERIFY(dialog.statusLabel()->styleSheet().contains(QStringLiteral("#D98A00")));

        // Car telemetry arriving turns the line green on the next refresh.
        sender->updateGForces(0.1f, 0.0f, 0.0f);
        // Called directly instead of waiting for the next tick. The sample is far younger than the
        // 1000 ms at which telemetry counts as lost.
        dialog.refreshStatus();
        QVERIFY(dialog.statusLabel()->text().endsWith(QStringLiteral("· car telemetry live")));
        QVERIFY(dialog.statusLabel()->styleSheet().contains(QStringLiteral("#12A66A")));
        sender->setEnabled(false);
    }

    void telemetryPhrase_followsTheAge_data()
    {
        // Ages are in milliseconds. A negative age means never, 0 to 999 is live, and from 1000 on
        // the telemetry is lost, with the seconds rounded down: 2999 gives 2 s and 3000 gives 3 s.
        QTest::addColumn<qint64>("age");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("color");
        QTest::newRow("never") << qint64(-1) << Waiting << "#D98A00";
        QTest::newRow("fresh") << qint64(0) << "car telemetry live" << "#12A66A";
        QTest::newRow("just fresh") << qint64(999) << "car telemetry live" << "#12A66A";
        QTest::newRow("just lost")
            << qint64(1000) << "car telemetry lost 1 s ago — output at rest" << "#D98A00";
        QTest::newRow("1500 ms")
            << qint64(1500) << "car telemetry lost 1 s ago — output at rest" << "#D98A00";
        QTest::newRow("2999 ms")
            << qint64(2999) << "car telemetry lost 2 s ago — output at rest" << "#D98A00";
        QTest::newRow("3000 ms")
            << qint64(3000) << "car telemetry lost 3 s ago — output at rest" << "#D98A00";
    }

    void telemetryPhrase_followsTheAge()
    {
        QFETCH(qint64, age);
        QFETCH(QString, text);
        QFETCH(QString, color);
        // A static function of the age alone, so the limits can be tested without a dialog, a rig
        // or a clock.
        const MotionOutputDialog::TelemetryPhrase phrase = MotionOutputDialog::telemetryPhrase(age);
        QCOMPARE(phrase.text, text);
        QCOMPARE(phrase.color, color);
    }

    // A host set elsewhere (the phone app) that is no address: the line names where packets
    // really go, and shows the odd host as typed, as plain text.
    void statusLine_showsWherePacketsGoAndAnOddHostAsTyped()
    {
        cadreltest::ControllerRig rig;
        MotionTelemetrySender *sender = rig.controller->motionTelemetrySender();
        const quint16 port = cadreltest::freeUdpPort();
        // Unlike the dialog, setTarget() takes a text that is no address. The sender keeps it as
        // its host and sends to 127.0.0.1.
        sender->setTarget(QStringLiteral("<b>%3</b>"), port);
        sender->setEnabled(true);
        MotionOutputDialog dialog(rig.controller.get());
        QCOMPARE(dialog.statusLabel()->textFormat(), Qt::PlainText);
        // arg(port) replaces the lowest marker, %1, and leaves the %3 in the pattern alone, so the
        // expected text holds the host exactly as it was set.
        QVERIFY2(dialog.statusLabel()->text().startsWith(
                     QStringLiteral("Streaming to 127.0.0.1:%1 (“<b>%3</b>” is not an IP address) — ").arg(port)),
                 qPrintable(dialog.statusLabel()->text()));
        sender->setEnabled(false);
    }

    void closing_leavesTheOutputRunning()
    {
        cadreltest::ControllerRig rig;
        MotionTelemetrySender *sender = rig.controller->motionTelemetrySender();
        sender->setTarget(QStringLiteral("127.0.0.1"), cadreltest::freeUdpPort());
        {
            QPointer<MotionOutputDialog> dialog = new MotionOutputDialog(rig.controller.get());
            dialog->toggleButton()->click();
            dialog->findChild<QPushButton *>(QStringLiteral("motionOutputClose"))->click();
            QCOMPARE(dialog->result(), int(QDialog::Accepted));
            // The dialog is destroyed and not just hidden before the sender is looked at, so the
            // stream cannot depend on it.
            delete dialog.data();
        }
        QVERIFY(sender->isEnabled());
        const qint64 sent = sender->packetsSent();
        // A rising count proves that packets still go out, which the enabled flag alone would not.
        QTRY_VERIFY(sender->packetsSent() > sent + 2);
        sender->setEnabled(false);
    }

    // With no controller there is no sender to ask: the fields show the defaults, and neither a
    // click nor applyTarget() may change the texts or crash.
    void withoutController_showsDefaultsAndDoesNothing()
    {
        MotionOutputDialog dialog(nullptr);
        QCOMPARE(dialog.hostEdit()->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(dialog.portSpin()->value(), 20777);
        QCOMPARE(dialog.statusLabel()->text(), QStringLiteral("Not available."));
        dialog.toggleButton()->click();
        QCOMPARE(dialog.toggleButton()->text(), QStringLiteral("Start motion output"));
        dialog.applyTarget();
        QCOMPARE(dialog.statusLabel()->text(), QStringLiteral("Not available."));
    }
};

CADREL_TEST_MAIN(TestMotionOutputDialog)
#include "tst_motionoutputdialog.moc"
