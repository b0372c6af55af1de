/*
 * Drives LapTimer's link to a lap bridge against scripted bridges that listen on loopback port 80,
 * from connecting through loss and retry to closing. Socket traffic is real and is waited for,
 * while the timers read two clocks held by the fixture, so the open and silence limits are reached
 * by moving m_monotonic and calling the watchdog by hand. Timers claim their bridge in a registry
 * shared by the process, which init() empties before each test along with the settings. Tests that
 * need a scripted bridge skip when its port can't be had.
 */
#include "race/control/lapdeviceregistry.h"
#include "race/control/lapbridgesearch.h"
#include "race/control/laptimer.h"

#include "fakenetworkinterfacelister.h"
#include "logcapture.h"
#include "scriptedlapbridge.h"
#include "testmain.h"

#include <QJsonArray>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

using rigvane::LapTimer;
using cadreltest::ScriptedLapBridge;

namespace {

const QHostAddress BridgeHost(QStringLiteral("127.0.0.20"));
// Has to name the same host as BridgeHost: the timers connect by this text, and the tests expect
// it back as the remembered and the found address.
const QString BridgeAddress = QStringLiteral("127.0.0.20");

// Keeps the last answer to a command and counts the answers, so a test can tell one from two. The
// callback holds a pointer to this object, so an Answer must stay where it is until its command
// has been answered.
struct Answer
{
    int calls = 0;
    // False before any answer as well as after a refusal, so it means something only once calls
    // has gone up.
    bool ok = false;
    QString message;
    LapTimer::BridgeCallback callback()
    {
        return [this](bool result, const QString &text) {
            ++calls;
            ok = result;
            message = text;
        };
    }
};

} // namespace

class TstLapBridge : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void addressNormalisation_data();
    void addressNormalisation();
    void sameBridgeIsRefusedForASecondRace_data();
    void sameBridgeIsRefusedForASecondRace();
    void stateLinksAndALostDecoderKeepsTheSocket();
    void anotherDeviceIsRefusedForGood();
    void silentSocketFailsAfterTenSecondsAndReopens();
    void neverOpeningSocketFailsAfterSixSeconds();
    void commandsAreAcknowledgedById();
    void unansweredCommandTimesOut();
    void passesAreStampedAtArrivalMinusAge();
    void findBridgesKeepsOnlyBridges();
    void findBridgesWithNoneToFindAnswersLaterOnce_data();
    void findBridgesWithNoneToFindAnswersLaterOnce();

private:
    std::unique_ptr<LapTimer> makeTimer(const QString &raceId = QStringLiteral("race"));
    bool openAndLink(LapTimer *timer, ScriptedLapBridge *bridge);

    // The time that makeTimer()'s clocks return. They read these fields at each call, so a change
    // here reaches timers that already exist.
    qint64 m_monotonic = 0;
    qint64 m_wall = 0;
};

void TstLapBridge::init()
{
    cadreltest::failOnUnexpectedWarnings();
    QSettings().clear();
    // The registry outlives a test; a claim left in it would upset the isEmpty() checks of a later
    // one.
    rigvane::lapDeviceRegistry().clear();
    m_monotonic = 5000;
    m_wall = 1'700'000'000'000;
}

