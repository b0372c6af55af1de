/*
 * Sends lounge requests from a socket client to a station server on a test rig and checks three
 * things together: the reply, the state pushes around it and the controller's own hold. init()
 * builds a new rig for each case and puts the race data and the driver check on its stepped clock.
 * setUp() then brings the controller into a named starting state and flushes, so that what the
 * client receives after a mark belongs to the case. Deadlines are tested by adding to nowMs and
 * calling the tick by hand, while the live push case waits on a real timer.
 */
#include "../../remote/wshandlerrig.h"
#include "testmain.h"

#include "core/linkstatistics.h"
#include "core/racehold.h"
#include "core/telemetrystate.h"
#include "race/station/loungedrivercheck.h"
#include "race/station/loungeracedata.h"
#include "race/stationprotocol.h"
#include "race/station/wsloungehandler.h"

#include <QTimer>
#include <QWebSocket>
#include <QJsonDocument>
#include <QSettings>
#include <QSignalSpy>

#include <memory>

using cadreltest::WsHandlerRig;
using rigvane::WsLoungeHandler;
namespace sp = rigvane::stationprotocol;

namespace {

// Text that isn't a valid JSON object gives an empty object. The rows' JSON must therefore be well
// formed, as contains() accepts anything against an empty expectation.
QJsonObject json(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// Every key of the expected object holds the same value in the actual one (objects compared
// the same way, key by key).
bool contains(const QJsonObject &actual, const QJsonObject &expected, QString *why)
{
    // Only the expected keys are walked, so extra keys in the actual object pass. A key that is
    // missing there reads as undefined, which equals no value in the expectation and so fails.
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const QJsonValue got = actual.value(it.key());
        // An object set against a plain value doesn't recurse; it falls through to the comparison
        // and is reported as a mismatch.
        if (it.value().isObject() && got.isObject()) {
            if (!contains(got.toObject(), it.value().toObject(), why))
                return false;
        } else if (got != it.value()) {
            *why = QStringLiteral("%1: got %2, expected %3")
                       .arg(it.key(), QString::fromUtf8(QJsonDocument(QJsonObject {{"v", got}}).toJson(QJsonDocument::Compact)),
                            QString::fromUtf8(QJsonDocument(QJsonObject {{"v", it.value()}}).toJson(QJsonDocument::Compact)));
            return false;
        }
    }
    return true;
}

} // namespace

// Race control's requests against a station's running server, as a race-control client
// sends them; the controller's clock is the rig's.
class TstWsLoungeHandler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void registeredLastWithItsTwelveNames();
    void stationRules_data();
    void stationRules();
    void heartbeatRestartsTheClockUnlessOptedOut_data();
    void heartbeatRestartsTheClockUnlessOptedOut();
    void leavingEndsTheCheckBeforeTheStatePush_data();
    void leavingEndsTheCheckBeforeTheStatePush();
    void liveObjectEveryHundredMs();

    void armLimits_data();
    void armLimits();
    void armedStartReleasesOnTime();
    void armedStartNeedsRaceControl_data();
    void armedStartNeedsRaceControl();
    void releaseOrLeaveWhileArmedDropsTheStart_data();
    void releaseOrLeaveWhileArmedDropsTheStart();

private:
    rigvane::RigvaneController *controller() const { return m_w->rig.controller.get(); }
    WsLoungeHandler *handler() const { return m_w->handler<WsLoungeHandler>(); }
    void setUp(const QString &setup);
    QJsonObject ask(const QString &event, const QJsonObject &data = QJsonObject())
    {
        return m_w->ask(event, data);
    }

    // Built anew for each case. controller() and handler() reach through it, so pointers taken
    // from them end with cleanup().
    std::unique_ptr<WsHandlerRig> m_w;
};

