/*
 * Runs RaceControl against scripted stations on loopback addresses and checks both ends: the
 * states, links and signals it shows, and the frames and closes each station received.
 * startStations() comes before the RaceControl is constructed, because the constructor reads the
 * station list from the settings; goOnline() then activates it, opens the links and waits.
 * Replies, errors and delays are set on a station before the step that asks for them. Tests of the
 * stored data alone use a RaceControl with no station behind it and open no link.
 */
#include "race/control/racecontrol.h"
#include "race/control/racestationlink.h"
#include "race/stationprotocol.h"

#include "scriptedstation.h"
#include "testmain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>

#include <memory>
#include <vector>

using cadreltest::ScriptedStation;
using rigvane::RaceControl;
using rigvane::RaceStation;

namespace sp = rigvane::stationprotocol;

// Lets the enum be a column type of a test table. The macro has to stand outside any namespace and
// before the first use.
Q_DECLARE_METATYPE(rigvane::RaceStation::State)

namespace {

// Builds the state a station answers or pushes. The device id names the transmitter, and supported
// = false makes it a helicopter station, which race control shows but does not steer. The live
// part reports a running car in either case.
QJsonObject carState(const QString &deviceId, bool supported = true)
{
    return {{QString(sp::KeyDeviceId), deviceId},
            {QString(sp::KeySupported), supported},
            {QString(sp::KeyStopped), false},
            {QString(sp::KeyLive), QJsonObject {{QString(sp::KeyRunning), true}}}};
}

// The ids in the stored list and the ids the tests ask for both come from here, so they cannot
// drift apart.
QString stationId(int index)
{
    return QStringLiteral("5a7e000%1").arg(index);
}

// The events a station received, pings left out.
QStringList eventsOf(const ScriptedStation &station)
{
    // A ping between two events would break the exact lists the tests compare.
    QStringList events = station.receivedEvents();
    events.removeAll(QString(sp::Ping));
    return events;
}

// Returns whole frames in the order of arrival, so a test can check the data and also whether a
// frame has any "data" at all.
QList<QJsonObject> framesOf(const ScriptedStation &station, const QString &event)
{
    QList<QJsonObject> frames;
    for (const ScriptedStation::Received &r : station.received()) {
        if (r.object.value(sp::KeyEvent).toString() == event)
            frames << r.object;
    }
    return frames;
}

} // namespace

class TstRaceControl : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void load_data();
    void load();
    void settingsRoundTrip_everyStationIncludedAfterRestart();
    void setDriver_trimsAndSignalsOnlyARealChange();
    void activeBeforeFirstShow_opensNothingUntilTheShow();
    void openedLink_subscribesAsksStateAndSetsTheWatchdogOfCarsOnly();
    void otherTransmitter_isWrongCarUntilTheFirstComesBack();
    void failedFirstState_data();
    void failedFirstState();
    void closedLink_isNoSignalWithTheLastStateKept();
    void commandSome_callsBackOnceAfterTheLastAnswer();
    void commandSome_withoutTargets_callsBackBeforeReturning();
    void refusedCommandAndRequest_failBeforeReturning();
    void heartbeat_onlyWithSafetyLinkOrCountdownWhileActive();
    void safetyLinkOn_startsHeartbeatAndTellsOnlineCars();
    void excludeAndIncludeWithin400Ms_keepsTheLink();
    void excludedStation_linkClosesAfter400Ms();
    void deactivating_releasesEveryLinkedStation();
    void removeStation_sendsLeaveBeforeClosing();
    void shutdown_switchesWatchdogsOffBeforeClosingWithoutRelease();
    void hasLocalIncludedStation_followsTheIncludedHosts();

private:
    // Stations on 127.0.0.2, .3, ... stored as race control's list, each answering
    // "get_lounge_state" with a car of its own transmitter.
    void startStations(int count);
    void store(const QJsonArray &stations);
    // Race control active with its links open and every station online.
    bool goOnline();
    ScriptedStation &station(int index) { return *m_stations.at(size_t(index)); }

    std::vector<std::unique_ptr<ScriptedStation>> m_stations;
    std::unique_ptr<RaceControl> m_control;
};

void TstRaceControl::init()
{
    cadreltest::failOnUnexpectedWarnings();
    QSettings().clear();
}

void TstRaceControl::cleanup()
{
    // The control goes first, while its stations still exist. The other way round it would see its
    // links drop.
    m_control.reset();
    m_stations.clear();
    QSettings().clear();
}

