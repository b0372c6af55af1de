/*
 * Drives RaceManager through a RaceManagerRig and checks what it shows to callers, signals, stores
 * in QSettings and sends to stations. A test first starts its stations and writes settings it
 * wants found, then calls build() and only after that takes the manager from the rig. Tests that
 * need live stations go on with goOnline(), report station states, and then open, launch or run a
 * race. What the manager did is read back through its getters, signal spies, the stored JSON and
 * the messages the rig recorded per station. Expected absence of a message is checked after
 * settle(), so that a late message still has a chance to show up.
 */
#include "racemanagerrig.h"

#include "testmain.h"

#include <QPointer>
#include <QSignalSpy>

using cadreltest::RaceManagerRig;
using rigvane::RaceManager;
using rigvane::RaceResult;
using rigvane::RaceSession;
namespace race = rigvane::race;
namespace sp = rigvane::stationprotocol;

namespace {

// Turns station indexes into the ids the rig gives them, in the order passed, so that lists
// compare with order included. ids({0, 2}) matches the stored form ["s0","s2"].
QStringList ids(std::initializer_list<int> indexes)
{
    QStringList list;
    for (int i : indexes)
        list << RaceManagerRig::id(i);
    return list;
}

// Works on its own copy of the state, so one base state can be reused, and replaces a check entry
// that is already there. The entry always counts as answered. The done value is a bit mask of
// finished steps, so 5 means the steps with bits 1 and 4.
QJsonObject withCheck(QJsonObject state, const QString &checkState, int done = 0)
{
    state.insert(QString(sp::KeyCheck), QJsonObject {{"state", checkState}, {"answered", true}, {"done", done}});
    return state;
}

} // namespace

class TstRaceManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before and cleanup() after each test function, and for a data-driven
    // one around each row, so no test sees the rig of another.
    void init();
    void cleanup();

    void nothingStored_oneDefaultRaceAndNothingSaved();
    void knownStations_joinTheFirstRaceEnteredWithCarNumbers();
    void handEditedSettings_stationStaysInItsFirstRace();
    void removedStation_losesItsPlaceAndTransponder();
    void setTransponder_numberMovesAndZeroWithoutNumberIsQuiet();
    void addRenameAndRemove_runtimesFollowTheRaces();
    void removeRace_refusesOnlyOpenAndCountingDownRaces();
    void hooks_driverAndCarNamesOfTheRows();
    void countdown_armsOnlyRaceDataStationsWhileTheHeartbeatIsWanted();
    void controlOff_duringGreenStoresTheResultAndIdlesEverySession();
    void openAndClose_askAndSwitchOffTheChecks();
    void closeRace_duringGreenDoesNothing();
    void driverChange_inAnOpenIdleRaceAsksAgain();
    // Qt Test pairs this with checkTodo() by the _data suffix; renaming one without the other
    // leaves the test without its rows.
    void checkTodo_data();
    void checkTodo();

private:
    // Owns the rig of the running test. Manager pointers taken from it must not be kept beyond
    // that test.
    std::unique_ptr<RaceManagerRig> m_rig;
};

void TstRaceManager::init()
{
    // Comes before the rig is made, so that it is already in force while the rig is constructed.
    cadreltest::failOnUnexpectedWarnings();
    m_rig = std::make_unique<RaceManagerRig>();
}

void TstRaceManager::cleanup()
{
    // Destroys the rig here and not by the next assignment in init(): make_unique would build the
    // new rig first, and two would exist at once.
    m_rig.reset();
}

// Building with no stations and no settings gives a usable default race in memory, with its
// session and lap timer. The last three checks make sure that merely loading writes nothing back.
void TstRaceManager::nothingStored_oneDefaultRaceAndNothingSaved()
{
    m_rig->build();
    RaceManager *manager = m_rig->manager();
    QCOMPARE(manager->races().size(), 1);
    const RaceManager::Race &first = manager->races().first();
    QCOMPARE(first.id, QStringLiteral("r1"));
    QCOMPARE(first.name, QStringLiteral("Track 1"));
    QCOMPARE(first.config.type, race::Practice);
    QCOMPARE(first.config.laps, 10);
    QCOMPARE(first.config.minutes, 10);
    QVERIFY(first.config.standingStart);
    QVERIFY(first.stations.isEmpty());
    QVERIFY(manager->session(QStringLiteral("r1")));
    QVERIFY(manager->lapTimer(QStringLiteral("r1")));
    QVERIFY(manager->feedTimer()->interval() == 250);
    QSettings settings;
    QVERIFY(!settings.contains(QStringLiteral("raceControl/races")));
    QVERIFY(!settings.contains(QStringLiteral("raceControl/transponders")));
    QVERIFY(!settings.contains(QStringLiteral("raceControl/history")));
}