void TstLapBridge::cleanup()
{
    // Destroys what was handed to deleteLater() now, so that nothing of one test is still alive in
    // the next.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The race id is what the registry stores as the owner of a claim, so timers that compete for a
// bridge need different ids. The clocks point into this fixture, which therefore has to outlive
// the timer.
std::unique_ptr<LapTimer> TstLapBridge::makeTimer(const QString &raceId)
{
    rigvane::RaceClocks clocks;
    clocks.monotonicMs = [this] { return m_monotonic; };
    clocks.wallMs = [this] { return m_wall; };
    return std::make_unique<LapTimer>(raceId, nullptr, clocks);
}

// Links in two steps, because an answering bridge alone leaves the timer Connecting: first the
// socket opens and the bridge answers, then a state with its decoder connected makes it Linked.
// The state can only be sent once there is a client to receive it. False means that a wait ran
// out.
bool TstLapBridge::openAndLink(LapTimer *timer, ScriptedLapBridge *bridge)
{
    timer->connectBridge(BridgeAddress);
    if (!bridge->waitForClient() || !QTest::qWaitFor([timer] { return timer->bridgeStatus().answered; }, 3000))
        return false;
    bridge->send(ScriptedLapBridge::stateMessage(true));
    return QTest::qWaitFor([timer] { return timer->linkState() == LapTimer::Linked; }, 3000);
}

void TstLapBridge::addressNormalisation_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("address");
    QTest::newRow("bare") << "192.168.1.40" << "192.168.1.40";
    QTest::newRow("scheme and path") << "ws://192.168.1.40/ws" << "192.168.1.40";
    // Outer spaces, the scheme in any case and the whole path go, but the host keeps its capitals.
    // Ignoring case is left to the claim on the bridge.
    QTest::newRow("upper-case scheme, spaces") << "  WS://Bridge.Local/ws/x " << "Bridge.Local";
    // The port belongs to the address and stays, even when it is 80.
    QTest::newRow("http with port") << "http://10.0.0.2:80/" << "10.0.0.2:80";
    QTest::newRow("only a scheme") << "ws://" << "";
}

void TstLapBridge::addressNormalisation()
{
    QFETCH(QString, typed);
    QTEST(LapTimer::normalizeBridgeAddress(typed), "address");
}

// Both rows spell one host in two ways. The claim's key is lower case and has no scheme or path,
// so either spelling has to meet the claim made with the other.
void TstLapBridge::sameBridgeIsRefusedForASecondRace_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("scheme and path, then bare") << "WS://BRIDGE.INVALID/ws" << "bridge.invalid";
    QTest::newRow("bare, then scheme") << "bridge.invalid" << "ws://Bridge.Invalid";
}

void TstLapBridge::sameBridgeIsRefusedForASecondRace()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    auto a = makeTimer(QStringLiteral("race-a"));
    auto b = makeTimer(QStringLiteral("race-b"));
    QSignalSpy failedB(b.get(), &LapTimer::failed);
    // Names under .invalid never resolve, so no bridge is needed: the claim and the Connecting
    // state are there as soon as connectBridge() returns, before any event is handled.
    a->connectBridge(first);
    QCOMPARE(a->linkState(), LapTimer::Connecting);
    QCOMPARE(rigvane::lapDeviceRegistry().value(QStringLiteral("bridge:bridge.invalid")), QStringLiteral("race-a"));
    b->connectBridge(second);
    QCOMPARE(failedB.count(), 1);
    QCOMPARE(failedB.at(0).at(0).toString(), QStringLiteral("Another race is using that lap bridge."));
    QCOMPARE(b->linkState(), LapTimer::Off);

    // Disconnecting gives the claim back at once, so the second race gets the bridge without a
    // wait.
    a->disconnectTimer();
    b->connectBridge(second);
    QCOMPARE(b->linkState(), LapTimer::Connecting);
    QCOMPARE(rigvane::lapDeviceRegistry().value(QStringLiteral("bridge:bridge.invalid")), QStringLiteral("race-b"));
    b->disconnectTimer();
    QVERIFY(rigvane::lapDeviceRegistry().isEmpty());

    QSignalSpy failedA(a.get(), &LapTimer::failed);
    // Spaces alone count as no address and are refused within the call.
    a->connectBridge(QStringLiteral("  "));
    QCOMPARE(failedA.count(), 1);
    QCOMPARE(failedA.at(0).at(0).toString(), QStringLiteral("Type the lap bridge's address: it is on the bridge's screen."));
}

