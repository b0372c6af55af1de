/*
 * Checks the wording, tone, kind and flags that the rigvane status functions derive from a
 * station, a race or a running session. Table tests pair a function whose name ends in _data with
 * the slot that runs once per row. The simplest ones fill a RaceStation by hand, while the race
 * tests drive a RaceManager through the rig: start stations, build, go online, configure, then
 * open or launch. Expected texts are compared whole, so a change of wording in the functions under
 * test has to be repeated here.
 */
#include "../control/racemanagerrig.h"

#include "testmain.h"

#include "race/screens/racestatustexts.h"

#include <QJsonArray>

using cadreltest::RaceManagerRig;
using rigvane::CarStatus;
using rigvane::RaceManager;
using rigvane::RaceSession;
using rigvane::RaceStation;
namespace race = rigvane::race;
namespace sp = rigvane::stationprotocol;

// QtTest stores table cells as QVariant, so these enums must be registered as metatypes before
// addColumn and QFETCH can use them.
Q_DECLARE_METATYPE(RaceStation::State)
Q_DECLARE_METATYPE(CarStatus::Kind)

namespace {

// Several tests dereference manager.race(R1) straight after build() without a null check, so this
// has to be the id of a race that the built manager already holds.
const QString R1 = QStringLiteral("r1");

// Starts from the rig's default car state and lets the extra entries win, because insert replaces
// the value of a key that exists. A nested object such as "live" is replaced as a whole, not
// merged.
QJsonObject car(std::initializer_list<QPair<QString, QJsonValue>> extra = {})
{
    QJsonObject state = RaceManagerRig::carState();
    for (const auto &entry : extra)
        state.insert(entry.first, entry.second);
    return state;
}

// The done argument is a bit mask of finished check steps. With 1 | 8 the bits 2 and 4 are still
// open and the expected text lists wheel left and gas; with 2 | 4 it lists wheel right and brake.
// The "ready" row passes 15, all four bits.
QJsonObject check(const char *state, bool answered, int done)
{
    return {{QStringLiteral("state"), QLatin1String(state)}, {QStringLiteral("answered"), answered},
            {QStringLiteral("done"), done}};
}

// Flags as one text so a table row names what it expects.
QString flagsOf(const CarStatus &s)
{
    // The order of these tests fixes the order in the text, so a row must list its flags the same
    // way. With no flag set the join gives an empty text, which QCOMPARE treats as equal to both
    // "" and QString().
    QStringList on;
    if (s.driving)
        on << QStringLiteral("driving");
    if (s.stoppedInRace)
        on << QStringLiteral("stoppedInRace");
    if (s.notReady)
        on << QStringLiteral("notReady");
    if (s.ready)
        on << QStringLiteral("ready");
    if (s.transmissionOff)
        on << QStringLiteral("transmissionOff");
    return on.join(QLatin1Char(','));
}

} // namespace

