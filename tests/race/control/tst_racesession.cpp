/*
 * Drives a RaceSession through launch, countdown, green, flag and finish against a scripted
 * decoder and a fake race manager. The timer and the session share two clocks that stand still
 * until a test moves them, and the tests call the timeout slots directly, so minutes of racing
 * pass without waiting. A typical test links the timer, sets the configuration, launches, waits
 * for the phase it needs, stores the moment of GO and then sends crossings. Station commands are
 * recorded in FakeRace and decoder commands in the transport, where the tests check them.
 */
#include "race/control/lapdeviceregistry.h"
#include "race/control/laptimer.h"
#include "race/control/lapwiz.h"
#include "race/control/racesession.h"

#include "scriptedlapwiztransport.h"
#include "testmain.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

using rigvane::LapTimer;
using rigvane::RaceResult;
using rigvane::RaceSession;
using cadreltest::ScriptedLapWizTransport;
namespace race = rigvane::race;

namespace {

const QString Decoder = QStringLiteral("AA:00:00:00:00:01");

// The race manager's side as the session sees it: every hook call is recorded, stop answers
// are held until the test gives them.
struct FakeRace
{
    race::RaceConfig config;
    QHash<QString, int> transponders;
    QStringList entrants;
    QStringList stops;
    QList<std::function<void(bool)>> stopAnswers;
    QStringList released;
    QList<QPair<QString, int>> armed;

    // The hooks read the members when they are called, so a test can still change the
    // configuration or entrants after the session is built. They hold a pointer to this object,
    // which must therefore stay in place and outlive the session.
    RaceSession::Hooks hooks()
    {
        RaceSession::Hooks h;
        h.config = [this] { return config; };
        h.raceName = [] { return QStringLiteral("Hall B"); };
        h.transponders = [this] { return transponders; };
        h.driverName = [](int t) { return QStringLiteral("Driver %1").arg(t); };
        h.carName = [](int) { return QString(); };
        h.entrants = [this] { return entrants; };
        // Every stop is recorded, but an answer is kept only if the caller passed a callback, so
        // stops can grow longer than stopAnswers.
        h.stopStation = [this](const QString &id, std::function<void(bool)> done) {
            stops.append(id);
            if (done)
                stopAnswers.append(done);
        };
        h.releaseStation = [this](const QString &id) { released.append(id); };
        h.armStart = [this](const QString &id, int inMs) { armed.append({id, inMs}); };
        return h;
    }
};

// Counts the answers to a launch and keeps the last error text, where an empty text means success.
// The callback points back at this object, so it has to live until the answer has come.
struct LaunchOutcome
{
    int calls = 0;
    QString error;
    std::function<void(const QString &)> callback()
    {
        return [this](const QString &text) {
            ++calls;
            error = text;
        };
    }
};

} // namespace

class TstRaceSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void countdownBeepsArmsAndReleases();
    void cancelledCountdownArmsNothing();
    void lapRaceFlagsOnTheLeaderAndEndsWhenAllFinished();
    void flagWindowEndsTheSession();
    void timedRaceWithoutCrossingsEndsWithoutResult();
    void timedPracticeEndsAtOnceAndIgnoresWallClockSteps();
    void withoutTimerTheEntrantRuleAndUntimedApply();
    void refusedTimerStartLeavesTheSessionIdle();
    void launchWhileBusyChangesNothing();
    void lateCrossingCompletesTheFirstLap();

private:
    bool linkTimer();
    void pass(int transponder, quint32 cs, qint64 afterGoMs);

    std::unique_ptr<ScriptedLapWizTransport> m_air;
    std::unique_ptr<LapTimer> m_timer;
    FakeRace m_race;
    std::unique_ptr<RaceSession> m_session;
    // The two fake clocks. The monotonic one measures the session; the wall clock only stamps it.
    qint64 m_monotonic = 0;
    qint64 m_wall = 0;
    // Monotonic time of GO. A test must set it once the session is green and before its first
    // pass(), which counts from here.
    qint64 m_goMono = 0;
};

