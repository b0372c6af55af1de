// The phone app's firmware events against the running server: a scripted RP2040 board on the
// receiver console, the rig's scripted transmitter, a boot drive the board mounts, and the
// release host on loopback.
#include "../firmware/uf2fixture.h"
#include "core/transmitterlink.h"
#include "fakereleaseserver.h"
#include "fakerp2040device.h"
#include "fakeuf2bootdrive.h"
#include "testmain.h"
#include "wshandlerrig.h"

#include "core/releaseaddresses.h"
#include "core/rigvanecontroller.h"
#include "remote/wsfirmwarehandler.h"

#include <QSignalSpy>
#include <QUrl>

using cadreltest::FakeReleaseServer;
using cadreltest::FakeRp2040Device;
using cadreltest::FakeUf2BootDrive;
using rigvane::WsFirmwareHandler;

namespace {

// The push that carries each step of an operation. The bench subscribes to this event alone, and
// progress() filters on it.
const QString Progress = QStringLiteral("event_firmware_progress");

// The loopback release host looks its files up by path, so the host part of the real address is
// dropped and the handler's own address functions still decide where a file lives.
QString pathOf(const QString &url)
{
    return QUrl(url).path();
}

// Ties the server, the scripted board with its boot drive, and the release host together. A test
// scripts the device answers, calls start(), connects the device, and then follows one operation
// with startUpdate() and waitForEnd(). Files on the release host can be replaced after start(), as
// long as that happens before the operation asks for them.
struct FirmwareBench
{
    cadreltest::WsHandlerRig ws;
    FakeUf2BootDrive drive;
    FakeReleaseServer releases;
    // Has to stay below ws and drive: it is built with pointers to both, and members are
    // constructed in declaration order and destroyed in reverse, so the board goes before what it
    // points to.
    FakeRp2040Device board{&ws.rig.ports, &drive};

    // Publishes the same version for all three devices. The default ends in a newline, which the
    // handler has to strip: the pushes show plain 1.5.0.
    bool start(const QByteArray &published = "1.5.0\n")
    {
        // The release host comes up and gets its files before the server starts, so an operation
        // cannot ask for a version that is not there yet. False means one of the two did not
        // start.
        if (!releases.start())
            return false;
        releases.setFile(pathOf(rigvane::receiverVersionUrl()), published);
        releases.setFile(pathOf(rigvane::transmitterVersionUrl()), published);
        releases.setFile(pathOf(rigvane::socVersionUrl()), published);
        releases.setFile(pathOf(rigvane::receiverFirmwareUrl()), cadreltest::uf2FixtureImage());
        releases.setFile(pathOf(rigvane::transmitterFirmwareUrl()), cadreltest::uf2FixtureImage());
        return ws.start({Progress});
    }
    bool plugReceiver()
    {
        // The order matters: the port name is read after plugIn() has succeeded, and a failed
        // plugIn() ends the expression before a connection is tried.
        return board.plugIn() && ws.rig.controller->connectReceiver(board.portName(), 115200);
    }
    // For tests that step the poll timer by hand or read the state without sending a request.
    WsFirmwareHandler *handler() const { return ws.handler<WsFirmwareHandler>(); }

