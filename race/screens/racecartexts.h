#pragma once

#include <QString>

// The small texts and numbers the race car dialog shows for one car.
namespace rigvane {

struct RaceStation;

// The 0-based car index as the car's number, at least two digits: 0 gives "01".
QString carNumberText(int carIndex);
// "R" below 0, "N" for neutral, else the gear.
QString gearText(int gear);
// "0" near the centre, else "L" or "R" with the percentage of full lock.
QString steeringText(double steering);
// The station's own speed cap in percent; 0 when it has none.
int stationSpeedCap(const RaceStation &station);

} // namespace rigvane
