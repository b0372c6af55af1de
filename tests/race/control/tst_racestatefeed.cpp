/*
 * Checks which race state messages the stations are sent over a race's life, and when a car
 * outside a race is told to stop. The tests start the stations, build the manager and go online,
 * in that order, then feed in transponder crossings with times in cs. Time is moved by hand: the
 * rig's monotonic clock governs repeats and spacing, its wall clock the age of a crossing, and
 * feedTick then decides what is due. Results are read from the messages each station received.
 */
#include "racemanagerrig.h"

#include "race/control/racestationlink.h"

#include "testmain.h"

#include <QRegularExpression>

using cadreltest::RaceManagerRig;
using rigvane::RaceManager;
using rigvane::RaceSession;
using rigvane::RaceStation;
namespace race = rigvane::race;
namespace sp = rigvane::stationprotocol;

class TstRaceStateFeed : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void unopenedIdleRace_sendsNothingUntilOpenedThenOnce();
    void greenRace_repeatsEvery5000MsAndSendsACrossingAtOnce();
    void stationBackFromOffline_getsTheCurrentState();
    void raceGaps_lapDownThenSameLap();
    void qualifying_noGapWithoutABestAhead();
    void finished_sixRowsAndTheReceiversOwnPlace();
    void finished_unknownCarIsATagAndALappedCarShowsLaps();
    void hold_evenTicksSpacedAndNeverWhileOffOrCountingDown();
    void hold_leavesStoppedAndRacingCarsAlone();

private:
    // Runs feedTick count times with both clocks standing still, so a caller that wants time to
    // pass has to move a clock first.
    void tick(int count = 1);
    // Oldest first, and the list only grows during a test, so its size tells whether a new message
    // came and at(n) picks one of them.
    QList<QJsonObject> states(int index) const
    {
        return m_rig->received(index, QString(sp::SetLoungeRaceState));
    }
    // A hold and the stop of a countdown land in the same list, so tests that mix them compare
    // against a count taken beforehand.
    QList<QJsonObject> stops(int index) const { return m_rig->received(index, QString(sp::ActionLoungeStop)); }

    std::unique_ptr<RaceManagerRig> m_rig;
};

void TstRaceStateFeed::init()
{
    cadreltest::failOnUnexpectedWarnings();
    m_rig = std::make_unique<RaceManagerRig>();
}

void TstRaceStateFeed::cleanup()
{
    m_rig.reset();
}

void TstRaceStateFeed::tick(int count)
{
    for (int i = 0; i < count; ++i)
        m_rig->manager()->feedTick();
}

void TstRaceStateFeed::unopenedIdleRace_sendsNothingUntilOpenedThenOnce()
{
    QVERIFY(m_rig->startStations(1));
    m_rig->build();
    QVERIFY(m_rig->goOnline());
    tick(4);
    // 6000 ms is past the 5000 ms repeat of a running race, so the spacing of repeats can't
    // explain the silence checked below.
    m_rig->monotonic += 6000;
    tick(4);
    // Messages need the event loop to reach the station, so an empty list proves something only
    // after settling.
    RaceManagerRig::settle();
    QVERIFY(states(0).isEmpty());

    // Opening the race is what gets an idle one sent; no clock moves here and a single tick is
    // enough.
    m_rig->manager()->openRace(QStringLiteral("r1"));
    tick();
    QVERIFY(m_rig->waitFor(0, QString(sp::SetLoungeRaceState), 1));
    const QJsonObject state = states(0).first();
    QCOMPARE(state.value("phase").toString(), QStringLiteral("idle"));
    QCOMPARE(state.value("name").toString(), QStringLiteral("Bay 0"));
    QCOMPARE(state.value("noTimer").toBool(), true);
    QCOMPARE(state.value("lapRace").toBool(), false);
    // The default of -1 tells a missing position from a real 0, which stands for a car without a
    // place yet.
    QCOMPARE(state.value("position").toInt(-1), 0);
    // isNull() is false for a missing key, so this also proves that the key is sent with an
    // explicit null.
    QVERIFY(state.value("timeLeftMs").isNull());
    QVERIFY(state.value("lastCs").isNull());
    QVERIFY(!state.contains("results"));
    // The repeat interval passes once more, and the idle state still isn't sent a second time.
    m_rig->monotonic += 6000;
    tick(4);
    RaceManagerRig::settle();
    QCOMPARE(states(0).size(), 1);
}