void TstRaceSession::init()
{
    cadreltest::failOnUnexpectedWarnings();
    // Settings and the device registry outlive a single test, so both are emptied to keep one
    // test's decoder out of the next.
    QSettings().clear();
    rigvane::lapDeviceRegistry().clear();
    m_monotonic = 10'000;
    m_wall = 1'766'000'000'000;
    // Assigning keeps the object's address, and a later test starts with empty records.
    m_race = FakeRace();
    m_race.transponders = {{QStringLiteral("s1"), 11}, {QStringLiteral("s2"), 22}};
    m_race.entrants = {QStringLiteral("s1"), QStringLiteral("s2")};
    // The entrants exist twice: in the configuration and in the hook's list. They start out equal,
    // and a test can change one without the other.
    m_race.config.entrants = m_race.entrants;
    m_air = std::make_unique<ScriptedLapWizTransport>();
    m_air->addDecoder(QStringLiteral("LapWiz"), Decoder);
    rigvane::RaceClocks clocks;
    // The timer and the session get the same clocks, so a crossing's arrival and the session's own
    // time agree.
    clocks.monotonicMs = [this] { return m_monotonic; };
    clocks.wallMs = [this] { return m_wall; };
    m_timer = std::make_unique<LapTimer>(QStringLiteral("race"), nullptr, clocks);
    m_session = std::make_unique<RaceSession>(m_timer.get(), m_race.hooks(), nullptr, clocks);
}

void TstRaceSession::cleanup()
{
    // The session holds a plain pointer to the timer, so it has to go first.
    m_session.reset();
    m_timer.reset();
    m_air.reset();
}

bool TstRaceSession::linkTimer()
{
    m_timer->connectBluetooth();
    // Runs the event loop for up to three seconds while the link comes up. It returns false on
    // timeout, so callers wrap it in QVERIFY.
    return QTest::qWaitFor([this] { return m_timer->linkState() == LapTimer::Linked; }, 3000);
}

// A crossing reported by the decoder the given time after GO.
void TstRaceSession::pass(int transponder, quint32 cs, qint64 afterGoMs)
{
    // Sets the clock instead of adding to it, so calls should come in rising order. The cs value
    // is the decoder's own clock in hundredths of a second and is independent of the arrival time:
    // 1000 cs may arrive 1000 ms after GO.
    m_monotonic = m_goMono + afterGoMs;
    m_air->pass(Decoder, transponder, cs);
}

void TstRaceSession::countdownBeepsArmsAndReleases()
{
    QVERIFY(linkTimer());
    m_race.config.type = race::Race;
    m_race.config.countdownSeconds = 3;
    QSignalSpy beeps(m_session.get(), &RaceSession::beep);
    LaunchOutcome launched;
    m_session->launch(launched.callback());
    QCOMPARE(m_session->isLaunching(), true);
    QTRY_COMPARE(launched.calls, 1);
    QCOMPARE(launched.error, QString());
    // A lap race has no time limit, so the decoder gets a fixed 7200 here; the one-minute timed
    // race further down gets 660.
    QCOMPARE(m_air->writes(Decoder).last(), rigvane::lapwiz::startFrame(7200));
    QCOMPARE(m_session->phase(), RaceSession::Countdown);
    QCOMPARE(m_session->countdownLeft(), 3);
    // Both stations are told to stop as the countdown begins. The time each takes to answer gives
    // its radio delay.
    QCOMPARE(m_race.stops, m_race.entrants);
    QCOMPARE(m_session->timeLeftMs(), qint64(-1));

    // s1 answers after 100 ms, s2 after 900 ms: one-way delays 50 and 200 (the 400 ms cap).
    m_monotonic += 100;
    m_race.stopAnswers.at(0)(true);
    // Nothing is armed until the last answer is in, because all cars share one moment of GO.
    QVERIFY(m_race.armed.isEmpty());
    m_monotonic += 800;
    m_race.stopAnswers.at(1)(true);
    QCOMPARE(m_race.armed.size(), 2);
    // Each car is armed for the countdown less its one-way delay: 3000 - 50 = 2950 for s1 and 3000
    // - 200 = 2800 for s2. The 900 ms answer would give 450 without the cap.
    QVERIFY(m_race.armed.contains(qMakePair(QStringLiteral("s1"), 2950)));
    QVERIFY(m_race.armed.contains(qMakePair(QStringLiteral("s2"), 2800)));
    // The first beep comes together with the arming, not with the launch.
    QCOMPARE(beeps.count(), 1);
    auto *countdown = m_session->findChild<QTimer *>(QStringLiteral("raceSessionCountdown"));
    QVERIFY(countdown->isActive());

    // Called by hand in place of the one-second timer, which cannot fire here because no event
    // loop runs between these lines. With the beep at arming, two ticks make three beeps, and the
    // third tick is GO.
    m_session->onCountdownTick();
    m_session->onCountdownTick();
    QCOMPARE(beeps.count(), 3);
    QCOMPARE(m_session->phase(), RaceSession::Countdown);
    QVERIFY(m_race.released.isEmpty());
    m_session->onCountdownTick();
    QCOMPARE(m_session->phase(), RaceSession::Green);
    QCOMPARE(beeps.count(), 4);
    // The flag in the signal tells the GO beep (true) from the countdown beeps (false).
    QCOMPARE(beeps.last().at(0).toBool(), true);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(beeps.at(i).at(0).toBool(), false);
    QCOMPARE(m_race.released, m_race.entrants);
    QVERIFY(!countdown->isActive());
    QVERIFY(m_session->findChild<QTimer *>(QStringLiteral("raceSessionTick"))->isActive());
    // The moment of GO is reported in wall clock time, although the session is timed by the
    // monotonic clock.
    QCOMPARE(m_session->goAtMs(), m_wall);
    QVERIFY(m_session->isTimerRace());
}

