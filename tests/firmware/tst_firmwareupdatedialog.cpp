// The firmware update dialog's UF2 path, against a scripted RP2040 board, a boot drive the
// test mounts, and a release host on loopback.
#include "../core/controllerrig.h"
#include "cadrelui/messagebox.h"
#include "core/releaseaddresses.h"
#include "fakereleaseserver.h"
#include "fakerp2040device.h"
#include "fakeuf2bootdrive.h"
#include "firmware/firmwareupdatedialog.h"
#include "modalanswerer.h"
#include "testmain.h"
#include "uf2fixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocument>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QtEndian>

#include <memory>

using cadreltest::ControllerRig;
using cadreltest::FakeReleaseServer;
using cadreltest::FakeRp2040Device;
using cadreltest::FakeUf2BootDrive;
using cadreltest::ModalAnswerer;
using rigvane::FirmwareUpdateDialog;

namespace {

QByteArray fixtureImage()
{
    return cadreltest::uf2FixtureImage();
}

// The server finds its files by path, so the host of a release address is dropped and the rest is
// used as it stands.
QString pathOf(const QString &url)
{
    return QUrl(url).path();
}

// One dialog with its devices: the transmitter's MCU on the rig's scripted transmitter, or
// the receiver as a scripted RP2040 board on the console port.
struct Uf2Bench
{
    ControllerRig rig;
    FakeUf2BootDrive drive;
    FakeReleaseServer server;
    // The board keeps the addresses of the rig's ports and of the drive, so it has to be declared
    // after both. The dialog comes last and is destroyed first, before the controller it uses.
    FakeRp2040Device board{&rig.ports, &drive};
    std::unique_ptr<FirmwareUpdateDialog> dialog;

    bool setUp(int target, const QByteArray &published = "1.5.0\n")
    {
        if (!server.start())
            return false;
        // Files for both devices are served whatever the target is. A test that needs a bad file
        // calls setFile again for that path after setUp.
        server.setFile(pathOf(rigvane::receiverVersionUrl()), published);
        server.setFile(pathOf(rigvane::transmitterVersionUrl()), published);
        server.setFile(pathOf(rigvane::receiverFirmwareUrl()), fixtureImage());
        server.setFile(pathOf(rigvane::transmitterFirmwareUrl()), fixtureImage());
        if (target == FirmwareUpdateDialog::Receiver) {
            if (!board.plugIn() || !rig.controller->connectReceiver(board.portName(), 115200))
                return false;
        } else {
            // 1.0.0 differs from the default published version, so the question opens unless a
            // test scripts another reply.
            rig.transmitter.setReply("VER", QList<QByteArray>{"VEQ: 1.0.0"});
            if (!rig.connectTransmitter())
                return false;
        }
        dialog = std::make_unique<FirmwareUpdateDialog>(rig.controller.get(), target);
        return true;
    }

    QString status() const { return label("statusLabel"); }
    QString detail() const { return label("detailLabel"); }
    QString label(const char *name) const
    {
        return dialog->findChild<QLabel *>(QLatin1String(name))->text();
    }
    QProgressBar *progress() const { return dialog->findChild<QProgressBar *>(); }
    QPushButton *startButton() const { return dialog->findChild<QPushButton *>(QStringLiteral("startBtn")); }
    // The poll timer is the test's from here: ticks come from tick() alone.
    void holdTimer() { dialog->pollTimer()->stop(); }
    // Does not stop the timer, so call holdTimer first, and again after a step in which the dialog
    // may have started it; otherwise real ticks mix with the counted ones.
    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            dialog->onPollTimer();
    }
    int sent(const QByteArray &line) const { return rig.linesReceived(line); }