void TstLapBridge::stateLinksAndALostDecoderKeepsTheSocket()
{
    ScriptedLapBridge bridge(BridgeHost);
    if (!bridge.isListening())
        QSKIP("port 80 on 127.0.0.20 is not available here");
    cadreltest::LogCapture log;
    auto timer = makeTimer();
    timer->connectBridge(QStringLiteral("ws://127.0.0.20/ws"));
    QCOMPARE(timer->linkState(), LapTimer::Connecting);
    QVERIFY(bridge.waitForClient());
    QTRY_VERIFY(timer->bridgeStatus().answered);
    QCOMPARE(bridge.origins(), QStringList{QString()});
    QCOMPARE(timer->rememberedBridge(), BridgeAddress);
    QCOMPARE(timer->linkState(), LapTimer::Connecting);

    // The bridge knows its decoder but has no connection to it: the label is filled in, the
    // battery stays at -1 for unknown, and the timer goes on Connecting.
    bridge.send(ScriptedLapBridge::stateMessage(false));
    QTRY_COMPARE(timer->linkLabel(), QStringLiteral("LapWiz 7"));
    QCOMPARE(timer->linkState(), LapTimer::Connecting);
    QCOMPARE(timer->battery(), -1);

    bridge.send(ScriptedLapBridge::stateMessage(true));
    QTRY_COMPARE(timer->linkState(), LapTimer::Linked);
    const LapTimer::BridgeStatus status = timer->bridgeStatus();
    QCOMPARE(status.name, QStringLiteral("Pit lane"));
    QCOMPARE(status.wifiSsid, QStringLiteral("venue"));
    QCOMPARE(status.wifiRssi, -60);
    QCOMPARE(status.brightness, 80);
    QCOMPARE(timer->battery(), 77);
    QVERIFY(timer->isRunning());

    QTest::ignoreMessage(QtWarningMsg, "Lap timer: the lap bridge lost LapWiz 7");
    // Losing the decoder is not losing the bridge. The timer goes Off and counts as reconnecting,
    // but keeps the socket, so the next good state links it again without a new upgrade; that is
    // why upgrades() is still 1 at the end.
    bridge.send(ScriptedLapBridge::stateMessage(false));
    QTRY_COMPARE(timer->linkState(), LapTimer::Off);
    QVERIFY(timer->isReconnecting());
    QVERIFY(timer->bridgeStatus().answered);
    QVERIFY(bridge.hasClient());
    QVERIFY(!timer->isRunning());

    bridge.send(ScriptedLapBridge::stateMessage(true));
    QTRY_COMPARE(timer->linkState(), LapTimer::Linked);
    QVERIFY(!timer->isReconnecting());
    QCOMPARE(log.matching(QStringLiteral("Lap timer: back on")),
             QStringList{QStringLiteral("Lap timer: back on LapWiz 7 through the lap bridge")});
    QCOMPARE(bridge.upgrades(), 1);
}

void TstLapBridge::anotherDeviceIsRefusedForGood()
{
    ScriptedLapBridge bridge(BridgeHost);
    if (!bridge.isListening())
        QSKIP("port 80 on 127.0.0.20 is not available here");
    auto timer = makeTimer();
    QVERIFY(openAndLink(timer.get(), &bridge));
    // Watched only from here, after linking, so the count holds nothing but the refusal.
    QSignalSpy failed(timer.get(), &LapTimer::failed);
    // The device name is checked on later states too, not just on the first. A wrong one ends even
    // a working link, and unlike a lost link it starts no retry and gives up the claim.
    bridge.send(ScriptedLapBridge::stateMessage(true, QStringLiteral("toaster")));
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("That address isn't a VEQ Lap Bridge."));
    QCOMPARE(timer->linkState(), LapTimer::Off);
    QVERIFY(!timer->findChild<QTimer *>(QStringLiteral("lapTimerRetry"))->isActive());
    QVERIFY(rigvane::lapDeviceRegistry().isEmpty());
}

void TstLapBridge::silentSocketFailsAfterTenSecondsAndReopens()
{
    ScriptedLapBridge bridge(BridgeHost);
    if (!bridge.isListening())
        QSKIP("port 80 on 127.0.0.20 is not available here");
    auto timer = makeTimer();
    QVERIFY(openAndLink(timer.get(), &bridge));
    QSignalSpy failed(timer.get(), &LapTimer::failed);
    // A wall-clock step does nothing: liveness is measured on the monotonic clock.
    m_wall += 3'600'000;
    // The limit itself still counts as alive. The clock has stood still since the last message, so
    // the silence is exactly BridgeSilenceMs here and the link holds; one millisecond more, below,
    // drops it.
    m_monotonic += LapTimer::BridgeSilenceMs;
    timer->onBridgeWatchdog();
    QCOMPARE(timer->linkState(), LapTimer::Linked);

    QTest::ignoreMessage(QtWarningMsg,
                         "Lap timer: lost LapWiz 7 - The lap bridge stopped answering. - reconnecting");
    m_monotonic += 1;
    timer->onBridgeWatchdog();
    QCOMPARE(timer->linkState(), LapTimer::Off);
    QVERIFY(timer->isReconnecting());
    // A loss that is going to be retried is not reported as a failure.
    QCOMPARE(failed.count(), 0);

    // The retry opens the socket again without the claim test and stays Off until the
    // bridge reports its decoder.
    timer->onRetry();
    QCOMPARE(timer->linkState(), LapTimer::Off);
    // The old socket was given up, so the retry shows at the bridge as a second upgrade request.
    QTRY_COMPARE(bridge.upgrades(), 2);
    QTRY_VERIFY(timer->bridgeStatus().answered);
    bridge.send(ScriptedLapBridge::stateMessage(true));
    QTRY_COMPARE(timer->linkState(), LapTimer::Linked);
}