void TstRaceSession::cancelledCountdownArmsNothing()
{
    QVERIFY(linkTimer());
    m_race.config.type = race::Race;
    LaunchOutcome launched;
    m_session->launch(launched.callback());
    QTRY_COMPARE(m_session->phase(), RaceSession::Countdown);
    m_session->cancelCountdown();
    QCOMPARE(m_session->phase(), RaceSession::Idle);
    QCOMPARE(m_race.stops.size(), 4); // held for the start, then stopped by the cancel

    QSignalSpy beeps(m_session.get(), &RaceSession::beep);
    // The answers to the first two stops arrive after the cancel. They must neither arm a car nor
    // start the beeps.
    m_race.stopAnswers.at(0)(true);
    m_race.stopAnswers.at(1)(true);
    QVERIFY(m_race.armed.isEmpty());
    QCOMPARE(beeps.count(), 0);
    QVERIFY(!m_session->findChild<QTimer *>(QStringLiteral("raceSessionCountdown"))->isActive());
    QVERIFY(!m_session->findChild<QTimer *>(QStringLiteral("raceSessionTick"))->isActive());

    // Answers of an abandoned countdown that arrive during the next one arm nothing either.
    m_race.stopAnswers.clear();
    m_session->launch(launched.callback());
    QTRY_COMPARE(m_session->phase(), RaceSession::Countdown);
    QCOMPARE(m_race.stopAnswers.size(), 2);
    // A copy, since the list is cleared before the next launch fills it with new callbacks.
    auto stale = m_race.stopAnswers;
    m_session->cancelCountdown();
    m_race.stopAnswers.clear();
    m_session->launch(launched.callback());
    QTRY_COMPARE(m_session->phase(), RaceSession::Countdown);
    // The new countdown is also waiting for two answers. If old ones counted, these two would
    // complete it and arm the cars with wrong delays.
    stale.at(0)(true);
    stale.at(1)(true);
    QVERIFY(m_race.armed.isEmpty());
    QCOMPARE(beeps.count(), 0);
    m_race.stopAnswers.at(0)(true);
    m_race.stopAnswers.at(1)(false); // a station that did not take the stop is not armed
    // The refusal still counts as an answer, so the countdown goes on with the one car that
    // stopped.
    QCOMPARE(m_race.armed.size(), 1);
    QCOMPARE(m_race.armed.at(0).first, QStringLiteral("s1"));
    QCOMPARE(beeps.count(), 1);
}