void TstRaceStateFeed::greenRace_repeatsEvery5000MsAndSendsACrossingAtOnce()
{
    QVERIFY(m_rig->startStations(1));
    m_rig->build();
    QVERIFY(m_rig->goOnline());
    m_rig->manager()->setTransponder(RaceManagerRig::id(0), 3);
    QVERIFY(m_rig->goGreen(QStringLiteral("r1"), race::Practice));
    const QString event = QString(sp::SetLoungeRaceState);
    tick();
    QVERIFY(m_rig->waitFor(0, event, 1));
    QCOMPARE(states(0).first().value("phase").toString(), QStringLiteral("green"));
    QCOMPARE(states(0).first().value("noTimer").toBool(), false);
    // The time left goes out as a whole number.
    const QString raw = m_rig->station(0).received().last().text;
    // Looks at the raw text because a parsed number no longer shows how it was written. The comma
    // or brace right after the digits rules out a fraction or an exponent.
    QVERIFY2(QRegularExpression(QStringLiteral("\"timeLeftMs\":\\d+[,}]")).match(raw).hasMatch(), qPrintable(raw));

    // One millisecond short of the interval: nothing yet. The next step makes it exactly 5000,
    // which already counts as due.
    m_rig->monotonic += 4999;
    tick();
    RaceManagerRig::settle();
    QCOMPARE(states(0).size(), 1);
    m_rig->monotonic += 1;
    tick();
    QVERIFY(m_rig->waitFor(0, event, 2));
    // Only the monotonic clock moved between the two messages, so the time left is counted on that
    // one.
    QVERIFY(states(0).at(1).value("timeLeftMs").toDouble() < states(0).at(0).value("timeLeftMs").toDouble());

    // The monotonic clock stays where it was at the last message, so the third one can only come
    // from the crossing, not from the repeat.
    m_rig->pass(3, 1000);
    m_rig->wall += 1200;
    tick();
    QVERIFY(m_rig->waitFor(0, event, 3));
    // The first crossing starts lap 1 rather than completing it, and it already gives the car a
    // place.
    const QJsonObject crossed = states(0).at(2);
    QCOMPARE(crossed.value("position").toInt(), 1);
    QCOMPARE(crossed.value("lap").toInt(), 1);
    QCOMPARE(crossed.value("crossingAgeMs").toDouble(), 1200.0);
    // The crossing is now 1500 ms old, but a growing age alone is no reason to send again.
    m_rig->wall += 300;
    tick();
    RaceManagerRig::settle();
    QCOMPARE(states(0).size(), 3);
}

void TstRaceStateFeed::stationBackFromOffline_getsTheCurrentState()
{
    QVERIFY(m_rig->startStations(1));
    m_rig->build();
    QVERIFY(m_rig->goOnline());
    QVERIFY(m_rig->goGreen(QStringLiteral("r1"), race::Race));
    const QString event = QString(sp::SetLoungeRaceState);
    tick();
    QVERIFY(m_rig->waitFor(0, event, 1));
    const QString id = RaceManagerRig::id(0);
    m_rig->station(0).dropClients();
    // The loss has to be noticed before the tick below, or that tick would still see the station
    // as online.
    QTRY_VERIFY(m_rig->control()->station(id)->state != RaceStation::Online);
    tick();
    // Reconnects by hand instead of waiting for the link's own retry.
    m_rig->control()->links().value(id)->reconnect();
    QTRY_VERIFY(m_rig->control()->station(id)->state == RaceStation::Online);
    tick();
    // No clock has moved since the first message, so the 5000 ms repeat isn't due; coming back
    // online is what brings the second one.
    QVERIFY(m_rig->waitFor(0, event, 2));
    QCOMPARE(states(0).at(1).value("phase").toString(), QStringLiteral("green"));
}