void TstRaceManager::knownStations_joinTheFirstRaceEnteredWithCarNumbers()
{
    QVERIFY(m_rig->startStations(3));
    m_rig->build();
    RaceManager *manager = m_rig->manager();
    const RaceManager::Race &first = manager->races().first();
    QCOMPARE(first.stations, ids({0, 1, 2}));
    QCOMPARE(first.config.entrants, ids({0, 1, 2}));
    // Car numbers start at 1 and follow the entry order, so index 0 has number 1. That leaves 0
    // free as the answer for a station the manager does not know.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(manager->carNumber(RaceManagerRig::id(i)), i + 1);
    QCOMPARE(manager->carNumber(QStringLiteral("nobody")), 0);

    // A second race takes the numbers after the first race's cars.
    const QString second = manager->addRace();
    // Numbers are not fixed to a station but run on through the races in order. With s0 gone, the
    // first race holds s1 and s2 as 1 and 2, so s0 in the second race becomes 2 + 1 = 3.
    manager->moveStation(RaceManagerRig::id(0), second);
    QCOMPARE(manager->carNumber(RaceManagerRig::id(1)), 1);
    QCOMPARE(manager->carNumber(RaceManagerRig::id(0)), 3);
    QCOMPARE(manager->race(second)->config.entrants, ids({0}));
}

void TstRaceManager::handEditedSettings_stationStaysInItsFirstRace()
{
    QVERIFY(m_rig->startStations(2));
    // Three stored entries load as two. Race a names s1 twice and the unknown "gone" among its
    // entrants, which leaves s1 once. Race b also claims s1, but a comes first and keeps it, so b
    // ends up with neither stations nor entrants.
    const QByteArray races = R"([{"id":"a","name":"A","stations":["s0","s1"],"config":{"entrants":["s1","s1","gone"]}},)"
                             R"({"id":"","name":"no id","stations":["s0"]},)"
                             R"({"id":"b","name":"B","stations":["s1","s1","gone"],"config":{"entrants":["s1"]}}])";
    QSettings().setValue(QStringLiteral("raceControl/races"), races);
    // Only the 4 of s0 survives: the negative number of s1 reads as 0, and the number of a station
    // that does not exist is not taken over.
    QSettings().setValue(QStringLiteral("raceControl/transponders"), QByteArray(R"({"s0":4,"s1":-2,"gone":9})"));
    // Text that does not parse as JSON must load as an empty history and leave the races and
    // transponders unaffected.
    QSettings().setValue(QStringLiteral("raceControl/history"), QByteArray("{not json"));
    m_rig->build();
    RaceManager *manager = m_rig->manager();
    QCOMPARE(manager->races().size(), 2);
    QCOMPARE(manager->race(QStringLiteral("a"))->stations, ids({0, 1}));
    QCOMPARE(manager->race(QStringLiteral("a"))->config.entrants, ids({1}));
    QVERIFY(manager->race(QStringLiteral("b"))->stations.isEmpty());
    QVERIFY(manager->race(QStringLiteral("b"))->config.entrants.isEmpty());
    QCOMPARE(manager->raceOfStation(RaceManagerRig::id(1)), QStringLiteral("a"));
    QCOMPARE(manager->transponder(RaceManagerRig::id(0)), 4);
    QCOMPARE(manager->transponder(RaceManagerRig::id(1)), 0);
    QCOMPARE(manager->transponder(QStringLiteral("gone")), 0);
    QVERIFY(manager->history().isEmpty());
}

