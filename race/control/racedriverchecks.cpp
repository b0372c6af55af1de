/*
 * Reads each station's driver check out of the lounge state that race control holds for it, and
 * sends the commands that start, confirm or end a check. Nothing is cached here: each query looks
 * the station up again, so an answer is as fresh as the lounge state stored last. The race manager
 * owns this object and is asked back for the races and for who takes part.
 */
#include "race/control/racedriverchecks.h"

#include "race/control/racecontrol.h"
#include "race/control/racestation.h"
#include "race/racelog.h"
#include "race/stationprotocol.h"

#include <QDebug>
#include <QJsonObject>

namespace rigvane {

namespace sp = stationprotocol;

namespace {

const QString StateKey = QStringLiteral("state");
const QString AnsweredKey = QStringLiteral("answered");
const QString DoneKey = QStringLiteral("done");

bool hasCheck(const RaceStation &record)
{
    return record.loungeState.contains(sp::KeyCheck);
}

// An unknown station gives an empty object, so callers fall through to their default values
// without a null test of their own.
QJsonObject checkOf(const RaceStation *record)
{
    return record ? record->loungeState.value(sp::KeyCheck).toObject() : QJsonObject();
}

} // namespace

// Only store the pointers here: the race manager builds this object from its own initializer list,
// before its races are loaded.
RaceDriverChecks::RaceDriverChecks(RaceControl *control, const RaceManager *manager)
    : m_control(control)
    , m_manager(manager)
{
}

RaceManager::CheckState RaceDriverChecks::state(const QString &stationId) const
{
    const RaceStation *record = m_control->station(stationId);
    if (!record || !hasCheck(*record))
        return RaceManager::NoCheck;
    // Any text other than "ready", a missing one included, counts as not ready.
    return checkOf(record).value(StateKey).toString() == QLatin1String("ready") ? RaceManager::Ready
                                                                               : RaceManager::NotReady;
}

bool RaceDriverChecks::answered(const QString &stationId) const
{
    return checkOf(m_control->station(stationId)).value(AnsweredKey).toBool(false);
}

QString RaceDriverChecks::todo(const QString &stationId) const
{
    if (state(stationId) != RaceManager::NotReady)
        return QString();
    // One bit per finished step, and the list names the bits still clear: 5 is 1 + 4, which leaves
    // "wheel left, brake". A missing value reads as 0 and lists all four.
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

QStringList RaceDriverChecks::notReadyEntrants(const QString &raceId) const
{
    QStringList ids;
    const RaceManager::Race *r = m_manager->race(raceId);
    if (!r)
        return ids;
    for (const QString &id : r->stations) {
        // A station that reports no check is in NoCheck, not NotReady, so it is not listed.
        if (m_manager->takingPart(id) && r->config.entrants.contains(id) && state(id) == RaceManager::NotReady)
            ids.append(id);
    }
    return ids;
}

bool RaceDriverChecks::runsChecks(const QString &stationId) const
{
    const RaceStation *record = m_manager->takingPart(stationId);
    return record && hasCheck(*record);
}

void RaceDriverChecks::ask(const QString &stationId)
{
    qCInfo(lcRace).noquote() << "Race control: driver check asked of" << m_manager->driverName(stationId);
    m_control->command(stationId, sp::ActionLoungeCheck, QJsonObject {{QString(sp::KeyMode), QString(sp::ModeRun)}},
                       RaceControl::CommandCallback());
}

void RaceDriverChecks::markReady(const QString &stationId)
{
    m_control->command(stationId, sp::ActionLoungeCheck,
                       QJsonObject {{QString(sp::KeyMode), QString(sp::ModeReady)}}, RaceControl::CommandCallback());
}

void RaceDriverChecks::switchOff(const QString &stationId)
{
    m_control->command(stationId, sp::ActionLoungeCheck, QJsonObject {{QString(sp::KeyMode), QStringLiteral("off")}},
                       RaceControl::CommandCallback());
}

} // namespace rigvane