void TstRaceSession::lapRaceFlagsOnTheLeaderAndEndsWhenAllFinished()
{
    QVERIFY(linkTimer());
    m_race.config.type = race::Race;
    m_race.config.laps = 2;
    // Without a standing start no station is stopped at launch, so the stops checked below come
    // from finishing cars.
    m_race.config.standingStart = false;
    QSignalSpy finished(m_session.get(), &RaceSession::finished);
    LaunchOutcome launched;
    m_session->launch(launched.callback());
    QTRY_COMPARE(m_session->phase(), RaceSession::Green);
    m_goMono = m_monotonic;

    // The first crossing only opens lap 1, so laps are crossings less one: transponder 11 crosses
    // at 1000, 3000 and 5000 cs and has two laps.
    pass(11, 1000, 1000); // race time 1 s: starts lap 1
    pass(22, 1100, 2000);
    pass(99, 1150, 2500); // a car that is not entered
    pass(11, 3000, 21000);
    pass(22, 3200, 23000);
    QCOMPARE(m_session->phase(), RaceSession::Green);
    pass(11, 5000, 41000); // the leader's second lap: flag, and its finish
    QCOMPARE(m_session->phase(), RaceSession::Flag);
    QCOMPARE(m_race.stops, QStringList{QStringLiteral("s1")});
    // The window for the remaining cars starts in full at the flag and runs on the monotonic
    // clock.
    QVERIFY(m_session->stragglerLeftMs() == RaceSession::FlagWindowMs);
    m_monotonic += 1000;
    QCOMPARE(m_session->stragglerLeftMs(), qint64(RaceSession::FlagWindowMs - 1000));

    pass(11, 7000, 42000); // after the flag: does not count
    pass(22, 5300, 43000);
    QCOMPARE(m_race.stops, (QStringList{QStringLiteral("s1"), QStringLiteral("s2")}));
    QCOMPARE(m_session->phase(), RaceSession::Flag); // transponder 99 still has to finish
    // After the flag a car finishes at its next crossing, whatever its lap count: 99 ends with one
    // lap. As the last car still out, it also ends the session.
    pass(99, 6000, 50000);
    QCOMPARE(m_session->phase(), RaceSession::Finished);
    QCOMPARE(finished.count(), 1);
    const RaceResult result = finished.at(0).at(0).value<RaceResult>();
    QCOMPARE(result.id, m_wall);
    QCOMPARE(result.track, QStringLiteral("Hall B"));
    QCOMPARE(result.laps, 2);
    QCOMPARE(result.rows.size(), 3);
    QCOMPARE(result.rows.at(0).transponder, 11);
    QCOMPARE(result.rows.at(0).laps, 2);
    // The finishing crossing at 5000 cs; the later one at 7000 left the row untouched.
    QCOMPARE(result.rows.at(0).lastPass, qint64(5000));
    QVERIFY(result.rows.at(0).finished);
    QCOMPARE(result.rows.at(1).transponder, 22);
    QCOMPARE(result.rows.at(1).laps, 2);
    QCOMPARE(result.rows.at(2).transponder, 99);
    QCOMPARE(result.rows.at(2).laps, 1);
    QCOMPARE(result.rows.at(0).name, QStringLiteral("Driver 11"));
    // The decoder is stopped and every entrant stopped once more at the end.
    QCOMPARE(m_air->writes(Decoder).last(), rigvane::lapwiz::stopFrame());
    // Two stops as s1 and s2 finished, plus one for each entrant at the end. Transponder 99
    // belongs to no station, so it gets none.
    QCOMPARE(m_race.stops.size(), 4);
    QVERIFY(!m_race.stops.contains(QStringLiteral("99")));

    m_session->reset();
    QCOMPARE(m_session->phase(), RaceSession::Idle);
    QVERIFY(m_timer->passTimes().isEmpty());
}

void TstRaceSession::flagWindowEndsTheSession()
{
    QVERIFY(linkTimer());
    m_race.config.type = race::Race;
    m_race.config.laps = 1;
    m_race.config.standingStart = false;
    QSignalSpy finished(m_session.get(), &RaceSession::finished);
    // An empty callback is allowed; the session has to check it before calling.
    m_session->launch({});
    QTRY_COMPARE(m_session->phase(), RaceSession::Green);
    m_goMono = m_monotonic;
    pass(11, 100, 1000);
    pass(22, 150, 1500);
    // The second crossing of 11 completes the only lap and raises the flag, while 22 has only
    // opened its first.
    pass(11, 2100, 21000);
    QCOMPARE(m_session->phase(), RaceSession::Flag);
    auto *flag = m_session->findChild<QTimer *>(QStringLiteral("raceSessionFlag"));
    QVERIFY(flag->isActive());
    QCOMPARE(flag->interval(), RaceSession::FlagWindowMs);
    // Stands in for the window running out. The car still on track keeps its row but is not marked
    // as finished.
    m_session->onFlagTimeout();
    QCOMPARE(m_session->phase(), RaceSession::Finished);
    QCOMPARE(finished.count(), 1);
    const RaceResult result = finished.at(0).at(0).value<RaceResult>();
    QCOMPARE(result.rows.size(), 2);
    QVERIFY(result.rows.at(0).finished);
    QVERIFY(!result.rows.at(1).finished);
}