void TstRaceManager::removedStation_losesItsPlaceAndTransponder()
{
    QVERIFY(m_rig->startStations(3));
    m_rig->build();
    RaceManager *manager = m_rig->manager();
    // Set before the spy is created, so the signal counted below can only come from the removal.
    manager->setTransponder(RaceManagerRig::id(1), 5);
    QSignalSpy races(manager, &RaceManager::racesChanged);
    m_rig->control()->removeStation(RaceManagerRig::id(1));
    QVERIFY(races.count() >= 1);
    QCOMPARE(manager->raceOfStation(RaceManagerRig::id(1)), QString());
    QCOMPARE(manager->transponder(RaceManagerRig::id(1)), 0);
    QCOMPARE(manager->races().first().config.entrants, ids({0, 2}));
    // The removal closes the gap in the numbering: s2 was car 3 and moves up to 2.
    QCOMPARE(manager->carNumber(RaceManagerRig::id(2)), 2);
    const QJsonObject stored = QJsonDocument::fromJson(
        QSettings().value(QStringLiteral("raceControl/transponders")).toByteArray()).object();
    // The number must leave the stored settings too, or it would still be there at the next load.
    QVERIFY(stored.isEmpty());
}

void TstRaceManager::setTransponder_numberMovesAndZeroWithoutNumberIsQuiet()
{
    QVERIFY(m_rig->startStations(2));
    m_rig->build();
    RaceManager *manager = m_rig->manager();
    const QString a = RaceManagerRig::id(0);
    const QString b = RaceManagerRig::id(1);
    QSignalSpy races(manager, &RaceManager::racesChanged);
    // A transponder number belongs to one station at a time. Giving 7 to a takes it from b within
    // the same call, which is why two calls make two signals and not three. The stored object
    // holds s0 alone, since a station without a number is left out.
    manager->setTransponder(b, 7);
    manager->setTransponder(a, 7);
    QCOMPARE(manager->transponder(a), 7);
    QCOMPARE(manager->transponder(b), 0);
    QCOMPARE(races.count(), 2);
    QCOMPARE(QSettings().value(QStringLiteral("raceControl/transponders")).toByteArray(), QByteArray(R"({"s0":7})"));

    // Neither call changes anything: a already has 7, and b has no number to clear. So no signal
    // may follow.
    manager->setTransponder(a, 7);
    manager->setTransponder(b, 0);
    QCOMPARE(races.count(), 2);
    // A negative number clears like 0. Here a still had 7, so this is a real change and is
    // signalled.
    manager->setTransponder(a, -1);
    QCOMPARE(manager->transponder(a), 0);
    QCOMPARE(races.count(), 3);
}

void TstRaceManager::addRenameAndRemove_runtimesFollowTheRaces()
{
    QVERIFY(m_rig->startStations(2));
    m_rig->build();
    RaceManager *manager = m_rig->manager();
    QSignalSpy races(manager, &RaceManager::racesChanged);
    const QString second = manager->addRace();
    QCOMPARE(second.size(), 8);
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}$")).match(second).hasMatch());
    QCOMPARE(manager->race(second)->name, QStringLiteral("Track 2"));
    QCOMPARE(races.count(), 1);
    // QPointer turns null when its object is deleted. That lets the test check first that the same
    // objects live on through changes, and at the end that they are really gone.
    QPointer<rigvane::LapTimer> timer = manager->lapTimer(second);
    QPointer<RaceSession> session = manager->session(second);
    QVERIFY(timer && session);

    // Three renames without effect: a name that is blank once trimmed, the name the race already
    // has, and an unknown race id. The count stays at the 1 from addRace().
    manager->renameRace(second, QStringLiteral("   "));
    manager->renameRace(second, QStringLiteral("Track 2"));
    manager->renameRace(QStringLiteral("nope"), QStringLiteral("X"));
    QCOMPARE(races.count(), 1);
    manager->renameRace(second, QStringLiteral("  Hall B "));
    QCOMPARE(manager->race(second)->name, QStringLiteral("Hall B"));
    QCOMPARE(races.count(), 2);
    // Moving a station changes the race list but must keep the race's timer and session, as new
    // objects would lose a running state.
    manager->moveStation(RaceManagerRig::id(1), second);
    QCOMPARE(manager->lapTimer(second), timer.data());
    QCOMPARE(manager->session(second), session.data());

    // Reloaded as stored.
    const QByteArray stored = QSettings().value(QStringLiteral("raceControl/races")).toByteArray();
    // The JSON is stored in compact form, on a single line.
    QVERIFY(!stored.contains('\n'));
    const QJsonArray list = QJsonDocument::fromJson(stored).array();
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(1).toObject().value("name").toString(), QStringLiteral("Hall B"));
    QCOMPARE(list.at(1).toObject().value("stations").toArray(), QJsonArray {"s1"});

    // Stations of a removed race are not left without one: s1 returns to the first race and is
    // entered there again, behind s0.
    manager->removeRace(second);
    QCOMPARE(manager->races().size(), 1);
    QCOMPARE(manager->races().first().stations, ids({0, 1}));
    QCOMPARE(manager->races().first().config.entrants, ids({0, 1}));
    QVERIFY(!manager->session(second));
    // The manager forgets the session at once, but the objects may be deleted later from the event
    // loop. QTRY_VERIFY keeps the loop running until both pointers are null.
    QTRY_VERIFY(!timer && !session);
}

