#pragma once

#include <QString>

class QWidget;

namespace rigvane {

class RaceManager;

// Asks a station to start transmitting with the settings it has. Returns at once; when the
// station refuses or does not answer, a warning box over the parent says why, unless the
// parent is gone by then.
void raceStartTransmission(RaceManager *manager, const QString &stationId, QWidget *parent);

} // namespace rigvane
