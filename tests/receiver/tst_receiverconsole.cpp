/*
 * Tests the receiver's USB console protocol: which commands are sent, in what order and at what
 * pace, and how replies are cleaned and understood. A ConsoleBench joins a fresh controller to a
 * scripted console. Once plugged in, resync leads to a probe of six queries; the replies tell the
 * manager what is supported, and it then writes settings and reads them back until it is synced.
 * Tests look at both ends, comparing the lines that the console received with the record in the
 * active profile.
 */
#include "../core/controllerrig.h"
#include "fakereceiverconsole.h"
#include "profiles/profile.h"
#include "receiver/receiverconfigmanager.h"
#include "testmain.h"

#include <QSignalSpy>

using cadreltest::ControllerRig;
using cadreltest::FakeReceiverConsole;
using rigvane::ReceiverConfigManager;
using rigvane::ReceiverSettings;

namespace {

// The order counts: tests compare the whole list with what the console received, and wait for six
// lines to know that a probe is complete.
const QList<QByteArray> kProbe{"VER", "GET_TELEM", "GET_HUD_SPEED", "GET_OSD", "GET_IMU_AXES", "GET_TYPE"};

// The receiver on its USB cable, with the manager of a fresh controller.
struct ConsoleBench
{
    ControllerRig rig;
    FakeReceiverConsole console;
    // Members are initialised in the order they are declared, so rig has to stay above this line.
    // The bench doesn't own the manager; it belongs to the rig's controller.
    ReceiverConfigManager *manager = rig.controller->receiverConfigManager();

    bool plugIn()
    {
        // The console must be open before its port name is used, and the && stops the connection
        // attempt when opening fails.
        return console.open() && rig.controller->connectReceiver(console.portName(), 115200);
    }
    // resync, with its 300 ms wait cut short.
    void probe()
    {
        manager->resync();
        // resync has just started this timer. Left running, it would call probe() a second time
        // and the console would receive the queries twice.
        manager->findChild<QTimer *>(QStringLiteral("receiverProbeDelayTimer"))->stop();
        manager->probe();
    }
    ReceiverSettings profileSettings() const
    {
        // Reads the active profile and not the manager's own copy, so a check on it proves that
        // the record was stored there.
        return rig.controller->profileManager()->constActiveProfile()->receiverSettings;
    }
    int count(const QByteArray &line) const { return int(console.linesReceived().count(line)); }
};

} // namespace

