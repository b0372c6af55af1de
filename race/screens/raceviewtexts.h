#pragma once

#include <QString>
#include <QStringList>

// Texts and lists the race view's set-up and pre-start pages share. Pure reads of the race
// manager, evaluated again on every refresh.
namespace rigvane {

class RaceManager;

// "1 car" or "%1 cars".
QString carsText(int n);

// The race's entrants whose transmission is off and whose driver has not left race control,
// in the race's order; empty for an unknown race.
QStringList transmissionOffEntrants(RaceManager *manager, const QString &raceId);

// What the race will run (or runs), worded as the start asks it; empty for an unknown race.
QString raceLengthText(RaceManager *manager, const QString &raceId);

} // namespace rigvane
