/*
 * Drives LapTimer over a scripted Bluetooth transport, from scan and link to starts, passes,
 * status and reconnects. init() gives each test a fresh transport, empty settings and an empty
 * device registry, the shared map from decoder address to race that keeps two timers off one
 * decoder. Tests that need a working link get it from linkedTimer(), then act on m_air (announce,
 * notify, drop the link) and read the timer's state and signals. Each timer has to be gone before
 * cleanup(), which checks that no claim is left in the registry.
 */
#include "race/control/lapdeviceregistry.h"
#include "race/control/laptimer.h"
#include "race/control/lapwiz.h"

#include "scriptedlapwiztransport.h"
#include "testmain.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

using rigvane::LapTimer;
using cadreltest::ScriptedLapWizTransport;

namespace {

// The addresses serve as keys: the registry maps them to a race id, and the settings remember one
// for each race.
const QString DecoderA = QStringLiteral("AA:00:00:00:00:01");
const QString DecoderB = QStringLiteral("AA:00:00:00:00:02");
const QString NoLapWiz = QStringLiteral("No LapWiz found. Switch the decoder on and close the SkyRC app.");

// The code is the third byte of a frame, after the start byte and the length. A frame of two bytes
// or fewer counts as no match, which also keeps at(2) in range.
int framesWithCode(const QList<QByteArray> &frames, quint8 code)
{
    int count = 0;
    for (const QByteArray &frame : frames)
        count += frame.size() > 2 && quint8(frame.at(2)) == code ? 1 : 0;
    return count;
}

// Records the answers to a command. The count tells "not answered yet" (0 calls) from "answered
// false" and shows a second answer, which the flag alone could not.
struct StartOutcome
{
    int calls = 0;
    bool ok = false;
    LapTimer::DoneCallback callback()
    {
        // The lambda holds this, so the object must stay in place until the command has been
        // answered.
        return [this](bool result) {
            ++calls;
            ok = result;
        };
    }
};

} // namespace

class TstLapTimer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void recordPass_data();
    void recordPass();
    void startEmptiesPassesOnlyWhenTheDecoderTookIt_data();
    void startEmptiesPassesOnlyWhenTheDecoderTookIt();
    void clearPassesOnAnEmptyStoreEmitsNothing();
    void decoderHeldByAnotherRaceIsNeverTaken();
    void releasedDecoderCanBeTakenByAnotherRace();
    void rememberedDecoderWinsWithinThePickDelay();
    void otherDecoderIsTakenWhenThePickDelayEnds();
    void failureBeforeAnyLinkFailsOnceWithoutRetry();
    void workingLinkRetriesUntilDisconnected();
    void secondStartReplacesTheFirst();
    void command6GoesOutOncePerStart();
    void decoderStatusIsStored();
    void qtBackendWithoutAdapterFails();

private:
    std::unique_ptr<LapTimer> linkedTimer(const QString &raceId, const QString &address);

    // No timer is handed this object. While it exists, timers use the scripted transport; once it
    // is reset, the next one gets the real backend. It must therefore be there before a timer
    // connects.
    std::unique_ptr<ScriptedLapWizTransport> m_air;
};

// Settings and registry outlive a single test. A remembered decoder or a claim left behind would
// change which decoder the next timer picks, so both are emptied before the transport is made.
void TstLapTimer::init()
{
    // Qt Bluetooth warns in its own words about the missing stack; only that test lets it.
    if (qstrcmp(QTest::currentTestFunction(), "qtBackendWithoutAdapterFails") != 0)
        cadreltest::failOnUnexpectedWarnings();
    QSettings().clear();
    rigvane::lapDeviceRegistry().clear();
    m_air = std::make_unique<ScriptedLapWizTransport>();
}

// Runs when the locals of the test function are already destroyed, timers included. An entry still
// in the registry therefore means that a timer went away without releasing its decoder.
void TstLapTimer::cleanup()
{
    m_air.reset();
    QVERIFY(rigvane::lapDeviceRegistry().isEmpty());
}

