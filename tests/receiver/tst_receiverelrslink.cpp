/*
 * Checks a client that finds a receiver over the radio, reads and writes its parameters and
 * decides when it is lost. LinkBench joins a controller to a fake receiver; its drive() has to
 * succeed first, because it starts transmission and sets the link pointer that the other helpers
 * use. A test then lets the fake answer through the event loop, or silences it and hands frames to
 * onCrsfFrame itself, which fixes what is in flight. The link goes from Idle through Searching and
 * Reading to Ready, and back to Idle on failure or loss. Timer slots are called directly, so long
 * waits cost no time.
 */
#include "../core/controllerrig.h"
#include "core/telemetrystate.h"
#include "fakeelrsreceiver.h"
#include "logcapture.h"
#include "receiver/receiverconfigmanager.h"
#include "receiver/receiverelrslink.h"
#include "testmain.h"

#include <QSignalSpy>

using cadreltest::ControllerRig;
using cadreltest::FakeElrsReceiver;
using cadreltest::LogCapture;
using rigvane::ReceiverElrsLink;
using State = rigvane::ReceiverElrsLink::State;

namespace {

// Keeps the parameter ids in the order the fake receiver saw them and drops the second number,
// which is the chunk asked for.
QList<int> ids(const QList<QPair<quint8, int>> &requests)
{
    QList<int> out;
    for (const auto &r : requests)
        out.append(r.first);
    return out;
}

// Folds kind and id into one signed number so that a whole queue compares as a plain list: a
// queued write of parameter 4 becomes -4, a queued read of it stays 4.
QList<int> ids(const QList<ReceiverElrsLink::Request> &requests)
{
    QList<int> out;
    for (const auto &r : requests)
        out.append(r.kind == 2 ? -r.param : r.param);
    return out;
}

// A car on the bench with the receiver behind its transmitter, transmitting.
struct LinkBench
{
    ControllerRig rig;
    // Holds a pointer to the rig's transmitter, so it has to be declared after rig: members are
    // built in this order and destroyed in reverse.
    FakeElrsReceiver rx{&rig.transmitter};
    // Null until drive() has got past connecting the car; the helpers below dereference it without
    // a check.
    ReceiverElrsLink *link = nullptr;

    // Connects, settles and starts before it fetches the link, and returns false if the car does
    // not connect or the controller is not running at the end. Callers wrap it in QVERIFY so that
    // a test stops there.
    bool drive()
    {
        if (!rig.connectCar())
            return false;
        rig.settle();
        rig.start();
        link = rig.controller->receiverConfigManager()->elrsLink();
        // Replaces the link's clock with the rig's counter, so a test creates silence by adding to
        // nowMs. The lambda captures this, so the bench must stay where it was built.
        link->setClock([this] { return rig.nowMs; });
        return rig.controller->isRunning();
    }
    // Finds a timer by its object name and gives null when none matches. Renaming a timer in the
    // link therefore breaks these tests at run time, not when compiling.
    QTimer *timer(const char *name) const { return link->findChild<QTimer *>(QLatin1String(name)); }
    // Answers the request in flight from the receiver's table, as one chunk.
    void answerCurrent()
    {
        const quint8 id = link->current().param;
        // The 0 is the number of chunks still to come, so the link takes this frame as the
        // complete entry and goes on to its next request.
        link->onCrsfFrame(0x2B, FakeElrsReceiver::entryPayload(id, 0, rx.entry(id)));
    }
    void drainQueue()
    {
        // Answering one request makes the link send the next, so this runs until nothing is queued
        // or in flight.
        while (link->isBusy())
            answerCurrent();
    }
    // The receiver's identity arriving as if it answered a ping.
    void announce(const QByteArray &serial, int count)
    {
        // The 4, 4, 3 come back as firmware "4.4.3" in identity(), and count becomes the link's
        // paramCount().
        link->onCrsfFrame(0x29, FakeElrsReceiver::deviceInfoPayload(0xC8, QStringLiteral("VEQ RX"),
                                                                    serial, 4, 4, 3, count));
    }
};

} // namespace

