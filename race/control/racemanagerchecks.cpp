// Opening a race for a start, and the pre-race driver checks at the stations.
#include "race/control/racemanager.h"

#include "race/control/racecontrol.h"
#include "race/control/racesession.h"
#include "race/control/racestation.h"
#include "race/racelog.h"
#include "race/stationprotocol.h"

#include <QDebug>

namespace rigvane {

namespace sp = stationprotocol;

namespace {

const QString StateKey = QStringLiteral("state");
const QString AnsweredKey = QStringLiteral("answered");
const QString DoneKey = QStringLiteral("done");

// An entry under the check key is enough to count as a check, whatever it holds; this is what
// separates NoCheck from NotReady.
bool hasCheck(const RaceStation &record)
{
    return record.loungeState.contains(sp::KeyCheck);
}

// A null record, or a check value that is missing or no object, gives an empty object, so callers
// read its fields with their defaults and need no null test.
QJsonObject checkOf(const RaceStation *record)
{
    return record ? record->loungeState.value(sp::KeyCheck).toObject() : QJsonObject();
}

} // namespace

// Only the exact text "ready" gives Ready; a check with another state, or with none, counts as
// NotReady. NoCheck means the station is unknown or holds no check.
RaceManager::CheckState RaceManager::checkState(const QString &stationId) const
{
    const RaceStation *record = m_control->station(stationId);
    if (!record || !hasCheck(*record))
        return NoCheck;
    return checkOf(record).value(StateKey).toString() == QLatin1String("ready") ? Ready : NotReady;
}

bool RaceManager::checkAnswered(const QString &stationId) const
{
    return checkOf(m_control->station(stationId)).value(AnsweredKey).toBool(false);
}

// The done number is a bit mask with one bit per finished step: 1 wheel right, 2 wheel left, 4
// gas, 8 brake. With done = 5 the first and third are finished and the text reads "wheel left,
// brake"; a missing number lists all four. The text is empty unless the state is NotReady.
QString RaceManager::checkTodo(const QString &stationId) const
{
    if (checkState(stationId) != NotReady)
        return QString();
    const int done = checkOf(m_control->station(stationId)).value(DoneKey).toInt(0);
    QStringList todo;
    if (!(done & 1))
        todo << tr("wheel right");
    if (!(done & 2))
        todo << tr("wheel left");
    if (!(done & 4))
        todo << tr("gas");
    if (!(done & 8))
        todo << tr("brake");
    return todo.join(QStringLiteral(", "));
}

// The ids keep the order of the race's station list. A station without a check is left out, since
// NoCheck is not NotReady.
QStringList RaceManager::notReadyEntrants(const QString &raceId) const
{
    QStringList ids;
    const Race *r = race(raceId);
    if (!r)
        return ids;
    for (const QString &id : r->stations) {
        if (takingPart(id) && r->config.entrants.contains(id) && checkState(id) == NotReady)
            ids.append(id);
    }
    return ids;
}

void RaceManager::askCheck(const QString &stationId)
{
    qCInfo(lcRace).noquote() << "Race control: driver check asked of" << driverName(stationId);
    m_control->command(stationId, sp::ActionLoungeCheck, QJsonObject {{QString(sp::KeyMode), QString(sp::ModeRun)}},
                       RaceControl::CommandCallback());
}

void RaceManager::markReady(const QString &stationId)
{
    m_control->command(stationId, sp::ActionLoungeCheck,
                       QJsonObject {{QString(sp::KeyMode), QString(sp::ModeReady)}}, RaceControl::CommandCallback());
}

// An unknown race, or one that is already open, is left as it is. A finished session goes back to
// Idle first, because onDriverChanged() asks for checks in that phase only.
void RaceManager::openRace(const QString &raceId)
{
    const Race *found = race(raceId);
    RaceSession *s = session(raceId);
    if (!found || !s || isRaceOpen(raceId))
        return;
    // A copy: the reset below signals, and a listener may change the race list.
    const Race r = *found;
    if (s->phase() == RaceSession::Finished)
        s->reset();
    // Marked open before the checks are asked and the signal goes out, so listeners already find
    // isRaceOpen() true.
    m_openRaces.insert(raceId);
    qCInfo(lcRace).noquote() << "Race control: race created" << r.name;
    const QStringList ids = r.stations;
    for (const QString &id : ids) {
        const RaceStation *record = takingPart(id);
        if (record && hasCheck(*record) && r.config.entrants.contains(id))
            askCheck(id);
    }
    Q_EMIT raceChanged(raceId);
}

// Refused from the countdown until the session has finished, so a running race must be ended
// first. In the other phases raceChanged goes out even if the race was not open.
void RaceManager::closeRace(const QString &raceId)
{
    const Race *found = race(raceId);
    RaceSession *s = session(raceId);
    if (!found || !s || s->phase() == RaceSession::Countdown || s->phase() == RaceSession::Green
        || s->phase() == RaceSession::Flag)
        return;
    const Race r = *found;
    if (s->phase() == RaceSession::Finished)
        s->reset();
    // remove() is true only if the race was open, so the "off" commands go out once per opening.
    // They also go to stations that are not entered, which reaches a car taken out of the race
    // after its check was asked.
    if (m_openRaces.remove(raceId)) {
        qCInfo(lcRace).noquote() << "Race control: race closed" << r.name;
        const QStringList ids = r.stations;
        for (const QString &id : ids) {
            const RaceStation *record = takingPart(id);
            if (record && hasCheck(*record))
                m_control->command(id, sp::ActionLoungeCheck, QJsonObject {{QString(sp::KeyMode), QStringLiteral("off")}},
                                   RaceControl::CommandCallback());
        }
    }
    Q_EMIT raceChanged(raceId);
}

// A new driver at an entered station has to do the check again, but only while the race is open
// and its session Idle; from the countdown on, a driver change asks nothing.
void RaceManager::onDriverChanged(const QString &stationId)
{
    const Race *r = race(raceOfStation(stationId));
    if (!r)
        return;
    const RaceSession *s = session(r->id);
    if (m_control->isActive() && isRaceOpen(r->id) && s && s->phase() == RaceSession::Idle
        && r->config.entrants.contains(stationId))
        askCheck(stationId);
}

} // namespace rigvane