    // The transmitter path up to the boot drive wait: version, question answered Yes, download.
    bool runToDriveWait(ModalAnswerer &answerer)
    {
        // Queued before the start, as the question opens during the wait below. By the time the
        // drive wait is reached the image has been fetched and checked and DFU has been sent.
        answerer.answer(QMessageBox::Yes);
        dialog->onStart();
        return QTest::qWaitFor([&] { return dialog->state() == FirmwareUpdateDialog::WaitingForDrive; }, 5000);
    }
};

void putWord(QByteArray &image, int offset, quint32 value)
{
    qToLittleEndian(value, image.data() + offset);
}

} // namespace

// Follows an update from the version question to the verified restart: VER, the published version,
// the user's answer, the image download, DFU, the copy onto the boot drive, the port's return and
// VER once more. One test lets the whole run go by real time; most of the waits are then tried
// alone, with the timer held and ticks given by hand, to find the exact tick at which the dialog
// gives up. Refused images and failed downloads have to end before DFU, while the device still
// runs its old firmware.
class TestFirmwareUpdateDialog : public QObject
{
    Q_OBJECT

private slots:
    void receiver_wholeRunInstallsTheImageAndReconnectsUnderTheNewName()
    {
        Uf2Bench b;
        b.board.setVersionLine("VEQ: 1.4.0");
        b.board.setVersionLineAfterUpdate("VEQ: 1.5.0");
        QVERIFY(b.setUp(FirmwareUpdateDialog::Receiver));
        // Kept because the board comes back under another name, and the dialog has to find it by
        // something other than that name.
        const QString oldName = b.board.portName();
        QList<int> values;
        QObject::connect(b.progress(), &QProgressBar::valueChanged, [&](int v) { values.append(v); });
        ModalAnswerer answerer;
        answerer.answer(QMessageBox::Yes);
        b.dialog->onStart();
        // The timer is not held in this test, so the resets and waits take real time; hence the
        // long limit.
        QTRY_COMPARE_WITH_TIMEOUT(int(b.dialog->state()), int(FirmwareUpdateDialog::Done), 20000);

        QCOMPARE(b.status(), QStringLiteral("Updated successfully!\nVersion: 1.5.0"));
        QCOMPARE(answerer.last().title, QStringLiteral("Update Available"));
        QCOMPARE(answerer.last().text,
                 QStringLiteral("A new version is available.\n\nCurrent: 1.4.0\nLatest:  1.5.0\n\n"
                                "Do you want to update now?"));
        QCOMPARE(b.board.installedImage(), fixtureImage());
        QVERIFY(b.board.portName() != oldName);
        QCOMPARE(b.dialog->portName(), b.board.portName());
        QCOMPARE(b.rig.controller->receiverPortName(), b.board.portName());
        QCOMPARE(b.board.dfuCount(), 1);
        // The download's own steps lie between 25 and 50; the rest come in this order.
        QList<int> outside;
        for (int v : values) {
            if (v <= 25 || v >= 50)
                outside.append(v);
            else
                QVERIFY(!outside.isEmpty() && outside.last() == 25);
        }
        // The bar signals a value only when it changes, so the list also shows that the dialog
        // does not jump back and climb again.
        QCOMPARE(outside, (QList<int>{5, 10, 15, 20, 25, 50, 55, 60, 70, 85, 90, 95, 100}));
        QVERIFY(b.startButton()->isHidden());
        QCOMPARE(b.dialog->findChild<QPushButton *>(QStringLiteral("closeBtn"))->text(), QStringLiteral("Done"));
    }

    void versionCompare_data()
    {
        QTest::addColumn<QByteArray>("published");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("status");
        QTest::newRow("same text after trimming")
            << QByteArray("1.4.0\n") << false << QStringLiteral("Already up to date.\nVersion: 1.4.0");
        // 1.3.9 is older than 1.4.0 and is still offered: the versions are compared as text, for
        // equal or different, with no order between them.
        QTest::newRow("older release still offered, No")
            << QByteArray("1.3.9") << true << QStringLiteral("Update canceled. You can check again anytime.");
    }