// The receiver's USB console protocol against a scripted console on a pty.
class TestReceiverConsole : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void probe_sendsSixCommandsTheFirstAtOnceTheRestPaced()
    {
        ConsoleBench b;
        QVERIFY(b.plugIn());
        // With no replies the manager has nothing to act on, so the six queries are the only lines
        // sent.
        b.console.setSilent(true);
        b.manager->resync();
        QVERIFY(b.manager->isSyncing());
        QCOMPARE(b.manager->statusText(), QStringLiteral("Reading the receiver…"));
        QTimer *delay = b.manager->findChild<QTimer *>(QStringLiteral("receiverProbeDelayTimer"));
        QVERIFY(delay && delay->isActive());
        QCOMPARE(delay->interval(), 300);
        QVERIFY(b.console.waitForLines(6));
        QVERIFY(b.console.waitForLines(6));
        QCOMPARE(b.console.linesReceived(), kProbe);
        const auto in = b.console.events(FakeReceiverConsole::EventKind::LineIn);
        // Lines leave 120 ms apart. The check accepts 100 to allow for timer jitter, and five gaps
        // add up to about 600 ms, half the limit checked after the loop.
        for (int i = 1; i < in.size(); ++i)
            QVERIFY2(in.at(i).atMs - in.at(i - 1).atMs >= 100, "lines leave 120 ms apart");
        QVERIFY(in.last().atMs - in.first().atMs < 1200);
    }

    // The profile is still fresh, so the manager takes over the receiver's values: GPS rate 5,
    // motion rate 10, OSD on, top speed 80. Motion telemetry is the exception. The receiver
    // reports it as 0, and the manager switches it on.
    void firstContact_adoptsTheReceiverAndSwitchesMotionTelemetryOn()
    {
        ConsoleBench b;
        QVERIFY(b.plugIn());
        b.console.setReply("VER", {"VEQ:4.4.3"});
        b.console.setReply("GET_TELEM", {"TELEM: GPS:1 IMU:1 GPS_RATE:5 MOTION:0 MOTION_RATE:10 GPS_ON:1 "
                                         "MOTION_SENSORS:0 MOTION_COMPACT:1"});
        b.console.setReply("GET_HUD_SPEED", {"HUD_SPEED:80 40 70"});
        b.console.setReply("GET_OSD", {"OSD:1"});
        QSignalSpy settingsChanged(b.manager, &ReceiverConfigManager::settingsChanged);
        b.probe();
        QVERIFY(b.console.waitForLine("SET_MOTION_TELEM 1"));
        // The fake console doesn't change its replies in response to a SET command, so the new
        // state is scripted by hand. This has to happen after the first GET_TELEM was answered and
        // before the manager reads back.
        b.console.setReply("GET_TELEM", {"TELEM: GPS:1 IMU:1 GPS_RATE:5 MOTION:1 MOTION_RATE:10 GPS_ON:1 "
                                         "MOTION_SENSORS:0 MOTION_COMPACT:1"});
        QTRY_VERIFY(b.manager->isSynced());
        QVERIFY(!settingsChanged.isEmpty());

        QList<QByteArray> expected = kProbe;
        // After the write, three of the six queries are repeated to confirm the result. Version,
        // axes and type are not asked again.
        expected << "SET_MOTION_TELEM 1" << "GET_HUD_SPEED" << "GET_TELEM" << "GET_OSD";
        QCOMPARE(b.console.linesReceived(), expected);
        const ReceiverSettings s = b.profileSettings();
        QVERIFY(s.initialized);
        QCOMPARE(s.gpsRateHz, 5);
        QCOMPARE(s.motionRateHz, 10);
        QVERIFY(s.osdEnabled);
        QVERIFY(s.motionTelem);
        QVERIFY(s.imuTelem);   // never taken from the receiver
        QCOMPARE(s.hudTopKmh, 80);
        QCOMPARE(b.manager->receiverCaps().firmware, QStringLiteral("4.4.3"));
        QCOMPARE(b.manager->statusText(), QStringLiteral("Connected · firmware 4.4.3 · settings applied"));
        // A key counts as supported because the reply lists it, whatever its value: MOTION_SENSORS
        // was reported as 0. MOTION_QUICK isn't in the reply at all.
        QVERIFY(b.manager->supports(QStringLiteral("MOTION_SENSORS")));
        QVERIFY(!b.manager->supports(QStringLiteral("MOTION_QUICK")));

        // Unplugged: nothing is supported until the receiver is reached again.
        b.rig.controller->disconnectReceiver();
        QVERIFY(!b.manager->supports(QStringLiteral("GPS")));
        QCOMPARE(b.manager->usbStatusText(), QStringLiteral("Not connected"));
    }

    // The console keeps reporting a GPS rate of 5 while the profile wants 2. The manager sends
    // GPS_RATE 2 in two passes, then gives in and stores 5, so a receiver that refuses a value
    // can't keep it syncing for ever.
    void refusingReceiver_endsSyncedAfterTheSecondPass()
    {
        ConsoleBench b;
        ReceiverSettings wanted;
        wanted.gpsRateHz = 2;
        // Stored before first contact, so the manager pushes this record to the receiver and
        // doesn't adopt the receiver's values as it does with a fresh profile.
        b.manager->setReceiverSettings(wanted);
        QVERIFY(b.plugIn());
        b.console.setReply("GET_TELEM", {"TELEM: GPS:1 IMU:1 GPS_RATE:5 MOTION:1 MOTION_RATE:20"});
        b.console.setReply("GET_OSD", {"OSD_OK 0"});
        b.probe();
        QTRY_VERIFY(b.manager->isSynced());
        QCOMPARE(b.count("GPS_RATE 2"), 2);
        QCOMPARE(b.profileSettings().gpsRateHz, 5);

        // A change made while synced gets one pass and then the receiver's word.
        b.manager->setReceiverSettings(wanted);
        QVERIFY(b.manager->isSyncing());
        QTRY_VERIFY(!b.manager->isSyncing());
        QVERIFY(b.manager->isSynced());
        // The count goes from 2 to 3, which shows that a change made while synced is tried once
        // and not twice.
        QCOMPARE(b.count("GPS_RATE 2"), 3);
        QCOMPARE(b.profileSettings().gpsRateHz, 5);
    }

    void telemOnlyReceiver_isConfiguredWhenTheProbeTimerEnds()
    {
        ConsoleBench b;
        QVERIFY(b.plugIn());
        b.console.setReply("GET_TELEM", {"TELEM: GPS:1 IMU:1 MOTION:1 MOTION_RATE:20"});
        b.probe();
        QTRY_VERIFY(b.manager->supports(QStringLiteral("MOTION")));
        // The telemetry reply alone doesn't end the probe, since the other queries are still
        // unanswered. The probe timer ends the wait, and the manager carries on with what it has
        // heard.
        QVERIFY(b.manager->isSyncing());
        b.manager->onProbeTimer();
        QVERIFY(b.manager->isSynced());
        // VER was never answered, so the text has no firmware part.
        QCOMPARE(b.manager->statusText(), QStringLiteral("Connected · settings applied"));
        QVERIFY(b.profileSettings().initialized);
    }

    // A version below 4 explains the silence: that receiver has no such settings. Version 4.0.0
    // should have answered, so it gets the same text as a receiver that said nothing.
    void statusAfterTheProbe_data()
    {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QString>("status");
        QTest::newRow("silent") << QByteArray() << QStringLiteral("Connected · no reply to settings commands (older receiver?)");
        QTest::newRow("3.9.1") << QByteArray("VEQ:3.9.1") << QStringLiteral("Connected · firmware 3.9.1 · this receiver has no GPS/IMU settings");
        QTest::newRow("4.0.0") << QByteArray("VEQ:4.0.0") << QStringLiteral("Connected · no reply to settings commands (older receiver?)");
    }
    void statusAfterTheProbe()
    {
        QFETCH(QByteArray, version);
        QFETCH(QString, status);
        ConsoleBench b;
        QVERIFY(b.plugIn());
        if (!version.isEmpty())
            b.console.setReply("VER", {version});
        QSignalSpy lines(b.manager, &ReceiverConfigManager::consoleLine);
        b.probe();
        QVERIFY(b.console.waitForLines(6));
        // The version line has to be processed before the probe is ended by hand, or the status
        // would be built without it. Only VER has a reply here, so one line is expected.
        if (!version.isEmpty())
            QTRY_COMPARE(lines.size(), 1);
        b.manager->onProbeTimer();
        QVERIFY(!b.manager->isSynced());
        QCOMPARE(b.manager->statusText(), status);
    }

    void replyLines_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("cleaned");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QStringList>("unlisted");
        // Binary noise in front of a known reply is cut off and the reply is kept. IMU:x has no
        // number as its value, so IMU isn't listed.
        QTest::newRow("frame noise before TELEM")
            << QStringLiteral("$M<\x05\x10zzTELEM: GPS:1 IMU:x MOTION_RATE:20")
            << QStringLiteral("TELEM: GPS:1 IMU:x MOTION_RATE:20")
            << QStringList{"GPS", "MOTION_RATE"} << QStringList{"IMU"};
        // When no known reply follows the noise, the whole line is dropped, including the "ok" in
        // front of it.
        QTest::newRow("frame noise alone") << QStringLiteral("ok $M>\x01\x02zz") << QString()
                                           << QStringList() << QStringList();
        // An underscore directly before the keyword means that this is an echoed command and not a
        // reply. The line is still shown, but it proves no support. The SET_OSD row checks the
        // same rule.
        QTest::newRow("echoed SET_TELEM") << QStringLiteral("SET_TELEM: GPS:1") << QStringLiteral("SET_TELEM: GPS:1")
                                          << QStringList() << QStringList{"GPS"};
        QTest::newRow("OSD with a colon") << QStringLiteral("OSD:1") << QStringLiteral("OSD:1")
                                          << QStringList{"OSD"} << QStringList();
        QTest::newRow("OSD_OK") << QStringLiteral("> OSD_OK 0") << QStringLiteral("> OSD_OK 0")
                                << QStringList{"OSD"} << QStringList();
        QTest::newRow("_OSD") << QStringLiteral("SET_OSD:1") << QStringLiteral("SET_OSD:1")
                              << QStringList() << QStringList{"OSD"};
        // Characters outside ASCII are removed one by one, which turns "Température" into
        // "Temprature". Blanks at both ends are trimmed, and TELEM is recognised in the middle of
        // a line.
        QTest::newRow("non-ASCII and tabs") << QStringLiteral(" \tTempérature TELEM: GPS_ON:0 \r")
                                            << QStringLiteral("Temprature TELEM: GPS_ON:0")
                                            << QStringList{"GPS_ON"} << QStringList();
        // Only the escape character itself is removed, so "[0m" stays in the text. The letter m
        // directly before HUD_SPEED doesn't hide the reply, while an underscore would.
        QTest::newRow("HUD speed") << QStringLiteral("\x1b[0mHUD_SPEED:60 30 60")
                                   << QStringLiteral("[0mHUD_SPEED:60 30 60")
                                   << QStringList{"HUD_SPEED"} << QStringList();
        // One line can hold two replies, and both are taken. GPS_OK is listed under the key
        // GPS_ON, not GPS.
        QTest::newRow("GPS replies") << QStringLiteral("GPS_OK 1 GPS_RATE_OK 10")
                                     << QStringLiteral("GPS_OK 1 GPS_RATE_OK 10")
                                     << QStringList{"GPS_ON", "GPS_RATE"} << QStringList();
        QTest::newRow("type") << QStringLiteral("TYPE:2") << QStringLiteral("TYPE:2")
                              << QStringList{"TYPE"} << QStringList();
    }
    void replyLines()
    {
        QFETCH(QString, raw);
        QFETCH(QString, cleaned);
        QFETCH(QStringList, listed);
        QFETCH(QStringList, unlisted);
        ConsoleBench b;
        QCOMPARE(ReceiverConfigManager::cleanConsoleLine(raw), cleaned);
        QSignalSpy lines(b.manager, &ReceiverConfigManager::consoleLine);
        b.manager->onReceiverLine(raw);
        // A line that is empty after cleaning must not be announced at all, so listeners never get
        // a blank one.
        QCOMPARE(lines.size(), cleaned.isEmpty() ? 0 : 1);
        for (const QString &key : listed)
            QVERIFY2(b.manager->supports(key), qPrintable(key));
        for (const QString &key : unlisted)
            QVERIFY2(!b.manager->supports(key), qPrintable(key));
    }

    void sendCommand_refusesDfuAndLineBreaks()
    {
        ConsoleBench b;
        QVERIFY(!b.manager->sendCommand(QStringLiteral("HELP")));   // port closed
        QVERIFY(b.plugIn());
        // DFU alone is refused in any letter case and with blanks around it. Line breaks are
        // refused as well, because the text after one would reach the receiver as a command of its
        // own, as in "GPS\nDFU".
        for (const char *refused : {"DFU", " dfu ", "DfU", "GPS\nDFU", "HELP\rDFU", "", "   "})
            QVERIFY2(!b.manager->sendCommand(QString::fromLatin1(refused)), refused);
        // The check looks at the whole command: "DFU 1" and "DFUX" are other commands and pass.
        // Blanks at the ends are trimmed before sending.
        QVERIFY(b.manager->sendCommand(QStringLiteral(" DFU 1 ")));
        QVERIFY(b.manager->sendCommand(QStringLiteral("DFUX")));
        QVERIFY(b.console.waitForLines(2));
        // The console's list holds just the two accepted lines, so none of the refused ones was
        // sent. The parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(b.console.linesReceived(), (QList<QByteArray>{"DFU 1", "DFUX"}));
    }

    void unplugging_dropsWhatIsQueued()
    {
        ConsoleBench b;
        QVERIFY(b.plugIn());
        b.console.setSilent(true);
        // The first query leaves at once and the others wait in the queue for the pump timer, so
        // there is something to drop when the cable is pulled.
        b.probe();
        b.rig.controller->disconnectReceiver();
        QVERIFY(!b.manager->isSyncing());
        QVERIFY(!b.manager->findChild<QTimer *>(QStringLiteral("receiverPumpTimer"))->isActive());
        // Calls the pump's slot once more, as if a timeout had still come through after
        // unplugging. With the queue dropped and the port closed, the status has to stay at not
        // connected.
        b.manager->pumpLine();
        QCOMPARE(b.manager->usbStatusText(), QStringLiteral("Not connected"));
    }
};

CADREL_TEST_MAIN(TestReceiverConsole)
#include "tst_receiverconsole.moc"