void TstRaceControl::store(const QJsonArray &stations)
{
    QSettings().setValue(QStringLiteral("raceControl/stations"), QJsonDocument(stations).toJson(QJsonDocument::Compact));
}

// The stored list is written last, when each station listens and its port is known. Construct the
// RaceControl after this call, or it starts without stations.
void TstRaceControl::startStations(int count)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        auto station = std::make_unique<ScriptedStation>();
        // Each station has a loopback address of its own: index 0 gets the one ending in 2, index
        // 1 the one ending in 3.
        const QString host = QStringLiteral("127.0.0.%1").arg(i + 2);
        QVERIFY(station->listen(QHostAddress(host)));
        // This answers the first question a new link asks. A test that wants another first state
        // replaces it before goOnline().
        station->setReply(QString(sp::GetLoungeState), carState(QStringLiteral("TX%1").arg(i)));
        // The device id is left empty, so the station takes over the transmitter of its first
        // state.
        list.append(QJsonObject {{"id", stationId(i)}, {"name", QStringLiteral("Bay %1").arg(i)},
                                 {"host", host}, {"port", station->port()}, {"deviceId", ""}});
        // After the move the local pointer is empty, so the port has to be read before.
        m_stations.push_back(std::move(station));
    }
    store(list);
}

// Both calls are needed: being active opens no link before the first show. Each station gets up to
// 5 s, and the first one that stays offline ends the wait with false.
bool TstRaceControl::goOnline()
{
    m_control->setActive(true);
    m_control->openLinksOnFirstShow();
    for (size_t i = 0; i < m_stations.size(); ++i) {
        const QString id = stationId(int(i));
        // The station is looked up again at each poll, so no pointer is held while the event loop
        // runs.
        if (!QTest::qWaitFor([&] { return m_control->station(id)->state == RaceStation::Online; }, 5000))
            return false;
    }
    return true;
}

void TstRaceControl::load_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<int>("firstPort");

    QTest::newRow("two records") << QByteArray(R"([{"id":"a1","name":"A","host":"10.0.0.2","port":5000},{"id":"b2","host":"10.0.0.3"}])")
                                 << QStringList {"a1", "b2"} << 5000;
    QTest::newRow("port missing is 12345") << QByteArray(R"([{"id":"a1","host":"h"}])") << QStringList {"a1"} << 12345;
    // Of five entries one is left: the others lack an id, have an empty host, or are no objects.
    QTest::newRow("no id or no host dropped")
        << QByteArray(R"([{"host":"h"},{"id":"x","host":""},7,"text",{"id":"ok","host":"h"}])") << QStringList {"ok"} << 12345;
    // The first record wins, which the port 1 shows.
    QTest::newRow("second record of one id dropped")
        << QByteArray(R"([{"id":"a1","host":"h","port":1},{"id":"a1","host":"g","port":2}])") << QStringList {"a1"} << 1;
    // With no station loaded the port is not compared; 0 is a filler.
    QTest::newRow("not json") << QByteArray("[{oops") << QStringList() << 0;
    QTest::newRow("object, not a list") << QByteArray(R"({"id":"a1","host":"h"})") << QStringList() << 0;
}

void TstRaceControl::load()
{
    QFETCH(QByteArray, stored);
    QFETCH(QStringList, ids);
    QFETCH(int, firstPort);
    QSettings settings;
    settings.setValue(QStringLiteral("raceControl/stations"), stored);
    // Stored in each row: an unreadable driver list must give no drivers and must not disturb the
    // loading of the stations.
    settings.setValue(QStringLiteral("raceControl/drivers"), QByteArray("not json"));

    RaceControl control;
    QStringList loaded;
    for (const RaceStation &s : control.stations()) {
        loaded << s.id;
        // Connecting is the state from the start, although no link has been opened yet.
        QCOMPARE(s.state, RaceStation::Connecting);
    }
    QCOMPARE(loaded, ids);
    QCOMPARE(control.included(), ids);
    QVERIFY(control.drivers().isEmpty());
    if (!ids.isEmpty())
        QCOMPARE(control.stations().first().port, firstPort);
    QVERIFY(control.links().isEmpty());
}