class TestRaceStatusTexts : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init and cleanup around every row of a table as well as around plain tests, so
    // no race, station or clock value carries over from one row to the next. Cleanup also runs
    // after a failed check has left the test early.
    void init() { m_rig = std::make_unique<RaceManagerRig>(); }
    void cleanup() { m_rig.reset(); }

    // The rows fix which fact wins. Any state other than Online decides the label by itself, and
    // only an online station goes on to be read as helicopter, driving or stopped.
    void stationLabel_data()
    {
        QTest::addColumn<RaceStation::State>("state");
        QTest::addColumn<QJsonObject>("lounge");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tone");
        QTest::addColumn<QString>("explanation");
        const QJsonObject stopped = car({{"stopped", true}});
        // The lounge state says stopped, yet the label stays "Connecting" with no explanation: the
        // connection state is looked at before the car's own report.
        QTest::newRow("connecting while stopped") << RaceStation::Connecting << stopped << "Connecting" << 2 << "";
        QTest::newRow("no signal") << RaceStation::NoSignal << stopped << "No signal" << 0
                                   << "10.0.0.7 isn't reachable. Check the station is on and on this network.";
        QTest::newRow("wrong car") << RaceStation::WrongCar << QJsonObject() << "Wrong car" << 4
                                   << "A different transmitter answered at 10.0.0.7. Commands are blocked.";
        QTest::newRow("update firmware")
            << RaceStation::UpdateFirmware << QJsonObject() << "Update firmware" << 2
            << "This transmitter's firmware has no race control. Update it to 1.2.27 or later.";
        // An empty lounge state has no "supported" key, and that counts as unsupported. The next
        // row shows that unsupported also outranks a stopped value of true.
        QTest::newRow("online, empty lounge state") << RaceStation::Online << QJsonObject() << "Helicopter" << 0 << "";
        QTest::newRow("helicopter that says stopped")
            << RaceStation::Online << QJsonObject {{"supported", false}, {"stopped", true}} << "Helicopter" << 0 << "";
        QTest::newRow("driving") << RaceStation::Online << car() << "Driving" << 3 << "";
        QTest::newRow("stopped from race control") << RaceStation::Online << stopped << "Stopped" << 4
                                                   << "Stopped from race control. The driver has no throttle until "
                                                      "you resume it.";
        QTest::newRow("stopped by the safety link")
            << RaceStation::Online << car({{"stopped", true}, {"stopReason", "connection_lost"}}) << "Stopped" << 4
            << "Stopped by the safety link: the station stopped hearing race control. Resume it when the track is "
               "clear.";
        // The stop reason is matched with its exact case. "Connection_Lost" is therefore not the
        // safety link and falls back to the race control explanation.
        QTest::newRow("reason differs in case")
            << RaceStation::Online << car({{"stopped", true}, {"stopReason", "Connection_Lost"}}) << "Stopped" << 4
            << "Stopped from race control. The driver has no throttle until you resume it.";
    }

    void stationLabel()
    {
        QFETCH(RaceStation::State, state);
        QFETCH(QJsonObject, lounge);
        QFETCH(QString, text);
        QFETCH(int, tone);
        QFETCH(QString, explanation);
        // A hand-made station is enough because both functions take only the station. The host set
        // here is the one that the "no signal" and "wrong car" rows expect inside their
        // explanations.
        RaceStation station;
        station.host = QStringLiteral("10.0.0.7");
        station.state = state;
        station.loungeState = lounge;
        const rigvane::StationLabel label = rigvane::stationStateLabel(station);
        QCOMPARE(label.text, text);
        QCOMPARE(label.tone, tone);
        QCOMPARE(rigvane::stationStatusText(station), explanation);
    }

    // Live values can come from two places: the station's own live object, or the copy under
    // "live" in its lounge state. The rows cover each source alone and both together.
    void stationLive_data()
    {
        QTest::addColumn<QJsonObject>("live");
        QTest::addColumn<QJsonObject>("loungeLive");
        QTest::addColumn<bool>("transmissionOff");
        QTest::addColumn<QString>("readiness");
        QTest::newRow("nothing reported") << QJsonObject() << QJsonObject() << false << "";
        QTest::newRow("running") << QJsonObject {{"running", true}} << QJsonObject() << false << "";
        // Keys that are absent count as connected, so this row reports the transmission off but
        // gives no readiness complaint.
        QTest::newRow("off, all connected") << QJsonObject {{"running", false}} << QJsonObject() << true << "";
        // Both parts are missing here but only the transmitter is named: readiness reports one
        // problem, and the transmitter comes before the wheel.
        QTest::newRow("off, no transmitter and no wheel")
            << QJsonObject {{"running", false}, {"transmitterConnected", false}, {"wheelConnected", false}}
            << QJsonObject() << true << "transmitter not connected";
        QTest::newRow("no wheel") << QJsonObject {{"wheelConnected", false}} << QJsonObject() << false
                                  << "no wheel connected";
        // With an empty live object the copy in the lounge state is used for both results.
        QTest::newRow("lounge copy when no push")
            << QJsonObject() << QJsonObject {{"running", false}, {"wheelConnected", false}} << true
            << "no wheel connected";
        // The two sources disagree on "running". The station's own live object says true and wins,
        // so the transmission isn't off.
        QTest::newRow("push wins over the lounge copy")
            << QJsonObject {{"running", true}} << QJsonObject {{"running", false}} << false << "";
    }

    void stationLive()
    {
        QFETCH(QJsonObject, live);
        QFETCH(QJsonObject, loungeLive);
        QFETCH(bool, transmissionOff);
        QFETCH(QString, readiness);
        RaceStation station;
        station.state = RaceStation::Online;
        station.live = live;
        // Building on car() keeps the station a supported one; with a bare lounge object it would
        // count as a helicopter and the transmission result would change.
        station.loungeState = car({{"live", loungeLive}});
        QCOMPARE(rigvane::stationTransmissionOff(station), transmissionOff);
        QCOMPARE(rigvane::stationReadiness(station), readiness);
        // Only a supported station reports its transmission off; readiness ignores the state.
        station.state = RaceStation::NoSignal;
        QVERIFY(!rigvane::stationTransmissionOff(station));
        QCOMPARE(rigvane::stationReadiness(station), readiness);
    }

    // The suffix follows the last digit except when the last two digits are 11 to 13. So 21 gives
    // "21st" and 101 gives "101st", but 111 gives "111th"; the rows above 100 catch code that only
    // special-cases 11, 12 and 13 themselves.
    void ordinal_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("text");
        const QList<QPair<int, const char *>> cases = {{1, "1st"},     {2, "2nd"},     {3, "3rd"},    {4, "4th"},
                                                       {11, "11th"},   {12, "12th"},   {13, "13th"},  {21, "21st"},
                                                       {22, "22nd"},   {23, "23rd"},   {101, "101st"}, {111, "111th"},
                                                       {112, "112th"}, {113, "113th"}, {0, "0th"}};
        // The expected text doubles as the row name, so it must stay unique within the list.
        for (const auto &c : cases)
            QTest::newRow(c.second) << c.first << QString::fromLatin1(c.second);
    }

    void ordinal()
    {
        QFETCH(int, n);
        QFETCH(QString, text);
        QCOMPARE(rigvane::ordinalText(n), text);
    }

    // Time is rounded up to the next whole second, so a countdown shows 0:00 only when nothing is
    // left. 59 001 ms becomes 60 seconds and reads "1:00". There is no hours part: 5 400 000 ms is
    // 90 minutes and reads "90:00".
    void clock_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        // The qint64 casts are needed because QtTest checks each cell against the column type, and
        // a plain int literal would not match it.
        QTest::newRow("0") << qint64(0) << "0:00";
        QTest::newRow("1 ms rounds up") << qint64(1) << "0:01";
        QTest::newRow("one minute") << qint64(60000) << "1:00";
        QTest::newRow("one minute and 1 ms") << qint64(60001) << "1:01";
        QTest::newRow("59 001 ms") << qint64(59001) << "1:00";
        QTest::newRow("an hour and a half") << qint64(5'400'000) << "90:00";
    }

    void clock()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(rigvane::clockText(ms), text);
    }

    // An id the manager doesn't know must not crash the functions. Three of them give an empty
    // text, while the phase caption falls back to the same "Set up" that an idle race shows.
    void unknownRace_givesEmptyTexts()
    {
        QVERIFY(m_rig->startStations(1));
        m_rig->build();
        const RaceManager &manager = *m_rig->manager();
        const QString unknown = QStringLiteral("nope");
        QCOMPARE(rigvane::raceTimeText(manager, unknown), QString());
        QCOMPARE(rigvane::raceStatusText(manager, unknown), QString());
        QCOMPARE(rigvane::raceRuleText(manager, unknown), QString());
        QCOMPARE(rigvane::racePhaseCaption(manager, unknown), QStringLiteral("Set up"));
    }

    void idleRace_withoutTimer()
    {
        QVERIFY(m_rig->startStations(3));
        m_rig->build();
        QVERIFY(m_rig->goOnline());
        RaceManager &manager = *m_rig->manager();
        // This is a copy of the race's config. Edits have no effect on the race until setConfig
        // passes them back, which is why each change below is followed by that call.
        race::RaceConfig config = manager.race(R1)->config;
        config.type = race::Race;
        config.format = race::Time;
        config.minutes = 5;
        // Four entrants are listed but "ghost" matches no station, so the rule text counts 3 cars.
        config.entrants = {RaceManagerRig::id(0), RaceManagerRig::id(1), RaceManagerRig::id(2), "ghost"};
        manager.setConfig(R1, config);
        QCOMPARE(rigvane::raceRuleText(manager, R1), QStringLiteral("3 cars · stop, resume and max speed only"));
        QCOMPARE(rigvane::raceTimeText(manager, R1), QStringLiteral("5 minutes"));
        QCOMPARE(rigvane::raceStatusText(manager, R1), QStringLiteral("Timed · no lap timer"));
        QCOMPARE(rigvane::racePhaseCaption(manager, R1), QStringLiteral("Set up"));

        // One entrant and one minute check the singular forms, "1 car" and "1 minute".
        config.entrants = {RaceManagerRig::id(1)};
        config.minutes = 1;
        manager.setConfig(R1, config);
        QCOMPARE(rigvane::raceRuleText(manager, R1), QStringLiteral("1 car · stop, resume and max speed only"));
        QCOMPARE(rigvane::raceTimeText(manager, R1), QStringLiteral("1 minute"));

        // The minutes value is still 1 here; the untimed setting takes precedence over it and the
        // time reads "Free time".
        config.untimed = true;
        manager.setConfig(R1, config);
        QCOMPARE(rigvane::raceTimeText(manager, R1), QStringLiteral("Free time"));
        // Opening the race is what moves it from "Set up" to "Ready to start"; no launch is
        // involved yet.
        manager.openRace(R1);
        QCOMPARE(rigvane::raceStatusText(manager, R1), QStringLiteral("Free time · ready to start"));
        QCOMPARE(rigvane::racePhaseCaption(manager, R1), QStringLiteral("Ready to start"));
    }

    void idleRace_withTimer()
    {
        QVERIFY(m_rig->startStations(2));
        m_rig->build();
        QVERIFY(m_rig->goOnline());
        RaceManager &manager = *m_rig->manager();
        // The linked timer changes the texts: the status drops "no lap timer", and the rule says
        // how the session is won instead of listing what can be done without lap counts.
        QVERIFY(m_rig->linkTimer(R1));
        race::RaceConfig config = manager.race(R1)->config;
        config.type = race::Race;
        config.format = race::Laps;
        config.laps = 1;
        config.entrants = {RaceManagerRig::id(0), RaceManagerRig::id(1)};
        manager.setConfig(R1, config);
        QCOMPARE(rigvane::raceTimeText(manager, R1), QStringLiteral("1 lap"));
        QCOMPARE(rigvane::raceStatusText(manager, R1), QStringLiteral("Race · set up"));
        QCOMPARE(rigvane::raceRuleText(manager, R1), QStringLiteral("2 cars · most laps wins"));
        config.laps = 7;
        manager.setConfig(R1, config);
        QCOMPARE(rigvane::raceTimeText(manager, R1), QStringLiteral("7 laps"));
        // The format is still Laps and laps is still 7, but qualifying goes by time, so the text
        // switches to the 4 minutes.
        config.type = race::Qualifying;
        config.minutes = 4;
        manager.setConfig(R1, config);
        QCOMPARE(rigvane::raceTimeText(manager, R1), QStringLiteral("4 minutes"));
        QCOMPARE(rigvane::raceStatusText(manager, R1), QStringLiteral("Qualifying · set up"));
        QCOMPARE(rigvane::raceRuleText(manager, R1), QStringLiteral("2 cars · best lap wins"));
    }

    // While the countdown runs, the time text carries the remaining count and the rule line
    // explains the held cars instead of naming a winning rule or a leader.
    void countdown()
    {
        QVERIFY(m_rig->startStations(1));
        m_rig->build();
        QVERIFY(m_rig->goOnline());
        RaceManager &manager = *m_rig->manager();
        QVERIFY(m_rig->launch(R1, race::Race, true));
        QCOMPARE(rigvane::raceTimeText(manager, R1), QStringLiteral("Starting in 3"));
        QCOMPARE(rigvane::racePhaseCaption(manager, R1), QStringLiteral("Starting"));
        QCOMPARE(rigvane::raceStatusText(manager, R1), QStringLiteral("Race · starting"));
        QCOMPARE(rigvane::raceRuleText(manager, R1), QStringLiteral("Cars are held. They all go together."));
    }

    // Follows one five-lap race from green through the flag to the result. Each car gets its own
    // transponder number, and pass() then reports a crossing by that number, so 12 is car 0 and 7
    // is car 1. Car 2 never crosses the line.
    void lapRace_progressLeaderFlagAndResult()
    {
        QVERIFY(m_rig->startStations(3));
        m_rig->build();
        QVERIFY(m_rig->goOnline());
        RaceManager &manager = *m_rig->manager();
        manager.setTransponder(RaceManagerRig::id(0), 12);
        manager.setTransponder(RaceManagerRig::id(1), 7);
        manager.setTransponder(RaceManagerRig::id(2), 5);
        QVERIFY(m_rig->goGreen(R1, race::Race, 5));
        RaceSession *session = manager.session(R1);
        QCOMPARE(rigvane::raceProgressText(*session), QStringLiteral("Lap 1 of 5"));
        QCOMPARE(rigvane::racePhaseCaption(manager, R1), QStringLiteral("Lap 1 of 5"));
        QCOMPARE(rigvane::raceStatusText(manager, R1), QStringLiteral("Race · on track"));
        QCOMPARE(rigvane::raceRuleText(manager, R1), QStringLiteral("Waiting for the first car over the line"));
        const CarStatus before = rigvane::carStatusText(manager, *m_rig->control()->station(RaceManagerRig::id(0)));
        QCOMPARE(before.text, QStringLiteral("Driving"));

        // The first crossing only starts the first lap. Crossings at 1000 to 5000 make four full
        // laps, so the leader is on lap 5 and the session is still green.
        for (int lap = 0; lap < 5; ++lap)
            m_rig->pass(12, quint32(1000 + lap * 1000));
        // This crossing is delivered after the one at 5000 but carries an earlier time. One
        // crossing completes no lap, so car 1 doesn't affect the lead.
        m_rig->pass(7, 1500);
        QCOMPARE(session->phase(), RaceSession::Green);
        QCOMPARE(rigvane::raceProgressText(*session), QStringLiteral("Lap 5 of 5"));
        QCOMPARE(rigvane::raceRuleText(manager, R1), QStringLiteral("Bay 0 is leading"));
        QCOMPARE(rigvane::carStatusText(manager, *m_rig->control()->station(RaceManagerRig::id(0))).text,
                 QStringLiteral("Driving"));

        // The sixth crossing completes lap 5 and brings out the flag. The count reads "1 of 2"
        // although three cars are entered, because car 2 has never crossed.
        m_rig->pass(12, 6000);
        QCOMPARE(session->phase(), RaceSession::Flag);
        QCOMPARE(rigvane::raceProgressText(*session), QStringLiteral("1 of 2 finished"));
        QCOMPARE(rigvane::racePhaseCaption(manager, R1), QStringLiteral("Flag"));
        QCOMPARE(rigvane::raceStatusText(manager, R1), QStringLiteral("Race · chequered flag"));
        // The winner hasn't been stopped yet, so it shows its place in the text while its kind and
        // flag still say it is driving.
        const CarStatus winner = rigvane::carStatusText(manager, *m_rig->control()->station(RaceManagerRig::id(0)));
        QCOMPARE(winner.text, QStringLiteral("Finished 1st"));
        QCOMPARE(winner.kind, CarStatus::Running);
        QCOMPARE(flagsOf(winner), QStringLiteral("driving"));
        // Crossed but not finished, and not crossed at all: driving without a position.
        QCOMPARE(rigvane::carStatusText(manager, *m_rig->control()->station(RaceManagerRig::id(1))).text,
                 QStringLiteral("Driving"));
        QCOMPARE(rigvane::carStatusText(manager, *m_rig->control()->station(RaceManagerRig::id(2))).text,
                 QStringLiteral("Driving"));

        // A stopped car that finished waits with its place.
        QVERIFY(m_rig->setState(0, RaceManagerRig::carState(true, true)));
        const CarStatus parked = rigvane::carStatusText(manager, *m_rig->control()->station(RaceManagerRig::id(0)));
        QCOMPARE(parked.text, QStringLiteral("Finished 1st"));
        QCOMPARE(parked.kind, CarStatus::Waiting);
        // A finished car that stands still raises no flag, unlike a stopped car without a
        // position, which gets stoppedInRace in the free time test below.
        QCOMPARE(flagsOf(parked), QString());

        // Ends the session while car 1 is still unfinished. The result is settled all the same and
        // the rule line changes from the leader to the winner.
        session->endNow();
        QCOMPARE(rigvane::raceTimeText(manager, R1), QStringLiteral("Finished"));
        QCOMPARE(rigvane::racePhaseCaption(manager, R1), QStringLiteral("Finished"));
        QCOMPARE(rigvane::raceStatusText(manager, R1), QStringLiteral("Race · finished"));
        QCOMPARE(rigvane::raceRuleText(manager, R1), QStringLiteral("Bay 0 won"));
    }

    void practice_fastestAndTimeLeft()
    {
        QVERIFY(m_rig->startStations(1));
        m_rig->build();
        QVERIFY(m_rig->goOnline());
        RaceManager &manager = *m_rig->manager();
        // Zero stands for no transponder, so no crossing can be tied to this car.
        manager.setTransponder(RaceManagerRig::id(0), 0);
        race::RaceConfig config = manager.race(R1)->config;
        config.format = race::Time;
        config.minutes = 1;
        manager.setConfig(R1, config);
        QVERIFY(m_rig->goGreen(R1, race::Practice));
        // goGreen asks for laps; a practice is never a lap race, so the clock counts down.
        RaceSession *session = manager.session(R1);
        QCOMPARE(rigvane::raceTimeText(manager, R1), QStringLiteral("1:00 left"));
        // The rig's clock only moves when the test moves it. 59 999 of the 60 000 ms are used up,
        // and the 1 ms left is rounded up to "0:01".
        m_rig->monotonic += 59'999;
        QCOMPARE(rigvane::raceProgressText(*session), QStringLiteral("0:01 left"));
        QCOMPARE(rigvane::raceLeaderText(*session), QStringLiteral("Waiting for the first car over the line"));
        // A lap needs two crossings. 3345 minus 1000 is 2345, shown as 23.45, so these pass times
        // count hundredths of a second, unlike the millisecond clock. Transponder 44 belongs to no
        // car and is named by its number.
        m_rig->pass(44, 1000);
        m_rig->pass(44, 3345);
        QCOMPARE(rigvane::raceLeaderText(*session), QStringLiteral("Fastest: Transponder 44 · 23.45"));
        // No transponder, no position: the unknown car's lap never makes this car finished.
        QCOMPARE(rigvane::carStatusText(manager, *m_rig->control()->station(RaceManagerRig::id(0))).text,
                 QStringLiteral("Driving"));
        session->endNow();
        // After the end the rule line keeps who was fastest but leaves out the lap time.
        QCOMPARE(rigvane::raceRuleText(manager, R1), QStringLiteral("Fastest: Transponder 44"));
    }

    // Elapsed time is cut to whole seconds, whereas time left is rounded up. 61 999 ms reads
    // "1:01" here; clockText's rounding would make it "1:02".
    void freeTime_withoutTimer_truncatesTheElapsedTime()
    {
        QVERIFY(m_rig->startStations(1));
        m_rig->build();
        QVERIFY(m_rig->goOnline());
        RaceManager &manager = *m_rig->manager();
        race::RaceConfig config = manager.race(R1)->config;
        config.type = race::Practice;
        config.format = race::Time;
        config.untimed = true;
        config.standingStart = false;
        config.entrants = {RaceManagerRig::id(0)};
        manager.setConfig(R1, config);
        RaceSession *session = manager.session(R1);
        QString error = QStringLiteral("pending");
        session->launch([&error](const QString &e) { error = e; });
        // The launch finishes asynchronously, so the event loop has to run until the session turns
        // green. The clock may only be moved after that, or the elapsed time would not start from
        // green.
        QVERIFY(QTest::qWaitFor([&] { return session->phase() == RaceSession::Green; }, 3000));
        QVERIFY(manager.noTimer(R1));
        m_rig->monotonic += 61'999;
        QCOMPARE(rigvane::raceTimeText(manager, R1), QStringLiteral("1:01"));
        QCOMPARE(rigvane::raceStatusText(manager, R1), QStringLiteral("Free time · no lap timer"));
        // On track the rule line has no car count, which the idle race without a timer does show.
        QCOMPARE(rigvane::raceRuleText(manager, R1), QStringLiteral("Stop, resume and max speed only"));
        // Racing, stopped and without a position.
        QVERIFY(m_rig->setState(0, RaceManagerRig::carState(true, true)));
        const CarStatus stopped = rigvane::carStatusText(manager, *m_rig->control()->station(RaceManagerRig::id(0)));
        QCOMPARE(stopped.text, QStringLiteral("Stopped"));
        QCOMPARE(stopped.kind, CarStatus::Stopped);
        QCOMPARE(flagsOf(stopped), QStringLiteral("stoppedInRace"));
    }

    // Each row combines a lounge state with whether the race is open and whether the car is
    // entered. No row launches the race, so stoppedInRace never appears here, not even for a car
    // stopped by the safety link.
    void carStatus_data()
    {
        QTest::addColumn<QJsonObject>("lounge");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("entered");
        QTest::addColumn<CarStatus::Kind>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("flags");
        // Sets "stopped" after the extra entries, so a row can't undo it by accident.
        const auto stopped = [](std::initializer_list<QPair<QString, QJsonValue>> extra = {}) {
            QJsonObject state = car(extra);
            state.insert(QStringLiteral("stopped"), true);
            return state;
        };
        QTest::newRow("helicopter") << QJsonObject {{"supported", false}} << false << true << CarStatus::Inactive
                                    << "Helicopter · view only" << "";
        // The car isn't stopped, yet a transmission that is off wins over "Driving" and clears the
        // driving flag. The next row shows that it also wins in an open race and adds the
        // readiness problem.
        QTest::newRow("transmission off")
            << car({{"live", QJsonObject {{"running", false}}}}) << false << true << CarStatus::Waiting
            << "Transmission off" << "transmissionOff";
        QTest::newRow("transmission off, no wheel")
            << car({{"live", QJsonObject {{"running", false}, {"wheelConnected", false}}}}) << true << true
            << CarStatus::Waiting << "Transmission off · no wheel connected" << "transmissionOff";
        QTest::newRow("driving") << car() << false << true << CarStatus::Running << "Driving" << "driving";
        QTest::newRow("opted out") << car({{"optedOut", true}}) << false << true << CarStatus::Running
                                   << "This car's driver left race control · Stop takes the car back" << "driving";
        // Before the start an unfinished check doesn't hold a car that isn't stopped. The same
        // kind of state during a race reads as held, see carStatus_racingWithAPendingCheckIsHeld.
        QTest::newRow("driving with a pending check before the start")
            << car({{"check", check("run", true, 0)}}) << true << true << CarStatus::Running << "Driving"
            << "driving";
        QTest::newRow("stopped, race not open") << stopped() << false << true << CarStatus::Waiting << "Held" << "";
        // The safety link gives the kind Stopped where an ordinary stop before the race gives
        // Waiting, and it takes the place of the "Held" texts.
        QTest::newRow("safety link, not racing")
            << stopped({{"stopReason", "connection_lost"}}) << true << true << CarStatus::Stopped
            << "Stopped · safety link" << "";
        QTest::newRow("open, not an entrant") << stopped() << true << false << CarStatus::Waiting
                                              << "Held · not in this session" << "";
        QTest::newRow("open, check pending and answered")
            << stopped({{"check", check("run", true, 1 | 8)}}) << true << true << CarStatus::Waiting
            << "Not ready · to do: wheel left, gas" << "notReady";
        // No step is done, but the text reports the missing answer rather than listing all the
        // steps as still to do.
        QTest::newRow("open, check not answered")
            << stopped({{"check", check("run", false, 0)}}) << true << true << CarStatus::Waiting
            << "Not ready · the car isn't answering the check" << "notReady";
        QTest::newRow("open, check ready") << stopped({{"check", check("ready", true, 15)}}) << true << true
                                           << CarStatus::Waiting << "Ready · held until the start" << "ready";
        // Without a check the car is neither ready nor notReady, so both flags stay off and only
        // the hold is shown.
        QTest::newRow("open, no check") << stopped() << true << true << CarStatus::Waiting << "Held until the start"
                                        << "";
    }

    void carStatus()
    {
        QFETCH(QJsonObject, lounge);
        QFETCH(bool, open);
        QFETCH(bool, entered);
        QFETCH(CarStatus::Kind, kind);
        QFETCH(QString, text);
        QFETCH(QString, flags);
        QVERIFY(m_rig->startStations(1));
        m_rig->build();
        QVERIFY(m_rig->goOnline());
        RaceManager &manager = *m_rig->manager();
        race::RaceConfig config = manager.race(R1)->config;
        // An empty entrant list is what produces "not in this session"; the race can still be
        // opened, as the check after openRace confirms.
        config.entrants = entered ? QStringList {RaceManagerRig::id(0)} : QStringList();
        manager.setConfig(R1, config);
        QVERIFY(m_rig->setState(0, lounge));
        if (open) {
            manager.openRace(R1);
            QVERIFY(manager.isRaceOpen(R1));
        }
        const CarStatus status = rigvane::carStatusText(manager, *m_rig->control()->station(RaceManagerRig::id(0)));
        QCOMPARE(status.text, text);
        QCOMPARE(status.kind, kind);
        QCOMPARE(flagsOf(status), flags);
    }

    // The car wording differs from the station label for the same state: NoSignal is "Offline"
    // here but "No signal" there.
    void carStatus_stationStates_data()
    {
        QTest::addColumn<RaceStation::State>("state");
        QTest::addColumn<QString>("text");
        QTest::newRow("connecting") << RaceStation::Connecting << "Connecting";
        QTest::newRow("no signal") << RaceStation::NoSignal << "Offline";
        QTest::newRow("wrong car") << RaceStation::WrongCar << "Wrong car, blocked";
        QTest::newRow("update firmware") << RaceStation::UpdateFirmware << "Update needed";
    }

    void carStatus_stationStates()
    {
        QFETCH(RaceStation::State, state);
        QFETCH(QString, text);
        QVERIFY(m_rig->startStations(1));
        m_rig->build();
        // Works on a copy, so the forced state and lounge values don't touch the station held by
        // the rig. The stopped value is there to show that a station that isn't online ignores it.
        RaceStation station = *m_rig->control()->station(RaceManagerRig::id(0));
        station.state = state;
        station.loungeState = car({{"stopped", true}});
        const CarStatus status = rigvane::carStatusText(*m_rig->manager(), station);
        QCOMPARE(status.text, text);
        QCOMPARE(status.kind, CarStatus::Inactive);
        QCOMPARE(flagsOf(status), QString());
    }

    void carStatus_racingWithAPendingCheckIsHeld()
    {
        QVERIFY(m_rig->startStations(1));
        m_rig->build();
        QVERIFY(m_rig->goOnline());
        RaceManager &manager = *m_rig->manager();
        manager.openRace(R1);
        QVERIFY(m_rig->goGreen(R1, race::Race));
        QVERIFY(manager.isRaceOpen(R1));
        // Steps 2 and 4 are done, leaving wheel right and brake. The car isn't marked stopped, but
        // because the race is running its pending check counts as holding it, so it must not read
        // "Driving".
        QVERIFY(m_rig->setState(0, car({{"check", check("run", true, 2 | 4)}})));
        const CarStatus status = rigvane::carStatusText(manager, *m_rig->control()->station(RaceManagerRig::id(0)));
        QCOMPARE(status.text, QStringLiteral("Not ready · held by its check · to do: wheel right, brake"));
        QCOMPARE(status.kind, CarStatus::Waiting);
        QCOMPARE(flagsOf(status), QStringLiteral("notReady"));
        // Replaces the state with one that has no check. The safety link stop now raises
        // stoppedInRace because the session is green, while the same stop before the start leaves
        // the flags empty.
        QVERIFY(m_rig->setState(0, car({{"stopped", true}, {"stopReason", "connection_lost"}})));
        const CarStatus lost = rigvane::carStatusText(manager, *m_rig->control()->station(RaceManagerRig::id(0)));
        QCOMPARE(lost.text, QStringLiteral("Stopped · safety link"));
        QCOMPARE(flagsOf(lost), QStringLiteral("stoppedInRace"));
    }

private:
    // Owns the manager and sessions that the tests hold by reference or raw pointer; those stay
    // usable until cleanup resets the rig.
    std::unique_ptr<RaceManagerRig> m_rig;
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a source file,
// and it has to come after the class definition.
CADREL_TEST_GUILESS_MAIN(TestRaceStatusTexts)
#include "tst_racestatustexts.moc"