void TstRaceSession::timedRaceWithoutCrossingsEndsWithoutResult()
{
    QVERIFY(linkTimer());
    m_race.config.type = race::Race;
    m_race.config.format = race::Time;
    m_race.config.minutes = 1;
    m_race.config.standingStart = false;
    QSignalSpy finished(m_session.get(), &RaceSession::finished);
    m_session->launch({});
    QTRY_COMPARE(m_session->phase(), RaceSession::Green);
    QCOMPARE(m_air->writes(Decoder).last(), rigvane::lapwiz::startFrame(660));
    // One millisecond short of the minute the session must still be green; the next one brings it
    // to exactly 60,000 and ends it.
    m_monotonic += 59'999;
    m_session->onTick();
    QCOMPARE(m_session->timeLeftMs(), qint64(1));
    QCOMPARE(m_session->phase(), RaceSession::Green);
    m_monotonic += 1;
    m_session->onTick();
    QCOMPARE(m_session->phase(), RaceSession::Finished);
    // With no crossing there is no row, so the session finishes without sending a result.
    QCOMPARE(finished.count(), 0);
    QCOMPARE(m_session->elapsedMs(), qint64(60'000));
}

void TstRaceSession::timedPracticeEndsAtOnceAndIgnoresWallClockSteps()
{
    QVERIFY(linkTimer());
    m_race.config.type = race::Practice;
    // The format is left at laps, yet practice runs by its minutes.
    m_race.config.minutes = 2;
    QSignalSpy finished(m_session.get(), &RaceSession::finished);
    m_session->launch({});
    QTRY_COMPARE(m_session->phase(), RaceSession::Green);
    m_goMono = m_monotonic;
    pass(11, 500, 5000);
    pass(11, 2500, 25000);
    // The venue PC's clock jumps an hour: the session runs on.
    m_wall += 3'600'000;
    m_session->onTick();
    QCOMPARE(m_session->phase(), RaceSession::Green);
    // 120,000 ms of practice less the 25,000 ms of the last crossing; the hour's jump of the wall
    // clock does not count.
    QCOMPARE(m_session->timeLeftMs(), qint64(95'000));
    m_monotonic = m_goMono + 120'000;
    m_session->onTick();
    QCOMPARE(m_session->phase(), RaceSession::Finished);
    QCOMPARE(finished.count(), 1);
    const RaceResult result = finished.at(0).at(0).value<RaceResult>();
    // The clock jumped after GO and the id matches the new time, so the id is taken at the end and
    // not at the start.
    QCOMPARE(result.id, m_wall);
    QCOMPARE(result.rows.size(), 1); // s2 never crossed
    // The lap is the difference of the two decoder times, 2500 - 500 = 2000 cs.
    QCOMPARE(result.rows.at(0).best, 2000);
    QVERIFY(!m_session->isTimerRace());
}

void TstRaceSession::withoutTimerTheEntrantRuleAndUntimedApply()
{
    m_race.config.type = race::Race;
    m_race.config.untimed = true;
    // Only the hook's list is emptied; the configuration still names both stations. So the launch
    // goes by who is online, not by who was entered.
    m_race.entrants.clear();
    LaunchOutcome outcome;
    m_session->launch(outcome.callback());
    QCOMPARE(outcome.error, QStringLiteral("No car in this race is online."));
    QCOMPARE(m_session->phase(), RaceSession::Idle);

    m_race.entrants = {QStringLiteral("s1")};
    QSignalSpy finished(m_session.get(), &RaceSession::finished);
    QSignalSpy beeps(m_session.get(), &RaceSession::beep);
    m_session->launch(outcome.callback());
    QCOMPARE(outcome.calls, 2);
    QCOMPARE(outcome.error, QString());
    QCOMPARE(m_session->phase(), RaceSession::Green); // no countdown without a timer
    QVERIFY(m_session->noTimer());
    // The session changes its own copy: without a timer, an untimed race runs as practice by time,
    // with no end.
    QCOMPARE(m_session->config().type, race::Practice);
    QCOMPARE(m_session->config().format, race::Time);
    QCOMPARE(beeps.count(), 1);
    QCOMPARE(m_session->timeLeftMs(), qint64(-1));
    // A whole day later the session is still green, so only endNow() ends it here.
    m_monotonic += 24 * 3'600'000;
    m_session->onTick();
    QCOMPARE(m_session->phase(), RaceSession::Green);
    QVERIFY(m_session->results().isEmpty());
    m_session->endNow();
    QCOMPARE(m_session->phase(), RaceSession::Finished);
    QCOMPARE(finished.count(), 0);
    QVERIFY(m_air->writes(Decoder).isEmpty());
}

void TstRaceSession::refusedTimerStartLeavesTheSessionIdle()
{
    QVERIFY(linkTimer());
    // Makes the decoder turn the start down, so the launch fails only after its reply and not at
    // once.
    m_air->setAutoReply(true, false);
    LaunchOutcome outcome;
    m_session->launch(outcome.callback());
    QTRY_COMPARE(outcome.calls, 1);
    QCOMPARE(outcome.error, QStringLiteral("The lap timer didn't start."));
    QCOMPARE(m_session->phase(), RaceSession::Idle);
    QVERIFY(!m_session->isLaunching());
    m_air->setAutoReply(true, true);
    // A failed launch must leave nothing behind that blocks the next one. The count goes on from 1
    // to 2 because both launches share one outcome.
    m_session->launch(outcome.callback());
    QTRY_COMPARE(outcome.calls, 2);
    QCOMPARE(outcome.error, QString());
    QCOMPARE(m_session->phase(), RaceSession::Green);
}

void TstRaceSession::launchWhileBusyChangesNothing()
{
    QVERIFY(linkTimer());
    m_race.config.type = race::Race;
    // Without automatic replies the first launch stays pending until the test sends the decoder's
    // answer itself.
    m_air->setAutoReply(false);
    LaunchOutcome first;
    LaunchOutcome second;
    m_session->launch(first.callback());
    m_session->launch(second.callback());
    // The second caller is answered at once and without an error, but nothing more goes to the
    // decoder and the first caller keeps waiting.
    QCOMPARE(second.calls, 1);
    QCOMPARE(second.error, QString());
    QCOMPARE(first.calls, 0);
    QCOMPARE(m_air->writes(Decoder).size(), 1);
    // The decoder's answer to the start command. It is handled within this call, so the checks
    // need no waiting.
    m_air->notify(Decoder, rigvane::lapwiz::buildFrame(3, QByteArray(1, 0)));
    QCOMPARE(first.calls, 1);
    QCOMPARE(m_session->phase(), RaceSession::Countdown);
    const int stops = int(m_race.stops.size());
    LaunchOutcome third;
    m_session->launch(third.callback());
    QCOMPARE(third.calls, 1);
    QCOMPARE(m_race.stops.size(), stops);
    QCOMPARE(m_air->writes(Decoder).size(), 1);
    QCOMPARE(m_session->phase(), RaceSession::Countdown);

    // A decoder that still runs from an earlier session is stopped before the new start.
    m_session->cancelCountdown();
    // Answers the stop that the cancel sent. The frame after it makes the timer count as running
    // again, with no session of its own behind it.
    m_air->notify(Decoder, rigvane::lapwiz::buildFrame(4, QByteArray(1, 0)));
    m_air->notify(Decoder, rigvane::lapwiz::buildFrame(1, QByteArray::fromHex("01025800785F")));
    QVERIFY(m_timer->isRunning());
    m_air->clearWrites();
    m_session->launch({});
    // Only the stop goes out at first. The start has to wait for the decoder's answer to it, sent
    // on the next line.
    QCOMPARE(m_air->writes(Decoder), QList<QByteArray>{rigvane::lapwiz::stopFrame()});
    m_air->notify(Decoder, rigvane::lapwiz::buildFrame(4, QByteArray(1, 0)));
    QCOMPARE(m_air->writes(Decoder).last(), rigvane::lapwiz::startFrame(7200));
}

void TstRaceSession::lateCrossingCompletesTheFirstLap()
{
    QVERIFY(linkTimer());
    m_race.config.type = race::Race;
    m_race.config.standingStart = false;
    m_session->launch({});
    QTRY_COMPARE(m_session->phase(), RaceSession::Green);
    m_goMono = m_monotonic;
    pass(11, 1000, 1000); // ties the decoder's clock: decoder 1000 cs = race time 100 cs
    // The decoder's clock is 900 cs ahead of race time, so 1400 becomes 500. A first crossing this
    // late closes lap 1, timed from GO, while the one at 100 cs only opens it.
    pass(22, 1400, 5000); // race time 500 cs: started behind the line
    const QList<RaceResult::Row> rows = m_session->results();
    QCOMPARE(rows.size(), 2);
    // Transponder 22 leads although it crossed later, because one full lap ranks above none.
    QCOMPARE(rows.at(0).transponder, 22);
    QCOMPARE(rows.at(0).laps, 1);
    QCOMPARE(rows.at(0).last, 500);
    QCOMPARE(rows.at(0).startOffset, 500);
    QCOMPARE(rows.at(1).laps, 0);
}

CADREL_TEST_GUILESS_MAIN(TstRaceSession)
#include "tst_racesession.moc"