void TstRaceControl::settingsRoundTrip_everyStationIncludedAfterRestart()
{
    store(QJsonArray {QJsonObject {{"id", "a1"}, {"name", "A"}, {"host", "10.0.0.2"}, {"port", 5000}, {"deviceId", "TXA"}},
                      QJsonObject {{"id", "b2"}, {"name", "B"}, {"host", "10.0.0.3"}, {"port", 12345}}});
    {
        // The inner scope destroys this control, so the one below knows just what reached the
        // settings.
        RaceControl control;
        QCOMPARE(control.watchdogTimeoutMs(), 2000);
        QVERIFY(!control.isActive());
        control.renameStation(QStringLiteral("b2"), QStringLiteral("  Pit lane  "));
        control.setDriver(QStringLiteral("a1"), QStringLiteral("Mara"));
        control.setWatchdog(true, 3500);
        // The choice of stations is not stored. After the restart both are included again.
        control.clearIncluded();
        QVERIFY(control.included().isEmpty());
        control.setActive(true);
    }
    const QJsonArray saved = QJsonDocument::fromJson(QSettings().value("raceControl/stations").toByteArray()).array();
    QCOMPARE(saved.size(), 2);
    // Renaming b2 must leave the record of a1 as it was, device id included.
    QCOMPARE(saved.at(0).toObject(), (QJsonObject {{"id", "a1"}, {"name", "A"}, {"host", "10.0.0.2"}, {"port", 5000}, {"deviceId", "TXA"}}));

    RaceControl restarted;
    QCOMPARE(restarted.included(), QStringList({"a1", "b2"}));
    QCOMPARE(restarted.station("b2")->name, QStringLiteral("Pit lane"));
    QCOMPARE(restarted.station("a1")->deviceId, QStringLiteral("TXA"));
    QCOMPARE(restarted.driverName("a1"), QStringLiteral("Mara"));
    QVERIFY(restarted.watchdog());
    QCOMPARE(restarted.watchdogTimeoutMs(), 3500);
    QVERIFY(restarted.isActive());
    // Active and with the safety link: the heartbeat runs from the start, yet nothing is linked.
    QVERIFY(restarted.heartbeatTimer()->isActive());
    QVERIFY(restarted.links().isEmpty());
}

void TstRaceControl::setDriver_trimsAndSignalsOnlyARealChange()
{
    store(QJsonArray {QJsonObject {{"id", "a1"}, {"host", "10.0.0.2"}}});
    RaceControl control;
    QSignalSpy drivers(&control, &RaceControl::driverChanged);
    QSignalSpy stations(&control, &RaceControl::stationsChanged);

    control.setDriver(QStringLiteral("a1"), QStringLiteral("  Jo  "));
    QCOMPARE(control.driverName("a1"), QStringLiteral("Jo"));
    QCOMPARE(drivers.size(), 1);
    // Trimmed, this is the stored name again, so driverChanged stays silent.
    control.setDriver(QStringLiteral("a1"), QStringLiteral("Jo "));
    QCOMPARE(drivers.size(), 1);
    // Two calls have led to two stationsChanged by now, but to one driverChanged.
    QCOMPARE(stations.size(), 2);
    // A name of blanks is empty after trimming and removes the entry; the settings then hold an
    // empty object.
    control.setDriver(QStringLiteral("a1"), QStringLiteral("   "));
    QVERIFY(!control.drivers().contains("a1"));
    QCOMPARE(drivers.size(), 2);
    QCOMPARE(QSettings().value("raceControl/drivers").toByteArray(), QByteArray("{}"));
}

void TstRaceControl::activeBeforeFirstShow_opensNothingUntilTheShow()
{
    startStations(2);
    m_control = std::make_unique<RaceControl>();
    m_control->setActive(true);
    QVERIFY(m_control->links().isEmpty());
    QCOMPARE(m_control->station(stationId(0))->state, RaceStation::Connecting);

    m_control->openLinksOnFirstShow();
    // The links exist as soon as the call returns. Going online takes longer, as each station has
    // to answer first.
    QCOMPARE(m_control->links().size(), 2);
    QTRY_COMPARE(m_control->station(stationId(1))->state, RaceStation::Online);
    QTRY_COMPARE(m_control->station(stationId(0))->state, RaceStation::Online);

    // A later show opens nothing more.
    m_control->openLinksOnFirstShow();
    QCOMPARE(m_control->links().size(), 2);
    // Counted at the station, this also rules out a second connection that the link map would not
    // show.
    QCOMPARE(station(0).clientCount(), 1);
}