void TstRaceManager::removeRace_refusesOnlyOpenAndCountingDownRaces()
{
    QVERIFY(m_rig->startStations(1));
    m_rig->build();
    RaceManager *manager = m_rig->manager();
    QSignalSpy races(manager, &RaceManager::racesChanged);
    // The last remaining race cannot be removed, and the refused call gives no signal.
    manager->removeRace(QStringLiteral("r1"));
    QCOMPARE(manager->races().size(), 1);
    QCOMPARE(races.count(), 0);

    const QString second = manager->addRace();
    // An open race is refused as well. It is closed again so that the next refusal can only come
    // from the countdown.
    manager->openRace(second);
    manager->removeRace(second);
    QVERIFY(manager->race(second));
    manager->closeRace(second);

    QVERIFY(m_rig->goOnline());
    manager->moveStation(RaceManagerRig::id(0), second);
    QVERIFY(m_rig->launch(second, race::Race, true));
    RaceSession *session = manager->session(second);
    // Adding the race and moving the station have signalled already, so the refusal is measured
    // against the count at this point and not against zero.
    const int before = races.count();
    manager->removeRace(second);
    QVERIFY(manager->race(second));
    QCOMPARE(races.count(), before);
    // Once the countdown is cancelled the same call succeeds, and s0 is entered in the first race
    // again.
    session->cancelCountdown();
    manager->removeRace(second);
    QVERIFY(!manager->race(second));
    QCOMPARE(manager->races().first().config.entrants, ids({0}));
}

void TstRaceManager::hooks_driverAndCarNamesOfTheRows()
{
    QVERIFY(m_rig->startStations(2));
    m_rig->build();
    RaceManager *manager = m_rig->manager();
    QVERIFY(m_rig->goOnline());
    m_rig->control()->setDriver(RaceManagerRig::id(0), QStringLiteral("Ann"));
    manager->setTransponder(RaceManagerRig::id(0), 12);
    manager->setTransponder(RaceManagerRig::id(1), 7);
    QVERIFY(m_rig->goGreen(QStringLiteral("r1"), race::Race));
    // Three cases in one race: 12 has a station with a driver, 7 a station without one, and 99
    // belongs to no station.
    m_rig->pass(12, 1000);
    m_rig->pass(7, 1100);
    m_rig->pass(99, 1200);
    const QList<RaceResult::Row> rows = manager->session(QStringLiteral("r1"))->results();
    QHash<int, QPair<QString, QString>> names;
    for (const RaceResult::Row &row : rows)
        names.insert(row.transponder, {row.name, row.car});
    // With a driver, the row shows the driver as name and the station as car. Without one, the
    // station's name takes the name field and the car stays empty, so it does not appear twice.
    QCOMPARE(names.value(12), qMakePair(QStringLiteral("Ann"), QStringLiteral("Bay 0")));
    QCOMPARE(names.value(7), qMakePair(QStringLiteral("Bay 1"), QString()));
    // Needed besides the next check: value() returns a pair of empty strings for a missing key
    // too, so only contains() proves that the unknown transponder got a row.
    QVERIFY(names.contains(99));
    QCOMPARE(names.value(99), qMakePair(QString(), QString()));
    QCOMPARE(manager->driverName(RaceManagerRig::id(0)), QStringLiteral("Ann"));
    QCOMPARE(manager->driverName(RaceManagerRig::id(1)), QStringLiteral("Bay 1"));
    QVERIFY(manager->isRacing(RaceManagerRig::id(0)));
    QVERIFY(!manager->noTimer(QStringLiteral("r1")));
}

