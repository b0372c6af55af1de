/*
 * Runs a station link against a scripted WebSocket peer and checks how replies find their
 * requests, when silence ends a connection and what waiting callers are told. Replies carry no
 * request number, so matching goes by event name and age. The link reads its clock from m_now and
 * the tests call onPingTick and onRequestTimeout themselves, so long silences take no real time;
 * only the socket traffic and the reconnect delay do. A waiting call ends by a reply, an error, a
 * timeout, a loss or a close, and just destroying the link ends it without a call.
 */
#include "race/control/racestationlink.h"
#include "race/stationprotocol.h"
#include "remote/websocketserver.h"

#include "fakenetworkinterfacelister.h"
#include "freeport.h"
#include "scriptedstation.h"
#include "testmain.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTimer>
#include <QPointer>
#include <QSignalSpy>

#include <memory>

using rigvane::RaceStationLink;
using cadreltest::ScriptedStation;

namespace {

// Keeps the arguments of the latest callback and counts the calls, so a test can also notice a
// second answer to one request.
struct Outcome
{
    int calls = 0;
    bool ok = false;
    QJsonObject data;
    QString error;
    // The returned function holds a pointer to this Outcome, so the object must stay in place for
    // as long as the link may still call it.
    RaceStationLink::Callback callback()
    {
        return [this](bool success, const QJsonObject &reply, const QString &text) {
            ++calls;
            ok = success;
            data = reply;
            error = text;
        };
    }
};

} // namespace

class TstRaceStationLink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void repliesGoToTheOldestRequestOfTheirName();
    void replyWithoutGetPrefixFindsItsGetter();
    void unawaitedReplyIsPushed();
    void errorFailsTheOldestOfItsSource();
    void dataThatIsNoObjectReadsEmpty();
    void emptyDataIsLeftOut();
    void answeredPingsKeepTheLink();
    void silenceAfterAPongAbortsAfter6000Ms();
    void silenceBeforeAnyPongAbortsAfter22000Ms();
    void reconnectsThreeSecondsAfterTheLoss();
    void notConnectedFailsBeforeSendReturns();
    void noAnswerAfterTheTimeout();
    void closingFailsEachWaitingCallOnce();
    void destroyingCallsNobody();
    void realServerKeepsTheLinkWithItsPongs();

private:
    // Makes the link and waits up to five seconds for it to open. What the station should do while
    // connecting has to be set before this.
    bool openLink();

    std::unique_ptr<ScriptedStation> m_station;
    // A QPointer, because a link deletes itself some time after close(); the pointer then turns
    // null by itself.
    QPointer<RaceStationLink> m_link;
    // The link's clock in milliseconds. It stands still unless a test moves it.
    qint64 m_now = 0;
};

void TstRaceStationLink::init()
{
    cadreltest::failOnUnexpectedWarnings();
    m_now = 1000;
    m_station = std::make_unique<ScriptedStation>();
    QVERIFY(m_station->listen(QHostAddress(QStringLiteral("127.0.0.2"))));
}

void TstRaceStationLink::cleanup()
{
    // Some tests leave requests waiting whose Outcome is already gone by now. That works because
    // deleting a link calls nobody back. The link goes before the station, and deleting null does
    // nothing if it is gone already.
    delete m_link.data();
    m_station.reset();
}

bool TstRaceStationLink::openLink()
{
    // The lambda reads m_now at each call, so a later change of the member is seen by the link at
    // once.
    m_link = new RaceStationLink(m_station->url(), nullptr, [this] { return m_now; });
    // Connecting needs the event loop, which first runs in wait(), so the signal can't be missed
    // between these two lines.
    QSignalSpy opened(m_link.data(), &RaceStationLink::opened);
    return opened.wait(5000) && m_link->isOpen();
}