void TstRaceControl::openedLink_subscribesAsksStateAndSetsTheWatchdogOfCarsOnly()
{
    startStations(2);
    station(1).setReply(QString(sp::GetLoungeState), carState(QStringLiteral("TXH"), false));
    // This reply carries no live part; the check on live below relies on that.
    station(0).setReply(QString(sp::SetLoungeWatchdog), {{QString(sp::KeyDeviceId), "TX0"}, {QString(sp::KeySupported), true}, {QString(sp::KeyWatchdog), true}});
    m_control = std::make_unique<RaceControl>();
    // Set before any link exists, so it reaches the station as part of opening the link.
    m_control->setWatchdog(true, 1500);
    QVERIFY(goOnline());

    // The order matters: the state's answer tells whether the station is a car, and just then can
    // the watchdog follow.
    QTRY_COMPARE(eventsOf(station(0)), QStringList({"action_subscribe", "get_lounge_state", "set_lounge_watchdog"}));
    QCOMPARE(framesOf(station(0), sp::ActionSubscribe).first().value("data").toObject(),
             (QJsonObject {{"events", QJsonArray {"event_lounge_live", "event_lounge_state"}}}));
    // A request without parameters leaves out the key instead of sending an empty object.
    QCOMPARE(framesOf(station(0), sp::GetLoungeState).first().contains("data"), false);
    QCOMPARE(framesOf(station(0), sp::SetLoungeWatchdog).first().value("data").toObject(),
             (QJsonObject {{"enabled", true}, {"timeoutMs", 1500}}));
    // The watchdog's reply is the station's new lounge state.
    QTRY_VERIFY(m_control->station(stationId(0))->loungeState.value(sp::KeyWatchdog).toBool());
    // The watchdog's reply had no live part, so the live data of the first state is still there.
    QCOMPARE(m_control->station(stationId(0))->live, (QJsonObject {{"running", true}}));
    QVERIFY(m_control->station(stationId(0))->seen);

    // A helicopter station is online but gets no watchdog.
    QCOMPARE(eventsOf(station(1)), QStringList({"action_subscribe", "get_lounge_state"}));
    QVERIFY(!rigvane::stationSupported(*m_control->station(stationId(1))));
}

void TstRaceControl::otherTransmitter_isWrongCarUntilTheFirstComesBack()
{
    startStations(1);
    station(0).setReply(QString(sp::ActionLoungeStop), carState(QStringLiteral("TX0")));
    m_control = std::make_unique<RaceControl>();
    QVERIFY(goOnline());
    const QString id = stationId(0);
    // The stored device id was empty, so the first transmitter seen becomes the station's own and
    // is saved.
    QCOMPARE(m_control->station(id)->deviceId, QStringLiteral("TX0"));
    const QJsonArray saved = QJsonDocument::fromJson(QSettings().value("raceControl/stations").toByteArray()).array();
    QCOMPARE(saved.at(0).toObject().value("deviceId").toString(), QStringLiteral("TX0"));

    station(0).pushState(carState(QStringLiteral("TX9")));
    // TX9 is not the known TX0. The station keeps TX0, or the foreign transmitter would count as
    // the right one from then on.
    QTRY_COMPARE(m_control->station(id)->state, RaceStation::WrongCar);
    QCOMPARE(m_control->station(id)->deviceId, QStringLiteral("TX0"));
    int calls = 0;
    // A success adds 100 and a failure 1, so a sum of 1 means exactly one call, and that one
    // failed. It is read right away: the refusal comes before command() returns.
    m_control->command(id, QString(sp::ActionLoungeStop), {}, [&calls](bool ok) { calls += ok ? 100 : 1; });
    QCOMPARE(calls, 1);
    m_control->sendHeartbeats();

    // An empty id does not count as another transmitter, so the station is online again.
    station(0).pushState(carState(QString()));
    QTRY_COMPARE(m_control->station(id)->state, RaceStation::Online);
    m_control->sendHeartbeats();
    m_control->command(id, QString(sp::ActionLoungeStop), {}, {});
    // Frames arrive in order: once the stop is in, so is anything sent to the wrong car.
    QTRY_COMPARE(framesOf(station(0), sp::ActionLoungeStop).size(), 1);
    // sendHeartbeats() ran twice, but the beat for the wrong car was not sent. No safety link or
    // countdown is on, so the timer adds none.
    QCOMPARE(framesOf(station(0), sp::LoungeHeartbeat).size(), 1);

    station(0).pushState(carState(QStringLiteral("TX9")));
    QTRY_COMPARE(m_control->station(id)->state, RaceStation::WrongCar);
    station(0).pushState(carState(QStringLiteral("TX0")));
    QTRY_COMPARE(m_control->station(id)->state, RaceStation::Online);
    QCOMPARE(m_control->station(id)->deviceId, QStringLiteral("TX0"));
}