void TstLapBridge::neverOpeningSocketFailsAfterSixSeconds()
{
    ScriptedLapBridge bridge(BridgeHost);
    if (!bridge.isListening())
        QSKIP("port 80 on 127.0.0.20 is not available here");
    // The bridge still takes and counts the upgrade request but doesn't complete it, so the socket
    // never opens.
    bridge.setOpenWebSockets(false);
    auto timer = makeTimer();
    QSignalSpy failed(timer.get(), &LapTimer::failed);
    timer->connectBridge(BridgeAddress);
    QTRY_COMPARE(bridge.upgrades(), 1);
    // As with silence, exactly BridgeOpenMs is still in time and the next millisecond is too late.
    m_monotonic += LapTimer::BridgeOpenMs;
    timer->onBridgeWatchdog();
    QCOMPARE(failed.count(), 0);
    m_monotonic += 1;
    timer->onBridgeWatchdog();
    // A first connection that never opened is reported and not retried, unlike the loss of a
    // bridge that had been linked.
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(),
             QStringLiteral("No lap bridge answered at 127.0.0.20. Check the address on its screen, and that this PC "
                            "is on the same Wi-Fi."));
    QCOMPARE(timer->linkState(), LapTimer::Off);
    QVERIFY(!timer->findChild<QTimer *>(QStringLiteral("lapTimerRetry"))->isActive());
}

void TstLapBridge::commandsAreAcknowledgedById()
{
    ScriptedLapBridge bridge(BridgeHost);
    if (!bridge.isListening())
        QSKIP("port 80 on 127.0.0.20 is not available here");
    auto timer = makeTimer();
    Answer early;
    timer->sendBridgeCommand(QJsonObject{{QStringLiteral("cmd"), QStringLiteral("reboot")}}, early.callback());
    // With no link the callback runs before sendBridgeCommand() returns. The refused command uses
    // up no id: the first one that is really sent, below, gets id 1.
    QCOMPARE(early.calls, 1);
    QCOMPARE(early.message, QStringLiteral("The lap bridge isn't connected."));

    QVERIFY(openAndLink(timer.get(), &bridge));
    Answer config;
    timer->sendBridgeCommand(QJsonObject{{QStringLiteral("cmd"), QStringLiteral("config")},
                                         {QStringLiteral("brightness"), 50}},
                             config.callback());
    bool started = false;
    timer->start(600, [&started](bool ok) { started = ok; });
    // Both commands must have arrived before they are answered. Ids count up in the order of
    // sending, and start() draws from the same count as sendBridgeCommand().
    QVERIFY(bridge.waitForReceived(2));
    QCOMPARE(bridge.received().at(0),
             (QJsonObject{{QStringLiteral("cmd"), QStringLiteral("config")}, {QStringLiteral("brightness"), 50},
                          {QStringLiteral("id"), 1}}));
    QCOMPARE(bridge.received().at(1),
             (QJsonObject{{QStringLiteral("cmd"), QStringLiteral("start")}, {QStringLiteral("seconds"), 600},
                          {QStringLiteral("id"), 2}}));
    bridge.send(ScriptedLapBridge::ack(9, true)); // unknown id: ignored
    bridge.send(ScriptedLapBridge::ack(1, false, QStringLiteral("bad value")));
    bridge.send(ScriptedLapBridge::ack(2, true));
    // Acknowledgements arrive in the order they were sent, so once number 2 has set started,
    // numbers 9 and 1 have been handled too and config can be checked without a wait of its own.
    QTRY_VERIFY(started);
    QCOMPARE(config.calls, 1);
    QCOMPARE(config.ok, false);
    QCOMPARE(config.message, QStringLiteral("bad value"));
    QCOMPARE(timer->totalSeconds(), 600);

    // A closing link answers what still waits.
    Answer pending;
    timer->sendBridgeCommand(QJsonObject{{QStringLiteral("cmd"), QStringLiteral("forget_decoder")}}, pending.callback());
    // The waiting command is answered inside this call. It can't be left for later, as pending is
    // destroyed before the timer is.
    timer->disconnectTimer();
    QCOMPARE(pending.calls, 1);
    QCOMPARE(pending.message, QStringLiteral("The lap bridge disconnected."));
}