    void versionCompare()
    {
        QFETCH(QByteArray, published);
        QFETCH(bool, asked);
        QFETCH(QString, status);
        Uf2Bench b;
        QVERIFY(b.setUp(FirmwareUpdateDialog::Transmitter, published));
        // Replaces the 1.0.0 that setUp scripted, before the dialog asks for it.
        b.rig.transmitter.setReply("VER", QList<QByteArray>{"VEQ: 1.4.0"});
        ModalAnswerer answerer;
        if (asked)
            answerer.answer(QMessageBox::No);
        b.dialog->onStart();
        QTRY_COMPARE(int(b.dialog->state()), int(FirmwareUpdateDialog::Done));
        QCOMPARE(b.status(), status);
        QCOMPARE(answerer.seen().size(), asked ? 1 : 0);
        QCOMPARE(b.detail(), QStringLiteral("Current: 1.4.0\nLatest:  %1").arg(QString::fromLatin1(published).trimmed()));
        QCOMPARE(b.progress()->value(), 100);
        QCOMPARE(b.sent("DFU"), 0);
        // The version file alone was fetched. The image is not requested before the user has said
        // Yes.
        QCOMPARE(b.server.requests().size(), 1);
    }

    void versionCheck_ignoresOtherLinesResendsAndGivesUp()
    {
        Uf2Bench b;
        QVERIFY(b.setUp(FirmwareUpdateDialog::Transmitter));
        // One VER gets three answers, each just short of a version line: a letter in front, two
        // numbers, a lower-case prefix.
        b.rig.transmitter.setReply("VER", QList<QByteArray>{"v1.4.0", "1.4", "veq: 1.4.0"});
        b.dialog->onStart();
        b.holdTimer();
        QVERIFY(b.rig.transmitter.waitForLine("VER"));
        QTest::qWait(100);   // the three unusable answers arrive and are ignored
        QCOMPARE(int(b.dialog->state()), int(FirmwareUpdateDialog::CheckingVersion));
        const int resendTicks[] = {6, 12, 18};
        int expected = 1;
        // The start sends the first VER, and ticks 6, 12 and 18 each add one, so four have gone
        // out by tick 20. The count is compared after each tick to catch a resend at the wrong
        // one. Tick 21, after the loop, gives up.
        for (int tick = 1; tick <= 20; ++tick) {
            b.tick();
            if (std::find(std::begin(resendTicks), std::end(resendTicks), tick) != std::end(resendTicks))
                ++expected;
            QTRY_COMPARE(b.sent("VER"), expected);
        }
        QCOMPARE(int(b.dialog->state()), int(FirmwareUpdateDialog::CheckingVersion));
        b.tick();
        QCOMPARE(int(b.dialog->state()), int(FirmwareUpdateDialog::Error));
        QCOMPARE(b.status(), QStringLiteral("Error: Could not reach the VEQ Transmitter.\nMake sure it is connected."));
        QCOMPARE(b.detail(), QStringLiteral("Please close this dialog and try again."));
        QCOMPARE(b.startButton()->text(), QStringLiteral("Retry"));
        QVERIFY(b.startButton()->isEnabled());
    }

    void deviceTextIsShownLiterally()
    {
        Uf2Bench b;
        b.board.setVersionLine("VEQ: <b>1.4.0</b>");
        // After the prefix the rest of the device's line is taken as it is, so tags can reach the
        // dialog from the device as well as from the server. The two texts differ, so the question
        // opens and its box can be checked too.
        QVERIFY(b.setUp(FirmwareUpdateDialog::Receiver, "<i>1.5.0</i>"));
        ModalAnswerer answerer;
        answerer.when<cadrel::MessageBox>([](cadrel::MessageBox *box) {
            QCOMPARE(box->textFormat(), Qt::PlainText);
            box->button(QMessageBox::No)->click();
        });
        b.dialog->onStart();
        QTRY_COMPARE(int(b.dialog->state()), int(FirmwareUpdateDialog::Done));
        QCOMPARE(b.detail(), QStringLiteral("Current: <b>1.4.0</b>\nLatest:  <i>1.5.0</i>"));
        for (const char *name : {"statusLabel", "detailLabel"})
            QCOMPARE(b.dialog->findChild<QLabel *>(QLatin1String(name))->textFormat(), Qt::PlainText);
    }

