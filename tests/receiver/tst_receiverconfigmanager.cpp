/*
 * Checks how the receiver configuration manager stores settings, learns what a receiver can do,
 * words its status and takes over values read by radio. Input reaches it as replies from a
 * scripted console, as telemetry frames, and as the parameters of a fake ELRS receiver. Parameters
 * and replies are set up before contact is made, and tests then wait with QTRY until the manager
 * is synced or the link is Ready. Where the age of a fix matters, the test moves the rig's nowMs
 * forward and doesn't sleep.
 */
#include "receiverbench.h"
#include "../core/telemetryframes.h"
#include "fakeelrsreceiver.h"
#include "fakereceiverconsole.h"
#include "core/telemetrystate.h"
#include "profiles/profile.h"
#include "receiver/receiverconfigmanager.h"
#include "receiver/receiverelrslink.h"
#include "testmain.h"

#include <QFile>
#include <QSignalSpy>

using cadreltest::ControllerRig;
using cadreltest::FakeElrsReceiver;
using cadreltest::FakeReceiverConsole;
using rigvane::ReceiverCaps;
using rigvane::ReceiverConfigManager;
using rigvane::ReceiverElrsLink;
using rigvane::ReceiverSettings;

// Fresh on every test: setCaps is the first thing a test does to it.
using Bench = cadreltest::ReceiverBench;