// Returns null both when no link comes up in time and when the timer linked to another decoder, so
// the caller's QVERIFY catches either case. The decoder must have been added to m_air before.
std::unique_ptr<LapTimer> TstLapTimer::linkedTimer(const QString &raceId, const QString &address)
{
    auto timer = std::make_unique<LapTimer>(raceId);
    timer->connectBluetooth();
    // Waiting runs the event loop, which the scan needs to deliver its announcements. 3000 ms is
    // longer than the 2000 ms pick delay, so a timer that waits for its remembered decoder first
    // can still link.
    if (!QTest::qWaitFor([&] { return timer->linkState() == LapTimer::Linked; }, 3000))
        return nullptr;
    if (timer->deviceKey() != address)
        return nullptr;
    return timer;
}

void TstLapTimer::recordPass_data()
{
    QTest::addColumn<QList<quint32>>("times");
    QTest::addColumn<QList<quint32>>("kept");
    QTest::addColumn<qint64>("lastCrossing");
    // The wall clock starts at 1000 and goes up by one with each call, so the third pass is stored
    // at 1003. In the next row the third call is a repeat and leaves the last crossing at 1002.
    QTest::newRow("in order") << QList<quint32>{100, 200, 300} << QList<quint32>{100, 200, 300} << qint64(1003);
    QTest::newRow("a repeated time is ignored") << QList<quint32>{100, 200, 200} << QList<quint32>{100, 200}
                                                << qint64(1002);
    // 50 is below the last time 200, so the list {100, 200} is dropped and begins again as {50}.
    // The last crossing still moves on to 1003.
    QTest::newRow("a smaller time restarts the list") << QList<quint32>{100, 200, 50} << QList<quint32>{50}
                                                      << qint64(1003);
    // Read as a signed number, 4294967295 would be -1, which is below 100 and would restart the
    // list.
    QTest::newRow("unsigned comparison") << QList<quint32>{100, 4294967295u} << QList<quint32>{100, 4294967295u}
                                         << qint64(1002);
}

void TstLapTimer::recordPass()
{
    QFETCH(QList<quint32>, times);
    // Needs no link: the passes are handed straight to recordPass().
    LapTimer timer(QStringLiteral("race"));
    qint64 wall = 1000;
    for (quint32 time : times)
        timer.recordPass(7, time, ++wall);
    QTEST(timer.passTimes().value(7), "kept");
    QTEST(timer.lastCrossingMs().value(7), "lastCrossing");
}

void TstLapTimer::startEmptiesPassesOnlyWhenTheDecoderTookIt_data()
{
    QTest::addColumn<bool>("decoderOk");
    QTest::newRow("started") << true;
    QTest::newRow("refused") << false;
}

void TstLapTimer::startEmptiesPassesOnlyWhenTheDecoderTookIt()
{
    QFETCH(bool, decoderOk);
    m_air->addDecoder(QStringLiteral("LapWiz A"), DecoderA);
    auto timer = linkedTimer(QStringLiteral("race"), DecoderA);
    QVERIFY(timer);
    // These passes arrive before any start and are stored all the same, so there is something for
    // the start to drop or keep.
    m_air->pass(DecoderA, 5, 1000);
    m_air->pass(DecoderA, 5, 2000);
    QCOMPARE(timer->passTimes().value(5).size(), 2);

    // From here on the decoder answers commands by itself, either accepting or refusing them.
    m_air->setAutoReply(true, decoderOk);
    // The spy is made after the two passes, so it counts just what the start brings about.
    QSignalSpy passes(timer.get(), &LapTimer::passesChanged);
    StartOutcome outcome;
    timer->start(900, outcome.callback());
    QTRY_COMPARE(outcome.calls, 1);
    QCOMPARE(outcome.ok, decoderOk);
    QCOMPARE(timer->isRunning(), decoderOk);
    // A refused start leaves everything as it was: not running, both passes kept, no signal and a
    // total of 0. An accepted one empties the lists with a single signal.
    QCOMPARE(timer->passTimes().isEmpty(), decoderOk);
    QCOMPARE(passes.count(), decoderOk ? 1 : 0);
    QCOMPARE(timer->totalSeconds(), decoderOk ? 900 : 0);
    // The crossing times survive a drop of the pass lists.
    QCOMPARE(timer->lastCrossingMs().contains(5), true);
    // Holds for both rows: the frame goes out before the answer is known, and nothing has been
    // written after it.
    QCOMPARE(m_air->writes(DecoderA).last(), rigvane::lapwiz::startFrame(900));
}

