// The two system-on-chip update paths of the firmware dialog, against the rig's scripted
// transmitter: the self-update to a published version, and the chip's own A/B update.
#include "../core/controllerrig.h"
#include "cadrelui/messagebox.h"
#include "core/releaseaddresses.h"
#include "core/transmitterlink.h"
#include "fakereleaseserver.h"
#include "firmware/firmwareupdatedialog.h"
#include "modalanswerer.h"
#include "testmain.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <memory>

using cadreltest::ControllerRig;
using cadreltest::FakeReleaseServer;
using cadreltest::ModalAnswerer;
using cadreltest::ScriptedPeer;
using rigvane::FirmwareUpdateDialog;

namespace {

// Holds one dialog with the rig and the server it talks to. Members are destroyed in reverse
// order, so the dialog goes first, while the controller it was given still exists; keep it
// declared last.
struct SocBench
{
    ControllerRig rig;
    FakeReleaseServer server;
    std::unique_ptr<FirmwareUpdateDialog> dialog;

    // Returns false, with no dialog made, when the server or the transmitter link does not come
    // up. The other helpers use the dialog without a check, so a test has to stop on false before
    // it calls them.
    bool setUp(int target, const QByteArray &published = "2.1.0\n")
    {
        if (!server.start() || !rig.connectTransmitter())
            return false;
        server.setFile(QUrl(rigvane::socVersionUrl()).path(), published);
        dialog = std::make_unique<FirmwareUpdateDialog>(rig.controller.get(), target);
        return true;
    }

    QString status() const { return dialog->findChild<QLabel *>(QStringLiteral("statusLabel"))->text(); }
    QString detail() const { return dialog->findChild<QLabel *>(QStringLiteral("detailLabel"))->text(); }
    int progress() const { return dialog->findChild<QProgressBar *>()->value(); }
    QPushButton *startButton() const { return dialog->findChild<QPushButton *>(QStringLiteral("startBtn")); }
    int state() const { return int(dialog->state()); }
    int sent(const QByteArray &line) const { return rig.linesReceived(line); }
    // Puts a known text in the status label so that a test can see the dialog write to it again,
    // even when the new status has the same wording as the one before.
    void setStatusMarker() { dialog->findChild<QLabel *>(QStringLiteral("statusLabel"))->setText(QStringLiteral("marker")); }
    bool say(const QByteArray &line) { return rig.transmitter.sendLine(line); }
    void tick(int count = 1)
    {
        // Stopped on each call because the dialog may have started its timer again since the last
        // one; a tick of the real timer would upset the counts. The loop does not wait between
        // ticks, so tests wait afterwards for the lines the ticks sent to reach the transmitter.
        dialog->pollTimer()->stop();
        for (int i = 0; i < count; ++i)
            dialog->onPollTimer();
    }

    // Self-update up to SocUpdating: the chip reports installed, the user accepts.
    bool runToUpdating(ModalAnswerer &answerer, const QByteArray &installed)
    {
        // The installed version has to differ from the published one, or the dialog finishes as up
        // to date and the wait below runs out.
        rig.transmitter.setReply("SOC_VER", QList<QByteArray>{"SOC_VER:" + installed});
        // The answer is queued before the start, because the question opens while events are being
        // handled and nothing in the test could click it then.
        answerer.answer(QMessageBox::Yes);
        dialog->onStart();
        return QTest::qWaitFor([&] { return dialog->state() == FirmwareUpdateDialog::SocUpdating; }, 5000);
    }

    // OTA up to OtaUpdating with the reply given to the check.
    bool runToOtaUpdating(ModalAnswerer &answerer, const QByteArray &checkReply)
    {
        rig.transmitter.setReply("SOC_OTA_CHECK", QList<QByteArray>{checkReply});
        answerer.answer(QMessageBox::Yes);
        dialog->onStart();
        return QTest::qWaitFor([&] { return dialog->state() == FirmwareUpdateDialog::OtaUpdating; }, 5000);
    }
};

// The answer that leads to the question. It is one line with no blank after the colon; the tests
// for the question's text send the form with a blank, so both are exercised.
const QByteArray kUpdateAvailable =
    R"(SOC_OTA_CHECK:{"ok":true,"current_version":"1.0.0","latest_version":"1.1.0","update_available":true})";

} // namespace

