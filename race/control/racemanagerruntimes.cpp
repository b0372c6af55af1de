// The race manager's lap timers and sessions, and the hooks that tie a session to its race.
#include "race/control/racemanager.h"

#include "race/control/laptimer.h"
#include "race/control/racecontrol.h"
#include "race/control/racesession.h"
#include "race/control/racestation.h"
#include "race/stationprotocol.h"

namespace rigvane {

namespace sp = stationprotocol;

// Brings the sessions and lap timers in line with the race list. A race that stays keeps its
// objects, so adding or removing another one does not disturb a running session.
void RaceManager::syncRuntimes()
{
    QSet<QString> ids;
    for (const Race &r : std::as_const(m_races))
        ids.insert(r.id);
    // A copy of the keys, because the loop takes entries out of the hash.
    const QStringList held = m_sessions.keys();
    for (const QString &id : held) {
        if (ids.contains(id))
            continue;
        // take() makes session() return null for this race at once, while deleteLater() keeps the
        // object alive until control is back in the event loop, as one of its signals may still be
        // on the call stack.
        m_sessions.take(id)->deleteLater();
        if (LapTimer *timer = m_timers.take(id))
            timer->deleteLater();
    }
    for (const Race &r : std::as_const(m_races)) {
        if (!m_sessions.contains(r.id))
            createRuntime(r.id);
    }
}

// The first match in station order wins, and only within this race. Pass a positive number: a
// station without a transponder reads as 0, so 0 would match the first of those.
QString RaceManager::stationOfTransponder(const QString &raceId, int transponder) const
{
    for (const QString &id : stations(raceId)) {
        if (m_transponders.value(id) == transponder)
            return id;
    }
    return QString();
}

// The hooks capture the race's id and look the race up on each call, since a pointer into m_races
// could go stale when the list changes. Once the race is gone they answer with defaults.
void RaceManager::createRuntime(const QString &raceId)
{
    auto *timer = new LapTimer(raceId, this, m_clocks);
    m_timers.insert(raceId, timer);

    RaceSession::Hooks hooks;
    hooks.config = [this, raceId] {
        const Race *r = race(raceId);
        return r ? r->config : race::RaceConfig();
    };
    hooks.raceName = [this, raceId] {
        const Race *r = race(raceId);
        return r ? r->name : QString();
    };
    hooks.transponders = [this, raceId] {
        QHash<QString, int> numbers;
        for (const QString &id : stations(raceId)) {
            const int number = m_transponders.value(id);
            if (number > 0)
                numbers.insert(id, number);
        }
        return numbers;
    };
    hooks.driverName = [this, raceId](int transponder) {
        const QString id = stationOfTransponder(raceId, transponder);
        return id.isEmpty() ? QString() : driverName(id);
    };
    // The car is named only while the control knows a driver name for its station; otherwise the
    // result is empty, even if the station has a name.
    hooks.carName = [this, raceId](int transponder) {
        const QString id = stationOfTransponder(raceId, transponder);
        if (id.isEmpty() || m_control->driverName(id).isEmpty())
            return QString();
        const RaceStation *record = m_control->station(id);
        return record ? record->name : QString();
    };
    // Evaluated anew on each call, so a car that goes offline during a race drops out of the later
    // stop and release commands.
    hooks.entrants = [this, raceId] {
        QStringList entrants;
        const Race *r = race(raceId);
        if (!r)
            return entrants;
        for (const QString &id : r->stations) {
            if (takingPart(id) && r->config.entrants.contains(id))
                entrants.append(id);
        }
        return entrants;
    };
    // The callback must be passed on: the countdown waits for one answer per car it stops.
    hooks.stopStation = [this](const QString &id, std::function<void(bool)> done) {
        m_control->command(id, sp::ActionLoungeStop, QJsonObject(), std::move(done));
    };
    hooks.releaseStation = [this](const QString &id) {
        m_control->command(id, sp::ActionLoungeRelease, QJsonObject(), RaceControl::CommandCallback());
    };
    // A station that does not report race data gets no timed start; it starts on the release that
    // the session sends at go.
    hooks.armStart = [this](const QString &id, int inMs) {
        const RaceStation *record = m_control->station(id);
        if (!record || !record->loungeState.value(sp::KeyRaceData).toBool(false))
            return;
        m_control->command(id, sp::ActionLoungeArmStart, QJsonObject {{QString(sp::KeyInMs), inMs}},
                           RaceControl::CommandCallback());
    };

    // The session's constructor connects to the timer's passesChanged, ahead of the connections
    // below. A crossing is therefore evaluated by the session before raceChanged tells the screens
    // about it.
    auto *session = new RaceSession(timer, std::move(hooks), this, m_clocks);
    m_sessions.insert(raceId, session);

    connect(timer, &LapTimer::changed, this, [this, raceId] { Q_EMIT raceChanged(raceId); });
    connect(timer, &LapTimer::passesChanged, this, [this, raceId] { Q_EMIT raceChanged(raceId); });
    connect(timer, &LapTimer::failed, this,
            [this, raceId](const QString &message) { Q_EMIT timerFailed(raceId, message); });
    connect(session, &RaceSession::changed, this, [this, raceId] { onSessionChanged(raceId); });
    connect(session, &RaceSession::beep, this, &RaceManager::beep);
    connect(session, &RaceSession::finished, this, &RaceManager::onSessionFinished);
}

// The heartbeat is shared by all races, so every session is looked at: one leaving its countdown
// must not switch it off while another still counts down.
void RaceManager::onSessionChanged(const QString &raceId)
{
    bool countdown = false;
    for (const RaceSession *s : std::as_const(m_sessions))
        countdown = countdown || s->phase() == RaceSession::Countdown;
    m_control->setHeartbeatWanted(countdown);
    Q_EMIT raceChanged(raceId);
}

// Newest first, so the limit drops the oldest: with 40 results kept, the next one pushes out the
// last in the list.
void RaceManager::onSessionFinished(const RaceResult &result)
{
    m_history.prepend(result);
    while (m_history.size() > HistoryLimit)
        m_history.removeLast();
    save();
    Q_EMIT historyChanged();
}

// Each of the three calls acts only in its own phases, and in this order they bring any session to
// Idle: a countdown is cancelled, a running race is ended, a finished one is reset. Ending comes
// before the reset so that a race cut short still delivers its result to the history.
void RaceManager::onControlInactive()
{
    if (m_control->isActive())
        return;
    const QList<RaceSession *> sessions = m_sessions.values();
    for (RaceSession *s : sessions) {
        s->cancelCountdown();
        s->endNow();
        s->reset();
    }
    m_lastSent.clear();
    m_openRaces.clear();
}

} // namespace rigvane