void TstWsLoungeHandler::init()
{
    // The hold survives a restart through the settings: every case starts from plain driving.
    QSettings().remove(QStringLiteral("lounge"));
    m_w = std::make_unique<WsHandlerRig>();
    // The client starts out subscribed to the state push alone; the live event is subscribed to in
    // the case that tests it.
    QVERIFY(m_w->start({sp::EventLoungeState}));
    QVERIFY(handler());
    // Both read nowMs at the time of the call, so a step of the clock counts at once. On real
    // time, an armed start would run apart from the hold, which follows the rig's clock.
    handler()->raceData()->setClock([this] { return m_w->rig.nowMs; });
    handler()->driverCheck()->setClock([this] { return m_w->rig.nowMs; });
}

void TstWsLoungeHandler::cleanup()
{
    m_w.reset();
}

// A name that matches no branch, such as "plain", leaves the car in plain driving, and so would a
// misspelt one. A failed check in here returns from this helper only; the calling case runs on,
// though it is marked as failed.
void TstWsLoungeHandler::setUp(const QString &setup)
{
    rigvane::RigvaneController *c = controller();
    if (setup == QLatin1String("managed")) {
        c->raceHold()->enter();
    } else if (setup == QLatin1String("startupManaged")) {
        c->raceHold()->enter();
        // Loading again after enter() plays a restart of a managed station: the saved state comes
        // back and the start-up timeout begins to wait for race control.
        c->loadLoungeState();
        QVERIFY(c->raceHold()->isStartupTimeoutPending());
    } else if (setup == QLatin1String("optedOut")) {
        c->raceHold()->enter();
        c->raceHold()->leave(true);
        QVERIFY(c->loungeState().optedOut);
    } else if (setup == QLatin1String("stopped")) {
        c->raceHold()->stop(QStringLiteral("operator"));
    } else if (setup == QLatin1String("watchdogStopped")) {
        c->raceHold()->enter();
        c->raceHold()->setWatchdog(true, 500);
        // One millisecond past the 500 ms timeout, followed by a tick by hand, gives a watchdog
        // stop without any real waiting.
        m_w->rig.nowMs += 501;
        c->raceHold()->onWatchdogTick();
        QCOMPARE(c->loungeState().stopReason, QStringLiteral("connection_lost"));
    } else if (setup.startsWith(QLatin1String("helicopter"))) {
        c->profileManager()->ensureProfileForVehicle(QStringLiteral("rc_helicopter"),
                                                     QStringLiteral("Heli"));
        QVERIFY(c->isHelicopterProfile());
        if (setup == QLatin1String("helicopterManaged")) {
            c->raceHold()->enter();
            // Gives the leave something to undo: the row that uses this state expects the pit
            // limiter to be off afterwards.
            c->raceHold()->setPitLimiter(true, 40);
        }
    }
    // Whatever the setting up pushed is in before the case's own mark.
    m_w->flush();
}

void TstWsLoungeHandler::registeredLastWithItsTwelveNames()
{
    // Qt lists children in the order they were added, so the last one is the handler registered
    // last. Looking at direct children only keeps nested objects out of that order.
    const QList<rigvane::WsHandler *> handlers =
        m_w->server->findChildren<rigvane::WsHandler *>(Qt::FindDirectChildrenOnly);
    QVERIFY(!handlers.isEmpty());
    QVERIFY(qobject_cast<WsLoungeHandler *>(handlers.last()));
    // The count and both ends of the list are pinned, so a name added, removed or moved to either
    // end shows up here.
    const QStringList names = handler()->eventNames();
    QCOMPARE(names.size(), 12);
    QCOMPARE(names.first(), QString(sp::GetLoungeState));
    QCOMPARE(names.last(), QString(sp::ActionLoungeCheck));
}