void TstRaceControl::failedFirstState_data()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<rigvane::RaceStation::State>("state");
    // The text has to begin with "Unknown event" in just this letter case; an event name after it
    // is optional. A station that does not know the question needs newer firmware, while other
    // errors mean no signal.
    QTest::newRow("unknown event") << "Unknown event: get_lounge_state" << RaceStation::UpdateFirmware;
    QTest::newRow("unknown event, no name") << "Unknown event" << RaceStation::UpdateFirmware;
    QTest::newRow("other letter case") << "unknown event: get_lounge_state" << RaceStation::NoSignal;
    QTest::newRow("another error") << "Busy" << RaceStation::NoSignal;
}

void TstRaceControl::failedFirstState()
{
    QFETCH(QString, error);
    QFETCH(rigvane::RaceStation::State, state);
    startStations(1);
    station(0).setError(QString(sp::GetLoungeState), error);
    m_control = std::make_unique<RaceControl>();
    QSignalSpy changed(m_control.get(), &RaceControl::stationChanged);
    // goOnline() would be no use here: the station never gets online.
    m_control->setActive(true);
    m_control->openLinksOnFirstShow();
    QTRY_COMPARE(m_control->station(stationId(0))->state, state);
    QCOMPARE(changed.last().at(0).toString(), stationId(0));
    // An error is no state, so the station still counts as never seen.
    QVERIFY(!m_control->station(stationId(0))->seen);
}

void TstRaceControl::closedLink_isNoSignalWithTheLastStateKept()
{
    startStations(1);
    m_control = std::make_unique<RaceControl>();
    QVERIFY(goOnline());
    station(0).dropClients();
    QTRY_COMPARE(m_control->station(stationId(0))->state, RaceStation::NoSignal);
    // The live data goes with the link, while the last lounge state stays. Excluding a station, by
    // contrast, empties the lounge state as well.
    QVERIFY(m_control->station(stationId(0))->live.isEmpty());
    QCOMPARE(m_control->station(stationId(0))->loungeState.value(sp::KeyDeviceId).toString(), QStringLiteral("TX0"));
    // The link stays in the map after the drop; exclusion and removal take it out.
    QVERIFY(m_control->links().contains(stationId(0)));
}

void TstRaceControl::commandSome_callsBackOnceAfterTheLastAnswer()
{
    startStations(3);
    QJsonObject stopped = carState(QStringLiteral("TX0"));
    stopped.insert(QString(sp::KeyStopped), true);
    station(0).setReply(QString(sp::ActionLoungeStop), stopped);
    station(1).setError(QString(sp::ActionLoungeStop), QStringLiteral("Refused"));
    stopped.insert(QString(sp::KeyDeviceId), "TX2");
    station(2).setReply(QString(sp::ActionLoungeStop), stopped);
    // The slow station is named first below, so the last answer does not come from the last
    // target.
    station(2).setDelay(QString(sp::ActionLoungeStop), 300);
    m_control = std::make_unique<RaceControl>();
    QVERIFY(goOnline());

    QList<QPair<int, int>> calls;
    QList<bool> stoppedAtCallback;
    // The unknown id is left out of the total: three commands go out, station 1 refuses, and the
    // callback gets (3, 2).
    m_control->commandSome({stationId(2), stationId(0), stationId(1), QStringLiteral("gone")},
                           QString(sp::ActionLoungeStop), {},
                           [&](int total, int succeeded) {
                               calls.append({total, succeeded});
                               for (int i = 0; i < 3; ++i)
                                   stoppedAtCallback << rigvane::stationStopped(*m_control->station(stationId(i)));
                           });
    // With links to ask, nothing is reported before the call returns.
    QVERIFY(calls.isEmpty());
    QTRY_COMPARE(calls.size(), 1);
    QCOMPARE(calls.first(), qMakePair(3, 2));
    // The slow station's answer had been applied when the callback ran.
    QCOMPARE(stoppedAtCallback, QList<bool>({true, false, true}));
    // Leaves time for a second callback, which must not come.
    QTest::qWait(100);
    QCOMPARE(calls.size(), 1);
}

