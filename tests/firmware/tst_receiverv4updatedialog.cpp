// The receiver V4 update dialog against an emulated STM32 bootloader on a pty listed as a CP2102
// cable, release files on a loopback host and questions answered by the test.
#include "../core/controllerrig.h"
#include "cadrelui/messagebox.h"
#include "core/releaseaddresses.h"
#include "fakereceiverconsole.h"
#include "fakereleaseserver.h"
#include "firmware/receiverv4updatedialog.h"
#include "freeport.h"
#include "modalanswerer.h"
#include "receiverv4images.h"
#include "stm32bootloaderpeer.h"
#include "testmain.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QtEndian>

#include <memory>

using cadreltest::ControllerRig;
using cadreltest::FakeReleaseServer;
using cadreltest::ModalAnswerer;
using cadreltest::Stm32BootloaderPeer;
using rigvane::ReceiverV4UpdateDialog;

namespace {

// Leaves only the path of a release address. The fake server files its content under that path,
// and each recorded request begins with it, followed by the query.
QString pathOf(const QString &url)
{
    return QUrl(url).path();
}

// A vendor of 0 together with an empty manufacturer leaves the dialog only the description to
// recognise a cable by, which the port list test relies on.
rigvane::SerialPortInfo cable(const QString &portName, const QString &description, quint16 vendor,
                              const QString &manufacturer = QString())
{
    rigvane::SerialPortInfo port;
    port.portName = portName;
    port.description = description;
    port.manufacturer = manufacturer;
    port.vendorId = vendor;
    return port;
}

// One dialog on the bench: the board on a pty listed as a CP2102 cable, the release host on
// loopback with a published version and image.
struct V4Bench
{
    ControllerRig rig;
    FakeReleaseServer server;
    Stm32BootloaderPeer board;
    std::unique_ptr<ReceiverV4UpdateDialog> dialog;
    QTemporaryDir files;
    QString picked;

    // Whatever the test did, the dialog never sent the board a protection command.
    ~V4Bench()
    {
        // The dialog goes first, while the controller it was given, the board and the members its
        // file picker reads still exist. Only after that is the command record final, so a command
        // sent while the dialog shuts down is counted too.
        dialog.reset();
        if (!board.protectionCommands().isEmpty())
            QTest::qFail("a protection command reached the board", __FILE__, __LINE__);
    }

    // Publishes the three files an update needs: the version text, the image and the description
    // made from that same image. The published version and the one in the description are separate
    // arguments, so a test can let them differ. It must run before openDialog(), because the
    // release check starts with the dialog.
    bool startServer(const QByteArray &published = "v1.4.2\n", const QString &imageVersion = QStringLiteral("1.4.2"),
                     int imageSize = 600)
    {
        if (!server.start())
            return false;
        server.setFile(pathOf(rigvane::receiverV4VersionUrl()), published);
        const QByteArray firmware = cadreltest::receiverV4Firmware(imageSize);
        server.setFile(pathOf(rigvane::receiverV4FirmwareUrl()), firmware);
        server.setFile(pathOf(rigvane::receiverV4ManifestUrl()), cadreltest::receiverV4Description(firmware, imageVersion));
        return true;
    }

    // The pty has to be open before its name can be listed, and the port has to be listed before
    // openDialog() so that the dialog finds it without a Refresh.
    bool openBoard()
    {
        if (!board.open())
            return false;
        // The dialog's flasher keeps its real time-outs; a board ten times quicker than the
        // line stays well within them.
        board.setTimeDivisor(10);
        rig.ports.addPort(cable(board.portName(), QStringLiteral("CP2102 USB to UART Bridge Controller"), 0x10C4));
        return true;
    }

    // Opens the dialog and waits for its release check.
    bool openDialog()
    {
        // Expects the server and the ports to be in place already. The picker replaces the real
        // file chooser and reads `picked` at the moment of the click, so useFile() can change the
        // file between two clicks.
        dialog = std::make_unique<ReceiverV4UpdateDialog>(rig.controller.get());
        dialog->setFilePicker([this](QWidget *, const QString &, const QString &) { return picked; });
        // Any text other than the waiting one ends the wait, so a failed check also counts as
        // opened. Tests that need a certain release compare releaseText() themselves.
        return QTest::qWaitFor([this] { return releaseText() != QStringLiteral("checking…"); }, 5000);
    }

    bool setUp(const QByteArray &published = "v1.4.2\n")
    {
        return startServer(published) && openBoard() && openDialog();
    }

