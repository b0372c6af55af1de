/*
 * Runs one race through the phases Idle, Countdown, Green, Flag and Finished. launch() starts a
 * linked lap timer, or falls back to timed practice without one, and proceed() leads through the
 * countdown or straight to go(). From then on each tick and each reported crossing runs
 * evaluate(), which shows the flag or ends the race, and finish() stops the cars and emits the
 * result. Stations, names and configuration are reached only through the hooks. Durations are
 * measured on the monotonic clock; wall time only stamps moments.
 */
#include "race/control/racesession.h"

#include "race/control/laptimer.h"
#include "race/control/standings.h"

#include <QTimer>

#include <algorithm>
#include <limits>

namespace rigvane {

RaceSession::RaceSession(LapTimer *timer, Hooks hooks, QObject *parent, RaceClocks clocks)
    : QObject(parent)
    , m_timer(timer)
    , m_hooks(std::move(hooks))
    , m_clocks(std::move(clocks))
    , m_tickTimer(new QTimer(this))
    , m_countdownTimer(new QTimer(this))
    , m_flagTimer(new QTimer(this))
{
    // Lets the finished signal carry its result through queued connections.
    qRegisterMetaType<RaceResult>("rigvane::RaceResult");
    m_tickTimer->setObjectName(QStringLiteral("raceSessionTick"));
    m_tickTimer->setInterval(TickMs);
    connect(m_tickTimer, &QTimer::timeout, this, &RaceSession::onTick);
    m_countdownTimer->setObjectName(QStringLiteral("raceSessionCountdown"));
    m_countdownTimer->setInterval(CountdownTickMs);
    connect(m_countdownTimer, &QTimer::timeout, this, &RaceSession::onCountdownTick);
    m_flagTimer->setObjectName(QStringLiteral("raceSessionFlag"));
    m_flagTimer->setSingleShot(true);
    m_flagTimer->setInterval(FlagWindowMs);
    connect(m_flagTimer, &QTimer::timeout, this, &RaceSession::onFlagTimeout);
    if (m_timer)
        connect(m_timer, &LapTimer::passesChanged, this, &RaceSession::onPassesChanged);
}

RaceSession::~RaceSession() = default;

// m_noTimer is set once per run, so a race launched without the lap timer stays without it even if
// the link comes up meanwhile.
bool RaceSession::usesTimer() const
{
    return m_timer && !m_noTimer;
}

QStringList RaceSession::entrantIds() const
{
    return m_hooks.entrants ? m_hooks.entrants() : QStringList();
}

// Without a hook the callback still gets an answer, false, as the countdown would otherwise wait
// for it forever.
void RaceSession::stopStation(const QString &id, std::function<void(bool)> done)
{
    if (m_hooks.stopStation)
        m_hooks.stopStation(id, std::move(done));
    else if (done)
        done(false);
}

// The callback gets an empty text on success, and also when a race is already running or being
// launched, so a repeated call is no error. m_launching covers the time until the lap timer
// answers, when the phase has not changed yet.
void RaceSession::launch(std::function<void(const QString &error)> done)
{
    auto answer = [done](const QString &error) {
        if (done)
            done(error);
    };
    if (m_phase == Countdown || m_phase == Green || m_phase == Flag || m_launching) {
        answer(QString());
        return;
    }
    const race::RaceConfig config = m_hooks.config ? m_hooks.config() : race::RaceConfig();
    if (m_timer && m_timer->linkState() == LapTimer::Linked) {
        m_launching = true;
        // A timed race gets ten minutes on top, which leaves room for the flag phase: 5 minutes
        // give (5 + 10) * 60 = 900 seconds. From 1083 minutes on the cap of 65535 applies.
        const int seconds = config.isLapRace() ? LapRaceTimerSeconds : std::min((config.minutes + 10) * 60, 65535);
        // A timer still running is stopped first, and the start follows whether or not the stop
        // succeeded. The QPointer covers a session deleted before the answer comes.
        if (m_timer->isRunning()) {
            QPointer<RaceSession> self(this);
            m_timer->stop([self, config, seconds, answer](bool) {
                if (self)
                    self->startLapTimer(config, seconds, answer);
            });
        } else {
            startLapTimer(config, seconds, answer);
        }
        return;
    }
    if (entrantIds().isEmpty()) {
        answer(tr("No car in this race is online."));
        return;
    }
    // Without crossings there are no laps to count or rank, so any configuration is run as
    // practice against the clock; its minutes and untimed setting are kept.
    race::RaceConfig practice = config;
    practice.type = race::Practice;
    practice.format = race::Time;
    practice.standingStart = false;
    proceed(practice, false);
    answer(QString());
}

// m_launching must be cleared on success and on failure, or launch() would take every later call
// for a repeat.
void RaceSession::startLapTimer(const race::RaceConfig &config, int seconds,
                                std::function<void(const QString &)> done)
{
    if (!m_timer) {
        m_launching = false;
        done(tr("The lap timer didn't start."));
        return;
    }
    QPointer<RaceSession> self(this);
    m_timer->start(seconds, [self, config, done](bool ok) {
        if (!self)
            return;
        self->m_launching = false;
        if (ok) {
            self->proceed(config, true);
            done(QString());
        } else {
            done(tr("The lap timer didn't start."));
        }
    });
}

// The configuration is copied into m_running here, so edits made during the race do not affect it.
void RaceSession::proceed(const race::RaceConfig &config, bool withTimer)
{
    m_noTimer = !withTimer;
    m_running = config;
    m_finishedPasses.clear();
    m_flagPasses.clear();
    m_flagAtMs = m_endedAtMs = m_goAtMs = 0;
    m_hasFlag = m_hasEnded = m_hasGo = m_endedEarly = false;
    m_clockSynced = false;
    if (config.type == race::Race && config.standingStart)
        startCountdown();
    else
        go();
}

// Stops all entrants and begins counting only when each stop is answered, because the answers
// supply the delays for the timed starts. The phase is already Countdown while it waits, so
// cancelCountdown() works then too.
void RaceSession::startCountdown()
{
    const QStringList ids = entrantIds();
    m_countdownLeft = m_running.countdownSeconds;
    m_phase = Countdown;
    m_tickTimer->stop();
    Q_EMIT changed();

    auto pending = std::make_shared<PendingStart>();
    // The full count is set before the first stop is sent: an answer may come within the call
    // itself and would otherwise bring the count to zero too early.
    pending->pending = int(ids.size());
    pending->countdown = ++m_countdownSerial;
    if (ids.isEmpty()) {
        armStarts(pending);
        return;
    }
    QPointer<RaceSession> self(this);
    for (const QString &id : ids) {
        const qint64 askedAt = m_clocks.monotonic();
        stopStation(id, [self, pending, id, askedAt](bool ok) {
            if (!self)
                return;
            if (ok) {
                const qint64 roundTrip = self->m_clocks.monotonic() - askedAt;
                // Half the round trip is taken as the one-way delay: 120 ms gives 60, and the
                // limit of 400 keeps it at 200 or less. A car whose stop failed has no entry and
                // gets no timed start, but go() still releases it.
                pending->oneWayMs.insert(id, int(std::clamp<qint64>(roundTrip, 0, 400)) / 2);
            }
            if (--pending->pending == 0)
                self->armStarts(pending);
        });
    }
}

// The phase alone is not enough here: after a cancel a new countdown may be running when the last
// answer to the old one arrives. The serial tells them apart.
void RaceSession::armStarts(const std::shared_ptr<PendingStart> &pending)
{
    if (m_phase != Countdown || pending->countdown != m_countdownSerial)
        return;
    for (auto it = pending->oneWayMs.cbegin(); it != pending->oneWayMs.cend(); ++it) {
        // Shortened by the delay so that the cars start together: 5 seconds with a delay of 60 ms
        // gives 4940. The result is at least 1, even for a countdown of 0.
        const int inMs = std::max(1, m_running.countdownSeconds * 1000 - it.value());
        if (m_hooks.armStart)
            m_hooks.armStart(it.key(), inMs);
    }
    Q_EMIT beep(false);
    m_countdownTimer->start();
}

// A countdown of 3 beeps once in armStarts() and at the first two ticks, and the third tick calls
// go(). Testing for 1 or less makes a countdown of 0 go at its first tick instead of running below
// zero.
void RaceSession::onCountdownTick()
{
    if (m_phase != Countdown)
        return;
    const int before = m_countdownLeft;
    --m_countdownLeft;
    if (before <= 1) {
        go();
        return;
    }
    Q_EMIT beep(false);
    Q_EMIT changed();
}

void RaceSession::go()
{
    m_countdownTimer->stop();
    // Crossings from before the start are dropped while the phase is not yet Green, so they cannot
    // count as laps.
    if (usesTimer())
        m_timer->clearPasses();
    Q_EMIT beep(true);
    if (m_hooks.releaseStation) {
        const QStringList ids = entrantIds();
        for (const QString &id : ids)
            m_hooks.releaseStation(id);
    }
    m_finishedPasses.clear();
    m_clockSynced = false;
    m_goAtMs = m_clocks.wall();
    m_goMono = m_clocks.monotonic();
    m_hasGo = true;
    m_endedAtMs = m_flagAtMs = 0;
    m_hasEnded = m_hasFlag = m_endedEarly = false;
    m_phase = Green;
    m_countdownLeft = 0;
    m_tickTimer->start();
    Q_EMIT changed();
}

void RaceSession::onTick()
{
    if (m_phase != Green && m_phase != Flag)
        return;
    evaluate();
    Q_EMIT changed();
}

void RaceSession::onFlagTimeout()
{
    finish();
}

void RaceSession::onPassesChanged()
{
    // Done once per race, at the first crossings after go, to map the lap timer's clock onto race
    // time.
    if (!m_clockSynced && m_hasGo && usesTimer() && (m_phase == Green || m_phase == Flag)) {
        const QHash<int, QList<quint32>> passes = m_timer->passTimes();
        bool any = false;
        quint32 latest = 0;
        for (const QList<quint32> &list : passes) {
            if (!list.isEmpty() && (!any || list.last() > latest)) {
                latest = list.last();
                any = true;
            }
        }
        if (any) {
            m_clockSynced = true;
            // The newest crossing is taken to have happened just now. If it reads 5000 cs at 12
            // seconds after go, the offset is 1200 - 5000 = -3800, and a crossing at 4700 lies at
            // 900 cs, 9 seconds into the race.
            m_clockOffsetCs = (m_clocks.monotonic() - m_goMono) / 10 - qint64(latest);
        }
    }
    evaluate();
    Q_EMIT changed();
}

void RaceSession::evaluate()
{
    if (m_phase == Green) {
        const bool timed = !m_running.isLapRace() && !(m_noTimer && m_running.untimed);
        // When time runs out, a race shows the flag so that cars can finish their lap; other types
        // end at once.
        if (timed && timeLeftMs() == 0) {
            if (m_running.type == race::Race)
                showFlag(-1);
            else
                finish();
        } else if (m_running.isLapRace()) {
            // Relies on the leader being the first row of the standings.
            const QList<RaceResult::Row> rows = results();
            if (!rows.isEmpty() && rows.first().laps >= m_running.laps)
                showFlag(rows.first().transponder);
        }
    }
    if (m_phase != Flag)
        return;
    const QHash<int, QList<quint32>> passes = usesTimer() ? m_timer->passTimes() : QHash<int, QList<quint32>>();
    QList<int> justFinished;
    // A car finishes with its first crossing after the flag: with 6 crossings at the flag, the 7th
    // is recorded as its finishing one and later ones do not change that. A car first seen after
    // the flag finishes on its first crossing.
    for (auto it = passes.cbegin(); it != passes.cend(); ++it) {
        const int atFlag = m_flagPasses.value(it.key(), 0);
        if (!m_finishedPasses.contains(it.key()) && it.value().size() > atFlag) {
            m_finishedPasses.insert(it.key(), atFlag + 1);
            justFinished.append(it.key());
        }
    }
    if (!justFinished.isEmpty()) {
        const QHash<QString, int> transponders = m_hooks.transponders ? m_hooks.transponders() : QHash<QString, int>();
        const QStringList ids = entrantIds();
        for (const QString &id : ids) {
            const auto number = transponders.constFind(id);
            if (number != transponders.cend() && justFinished.contains(number.value()))
                stopStation(id, std::function<void(bool)>());
        }
    }
    // Only cars that have crossed are waited for; with no crossings at all the race ends at once.
    // A car that never comes back is covered by the flag timer.
    for (auto it = passes.cbegin(); it != passes.cend(); ++it) {
        if (!m_finishedPasses.contains(it.key()))
            return;
    }
    finish();
}

void RaceSession::showFlag(int leader)
{
    if (m_phase != Green)
        return;
    m_flagPasses.clear();
    const QHash<int, QList<quint32>> passes = usesTimer() ? m_timer->passTimes() : QHash<int, QList<quint32>>();
    for (auto it = passes.cbegin(); it != passes.cend(); ++it)
        m_flagPasses.insert(it.key(), int(it.value().size()));
    // Taking one off lets evaluate() see the leader as finished: with 10 crossings, 9 are stored
    // and the 10th counts as the finish.
    if (leader >= 0 && m_flagPasses.contains(leader))
        m_flagPasses[leader] -= 1; // the crossing that ended the race is the leader's finishing one
    m_flagAtMs = m_clocks.wall();
    m_flagMono = m_clocks.monotonic();
    m_hasFlag = true;
    m_phase = Flag;
    m_tickTimer->start();
    m_flagTimer->start();
}

void RaceSession::finish()
{
    if (m_phase != Green && m_phase != Flag)
        return;
    m_flagTimer->stop();
    const QList<RaceResult::Row> rows = results();
    m_phase = Finished;
    m_tickTimer->stop();
    m_endedAtMs = m_clocks.wall();
    m_endedMono = m_clocks.monotonic();
    m_hasEnded = true;
    if (usesTimer())
        m_timer->stop(LapTimer::DoneCallback());
    const QStringList ids = entrantIds();
    for (const QString &id : ids)
        stopStation(id, std::function<void(bool)>());
    RaceResult result;
    // Cars that never crossed are left out of the result. If no row remains, as in a run without
    // the lap timer, finished is not emitted and the history gets no entry.
    for (const RaceResult::Row &row : rows) {
        if (row.lastPass >= 0)
            result.rows.append(row);
    }
    Q_EMIT changed();
    if (result.rows.isEmpty())
        return;
    result.id = m_endedAtMs;
    result.track = m_hooks.raceName ? m_hooks.raceName() : QString();
    result.type = m_running.type;
    result.format = m_running.format;
    result.minutes = m_running.minutes;
    result.laps = m_running.laps;
    Q_EMIT finished(result);
}

void RaceSession::cancelCountdown()
{
    if (m_phase != Countdown)
        return;
    m_countdownTimer->stop();
    if (usesTimer())
        m_timer->stop(LapTimer::DoneCallback());
    const QStringList ids = entrantIds();
    for (const QString &id : ids)
        stopStation(id, std::function<void(bool)>());
    m_phase = Idle;
    m_countdownLeft = 0;
    m_tickTimer->stop();
    // Makes stop answers still on their way belong to an old countdown, even if a new one starts
    // before they arrive.
    ++m_countdownSerial;
    Q_EMIT changed();
}

void RaceSession::endNow()
{
    if (m_phase != Green && m_phase != Flag)
        return;
    // Set before finish(), whose changed signal lets listeners read it.
    m_endedEarly = true;
    finish();
}

// Acts only on a finished session; a countdown or a running race has to go through
// cancelCountdown() or endNow() first.
void RaceSession::reset()
{
    if (m_phase != Finished)
        return;
    m_phase = Idle;
    m_tickTimer->stop();
    m_goAtMs = m_endedAtMs = m_flagAtMs = 0;
    m_hasGo = m_hasEnded = m_hasFlag = m_endedEarly = false;
    m_finishedPasses.clear();
    if (usesTimer())
        m_timer->clearPasses();
    Q_EMIT changed();
}

// The race's current settings while Idle, and the copy taken at launch in every other phase.
race::RaceConfig RaceSession::config() const
{
    if (m_phase != Idle)
        return m_running;
    return m_hooks.config ? m_hooks.config() : race::RaceConfig();
}

// Gives each car's first crossing in cs after go. It is empty until the clocks are matched, since
// the lap timer's own times say nothing about the start.
QHash<int, int> RaceSession::startOffsets() const
{
    QHash<int, int> offsets;
    if (m_phase == Idle || !usesTimer() || m_running.type != race::Race || !m_clockSynced)
        return offsets;
    const QHash<int, QList<quint32>> passes = m_timer->passTimes();
    for (auto it = passes.cbegin(); it != passes.cend(); ++it) {
        if (it.value().isEmpty())
            continue;
        const qint64 raceTime = m_clockOffsetCs + qint64(it.value().first());
        // A first crossing within 3 seconds of go gets no entry: 250 is left out, 300 is kept.
        if (raceTime > 299)
            offsets.insert(it.key(), int(std::min<qint64>(raceTime, std::numeric_limits<int>::max())));
    }
    return offsets;
}

// Entrants come from the configuration, not from the entrants hook, so a car that goes offline is
// still passed to the standings. In Idle no crossings are passed, which keeps those from before a
// start out.
QList<RaceResult::Row> RaceSession::results() const
{
    if (m_phase != Idle && m_noTimer)
        return {};
    const race::RaceConfig running = config();
    const QHash<QString, int> transponders = m_hooks.transponders ? m_hooks.transponders() : QHash<QString, int>();
    QList<int> entrants;
    for (const QString &id : running.entrants) {
        const auto number = transponders.constFind(id);
        if (number != transponders.cend())
            entrants.append(number.value());
    }
    const QHash<int, QList<quint32>> crossings =
        m_phase != Idle && m_timer ? m_timer->passTimes() : QHash<int, QList<quint32>>();
    return race::buildStandings(running.type, crossings, m_finishedPasses, entrants, m_hooks.driverName,
                                m_hooks.carName, startOffsets());
}

qint64 RaceSession::elapsedMs() const
{
    // The comparison relies on the order of the phases in their enum; keep it when adding one.
    if (!m_hasGo || m_phase < Green)
        return 0;
    const qint64 end = m_hasEnded ? m_endedMono : m_clocks.monotonic();
    return std::max<qint64>(0, end - m_goMono);
}

// -1 means that no limit applies, 0 that time is up; evaluate() depends on the difference. With 5
// minutes and 290000 ms elapsed, 10000 are left.
qint64 RaceSession::timeLeftMs() const
{
    if (m_phase == Idle || m_phase == Countdown || m_running.isLapRace() || (m_noTimer && m_running.untimed))
        return -1;
    return std::max<qint64>(0, qint64(m_running.minutes) * 60000 - elapsedMs());
}

// Time until the flag timer ends the race for cars still out, or -1 when no flag is shown.
qint64 RaceSession::stragglerLeftMs() const
{
    if (m_phase != Flag || !m_hasFlag)
        return -1;
    return std::max<qint64>(0, m_flagMono + FlagWindowMs - m_clocks.monotonic());
}

bool RaceSession::isTimerRace() const
{
    return m_phase != Idle && usesTimer() && m_running.type == race::Race;
}

} // namespace rigvane