// An expectation with an "event" key is matched against the whole answer, which is how the error
// rows work; the others are matched against the answer's data. The managed and optedOut columns
// are compared with the controller itself after the reply.
void TstWsLoungeHandler::stationRules_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("expected");   // a part of the reply's data, or of the error
    QTest::addColumn<bool>("managed");
    QTest::addColumn<bool>("optedOut");
    QTest::addColumn<bool>("pushFirst");         // a state push arrives before the reply

    // Asking for the state must not take the station over, so managed stays false and no push is
    // sent. The -1 in armedInMs goes with no start being armed, and the -1 in linkQuality with no
    // link statistics received yet.
    QTest::newRow("first state request leaves plain driving")
        << "plain" << "get_lounge_state" << QByteArray("{}")
        << QByteArray(R"({"managed":false,"optedOut":false,"deviceId":"","platform":"windows",
                          "vehicleType":"rc_car","supported":true,"raceData":true,"armed":false,
                          "armedInMs":-1,"stopped":false,"stopReason":"","pitLimiterPercent":30,
                          "speedCapPercent":60,"reverseAllowed":true,"watchdogTimeoutMs":2000,
                          "check":{"state":"off","answered":false,"done":0,"step":0,"diag":"","noControl":false},
                          "live":{"linkQuality":-1,"running":false,"stopped":false}})")
        << false << false << false;
    // The point of this row is tested by the last check of stationRules(), which wants no start-up
    // timeout pending.
    QTest::newRow("state request cancels the start-up timeout")
        << "startupManaged" << "get_lounge_state" << QByteArray("{}")
        << QByteArray(R"({"managed":true})") << true << false << false;
    QTest::newRow("reverse lock manages the station")
        << "plain" << "set_lounge_reverse" << QByteArray(R"({"allowed":false})")
        << QByteArray(R"({"managed":true,"reverseAllowed":false})") << true << false << true;
    // The request names no percent, so the 60 already held stays in force.
    QTest::newRow("speed cap on at the percent held")
        << "plain" << "set_lounge_speed_cap" << QByteArray(R"({"enabled":true})")
        << QByteArray(R"({"managed":true,"speedCap":true,"speedCapPercent":60})") << true << false << true;
    // 150 is cut to 100, and without "enabled" the switch stays off. A percent alone must not turn
    // the limiter on.
    QTest::newRow("pit limiter percent clamped, switch kept")
        << "plain" << "set_lounge_pit_limiter" << QByteArray(R"({"percent":150})")
        << QByteArray(R"({"pitLimiter":false,"pitLimiterPercent":100})") << true << false << true;
    // 12.5 is neither rounded nor cut to a whole number: it is dropped and the held 30 stays,
    // while the valid switch in the same request is still obeyed.
    QTest::newRow("pit limiter fraction reads as missing")
        << "plain" << "set_lounge_pit_limiter" << QByteArray(R"({"enabled":true,"percent":12.5})")
        << QByteArray(R"({"pitLimiter":true,"pitLimiterPercent":30})") << true << false << true;
    // 100 ms is raised to 500, the shortest timeout the station takes.
    QTest::newRow("watchdog timeout clamped")
        << "plain" << "set_lounge_watchdog" << QByteArray(R"({"enabled":true,"timeoutMs":100})")
        << QByteArray(R"({"watchdog":true,"watchdogTimeoutMs":500})") << true << false << true;
    QTest::newRow("opted out: heartbeat answers only")
        << "optedOut" << "lounge_heartbeat" << QByteArray("{}")
        << QByteArray(R"({"stopped":false})") << false << true << false;
    // An automatic stop yields to a driver who has opted out, unlike the operator's stop further
    // down.
    QTest::newRow("opted out: automatic stop changes nothing")
        << "optedOut" << "action_lounge_stop" << QByteArray(R"({"auto":true})")
        << QByteArray(R"({"stopped":false,"managed":false,"optedOut":true})") << false << true << false;
    QTest::newRow("opted out: race state not taken")
        << "optedOut" << "set_lounge_race_state" << QByteArray(R"({"phase":"green"})")
        << QByteArray(R"({"taken":false})") << false << true << false;
    QTest::newRow("opted out: safety link ignored")
        << "optedOut" << "set_lounge_watchdog" << QByteArray(R"({"enabled":true})")
        << QByteArray(R"({"watchdog":false,"managed":false})") << false << true << false;
    // An operator's stop outranks the opt-out: it stops the car, makes the station managed again
    // and clears the opt-out.
    QTest::newRow("opted out: operator stop takes it back")
        << "optedOut" << "action_lounge_stop" << QByteArray("{}")
        << QByteArray(R"({"stopped":true,"stopReason":"operator","managed":true,"optedOut":false})")
        << true << false << true;
    // Only a JSON true marks a stop as automatic. The string "yes" counts as if the key were
    // absent, so a malformed request ends in a stopped car.
    QTest::newRow("non-bool auto is an operator stop")
        << "optedOut" << "action_lounge_stop" << QByteArray(R"({"auto":"yes"})")
        << QByteArray(R"({"stopped":true,"managed":true})") << true << false << true;
    // A second stop doesn't overwrite the first reason. As nothing changes, no state push comes
    // before the reply.
    QTest::newRow("watchdog stop keeps its reason")
        << "watchdogStopped" << "action_lounge_stop" << QByteArray("{}")
        << QByteArray(R"({"stopped":true,"stopReason":"connection_lost"})") << true << false << false;
    // Release ends the stop and clears its reason but doesn't hand the station back: it stays
    // managed.
    QTest::newRow("release ends the stop")
        << "stopped" << "action_lounge_release" << QByteArray("{}")
        << QByteArray(R"({"stopped":false,"stopReason":"","managed":true})") << true << false << true;
    QTest::newRow("check run starts a check")
        << "managed" << "action_lounge_check" << QByteArray(R"({"mode":"run"})")
        << QByteArray(R"({"check":{"state":"checking"}})") << true << false << true;
    // Modes are case-sensitive, and an unknown one means off. The check was off already, so there
    // is no push.
    QTest::newRow("check mode in capitals switches it off")
        << "managed" << "action_lounge_check" << QByteArray(R"({"mode":"RUN"})")
        << QByteArray(R"({"check":{"state":"off"}})") << true << false << false;
    QTest::newRow("check ready")
        << "managed" << "action_lounge_check" << QByteArray(R"({"mode":"ready"})")
        << QByteArray(R"({"check":{"state":"ready"}})") << true << false << true;
    // The station is taken over before the arming is judged, so the push of the managed state
    // comes ahead of the error. The 500 ms are within range; the car not being stopped is what
    // fails.
    QTest::newRow("arm at a station not stopped errs yet manages it")
        << "plain" << "action_lounge_arm_start" << QByteArray(R"({"inMs":500})")
        << QByteArray(R"({"event":"error","source":"action_lounge_arm_start",
                          "message":"Can't arm the start: the car must be stopped and inMs between 1 and 30000"})")
        << true << false << true;
    // Phase names are case-sensitive too. The refused race state still makes the plain station
    // managed, hence the push.
    QTest::newRow("race state with an unknown phase is not taken")
        << "plain" << "set_lounge_race_state" << QByteArray(R"({"phase":"Green"})")
        << QByteArray(R"({"taken":false})") << true << false << true;
    QTest::newRow("race state taken")
        << "managed" << "set_lounge_race_state" << QByteArray(R"({"phase":"green"})")
        << QByteArray(R"({"taken":true})") << true << false << false;
    QTest::newRow("helicopter: actions refused")
        << "helicopter" << "action_lounge_release" << QByteArray("{}")
        << QByteArray(R"({"event":"error","source":"action_lounge_release",
                          "message":"Race control is for RC cars; this station drives a helicopter"})")
        << false << false << false;
    QTest::newRow("helicopter: check refused")
        << "helicopter" << "action_lounge_check" << QByteArray(R"({"mode":"run"})")
        << QByteArray(R"({"event":"error","message":"Race control is for RC cars; this station drives a helicopter"})")
        << false << false << false;
    // For a helicopter, settings and actions part ways: a setting changes its value and is pushed,
    // but the station doesn't become managed.
    QTest::newRow("helicopter: a setting is carried out without managing")
        << "helicopter" << "set_lounge_reverse" << QByteArray(R"({"allowed":false})")
        << QByteArray(R"({"reverseAllowed":false,"managed":false,"supported":false,"vehicleType":"rc_helicopter"})")
        << false << false << true;
    // The race state is turned down through its own "taken" flag, not with the error that the
    // actions get.
    QTest::newRow("helicopter: race state not taken")
        << "helicopter" << "set_lounge_race_state" << QByteArray(R"({"phase":"green"})")
        << QByteArray(R"({"taken":false})") << false << false << false;
    // Leave is the one action here that a helicopter station obeys, so that a station already
    // managed can still be let go.
    QTest::newRow("helicopter: leave obeyed")
        << "helicopterManaged" << "action_lounge_leave" << QByteArray("{}")
        << QByteArray(R"({"managed":false,"pitLimiter":false})") << false << false << true;
}