void TstLapBridge::unansweredCommandTimesOut()
{
    ScriptedLapBridge bridge(BridgeHost);
    if (!bridge.isListening())
        QSKIP("port 80 on 127.0.0.20 is not available here");
    auto timer = makeTimer();
    QVERIFY(openAndLink(timer.get(), &bridge));
    Answer answer;
    QElapsedTimer waited;
    // Started before the command is sent, so the measured time can't come out shorter than the
    // timer's own wait.
    waited.start();
    timer->sendBridgeCommand(QJsonObject{{QStringLiteral("cmd"), QStringLiteral("reboot")}}, answer.callback());
    // The wait for an answer runs on a real timer, not on m_monotonic, so this test does take that
    // long.
    QTRY_COMPARE_WITH_TIMEOUT(answer.calls, 1, 6000);
    // A coarse timer may fire up to 5% early.
    QVERIFY(waited.elapsed() >= LapTimer::BridgeAnswerMs * 95 / 100 - 50);
    QCOMPARE(answer.message, QStringLiteral("The lap bridge didn't answer."));
    bridge.send(ScriptedLapBridge::ack(1, true)); // too late: ignored
    // Gives the late acknowledgement time to arrive; without the wait the count would be checked
    // before it could do harm.
    QTest::qWait(50);
    QCOMPARE(answer.calls, 1);
}

void TstLapBridge::passesAreStampedAtArrivalMinusAge()
{
    ScriptedLapBridge bridge(BridgeHost);
    if (!bridge.isListening())
        QSKIP("port 80 on 127.0.0.20 is not available here");
    auto timer = makeTimer();
    QVERIFY(openAndLink(timer.get(), &bridge));
    QSignalSpy passes(timer.get(), &LapTimer::passesChanged);
    // Three of the nine entries survive: 5 at 1000, 5 at 2000 and 10 at 300.7, which is cut to
    // 300. The others fail one by one: a time that is text, a transponder that isn't whole, a
    // negative time, 5e9 which is above the quint32 limit of 4294967295, a missing time, and an
    // entry that is no array. A bad entry costs only itself, and the batch gives one signal.
    const QJsonArray batch{QJsonArray{5, 1000, 250},
                           QJsonArray{5, 2000},
                           QJsonArray{6, QStringLiteral("x"), 0},
                           QJsonArray{7.5, 100, 0},
                           QJsonArray{8, -1, 0},
                           QJsonArray{9, 5e9, 0},
                           QJsonArray{10, 300.7, QStringLiteral("old")},
                           QJsonArray{11},
                           QStringLiteral("junk")};
    bridge.send(QJsonObject{{QStringLiteral("type"), QStringLiteral("passes")}, {QStringLiteral("passes"), batch}});
    QTRY_COMPARE(passes.count(), 1);
    const auto times = timer->passTimes();
    QCOMPARE(times.keys().size(), 2);
    QCOMPARE(times.value(5), (QList<quint32>{1000, 2000}));
    QCOMPARE(times.value(10), (QList<quint32>{300}));
    // The first pass of 5 has an age of 250, the second has none, which counts as 0, so the latest
    // crossing is the arrival time itself. An age that is text, as for 10, counts as 0 too.
    QCOMPARE(timer->lastCrossingMs().value(5), m_wall);
    QCOMPARE(timer->lastCrossingMs().value(10), m_wall);

    bridge.send(QJsonObject{{QStringLiteral("type"), QStringLiteral("passes")},
                            {QStringLiteral("passes"), QJsonArray{QJsonArray{12, 40, 250}}}});
    QTRY_COMPARE(passes.count(), 2);
    // The pass was 250 ms old on arrival, and m_wall stands still, so the crossing is exactly
    // 1'699'999'999'750.
    QCOMPARE(timer->lastCrossingMs().value(12), m_wall - 250);

    // A single pass comes in a message of its own form. Its reset drops the earlier times first,
    // so 1000 and 2000 give way to 77 instead of being joined by it.
    bridge.send(QJsonObject{{QStringLiteral("type"), QStringLiteral("pass")}, {QStringLiteral("car"), 5},
                            {QStringLiteral("reset"), true}, {QStringLiteral("time"), 77}});
    QTRY_COMPARE(passes.count(), 3);
    QCOMPARE(timer->passTimes().value(5), (QList<quint32>{77}));

    // A reset with no passes is still a change: it empties the times and is signalled.
    bridge.send(QJsonObject{{QStringLiteral("type"), QStringLiteral("passes")}, {QStringLiteral("reset"), true},
                            {QStringLiteral("passes"), QJsonArray()}});
    QTRY_COMPARE(passes.count(), 4);
    QVERIFY(timer->passTimes().isEmpty());
}