void TstLapTimer::clearPassesOnAnEmptyStoreEmitsNothing()
{
    LapTimer timer(QStringLiteral("race"));
    QSignalSpy passes(&timer, &LapTimer::passesChanged);
    timer.clearPasses();
    QCOMPARE(passes.count(), 0);
    timer.recordPass(3, 10, 1);
    timer.clearPasses();
    // The count covers recordPass() and the second clearPasses() together, so the pair gives one
    // signal.
    QCOMPARE(passes.count(), 1);
    QVERIFY(timer.passTimes().isEmpty());
}

void TstLapTimer::decoderHeldByAnotherRaceIsNeverTaken()
{
    m_air->addDecoder(QStringLiteral("LapWiz A"), DecoderA);
    auto a = linkedTimer(QStringLiteral("race-a"), DecoderA);
    QVERIFY(a);
    // The claim is stored under the decoder's address, with the id of the race that holds it.
    QCOMPARE(rigvane::lapDeviceRegistry().value(DecoderA), QStringLiteral("race-a"));

    LapTimer b(QStringLiteral("race-b"));
    QSignalSpy failed(&b, &LapTimer::failed);
    b.connectBluetooth();
    QCOMPARE(b.linkState(), LapTimer::Searching);
    // m_air counts the scans of both timers: one from A's connect, one from B's.
    QTRY_COMPARE(m_air->scans(), 2);
    QTest::qWait(20); // the announcement of A's decoder reaches B's scan
    QCOMPARE(b.linkState(), LapTimer::Searching);
    // Ending the scan without a usable decoder turns B's search into a failure, with the same text
    // as if nothing had been found. A's link stays untouched.
    m_air->finishScans();
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), NoLapWiz);
    QCOMPARE(b.linkState(), LapTimer::Off);
    QCOMPARE(a->linkState(), LapTimer::Linked);
}

void TstLapTimer::releasedDecoderCanBeTakenByAnotherRace()
{
    m_air->addDecoder(QStringLiteral("LapWiz A"), DecoderA);
    auto a = linkedTimer(QStringLiteral("race-a"), DecoderA);
    QVERIFY(a);
    // The timer object lives on here; disconnecting alone gives the decoder back.
    a->disconnectTimer();
    QVERIFY(!rigvane::lapDeviceRegistry().contains(DecoderA));
    auto b = linkedTimer(QStringLiteral("race-b"), DecoderA);
    QVERIFY(b);

    // A failure releases the claim as well.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Lap timer: lost LapWiz A")));
    // The loss is logged while this call runs, so the expected message has to be announced before
    // it.
    m_air->dropLink(DecoderA);
    QCOMPARE(b->linkState(), LapTimer::Off);
    QVERIFY(!rigvane::lapDeviceRegistry().contains(DecoderA));
    auto c = linkedTimer(QStringLiteral("race-c"), DecoderA);
    QVERIFY(c);
    // B's retry now skips the decoder C holds, and keeps retrying.
    b->onRetry();
    QCOMPARE(b->linkState(), LapTimer::Searching);
    QTest::qWait(20);
    m_air->finishScans();
    // Off and reconnecting at the same time is the pause between two tries. A timer that never had
    // a link does not enter it.
    QCOMPARE(b->linkState(), LapTimer::Off);
    QVERIFY(b->isReconnecting());
    QCOMPARE(c->linkState(), LapTimer::Linked);
    // b once held this decoder as well. Its destructor must leave alone the entry that now names
    // race-c.
    b.reset();
    QCOMPARE(rigvane::lapDeviceRegistry().value(DecoderA), QStringLiteral("race-c"));
}