void TstRaceManager::countdown_armsOnlyRaceDataStationsWhileTheHeartbeatIsWanted()
{
    QVERIFY(m_rig->startStations(2));
    m_rig->build();
    RaceManager *manager = m_rig->manager();
    QVERIFY(m_rig->goOnline());
    // This station is online like the other one but reports a state without race data, so it must
    // not be armed.
    QVERIFY(m_rig->setState(1, RaceManagerRig::carState(false)));
    const QString second = manager->addRace();
    QSignalSpy beeps(manager, &RaceManager::beep);
    QVERIFY(m_rig->launch(QStringLiteral("r1"), race::Race, true));
    RaceSession *session = manager->session(QStringLiteral("r1"));
    QVERIFY(m_rig->control()->heartbeatWanted());
    QVERIFY(m_rig->waitFor(0, QString(sp::ActionLoungeArmStart), 1));
    // The message to station 0 has arrived; the pause gives a wrong one to station 1 time to
    // arrive before its absence is checked.
    RaceManagerRig::settle();
    QVERIFY(m_rig->received(1, QString(sp::ActionLoungeArmStart)).isEmpty());
    QVERIFY(m_rig->received(0, QString(sp::ActionLoungeArmStart)).first().value("inMs").isDouble());
    // The other race's changes keep it wanted while this one counts down.
    manager->session(second)->reset();
    QVERIFY(m_rig->control()->heartbeatWanted());
    // Calls the tick slot directly, so the test need not wait for real seconds. After three ticks
    // the session is green, and the heartbeat is no longer wanted.
    for (int i = 0; i < 3; ++i)
        session->onCountdownTick();
    QCOMPARE(session->phase(), RaceSession::Green);
    QVERIFY(!m_rig->control()->heartbeatWanted());
    QVERIFY(beeps.count() >= 2);
    // The beep's argument tells the last one from those before it: it is true on the beep at
    // green.
    QCOMPARE(beeps.last().at(0).toBool(), true);
}

void TstRaceManager::controlOff_duringGreenStoresTheResultAndIdlesEverySession()
{
    QVERIFY(m_rig->startStations(1));
    QJsonArray history;
    // Fills the history with 40 entries, newest first, with ids from 100 down to 100 - 39 = 61.
    for (int i = 0; i < 40; ++i)
        history.append(QJsonObject {{"id", 100 - i}, {"track", "Old"}, {"rows", QJsonArray()}});
    QSettings().setValue(QStringLiteral("raceControl/history"), QJsonDocument(history).toJson(QJsonDocument::Compact));
    m_rig->build();
    RaceManager *manager = m_rig->manager();
    QCOMPARE(manager->history().size(), 40);
    QVERIFY(m_rig->goOnline());
    const QString second = manager->addRace();
    manager->setTransponder(RaceManagerRig::id(0), 3);
    QVERIFY(m_rig->goGreen(QStringLiteral("r1"), race::Race));
    manager->openRace(second);
    m_rig->pass(3, 1000);
    m_rig->pass(3, 3000);
    QSignalSpy historySpy(manager, &RaceManager::historyChanged);
    // Switching control off in the middle of a green race ends it and stores its result in one
    // step, with a single history signal. The new entry goes to the front and the list stays at
    // 40, so the oldest, 61, drops out and 62 becomes the last.
    m_rig->control()->setActive(false);
    QCOMPARE(historySpy.count(), 1);
    QCOMPARE(manager->history().size(), 40);
    QCOMPARE(manager->history().first().id, m_rig->wall);
    QCOMPARE(manager->history().first().track, QStringLiteral("Track 1"));
    QCOMPARE(manager->history().last().id, qint64(62));
    // The switch-off reaches all races and not just the running one: each session is idle, and the
    // second race, which was only open, is closed.
    for (const RaceManager::Race &r : manager->races())
        QCOMPARE(manager->session(r.id)->phase(), RaceSession::Idle);
    QVERIFY(!manager->isRaceOpen(second));
    const QJsonArray stored = QJsonDocument::fromJson(
        QSettings().value(QStringLiteral("raceControl/history")).toByteArray()).array();
    QCOMPARE(stored.size(), 40);
    // Switching control on again does not bring back the open state from before.
    m_rig->control()->setActive(true);
    QVERIFY(!manager->isRaceOpen(second));

    // The first call empties the list and signals. The second finds nothing to clear and stays
    // quiet.
    manager->clearHistory();
    QCOMPARE(historySpy.count(), 2);
    manager->clearHistory();
    QCOMPARE(historySpy.count(), 2);
}