void TstWsLoungeHandler::stationRules()
{
    QFETCH(QString, setup);
    QFETCH(QString, event);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, expected);
    QFETCH(bool, managed);
    QFETCH(bool, optedOut);
    QFETCH(bool, pushFirst);

    setUp(setup);
    // The mark is set after setUp() has flushed, so the events counted from here belong to this
    // request.
    const int mark = m_w->client.mark();
    const QJsonObject answer = ask(event, json(request));
    QVERIFY2(!answer.contains(sp::KeySuccess), "lounge replies carry no success flag");

    const QJsonObject want = json(expected);
    QString why;
    if (want.contains(sp::KeyEvent)) {
        QVERIFY2(contains(answer, want, &why), qPrintable(why));
    } else {
        QCOMPARE(answer.value(sp::KeyEvent).toString(), event);
        QVERIFY2(contains(answer.value(sp::KeyData).toObject(), want, &why), qPrintable(why));
    }

    const QStringList events = m_w->client.eventsSince(mark);
    const qsizetype replyAt = events.lastIndexOf(answer.value(sp::KeyEvent).toString());
    // Only what came before the reply counts. For the reverse lock the client sees the push and
    // then the reply, so the part before the reply holds a state push; one arriving later would
    // not satisfy the row.
    QCOMPARE(events.mid(0, replyAt).contains(QString(sp::EventLoungeState)), pushFirst);

    // Error replies carry no state, so the controller is the only place to see that a refused arm
    // request still made the station managed.
    QCOMPARE(controller()->loungeState().managed, managed);
    QCOMPARE(controller()->loungeState().optedOut, optedOut);
    QVERIFY(!controller()->raceHold()->isStartupTimeoutPending());
}