void TstRaceStationLink::repliesGoToTheOldestRequestOfTheirName()
{
    QVERIFY(openLink());
    m_station->setReply(QStringLiteral("action_lounge_stop"), {{"stopped", true}});
    QStringList order;
    m_link->send(QStringLiteral("action_lounge_stop"), {}, [&order](bool ok, const QJsonObject &, const QString &) {
        order << QStringLiteral("first %1").arg(ok);
    });
    m_link->send(QStringLiteral("action_lounge_stop"), {}, [&order](bool ok, const QJsonObject &, const QString &) {
        order << QStringLiteral("second %1").arg(ok);
    });
    // Both requests are still waiting because no reply can be read before the event loop runs.
    QCOMPARE(m_link->pendingCount(), 2);
    QTRY_COMPARE(order, QStringList({"first 1", "second 1"}));
    QCOMPARE(m_link->pendingCount(), 0);
}

void TstRaceStationLink::replyWithoutGetPrefixFindsItsGetter()
{
    QVERIFY(openLink());
    // The station answers under the name without "get_". The waiting call must still be found, or
    // it would run into its timeout.
    m_station->setReplyObject(QStringLiteral("get_axis_settings"),
                              {{"event", "axis_settings"}, {"data", QJsonObject {{"x", 1}}}});
    Outcome outcome;
    m_link->send(QStringLiteral("get_axis_settings"), {}, outcome.callback());
    QTRY_COMPARE(outcome.calls, 1);
    QVERIFY(outcome.ok);
    QCOMPARE(outcome.data, QJsonObject({{"x", 1}}));
}

void TstRaceStationLink::unawaitedReplyIsPushed()
{
    QVERIFY(openLink());
    m_station->setReplyObject(QStringLiteral("action_subscribe"), {{"event", "action_subscribe"}, {"success", true}});
    QSignalSpy pushed(m_link.data(), &RaceStationLink::pushed);
    // Sent without a callback, so nobody waits for the reply and it comes out of the pushed signal
    // like an event the station sent by itself.
    m_link->send(QStringLiteral("action_subscribe"), {{"events", QJsonArray {"event_lounge_state"}}});
    QVERIFY(pushed.wait(3000));
    QCOMPARE(pushed.first().at(0).toString(), QStringLiteral("action_subscribe"));
    // A pushed frame without "data" gives an empty object, whereas an awaited reply of that shape
    // hands over the whole frame.
    QCOMPARE(pushed.first().at(1).toJsonObject(), QJsonObject());

    m_station->pushState({{"stopped", true}});
    QVERIFY(pushed.wait(3000));
    QCOMPARE(pushed.at(1).at(0).toString(), QStringLiteral("event_lounge_state"));
    QCOMPARE(pushed.at(1).at(1).toJsonObject(), QJsonObject({{"stopped", true}}));
}

void TstRaceStationLink::errorFailsTheOldestOfItsSource()
{
    QVERIFY(openLink());
    // The station keeps quiet, so both requests are still waiting when the error arrives.
    m_station->setSilent(QStringLiteral("get_lounge_state"));
    Outcome first, second;
    m_link->send(QStringLiteral("get_lounge_state"), {}, first.callback());
    m_link->send(QStringLiteral("get_lounge_state"), {}, second.callback());
    QTRY_COMPARE(m_station->received().size(), 2);
    m_station->pushObject({{"event", "error"}, {"source", "get_lounge_state"},
                           {"message", "Unknown event: get_lounge_state"}});
    QTRY_COMPARE(first.calls, 1);
    QVERIFY(!first.ok);
    QCOMPARE(first.error, QStringLiteral("Unknown event: get_lounge_state"));
    // One error settles one request: the older fails with the station's message and the younger
    // goes on waiting.
    QCOMPARE(second.calls, 0);

    // With nothing of its source waiting, an error is dropped, not pushed.
    QSignalSpy pushed(m_link.data(), &RaceStationLink::pushed);
    m_station->push(QStringLiteral("unused"), {});
    m_station->setError(QStringLiteral("action_lounge_release"), QStringLiteral("nope"));
    m_link->send(QStringLiteral("action_lounge_release"));
    m_station->push(QStringLiteral("marker"), {});
    QTRY_COMPARE(pushed.size(), 2);
    QCOMPARE(pushed.at(1).at(0).toString(), QStringLiteral("marker"));
    QCOMPARE(second.calls, 0);
}