void TstLapBridge::findBridgesKeepsOnlyBridges()
{
    ScriptedLapBridge bridge(BridgeHost);
    ScriptedLapBridge printer(QHostAddress(QStringLiteral("127.0.0.21")));
    if (!bridge.isListening() || !printer.isListening())
        QSKIP("port 80 on 127.0.0.20/21 is not available here");
    // Answers on the same port as a bridge but names another device, so an open port alone must
    // not be enough to be found.
    printer.setHttpState(QJsonObject{{QStringLiteral("device"), QStringLiteral("printer")}});
    cadreltest::FakeNetworkInterfaceLister lister;
    lister.setLoopbackOnly();
    lister.addInterface(QStringLiteral("eth-test"), {QStringLiteral("127.0.0.5/24")});
    QObject context;
    int calls = 0;
    QList<LapTimer::FoundBridge> found;
    LapTimer::findBridges(&context, [&](const QList<LapTimer::FoundBridge> &bridges) {
        ++calls;
        found = bridges;
    });
    // A /24 has 254 host addresses to try, hence the long limit.
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 15000);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.at(0).address, BridgeAddress);
    QCOMPARE(found.at(0).name, QStringLiteral("Bridge"));
    QCOMPARE(found.at(0).bridgeId, QStringLiteral("B-1"));
}

void TstLapBridge::findBridgesWithNoneToFindAnswersLaterOnce_data()
{
    QTest::addColumn<QStringList>("addresses");
    QTest::newRow("no network") << QStringList();
    // A network this namespace has no route to: every connect fails inside connectToHost.
    QTest::newRow("every connect fails at once") << QStringList {QStringLiteral("198.51.100.5/24")};
}

void TstLapBridge::findBridgesWithNoneToFindAnswersLaterOnce()
{
    QFETCH(QStringList, addresses);
    cadreltest::FakeNetworkInterfaceLister lister;
    lister.setLoopbackOnly();
    if (!addresses.isEmpty())
        lister.addInterface(QStringLiteral("eth-test"), addresses);
    QObject context;
    int calls = 0;
    LapTimer::findBridges(&context, [&](const QList<LapTimer::FoundBridge> &bridges) {
        ++calls;
        QVERIFY(bridges.isEmpty());
    });
    // The callback doesn't run inside findBridges(), even with nothing to probe or when every
    // probe fails at once, so a caller can finish its own setup before the answer comes.
    QCOMPARE(calls, 0);
    QTRY_COMPARE(calls, 1);
    // Nothing answers twice once every probe has ended.
    QTest::qWait(rigvane::LapBridgeSearch::ProbeTimeoutMs + 100);
    QCOMPARE(calls, 1);
}

CADREL_TEST_GUILESS_MAIN(TstLapBridge)
#include "tst_lapbridge.moc"
