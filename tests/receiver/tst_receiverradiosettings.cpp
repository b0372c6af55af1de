/*
 * Runs the receiver configuration manager against a scripted receiver and checks what goes out and
 * what stays: the parameter writes as {id, index} pairs, the profile's record, the status text.
 * Most tests first shape the receiver's table and the stored profile, then bring up the link,
 * because the exchange compares the two as soon as the receiver is found. Timers are often fired
 * or stopped by hand, and QTRY macros wait where the scripted radio has to answer. The older
 * receiver is not searched for: its settings go out as direct writes, one group after another.
 */
#include "receiverbench.h"
#include "../core/telemetryframes.h"
#include "testmain.h"

#include <QSignalSpy>

using cadreltest::FakeElrsReceiver;
using cadreltest::ReceiverBench;
using rigvane::ReceiverCaps;
using rigvane::ReceiverConfigManager;
using rigvane::ReceiverElrsLink;
using rigvane::ReceiverSettings;
using Sync = rigvane::ReceiverConfigManager::ElrsSyncState;
using Writes = ReceiverBench::Writes;

// Lets olderReceiver_data() carry the expected caps as a table column and QFETCH read them back.
Q_DECLARE_METATYPE(rigvane::ReceiverCaps)

// The receiver's settings kept in step with the profile over the radio: the exchange in
// passes with a scripted receiver behind the transmitter, and the older receiver's single
// direct writes.
class TestReceiverRadioSettings : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each data row, so a test that expects a warning has to
    // announce it first, as olderReceiver() does.
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    // The profile has no initialized record, so the receiver's values fill it. The one exception
    // is parameter 9, which is switched on at the receiver instead.
    void firstContact_profileTakesTheReceiverWithMotionTelemetryOn()
    {
        ReceiverBench b;
        b.fillV4Table();
        // Off at the start, so that the write of {9, 1} is needed at all.
        b.rx.setSelection(9, 0);
        // The index counts 5 km/h steps from 10 km/h: 10 + 28 * 5 = 150, the top speed expected in
        // the profile below.
        b.rx.setSelection(18, 28);
        QVERIFY(!b.manager->settings().initialized);
        QVERIFY(b.findReceiver());

        QCOMPARE(b.rx.writes(), (Writes{{9, 1}}));
        // The write leaves exactly as the receiver reads it: PARAMETER_WRITE to 0xC8.
        int found = 0;
        for (const auto &f : b.rig.transmitter.frames()) {
            if (f.type == 0x2D) {
                QCOMPARE(f.address, quint8(0xC8));
                // The last two bytes are the parameter id 09 and its new index 01, the same pair
                // as in the writes above.
                QCOMPARE(f.payload, QByteArray::fromHex("c8ef0901"));
                ++found;
            }
        }
        // Without this count the loop would also pass if no write frame had been sent.
        QCOMPARE(found, 1);
        ReceiverSettings want = ReceiverBench::v4TableSettings();
        want.hudTopKmh = 150;
        QVERIFY(ReceiverConfigManager::sameSettings(b.profileSettings(), want));
        QVERIFY(b.profileSettings().initialized);
        QVERIFY(b.manager->isSynced());
        // The receiver took the write, so the read-back matched and no second pass was needed.
        QCOMPARE(b.manager->elrsApplyPasses(), 1);
        QCOMPARE(b.manager->statusText(), QStringLiteral("Connected over ELRS · firmware 4.4.3 · settings applied"));
    }

    void hudTopSpeed_data()
    {
        QTest::addColumn<int>("wanted");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("kept");
        // 63 lies between 60 (index 10) and 65 (index 11) and is nearer to 65.
        QTest::newRow("63 km/h") << 63 << 11 << 65;
        // Values beyond either end of the grid go to the end itself: 200 becomes index 28 (150
        // km/h), and 5 in the next row becomes index 0 (10 km/h).
        QTest::newRow("200 km/h") << 200 << 28 << 150;
        QTest::newRow("5 km/h") << 5 << 0 << 10;
    }
    void hudTopSpeed()
    {
        // Off the receiver's grid, the value is written as its nearest index; the read-back
        // never matches, so after the second pass the profile takes the receiver's value.
        QFETCH(int, wanted);
        QFETCH(int, index);
        QFETCH(int, kept);
        ReceiverBench b;
        b.fillV4Table();
        ReceiverSettings s = ReceiverBench::v4TableSettings();
        s.hudTopKmh = wanted;
        b.storeProfileSettings(s);
        QVERIFY(b.findReceiver());
        // The same write goes out once per pass, since a read-back of 65 still differs from a
        // wanted 63.
        QCOMPARE(b.rx.writes(), (Writes{{18, index}, {18, index}}));
        QCOMPARE(b.manager->elrsApplyPasses(), 2);
        QCOMPARE(b.profileSettings().hudTopKmh, kept);
    }

    void receiverThatKeepsValues_winsAfterTheSecondPass()
    {
        ReceiverBench b;
        b.fillV4Table();
        b.rx.setSelection(7, 0);
        b.rx.setSelection(8, 0);
        // These two parameters receive the write but hold on to their value, so the read-back
        // keeps differing from the profile.
        b.rx.kept = {7, 8};
        // Differs from the wanted index 2 (20 Hz) but is not in the kept list, so one write
        // settles it.
        b.rx.setSelection(10, 3);
        b.storeProfileSettings(ReceiverBench::v4TableSettings());
        QVERIFY(b.findReceiver());
        // The motion rate is taken at once; the two switches the receiver keeps are tried twice.
        QCOMPARE(b.rx.writes(), (Writes{{7, 1}, {8, 1}, {10, 2}, {7, 1}, {8, 1}}));
        QVERIFY(!b.profileSettings().gpsTelem);
        QVERIFY(!b.profileSettings().imuTelem);
        QCOMPARE(b.profileSettings().motionRateHz, 20);
        QVERIFY(b.manager->isSynced());

        // A new record from the user gets two passes again.
        ReceiverSettings s = b.manager->settings();
        s.gpsTelem = true;
        // The writing starts within this call, which is why the state can be compared right after
        // it without waiting.
        b.manager->setReceiverSettings(s);
        QCOMPARE(b.manager->elrsSyncState(), Sync::Writing);
        QVERIFY(b.manager->isSyncing());
        QTRY_COMPARE(b.manager->elrsSyncState(), Sync::InStep);
        // Two writes from the first contact and two from this new record.
        QCOMPARE(b.writesTo(7).size(), 4);
        QVERIFY(!b.profileSettings().gpsTelem);
    }

    void twentyParameters_neverGetTheLaterSwitches()
    {
        ReceiverBench b;
        b.fillV4Table();
        b.rx.paramCount = 20;
        // One difference within the first 20 parameters, so that the single expected write shows
        // the exchange really ran.
        b.rx.setSelection(3, 0);
        ReceiverSettings s = ReceiverBench::v4TableSettings();
        s.motionQuick = true;
        s.motionCompact = false;
        b.storeProfileSettings(s);
        QVERIFY(b.findReceiver());
        QCOMPARE(b.rx.writes(), (Writes{{3, 1}}));
        for (quint8 id : {21, 22, 23})
            QCOMPARE(b.readsOf(id), 0);
        // Parameters that were not read cannot overwrite the profile, so the user's choices
        // outlast a receiver that lacks them.
        QVERIFY(b.profileSettings().motionQuick);
        QVERIFY(!b.profileSettings().motionCompact);
        QVERIFY(b.manager->isSynced());
    }

    void gpsSwitch_rereadsTheStatusItDisagreesWith()
    {
        ReceiverBench b;
        b.fillV4Table();
        ReceiverSettings s = ReceiverBench::v4TableSettings();
        s.gpsEnabled = false;
        b.storeProfileSettings(s);
        QVERIFY(b.findReceiver());
        // Only the GPS switch differs from the receiver's table, so it is the only write.
        QCOMPARE(b.rx.writes(), (Writes{{3, 0}}));
        // The receiver still says "Fix, 9 sats" with GPS now off: its status is read again.
        QTRY_COMPARE(b.readsOf(5), 2);
    }

    void periodicRead_data()
    {
        QTest::addColumn<int>("fixAgeMs");
        QTest::addColumn<bool>("reread");
        // The limit is inclusive: at 2999 ms the fix still spares the radio a read, at 3000 ms it
        // no longer does. An age of -1 stands for no fix being fed at all.
        QTest::newRow("fix 2999 ms old") << 2999 << false;
        QTest::newRow("fix 3000 ms old") << 3000 << true;
        QTest::newRow("no fix") << -1 << true;
    }
    void periodicRead()
    {
        QFETCH(int, fixAgeMs);
        QFETCH(bool, reread);
        ReceiverBench b;
        b.fillV4Table();
        b.storeProfileSettings(ReceiverBench::v4TableSettings());
        QVERIFY(b.findReceiver());
        if (fixAgeMs >= 0) {
            b.rig.controller->telemetryState()->onCrsfTelemetryFrame(0x02, cadreltest::gpsPayload(48.1, 11.5, 9));
            // Moving the bench's clock makes the fix exactly this old without waiting.
            b.rig.nowMs += fixAgeMs;
            b.linkCar();
        }
        // The first exchange has already read parameter 5, so only the difference counts.
        const int before = b.readsOf(5);
        QCOMPARE(b.timer("receiverPeriodicTimer")->interval(), 8000);
        // Called directly, as the timer itself would take 8 seconds.
        b.manager->onPeriodicTimer();
        // A missing read cannot be waited for. An empty queue on an idle link shows that none is
        // under way, so the unchanged count is final.
        if (reread)
            QTRY_COMPARE(b.readsOf(5), before + 1);
        else
            QCOMPARE(b.link->queue().size() + int(b.link->isBusy()), 0);
        QCOMPARE(b.readsOf(5), before + int(reread));
    }

    void cableWins_thenTheRadioTakesOverWhenItIsUnplugged()
    {
        ReceiverBench b;
        b.fillV4Table();
        ReceiverSettings s = ReceiverBench::v4TableSettings();
        s.osdEnabled = true;
        b.storeProfileSettings(s);
        b.console.setSilent(true);
        QVERIFY(b.plugConsole());
        QVERIFY(b.findReceiver());
        // The receiver is found over the radio and differs from the profile, yet nothing is
        // written while the cable is in, even though the console stays silent.
        QVERIFY(b.rx.writes().isEmpty());
        QCOMPARE(b.manager->elrsStatusText(),
                 QStringLiteral("Connected · firmware 4.4.3 · settings go over the USB cable while it is plugged in"));

        // The receiver was found before, so the held-back OSD difference goes out at once, without
        // a new search.
        b.rig.controller->disconnectReceiver();
        QCOMPARE(b.manager->elrsSyncState(), Sync::Writing);
        QTRY_COMPARE(b.manager->elrsSyncState(), Sync::InStep);
        QCOMPARE(b.rx.writes(), (Writes{{1, 1}}));
    }

    void carLinkUp_searchesForANewReceiverAndWaitsForTheOlderOne()
    {
        ReceiverBench b;
        QVERIFY(b.drive());
        b.rx.failure = FakeElrsReceiver::Failure::Silent;
        b.setCaps(false, false, QStringLiteral("1.9.1"));
        // With the 1.9.1 caps the link does not search; the push timer is started instead.
        b.linkCar();
        QCOMPARE(b.link->state(), ReceiverElrsLink::State::Idle);
        QVERIFY(b.timer("receiverOlderPushTimer")->isActive());
        QCOMPARE(b.timer("receiverOlderPushTimer")->interval(), 1500);

        // Takes the link down so that the next linkCar() is a fresh link-up.
        b.rig.controller->setCarLinked(false);
        b.setCaps(true, false, QStringLiteral("4.3.0"));
        // Created after the caps are set, so that it records only what the link-up itself emits.
        QSignalSpy state(b.manager, &ReceiverConfigManager::stateChanged);
        b.linkCar();
        QCOMPARE(b.link->state(), ReceiverElrsLink::State::Searching);
        QCOMPARE(b.link->retryWaitMs(), 10000);
        QVERIFY(!state.isEmpty());
    }

    void olderReceiver_data()
    {
        QTest::addColumn<int>("keptParam");
        QTest::addColumn<int>("keptValue");
        QTest::addColumn<bool>("silentOsd");
        QTest::addColumn<Writes>("writes");
        QTest::addColumn<bool>("osdUnanswered");
        QTest::addColumn<bool>("hudUnanswered");
        QTest::addColumn<ReceiverCaps>("onBoard");
        // The order of the direct writes: the OSD first, then the three HUD values. A top speed of
        // 80 is index 14, as 10 + 14 * 5 = 80.
        const Writes all{{1, 1}, {3, 14}, {4, 5}, {5, 5}};
        ReceiverCaps taken;
        taken.firmware = QStringLiteral("1.9.1");
        taken.osdOnBoard = 1;
        taken.hudTopOnBoard = 80;
        taken.hudAccelOnBoard = 30;
        taken.hudBrakeOnBoard = 60;
        QTest::newRow("everything taken") << 0 << 0 << false << all << false << false << taken;
        ReceiverCaps osd2 = taken;
        // 2 is neither on nor off, so the OSD state on board stays unknown (-1) and the setting
        // counts as unanswered.
        osd2.osdOnBoard = -1;
        QTest::newRow("OSD answered 2") << 1 << 2 << false << all << true << false << osd2;
        // The first write and three repeats, then the OSD is given up and the HUD values still go
        // out.
        QTest::newRow("OSD not answered") << 0 << 0 << true
                                          << Writes{{1, 1}, {1, 1}, {1, 1}, {1, 1}, {3, 14}, {4, 5}, {5, 5}}
                                          << true << false << osd2;
        ReceiverCaps osdKept = taken;
        // 0 is a valid answer, so it is recorded as on board, but it is not the wanted 1 and the
        // setting still counts as unanswered.
        osdKept.osdOnBoard = 0;
        QTest::newRow("OSD kept off") << 1 << 0 << false << all << true << false << osdKept;
        // A receiver that keeps its own top speed is written once, not after every answer.
        ReceiverCaps topKept = taken;
        topKept.hudTopOnBoard = 60;
        // The top speed came back as index 10 (60 km/h) instead of 80, which ends the group:
        // acceleration and braking are not sent and stay unknown.
        topKept.hudAccelOnBoard = -1;
        topKept.hudBrakeOnBoard = -1;
        QTest::newRow("top speed kept") << 3 << 10 << false << Writes{{1, 1}, {3, 14}} << false << true << topKept;
    }
    void olderReceiver()
    {
        QFETCH(int, keptParam);
        QFETCH(int, keptValue);
        QFETCH(bool, silentOsd);
        QFETCH(Writes, writes);
        QFETCH(bool, osdUnanswered);
        QFETCH(bool, hudUnanswered);
        QFETCH(ReceiverCaps, onBoard);
        ReceiverBench b;
        b.rx.serial = "VEQ1";
        for (quint8 id : {1, 3, 4, 5, 6})
            b.rx.setSelection(id, 0);
        if (keptParam > 0) {
            // Has to follow the loop above, which would set the value back to 0.
            b.rx.setSelection(quint8(keptParam), keptValue);
            b.rx.kept = {quint8(keptParam)};
        }
        if (silentOsd) {
            b.rx.unanswered = {1};
            // Announced beforehand, because init() makes an unexpected warning fail the test.
            QTest::ignoreMessage(QtWarningMsg, "[RX-ELRS] no answer to the direct write of param 1");
        }
        b.setCaps(false, false, QStringLiteral("1.9.1"));
        ReceiverSettings s;
        s.initialized = true;
        s.osdEnabled = true;
        s.hudTopKmh = 80;
        b.manager->setReceiverSettings(s);
        QVERIFY(b.drive());
        b.linkCar();
        // Stopped so that the push below is the only one; the timer would otherwise start its own
        // during the waits.
        b.timer("receiverOlderPushTimer")->stop();
        b.manager->pushOlderReceiverSettings();
        QVERIFY(b.manager->directWritePending());
        QCOMPARE(b.manager->elrsStatusText(), QStringLiteral("Connected · sending the receiver settings…"));
        if (silentOsd) {
            QTRY_COMPARE(b.rx.writes().size(), 1);
            // Three calls repeat the write, the fourth gives up and logs the warning.
            for (int i = 0; i < 4; ++i)
                b.link->onRetryTimer();
        }
        QTRY_COMPARE(b.rx.writes(), writes);
        QTRY_VERIFY(!b.manager->directWritePending());
        // The comparison above passes as soon as the list matches. This pause would let a surplus
        // write arrive and show in the second comparison.
        QTest::qWait(50);
        QCOMPARE(b.rx.writes(), writes);
        QCOMPARE(b.manager->osdUnanswered(), osdUnanswered);
        QCOMPARE(b.manager->hudUnanswered(), hudUnanswered);
        QCOMPARE(b.manager->receiverCaps(), onBoard);
        QCOMPARE(b.link->state(), ReceiverElrsLink::State::Idle);
        if (osdUnanswered)
            QCOMPARE(b.manager->elrsStatusText(),
                     QStringLiteral("Connected · the receiver did not answer the OSD setting (it needs VEQ "
                                    "receiver firmware 1.8.0 or later). It is sent again next time."));
        if (hudUnanswered)
            QVERIFY(b.manager->elrsStatusText().contains(QStringLiteral("HUD speed")));

        // A settings change tries the unanswered group again, once.
        if (osdUnanswered || hudUnanswered) {
            const int before = int(b.rx.writes().size());
            // The record is the same as before; handing it over is enough to start a new attempt.
            b.manager->setReceiverSettings(s);
            QVERIFY(!b.manager->osdUnanswered() || b.manager->directWritePending());
            QTRY_VERIFY(b.rx.writes().size() > before);
        }
    }
};

// The class with Q_OBJECT sits in a .cpp file, so its generated moc code has to be included after
// it.
CADREL_TEST_MAIN(TestReceiverRadioSettings)
#include "tst_receiverradiosettings.moc"