void TstRaceManager::openAndClose_askAndSwitchOffTheChecks()
{
    QVERIFY(m_rig->startStations(4));
    m_rig->build();
    RaceManager *manager = m_rig->manager();
    QVERIFY(m_rig->goOnline());
    // s0 entered with a check; s1 entered without one; s2 not entered; s3 opted out.
    QVERIFY(m_rig->setState(0, withCheck(RaceManagerRig::carState(), "pending")));
    QVERIFY(m_rig->setState(2, withCheck(RaceManagerRig::carState(), "pending")));
    // Has the same pending check as the others, so only the opt-out can keep it from being asked.
    QJsonObject optedOut = withCheck(RaceManagerRig::carState(), "pending");
    optedOut.insert(QString(sp::KeyOptedOut), true);
    QVERIFY(m_rig->setState(3, optedOut));
    manager->setEntered(QStringLiteral("r1"), RaceManagerRig::id(2), false);
    // Only s0 is left: s1 has no check to be ready for, s2 is no longer entered and s3 opted out.
    QCOMPARE(manager->notReadyEntrants(QStringLiteral("r1")), ids({0}));

    QSignalSpy changed(manager, &RaceManager::raceChanged);
    manager->openRace(QStringLiteral("r1"));
    QVERIFY(manager->isRaceOpen(QStringLiteral("r1")));
    QCOMPARE(changed.count(), 1);
    // Opening a race that is already open gives no signal, and station 0 is not asked a second
    // time.
    manager->openRace(QStringLiteral("r1"));
    QCOMPARE(changed.count(), 1);
    const QString check = QString(sp::ActionLoungeCheck);
    QVERIFY(m_rig->waitFor(0, check, 1));
    RaceManagerRig::settle();
    QCOMPARE(m_rig->received(0, check), (QList<QJsonObject> {QJsonObject {{"mode", "run"}}}));
    for (int i : {1, 2, 3})
        QVERIFY(m_rig->received(i, check).isEmpty());

    // Closing reaches further than opening. It sends "off" to s2 as well, which was never asked to
    // run because it is not entered, while s1 without a check and the opted-out s3 still get
    // nothing.
    manager->closeRace(QStringLiteral("r1"));
    QVERIFY(!manager->isRaceOpen(QStringLiteral("r1")));
    QCOMPARE(changed.count(), 2);
    QVERIFY(m_rig->waitFor(2, check, 1));
    // The count includes the earlier "run", so the second message is the "off".
    QVERIFY(m_rig->waitFor(0, check, 2));
    RaceManagerRig::settle();
    QCOMPARE(m_rig->received(0, check).last(), QJsonObject({{"mode", "off"}}));
    QCOMPARE(m_rig->received(2, check), QList<QJsonObject> {QJsonObject({{"mode", "off"}})});
    QVERIFY(m_rig->received(1, check).isEmpty());
    QVERIFY(m_rig->received(3, check).isEmpty());

    // Closing a closed race still signals raceChanged, but no message follows: station 0 stays at
    // two.
    manager->closeRace(QStringLiteral("r1"));
    QCOMPARE(changed.count(), 3);
    RaceManagerRig::settle();
    QCOMPARE(m_rig->received(0, check).size(), 2);

    // Marking a station ready does not depend on an open race; the message goes out although r1 is
    // closed.
    manager->markReady(RaceManagerRig::id(0));
    QVERIFY(m_rig->waitFor(0, check, 3));
    QCOMPARE(m_rig->received(0, check).last(), QJsonObject({{"mode", "ready"}}));
}

void TstRaceManager::closeRace_duringGreenDoesNothing()
{
    QVERIFY(m_rig->startStations(1));
    m_rig->build();
    RaceManager *manager = m_rig->manager();
    QVERIFY(m_rig->goOnline());
    manager->openRace(QStringLiteral("r1"));
    QVERIFY(m_rig->goGreen(QStringLiteral("r1"), race::Race));
    // Created after the race went green, so signals from opening and launching do not count.
    QSignalSpy changed(manager, &RaceManager::raceChanged);
    manager->closeRace(QStringLiteral("r1"));
    QCOMPARE(changed.count(), 0);
    QVERIFY(manager->isRaceOpen(QStringLiteral("r1")));
    QCOMPARE(manager->session(QStringLiteral("r1"))->phase(), RaceSession::Green);
}