void TstRaceStationLink::dataThatIsNoObjectReadsEmpty()
{
    QVERIFY(openLink());
    // The data is a number here. The reply still counts as an answer, with an empty object in
    // place of the 5.
    m_station->setReplyObject(QStringLiteral("get_lounge_state"), {{"event", "get_lounge_state"}, {"data", 5}});
    Outcome outcome;
    m_link->send(QStringLiteral("get_lounge_state"), {}, outcome.callback());
    QTRY_COMPARE(outcome.calls, 1);
    QVERIFY(outcome.ok);
    QCOMPARE(outcome.data, QJsonObject());
    // Without a "data" key the whole frame is the answer.
    m_station->setReplyObject(QStringLiteral("set_lounge_reverse"), {{"event", "set_lounge_reverse"}, {"success", false}});
    Outcome whole;
    m_link->send(QStringLiteral("set_lounge_reverse"), {{"allowed", false}}, whole.callback());
    QTRY_COMPARE(whole.calls, 1);
    // ok only says that an answer came. The station's refusal is in "success", which the caller
    // has to read for itself.
    QVERIFY(whole.ok);
    QCOMPARE(whole.data, QJsonObject({{"event", "set_lounge_reverse"}, {"success", false}}));
}

void TstRaceStationLink::emptyDataIsLeftOut()
{
    QVERIFY(openLink());
    m_link->send(QStringLiteral("get_lounge_state"));
    m_link->send(QStringLiteral("set_lounge_reverse"), {{"allowed", true}});
    QTRY_COMPARE(m_station->received().size(), 2);
    QCOMPARE(m_station->received().at(0).text, QStringLiteral(R"({"event":"get_lounge_state"})"));
    // QJsonObject keeps its keys in alphabetical order, so "data" stands before "event" in the
    // text.
    QCOMPARE(m_station->received().at(1).text, QStringLiteral(R"({"data":{"allowed":true},"event":"set_lounge_reverse"})"));
}

void TstRaceStationLink::answeredPingsKeepTheLink()
{
    QVERIFY(openLink());
    QSignalSpy closed(m_link.data(), &RaceStationLink::closed);
    for (int tick = 1; tick <= 20; ++tick) {
        // The clock moves before the tick, so each tick finds a silence of one whole ping interval
        // since the last pong.
        m_now += RaceStationLink::PingMs;
        m_link->onPingTick();
        QTRY_COMPARE(m_station->receivedEvents().count(QStringLiteral("ping")), tick);
        // Let the pong come back before the clock moves on.
        QTest::qWait(5);
    }
    QVERIFY(m_link->isOpen());
    QCOMPARE(closed.size(), 0);
    QCOMPARE(m_station->received().first().text, QStringLiteral(R"({"event":"ping"})"));
}

void TstRaceStationLink::silenceAfterAPongAbortsAfter6000Ms()
{
    QVERIFY(openLink());
    // This first ping is answered, which puts the link under the shorter limit of 6000 ms instead
    // of 22000.
    m_link->onPingTick();
    QTRY_COMPARE(m_station->receivedEvents().count(QStringLiteral("ping")), 1);
    QTest::qWait(20);   // the pong: the last frame, at m_now
    m_station->setPongs(false);
    QSignalSpy closed(m_link.data(), &RaceStationLink::closed);
    Outcome waiting;
    m_station->setSilent(QStringLiteral("get_lounge_state"));
    // Sending doesn't count as a sign of life; the silence still runs from the last frame that
    // came in.
    m_link->send(QStringLiteral("get_lounge_state"), {}, waiting.callback());

    // The last frame came at 1000, so at 7000 the silence is exactly 6000 ms and still allowed.
    // One more millisecond is too much.
    m_now += 6000;
    m_link->onPingTick();
    QVERIFY(m_link->isOpen());
    m_now += 1;
    m_link->onPingTick();
    QTRY_COMPARE(closed.size(), 1);
    // The request that was waiting fails with the connection and is told so once.
    QCOMPARE(waiting.calls, 1);
    QCOMPARE(waiting.error, QStringLiteral("Connection lost"));
}