void TstRaceStateFeed::raceGaps_lapDownThenSameLap()
{
    QVERIFY(m_rig->startStations(3));
    m_rig->build();
    QVERIFY(m_rig->goOnline());
    RaceManager *manager = m_rig->manager();
    // Station i carries transponder i + 1, so car 3 in the passes below is station index 2 in the
    // checks.
    for (int i = 0; i < 3; ++i)
        manager->setTransponder(RaceManagerRig::id(i), i + 1);
    QVERIFY(m_rig->goGreen(QStringLiteral("r1"), race::Race, 30));
    // Car 1 three laps, car 2 two laps, car 3 one lap.
    for (quint32 cs : {1000u, 3000u, 5000u, 7000u})
        m_rig->pass(1, cs);
    // A lap needs two crossings: 1100, 3200 and 5400 make two laps, since the first one only
    // starts the count.
    for (quint32 cs : {1100u, 3200u, 5400u})
        m_rig->pass(2, cs);
    for (quint32 cs : {1200u, 3500u})
        m_rig->pass(3, cs);
    const QString event = QString(sp::SetLoungeRaceState);
    tick();
    QVERIFY(m_rig->waitFor(2, event, 1));
    QJsonObject third = states(2).last();
    QCOMPARE(third.value("position").toInt(), 3);
    // The gap is to the car directly ahead: car 2 has two laps against one, which gives 1. Against
    // the leader it would be 2.
    QCOMPARE(third.value("gapLaps").toInt(), 1);
    // A gap is given either in laps or in time; the other key is sent as null.
    QVERIFY(third.value("gapCs").isNull());
    // The lap is the one under way, so one completed lap reads as 2. The last lap is 3500 - 1200 =
    // 2300.
    QCOMPARE(third.value("lap").toInt(), 2);
    QCOMPARE(third.value("totalLaps").toInt(), 30);
    QCOMPARE(third.value("lastCs").toInt(), 2300);
    // The leader has nobody ahead and gets no gap.
    QVERIFY(states(0).last().value("gapCs").isNull());

    // Car 3 now has two laps like car 2, so the gap turns into time: 5900 - 5400 = 500, again to
    // the car ahead and not to the leader.
    m_rig->pass(3, 5900);
    tick();
    QVERIFY(m_rig->waitFor(2, event, 2));
    third = states(2).last();
    QCOMPARE(third.value("position").toInt(), 3);
    QVERIFY(third.value("gapLaps").isNull());
    QCOMPARE(third.value("gapCs").toDouble(), 500.0);
}

void TstRaceStateFeed::qualifying_noGapWithoutABestAhead()
{
    QVERIFY(m_rig->startStations(2));
    m_rig->build();
    QVERIFY(m_rig->goOnline());
    RaceManager *manager = m_rig->manager();
    manager->setTransponder(RaceManagerRig::id(0), 1);
    manager->setTransponder(RaceManagerRig::id(1), 2);
    QVERIFY(m_rig->goGreen(QStringLiteral("r1"), race::Qualifying));
    // One crossing each gives both cars a place but no lap time, so there is no best lap to
    // measure a gap from.
    m_rig->pass(1, 1000);
    m_rig->pass(2, 1100);
    const QString event = QString(sp::SetLoungeRaceState);
    tick();
    QVERIFY(m_rig->waitFor(0, event, 1));
    QVERIFY(m_rig->waitFor(1, event, 1));
    for (int i = 0; i < 2; ++i) {
        QVERIFY(states(i).last().value("position").toInt() > 0);
        QVERIFY(states(i).last().value("gapCs").isNull());
        QVERIFY(states(i).last().value("gapLaps").isNull());
    }

    // Both with a best lap: the gap is the difference of the bests.
    m_rig->pass(1, 3000);
    // The bests are 3000 - 1000 = 2000 and 3400 - 1100 = 2300, so the gap is 300. The crossings
    // themselves lie 400 apart, which would be the wrong measure here.
    m_rig->pass(2, 3400);
    tick();
    QVERIFY(m_rig->waitFor(1, event, 2));
    const QJsonObject second = states(1).last();
    QCOMPARE(second.value("position").toInt(), 2);
    QCOMPARE(second.value("gapCs").toDouble(), 300.0);
}