// The radio-side client of the receiver's parameters against a scripted receiver behind the
// transmitter; long timers are stepped by calling their slots.
class TestReceiverElrsLink : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each data row. A test that expects a warning has to
    // announce it with ignoreMessage before the call that triggers it.
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void silentReceiver_pingsOnScheduleThenGivesUpAndSearchesAgain()
    {
        LinkBench b;
        QVERIFY(b.drive());
        b.rx.failure = FakeElrsReceiver::Failure::Silent;
        LogCapture log;
        const int before = b.rig.writes();
        // The first ping goes out inside startSearch itself, which is why one write is counted
        // before any timer slot has run.
        b.link->startSearch();
        QCOMPARE(b.link->state(), State::Searching);
        QCOMPARE(b.rig.writes(), before + 1);
        QTimer *search = b.timer("elrsSearchTimer");
        QCOMPARE(search->interval(), 1500);
        // 0, 1.5, 4.5, 9.5, 17.5 s: the waits between the pings, then 3 s to the give-up.
        for (int wait : {3000, 5000, 8000, 3000}) {
            // Four calls send pings two to five. The interval read after each call is the wait
            // that follows that ping, so the last 3000 is the time left for an answer to the
            // fifth: giving up comes 17.5 + 3 = 20.5 s after the start.
            b.link->onSearchTimer();
            QCOMPARE(search->interval(), wait);
        }
        QCOMPARE(b.rig.writes(), before + 5);
        // Writes are counted as soon as the controller makes them, but the fake receiver sees the
        // pings through the event loop, so this check has to wait.
        QTRY_COMPARE(b.rx.pings().size(), 5);
        b.link->onSearchTimer();
        QCOMPARE(b.rig.writes(), before + 5);
        QCOMPARE(log.matching(QStringLiteral("[RX-ELRS] no VEQ receiver")),
                 QStringList{QStringLiteral("[RX-ELRS] no VEQ receiver answered (firmware older than "
                                            "4.3.0?) - retry in 60 s")});
        QCOMPARE(b.link->state(), State::Idle);
        QVERIFY(b.link->searchFailed());
        QVERIFY(b.timer("elrsResearchTimer")->isActive());
        QCOMPARE(b.timer("elrsResearchTimer")->interval(), 60000);

        // Telemetry alone does not search again after a failure; the retry does, with the car up.
        b.link->noteActivity();
        QCOMPARE(b.link->state(), State::Idle);
        // The first retry finds no linked car and stays Idle. After setCarLinked(true) the same
        // slot starts a search, and the single log line shows that the first call did not.
        b.link->onResearchTimer();
        QCOMPARE(b.link->state(), State::Idle);
        b.rig.controller->setCarLinked(true);
        b.link->onResearchTimer();
        QCOMPARE(log.matching(QStringLiteral("searching again")).size(), 1);
        QCOMPARE(b.link->state(), State::Searching);
    }

    // The rows sit at the edges of what is accepted: a V4 receiver is refused with 13 parameters
    // and taken with 14, an older one is refused with none and taken with 6. A foreign serial is
    // refused even with 30.
    void identity_data()
    {
        QTest::addColumn<QByteArray>("serial");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("V4 with 13 parameters") << QByteArray("VEQ4") << 13 << false;
        QTest::newRow("V4 with 14 parameters") << QByteArray("VEQ4") << 14 << true;
        QTest::newRow("older with none") << QByteArray("VEQ1") << 0 << false;
        QTest::newRow("older with 6") << QByteArray("VEQ1") << 6 << true;
        QTest::newRow("another device") << QByteArray("ELRS") << 30 << false;
    }
    void identity()
    {
        QFETCH(QByteArray, serial);
        QFETCH(int, count);
        QFETCH(bool, accepted);
        LinkBench b;
        QVERIFY(b.drive());
        // Silenced so that the announced identity is the one answer the search gets; otherwise the
        // fake's own reply could arrive first and decide the result.
        b.rx.failure = FakeElrsReceiver::Failure::Silent;
        LogCapture log;
        b.link->startSearch();
        b.announce(serial, count);
        if (!accepted) {
            QCOMPARE(b.link->state(), State::Idle);
            QVERIFY(b.link->searchFailed());
            QCOMPARE(log.matching(QStringLiteral("- not a VEQ receiver")).size(), 1);
            return;
        }
        QCOMPARE(b.link->state(), State::Reading);
        QCOMPARE(b.link->firmware(), QStringLiteral("4.4.3"));
        QCOMPARE(b.link->paramCount(), count);
        QCOMPARE(b.link->olderReceiver(), serial == "VEQ1");
        QCOMPARE(log.matching(QStringLiteral("[RX-ELRS] found VEQ RX firmware 4.4.3")).size(), 1);
        QTRY_COMPARE(b.rx.reads().size(), 1);
        // The first read depends on the kind of receiver: parameter 1 for the older one, 14 for a
        // V4.
        QCOMPARE(b.rx.reads().first().first, serial == "VEQ1" ? 1 : 14);
        // A second answer once found changes nothing.
        QSignalSpy changed(b.link, &ReceiverElrsLink::stateChanged);
        b.announce(serial, count + 1);
        QCOMPARE(b.link->paramCount(), count);
        QVERIFY(changed.isEmpty());
    }

    // The order is part of the contract: 14 comes first, 21 directly after it when the receiver
    // has it, and 22 and 23 at the end. Parameters 2, 6, 11, 13, 16 and 17 are not read at the
    // start.
    void initialReads_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("order");
        QTest::newRow("20") << 20 << QList<int>{14, 1, 3, 4, 7, 8, 9, 10, 12, 5, 15, 18, 19, 20};
        QTest::newRow("23") << 23
                            << QList<int>{14, 21, 1, 3, 4, 7, 8, 9, 10, 12, 5, 15, 18, 19, 20, 22, 23};
    }
    void initialReads()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, order);
        LinkBench b;
        QVERIFY(b.drive());
        b.rx.paramCount = count;
        b.rx.setSelection(3, 1);
        b.rx.setInfo(5, "Fix, 9 sats");
        QSignalSpy idle(b.link, &ReceiverElrsLink::idle);
        b.link->startSearch();
        QTRY_COMPARE(b.link->state(), State::Ready);
        QCOMPARE(ids(b.rx.reads()), order);
        QCOMPARE(b.link->value(3), 1);
        QCOMPARE(b.link->text(5), QStringLiteral("Fix, 9 sats"));
        // -1 is the value of a parameter that has not been read. With 20 parameters 22 is never
        // asked for and stays -1; with 23 it is read and gives 0.
        QCOMPARE(b.link->value(22), count > 21 ? 0 : -1);
        QVERIFY(!idle.isEmpty());
    }

    void queue_writesReplaceEachOtherAheadOfReadsAndReadsAreNotRepeated()
    {
        LinkBench b;
        QVERIFY(b.drive());
        b.rx.failure = FakeElrsReceiver::Failure::Silent;
        b.link->startSearch();
        b.announce("VEQ4", 14);
        QVERIFY(b.link->isBusy());   // parameter 14 is in flight
        b.link->requestWrite(4, 1);
        b.link->requestWrite(7, 0);
        b.link->requestWrite(4, 2);
        b.link->requestRead(14);   // in flight
        b.link->requestRead(3);    // queued already
        b.link->requestRead(13);
        // The second write to 4 removes the first and joins behind 7, giving -7, -4. Next come the
        // nine initial reads still waiting, in their old order, and the new read of 13 at the end.
        // The read of 4 stays although a write to 4 is queued.
        QCOMPARE(ids(b.link->queue()), (QList<int>{-7, -4, 1, 3, 4, 7, 8, 9, 10, 12, 5, 13}));
        // The remaining write carries the later value, 2, and not the 1 it replaced.
        QCOMPARE(b.link->queue().at(1).arg, 2);
    }

    void unansweredRequest_isSentFourTimesThenTheReceiverIsLost()
    {
        LinkBench b;
        QVERIFY(b.drive());
        b.rx.failure = FakeElrsReceiver::Failure::Silent;
        b.link->startSearch();
        b.announce("VEQ4", 14);
        // Taken after the read of 14 has gone out, so the three repeats give before + 3 while the
        // fake counts four reads.
        const int before = b.rig.writes();
        for (int i = 0; i < 3; ++i)
            b.link->onRetryTimer();
        QCOMPARE(b.rig.writes(), before + 3);
        QTRY_COMPARE(b.rx.reads().size(), 4);
        QCOMPARE(ids(b.rx.reads()), (QList<int>{14, 14, 14, 14}));
        QTest::ignoreMessage(QtWarningMsg, "[RX-ELRS] no answer to param 14 - receiver lost");
        // The fourth expiry sends nothing: it drops the queue and goes to Idle. searchFailed()
        // stays false, since losing a receiver that was found is kept apart from not finding one.
        b.link->onRetryTimer();
        QCOMPARE(b.rig.writes(), before + 3);
        QCOMPARE(b.link->state(), State::Idle);
        QVERIFY(!b.link->searchFailed());
        QVERIFY(b.link->queue().isEmpty());
    }

    void silence_losesTheReceiverUnlessTheCarIsHeard()
    {
        LinkBench b;
        QVERIFY(b.drive());
        b.rx.failure = FakeElrsReceiver::Failure::Silent;
        b.link->startSearch();
        b.announce("VEQ4", 14);
        // The statistics at 4000 ms restart the silence. At 8000 ms the car was last heard 4000 ms
        // ago and the link keeps reading; 1001 ms later the gap is 5001 ms and the receiver is
        // lost.
        b.rig.nowMs += 4000;
        rigvane::LinkStatistics stats;
        stats.linkQuality = 80;
        emit b.rig.controller->telemetryState()->linkStatisticsUpdated(stats);
        b.rig.nowMs += 4000;
        b.link->onWatchdogTimer();
        QCOMPARE(b.link->state(), State::Reading);
        b.rig.nowMs += 1001;
        QTest::ignoreMessage(QtWarningMsg, "[RX-ELRS] car silent - receiver lost");
        b.link->onWatchdogTimer();
        QCOMPARE(b.link->state(), State::Idle);
    }

    void chunks_areAssembledInOrderAndOtherIdsIgnored()
    {
        LinkBench b;
        QVERIFY(b.drive());
        b.rx.failure = FakeElrsReceiver::Failure::Silent;
        b.rx.setSelection(14, 7, "Alpha;Beta;Gamma;Delta;Epsilon;Zeta;Eta;Theta");
        const QByteArray entry = b.rx.entry(14);
        b.link->startSearch();
        b.announce("VEQ4", 14);
        QSignalSpy values(b.link, &ReceiverElrsLink::valueChanged);
        const int third = int(entry.size()) / 3;
        // An answer for parameter 1 while 14 is in flight. It must neither be stored nor end the
        // request, hence value(1) is still -1 further down.
        b.link->onCrsfFrame(0x2B, FakeElrsReceiver::entryPayload(1, 0, b.rx.entry(1)));
        // The second argument counts down the chunks still to come: 2, 1, 0. No value is reported
        // until the 0 arrives.
        b.link->onCrsfFrame(0x2B, FakeElrsReceiver::entryPayload(14, 2, entry.left(third)));
        b.link->onCrsfFrame(0x2B, FakeElrsReceiver::entryPayload(14, 1, entry.mid(third, third)));
        QVERIFY(values.isEmpty());
        // Takes everything from 2 * third onwards, so the bytes left over when the size does not
        // divide by three are included.
        b.link->onCrsfFrame(0x2B, FakeElrsReceiver::entryPayload(14, 0, entry.mid(2 * third)));
        QCOMPARE(values.size(), 1);
        QCOMPARE(b.link->value(14), 7);
        QCOMPARE(b.link->value(1), -1);
        QTRY_COMPARE(b.rx.reads().size(), 4);
        // Each chunk that is not the last makes the link ask for the next one by index; the last
        // one lets the queue move on to parameter 1.
        QCOMPARE(b.rx.reads(), (QList<QPair<quint8, int>>{{14, 0}, {14, 1}, {14, 2}, {1, 0}}));

        // The same value again is no change; a command entry always is.
        b.drainQueue();
        // Counted after the drain, because the first reading of a parameter is itself a change and
        // would blur the comparison below.
        const qsizetype afterDrain = values.size();
        b.link->requestRead(1);
        b.answerCurrent();
        QCOMPARE(values.size(), afterDrain);
        b.rx.setCommand(13, 2, "Executing");
        b.link->requestRead(13);
        b.answerCurrent();
        b.link->requestRead(13);
        b.answerCurrent();
        QCOMPARE(values.size(), afterDrain + 2);
        QCOMPARE(b.link->value(13), 2);
        QCOMPARE(b.link->text(13), QStringLiteral("Executing"));
    }

    void endlessChunks_areStoppedAndTheQueueGoesOn()
    {
        LinkBench b;
        QVERIFY(b.drive());
        b.rx.serial = "VEQ1";
        b.rx.paramCount = 6;
        b.rx.failure = FakeElrsReceiver::Failure::NeverLastChunk;
        b.link->startSearch();
        QTRY_COMPARE_WITH_TIMEOUT(b.link->state(), State::Ready, 5000);
        QCOMPARE(b.rx.reads().size(), ReceiverElrsLink::MaxEntryChunks);
        // Chunks are numbered from 0, so the last request is for chunk 31. The entry is then
        // dropped without a value, and the link still becomes Ready and is not left busy.
        QCOMPARE(b.rx.reads().last(), (QPair<quint8, int>(1, 31)));
        QCOMPARE(b.link->value(1), -1);
        QVERIFY(!b.link->isBusy());
    }

    void driverCheck_holdsPingsRetriesAndTheQueue()
    {
        LinkBench b;
        QVERIFY(b.drive());
        b.rx.failure = FakeElrsReceiver::Failure::Silent;
        b.rig.controller->setDriverCheckAsked(true);
        const int before = b.rig.writes();
        b.link->startSearch();
        b.link->onSearchTimer();
        QCOMPARE(b.rig.writes(), before);
        // While the check is asked for, the search timer sends no ping and comes back after 1000
        // ms instead of following the ping schedule.
        QCOMPARE(b.timer("elrsSearchTimer")->interval(), 1000);

        b.rig.controller->setDriverCheckAsked(false);
        b.link->startSearch();
        b.announce("VEQ4", 14);
        QCOMPARE(b.rig.writes(), before + 2);   // the ping and the read of 14
        b.rig.controller->setDriverCheckAsked(true);
        QSignalSpy idle(b.link, &ReceiverElrsLink::idle);
        // Five expiries are more than the four that would normally lose the receiver, so this
        // shows that held retries are not counted.
        for (int i = 0; i < 5; ++i)
            b.link->onRetryTimer();
        QCOMPARE(b.rig.writes(), before + 2);
        QCOMPARE(b.link->state(), State::Reading);
        // The answer to 14 is still accepted during the check, but the next read is not sent. Nine
        // reads stay queued, the pump timer keeps running, and idle is not reported because work
        // remains.
        b.link->onCrsfFrame(0x2B, FakeElrsReceiver::entryPayload(14, 0, b.rx.entry(14)));
        QCOMPARE(b.rig.writes(), before + 2);
        QVERIFY(idle.isEmpty());
        QVERIFY(b.timer("elrsPumpTimer")->isActive());
        QCOMPARE(b.link->queue().size(), 9);

        b.rig.controller->setDriverCheckAsked(false);
        b.link->pumpQueue();
        QCOMPARE(b.rig.writes(), before + 3);
        QCOMPARE(b.link->queue().size(), 8);
        // The last answer during a check, with nothing left queued, is idle.
        while (!b.link->queue().isEmpty())
            b.answerCurrent();
        QVERIFY(idle.isEmpty());
        b.rig.controller->setDriverCheckAsked(true);
        b.answerCurrent();
        QCOMPARE(idle.size(), 1);
        QCOMPARE(b.link->state(), State::Ready);
    }

    // The warning starts below 3.2.1, and a text that is no version does not count as old. An
    // ignored message that fails to appear also fails the test, so the first row proves that the
    // warning is given.
    void carRadio_data()
    {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<bool>("warns");
        QTest::newRow("3.2.0") << QByteArray("3.2.0") << true;
        QTest::newRow("3.2.1") << QByteArray("3.2.1") << false;
        QTest::newRow("not a version") << QByteArray("abc") << false;
    }
    void carRadio()
    {
        QFETCH(QByteArray, version);
        QFETCH(bool, warns);
        LinkBench b;
        QVERIFY(b.drive());
        b.rx.serial = "VEQ1";
        b.rx.paramCount = 6;
        b.rx.setCarRadio(QStringLiteral("Car RX"), 9, version, "b77");
        LogCapture log;
        if (warns)
            QTest::ignoreMessage(QtWarningMsg,
                                 "*** CAR RADIO FIRMWARE OLDER THAN ELRS 3.2.1: it can take race data "
                                 "for its own 'set model ID' message and stop obeying (Model Match "
                                 "mismatch). Update it.");
        b.link->startSearch();
        QTRY_COMPARE(b.link->carRadioVersion(), QString::fromLatin1(version));
        QCOMPARE(b.rx.carRadioReads(), QList<quint8>{9});
        QCOMPARE(log.matching(QStringLiteral("[RX-ELRS] car radio")),
                 QStringList{QStringLiteral("[RX-ELRS] car radio Car RX firmware %1 build b77")
                                 .arg(QString::fromLatin1(version))});
    }

    // Works without a search, so the state stays Idle throughout. directWriteDone carries the id,
    // whether an answer came, and the value the receiver reported, or -1 without one.
    void directWrite_onlyWhileIdleAndAlwaysAnswered()
    {
        LinkBench b;
        QVERIFY(b.drive());
        b.rx.setSelection(6, 0);
        QSignalSpy done(b.link, &ReceiverElrsLink::directWriteDone);
        QVERIFY(b.link->directWrite(6, 1));
        QVERIFY(!b.link->directWrite(1, 1));   // one at a time
        QTRY_COMPARE(done.size(), 1);
        QCOMPARE(done.at(0), (QVariantList{QVariant::fromValue<uint8_t>(6), true, 1}));

        b.rx.failure = FakeElrsReceiver::Failure::Silent;
        QVERIFY(b.link->directWrite(1, 1));
        for (int i = 0; i < 3; ++i)
            b.link->onRetryTimer();
        QTest::ignoreMessage(QtWarningMsg, "[RX-ELRS] no answer to the direct write of param 1");
        // The fourth expiry gives up as for a read, but reports through the signal instead of a
        // lost receiver.
        b.link->onRetryTimer();
        QCOMPARE(done.size(), 2);
        QCOMPARE(done.at(1), (QVariantList{QVariant::fromValue<uint8_t>(1), false, -1}));
        QCOMPARE(b.link->state(), State::Idle);

        b.rig.controller->stopTransmission();
        QVERIFY(!b.link->directWrite(1, 1));
    }

    // The flag decides: from Idle, reset(false) emits nothing, while reset(true) emits
    // stateChanged although the state was Idle already.
    void resetWhileIdle_isNoChange()
    {
        LinkBench b;
        QVERIFY(b.drive());
        QSignalSpy changed(b.link, &ReceiverElrsLink::stateChanged);
        b.link->reset(false);
        QVERIFY(changed.isEmpty());
        b.link->reset(true);
        QCOMPARE(changed.size(), 1);
    }
};

CADREL_TEST_MAIN(TestReceiverElrsLink)
#include "tst_receiverelrslink.moc"