    QJsonObject startUpdate(const QString &device)
    {
        // Returns just the answer to the start. How the operation went is told by the pushes that
        // follow.
        return ws.ask(QStringLiteral("action_update_firmware"), {{QStringLiteral("device"), device}});
    }
    QList<QJsonObject> progress() const { return ws.pushes(Progress); }
    // Waits for the operation's last push.
    bool waitForEnd(int timeoutMs = 10000)
    {
        // Keeps the event loop running while it waits, which the handler's timer and the sockets
        // need. Only the newest push is looked at, and both outcomes count as an end, so callers
        // still have to check which one it was.
        return QTest::qWaitFor([&] {
            const QList<QJsonObject> all = progress();
            if (all.isEmpty())
                return false;
            const QString state = all.last().value(QStringLiteral("state")).toString();
            return state == QLatin1String("done") || state == QLatin1String("error");
        }, timeoutMs);
    }
    QString lastMessage() const
    {
        const QList<QJsonObject> all = progress();
        return all.isEmpty() ? QString() : all.last().value(QStringLiteral("message")).toString();
    }
    // Unwraps "data", so the comparisons cover the status fields without the event name.
    QJsonObject status() { return ws.ask(QStringLiteral("get_firmware_status")).value(QStringLiteral("data")).toObject(); }
};

// Flattens a push to "state|message|progress", for example "done|Already up to date. Version:
// 1.5.0|100", so that whole sequences compare as string lists and a failure prints readably. A
// missing field reads as empty or 0.
QString step(const QJsonObject &push)
{
    return QStringLiteral("%1|%2|%3").arg(push.value(QStringLiteral("state")).toString(),
                                           push.value(QStringLiteral("message")).toString())
        .arg(push.value(QStringLiteral("progress")).toInt());
}

} // namespace