void TstRaceStationLink::silenceBeforeAnyPongAbortsAfter22000Ms()
{
    // Has to come before the link opens, so that no pong ever arrives and the longer limit
    // applies.
    m_station->setPongs(false);
    QVERIFY(openLink());
    QSignalSpy closed(m_link.data(), &RaceStationLink::closed);
    // Counted from the opening at 1000: at 23000 the silence is exactly 22000 ms and the link
    // stays open.
    m_now += 22000;
    m_link->onPingTick();
    // Gives a close that was already under way the time to show itself.
    QTest::qWait(20);
    QVERIFY(m_link->isOpen());
    m_now += 1;
    m_link->onPingTick();
    QTRY_COMPARE(closed.size(), 1);
    QVERIFY(!m_link->isOpen());
}

void TstRaceStationLink::reconnectsThreeSecondsAfterTheLoss()
{
    QVERIFY(openLink());
    QSignalSpy connected(m_station.get(), &ScriptedStation::clientConnected);
    QSignalSpy closed(m_link.data(), &RaceStationLink::closed);
    QElapsedTimer sinceLoss;
    // Started before the drop, so the measured time can't come out shorter than the real wait.
    sinceLoss.start();
    m_station->dropClients();
    QTRY_COMPARE(closed.size(), 1);
    QVERIFY(connected.wait(6000));
    const qint64 after = sinceLoss.elapsed();
    // A coarse timer may fire up to 5 % early.
    QVERIFY2(after >= RaceStationLink::ReconnectMs * 95 / 100 - 20 && after < RaceStationLink::ReconnectMs + 1500,
             qPrintable(QString::number(after)));
    // The station sees the new client before the link has finished opening, so this has to be
    // waited for.
    QTRY_VERIFY(m_link->isOpen());
}

void TstRaceStationLink::notConnectedFailsBeforeSendReturns()
{
    const quint16 nobody = cadreltest::freeTcpPort();
    m_link = new RaceStationLink(QStringLiteral("ws://127.0.0.3:%1").arg(nobody), nullptr, [this] { return m_now; });
    Outcome outcome;
    m_link->send(QStringLiteral("get_lounge_state"), {}, outcome.callback());
    // The callback has run inside send(), before the event loop turned. A caller must have
    // everything it needs ready before sending.
    QCOMPARE(outcome.calls, 1);
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.error, QStringLiteral("Not connected"));
    QCOMPARE(m_link->pendingCount(), 0);
    // An unreachable station is reported as a failed attempt, and tried again later.
    QSignalSpy closed(m_link.data(), &RaceStationLink::closed);
    // closed is emitted for a failed attempt too, without an opened before it.
    QVERIFY(closed.wait(5000));
    QVERIFY(m_link->findChild<QTimer *>(QStringLiteral("stationReconnectTimer"))->isActive());
}

void TstRaceStationLink::noAnswerAfterTheTimeout()
{
    QVERIFY(openLink());
    m_station->setSilent(QStringLiteral("get_wheel_ffb"));
    Outcome first, second;
    m_link->send(QStringLiteral("get_wheel_ffb"), {}, first.callback());    // seq 1
    m_link->send(QStringLiteral("get_wheel_ffb"), {}, second.callback());   // seq 2
    // A timeout names its request by number, so it ends the second one although the first is
    // older.
    m_link->onRequestTimeout(QStringLiteral("get_wheel_ffb"), 2);
    QCOMPARE(second.calls, 1);
    QCOMPARE(second.error, QStringLiteral("No answer"));
    QCOMPARE(first.calls, 0);
    // The same timeout once more finds nothing under that number and must not call back again.
    m_link->onRequestTimeout(QStringLiteral("get_wheel_ffb"), 2);
    QCOMPARE(second.calls, 1);
    // A late reply finds nothing of seq 2 and answers seq 1.
    m_station->setReply(QStringLiteral("get_wheel_ffb"), {{"strength", 50}});
    // Name and age decide here, so the reply goes to the first request, the only one still
    // waiting.
    m_station->push(QStringLiteral("get_wheel_ffb"), {{"strength", 50}});
    QTRY_COMPARE(first.calls, 1);
    QVERIFY(first.ok);
}