void TstRaceStateFeed::finished_sixRowsAndTheReceiversOwnPlace()
{
    QVERIFY(m_rig->startStations(8));
    m_rig->build();
    QVERIFY(m_rig->goOnline());
    RaceManager *manager = m_rig->manager();
    for (int i = 0; i < 8; ++i)
        manager->setTransponder(RaceManagerRig::id(i), i + 1);
    QVERIFY(m_rig->goGreen(QStringLiteral("r1"), race::Race, 300));
    // Car k crosses three times, each car slower than the one before.
    for (int lap = 0; lap < 3; ++lap) {
        // Car k starts at 1000 + 10k and then needs 2000 + 100k for a lap. Car 1 crosses at 1010,
        // 3110 and 5210, car 8 at 1080, 3880 and 6680, so the passes come in rising order of time.
        for (int k = 1; k <= 8; ++k)
            m_rig->pass(k, quint32(1000 + lap * (2000 + k * 100) + k * 10));
    }
    // Two laps out of 300 would not end the race, so it is ended by hand.
    manager->session(QStringLiteral("r1"))->endNow();
    QCOMPARE(manager->session(QStringLiteral("r1"))->phase(), RaceSession::Finished);
    tick();
    const QString event = QString(sp::SetLoungeRaceState);
    QVERIFY(m_rig->waitFor(7, event, 1));
    QVERIFY(m_rig->waitFor(0, event, 1));
    const QJsonObject last = states(7).last();
    QCOMPARE(last.value("phase").toString(), QStringLiteral("finished"));
    QCOMPARE(last.value("position").toInt(), 8);
    const QJsonObject results = last.value("results").toObject();
    QCOMPARE(results.value("place").toInt(), 8);
    QCOMPARE(results.value("cars").toInt(), 8);
    // The distance is capped: 300 laps are reported as 255, not wrapped round to 44.
    QCOMPARE(results.value("laps").toInt(), 255);
    // Car 8: first crossing at 1080, laps of 2800 cs each.
    QCOMPARE(results.value("totalCs").toDouble(), 5600.0);
    QCOMPARE(results.value("bestCs").toInt(), 2800);
    const QJsonArray rows = results.value("rows").toArray();
    // The list stops at six rows, so car 8 isn't in it and learns its result from place and
    // totalCs alone.
    QCOMPARE(rows.size(), 6);
    const QJsonObject leader = rows.at(0).toObject();
    QCOMPARE(leader.value("pos").toInt(), 1);
    QCOMPARE(leader.value("kind").toString(), QStringLiteral("total"));
    // The leader's row shows its own total, 2 * 2100 = 4200; the rows behind it show their
    // distance to it.
    QCOMPARE(leader.value("value").toDouble(), 4200.0);
    QCOMPARE(leader.value("fl").toBool(), true);
    QCOMPARE(leader.value("you").toBool(), false);
    QCOMPARE(leader.value("name").toString(), QStringLiteral("Bay 0"));
    const QJsonObject sixth = rows.at(5).toObject();
    QCOMPARE(sixth.value("kind").toString(), QStringLiteral("gap"));
    // This is the gap between the last crossings, 6260 - 5210 = 1050. The difference of the
    // totals, 5200 - 4200, would be 1000, because cars don't start their count at the same moment.
    QCOMPARE(sixth.value("value").toDouble(), double((1000 + 2 * 2600 + 60) - (1000 + 2 * 2100 + 10)));
    QCOMPARE(sixth.value("fl").toBool(), false);
    // The rows are made for each receiver: the leader's row has "you" set for station 0 and not
    // for station 7.
    QVERIFY(states(0).last().value("results").toObject().value("rows").toArray().at(0).toObject().value("you").toBool());
}

void TstRaceStateFeed::finished_unknownCarIsATagAndALappedCarShowsLaps()
{
    QVERIFY(m_rig->startStations(1));
    m_rig->build();
    QVERIFY(m_rig->goOnline());
    RaceManager *manager = m_rig->manager();
    manager->setTransponder(RaceManagerRig::id(0), 1);
    QVERIFY(m_rig->goGreen(QStringLiteral("r1"), race::Race, 5));
    // Transponder 99 belongs to no station, yet it is timed and placed like the others and wins
    // with two laps.
    for (quint32 cs : {1000u, 3000u, 5000u})
        m_rig->pass(99, cs);
    for (quint32 cs : {1100u, 3300u})
        m_rig->pass(1, cs);
    manager->session(QStringLiteral("r1"))->endNow();
    tick();
    QVERIFY(m_rig->waitFor(0, QString(sp::SetLoungeRaceState), 1));
    const QJsonObject results = states(0).last().value("results").toObject();
    QCOMPARE(results.value("place").toInt(), 2);
    QCOMPARE(results.value("laps").toInt(), 5);
    const QJsonArray rows = results.value("rows").toArray();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).toObject().value("name").toString(), QStringLiteral("TAG 99"));
    QCOMPARE(rows.at(1).toObject().value("kind").toString(), QStringLiteral("laps"));
    // Two laps against one: a lapped car's row gives the laps it is behind instead of a time.
    QCOMPARE(rows.at(1).toObject().value("value").toInt(), 1);
    QCOMPARE(rows.at(1).toObject().value("you").toBool(), true);
    QCOMPARE(rows.at(1).toObject().value("name").toString(), QStringLiteral("Bay 0"));
}