// Each test builds its own FirmwareBench on the stack, so the operation state, the release files
// and the scripted replies start afresh, for each data row as well.
class TstWsFirmwareHandler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Follows a receiver from the first version query to the reconnect with the new version, and
    // checks the pushes, the installed image and the final status.
    void receiverUpdateRunsEveryStepInOrder()
    {
        FirmwareBench b;
        b.board.setVersionLine("VEQ: 1.4.0");
        // The board answers differently once an image has been installed. Without this line the
        // closing verification would read 1.4.0 again.
        b.board.setVersionLineAfterUpdate("VEQ: 1.5.0");
        QVERIFY(b.start());
        QVERIFY(b.plugReceiver());
        // Kept for the check at the end: the board comes back under another port name after its
        // restart.
        const QString oldPort = b.board.portName();

        const int mark = b.ws.client.mark();
        const QJsonObject reply = b.startUpdate(QStringLiteral("receiver"));
        QCOMPARE(reply, QJsonObject({{"event", "action_update_firmware"}, {"success", true}}));
        // The start's first push comes before the reply.
        QCOMPARE(b.ws.client.eventsSince(mark).value(0), Progress);
        QVERIFY(b.waitForEnd());

        QStringList steps;
        QList<int> downloadShares;
        for (const QJsonObject &push : b.progress()) {
            const QString message = push.value(QStringLiteral("message")).toString();
            QCOMPARE(push.value(QStringLiteral("device")).toString(), QStringLiteral("VEQ Receiver"));
            // The waits repeat as often as the poll ticks; only their order matters here.
            if (message.startsWith(QLatin1String("Downloading update... "))) {
                // Collected apart from the steps, because how many of these arrive depends on how
                // the download is split up; only their range is fixed.
                downloadShares.append(push.value(QStringLiteral("progress")).toInt());
                continue;
            }
            if (message.startsWith(QLatin1String("Preparing device for update... ("))
                || message == QLatin1String("Installing update, please wait...")
                || message == QLatin1String("Device restarting..."))
                continue;
            steps.append(step(push));
        }
        // The numbers never fall along the way. The download fills the span from 25 to 50, and its
        // varying pushes are left out here.
        const QStringList expected{
            "checking_version|Checking current version...|5",
            "checking_version|Current version: 1.4.0|10",
            "downloading_version|Checking for updates...|15",
            "downloading_version|Current: 1.4.0, Latest: 1.5.0|20",
            QStringLiteral("downloading_version|New update available: 1.4.0 \u2192 1.5.0|22"),
            "downloading_firmware|Downloading update...|25",
            "downloading_firmware|Download complete.|50",
            "entering_dfu|Preparing device for update...|55",
            "waiting_for_drive|Waiting for device...|60",
            "waiting_for_drive|Device ready|65",
            "copying_firmware|Installing update...|70",
            "copying_firmware|Update installed.|85",
            "waiting_for_reboot|Update applied. Device restarting...|90",
            "waiting_for_reboot|Device found. Starting up...|93",
            "verifying_version|Reconnecting...|95",
            "verifying_version|Verifying update...|97",
            "done|Updated successfully! Version: 1.5.0|100",
        };
        QCOMPARE(steps, expected);
        for (int share : downloadShares)
            QVERIFY2(share >= 25 && share <= 50, qPrintable(QString::number(share)));

        const QList<QJsonObject> all = b.progress();
        // Nothing has been read from the board at the first push, so the field is absent rather
        // than empty.
        QVERIFY(!all.first().contains(QStringLiteral("currentVersion")));
        // Stays at the version found before the update, even though the board now answers 1.5.0.
        QCOMPARE(all.last().value(QStringLiteral("currentVersion")).toString(), QStringLiteral("1.4.0"));
        QCOMPARE(all.last().value(QStringLiteral("remoteVersion")).toString(), QStringLiteral("1.5.0"));
        QCOMPARE(b.board.installedImage(), cadreltest::uf2FixtureImage());
        QVERIFY(b.ws.rig.controller->isReceiverConnected());
        // The name differs from the old one, so the controller is connected to the restarted board
        // and not holding on to the port that went away.
        QVERIFY(b.ws.rig.controller->receiverPortName() != oldPort);
        // The result stays readable after the end, for a client that missed the pushes.
        QCOMPARE(b.status(), QJsonObject({{"state", "done"}, {"device", "VEQ Receiver"},
                                          {"currentVersion", "1.4.0"}, {"remoteVersion", "1.5.0"}}));
    }

    void sameVersionIsAlreadyUpToDateAndAnotherStartIsAccepted()
    {
        FirmwareBench b;
        // The extra blanks after the colon must not count: the version has to come out as 1.5.0
        // and equal the published one, or an update would begin.
        b.board.setVersionLine("VEQ:   1.5.0");
        QVERIFY(b.start());
        QVERIFY(b.plugReceiver());
        QCOMPARE(b.startUpdate(QStringLiteral("receiver")).value(QStringLiteral("success")).toBool(), true);
        QVERIFY(b.waitForEnd());
        QCOMPARE(step(b.progress().last()), QStringLiteral("done|Already up to date. Version: 1.5.0|100"));
        // The board was not sent into its update mode, so equal versions end the operation before
        // the device is touched.
        QCOMPARE(b.board.dfuCount(), 0);
        // Done lets a new operation start.
        QCOMPARE(b.startUpdate(QStringLiteral("receiver")).value(QStringLiteral("success")).toBool(), true);
    }

    // Nothing is connected in these rows, so a recognised word gets as far as "Device not
    // connected", and the name in that message shows which device it was taken for.
    void startRefusals_data()
    {
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("device");
        // Used both when the field is absent and when it is not a string; the number 5 is not
        // turned into text.
        const QString missing = QStringLiteral("Missing 'device' parameter (receiver|transmitter|soc)");
        QTest::newRow("no device") << QJsonObject() << missing << "VEQ Receiver";
        QTest::newRow("not a string") << QJsonObject{{"device", 5}} << missing << "VEQ Receiver";
        // Case does not matter in the device word, unlike an exact comparison with "receiver".
        QTest::newRow("Receiver") << QJsonObject{{"device", "Receiver"}}
                                  << "Device not connected: VEQ Receiver" << "VEQ Receiver";
        QTest::newRow("TRANSMITTER") << QJsonObject{{"device", "TRANSMITTER"}}
                                     << "Device not connected: VEQ Transmitter" << "VEQ Transmitter";
        QTest::newRow("SOC") << QJsonObject{{"device", "SOC"}}
                             << "Device not connected: VEQ Transmitter Software" << "VEQ Transmitter Software";
        // A second word for the same device as "soc".
        QTest::newRow("Software") << QJsonObject{{"device", "Software"}}
                                  << "Device not connected: VEQ Transmitter Software" << "VEQ Transmitter Software";
        // An unknown word is not rejected as such; it falls back to the receiver.
        QTest::newRow("unknown word") << QJsonObject{{"device", "toaster"}}
                                      << "Device not connected: VEQ Receiver" << "VEQ Receiver";
    }

    void startRefusals()
    {
        QFETCH(QJsonObject, data);
        QFETCH(QString, message);
        QFETCH(QString, device);
        FirmwareBench b;
        QVERIFY(b.start());
        const QJsonObject reply = b.ws.ask(QStringLiteral("action_check_firmware"), data);
        // The whole object is compared, so an extra field in a refusal would fail as well.
        QCOMPARE(reply, QJsonObject({{"event", "action_check_firmware"}, {"success", false}, {"message", message}}));
        // A refused start still names the device it was asked for.
        QCOMPARE(b.status(), QJsonObject({{"state", "idle"}, {"device", device}}));
        // A refusal is told in the reply alone; no progress push may hint that an operation began.
        QVERIFY(b.progress().isEmpty());
    }

    void busyWhileCheckingThenAcceptedAfterTheError()
    {
        FirmwareBench b;
        b.board.setVersionLine("v1.4.0");   // no version line the handler knows
        QVERIFY(b.start());
        QVERIFY(b.plugReceiver());
        QVERIFY(b.startUpdate(QStringLiteral("receiver")).value(QStringLiteral("success")).toBool());
        // From here the test supplies the ticks, so the retry and give-up counts do not depend on
        // real time.
        b.handler()->pollTimer()->stop();
        // Asks for another device on purpose: one running operation blocks all of them, not just
        // its own.
        QCOMPARE(b.startUpdate(QStringLiteral("transmitter")),
                 QJsonObject({{"event", "action_update_firmware"}, {"success", false},
                              {"message", "Firmware operation already in progress"}}));
        // Twenty ticks without a usable answer are still within the limit, and the tick after the
        // loop is the one that gives up. "VER" is repeated at ticks 6, 12 and 18, which with the
        // one at the start makes the four counted below.
        for (int i = 0; i < 20; ++i)
            b.handler()->onPollTimer();
        QCOMPARE(b.handler()->state(), WsFirmwareHandler::CheckingVersion);
        b.handler()->onPollTimer();
        // The error is pushed over the socket, so it has to reach the client before the last push
        // is read.
        b.ws.flush();
        QCOMPARE(step(b.progress().last()),
                 QStringLiteral("error|Could not reach the VEQ Receiver. Make sure it is connected.|0"));
        // "VER" went out at the start and again every sixth tick.
        QVERIFY(b.board.waitFor([&] { return b.board.linesReceived().count("VER") == 4; }));
        // An error releases the handler just as a finished update does.
        QVERIFY(b.startUpdate(QStringLiteral("receiver")).value(QStringLiteral("success")).toBool());
    }

    void busyDuringTheDownload()
    {
        FirmwareBench b;
        b.board.setVersionLine("VEQ: 1.4.0");
        QVERIFY(b.start());
        // An image that never finishes arriving.
        b.releases.setFile(pathOf(rigvane::receiverFirmwareUrl()),
                           FakeReleaseServer::File{cadreltest::uf2FixtureImage().left(600), 200, 1536});
        QVERIFY(b.plugReceiver());
        QVERIFY(b.startUpdate(QStringLiteral("receiver")).value(QStringLiteral("success")).toBool());
        // The version steps come first, so the test waits for the download itself before it tries
        // a second start. The truncated image then holds the handler in this state.
        QVERIFY(QTest::qWaitFor([&] { return b.handler()->state() == WsFirmwareHandler::DownloadingFirmware; }));
        QCOMPARE(b.startUpdate(QStringLiteral("receiver")).value(QStringLiteral("message")).toString(),
                 QStringLiteral("Firmware operation already in progress"));
        QCOMPARE(b.status().value(QStringLiteral("state")).toString(), QStringLiteral("downloading_firmware"));
    }

    void versionLineOfTheOtherPortIsIgnored()
    {
        FirmwareBench b;
        // Not a version line, so the receiver's own answer cannot end the check before the
        // transmitter's line arrives.
        b.board.setVersionLine("hello");
        QVERIFY(b.start());
        QVERIFY(b.plugReceiver());
        QVERIFY(b.ws.rig.connectTransmitter());
        QVERIFY(b.startUpdate(QStringLiteral("receiver")).value(QStringLiteral("success")).toBool());
        // Set up before the line is sent, so that the signal cannot slip past. Once it has fired,
        // the controller has seen the line, and an unchanged state means it was ignored rather
        // than late.
        QSignalSpy lines(b.ws.rig.controller->transmitterLink(), &rigvane::TransmitterLink::lineReceived);
        QVERIFY(b.ws.rig.transmitter.sendLine("VEQ: 9.9.9"));
        QVERIFY(lines.wait());
        b.ws.flush();
        QCOMPARE(b.handler()->state(), WsFirmwareHandler::CheckingVersion);
        // The one push is the operation's first; accepting 9.9.9 would have added another.
        QCOMPARE(b.progress().size(), 1);
        // No "currentVersion" either, so the foreign version was not stored on the side.
        QCOMPARE(b.status(), QJsonObject({{"state", "checking_version"}, {"device", "VEQ Receiver"}}));
    }

    void refusedImageOrVersionIsNeverSent_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QByteArray>("published");
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<QString>("message");
        // 1024 bytes is the length of two whole 512-byte UF2 blocks, so it is the content that
        // gets this image refused and not an odd size.
        QTest::newRow("not a UF2 image") << "receiver" << QByteArray("1.5.0") << QByteArray(1024, 'x')
                                         << "The downloaded update is not a valid firmware image.";
        // The version becomes part of the SOC_UPDATE_AUTO line, where an inner newline would begin
        // a second command. A newline at the end is different: the default published version has
        // one and is accepted.
        QTest::newRow("version with a second command") << "soc" << QByteArray("2.0\nSOC_RESET") << QByteArray()
                                                       << "The published version could not be read. Please try again later.";
        QTest::newRow("version with a blank") << "soc" << QByteArray("2.0 beta") << QByteArray()
                                              << "The published version could not be read. Please try again later.";
    }

    void refusedImageOrVersionIsNeverSent()
    {
        QFETCH(QString, device);
        QFETCH(QByteArray, published);
        QFETCH(QByteArray, image);
        QFETCH(QString, message);
        FirmwareBench b;
        b.board.setVersionLine("VEQ: 1.4.0");
        QVERIFY(b.start(published));
        // Matters for the receiver row. The soc rows stop at the version and use no image, so
        // theirs is empty.
        b.releases.setFile(pathOf(rigvane::receiverFirmwareUrl()), image);
        if (device == QLatin1String("receiver")) {
            QVERIFY(b.plugReceiver());
        } else {
            // Scripted before connecting, so the answer is ready for the first query. 1.0 is a
            // readable version, which leaves the published one as the reason for the failure.
            b.ws.rig.transmitter.setReply("SOC_VER", QList<QByteArray>{"SOC_VER: 1.0"});
            QVERIFY(b.ws.rig.connectTransmitter());
        }
        QVERIFY(b.startUpdate(device).value(QStringLiteral("success")).toBool());
        QVERIFY(b.waitForEnd());
        QCOMPARE(step(b.progress().last()), QStringLiteral("error|%1|0").arg(message));
        // An error push alone would not prove that nothing was sent, so the board and the
        // transmitter's received lines are checked too.
        QCOMPARE(b.board.dfuCount(), 0);
        for (const QByteArray &line : b.ws.rig.transmitter.linesReceived())
            QVERIFY2(!line.startsWith("SOC_UPDATE_AUTO"), line.constData());
    }

    void socUpdateCountsProgressAndUnknownAfterwardsIsNotVerified()
    {
        FirmwareBench b;
        QVERIFY(b.start("2.0.0"));
        // The same answer is given before and after the update. The first time it reads as "Not
        // installed" and the update goes ahead; the second time it cannot confirm 2.0.0, so the
        // operation ends in an error despite SOC_AUTO_DONE.
        b.ws.rig.transmitter.setReply("SOC_VER", QList<QByteArray>{"SOC_VER: unknown"});
        // Each progress line adds 15 to the starting 50, up to a limit of 90: 65, 80, then 90
        // instead of 95, and 90 again for the fourth.
        b.ws.rig.transmitter.setReply("SOC_UPDATE_AUTO:2.0.0",
                                      QList<QByteArray>{"SOC_AUTO_PROGRESS:Downloading", "SOC_AUTO_PROGRESS:Unpacking",
                                                        "SOC_AUTO_PROGRESS:Installing", "SOC_AUTO_PROGRESS:Cleaning",
                                                        "SOC_AUTO_DONE:ok"});
        QVERIFY(b.ws.rig.connectTransmitter());
        QVERIFY(b.startUpdate(QStringLiteral("software")).value(QStringLiteral("success")).toBool());
        QVERIFY(b.waitForEnd());

        QStringList steps;
        for (const QJsonObject &push : b.progress())
            steps.append(step(push));
        const QStringList expected{
            "soc_checking_version|Checking current version...|5",
            "soc_checking_version|Current version: Not installed|10",
            "soc_downloading_version|Checking for updates...|15",
            "soc_downloading_version|Current: unknown, Latest: 2.0.0|20",
            QStringLiteral("soc_downloading_version|New version available: unknown \u2192 2.0.0|22"),
            "soc_auto_updating|Downloading and installing update...|50",
            "soc_auto_updating|Downloading|65",
            "soc_auto_updating|Unpacking|80",
            "soc_auto_updating|Installing|90",
            "soc_auto_updating|Cleaning|90",
            "soc_verifying_version|Verifying...|95",
            "soc_verifying_version|Verifying update...|96",
            "error|Update could not be verified. Please restart the device and try again.|0",
        };
        QCOMPARE(steps, expected);
        // The status keeps the raw "unknown", while the "Not installed" wording appears only in a
        // message.
        QCOMPARE(b.status(), QJsonObject({{"state", "error"}, {"device", "VEQ Transmitter Software"},
                                          {"currentVersion", "unknown"}, {"remoteVersion", "2.0.0"}}));
    }

    void socErrorLineEndsAtOnce()
    {
        FirmwareBench b;
        QVERIFY(b.start("2.0.0"));
        b.ws.rig.transmitter.setReply("SOC_VER", QList<QByteArray>{"SOC_VER: 1.0.0"});
        // The text after the colon is passed on as the error message unchanged.
        b.ws.rig.transmitter.setReply("SOC_UPDATE_AUTO:2.0.0", QList<QByteArray>{"SOC_UPDATE_ERROR:Disk full"});
        QVERIFY(b.ws.rig.connectTransmitter());
        QVERIFY(b.startUpdate(QStringLiteral("soc")).value(QStringLiteral("success")).toBool());
        QVERIFY(b.waitForEnd());
        QCOMPARE(step(b.progress().last()), QStringLiteral("error|Disk full|0"));
        // A timer left running could still time out and push a second error over the one the
        // device gave.
        QVERIFY(!b.handler()->pollTimer()->isActive());
    }

    void appVersion()
    {
        FirmwareBench b;
        QVERIFY(b.start());
        // The three numbers are the parts of the version text, 1.3.9 giving 1, 3 and 9. This reply
        // has no "success" field, so the exact comparison would fail if one were added.
        QCOMPARE(b.ws.ask(QStringLiteral("get_app_version")),
                 QJsonObject({{"event", "get_app_version"},
                              {"data", QJsonObject{{"version", "1.3.9"}, {"versionMajor", 1},
                                                   {"versionMinor", 3}, {"versionPatch", 9}}}}));
        // Calls the handler directly, without the server in between, to reach its fallback: an
        // event it does not know yields an error object that names the event as its source.
        QCOMPARE(b.handler()->handleEvent(QStringLiteral("soc_update_check"), {}),
                 QJsonObject({{"event", "error"}, {"source", "soc_update_check"},
                              {"message", "Unhandled event in firmware handler"}}));
    }
};

CADREL_TEST_MAIN(TstWsFirmwareHandler)
#include "tst_wsfirmwarehandler.moc"