    // A local firmware with its description beside it.
    QString writeFile(const QString &name, const QByteArray &firmware, const QByteArray &description)
    {
        // Writes name.bin and, unless the description is null, name.json beside it. The test is
        // isNull() and not isEmpty(): QByteArray() leaves the description file out, while an empty
        // but non-null array would create an empty one. Both files are flushed and closed when
        // their QFile goes out of scope, so the returned path is ready to read.
        const QString path = files.filePath(name + QStringLiteral(".bin"));
        QFile bin(path);
        bin.open(QIODevice::WriteOnly);
        bin.write(firmware);
        if (!description.isNull()) {
            QFile json(files.filePath(name + QStringLiteral(".json")));
            json.open(QIODevice::WriteOnly);
            json.write(description);
        }
        return path;
    }

    // Finds a widget by its object name. The result is null when the dialog has no such widget,
    // and the accessors below use it unchecked, so the names here must be kept in step with the
    // dialog's.
    template <typename T>
    T *child(const char *name) const
    {
        return dialog->findChild<T *>(QLatin1String(name));
    }
    QString status() const { return child<QLabel>("statusLabel")->text(); }
    QString statusStyle() const { return child<QLabel>("statusLabel")->styleSheet(); }
    QString receiverText() const { return child<QLabel>("receiverValue")->text(); }
    QString releaseText() const { return child<QLabel>("releaseValue")->text(); }
    QComboBox *ports() const { return child<QComboBox>("portCombo"); }
    QPushButton *button(const char *name) const { return child<QPushButton>(name); }
    QStringList logLines() const
    {
        // Cuts the time stamp from each line: eight characters of time and two spaces make ten, so
        // "12:34:56  File refused" becomes "File refused". releaseCheck() verifies that layout on
        // the raw text.
        QStringList lines = child<QPlainTextEdit>("log")->toPlainText().split(QLatin1Char('\n'));
        for (QString &line : lines)
            line = line.mid(10);
        return lines;
    }
    // Asks isHidden() and not isVisible(), because most tests never show the dialog and a child of
    // an unshown window is not visible even when nothing has hidden it.
    bool powerCycleShown() const { return !child<QFrame>("powerCycle")->isHidden(); }
    // Succeeds at once when no job is running, so a caller that must know a job really started has
    // to check job() before waiting.
    bool waitIdle(int ms = 10000) const
    {
        return QTest::qWaitFor([this] { return dialog->job() == 0; }, ms);
    }

    // Checks for job 1 straight after the click, since a refused click leaves the job at 0 and
    // waitIdle() alone would pass. True means that the read has ended, not that the board
    // answered; receiverText() tells that.
    bool readBoard()
    {
        button("checkVersionBtn")->click();
        return dialog->job() == 1 && waitIdle();
    }
    // The pick is handled within the click, so the result can be read straight away, without
    // waiting.
    bool useFile(const QString &path)
    {
        picked = path;
        button("useFileBtn")->click();
        return dialog->imageLoaded();
    }
    // Picks a local firmware published with its description for this version.
    bool useFirmware(const QByteArray &firmware, const QString &version, const QString &name = QStringLiteral("fw"))
    {
        // With the default name this writes fw.bin and fw.json in the bench's temporary folder;
        // using the same name again overwrites both.
        return useFile(writeFile(name, firmware, cadreltest::receiverV4Description(firmware, version)));
    }
};

} // namespace