void TstWsLoungeHandler::heartbeatRestartsTheClockUnlessOptedOut_data()
{
    QTest::addColumn<bool>("optedOut");
    QTest::newRow("managed") << false;
    QTest::newRow("opted out") << true;
}

void TstWsLoungeHandler::heartbeatRestartsTheClockUnlessOptedOut()
{
    QFETCH(bool, optedOut);
    setUp(optedOut ? QStringLiteral("optedOut") : QStringLiteral("managed"));
    rigvane::RigvaneController *c = controller();
    // Set directly on the hold, because a watchdog request is ignored while the driver has opted
    // out.
    c->raceHold()->setWatchdog(true, 1000);
    m_w->rig.nowMs += 800;
    const QJsonObject answer = ask(sp::LoungeHeartbeat);
    QCOMPARE(answer.value(sp::KeyData).toObject(), QJsonObject({{"stopped", false}}));
    // The tick comes at 800 + 400 = 1200 ms. If the heartbeat counted, only 400 of the 1000 ms
    // have passed and the car drives on; if not, the full 1200 ms are over the limit and it stops.
    m_w->rig.nowMs += 400;
    c->raceHold()->onWatchdogTick();
    // Only a heartbeat that counted keeps the watchdog quiet 1200 ms after it was switched on.
    QCOMPARE(c->loungeState().stopped, optedOut);
}