void TstLapTimer::rememberedDecoderWinsWithinThePickDelay()
{
    // The key ends in the race id and is written before the timer is constructed. The timer must
    // have the same id to find it.
    QSettings().setValue(QStringLiteral("raceControl/lapTimer/race"), DecoderB);
    m_air->addDecoder(QStringLiteral("LapWiz A"), DecoderA);
    m_air->addDecoder(QStringLiteral("LapWiz B"), DecoderB);
    // Without automatic announcements the test decides the order: A is seen first, the remembered
    // B after it.
    m_air->setAnnounceOnScan(false);
    LapTimer timer(QStringLiteral("race"));
    QCOMPARE(timer.rememberedDecoder(), DecoderB);
    timer.connectBluetooth();
    m_air->announce(DecoderA);
    // With another decoder remembered, seeing A does not link at once; it starts the pick timer
    // and the search goes on.
    QCOMPARE(timer.linkState(), LapTimer::Searching);
    auto *pick = timer.findChild<QTimer *>(QStringLiteral("lapTimerPick"));
    QVERIFY(pick && pick->isActive());
    QCOMPARE(pick->interval(), LapTimer::PickDelayMs);
    // B arrives while the pick timer runs and is taken although A was seen earlier.
    m_air->announce(DecoderB);
    QTRY_COMPARE(timer.linkState(), LapTimer::Linked);
    QCOMPARE(timer.deviceKey(), DecoderB);
    QCOMPARE(timer.linkLabel(), QStringLiteral("LapWiz B"));
}

void TstLapTimer::otherDecoderIsTakenWhenThePickDelayEnds()
{
    QSettings().setValue(QStringLiteral("raceControl/lapTimer/race"), DecoderB);
    m_air->addDecoder(QStringLiteral("LapWiz A"), DecoderA);
    // Announced like the decoder, but its name is not a decoder's, so it must not be picked.
    m_air->addDecoder(QStringLiteral("Speaker"), QStringLiteral("CC:00:00:00:00:09"));
    LapTimer timer(QStringLiteral("race"));
    timer.connectBluetooth();
    auto *pick = timer.findChild<QTimer *>(QStringLiteral("lapTimerPick"));
    QVERIFY(pick);
    // The remembered B never shows up. A is found and has to wait for the delay to end.
    QTRY_VERIFY(pick->isActive());
    QTRY_COMPARE(timer.linkState(), LapTimer::Linked); // the real 2000 ms pick delay
    QCOMPARE(timer.deviceKey(), DecoderA);
    // The link that worked becomes the remembered one.
    QCOMPARE(QSettings().value(QStringLiteral("raceControl/lapTimer/race")).toString(), DecoderA);
    QCOMPARE(timer.rememberedDecoder(), DecoderA);
}

void TstLapTimer::failureBeforeAnyLinkFailsOnceWithoutRetry()
{
    LapTimer timer(QStringLiteral("race"));
    QSignalSpy failed(&timer, &LapTimer::failed);
    QSignalSpy changed(&timer, &LapTimer::changed);
    timer.connectBluetooth();
    // The scan ends with no decoder added, so the first connect fails.
    m_air->finishScans();
    QCOMPARE(failed.count(), 1);
    QCOMPARE(timer.linkState(), LapTimer::Off);
    QVERIFY(!timer.isReconnecting());
    QVERIFY(!timer.findChild<QTimer *>(QStringLiteral("lapTimerRetry"))->isActive());
    const int scans = m_air->scans();
    // Even a direct call starts no scan, since a timer that never linked is not reconnecting. The
    // scan count stays the same.
    timer.onRetry();
    QCOMPARE(m_air->scans(), scans);

    m_air->setAdapter(false);
    timer.connectBluetooth();
    // No event loop runs in between: without an adapter, failed() is emitted before
    // connectBluetooth() returns.
    QCOMPARE(failed.count(), 2);
    QCOMPARE(failed.at(1).at(0).toString(),
             QStringLiteral("This PC has no Bluetooth. The lap timer connects over Bluetooth."));
}