// Drives the dialog through its own buttons and reads the outcome from its labels, its log, the
// server's request list and the emulated board's flash. Each test builds its own V4Bench. The job
// number is 0 when idle, 1 while the receiver's version is read and 2 during an update, which
// includes the download.
class TestReceiverV4UpdateDialog : public QObject
{
    Q_OBJECT

private slots:
    void portList_prefersTheFirstCableAndKeepsTheChoiceAcrossRefresh()
    {
        V4Bench b;
        QVERIFY(b.startServer());
        // All three ports carry vendor 0, so a cable can be recognised only by its texts: the
        // second by its manufacturer, the third by a description in lower case. The plain port
        // comes first, so simply taking the first entry would fail the test.
        b.rig.ports.addPort(cable(QStringLiteral("/dev/ttyS0"), QString(), 0));
        b.rig.ports.addPort(cable(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("USB Serial"), 0,
                                  QStringLiteral("Silicon Labs")));
        b.rig.ports.addPort(cable(QStringLiteral("/dev/ttyUSB1"), QStringLiteral("cp2104 bridge"), 0));
        QVERIFY(b.openDialog());
        QComboBox *ports = b.ports();
        QCOMPARE(ports->count(), 3);
        QCOMPARE(ports->itemText(0), QStringLiteral("/dev/ttyS0"));
        QCOMPARE(ports->itemText(1), QStringLiteral("/dev/ttyUSB0 - USB Serial"));
        QCOMPARE(ports->currentData().toString(), QStringLiteral("/dev/ttyUSB0"));
        QVERIFY(ports->isEnabled());

        // Index 2 is /dev/ttyUSB1, a cable that is not the preferred one. A refresh that merely
        // applied the preference again would jump to /dev/ttyUSB0.
        ports->setCurrentIndex(2);
        b.button("refreshBtn")->click();
        QCOMPARE(ports->currentData().toString(), QStringLiteral("/dev/ttyUSB1"));
        // Gone from the list: back to the preferred cable.
        b.rig.ports.removePort(QStringLiteral("/dev/ttyUSB1"));
        b.button("refreshBtn")->click();
        QCOMPARE(ports->currentData().toString(), QStringLiteral("/dev/ttyUSB0"));
    }

    void portList_withoutPortsRefusesEveryJob()
    {
        V4Bench b;
        QVERIFY(b.startServer());
        QVERIFY(b.openDialog());
        QComboBox *ports = b.ports();
        // The single entry is the hint itself and not a port, which is why the list is disabled
        // while its count is still 1.
        QCOMPARE(ports->count(), 1);
        QCOMPARE(ports->itemText(0), QStringLiteral("No serial ports. Plug in the cable and press Refresh."));
        QVERIFY(!ports->isEnabled());
        for (const char *name : {"checkVersionBtn", "updateBtn"}) {
            b.button(name)->click();
            QCOMPARE(b.dialog->job(), 0);
            QCOMPARE(b.status(), QStringLiteral("Pick the cable's port first."));
            QVERIFY(b.statusStyle().contains(QStringLiteral("#C81F24")));
        }
        // The one request is the release check made on opening. A second one would mean that the
        // refused update had started to download.
        QVERIFY(b.server.requests().size() == 1);
    }

    // Two ports that are already in use get opposite treatment: the transmitter's link must
    // survive and the job is refused, while the receiver's console is closed to free its port for
    // the job.
    void port_transmitterRefusedAndReceiverConsoleClosed()
    {
        V4Bench b;
        QVERIFY(b.startServer());
        QVERIFY(b.rig.connectTransmitter());
        cadreltest::FakeReceiverConsole console;
        QVERIFY(console.open());
        b.rig.ports.addPort(cable(console.portName(), QStringLiteral("VEQ Receiver"), 0x2E8A));
        QVERIFY(b.rig.controller->connectReceiver(console.portName(), 115200));
        QVERIFY(b.openDialog());

        // Entries are looked up by their data, the bare port name, because the visible text may
        // have a description appended.
        b.ports()->setCurrentIndex(b.ports()->findData(b.rig.transmitter.portName()));
        b.button("checkVersionBtn")->click();
        QCOMPARE(b.dialog->job(), 0);
        QCOMPARE(b.status(), QStringLiteral("%1 is the VEQ transmitter's port. Pick the receiver cable's port.")
                                 .arg(b.rig.transmitter.portName()));
        QVERIFY(b.rig.controller->isSerialConnected());

        b.ports()->setCurrentIndex(b.ports()->findData(console.portName()));
        b.button("checkVersionBtn")->click();
        // Checked without waiting: the console has to be closed within the click, before the job
        // needs the port. The job then runs against a console that gives it no version, hence "no
        // reply".
        QVERIFY(!b.rig.controller->isReceiverConnected());
        QVERIFY(b.logLines().contains(QStringLiteral("Closed the receiver console on %1.").arg(console.portName())));
        QCOMPARE(b.dialog->job(), 1);
        QVERIFY(b.waitIdle());
        QCOMPARE(b.receiverText(), QStringLiteral("no reply"));
    }