void TstRaceManager::driverChange_inAnOpenIdleRaceAsksAgain()
{
    QVERIFY(m_rig->startStations(1));
    m_rig->build();
    RaceManager *manager = m_rig->manager();
    QVERIFY(m_rig->goOnline());
    QVERIFY(m_rig->setState(0, withCheck(RaceManagerRig::carState(), "ready")));
    const QString check = QString(sp::ActionLoungeCheck);
    // Set while the race is still closed, so nothing is sent. The final count of two proves it:
    // one message for opening the race, one for Bob.
    m_rig->control()->setDriver(RaceManagerRig::id(0), QStringLiteral("Ann"));
    manager->openRace(QStringLiteral("r1"));
    QVERIFY(m_rig->waitFor(0, check, 1));
    // A new driver has not done the check yet, so the station is told to run it again although its
    // reported state is still "ready".
    m_rig->control()->setDriver(RaceManagerRig::id(0), QStringLiteral("Bob"));
    QVERIFY(m_rig->waitFor(0, check, 2));
    QCOMPARE(m_rig->received(0, check).last(), QJsonObject({{"mode", "run"}}));

    // Counting down: the new driver is not asked.
    QVERIFY(m_rig->launch(QStringLiteral("r1"), race::Race, true));
    m_rig->control()->setDriver(RaceManagerRig::id(0), QStringLiteral("Cid"));
    RaceManagerRig::settle();
    // Still two messages after the pause, so the change to Cid sent none.
    QCOMPARE(m_rig->received(0, check).size(), 2);
}

void TstRaceManager::checkTodo_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("done");
    // The enum is passed as int, so the column needs no metatype of its own.
    QTest::addColumn<int>("checkState");
    QTest::addColumn<QString>("todo");
    QTest::newRow("nothing done") << "pending" << 0 << int(RaceManager::NotReady) << "wheel right, wheel left, gas, brake";
    // 5 = 1 + 4, so two of the four steps are finished and the other two remain, in the fixed
    // order of the full list.
    QTest::newRow("right and gas done") << "pending" << 5 << int(RaceManager::NotReady) << "wheel left, brake";
    // 15 = 1 + 2 + 4 + 8 has all four bits set. The list is empty, yet the state stays NotReady,
    // since it follows the reported state and not the finished steps.
    QTest::newRow("all done, not ready yet") << "pending" << 15 << int(RaceManager::NotReady) << "";
    // The opposite case: no step is marked as done, but a station that reports ready has nothing
    // left to do.
    QTest::newRow("ready") << "ready" << 0 << int(RaceManager::Ready) << "";
}

void TstRaceManager::checkTodo()
{
    QFETCH(QString, state);
    QFETCH(int, done);
    QFETCH(int, checkState);
    QFETCH(QString, todo);
    QVERIFY(m_rig->startStations(2));
    m_rig->build();
    RaceManager *manager = m_rig->manager();
    QVERIFY(m_rig->goOnline());
    QVERIFY(m_rig->setState(0, withCheck(RaceManagerRig::carState(), state, done)));
    QCOMPARE(int(manager->checkState(RaceManagerRig::id(0))), checkState);
    QCOMPARE(manager->checkTodo(RaceManagerRig::id(0)), todo);
    QVERIFY(manager->checkAnswered(RaceManagerRig::id(0)));
    // Station 1 never reported a check. That is a state of its own, NoCheck, and not the same as
    // NotReady; its list is empty and it does not count as answered.
    QCOMPARE(manager->checkState(RaceManagerRig::id(1)), RaceManager::NoCheck);
    QCOMPARE(manager->checkTodo(RaceManagerRig::id(1)), QString());
    QVERIFY(!manager->checkAnswered(RaceManagerRig::id(1)));
}

// The test class uses Q_OBJECT inside a .cpp, so the moc file has to be included after the class
// definition for its meta-object code to be built.
CADREL_TEST_GUILESS_MAIN(TstRaceManager)
#include "tst_racemanager.moc"