void TstLapTimer::workingLinkRetriesUntilDisconnected()
{
    m_air->addDecoder(QStringLiteral("LapWiz A"), DecoderA);
    auto timer = linkedTimer(QStringLiteral("race"), DecoderA);
    QVERIFY(timer);
    QSignalSpy failed(timer.get(), &LapTimer::failed);
    auto *retry = timer->findChild<QTimer *>(QStringLiteral("lapTimerRetry"));

    // Given as plain text, the message must match exactly, unlike the patterns used elsewhere.
    QTest::ignoreMessage(QtWarningMsg,
                         "Lap timer: lost LapWiz A - The lap timer disconnected. - reconnecting");
    m_air->dropLink(DecoderA);
    QCOMPARE(timer->linkState(), LapTimer::Off);
    QVERIFY(timer->isReconnecting());
    QVERIFY(retry->isActive());
    QCOMPARE(retry->interval(), LapTimer::ReconnectMs);

    // The retry's scan finds nothing: it waits and retries again, still without `failed`.
    m_air->setAnnounceOnScan(false);
    timer->onRetry();
    QCOMPARE(timer->linkState(), LapTimer::Searching);
    m_air->finishScans();
    QVERIFY(retry->isActive());
    QVERIFY(timer->isReconnecting());

    m_air->setAnnounceOnScan(true);
    timer->onRetry();
    QTRY_COMPARE(timer->linkState(), LapTimer::Linked);
    QVERIFY(!timer->isReconnecting());

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Lap timer: lost")));
    m_air->dropLink(DecoderA);
    // Disconnecting during the pause ends the reconnecting: the retry timer stops, and a late
    // onRetry() starts no scan.
    timer->disconnectTimer();
    QVERIFY(!retry->isActive());
    const int scans = m_air->scans();
    timer->onRetry();
    QCOMPARE(m_air->scans(), scans);
    QCOMPARE(timer->linkState(), LapTimer::Off);
    // Covers the whole test: once a link has worked, neither a lost link nor an empty retry scan
    // is reported through failed().
    QCOMPARE(failed.count(), 0);
}

void TstLapTimer::secondStartReplacesTheFirst()
{
    m_air->addDecoder(QStringLiteral("LapWiz A"), DecoderA);
    auto timer = linkedTimer(QStringLiteral("race"), DecoderA);
    QVERIFY(timer);
    // A silent decoder keeps both starts open, so the second one meets the first still waiting.
    m_air->setAutoReply(false);
    StartOutcome first;
    StartOutcome second;
    timer->start(60, first.callback());
    timer->start(120, second.callback());
    // The replaced start is answered false inside the second start() call, before the decoder has
    // said anything.
    QCOMPARE(first.calls, 1);
    QCOMPARE(first.ok, false);
    QCOMPARE(second.calls, 0);
    // A reply names the command code (3 for a start) but not which start it answers, so it goes to
    // the one still waiting. A payload byte of 0 means accepted.
    m_air->notify(DecoderA, rigvane::lapwiz::buildFrame(3, QByteArray(1, 0)));
    QCOMPARE(second.calls, 1);
    QCOMPARE(second.ok, true);
    QCOMPARE(timer->totalSeconds(), 120);

    // Unanswered, a command reports false after its reply time; a closed link answers at once.
    StartOutcome stopped;
    timer->stop(stopped.callback());
    // Closing the link answers the open stop at once; no reply time has to pass.
    timer->disconnectTimer();
    QCOMPARE(stopped.calls, 1);
    QCOMPARE(stopped.ok, false);
    StartOutcome offline;
    timer->start(60, offline.callback());
    QCOMPARE(offline.calls, 1);
    QCOMPARE(offline.ok, false);
}

