/*
 * Reads both answers from the station's last lounge state; a value that is missing or not a
 * boolean counts as false.
 */
#include "race/control/racestation.h"

#include "race/stationprotocol.h"

namespace rigvane {

bool stationSupported(const RaceStation &station)
{
    return station.state == RaceStation::Online
        && station.loungeState.value(stationprotocol::KeySupported).toBool(false);
}

bool stationStopped(const RaceStation &station)
{
    return station.loungeState.value(stationprotocol::KeyStopped).toBool(false);
}

} // namespace rigvane