void TstRaceStationLink::closingFailsEachWaitingCallOnce()
{
    QVERIFY(openLink());
    m_station->setSilent(QStringLiteral("get_lounge_state"));
    m_station->setSilent(QStringLiteral("action_lounge_stop"));
    Outcome a, b, c;
    m_link->send(QStringLiteral("get_lounge_state"), {}, a.callback());
    m_link->send(QStringLiteral("get_lounge_state"), {}, b.callback());
    m_link->send(QStringLiteral("action_lounge_stop"), {}, c.callback());
    QTRY_COMPARE(m_station->received().size(), 3);
    QSignalSpy closed(m_link.data(), &RaceStationLink::closed);
    QSignalSpy connected(m_station.get(), &ScriptedStation::clientConnected);
    m_link->close();
    // There is no event loop between close() and these checks, so the callbacks have all run
    // before close() returned.
    for (const Outcome *o : {&a, &b, &c}) {
        QCOMPARE(o->calls, 1);
        QCOMPARE(o->error, QStringLiteral("Closed"));
    }
    QTRY_VERIFY(!m_link);   // deleted later
    QCOMPARE(closed.size() <= 1, true);
    QTRY_COMPARE(m_station->clientCount(), 0);
    // Waits past the reconnect delay, because a link closed on purpose must not come back. The
    // station is watched since the link is gone.
    QVERIFY(!connected.wait(RaceStationLink::ReconnectMs + 200));
}

void TstRaceStationLink::destroyingCallsNobody()
{
    QVERIFY(openLink());
    m_station->setSilent(QStringLiteral("get_lounge_state"));
    Outcome outcome;
    m_link->send(QStringLiteral("get_lounge_state"), {}, outcome.callback());
    // Unlike close(), deleting fails nobody: the owner of a callback may itself be gone by then.
    delete m_link.data();
    QTest::qWait(50);
    QCOMPARE(outcome.calls, 0);
}

void TstRaceStationLink::realServerKeepsTheLinkWithItsPongs()
{
    cadreltest::FakeNetworkInterfaceLister interfaces;
    interfaces.setLoopbackOnly();
    rigvane::WebSocketServer server(nullptr);
    // Port 0 lets the system choose a free one, and serverPort() tells which.
    QVERIFY(server.start(0));
    m_link = new RaceStationLink(QStringLiteral("ws://127.0.0.1:%1").arg(server.serverPort()), nullptr,
                                 [this] { return m_now; });
    QSignalSpy opened(m_link.data(), &RaceStationLink::opened);
    QVERIFY(opened.wait(5000));
    QSignalSpy closed(m_link.data(), &RaceStationLink::closed);
    for (int tick = 0; tick < 5; ++tick) {
        // Five steps make 25000 ms, more than even the 22000 ms allowed before a first pong, so a
        // server that stayed silent would lose the link by the last tick.
        m_now += 5000;   // each silence is answered in time only by the server's pong
        m_link->onPingTick();
        // Real time for the pong to come back, before the clock jumps again.
        QTest::qWait(30);
    }
    QVERIFY(m_link->isOpen());
    QCOMPARE(closed.size(), 0);
    QCOMPARE(server.clientCount(), 1);
}

CADREL_TEST_MAIN(TstRaceStationLink)
#include "tst_racestationlink.moc"
