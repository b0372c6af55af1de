/*
 * Turns the race manager's current data into display strings and a list of station ids. The two
 * lookups start from the race id and return an empty value when the manager has no such race, so
 * callers need no check first.
 */
#include "raceviewtexts.h"

#include "race/control/racecontrol.h"
#include "race/control/racemanager.h"
#include "race/control/racesession.h"
#include "race/control/racestation.h"
#include "race/screens/racestatustexts.h"
#include "race/control/racetexts.h"
#include "race/stationprotocol.h"

#include <QCoreApplication>

namespace rigvane {

QString carsText(int n)
{
    return n == 1 ? QCoreApplication::translate("RaceView", "1 car")
                  : QCoreApplication::translate("RaceView", "%1 cars").arg(n);
}

QStringList transmissionOffEntrants(RaceManager *manager, const QString &raceId)
{
    QStringList off;
    const RaceManager::Race *race = manager->race(raceId);
    if (!race)
        return off;
    for (const QString &id : race->stations) {
        const RaceStation *station = manager->control()->station(id);
        // Being in the race's station list is not enough: an id counts only if it resolves to a
        // station and is also among the configured entrants.
        if (!station || !race->config.entrants.contains(id))
            continue;
        // A missing or non-boolean entry reads as false, so such a station stays in the check.
        if (station->loungeState.value(stationprotocol::KeyOptedOut).toBool(false))
            continue;
        if (stationTransmissionOff(*station))
            off << id;
    }
    return off;
}

QString raceLengthText(RaceManager *manager, const QString &raceId)
{
    const RaceManager::Race *race = manager->race(raceId);
    if (!race)
        return QString();
    // A session's own configuration takes precedence; the race's configuration is used only while
    // there is no session.
    const RaceSession *session = manager->session(raceId);
    const race::RaceConfig config = session ? session->config() : race->config;
    return race::lengthText(config, manager->noTimer(raceId));
}

} // namespace rigvane