void TstRaceControl::commandSome_withoutTargets_callsBackBeforeReturning()
{
    startStations(2);
    m_control = std::make_unique<RaceControl>();
    QList<QPair<int, int>> calls;
    const auto record = [&calls](int total, int succeeded) { calls.append({total, succeeded}); };

    // Known but not linked.
    m_control->commandSome({stationId(0), stationId(1)}, QString(sp::ActionLoungeStop), {}, record);
    // No event loop has run, so the callback came from inside the call. Stations without a link
    // are not counted as failures; they are missing from the total.
    QCOMPARE(calls, (QList<QPair<int, int>> {{0, 0}}));

    // Online but excluded, and an unknown id.
    QVERIFY(goOnline());
    // The link of an excluded station stays open for a moment longer, so an open link alone does
    // not make it a target.
    m_control->setIncluded(stationId(1), false);
    m_control->commandSome({stationId(1), QStringLiteral("nobody")}, QString(sp::ActionLoungeStop), {}, record);
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls.last(), qMakePair(0, 0));
}

void TstRaceControl::refusedCommandAndRequest_failBeforeReturning()
{
    startStations(1);
    station(0).setReply(QStringLiteral("get_wheel_ffb"), {{"strength", 40}});
    m_control = std::make_unique<RaceControl>();
    int commandCalls = 0;
    int requestCalls = 0;
    m_control->command(stationId(0), QString(sp::ActionLoungeStop), {}, [&](bool ok) { commandCalls += ok ? 100 : 1; });
    // A failed request must hand over an empty object; data in it would add 100 like a success.
    m_control->request(QStringLiteral("nobody"), QStringLiteral("get_wheel_ffb"), {},
                       [&](bool ok, const QJsonObject &data) { requestCalls += (ok || !data.isEmpty()) ? 100 : 1; });
    QCOMPARE(commandCalls, 1);
    QCOMPARE(requestCalls, 1);
    // Even a refused command must cope with an empty callback.
    m_control->command(stationId(0), QString(sp::ActionLoungeStop), {}, {});

    // Online, a request hands its reply over without taking it as the lounge state.
    QVERIFY(goOnline());
    QJsonObject reply;
    m_control->request(stationId(0), QStringLiteral("get_wheel_ffb"), {}, [&](bool ok, const QJsonObject &data) {
        if (ok)
            reply = data;
    });
    QTRY_COMPARE(reply, (QJsonObject {{"strength", 40}}));
    // The device id is still there, so the reply did not replace the lounge state. The reply to a
    // command or to the watchdog does replace it.
    QCOMPARE(m_control->station(stationId(0))->loungeState.value(sp::KeyDeviceId).toString(), QStringLiteral("TX0"));
}

void TstRaceControl::heartbeat_onlyWithSafetyLinkOrCountdownWhileActive()
{
    startStations(1);
    m_control = std::make_unique<RaceControl>();
    QTimer *timer = m_control->heartbeatTimer();
    QCOMPARE(timer->interval(), 500);
    // Asked for but not active: the timer must stay still. After goOnline() the opposite is
    // checked, active with nobody asking.
    m_control->setHeartbeatWanted(true);
    QVERIFY(!timer->isActive());
    m_control->setHeartbeatWanted(false);
    QVERIFY(goOnline());
    QVERIFY(!timer->isActive());

    // A countdown alone starts the heartbeat; the timer beats at the stations.
    m_control->setHeartbeatWanted(true);
    QVERIFY(timer->isActive());
    // Two beats at 500 ms take about a second; the longer limit leaves room for a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(framesOf(station(0), sp::LoungeHeartbeat).size() >= 2, 3000);
    QVERIFY(!framesOf(station(0), sp::LoungeHeartbeat).first().contains("data"));
    m_control->setHeartbeatWanted(false);
    QVERIFY(!timer->isActive());

    m_control->setHeartbeatWanted(true);
    // The heartbeat is still wanted here, but being inactive outweighs it.
    m_control->setActive(false);
    QVERIFY(!timer->isActive());
}