void TstRaceStateFeed::hold_evenTicksSpacedAndNeverWhileOffOrCountingDown()
{
    QVERIFY(m_rig->startStations(1));
    m_rig->build();
    RaceManager *manager = m_rig->manager();
    QVERIFY(m_rig->goOnline());
    const QString event = QString(sp::ActionLoungeStop);
    tick(); // odd tick: no hold
    RaceManagerRig::settle();
    QVERIFY(stops(0).isEmpty());
    // The second tick is an even one and sends the first hold; the spacing counts from here.
    tick();
    QVERIFY(m_rig->waitFor(0, event, 1));
    QCOMPARE(stops(0).first(), QJsonObject({{"auto", true}}));
    m_rig->monotonic += 1499;
    // Two ticks always include an even one, so at 1499 ms only the spacing can keep the hold back.
    tick(2);
    RaceManagerRig::settle();
    QCOMPARE(stops(0).size(), 1);
    // A wall-clock step back at the venue does not hold the hold back.
    m_rig->wall -= 3'600'000;
    m_rig->monotonic += 1;
    tick(2);
    QVERIFY(m_rig->waitFor(0, event, 2));

    // A countdown in the race: none of its cars is held.
    m_rig->monotonic += 5000;
    // Taken before the launch, so that the countdown's own stop can be told from the stops before
    // it.
    const int held = stops(0).size();
    QVERIFY(m_rig->launch(QStringLiteral("r1"), race::Race, true));
    QVERIFY(m_rig->waitFor(0, event, held + 1)); // the countdown's own stop
    RaceManagerRig::settle();
    const int afterLaunch = stops(0).size();
    // Two of these four ticks are even and the spacing is long over, so only the countdown keeps
    // the hold away.
    tick(4);
    RaceManagerRig::settle();
    QCOMPARE(stops(0).size(), afterLaunch);
    manager->session(QStringLiteral("r1"))->cancelCountdown();
    RaceManagerRig::settle();
    // Counted anew, because a stop sent up to this point must not be blamed on the ticks that
    // follow.
    const int afterCancel = stops(0).size();

    // Race control off: nobody is held (and nothing is linked any more).
    m_rig->control()->setActive(false);
    m_rig->monotonic += 5000;
    tick(4);
    RaceManagerRig::settle();
    QCOMPARE(stops(0).size(), afterCancel);
}

void TstRaceStateFeed::hold_leavesStoppedAndRacingCarsAlone()
{
    QVERIFY(m_rig->startStations(2));
    m_rig->build();
    RaceManager *manager = m_rig->manager();
    QVERIFY(m_rig->goOnline());
    // The second argument is the stopped flag: car 0 reports that it already stands still.
    QVERIFY(m_rig->setState(0, RaceManagerRig::carState(true, true)));
    // Must come before the start, so that car 0 stays out of the race while car 1 drives in it.
    manager->setEntered(QStringLiteral("r1"), RaceManagerRig::id(0), false);
    QVERIFY(m_rig->goGreen(QStringLiteral("r1"), race::Race));
    QVERIFY(manager->isRacing(RaceManagerRig::id(1)));
    RaceManagerRig::settle();
    // Car 1 may have been sent stops on the way to green, so only the change counts for it.
    const int before = stops(1).size();
    tick(2);
    RaceManagerRig::settle();
    QVERIFY(stops(0).isEmpty());
    QCOMPARE(stops(1).size(), before);

    // Not entered and reporting itself not stopped: held.
    QVERIFY(m_rig->setState(0, RaceManagerRig::carState(true, false)));
    tick(2);
    // No clock has moved since the ticks that passed car 0 over, so being passed over doesn't
    // start the wait between two holds.
    QVERIFY(m_rig->waitFor(0, QString(sp::ActionLoungeStop), 1));
}

CADREL_TEST_GUILESS_MAIN(TstRaceStateFeed)
#include "tst_racestatefeed.moc"