void TstWsLoungeHandler::leavingEndsTheCheckBeforeTheStatePush_data()
{
    QTest::addColumn<bool>("byRaceControl");
    QTest::newRow("race control's leave") << true;
    QTest::newRow("the driver's leave at the station") << false;
}

void TstWsLoungeHandler::leavingEndsTheCheckBeforeTheStatePush()
{
    QFETCH(bool, byRaceControl);
    setUp(QStringLiteral("managed"));
    ask(sp::ActionLoungeCheck, {{"mode", "run"}});
    // Makes sure that a check is really running, or finding it off later would prove nothing.
    QVERIFY(controller()->isDriverCheckAsked());
    // Set after the check has started, so the push that reports it as running isn't among those
    // examined below.
    const int mark = m_w->client.mark();
    if (byRaceControl) {
        const QJsonObject answer = ask(sp::ActionLoungeLeave);
        QCOMPARE(answer.value(sp::KeyData)[sp::KeyCheck][QStringLiteral("state")].toString(),
                 QStringLiteral("off"));
    } else {
        // The driver's leave goes straight to the hold without a request, so there is no reply to
        // wait for and the flush has to bring the pushes in.
        controller()->raceHold()->leave(true);
        m_w->flush();
    }
    const QList<QJsonObject> pushed = m_w->pushes(sp::EventLoungeState, mark);
    QVERIFY(!pushed.isEmpty());
    // Each push is examined, not just the last: one that reported the leave with the check still
    // running would mean the two happened in the wrong order.
    for (const QJsonObject &state : pushed)
        QCOMPARE(state.value(sp::KeyCheck)[QStringLiteral("state")].toString(), QStringLiteral("off"));
    QCOMPARE(pushed.last().value(sp::KeyManaged).toBool(), false);
    QVERIFY(!controller()->isDriverCheckAsked());
}

void TstWsLoungeHandler::liveObjectEveryHundredMs()
{
    auto *timer = handler()->findChild<QTimer *>(QStringLiteral("loungeLiveTimer"));
    QVERIFY(timer && timer->isActive());
    QCOMPARE(timer->interval(), 100);

    // Nothing is built while nobody subscribed to it; the timer keeps its rhythm.
    QSignalSpy spy(handler(), &rigvane::WsHandler::pushEvent);
    // 250 ms leave room for two intervals of the 100 ms timer. Other events may be emitted in that
    // time; only the live one must be absent.
    QTest::qWait(250);
    for (const QList<QVariant> &push : std::as_const(spy))
        QVERIFY(push.at(0).toString() != QString(sp::EventLoungeLive));
    QVERIFY(timer->isActive());

    int mark = m_w->client.mark();
    QVERIFY(m_w->client.subscribe({sp::EventLoungeLive}));
    QTRY_VERIFY_WITH_TIMEOUT(!m_w->pushes(sp::EventLoungeLive, mark).isEmpty(), 1000);
    QCOMPARE(m_w->pushes(sp::EventLoungeLive, mark).first().value(sp::KeyLinkQuality).toInt(), -1);

    rigvane::LinkStatistics stats;
    stats.linkQuality = 87;
    stats.uplinkRssi1 = -60;
    // The statistics are fed straight into the telemetry state, so no radio link is needed.
    controller()->telemetryState()->onLinkStatisticsReceived(stats);
    mark = m_w->client.mark();
    // A push built before the new statistics may still be on its way when the mark is set. Waiting
    // for two and reading the last one avoids judging that older push.
    QTRY_VERIFY_WITH_TIMEOUT(m_w->pushes(sp::EventLoungeLive, mark).size() >= 2, 1000);
    const QJsonObject live = m_w->pushes(sp::EventLoungeLive, mark).last();
    QCOMPARE(live.value(sp::KeyLinkQuality).toInt(), 87);
    // Pins the size of the live object, so adding or dropping a key has to be matched here.
    QCOMPARE(live.size(), 11);
    QCOMPARE(live.value(sp::KeyGear).toInt(), 0);
    QCOMPARE(live.value(sp::KeyRunning).toBool(), false);
}