// Plays the chip by hand: a test starts the dialog, sends lines as the chip and calls the poll
// slot itself, then reads the state, the labels and the lines that arrived. The self-update asks
// SOC_VER, compares with the published file, asks the user, sends SOC_UPDATE_AUTO with the version
// and, after SOC_AUTO_DONE, asks SOC_VER again to verify. The chip's own update takes both
// versions from the SOC_OTA_CHECK reply, sends SOC_OTA_START and then polls SOC_OTA_STATUS until a
// final state arrives.
class TestFirmwareSocPaths : public QObject
{
    Q_OBJECT

private slots:
    void selfUpdate_unknownChipUpdatesStepByStep()
    {
        SocBench b;
        QVERIFY(b.setUp(FirmwareUpdateDialog::TransmitterSoc));
        ModalAnswerer answerer;
        QVERIFY(b.runToUpdating(answerer, "unknown"));
        QCOMPARE(answerer.last().text,
                 QStringLiteral("A new version is available.\n\nCurrent: unknown\nLatest:  2.1.0\n\n"
                                "Do you want to update now?"));
        // The server publishes "2.1.0\n", so this also shows that the line break is trimmed before
        // the version goes into the command.
        QVERIFY(b.rig.transmitter.waitForLine("SOC_UPDATE_AUTO:2.1.0"));
        QCOMPARE(b.progress(), 50);
        const QList<QByteArray> steps{"Downloading 2.1.0", "Writing files", "Restarting services"};
        // The bar follows the wording of the step: downloading moves it from 50 to 65, writing to
        // 80 and restarting to 90.
        const int expected[] = {65, 80, 90};
        for (int i = 0; i < steps.size(); ++i) {
            QVERIFY(b.say("SOC_AUTO_PROGRESS:" + steps.at(i)));
            QTRY_COMPARE(b.status(), QString::fromLatin1(steps.at(i)));
            QCOMPARE(b.progress(), expected[i]);
        }
        // Text that fits none of the known steps is still shown, but leaves the bar at 90.
        QVERIFY(b.say("SOC_AUTO_PROGRESS:still going"));
        QTRY_COMPARE(b.status(), QStringLiteral("still going"));
        QCOMPARE(b.progress(), 90);
        // The reply has to change before the done line is sent, because the dialog answers that
        // line by asking for the version again. 2.1.0 equals the published version, which gives
        // the full success text.
        b.rig.transmitter.setReply("SOC_VER", QList<QByteArray>{"SOC_VER:2.1.0"});
        QVERIFY(b.say("SOC_AUTO_DONE:ok"));
        QTRY_COMPARE(b.state(), int(FirmwareUpdateDialog::Done));
        QCOMPARE(b.status(), QStringLiteral("Updated successfully!\nVersion: 2.1.0"));
        // Once before the update and once to verify it; a resend in between would make it more.
        QCOMPARE(b.sent("SOC_VER"), 2);
    }

    void selfUpdate_detailNamesAnUnknownVersionNotInstalled()
    {
        SocBench b;
        QVERIFY(b.setUp(FirmwareUpdateDialog::TransmitterSoc));
        b.rig.transmitter.setReply("SOC_VER", QList<QByteArray>{"SOC_VER:unknown"});
        // Both sides now read "unknown". The comparison is by text, so they count as equal and the
        // dialog ends without a question, which is why no answerer is set up here.
        b.server.setFile(QUrl(rigvane::socVersionUrl()).path(), QByteArray("unknown"));
        b.dialog->onStart();
        QTRY_COMPARE(b.state(), int(FirmwareUpdateDialog::Done));
        QCOMPARE(b.status(), QStringLiteral("Already up to date.\nVersion: unknown"));
    }