    void releaseCheck_data()
    {
        QTest::addColumn<QByteArray>("published");
        QTest::addColumn<bool>("serverUp");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("logLine");
        // Only the first line counts, with its outer spaces and the leading v removed, so "
        // v1.4.2\nnotes\nmore\n" gives 1.4.2. An empty `published` means that the test registers
        // no version file at all. The last row's log text is only a beginning, because the reason
        // for the failure follows it.
        QTest::newRow("first line, v dropped") << QByteArray("  v1.4.2\nnotes\nmore\n") << true
                                               << QStringLiteral("1.4.2")
                                               << QStringLiteral("Latest release on GitHub: 1.4.2");
        QTest::newRow("not found") << QByteArray() << true << QStringLiteral("none published yet")
                                   << QStringLiteral("No V4 release is published on GitHub yet.");
        QTest::newRow("no server") << QByteArray() << false << QStringLiteral("can't reach GitHub")
                                   << QStringLiteral("Couldn't check the latest release: ");
    }

    void releaseCheck()
    {
        QFETCH(QByteArray, published);
        QFETCH(bool, serverUp);
        QFETCH(QString, label);
        QFETCH(QString, logLine);
        V4Bench b;
        QVERIFY(b.server.start());
        if (!published.isEmpty())
            b.server.setFile(pathOf(rigvane::receiverV4VersionUrl()), published);
        // Closing the server is combined with an address on a port just found free, so that
        // nothing answers there. The setting must be written before the dialog opens and starts
        // its check.
        if (!serverUp) {
            b.server.close();
            QSettings().setValue(QStringLiteral("releases/baseUrl"),
                                 QStringLiteral("http://127.0.0.1:%1/").arg(cadreltest::freeTcpPort()));
        }
        QVERIFY(b.openDialog());
        QCOMPARE(b.releaseText(), label);
        // The HUD note is always shown, whatever the release check found.
        QVERIFY(!b.child<QLabel>("hudHint")->isHidden());
        QCOMPARE(b.child<QLabel>("hudHint")->text(),
                 QStringLiteral("This version needs the new HUD for your goggles/VRX."));
        const QStringList log = b.logLines();
        QVERIFY2(std::any_of(log.begin(), log.end(), [&](const QString &l) { return l.startsWith(logLine); }),
                 qPrintable(log.join(QLatin1Char('|'))));
        // Each line is stamped with the time of day.
        const QString raw = b.child<QPlainTextEdit>("log")->toPlainText();
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d  \\S")).match(raw).hasMatch());
        // The query must end in a 13-digit number, the length of a present-day time in
        // milliseconds, which makes the address differ from one request to the next. In the row
        // without a server no request arrives and the loop has nothing to check.
        for (const QString &request : b.server.requests())
            QVERIFY2(QRegularExpression(QStringLiteral("\\?t=\\d{13}$")).match(request).hasMatch(),
                     qPrintable(request));
    }

    void reinstall_asksFirstThenDownloadsAndInstalls()
    {
        V4Bench b;
        QVERIFY(b.setUp());
        b.board.startInFirmware(QStringLiteral("1.4.2"));
        // Sets what the emulated board reports once the update has started its new firmware; the
        // dialog's closing text and receiver label are compared with it.
        b.board.setVersionAfterGo(QStringLiteral("1.4.2"));
        QVERIFY(b.readBoard());
        QCOMPARE(b.receiverText(), QStringLiteral("1.4.2"));
        QCOMPARE(b.status(), QStringLiteral("The receiver runs 1.4.2."));
        QCOMPARE(b.button("updateBtn")->text(), QStringLiteral("Reinstall"));

        ModalAnswerer answerer;
        // Declining must leave everything as it was: no job, and still only the one request from
        // opening the dialog.
        answerer.answer(QMessageBox::No);
        b.button("updateBtn")->click();
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.last().title, QStringLiteral("Up to date"));
        QCOMPARE(answerer.last().text,
                 QStringLiteral("The receiver already runs 1.4.2, the latest release. Install it again?"));
        QCOMPARE(b.dialog->job(), 0);
        QCOMPARE(b.server.requests().size(), 1);

