/*
 * Turns a car's index, gear and steering value into short display texts and reads a station's
 * speed cap, keeping no state between calls.
 */
#include "race/screens/racecartexts.h"

#include "race/control/racestation.h"
#include "race/stationprotocol.h"

#include <QJsonValue>

#include <cmath>

namespace rigvane {

namespace sp = stationprotocol;

QString carNumberText(int carIndex)
{
    return QStringLiteral("%1").arg(carIndex + 1, 2, 10, QLatin1Char('0'));
}

QString gearText(int gear)
{
    if (gear < 0)
        return QStringLiteral("R");
    if (gear == 0)
        return QStringLiteral("N");
    return QString::number(gear);
}

QString steeringText(double steering)
{
    const double magnitude = std::fabs(steering);
    // The negated comparison also catches NaN, which would fail a plain "less than" test.
    if (!(magnitude >= 0.05))
        return QStringLiteral("0");
    // The clamp keeps lround() within range for absurd input; -0.456 gives "L46".
    return QStringLiteral("%1%2").arg(steering < 0 ? QStringLiteral("L") : QStringLiteral("R"))
        .arg(std::lround(std::fmin(magnitude, 1e6) * 100));
}

int stationSpeedCap(const RaceStation &station)
{
    if (!station.loungeState.value(sp::KeySpeedCap).toBool(false))
        return 0;
    return station.loungeState.value(sp::KeySpeedCapPercent).toInt(0);
}

} // namespace rigvane