    void selfUpdate_verify_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QString>("status");
        const QString unverified = QStringLiteral("Error: Update could not be verified.\nPlease restart the device and try again.");
        QTest::newRow("old version still") << QByteArray("1.0.0") << QByteArray("1.0.0") << unverified;
        QTest::newRow("still unknown") << QByteArray("unknown") << QByteArray("unknown") << unverified;
        // The published version is 2.1.0. A chip that reports 2.0.9 has changed but is not on that
        // version, so the text ends in a full stop where the exact version gets an exclamation
        // mark. An unchanged or unknown version counts as unverified.
        QTest::newRow("another new version") << QByteArray("1.0.0") << QByteArray("2.0.9")
                                             << QStringLiteral("Updated successfully.\nVersion: 2.0.9");
    }

    void selfUpdate_verify()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(QString, status);
        SocBench b;
        QVERIFY(b.setUp(FirmwareUpdateDialog::TransmitterSoc));
        ModalAnswerer answerer;
        QVERIFY(b.runToUpdating(answerer, before));
        // Set after runToUpdating, since that helper scripts the same command with the version
        // from before the update.
        b.rig.transmitter.setReply("SOC_VER", QList<QByteArray>{"SOC_VER:" + after});
        QVERIFY(b.say("SOC_AUTO_DONE:"));
        // Waits for either ending, so that a wrong one shows up as a difference in the status text
        // and not as a timeout.
        QTRY_VERIFY(b.state() == int(FirmwareUpdateDialog::Done) || b.state() == int(FirmwareUpdateDialog::Error));
        QCOMPARE(b.status(), status);
    }

    void selfUpdate_errorLineEndsAtOnce()
    {
        SocBench b;
        QVERIFY(b.setUp(FirmwareUpdateDialog::TransmitterSoc));
        ModalAnswerer answerer;
        QVERIFY(b.runToUpdating(answerer, "1.0.0"));
        QVERIFY(b.say("SOC_UPDATE_ERROR:Not enough space <b>left</b>"));
        QTRY_COMPARE(b.state(), int(FirmwareUpdateDialog::Error));
        QCOMPARE(b.status(), QStringLiteral("Error: Not enough space <b>left</b>"));
        // The chip's text goes into the label as it came, so the label has to be plain text or the
        // tags would be taken as markup.
        QCOMPARE(b.dialog->findChild<QLabel *>(QStringLiteral("statusLabel"))->textFormat(), Qt::PlainText);
        QVERIFY(!b.dialog->pollTimer()->isActive());
    }

    void selfUpdate_unsafePublishedVersionIsNeverSent_data()
    {
        QTest::addColumn<QByteArray>("published");
        QTest::newRow("second command") << QByteArray("1.2.3\nSOC_OTA_REBOOT");
        QTest::newRow("blank inside") << QByteArray("1.2 3");
        QTest::newRow("40 characters") << QByteArray(40, '7');
    }

    void selfUpdate_unsafePublishedVersionIsNeverSent()
    {
        QFETCH(QByteArray, published);
        SocBench b;
        QVERIFY(b.setUp(FirmwareUpdateDialog::TransmitterSoc, published));
        // 1.0.0 differs from each of the published texts, so without the check on the version's
        // form the dialog would go on to the question.
        b.rig.transmitter.setReply("SOC_VER", QList<QByteArray>{"SOC_VER:1.0.0"});
        ModalAnswerer answerer;
        b.dialog->onStart();
        QTRY_COMPARE(b.state(), int(FirmwareUpdateDialog::Error));
        QCOMPARE(b.status(), QStringLiteral("Error: The published version could not be read.\nPlease try again later."));
        QTest::qWait(50);
        // No answer is queued; the answerer is here to record a box should one open. The version
        // has to be refused before the user is asked, not after a Yes.
        QVERIFY(answerer.seen().isEmpty());
        for (const QByteArray &line : b.rig.transmitter.linesReceived())
            QVERIFY2(!line.startsWith("SOC_UPDATE_AUTO") && !line.startsWith("SOC_OTA"), line.constData());
    }

    void selfUpdate_resendsAndGivesUp()
    {
        SocBench b;
        QVERIFY(b.setUp(FirmwareUpdateDialog::TransmitterSoc));
        b.rig.transmitter.setSilent(true);
        b.dialog->onStart();
        QVERIFY(b.rig.transmitter.waitForLine("SOC_VER"));
        // One SOC_VER goes out at the start. Twelve ticks add two resends, which makes three.
        b.tick(12);
        QTRY_COMPARE(b.sent("SOC_VER"), 3);
        // Brings the total to 480 ticks, the last count at which the dialog still waits. The next
        // tick gives up, and its error text is there at once, so it is compared without waiting.
        b.tick(480 - 12);
        QCOMPARE(b.state(), int(FirmwareUpdateDialog::SocCheckingVersion));
        b.tick();
        QCOMPARE(b.status(), QStringLiteral("Error: Could not reach the device.\nMake sure the transmitter is connected."));
    }

    void ota_question_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("text");
        // An empty current_version means that nothing is installed and is shown in those words.
        // Without notes the "What's new" part is left out together with its blank lines.
        QTest::newRow("without notes")
            << QByteArray(R"(SOC_OTA_CHECK: {"ok":true,"current_version":"","latest_version":"1.1.0","update_available":true})")
            << QStringLiteral("A new version is available.\n\nCurrent: Not installed\nLatest:  1.1.0\n\nDo you want to update now?");
        QTest::newRow("with notes, markup literal")
            << QByteArray(R"(SOC_OTA_CHECK: {"ok":true,"current_version":"1.0.0","latest_version":"1.1.0","update_available":true,"notes":"<i>Faster</i> boot"})")
            << QStringLiteral("A new version is available.\n\nCurrent: 1.0.0\nLatest:  1.1.0\n\nWhat's new:\n<i>Faster</i> boot\n\nDo you want to update now?");
    }

    void ota_question()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, text);
        SocBench b;
        QVERIFY(b.setUp(FirmwareUpdateDialog::TransmitterSocV2));
        b.rig.transmitter.setReply("SOC_OTA_CHECK", QList<QByteArray>{reply});
        ModalAnswerer answerer;
        answerer.when<cadrel::MessageBox>([](cadrel::MessageBox *box) {
            // A failed QCOMPARE in here returns from the handler and not from the test, so the
            // click below it would be skipped and the box left open.
            QCOMPARE(box->textFormat(), Qt::PlainText);
            box->button(QMessageBox::No)->click();
        });
        b.dialog->onStart();
        QTRY_COMPARE(b.state(), int(FirmwareUpdateDialog::Done));
        QCOMPARE(answerer.last().text, text);
        QCOMPARE(b.status(), QStringLiteral("Update canceled. You can check again anytime."));
        QCOMPARE(b.sent("SOC_OTA_START"), 0);
    }

    // However often the check is answered while the question is open, one box opens and one
    // answer starts one update. The second answer comes while the box is open, as a chip's late
    // answer to a resent check, or its repeated answer to one check, would.
    void ota_oneQuestionForRepeatedAnswers_data()
    {
        // A slow chip gets no scripted reply: the test lets the check be resent and then answers
        // it by hand. Otherwise the first answer is scripted. In both cases the handler sends the
        // second one, so two lines arrive in all.
        QTest::addColumn<bool>("slow");
        QTest::newRow("slow chip answers the check and its resend") << true;
        QTest::newRow("chip answers one check twice") << false;
    }

    void ota_oneQuestionForRepeatedAnswers()
    {
        QFETCH(bool, slow);
        SocBench b;
        QVERIFY(b.setUp(FirmwareUpdateDialog::TransmitterSocV2));
        if (!slow)
            b.rig.transmitter.setReply("SOC_OTA_CHECK", QList<QByteArray>{kUpdateAvailable});
        // The dialog's own slot runs first; the spy sees a line once the dialog has handled it.
        QSignalSpy lines(b.rig.controller->transmitterLink(), &rigvane::TransmitterLink::lineReceived);
        ModalAnswerer answerer;
        answerer.when<cadrel::MessageBox>([&](cadrel::MessageBox *box) {
            // Sent while the question is still open. The wait after it keeps events running, so
            // the line can be delivered before Yes is clicked.
            QVERIFY(b.say(kUpdateAvailable));
            QVERIFY(QTest::qWaitFor([&] { return !lines.isEmpty(); }, 5000));
            box->button(QMessageBox::Yes)->click();
        });
        // A second box, should one open, is refused and counted.
        answerer.when<cadrel::MessageBox>([](cadrel::MessageBox *box) { box->button(QMessageBox::No)->click(); });
        b.dialog->onStart();
        QVERIFY(b.rig.transmitter.waitForLine("SOC_OTA_CHECK"));
        if (slow) {
            b.tick(6);
            QTRY_COMPARE(b.sent("SOC_OTA_CHECK"), 2);
            QVERIFY(b.say(kUpdateAvailable));
        }
        QTRY_COMPARE(lines.size(), 2);
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().first().title, QStringLiteral("Update Available"));
        QCOMPARE(b.state(), int(FirmwareUpdateDialog::OtaUpdating));
        QVERIFY(b.rig.transmitter.waitForLine("SOC_OTA_START"));
        // Gives a second SOC_OTA_START time to arrive, if one was sent; counting at once could
        // miss it.
        QTest::qWait(50);
        QCOMPARE(b.sent("SOC_OTA_START"), 1);
        QCOMPARE(b.sent("SOC_OTA_CHECK"), slow ? 2 : 1);
    }

    void errorLineClosesTheOpenQuestion_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<QByteArray>("start");
        // The last column is the beginning of the command that would start this target's update.
        // It must not be sent after the error, whether or not a version follows it.
        QTest::newRow("over the air") << int(FirmwareUpdateDialog::TransmitterSocV2) << QByteArray("SOC_OTA_START");
        QTest::newRow("self-update") << int(FirmwareUpdateDialog::TransmitterSoc) << QByteArray("SOC_UPDATE_AUTO");
    }

    void errorLineClosesTheOpenQuestion()
    {
        QFETCH(int, target);
        QFETCH(QByteArray, start);
        SocBench b;
        QVERIFY(b.setUp(target));
        // Both commands get a reply, so that one test body serves both targets; the target decides
        // which is asked.
        b.rig.transmitter.setReply("SOC_OTA_CHECK", QList<QByteArray>{kUpdateAvailable});
        b.rig.transmitter.setReply("SOC_VER", QList<QByteArray>{"SOC_VER:1.0.0"});
        ModalAnswerer answerer;
        bool closedByError = false;
        answerer.when<cadrel::MessageBox>([&](cadrel::MessageBox *box) {
            // The error comes while the user is still looking at the question. The dialog has to
            // close the box itself, and a Yes given too late must not start an update on a chip
            // that has already refused.
            QVERIFY(b.say("SOC_UPDATE_ERROR:Battery too low"));
            closedByError = QTest::qWaitFor([box] { return !box->isVisible(); }, 3000);
            // A box left open gets the user's Yes, as it would on the desk.
            if (!closedByError)
                box->button(QMessageBox::Yes)->click();
        });
        b.dialog->onStart();
        // The handler writes closedByError, so it has to be finished before the result is read.
        QVERIFY(answerer.waitAllAnswered(5000));
        QVERIFY(closedByError);
        QCOMPARE(b.state(), int(FirmwareUpdateDialog::Error));
        QCOMPARE(b.status(), QStringLiteral("Error: Battery too low"));
        QVERIFY(!b.dialog->pollTimer()->isActive());
        const int before = b.rig.transmitter.linesReceived().size();
        // Twelve ticks would bring two resends if the dialog still took itself to be checking. The
        // slot is called although the timer is stopped, to show that the error state itself sends
        // nothing.
        b.tick(12);
        QTest::qWait(50);
        QCOMPARE(b.rig.transmitter.linesReceived().size(), before);
        for (const QByteArray &line : b.rig.transmitter.linesReceived())
            QVERIFY2(!line.startsWith(start), line.constData());
    }

    void ota_checkFailuresAndNoUpdate()
    {
        SocBench b;
        QVERIFY(b.setUp(FirmwareUpdateDialog::TransmitterSocV2));
        // One check gets three answers. The first two are not JSON objects and are passed over;
        // the third ends the check. A version of "unknown" is shown as "Not installed" here,
        // unlike in the self-update.
        b.rig.transmitter.setReply("SOC_OTA_CHECK", QList<QByteArray>{
            "SOC_OTA_CHECK: not json", R"(SOC_OTA_CHECK: ["ok"])",
            R"(SOC_OTA_CHECK: {"ok":true,"current_version":"unknown","latest_version":"1.0.0","update_available":false})"});
        b.dialog->onStart();
        QTRY_COMPARE(b.state(), int(FirmwareUpdateDialog::Done));
        QCOMPARE(b.status(), QStringLiteral("Already up to date.\nVersion: Not installed"));

        SocBench c;
        QVERIFY(c.setUp(FirmwareUpdateDialog::TransmitterSocV2));
        // A proper object with ok set to false is an answer and ends the check at once. It brings
        // no text of its own, so the general message is shown.
        c.rig.transmitter.setReply("SOC_OTA_CHECK", QList<QByteArray>{R"(SOC_OTA_CHECK: {"ok":false})"});
        c.dialog->onStart();
        QTRY_COMPARE(c.state(), int(FirmwareUpdateDialog::Error));
        QCOMPARE(c.status(), QStringLiteral("Error: Could not check for updates."));
    }

    void ota_ignoresLinesThatAreNotJsonAndResends()
    {
        SocBench b;
        QVERIFY(b.setUp(FirmwareUpdateDialog::TransmitterSocV2));
        b.rig.transmitter.setReply("SOC_OTA_CHECK", QList<QByteArray>{"SOC_OTA_CHECK: {broken"});
        b.dialog->onStart();
        QVERIFY(b.rig.transmitter.waitForLine("SOC_OTA_CHECK"));
        QTest::qWait(50);
        // The broken reply counts as no answer: the check goes on, with its resends and its limit
        // of 480 ticks.
        QCOMPARE(b.state(), int(FirmwareUpdateDialog::OtaChecking));
        b.tick(6);
        QTRY_COMPARE(b.sent("SOC_OTA_CHECK"), 2);
        b.tick(480 - 6 + 1);
        QCOMPARE(b.status(), QStringLiteral("Error: Could not reach the device.\nMake sure the transmitter is connected."));
    }

    void ota_statusRepliesAndCancel()
    {
        SocBench b;
        QVERIFY(b.setUp(FirmwareUpdateDialog::TransmitterSocV2));
        ModalAnswerer answerer;
        QVERIFY(b.runToOtaUpdating(answerer, kUpdateAvailable));
        QVERIFY(b.rig.transmitter.waitForLine("SOC_OTA_START"));
        QCOMPARE(b.startButton()->text(), QStringLiteral("Cancel"));
        QVERIFY(b.startButton()->isEnabled());
        QCOMPARE(b.progress(), 0);
        // The status is asked for on every second tick, so one tick sends nothing and the next one
        // sends the line.
        b.tick(1);
        QTest::qWait(30);
        QCOMPARE(b.sent("SOC_OTA_STATUS"), 0);
        b.tick(1);
        QVERIFY(b.rig.transmitter.waitForLine("SOC_OTA_STATUS"));

        struct Step { QByteArray reply; int progress; QString status; };
        // The bar does not go back: after 40, a percent of 0 or -3 leaves it there, and 70 moves
        // it on. A state the dialog has no words for, such as "verifying", is shown as
        // downloading.
        const QList<Step> steps{
            {R"(SOC_OTA_STATUS: {"state":"downloading","percent":40})", 40, QStringLiteral("Downloading update\u2026")},
            {R"(SOC_OTA_STATUS: {"state":"downloading","percent":0})", 40, QStringLiteral("Downloading update\u2026")},
            {R"(SOC_OTA_STATUS: {"state":"installing","percent":-3})", 40, QStringLiteral("Installing update\u2026")},
            {R"(SOC_OTA_STATUS: {"state":"verifying","percent":70})", 70, QStringLiteral("Downloading update\u2026")},
        };
        for (const Step &step : steps) {
            // The first two steps have the same text, so waiting for that text would pass before
            // the second reply had been handled. The marker shows when the label is really written
            // again.
            b.setStatusMarker();
            QVERIFY(b.say(step.reply));
            QTRY_VERIFY(b.status() != QStringLiteral("marker"));
            QCOMPARE(b.status(), step.status);
            QCOMPARE(b.progress(), step.progress);
        }
        // A start reply that went well is no news.
        b.setStatusMarker();
        QVERIFY(b.say(R"(SOC_OTA_START: {"ok":true})"));
        QTest::qWait(50);
        QCOMPARE(b.status(), QStringLiteral("marker"));
        QCOMPARE(b.state(), int(FirmwareUpdateDialog::OtaUpdating));
        b.startButton()->click();
        QCOMPARE(b.status(), QStringLiteral("Cancelling update..."));
        QVERIFY(!b.startButton()->isEnabled());
        QVERIFY(b.rig.transmitter.waitForLine("SOC_OTA_CANCEL"));
        // Cancel is a request. The dialog stays in the updating state, with the button disabled,
        // until the chip confirms; the reply below is what brings it back to idle.
        QCOMPARE(b.state(), int(FirmwareUpdateDialog::OtaUpdating));
        QVERIFY(b.say(R"(SOC_OTA_STATUS: {"state":"cancelled"})"));
        QTRY_COMPARE(b.state(), int(FirmwareUpdateDialog::Idle));
        QCOMPARE(b.status(), QStringLiteral("Update cancelled."));
        QCOMPARE(b.detail(), QString());
        QCOMPARE(b.startButton()->text(), QStringLiteral("Check for Updates"));
        QVERIFY(b.startButton()->isEnabled());
        // The cancelled reply has no percent, and the bar keeps its last value.
        QCOMPARE(b.progress(), 70);
        QVERIFY(!b.dialog->pollTimer()->isActive());
    }

    void ota_endings_data()
    {
        QTest::addColumn<QByteArray>("reply");
        // 0 means that no question is expected for this ending; otherwise the value is the button
        // to press in the restart question.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("reboots");
        QTest::newRow("success, restart now")
            << QByteArray(R"(SOC_OTA_STATUS: {"state":"success","percent":100})") << int(QMessageBox::Yes)
            << QStringLiteral("Update installed. The transmitter is restarting...") << 1;
        QTest::newRow("success, later")
            << QByteArray(R"(SOC_OTA_STATUS: {"state":"success"})") << int(QMessageBox::No)
            << QStringLiteral("Update installed.\nRestart the transmitter to apply it.") << 0;
        QTest::newRow("failed with message")
            << QByteArray(R"(SOC_OTA_STATUS: {"state":"failed","message":"Signature mismatch"})") << 0
            << QStringLiteral("Error: Signature mismatch") << 0;
        QTest::newRow("failed without message")
            << QByteArray(R"(SOC_OTA_STATUS: {"state":"failed"})") << 0 << QStringLiteral("Error: The update failed.") << 0;
        QTest::newRow("start refused")
            << QByteArray(R"(SOC_OTA_START: {"ok":false,"error":"Busy"})") << 0 << QStringLiteral("Error: Busy") << 0;
        QTest::newRow("start refused without text")
            << QByteArray(R"(SOC_OTA_START: {"ok":false})") << 0 << QStringLiteral("Error: Could not start the update.") << 0;
    }

    void ota_endings()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, answer);
        QFETCH(QString, status);
        QFETCH(int, reboots);
        SocBench b;
        QVERIFY(b.setUp(FirmwareUpdateDialog::TransmitterSocV2));
        ModalAnswerer answerer;
        QVERIFY(b.runToOtaUpdating(answerer, kUpdateAvailable));
        QVERIFY(b.rig.transmitter.waitForLine("SOC_OTA_START"));
        // Keeps the real timer from sending more status requests, which would disturb the line
        // count taken below.
        b.dialog->pollTimer()->stop();
        if (answer)
            answerer.answer(QMessageBox::StandardButton(answer));
        QVERIFY(b.say(reply));
        QTRY_VERIFY(b.state() == int(FirmwareUpdateDialog::Done) || b.state() == int(FirmwareUpdateDialog::Error));
        QCOMPARE(b.status(), status);
        if (answer)
            QCOMPARE(answerer.last().title, QStringLiteral("Update Installed"));
        QTest::qWait(50);
        const int before = b.rig.transmitter.linesReceived().size();
        QCOMPARE(b.sent("SOC_OTA_REBOOT"), reboots);
        // Four ticks would send two status requests if the update still counted as running. An
        // ended update has to stay quiet, also when the user chose to restart later.
        b.tick(4);
        QTest::qWait(50);
        QCOMPARE(b.rig.transmitter.linesReceived().size(), before);
    }
};

CADREL_TEST_MAIN(TestFirmwareSocPaths)
#include "tst_firmwaresocpaths.moc"