        // The bar stands at 100 by the end, so the steps on the way can only be proved by
        // collecting each change. The connection has to be made before the click.
        QList<int> values;
        QObject::connect(b.child<QProgressBar>("progress"), &QProgressBar::valueChanged,
                         [&](int v) { values << v; });
        // Answers are used in the order they are queued: Yes for the question about reinstalling,
        // Ok for the closing message.
        answerer.answer(QMessageBox::Yes);
        answerer.answer(QMessageBox::Ok);
        b.button("updateBtn")->click();
        QVERIFY(answerer.waitAllAnswered(15000));
        QCOMPARE(answerer.last().title, QStringLiteral("Update complete"));
        QCOMPARE(answerer.last().text,
                 QStringLiteral("The receiver runs 1.4.2.\n\nPower-cycle it once now (switch its power off and "
                                "on). Started straight from the bootloader, the IMU may not start until a "
                                "normal power-up."));
        QCOMPARE(b.dialog->job(), 0);
        // Three requests: the release check, then the description, then the image. The next two
        // checks fix that order.
        QCOMPARE(b.server.requests().size(), 3);
        QVERIFY(b.server.requests().at(1).startsWith(pathOf(rigvane::receiverV4ManifestUrl()) + "?t="));
        QVERIFY(b.server.requests().at(2).startsWith(pathOf(rigvane::receiverV4FirmwareUrl()) + "?t="));
        QCOMPARE(b.child<QProgressBar>("progress")->value(), 100);
        QVERIFY(values.contains(1) && values.contains(5) && values.contains(97));
        QVERIFY(b.status().startsWith(QStringLiteral("Updated to 1.4.2. Now power-cycle the receiver once")));
        QVERIFY(b.statusStyle().contains(QStringLiteral("#0D8A57")));
        QCOMPARE(b.receiverText(), QStringLiteral("1.4.2"));
        // The flash is larger than the image, so only its first 600 bytes, the default size from
        // startServer(), are compared.
        QCOMPARE(b.board.flash().left(600), cadreltest::receiverV4Firmware(600));
        QCOMPARE(b.button("closeBtn")->text(), QStringLiteral("Close"));
        QVERIFY(b.button("closeBtn")->isEnabled());
    }

    void localFile_olderAsksEqualStartsAtOnce_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("asks");
        // The board runs 1.4.2 in both rows, so 1.4.0 is a step back that needs consent, while
        // 1.4.2 from a file starts without the question that the same version from the release
        // host would raise.
        QTest::newRow("older") << QStringLiteral("1.4.0") << true;
        QTest::newRow("equal") << QStringLiteral("1.4.2") << false;
    }

    void localFile_olderAsksEqualStartsAtOnce()
    {
        QFETCH(QString, version);
        QFETCH(bool, asks);
        V4Bench b;
        QVERIFY(b.setUp());
        b.board.startInFirmware(QStringLiteral("1.4.2"));
        b.board.setVersionAfterGo(version);
        QVERIFY(b.readBoard());
        const QByteArray firmware = cadreltest::receiverV4Firmware(300);
        QVERIFY(b.useFirmware(firmware, version, QStringLiteral("v4-") + version));
        QCOMPARE(b.status(), QStringLiteral("Ready to install %1 from the file.").arg(version));
        QCOMPARE(b.releaseText(), QStringLiteral("%1 (from v4-%1.bin)").arg(version));
        QVERIFY(b.logLines().contains(QStringLiteral("Using v4-%1.bin: firmware %1, 300 bytes.").arg(version)));
        // The board runs the file's version or a newer one.
        QCOMPARE(b.button("updateBtn")->text(), QStringLiteral("Reinstall"));

        ModalAnswerer answerer;
        // The first round declines and must leave the dialog idle with the file still held, so the
        // second click raises the same question and this time gets Yes.
        if (asks) {
            answerer.answer(QMessageBox::No);
            b.button("updateBtn")->click();
            QVERIFY(answerer.waitAllAnswered());
            QCOMPARE(answerer.last().title, QStringLiteral("Older firmware"));
            QCOMPARE(answerer.last().text,
                     QStringLiteral("The receiver runs 1.4.2, newer than 1.4.0. Install 1.4.0 anyway?"));
            QCOMPARE(b.dialog->job(), 0);
            answerer.answer(QMessageBox::Yes);
        }
        answerer.answer(QMessageBox::Ok);
        b.button("updateBtn")->click();
        // Right after the click the update is already running and no box has been seen, which
        // proves that nothing was asked. In the older row the click raises a question first, so
        // this check does not apply.
        if (!asks) {
            QCOMPARE(b.dialog->job(), 2);
            QVERIFY(answerer.seen().isEmpty());
        }
        QVERIFY(answerer.waitAllAnswered(15000));
        QCOMPARE(answerer.last().title, QStringLiteral("Update complete"));
        // A held image is installed without a download.
        QCOMPARE(b.server.requests().size(), 1);
        QCOMPARE(b.board.flash().left(300), firmware);
        QCOMPARE(b.receiverText(), version);
    }

    void localFile_refused_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("logLine");
        // The fault is a keyword that the test below turns into a broken pair of files. An empty
        // log text means that the log is not checked for that row.
        QTest::newRow("no description") << "nojson" << QStringLiteral("fw.bin needs its description file fw.json next to it.")
                                        << QString();
        QTest::newRow("no firmware file") << "nobin" << QStringLiteral("Can't open fw.bin.") << QString();
        QTest::newRow("corrupted") << "sha"
                                   << QStringLiteral("fw.bin refused: The firmware file doesn't match its description "
                                                     "(corrupted or wrong file).")
                                   << QStringLiteral("File refused: The firmware file doesn't match its description "
                                                     "(corrupted or wrong file).");
        // Read only up to one byte past the largest image: it can never match its description.
        QTest::newRow("oversized") << "big"
                                   << QStringLiteral("fw.bin refused: The firmware file doesn't match its description "
                                                     "(corrupted or wrong file).")
                                   << QStringLiteral("File refused: The firmware file doesn't match its description "
                                                     "(corrupted or wrong file).");
    }

    void localFile_refused()
    {
        QFETCH(QString, fault);
        QFETCH(QString, status);
        QFETCH(QString, logLine);
        V4Bench b;
        QVERIFY(b.setUp());
        // The oversized image has 300 * 1024 = 307200 bytes; the other rows use 400.
        QByteArray firmware = cadreltest::receiverV4Firmware(fault == QLatin1String("big") ? 300 * 1024 : 400);
        const QByteArray description = fault == QLatin1String("nojson") ? QByteArray() : cadreltest::receiverV4Description(firmware, "1.5.0");
        // The description was made from the intact bytes. Flipping the lowest bit of byte 100
        // afterwards keeps the length at 400, so only a comparison of the contents can notice the
        // damage.
        if (fault == QLatin1String("sha"))
            firmware[100] = char(firmware.at(100) ^ 1);
        QString path = b.writeFile(QStringLiteral("fw"), firmware, description);
        // The image is removed after both files were written, so its description is still there
        // and the missing image alone causes the refusal.
        if (fault == QLatin1String("nobin")) {
            QFile::remove(path);
        }
        QVERIFY(!b.useFile(path));
        QCOMPARE(b.status(), status);
        QVERIFY(b.statusStyle().contains(QStringLiteral("#C81F24")));
        if (!logLine.isEmpty())
            QVERIFY(b.logLines().contains(logLine));
        // A refused file must not take the place of the published release in the label.
        QCOMPARE(b.releaseText(), QStringLiteral("1.4.2"));
    }

    void download_refusedOrFailed_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("status");
        QTest::newRow("image refused") << "sha"
                                       << QStringLiteral("The downloaded firmware was refused: The firmware file doesn't "
                                                         "match its description (corrupted or wrong file).");
        QTest::newRow("description missing") << "404" << QStringLiteral("Download failed: ");
        QTest::newRow("image far too large") << "huge" << QStringLiteral("Download failed: the file is larger than expected");
    }

    void download_refusedOrFailed()
    {
        QFETCH(QString, fault);
        QFETCH(QString, status);
        V4Bench b;
        QVERIFY(b.setUp());
        b.board.startInBootloader();
        const QString manifest = pathOf(rigvane::receiverV4ManifestUrl());
        const QString image = pathOf(rigvane::receiverV4FirmwareUrl());
        // Each fault is put in place after the release check has passed. For "sha" the image grows
        // to 601 bytes while the description still speaks of 600. For "huge" a body of one byte is
        // given a size of 50 * 1024 * 1024 = 52428800.
        if (fault == QLatin1String("sha"))
            b.server.setFile(image, cadreltest::receiverV4Firmware(601));
        else if (fault == QLatin1String("404"))
            b.server.setFile(manifest, FakeReleaseServer::File{QByteArray("gone"), 404});
        else
            b.server.setFile(image, FakeReleaseServer::File{QByteArray("x"), 200, 50 * 1024 * 1024});
        b.button("updateBtn")->click();
        QCOMPARE(b.dialog->job(), 2);
        QCOMPARE(b.status(), QStringLiteral("Downloading the firmware…"));
        QVERIFY(b.waitIdle());
        QVERIFY2(b.status().startsWith(status), qPrintable(b.status()));
        QVERIFY(b.statusStyle().contains(QStringLiteral("#C81F24")));
        // A refused image is worded differently in the log than in the status, while a failed
        // download uses the same text in both.
        const QString logged = fault == QLatin1String("sha")
            ? QStringLiteral("Downloaded firmware refused: ") : status;
        const QStringList log = b.logLines();
        QVERIFY(std::any_of(log.begin(), log.end(), [&](const QString &l) { return l.startsWith(logged); }));
        // The image is fetched and checked before the board is spoken to, so a failed download
        // leaves the board without a single command.
        QVERIFY(b.board.commandLog().isEmpty());
        QVERIFY(b.button("updateBtn")->isEnabled());
        QCOMPARE(b.button("closeBtn")->text(), QStringLiteral("Close"));
    }

    void cancel_duringHeldDownloadEndsWhenTheReplyArrives()
    {
        V4Bench b;
        QVERIFY(b.setUp());
        // One byte of body against a size of 10 keeps the reply unfinished, and the server holds
        // it until releaseHeld(). This gives the test a download that stays under way for as long
        // as it needs.
        b.server.setFile(pathOf(rigvane::receiverV4ManifestUrl()),
                         FakeReleaseServer::File{QByteArray("{"), 200, 10});
        b.button("updateBtn")->click();
        QTRY_COMPARE(b.server.heldCount(), 1);
        QCOMPARE(b.button("closeBtn")->text(), QStringLiteral("Cancel"));
        QVERIFY(b.button("closeBtn")->isEnabled());
        // Cancelling is only a request here. The job stays at 2 and the button is disabled until
        // the held reply ends, and only then is the cancellation reported.
        b.dialog->reject();
        QCOMPARE(b.status(), QStringLiteral("Stopping…"));
        QVERIFY(!b.button("closeBtn")->isEnabled());
        QCOMPARE(b.dialog->job(), 2);
        b.server.releaseHeld();
        QVERIFY(b.waitIdle());
        QCOMPARE(b.status(), QStringLiteral("Download failed: cancelled"));
        // The release check and the description; after the cancellation the image is never asked
        // for.
        QCOMPARE(b.server.requests().size(), 2);
    }

    void cancel_duringPowerCycleWaitEndsTheUpdate()
    {
        V4Bench b;
        QVERIFY(b.setUp());
        b.board.startInFirmware(QStringLiteral("1.0.0"));
        // The board does not follow the request to enter its bootloader, so the update has to fall
        // back on asking for a power cycle by hand, and waits there.
        b.board.setIgnoresDfu(true);
        const QByteArray firmware = cadreltest::receiverV4Firmware(300);
        QVERIFY(b.useFirmware(firmware, QStringLiteral("1.5.0")));
        b.button("updateBtn")->click();
        QVERIFY(QTest::qWaitFor([&] { return b.powerCycleShown(); }, 10000));
        QCOMPARE(b.status(), QStringLiteral("Power-cycle the board now"));
        QVERIFY(b.statusStyle().contains(QStringLiteral("#B06F00")));
        QVERIFY(b.button("closeBtn")->isEnabled());
        b.button("closeBtn")->click();
        QCOMPARE(b.status(), QStringLiteral("Stopping…"));
        // The limit is well under the usual ten seconds, because the cancellation has to break
        // into the wait.
        QVERIFY(b.waitIdle(3000));
        QCOMPARE(b.status(), QStringLiteral("Update failed: Cancelled."));
        QVERIFY(b.logLines().contains(QStringLiteral("Update failed: Cancelled.")));
        QCOMPARE(b.button("updateBtn")->text(), QStringLiteral("Try again"));
        QVERIFY(!b.powerCycleShown());
    }

    void writing_ignoresCloseAndEscape()
    {
        V4Bench b;
        QVERIFY(b.setUp());
        b.board.startInBootloader();
        b.board.setVersionAfterGo(QStringLiteral("1.5.0"));
        // 96 * 1024 = 98304 bytes keep the writing phase going long enough for the checks below to
        // run inside it.
        const QByteArray firmware = cadreltest::receiverV4Firmware(96 * 1024);
        QVERIFY(b.useFirmware(firmware, QStringLiteral("1.5.0")));
        // Unlike in the other tests the dialog is shown, since staying visible after Escape and
        // close() means something only for a visible window.
        b.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(b.dialog.get()));
        // The dialog itself is the active modal here: only the box at the end is answered.
        ModalAnswerer answerer;
        answerer.when<cadrel::MessageBox>([](cadrel::MessageBox *box) { box->button(QMessageBox::Ok)->click(); });
        b.button("updateBtn")->click();
        QVERIFY(QTest::qWaitFor([&] { return b.status().startsWith(QStringLiteral("Writing the firmware…")); }, 5000));
        QVERIFY(b.dialog->job() == 2);
        QVERIFY(!b.button("closeBtn")->isEnabled());
        QCOMPARE(b.button("closeBtn")->text(), QStringLiteral("Cancel"));
        // Three ways out are tried: reject() as called by code, the Escape key and closing the
        // window. None may hide the dialog or change the status, as stopping halfway would leave
        // the flash partly written.
        b.dialog->reject();
        QTest::keyClick(b.dialog.get(), Qt::Key_Escape);
        b.dialog->close();
        QVERIFY(b.dialog->isVisible());
        QVERIFY(b.status().startsWith(QStringLiteral("Writing the firmware…")));
        QVERIFY(answerer.waitAllAnswered(30000));
        QCOMPARE(answerer.last().title, QStringLiteral("Update complete"));
        QCOMPARE(b.board.flash().left(firmware.size()), firmware);
        QCOMPARE(b.receiverText(), QStringLiteral("1.5.0"));
    }

    // A protected board is left as it is: the update ends with the protection named, nothing
    // erased, no offer to remove the protection (that erases the whole chip) and no protection
    // command sent.
    void protection_endsTheUpdateAndIsNeverRemoved()
    {
        V4Bench b;
        QVERIFY(b.setUp());
        const QByteArray old = cadreltest::receiverV4Firmware(4000);
        b.board.loadFlash(old);
        b.board.startInBootloader();
        b.board.setReadoutProtected(true);
        const QByteArray firmware = cadreltest::receiverV4Firmware(3000);
        QVERIFY(b.useFirmware(firmware, QStringLiteral("1.5.0")));
        // No answer is queued; the object is here to record boxes, so that an empty list at the
        // end shows that nothing was offered.
        ModalAnswerer answerer;
        b.button("updateBtn")->click();
        QVERIFY(b.waitIdle());
        QCOMPARE(b.status(), QStringLiteral("Update failed: The board's read-out protection is on: its bootloader "
                                            "refuses to read or write the flash, so it can't be updated as it "
                                            "is. Nothing was erased."));
        QCOMPARE(answerer.seen().size(), 0);
        // All 4000 old bytes are compared, not just the 3000 the new image would cover, so an
        // erase reaching past its end is noticed too.
        QCOMPARE(b.board.flash().left(old.size()), old);
        QCOMPARE(b.board.protectionCommands(), QList<quint8>());
        QCOMPARE(b.button("updateBtn")->text(), QStringLiteral("Try again"));
    }

    void destroyed_duringPowerCycleWaitReturnsAtOnce()
    {
        V4Bench b;
        QVERIFY(b.setUp());
        b.board.startInFirmware(QStringLiteral("1.0.0"));
        b.board.setIgnoresDfu(true);
        const QByteArray firmware = cadreltest::receiverV4Firmware(300);
        QVERIFY(b.useFirmware(firmware, QStringLiteral("1.5.0")));
        b.button("updateBtn")->click();
        QVERIFY(QTest::qWaitFor([&] { return b.powerCycleShown(); }, 10000));
        QElapsedTimer clock;
        clock.start();
        // The destructor has to cut the wait for the power cycle short instead of sitting it out.
        // Afterwards the bench has no dialog, so none of its widget helpers may be called; the
        // second reset() in ~V4Bench does nothing.
        b.dialog.reset();
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    }

    void log_keepsTheLast2000Lines()
    {
        V4Bench b;
        QVERIFY(b.setUp());
        const QByteArray firmware = cadreltest::receiverV4Firmware(100);
        // A description with an empty version is refused on each pick, which is a cheap way to add
        // log lines.
        const QString path = b.writeFile(QStringLiteral("fw"), firmware, cadreltest::receiverV4Description(firmware, ""));
        // The release line and 2005 refusals make at least 2006 lines, so with a limit of 2000 at
        // least the six oldest, the release line among them, must be gone.
        for (int i = 0; i < 2005; ++i)
            QVERIFY(!b.useFile(path));
        auto *log = b.child<QPlainTextEdit>("log");
        QCOMPARE(log->blockCount(), ReceiverV4UpdateDialog::LogLines);
        const QStringList lines = b.logLines();
        QCOMPARE(lines.last(), QStringLiteral("File refused: The firmware description has no version."));
        QVERIFY(!lines.first().startsWith(QStringLiteral("Latest release")));
    }
};

CADREL_TEST_MAIN(TestReceiverV4UpdateDialog)
#include "tst_receiverv4updatedialog.moc"