void TstRaceControl::safetyLinkOn_startsHeartbeatAndTellsOnlineCars()
{
    startStations(3);
    station(1).setReply(QString(sp::GetLoungeState), carState(QStringLiteral("TXH"), false));
    m_control = std::make_unique<RaceControl>();
    QVERIFY(goOnline());
    // Now there is one station of each sort: 0 an included car, 1 a helicopter, 2 an excluded car.
    m_control->setIncluded(stationId(2), false);
    QVERIFY(!m_control->heartbeatTimer()->isActive());

    // Already online stations are told at once; they do not have to reconnect to get the new
    // setting.
    m_control->setWatchdog(true, 1200);
    QVERIFY(m_control->heartbeatTimer()->isActive());
    QTRY_COMPARE(framesOf(station(0), sp::SetLoungeWatchdog).size(), 1);
    QCOMPARE(framesOf(station(0), sp::SetLoungeWatchdog).first().value("data").toObject(),
             (QJsonObject {{"enabled", true}, {"timeoutMs", 1200}}));
    // Called by hand, so the test does not depend on the next tick of the timer.
    m_control->sendHeartbeats();
    QTRY_VERIFY(!framesOf(station(0), sp::LoungeHeartbeat).isEmpty());
    // Neither the helicopter nor the excluded station hears it.
    QVERIFY(framesOf(station(1), sp::SetLoungeWatchdog).isEmpty());
    QVERIFY(framesOf(station(1), sp::LoungeHeartbeat).isEmpty());
    QVERIFY(framesOf(station(2), sp::SetLoungeWatchdog).isEmpty());

    // Switching off is sent too and still carries the timeout, unlike the frame that shutdown()
    // sends.
    m_control->setWatchdog(false, 1200);
    QVERIFY(!m_control->heartbeatTimer()->isActive());
    QTRY_COMPARE(framesOf(station(0), sp::SetLoungeWatchdog).size(), 2);
    QCOMPARE(framesOf(station(0), sp::SetLoungeWatchdog).last().value("data").toObject(),
             (QJsonObject {{"enabled", false}, {"timeoutMs", 1200}}));
}

void TstRaceControl::excludeAndIncludeWithin400Ms_keepsTheLink()
{
    startStations(1);
    m_control = std::make_unique<RaceControl>();
    QVERIFY(goOnline());
    const QString id = stationId(0);
    // The pointer is kept to show later that it is the same link and not a new one under the same
    // id.
    rigvane::RaceStationLink *link = m_control->links().value(id);

    m_control->setIncluded(id, false);
    // Exclusion takes effect at once on the shown state, even though the link is still open.
    QCOMPARE(m_control->station(id)->state, RaceStation::NoSignal);
    QVERIFY(m_control->station(id)->loungeState.isEmpty());
    m_control->setIncluded(id, true);
    // The car has been released by then; including it again does not take that back.
    QTRY_COMPARE(framesOf(station(0), sp::ActionLoungeLeave).size(), 1);
    // Waits past the release delay, so a close that had not been cancelled would have happened by
    // now.
    QTest::qWait(RaceControl::ReleaseCloseMs + 200);
    QCOMPARE(m_control->links().value(id), link);
    QCOMPARE(station(0).clientCount(), 1);
    QVERIFY(station(0).closes().isEmpty());
    // Including the station again does not bring its state back. It stays without signal until the
    // station sends one, as the push below does.
    QCOMPARE(m_control->station(id)->state, RaceStation::NoSignal);

    station(0).pushState(carState(QStringLiteral("TX0")));
    QTRY_COMPARE(m_control->station(id)->state, RaceStation::Online);
}

void TstRaceControl::excludedStation_linkClosesAfter400Ms()
{
    startStations(1);
    m_control = std::make_unique<RaceControl>();
    QVERIFY(goOnline());
    m_control->setIncluded(stationId(0), false);
    // The link outlives the exclusion for the release delay, which gives the leave event time to
    // go out.
    QVERIFY(m_control->links().contains(stationId(0)));
    QTRY_VERIFY(m_control->links().isEmpty());
    QTRY_COMPARE(station(0).closes().size(), 1);
    QCOMPARE(station(0).closes().first().code, 1000);
    // The leave is the last event the station gets before the close, pings aside.
    QCOMPARE(eventsOf(station(0)).last(), QStringLiteral("action_lounge_leave"));
    QCOMPARE(m_control->station(stationId(0))->state, RaceStation::NoSignal);
}

void TstRaceControl::deactivating_releasesEveryLinkedStation()
{
    startStations(2);
    station(1).setReply(QString(sp::GetLoungeState), carState(QStringLiteral("TXH"), false));
    m_control = std::make_unique<RaceControl>();
    QVERIFY(goOnline());
    QSignalSpy active(m_control.get(), &RaceControl::activeChanged);
    QSignalSpy stations(m_control.get(), &RaceControl::stationsChanged);

    m_control->setActive(false);
    QCOMPARE(active.size(), 1);
    QCOMPARE(stations.size(), 1);
    QVERIFY(!QSettings().value("raceControl/active").toBool());
    // The helicopter station is no car to release: its link closes at once.
    QVERIFY(!m_control->links().contains(stationId(1)));
    // The car's link is still open after setActive() and closes when the release delay ends, hence
    // the wait.
    QTRY_VERIFY(m_control->links().isEmpty());
    QCOMPARE(framesOf(station(0), sp::ActionLoungeLeave).size(), 1);
    QVERIFY(framesOf(station(1), sp::ActionLoungeLeave).isEmpty());
    // Deactivating does not touch the choice of stations, so activating again finds the same ones.
    QCOMPARE(m_control->included().size(), 2);
}