void TstLapTimer::command6GoesOutOncePerStart()
{
    m_air->addDecoder(QStringLiteral("LapWiz A"), DecoderA);
    auto timer = linkedTimer(QStringLiteral("race"), DecoderA);
    QVERIFY(timer);
    // Two rounds on one link show that an accepted start allows command 6 once more, however many
    // passes follow it.
    for (int round = 1; round <= 2; ++round) {
        StartOutcome started;
        timer->start(300, started.callback());
        QTRY_COMPARE(started.calls, 1);
        QVERIFY(started.ok);
        // Made after the start, so the signal for emptying the lists in round two is not counted.
        QSignalSpy passes(timer.get(), &LapTimer::passesChanged);
        // Three passes in one notification, one repeated, then one more.
        m_air->notify(DecoderA, ScriptedLapWizTransport::passFrame(1, 100) + ScriptedLapWizTransport::passFrame(2, 150)
                                    + ScriptedLapWizTransport::passFrame(2, 150));
        m_air->pass(DecoderA, 1, 900);
        // 100 and 900 of transponder 1 and 150 of transponder 2 give three signals; the repeated
        // 150 gives none.
        QCOMPARE(passes.count(), 3);
        QCOMPARE(timer->passTimes().value(1), (QList<quint32>{100, 900}));
        QCOMPARE(framesWithCode(m_air->writes(DecoderA), rigvane::lapwiz::Command6), round);
    }
    // The check in the loop looks at the code alone. Here the whole frames have to match.
    QCOMPARE(m_air->writes(DecoderA).count(rigvane::lapwiz::command6Frame()), 2);
}

void TstLapTimer::decoderStatusIsStored()
{
    m_air->addDecoder(QStringLiteral("LapWiz A"), DecoderA);
    auto timer = linkedTimer(QStringLiteral("race"), DecoderA);
    QVERIFY(timer);
    // -1 stands for "not known" until the first status arrives.
    QCOMPARE(timer->battery(), -1);
    QSignalSpy changed(timer.get(), &LapTimer::changed);
    // The payload carries the running flag, then 0258 = 600 s in total, 0078 = 120 s elapsed and
    // 5F = 95 for the battery.
    const QByteArray status = rigvane::lapwiz::buildFrame(1, QByteArray::fromHex("01025800785F"));
    // Four bytes are no complete frame: they are held back and change nothing.
    m_air->notify(DecoderA, status.left(4));
    QCOMPARE(changed.count(), 0);
    // The rest completes the first status, and the same status follows again. The second one
    // brings no new value, so there is one signal for both.
    m_air->notify(DecoderA, status.mid(4) + status);
    QCOMPARE(changed.count(), 1);
    QVERIFY(timer->isRunning());
    QCOMPARE(timer->totalSeconds(), 600);
    QCOMPARE(timer->elapsedSeconds(), 120);
    QCOMPARE(timer->battery(), 95);
}

void TstLapTimer::qtBackendWithoutAdapterFails()
{
    m_air.reset(); // the lap timer gets Qt Bluetooth's transport
    // init() leaves out the general warning check for this test, so warnings of the lap timer
    // itself are still made to fail it. The test expects a machine without a Bluetooth adapter.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^Lap timer")));
    LapTimer timer(QStringLiteral("race"));
    QSignalSpy failed(&timer, &LapTimer::failed);
    timer.connectBluetooth();
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(),
             QStringLiteral("This PC has no Bluetooth. The lap timer connects over Bluetooth."));
    QCOMPARE(timer.linkState(), LapTimer::Off);
}

CADREL_TEST_GUILESS_MAIN(TstLapTimer)
#include "tst_laptimer.moc"