// Both ends of the range are tested from either side: 0 and 30001 fail, 1 and 30000 pass. The row
// without a stop uses a valid 1000 ms, so that only the missing stop can be the reason for its
// refusal.
void TstWsLoungeHandler::armLimits_data()
{
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<int>("inMs");
    QTest::addColumn<bool>("armed");
    QTest::newRow("0 refused") << true << 0 << false;
    QTest::newRow("30001 refused") << true << 30001 << false;
    QTest::newRow("not stopped refused") << false << 1000 << false;
    QTest::newRow("1 armed") << true << 1 << true;
    QTest::newRow("30000 armed") << true << 30000 << true;
}

void TstWsLoungeHandler::armLimits()
{
    QFETCH(bool, stopped);
    QFETCH(int, inMs);
    QFETCH(bool, armed);
    if (stopped)
        ask(sp::ActionLoungeStop);
    const QJsonObject answer = ask(sp::ActionLoungeArmStart, {{"inMs", inMs}});
    if (!armed) {
        QCOMPARE(answer.value(sp::KeyEvent).toString(), QString(sp::Error));
        QCOMPARE(answer.value(sp::KeyMessage).toString(), QString(sp::ArmRefusal));
        QVERIFY(!handler()->raceData()->isArmed());
        return;
    }
    const QJsonObject state = answer.value(sp::KeyData).toObject();
    QCOMPARE(state.value(sp::KeyArmed).toBool(), true);
    // The stepped clock stands still between request and reply, so the full delay is reported back
    // exactly.
    QCOMPARE(state.value(sp::KeyArmedInMs).toInt(), inMs);
    m_w->rig.nowMs += 10;
    // After 10 ms, 30000 leaves 29990, while 1 would give -9 and is held at 0. No event loop runs
    // between these two lines, so the tick timer can't release the car first.
    QCOMPARE(handler()->raceData()->remainingMs(), std::max(0, inMs - 10));
}

void TstWsLoungeHandler::armedStartReleasesOnTime()
{
    // The release runs on a precise 20 ms tick; on the stepped clock it comes on the first tick
    // at or after the delay, never before (how late a loaded machine runs the tick is no
    // property of the code).
    rigvane::LoungeRaceData *armed = handler()->raceData();
    ask(sp::ActionLoungeStop);
    // 1210 is deliberately not a multiple of the 20 ms tick: at 1200 the start isn't due yet, and
    // 1220 is the first tick past it.
    ask(sp::ActionLoungeArmStart, {{"inMs", 1210}});
    auto *tick = armed->findChild<QTimer *>(QStringLiteral("armTickTimer"));
    QVERIFY(tick);
    QVERIFY(tick->isActive());
    QCOMPARE(tick->interval(), rigvane::LoungeRaceData::ArmTickMs);
    QCOMPARE(tick->timerType(), Qt::PreciseTimer);
    const qint64 armedAt = m_w->rig.nowMs;
    // The 2000 ms bound ends the loop if the release never comes; the exact time is checked after
    // it.
    while (armed->isArmed() && m_w->rig.nowMs - armedAt < 2000) {
        m_w->rig.nowMs += rigvane::LoungeRaceData::ArmTickMs;
        // Heartbeats go out at 500 and 1000 ms, so lost contact plays no part in this case. The
        // real timer may tick while the reply is awaited, but it reads the same stepped clock and
        // finds nothing due.
        if ((m_w->rig.nowMs - armedAt) % 500 == 0)
            ask(sp::LoungeHeartbeat);
        armed->onArmTick();
        // Compared after each tick: the car must be let go in the very tick that ends the arming,
        // neither earlier nor later.
        QCOMPARE(controller()->loungeState().stopped, armed->isArmed());
    }
    QCOMPARE(m_w->rig.nowMs - armedAt, 1220);
    QVERIFY(!controller()->loungeState().stopped);
    QVERIFY(!tick->isActive());
}