// The receiver configuration manager: its settings record, caps, texts and the telemetry
// frames that make it look for the receiver.
class TestReceiverConfigManager : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls init() before each test function and again for each data row, so every row
    // starts with this call.
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    // Values outside the allowed set are replaced, and the record is not refused. In the second
    // call a motion rate of 15 is stored as 20, a top speed of 63 as 65, a brake value of 0 as 10
    // and an acceleration value of 500 as 100.
    void setReceiverSettings_validatesAndStoresOnlyChanges()
    {
        Bench b;
        QSignalSpy changed(b.manager, &ReceiverConfigManager::settingsChanged);
        ReceiverSettings s;
        s.gpsRateHz = 4;
        b.manager->setReceiverSettings(s);
        QCOMPARE(changed.size(), 1);
        s.gpsRateHz = 3;
        s.motionRateHz = 15;
        s.hudTopKmh = 63;
        s.hudBrakeKmhS = 0;
        s.hudAccelKmhS = 500;
        b.manager->setReceiverSettings(s);
        const ReceiverSettings stored = b.manager->settings();
        // The test never sets this flag itself, but the stored record must carry it.
        QVERIFY(stored.initialized);
        QCOMPARE(stored.gpsRateHz, 4);
        QCOMPARE(stored.motionRateHz, 20);
        QCOMPARE(stored.hudTopKmh, 65);
        QCOMPARE(stored.hudBrakeKmhS, 10);
        QCOMPARE(stored.hudAccelKmhS, 100);
        QCOMPARE(changed.size(), 2);
        // Storing the corrected record again must change nothing: every value is already allowed,
        // so the count of signals stays at 2.
        b.manager->setReceiverSettings(stored);
        QCOMPARE(changed.size(), 2);
    }

    void equalRecord_storesNothingButStillApplies()
    {
        Bench b;
        FakeReceiverConsole console;
        QVERIFY(console.open());
        // The manager has to reach the synced state before the real check, so the console answers
        // the telemetry and OSD queries.
        console.setReply("GET_TELEM", {"TELEM: GPS:1 IMU:1 MOTION:1 MOTION_RATE:20"});
        console.setReply("GET_OSD", {"OSD:0"});
        QVERIFY(b.rig.controller->connectReceiver(console.portName(), 115200));
        b.manager->resync();
        QTRY_VERIFY(b.manager->isSynced());
        // Both spies are created after the sync, so signals from first contact are not counted.
        QSignalSpy settings(b.manager, &ReceiverConfigManager::settingsChanged);
        QSignalSpy state(b.manager, &ReceiverConfigManager::stateChanged);
        b.manager->setReceiverSettings(b.manager->settings());
        QVERIFY(settings.isEmpty());
        // An equal record emits no settingsChanged, but stateChanged shows that the call was still
        // acted on. The manager is synced again by the time the call returns, which the next two
        // checks rely on.
        QVERIFY(!state.isEmpty());
        QVERIFY(b.manager->isSynced());
        QVERIFY(!b.manager->isSyncing());
    }

    void gpsFrame_marksTheCapsOnceAndSavesThem()
    {
        Bench b;
        QVERIFY(b.rig.connectTransmitter());
        QVERIFY(!b.manager->receiverCaps().isV4OrNewer());
        QSignalSpy caps(b.manager, &ReceiverConfigManager::capsChanged);
        // The same frame goes in twice on purpose: the first one changes the caps, and the second
        // must not emit capsChanged or save again.
        QVERIFY(b.rig.transmitter.injectFrame(0x02, cadreltest::gpsPayload(48.1, 11.5, 8)));
        QVERIFY(b.rig.transmitter.injectFrame(0x02, cadreltest::gpsPayload(48.1, 11.5, 8)));
        QTRY_VERIFY(b.manager->receiverCaps().gps);
        QVERIFY(b.manager->receiverCaps().isV4OrNewer());
        QVERIFY(!b.manager->usesOlderReceiver());
        // QTRY_VERIFY may return after the first frame alone. This wait gives the second one time
        // to arrive before the signals are counted.
        QTest::qWait(50);
        QCOMPARE(caps.size(), 1);
        rigvane::ProfileManager *profiles = b.rig.controller->profileManager();
        // Reads the profile back from disk, which proves that the caps were saved and not just
        // held in memory. The search text has a space after the colon, so it depends on the JSON
        // being written in indented form.
        QFile file(profiles->profileFilePath(profiles->activeProfileId()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("\"gps\": true"));
    }

    // The wait drops from 60000 to 10000 ms at firmware 4.3. A version without a minor number,
    // such as "4", and an empty one both get the longer wait.
    void elrsRetryMs_data()
    {
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<int>("ms");
        QTest::newRow("4.3.0") << QStringLiteral("4.3.0") << 10000;
        QTest::newRow("5.0") << QStringLiteral("5.0") << 10000;
        QTest::newRow("4.2.9") << QStringLiteral("4.2.9") << 60000;
        QTest::newRow("4") << QStringLiteral("4") << 60000;
        QTest::newRow("empty") << QString() << 60000;
    }
    void elrsRetryMs()
    {
        QFETCH(QString, firmware);
        QFETCH(int, ms);
        ReceiverCaps caps;
        caps.firmware = firmware;
        QCOMPARE(caps.elrsRetryMs(), ms);

        // The receiver's own frames hand the wait to the link.
        Bench b;
        b.setCaps(false, false, firmware);
        // Starts from 1 ms, a value no row expects, so the comparison below can pass only if the
        // frame made the manager set the wait.
        b.link->setRetryWaitMs(1);
        b.rig.controller->telemetryState()->onCrsfTelemetryFrame(0x1E, cadreltest::attitudePayload(0, 0, 0));
        QCOMPARE(b.link->retryWaitMs(), ms);
        QVERIFY(b.manager->receiverCaps().imu);
    }

    // The stages build on each other up to 2: 1 starts driving, and 2 also links the car and
    // starts the search. Stages 3 and 4 each branch off from 2.
    void radioStatus_data()
    {
        QTest::addColumn<int>("stage");
        QTest::addColumn<QString>("elrs");
        QTest::addColumn<QString>("status");
        // The first two rows expect the same general status. Only the ELRS text tells a stopped
        // transmission from a car that doesn't answer.
        QTest::newRow("stopped") << 0 << QStringLiteral("Not connected · start transmission with the car on")
                                 << QStringLiteral("Receiver not connected. Start transmitting to reach it over ELRS, or plug in the J14 cable. Changes are saved and applied the next time it is reached.");
        QTest::newRow("car silent") << 1 << QStringLiteral("Not connected · the car is not answering (off or out of range)")
                                    << QStringLiteral("Receiver not connected. Start transmitting to reach it over ELRS, or plug in the J14 cable. Changes are saved and applied the next time it is reached.");
        QTest::newRow("searching") << 2 << QStringLiteral("Connected · getting the receiver's settings…")
                                   << QStringLiteral("Connected over ELRS · getting the receiver's settings…");
        QTest::newRow("gave up") << 3 << QStringLiteral("Connected · its settings are not reachable over ELRS yet, trying again (needs receiver firmware 4.3.0 or later)")
                                 << QStringLiteral("Connected · settings not reachable over ELRS yet, trying again (needs receiver firmware 4.3.0 or later). Changes are saved and applied once they are.");
        QTest::newRow("reading") << 4 << QStringLiteral("Connected · reading the receiver's settings…")
                                 << QStringLiteral("Reading the receiver over ELRS…");
    }
    void radioStatus()
    {
        QFETCH(int, stage);
        QFETCH(QString, elrs);
        QFETCH(QString, status);
        Bench b;
        b.setCaps(true, false);
        // A silent receiver keeps the link searching, so the test alone decides when the search
        // gives up or finds something.
        b.rx.failure = FakeElrsReceiver::Failure::Silent;
        if (stage >= 1)
            QVERIFY(b.drive());
        if (stage >= 2) {
            b.rig.controller->setCarLinked(true);
            b.manager->searchElrs();
        }
        if (stage == 3) {
            // Runs the search timer's slot by hand so that the retries are used up without waiting
            // for them.
            for (int i = 0; i < 5; ++i)
                b.link->onSearchTimer();
        }
        // Hands the link a device info frame as if the receiver had just answered. That moves it
        // from searching to reading the settings.
        if (stage == 4)
            b.link->onCrsfFrame(0x29, FakeElrsReceiver::deviceInfoPayload(0xC8, QStringLiteral("RX"), "VEQ4", 4, 4, 3, 20));
        QCOMPARE(b.manager->elrsStatusText(), elrs);
        QCOMPARE(b.manager->statusText(), status);
        QCOMPARE(b.manager->elrsSearchGaveUp(), stage == 3);
    }

    // The text has two sources: the satellite count in the telemetry frame, which is 7 in every
    // row, and the receiver's own GPS line read by radio. A frame counts while it is less than
    // 3000 ms old, so 2999 gives "7 satellites" and 3000 falls back to the radio line.
    void gpsStatus_data()
    {
        QTest::addColumn<int>("ageMs");
        QTest::addColumn<bool>("gpsOff");
        QTest::addColumn<QByteArray>("radio");
        QTest::addColumn<QString>("text");
        QTest::newRow("fix 2999 ms old") << 2999 << false << QByteArray("No fix, 4 sats, antenna open")
                                         << QStringLiteral("fix, 7 satellites");
        QTest::newRow("fix 3000 ms old") << 3000 << false << QByteArray("No fix, 4 sats, antenna open")
                                         << QStringLiteral("no fix yet, 4 satellites (needs open sky) · antenna not detected, check the GPS antenna cable");
        QTest::newRow("radio fix") << 3000 << false << QByteArray("Fix, 11 sats, antenna short")
                                   << QStringLiteral("fix, 11 satellites · antenna short circuit");
        QTest::newRow("GPS off") << 100 << true << QByteArray("Off") << QStringLiteral("off on the receiver");
        // With GPS switched off in the settings, even a frame 100 ms old is ignored. The 9
        // satellites come from the radio line and not from the frame's 7.
        QTest::newRow("GPS off, other text") << 100 << true << QByteArray("Fix, 9 sats") << QStringLiteral("fix, 9 satellites");
    }
    void gpsStatus()
    {
        QFETCH(int, ageMs);
        QFETCH(bool, gpsOff);
        QFETCH(QByteArray, radio);
        QFETCH(QString, text);
        Bench b;
        b.rx.paramCount = 14;
        b.rx.setInfo(5, radio);
        ReceiverSettings s;
        s.gpsEnabled = !gpsOff;
        b.manager->setReceiverSettings(s);
        QVERIFY(b.drive());
        b.rig.controller->setCarLinked(true);
        b.manager->searchElrs();
        QTRY_COMPARE(b.link->state(), ReceiverElrsLink::State::Ready);
        // The frame goes in last, after the link is Ready, so that its age is what nowMs is moved
        // by on the next line.
        b.rig.controller->telemetryState()->onCrsfTelemetryFrame(0x02, cadreltest::gpsPayload(48.1, 11.5, 7));
        b.rig.nowMs += ageMs;
        QCOMPARE(b.manager->gpsStatusText(), text);
    }

    void radioValues_switchMotionSensorsAndImuAxes()
    {
        Bench b;
        b.setCaps(true, false);
        // Taken before contact, so that the change to 2 below can be put down to the motion sensor
        // setting read by radio.
        QCOMPARE(b.rig.controller->batteryFrameMode(), 1);
        b.rx.paramCount = 15;
        b.rx.setSelection(15, 1);
        b.rx.setInfo(12, "-X +Y +Z");
        QVERIFY(b.drive());
        b.manager->searchElrs();
        QTRY_COMPARE(b.link->state(), ReceiverElrsLink::State::Ready);
        QVERIFY(b.manager->motionSensorsEnabled());
        QCOMPARE(b.rig.controller->batteryFrameMode(), 2);
        QCOMPARE(b.manager->imuAxes(), QStringLiteral("FWD=X LEFT=+Y UP=+Z"));
        // Support follows what the receiver's parameters offer: this table yields the motion
        // sensors but no HUD speed.
        QVERIFY(b.manager->supports(QStringLiteral("MOTION_SENSORS")));
        QVERIFY(!b.manager->supports(QStringLiteral("HUD_SPEED")));
        QCOMPARE(b.manager->receiverCaps().firmware, QStringLiteral("4.4.3"));

        // Values read by radio last only as long as the contact. Stopping transmission drops them
        // within the call, which is why the checks below don't wait.
        b.rig.controller->stopTransmission();
        QVERIFY(!b.manager->motionSensorsEnabled());
        QCOMPARE(b.rig.controller->batteryFrameMode(), 1);
        QVERIFY(b.manager->imuAxes().isEmpty());
    }
};

CADREL_TEST_MAIN(TestReceiverConfigManager)
#include "tst_receiverconfigmanager.moc"