    // The steps tell what to do on this machine: a place this build has and the button the
    // dialog really shows.
    void instructions_nameWhatThisBuildShows_data()
    {
        QTest::addColumn<int>("target");
        QTest::newRow("receiver") << int(FirmwareUpdateDialog::Receiver);
        QTest::newRow("transmitter MCU") << int(FirmwareUpdateDialog::Transmitter);
        QTest::newRow("transmitter SoC") << int(FirmwareUpdateDialog::TransmitterSoc);
        QTest::newRow("transmitter SoC V2") << int(FirmwareUpdateDialog::TransmitterSocV2);
    }
    void instructions_nameWhatThisBuildShows()
    {
        QFETCH(int, target);
        // No device is connected and no server runs; the instructions have to be right as soon as
        // the dialog is made.
        ControllerRig rig;
        FirmwareUpdateDialog dialog(rig.controller.get(), FirmwareUpdateDialog::Target(target));
        QTextDocument steps;
        // The label holds rich text. Turning it into plain text lets the phrases below be found
        // even where tags divide them.
        steps.setHtml(dialog.findChild<QLabel *>(QStringLiteral("instructionsLabel"))->text());
        const QString text = steps.toPlainText() + QLatin1Char('\n')
            + dialog.findChild<QLabel *>(QStringLiteral("statusLabel"))->text();
        QVERIFY2(!text.contains(QStringLiteral("Device Manager")), qPrintable(text));
        // Read from the button itself, so that renaming the button without changing the
        // instructions fails the test.
        const QString start = dialog.findChild<QPushButton *>(QStringLiteral("startBtn"))->text();
        QCOMPARE(start, QStringLiteral("Check for Updates"));
        QVERIFY2(text.contains(QStringLiteral("Press %1 below").arg(start)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("then press %1.").arg(start)), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("Start below")) && !text.contains(QStringLiteral("press Start")),
                 qPrintable(text));
    }

    void start_withoutTheLinkFails()
    {
        Uf2Bench b;
        QVERIFY(b.setUp(FirmwareUpdateDialog::Receiver));
        // The link goes away after the dialog was made, so the start has to look at the connection
        // as it is now. It fails within onStart, which is why the status is compared without
        // waiting.
        b.rig.controller->disconnectReceiver();
        b.dialog->onStart();
        QCOMPARE(b.status(), QStringLiteral("Error: VEQ Receiver is not connected."));
        QVERIFY(!b.dialog->pollTimer()->isActive());
    }

    void driveWait_countsSecondsThenGivesUp()
    {
        Uf2Bench b;
        QVERIFY(b.setUp(FirmwareUpdateDialog::Transmitter));
        ModalAnswerer answerer;
        QVERIFY(b.runToDriveWait(answerer));
        b.holdTimer();
        // When the wait for the drive begins, DFU has gone out and the link is already closed,
        // since the board leaves its port to come back as a drive.
        QCOMPARE(b.sent("DFU"), 1);
        QVERIFY(!b.rig.controller->isSerialConnected());
        QCOMPARE(b.progress()->value(), 60);
        // A tick counts as half a second and the status shows whole seconds, rounded down: tick 1
        // gives 0, ticks 2 and 3 give 1, tick 6 gives 3.
        const QStringList seconds{"0", "1", "1", "2", "2", "3"};
        for (const QString &s : seconds) {
            b.tick();
            QCOMPARE(b.status(), QStringLiteral("Preparing device for update... (%1s)").arg(s));
        }
        // These make 30 ticks in all, the last at which the dialog still waits; tick 31 gives up.
        b.tick(24);
        QCOMPARE(int(b.dialog->state()), int(FirmwareUpdateDialog::WaitingForDrive));
        b.tick();
        QCOMPARE(b.status(), QStringLiteral("Error: Could not connect to device for update.\nPlease "
                                            "disconnect and reconnect, then try again."));
    }

    void restart_mountedDriveNeverTimesOutThenFortyTicks()
    {
        Uf2Bench b;
        QVERIFY(b.setUp(FirmwareUpdateDialog::Transmitter));
        ModalAnswerer answerer;
        QVERIFY(b.runToDriveWait(answerer));
        b.holdTimer();
        b.rig.unplugTransmitter();
        // The label is in lower case, so this also shows that the drive is found whatever the case
        // of its name.
        b.drive.mount(QStringLiteral("rpi-rp2"));
        // A single tick finds the drive, writes the image and moves on to the restart, so the file
        // can be read right after it.
        b.tick();
        QCOMPARE(int(b.dialog->state()), int(FirmwareUpdateDialog::Restarting));
        QCOMPARE(b.detail(), QStringLiteral("Device ready"));
        QFile written(QDir(b.drive.folder()).filePath(QStringLiteral("firmware.uf2")));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), fixtureImage());
        b.holdTimer();
        // 100 ticks are well over the restart limit of 40. While the drive is mounted the board is
        // still taking the image, so these ticks must not count.
        b.tick(100);
        QCOMPARE(int(b.dialog->state()), int(FirmwareUpdateDialog::Restarting));
        QCOMPARE(b.status(), QStringLiteral("Installing update, please wait..."));
        b.drive.unmount();
        // Counting starts once the drive is gone: 40 ticks are allowed and the next one gives up.
        b.tick(40);
        QCOMPARE(int(b.dialog->state()), int(FirmwareUpdateDialog::Restarting));
        QCOMPARE(b.status(), QStringLiteral("Device restarting..."));
        b.tick();
        QCOMPARE(b.status(), QStringLiteral("Error: Device is taking longer than expected to restart.\n"
                                            "The update may have completed. Please reconnect and check."));
    }

    void reconnect_failsAfterTenTicksThenRetryChecksNormally()
    {
        Uf2Bench b;
        QVERIFY(b.setUp(FirmwareUpdateDialog::Transmitter));
        ModalAnswerer answerer;
        QVERIFY(b.runToDriveWait(answerer));
        b.holdTimer();
        // Read while the transmitter is still plugged in, to list a port under the same name
        // later.
        const QString name = b.rig.transmitter.portName();
        b.rig.unplugTransmitter();
        b.drive.mount();
        b.tick();
        b.holdTimer();
        b.drive.unmount();
        // Listed again under its name, but it cannot be opened.
        b.rig.ports.addPort(name, QStringLiteral("VEQ Transmitter"));
        b.tick();
        QCOMPARE(b.status(), QStringLiteral("Device found. Starting up..."));
        // The timer rests while the board starts up. The next status comes after a real delay, so
        // it is waited for and not reached by ticks.
        QVERIFY(!b.dialog->pollTimer()->isActive());
        QTRY_COMPARE_WITH_TIMEOUT(b.status(), QStringLiteral("Reconnecting to VEQ Transmitter..."), 4000);
        b.holdTimer();
        // Ten attempts to open the port may fail; the eleventh tick ends in the error.
        b.tick(10);
        QCOMPARE(int(b.dialog->state()), int(FirmwareUpdateDialog::Restarting));
        b.tick();
        QCOMPARE(b.status(), QStringLiteral("Error: Could not reconnect to verify the update.\nPlease "
                                            "reconnect and check manually."));

        // The entry that cannot be opened has to go before the rig connects a working transmitter
        // again.
        b.rig.ports.removePort(name);
        QVERIFY(b.rig.connectTransmitter());
        // Forgets the VER lines of the first run, so the count below starts from nothing.
        b.rig.transmitter.clearEvents();
        b.rig.transmitter.setSilent(true);
        // The failed run was verifying an update. Retry has to drop that and its tick counts: it
        // starts a normal version check, which resends after six ticks and does not give up at
        // once.
        b.startButton()->click();
        b.holdTimer();
        QCOMPARE(int(b.dialog->state()), int(FirmwareUpdateDialog::CheckingVersion));
        QVERIFY(b.rig.transmitter.waitForLine("VER"));
        b.tick(6);
        QTRY_COMPARE(b.sent("VER"), 2);
        QCOMPARE(int(b.dialog->state()), int(FirmwareUpdateDialog::CheckingVersion));
    }

    void refusedImages_data()
    {
        QTest::addColumn<QByteArray>("image");
        const QByteArray good = fixtureImage();
        QByteArray magic = good;
        // 512 + 508 is the last word of block 1, the end magic of the middle block.
        putWord(magic, 512 + 508, 0);
        QTest::newRow("bad magic") << magic;
        QByteArray count = good;
        // Block 0 now claims two blocks while the others still say three, and the file holds
        // three.
        putWord(count, 24, 2);
        QTest::newRow("wrong block count") << count;
        QByteArray family = good;
        putWord(family, 28, 0x68ED2B88);
        QTest::newRow("wrong family") << family;
        QTest::newRow("size not a multiple of 512") << good.left(700);
        QTest::newRow("empty") << QByteArray();
    }

    void refusedImages()
    {
        QFETCH(QByteArray, image);
        Uf2Bench b;
        QVERIFY(b.setUp(FirmwareUpdateDialog::Transmitter));
        b.server.setFile(pathOf(rigvane::transmitterFirmwareUrl()), image);
        ModalAnswerer answerer;
        answerer.answer(QMessageBox::Yes);
        b.dialog->onStart();
        QTRY_COMPARE(int(b.dialog->state()), int(FirmwareUpdateDialog::Error));
        QCOMPARE(b.status(), QStringLiteral("Error: The downloaded update is not a valid firmware image."));
        QTest::qWait(50);
        // Refusing the image has to come before DFU. Once in boot mode the device would have
        // dropped its link and be waiting for an image that is not coming.
        QCOMPARE(b.sent("DFU"), 0);
        QVERIFY(b.rig.controller->isSerialConnected());
        QVERIFY(QDir(b.drive.folder()).isEmpty());
    }

    void releaseFaults_data()
    {
        QTest::addColumn<bool>("versionFile");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("declared");
        QTest::addColumn<QString>("message");
        const QString check = QStringLiteral("Error: Could not check for updates.\nPlease check your internet connection.");
        const QString download = QStringLiteral("Error: Could not download the update.\nPlease check your internet connection.");
        QTest::newRow("version file missing") << true << 404 << QByteArray("gone") << qint64(-1) << check;
        // The server answers with 200 and a body of digits, so it is the size that makes the
        // dialog refuse it.
        QTest::newRow("version file of 70 KiB") << true << 200 << QByteArray(70 * 1024, '1') << qint64(-1) << check;
        QTest::newRow("image missing") << false << 404 << QByteArray() << qint64(-1) << download;
        // The body is a good image of 1536 bytes; the announced length is what makes the download
        // fail.
        QTest::newRow("image announced at 40 MiB")
            << false << 200 << fixtureImage() << qint64(40) * 1024 * 1024 << download;
    }

    void releaseFaults()
    {
        QFETCH(bool, versionFile);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(qint64, declared);
        QFETCH(QString, message);
        Uf2Bench b;
        QVERIFY(b.setUp(FirmwareUpdateDialog::Transmitter));
        const QString url = versionFile ? rigvane::transmitterVersionUrl() : rigvane::transmitterFirmwareUrl();
        b.server.setFile(pathOf(url), FakeReleaseServer::File{body, status, declared});
        ModalAnswerer answerer;
        // A faulty version file ends the run before the question, so an answer is queued only when
        // the image is at fault.
        if (!versionFile)
            answerer.answer(QMessageBox::Yes);
        b.dialog->onStart();
        QTRY_COMPARE(int(b.dialog->state()), int(FirmwareUpdateDialog::Error));
        QCOMPARE(b.status(), message);
        QCOMPARE(b.sent("DFU"), 0);
    }

    void closingWhileDownloading_installsNothing()
    {
        Uf2Bench b;
        QVERIFY(b.setUp(FirmwareUpdateDialog::Transmitter));
        // Announces 1536 bytes but sends 600, which keeps the download open so that the dialog can
        // be closed in the middle of it.
        b.server.setFile(pathOf(rigvane::transmitterFirmwareUrl()),
                         FakeReleaseServer::File{fixtureImage().left(600), 200, 1536});
        ModalAnswerer answerer;
        answerer.answer(QMessageBox::Yes);
        b.dialog->onStart();
        QTRY_COMPARE(int(b.dialog->state()), int(FirmwareUpdateDialog::Downloading));
        QTRY_VERIFY(b.server.requests().contains(pathOf(rigvane::transmitterFirmwareUrl())));
        QTest::qWait(50);
        b.dialog->reject();
        // Destroys the dialog with the reply still pending. The wait after it gives a late
        // callback or a stray DFU time to show.
        b.dialog.reset();
        QTest::qWait(100);
        QCOMPARE(b.sent("DFU"), 0);
        QVERIFY(b.rig.controller->isSerialConnected());
        QVERIFY(QDir(b.drive.folder()).isEmpty());
    }

    void receiverCard_listsConnectsAndClosesWhatItOpened()
    {
        ControllerRig rig;
        FakeUf2BootDrive drive;
        FakeRp2040Device board{&rig.ports, &drive};
        auto dialog = std::make_unique<FirmwareUpdateDialog>(rig.controller.get(), FirmwareUpdateDialog::Receiver);
        // These pointers belong to the dialog and must not be used after the reset at the end.
        auto *picker = dialog->findChild<QComboBox *>();
        auto *hint = dialog->findChild<QLabel *>(QStringLiteral("receiverHint"));
        auto *connectButton = dialog->findChild<QPushButton *>(QStringLiteral("receiverConnectBtn"));
        QCOMPARE(picker->currentText(), QStringLiteral("No serial ports detected"));
        QVERIFY(!picker->isEnabled());
        QCOMPARE(hint->text(), QStringLiteral("Plug the receiver into USB, then press Refresh."));
        // The button can be pressed although there is nothing to choose; the dialog answers with a
        // hint in the error colour and does not try to connect.
        connectButton->click();
        QCOMPARE(hint->text(), QStringLiteral("Select a serial port first."));
        QVERIFY(hint->styleSheet().contains(QLatin1String("#E5262B")));

        QVERIFY(board.plugIn());
        // Plugging in does not fill the list by itself here, so the refresh is called as its
        // button would.
        dialog->onReceiverRefreshPorts();
        QCOMPARE(picker->currentText(), board.portName() + QStringLiteral(" - Arduino Nano RP2040 Connect"));
        QVERIFY(picker->isEnabled());
        connectButton->click();
        QVERIFY(rig.controller->isReceiverConnected());
        // The dialog remembers that it opened this port itself, and so closes it when it goes,
        // which the last check confirms.
        QVERIFY(dialog->openedReceiverPort());
        QCOMPARE(connectButton->text(), QStringLiteral("Disconnect"));
        QCOMPARE(hint->text(), QStringLiteral("Connected on %1").arg(board.portName()));
        dialog.reset();
        QVERIFY(!rig.controller->isReceiverConnected());
    }
};

CADREL_TEST_MAIN(TestFirmwareUpdateDialog)
#include "tst_firmwareupdatedialog.moc"