void TstWsLoungeHandler::armedStartNeedsRaceControl_data()
{
    QTest::addColumn<bool>("heartbeats");
    QTest::newRow("heartbeats every 500 ms release the car") << true;
    QTest::newRow("silence drops the start") << false;
}

void TstWsLoungeHandler::armedStartNeedsRaceControl()
{
    QFETCH(bool, heartbeats);
    rigvane::LoungeRaceData *armed = handler()->raceData();
    ask(sp::ActionLoungeStop);
    ask(sp::ActionLoungeArmStart, {{"inMs", 3000}});
    QVERIFY(armed->isArmed());
    const qint64 armedAt = m_w->rig.nowMs;
    // The loop covers exactly the armed delay in tick-sized steps, so with heartbeats the last
    // pass, at 3000 ms, is the one that releases the car.
    for (int ms = 20; ms <= 3000; ms += 20) {
        m_w->rig.nowMs += 20;
        if (heartbeats && ms % 500 == 0)
            ask(sp::LoungeHeartbeat);
        armed->onArmTick();
        // The limit itself still counts as contact, which makes the next tick, at 1520 ms, the
        // first to drop the start.
        if (!heartbeats && ms == 1500)
            QVERIFY2(armed->isArmed(), "1500 ms of silence are still race control");
        if (!armed->isArmed())
            break;
    }
    QVERIFY(!armed->isArmed());
    // Either way the start is no longer armed, so the stop tells the two apart: a start carried
    // out frees the car, while a dropped one leaves it stopped.
    QCOMPARE(controller()->loungeState().stopped, !heartbeats);
    if (!heartbeats)
        QCOMPARE(m_w->rig.nowMs - armedAt, 1520);
}

void TstWsLoungeHandler::releaseOrLeaveWhileArmedDropsTheStart_data()
{
    QTest::addColumn<QString>("event");
    QTest::newRow("release") << QString(sp::ActionLoungeRelease);
    QTest::newRow("leave") << QString(sp::ActionLoungeLeave);
    QTest::newRow("stop") << QString(sp::ActionLoungeStop);
}

void TstWsLoungeHandler::releaseOrLeaveWhileArmedDropsTheStart()
{
    QFETCH(QString, event);
    ask(sp::ActionLoungeStop);
    ask(sp::ActionLoungeArmStart, {{"inMs", 5000}});
    // The spy is attached after arming, so it counts only the change that drops the start, and
    // that must be signalled exactly once.
    QSignalSpy dropped(handler()->raceData(), &rigvane::LoungeRaceData::armedChanged);
    const int mark = m_w->client.mark();
    const QJsonObject state = ask(event).value(sp::KeyData).toObject();
    QCOMPARE(dropped.count(), 1);
    QCOMPARE(state.value(sp::KeyArmed).toBool(), false);
    QCOMPARE(state.value(sp::KeyArmedInMs).toInt(), -1);
    // For the "stop" row the car is stopped already, so the dropped start is what makes the state
    // worth a push. The check for an empty list also guards the last() below.
    QVERIFY(!m_w->pushes(sp::EventLoungeState, mark).isEmpty());
    QCOMPARE(m_w->pushes(sp::EventLoungeState, mark).last().value(sp::KeyArmed).toBool(), false);
}

CADREL_TEST_MAIN(TstWsLoungeHandler)
#include "tst_wsloungehandler.moc"
