/*
 * Feeds race state to the stations and holds the cars that are not racing, both driven by tick().
 * For each supported station that asks for race data, tick() has raceStateFor() build a JSON state
 * from the race's session, lap timer and results, then compares it with what m_lastSent holds to
 * decide whether to send. On every second tick holdIdleCars() sends automatic stops, spaced for
 * each station through m_lastHold. The constructor sets up the timer without starting it, so
 * ticking begins when timer() is started or tick() is called from outside.
 */
#include "race/control/racestatefeed.h"

#include "race/control/laptimer.h"
#include "race/control/racecontrol.h"
#include "race/control/racesession.h"
#include "race/control/racestation.h"
#include "race/stationprotocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <algorithm>

namespace rigvane {

namespace sp = stationprotocol;

namespace {

// Constants because tick() has to remove and read back the very keys that raceStateFor() writes.
const QString PhaseKey = QStringLiteral("phase");
const QString TimeLeftKey = QStringLiteral("timeLeftMs");
const QString CrossingAgeKey = QStringLiteral("crossingAgeMs");
const QString IdleText = QStringLiteral("idle");
// Upper limit on lap counts and lap gaps passed through capCount(): 300 goes out as 255, 12 stays
// 12.
constexpr int CountCap = 255;

QString phaseText(RaceSession::Phase phase)
{
    switch (phase) {
    case RaceSession::Countdown:
        return QStringLiteral("countdown");
    case RaceSession::Green:
        return QStringLiteral("green");
    case RaceSession::Flag:
        return QStringLiteral("flag");
    case RaceSession::Finished:
        return QStringLiteral("finished");
    case RaceSession::Idle:
        break;
    }
    return IdleText;
}

// A negative lastPass means no crossing yet. Such rows must stay out of positions and gaps, whose
// arithmetic would take the marker for a time.
bool hasCrossing(const RaceResult::Row &row)
{
    return row.lastPass >= 0;
}

qint64 capCount(qint64 count)
{
    return std::min<qint64>(count, CountCap);
}

// Falls back from driver to car to transponder number, so a row in the results list is not left
// without a name.
QString rowName(const RaceResult::Row &row)
{
    if (!row.name.isEmpty())
        return row.name;
    if (!row.car.isEmpty())
        return row.car;
    return QStringLiteral("TAG %1").arg(row.transponder);
}

} // namespace

RaceStateFeed::RaceStateFeed(RaceManager *manager, RaceControl *control, RaceClocks clocks)
    : QObject(manager)
    , m_manager(manager)
    , m_control(control)
    , m_clocks(std::move(clocks))
    , m_timer(new QTimer(this))
{
    m_timer->setObjectName(QStringLiteral("raceManagerFeed"));
    m_timer->setInterval(RaceManager::FeedMs);
    connect(m_timer, &QTimer::timeout, this, &RaceStateFeed::tick);
}

void RaceStateFeed::tick()
{
    ++m_ticks;
    // The counter goes up first, so the first hold comes on tick 2, not on tick 1.
    if (m_ticks % 2 == 0)
        holdIdleCars();
    // Wall time serves the age of a crossing, monotonic time the spacing of repeats.
    const qint64 wallNow = m_clocks.wall();
    const qint64 monoNow = m_clocks.monotonic();
    QSet<QString> fed;
    for (const RaceManager::Race &r : m_manager->races()) {
        for (const QString &id : r.stations) {
            const RaceStation *record = m_control->station(id);
            if (!record || !stationSupported(*record)
                || !record->loungeState.value(sp::KeyRaceData).toBool(false))
                continue;
            // Marked before the decision to send, so a station that merely has nothing new keeps
            // its entry in the cleanup below.
            fed.insert(id);
            const QJsonObject state = raceStateFor(r, id, wallNow);
            // These two members move with the clock. Left in, they would make nearly every tick
            // look like a change; the state that is sent still carries them.
            QJsonObject compared = state;
            compared.remove(TimeLeftKey);
            compared.remove(CrossingAgeKey);
            // QJsonObject keeps its keys sorted, so equal states give equal text and a string
            // comparison is enough.
            const QString text = QString::fromUtf8(QJsonDocument(compared).toJson(QJsonDocument::Compact));
            const bool idle = state.value(PhaseKey).toString() == IdleText;
            bool send;
            const auto sent = m_lastSent.constFind(id);
            if (sent != m_lastSent.cend()) {
                // An unchanged idle state is not repeated; in the other phases it goes out again
                // once RepeatMs has passed.
                if (sent->text == text)
                    send = !idle && monoNow - sent->atMs >= RaceManager::RepeatMs;
                else
                    send = true;
            } else {
                // With nothing sent before, an idle state goes out only for an open race. A
                // skipped one is not recorded, so the question comes up again next tick and
                // opening the race sends it.
                send = !idle || m_manager->isRaceOpen(r.id);
            }
            if (!send)
                continue;
            // Counts as sent whatever the answer, which the empty callback ignores. While a race
            // runs, the repeat makes up for a lost one.
            m_lastSent.insert(id, SentState {text, monoNow});
            m_control->request(id, sp::SetLoungeRaceState, state, [](bool, const QJsonObject &) {});
        }
    }
    // Forgets stations that were not eligible this tick, so one that comes back is treated as new
    // and gets its state again.
    for (auto it = m_lastSent.begin(); it != m_lastSent.end();) {
        if (!fed.contains(it.key()))
            it = m_lastSent.erase(it);
        else
            ++it;
    }
}

// Builds the state in stages: first the part that holds for any station, then the car's own
// standing, then, once the session has finished, the results table. Each early return leaves a
// usable state with the defaults of the stages not reached.
QJsonObject RaceStateFeed::raceStateFor(const RaceManager::Race &r, const QString &stationId, qint64 nowMs) const
{
    const RaceSession *s = m_manager->session(r.id);
    const LapTimer *timer = m_manager->lapTimer(r.id);
    const RaceSession::Phase phase = s ? s->phase() : RaceSession::Idle;
    const race::RaceConfig config = s ? s->config() : r.config;
    const bool running = s && phase != RaceSession::Idle;

    // Once the session has left Idle, it decides whether there is timing. Before that the lap
    // timer's current link does, and a missing or unlinked timer counts as none.
    bool timerless = true;
    bool lapRace = false;
    if (running) {
        timerless = s->noTimer();
        lapRace = !timerless && config.isLapRace();
    } else if (timer && timer->linkState() == LapTimer::Linked) {
        timerless = false;
        lapRace = config.isLapRace();
    }
    const qint64 timeLeft = running ? s->timeLeftMs() : -1;

    // These keys are present in every state, with zero, false or null standing for "nothing to
    // show". Only "results" is added later.
    QJsonObject state {{PhaseKey, phaseText(phase)},
                       {QStringLiteral("lapRace"), lapRace},
                       {QStringLiteral("noTimer"), timerless},
                       {QStringLiteral("finished"), false},
                       {QStringLiteral("position"), 0},
                       {QStringLiteral("lap"), 0},
                       {QStringLiteral("totalLaps"), lapRace ? capCount(config.laps) : 0},
                       {TimeLeftKey, timeLeft < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(timeLeft)},
                       {QStringLiteral("lastCs"), QJsonValue::Null},
                       {QStringLiteral("bestCs"), QJsonValue::Null},
                       {QStringLiteral("gapCs"), QJsonValue::Null},
                       {QStringLiteral("gapLaps"), QJsonValue::Null},
                       {CrossingAgeKey, QJsonValue::Null},
                       {QStringLiteral("name"), m_manager->driverName(stationId)}};

    const int number = m_manager->transponder(stationId);
    if (!running || timerless || number <= 0 || !r.config.entrants.contains(stationId))
        return state;
    const QList<RaceResult::Row> rows = s->results();
    int j = -1;
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).transponder == number)
            j = i;
    }
    // Until its first crossing the car keeps position 0 and lap 0.
    if (j < 0 || !hasCrossing(rows.at(j)))
        return state;
    const RaceResult::Row &row = rows.at(j);

    // The gap is to the car directly ahead, not to the leader. In a race, 8 laps against 10 gives
    // gapLaps 2; on equal laps, last passes of 5230 and 5000 give gapCs 230.
    if (j > 0 && hasCrossing(rows.at(j - 1))) {
        const RaceResult::Row &ahead = rows.at(j - 1);
        if (config.type == race::Race) {
            if (ahead.laps > row.laps)
                state.insert(QStringLiteral("gapLaps"), capCount(ahead.laps - row.laps));
            else
                state.insert(QStringLiteral("gapCs"), row.lastPass - ahead.lastPass);
        } else if (row.best >= 0 && ahead.best >= 0) {
            // Outside a race the order is about best laps, so the gap is too: 1530 behind 1500
            // gives 30. Both cars need a best lap.
            state.insert(QStringLiteral("gapCs"), row.best - ahead.best);
        }
    }
    state.insert(QStringLiteral("finished"), row.finished);
    state.insert(QStringLiteral("position"), j + 1);
    // Shows the lap being driven: 3 completed laps give 4, but a finished car stays at 3.
    state.insert(QStringLiteral("lap"), capCount(row.laps + (row.finished ? 0 : 1)));
    if (row.last >= 0)
        state.insert(QStringLiteral("lastCs"), row.last);
    if (row.best >= 0)
        state.insert(QStringLiteral("bestCs"), row.best);

    if (phase != RaceSession::Finished) {
        const qint64 crossedAt = timer ? timer->lastCrossingMs().value(number, 0) : 0;
        // Zero means no crossing time is known. The age is held at zero or above because a wall
        // clock stepped back could make it negative.
        if (crossedAt != 0 && !row.finished)
            state.insert(CrossingAgeKey, std::max<qint64>(nowMs - crossedAt, 0));
        return state;
    }

    // Keeps the order of the standings and drops cars that never crossed. It cannot be empty,
    // since this car's own row passed the same test above; first() below relies on that.
    QList<RaceResult::Row> crossed;
    for (const RaceResult::Row &candidate : rows) {
        if (hasCrossing(candidate))
            crossed.append(candidate);
    }
    // Stays -1 when no car has a best lap. Cars that tie for the fastest are all marked.
    int fastest = -1;
    for (const RaceResult::Row &candidate : std::as_const(crossed)) {
        if (candidate.best >= 0 && (fastest < 0 || candidate.best < fastest))
            fastest = candidate.best;
    }
    const RaceResult::Row &leader = crossed.first();
    QJsonArray shown;
    // At most six rows are listed, so this car may not be among them; "place" below still gives
    // its position.
    for (int i = 0; i < std::min<int>(6, int(crossed.size())); ++i) {
        const RaceResult::Row &c = crossed.at(i);
        QJsonObject element {{QStringLiteral("pos"), i + 1},
                             {QStringLiteral("you"), c.transponder == number},
                             {QStringLiteral("fl"), c.best >= 0 && c.best == fastest},
                             {QStringLiteral("name"), rowName(c)}};
        if (c.best >= 0)
            element.insert(QStringLiteral("bestCs"), c.best);
        if (i == 0) {
            element.insert(QStringLiteral("kind"), QStringLiteral("total"));
            // In a race the leader's total includes its start offset: passes 1000 and 31000 with
            // offset 150 give 30150, and a negative offset adds nothing. Otherwise the value is
            // the best lap, or 0 without one.
            element.insert(QStringLiteral("value"),
                           config.type == race::Race
                               ? c.lastPass - c.firstPass + std::max(c.startOffset, 0)
                               : qint64(std::max(c.best, 0)));
        } else if (config.type == race::Race && c.laps < leader.laps) {
            // A lapped car shows laps down, as a difference in crossing times would mislead: 10
            // laps against the leader's 12 gives 2.
            element.insert(QStringLiteral("kind"), QStringLiteral("laps"));
            element.insert(QStringLiteral("value"), leader.laps - c.laps);
        } else {
            element.insert(QStringLiteral("kind"), QStringLiteral("gap"));
            // Outside a race a car without a best lap has a negative one, and the lower limit
            // turns the difference into 0.
            element.insert(QStringLiteral("value"), config.type == race::Race
                                                        ? c.lastPass - leader.lastPass
                                                        : qint64(std::max(c.best - leader.best, 0)));
        }
        shown.append(element);
    }
    QJsonObject results {{QStringLiteral("place"), j + 1},
                         {QStringLiteral("cars"), int(crossed.size())},
                         {QStringLiteral("laps"), capCount(lapRace ? config.laps : leader.laps)},
                         {QStringLiteral("rows"), shown}};
    // With no lap completed there is no span between crossings to report, so the key is left out.
    if (row.laps > 0)
        results.insert(QStringLiteral("totalCs"), row.lastPass - row.firstPass);
    if (row.best >= 0)
        results.insert(QStringLiteral("bestCs"), row.best);
    state.insert(QStringLiteral("results"), results);
    return state;
}

void RaceStateFeed::holdIdleCars()
{
    if (!m_control->isActive())
        return;
    const qint64 now = m_clocks.monotonic();
    for (const RaceManager::Race &r : m_manager->races()) {
        const RaceSession *s = m_manager->session(r.id);
        // During the countdown the session itself holds the cars and arms their starts; a stop
        // from here could interfere with that.
        if (s && s->phase() == RaceSession::Countdown)
            continue;
        for (const QString &id : r.stations) {
            const RaceStation *record = m_manager->takingPart(id);
            // Passes over stations that take no part, that already report being stopped, or whose
            // car is racing.
            if (!record || stationStopped(*record) || m_manager->isRacing(id))
                continue;
            // The stopped report may take a while to arrive. The spacing keeps the same stop from
            // being sent on every round until then.
            const auto held = m_lastHold.constFind(id);
            if (held != m_lastHold.cend() && now - *held < RaceManager::HoldSpacingMs)
                continue;
            m_lastHold.insert(id, now);
            m_control->command(id, sp::ActionLoungeStop, QJsonObject {{QString(sp::KeyAuto), true}},
                               RaceControl::CommandCallback());
        }
    }
}

} // namespace rigvane