void TstRaceControl::removeStation_sendsLeaveBeforeClosing()
{
    startStations(1);
    m_control = std::make_unique<RaceControl>();
    QVERIFY(goOnline());
    m_control->setDriver(stationId(0), QStringLiteral("Jo"));
    // Made after setDriver(), so the signal counted is the one of the removal.
    QSignalSpy stations(m_control.get(), &RaceControl::stationsChanged);

    m_control->removeStation(stationId(0));
    // Here the link leaves the map at once, with no release delay, because the station itself is
    // gone.
    QVERIFY(m_control->links().isEmpty());
    QVERIFY(!m_control->station(stationId(0)));
    QVERIFY(m_control->included().isEmpty());
    QVERIFY(m_control->drivers().isEmpty());
    QCOMPARE(stations.size(), 1);
    QCOMPARE(QSettings().value("raceControl/stations").toByteArray(), QByteArray("[]"));

    QTRY_COMPARE(station(0).closes().size(), 1);
    // Pings are left in on purpose. afterReceived counts each frame received, so the position of
    // the leave has to count them as well.
    const QStringList events = station(0).receivedEvents();
    const int leaveAt = int(events.lastIndexOf(QStringLiteral("action_lounge_leave")));
    QVERIFY(leaveAt >= 0);
    // The position starts at 0 and the other value is a count: a leave at position 4 needs at
    // least 5 frames before the close.
    QVERIFY(station(0).closes().first().afterReceived > leaveAt);
    QCOMPARE(station(0).closes().first().code, 1000);
}

void TstRaceControl::shutdown_switchesWatchdogsOffBeforeClosingWithoutRelease()
{
    startStations(2);
    m_control = std::make_unique<RaceControl>();
    QVERIFY(goOnline());
    m_control->setWatchdog(true, 2000);
    // Waits for the frame that switches the watchdog on. Otherwise the count of 2 after the
    // shutdown would not be reliable.
    for (int i = 0; i < 2; ++i)
        QTRY_COMPARE(framesOf(station(i), sp::SetLoungeWatchdog).size(), 1);

    m_control->shutdown();
    QVERIFY(!m_control->heartbeatTimer()->isActive());
    // The links leave the map during the call; the stations see their close a little later.
    QVERIFY(m_control->links().isEmpty());
    for (int i = 0; i < 2; ++i) {
        QTRY_COMPARE(station(i).closes().size(), 1);
        const QList<QJsonObject> watchdogs = framesOf(station(i), sp::SetLoungeWatchdog);
        QCOMPARE(watchdogs.size(), 2);
        // The last word is just "off", without a timeout.
        QCOMPARE(watchdogs.last().value("data").toObject(), (QJsonObject {{"enabled", false}}));
        QCOMPARE(station(i).closes().first().code, 1000);
        // Equal counts mean that no frame came after the close, and the next check shows that the
        // watchdog frame was the last one in.
        QCOMPARE(station(i).closes().first().afterReceived, int(station(i).received().size()));
        QCOMPARE(station(i).receivedEvents().last(), QStringLiteral("set_lounge_watchdog"));
        // Unlike setActive(false), a shutdown does not release the cars.
        QVERIFY(framesOf(station(i), sp::ActionLoungeLeave).isEmpty());
    }
    // The stations stay included and the stored state untouched.
    QVERIFY(QSettings().value("raceControl/active").toBool());
}

void TstRaceControl::hasLocalIncludedStation_followsTheIncludedHosts()
{
    // The second host is in capitals to show that letter case does not matter. Once it is
    // excluded, the distant station alone must not count as local.
    store(QJsonArray {QJsonObject {{"id", "far"}, {"host", "198.51.100.40"}},
                      QJsonObject {{"id", "here"}, {"host", "LOCALHOST"}}});
    RaceControl control;
    QVERIFY(control.hasLocalIncludedStation());
    control.setIncluded(QStringLiteral("here"), false);
    QVERIFY(!control.hasLocalIncludedStation());
}

CADREL_TEST_GUILESS_MAIN(TstRaceControl)
#include "tst_racecontrol.moc"
