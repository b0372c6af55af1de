#pragma once

#include "race/control/raceconfig.h"
#include "race/control/raceresult.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

namespace rigvane::race {

using NameLookup = std::function<QString(int transponder)>;

// Ranks the cars of one session from the lap timer's crossings (decoder cs, oldest first).
// finished: crossings that count for each car that took the flag; startOffsets: race time of
// a first crossing that completes lap 1 (a car that started behind the line).
QList<RaceResult::Row> buildStandings(RaceType type, const QHash<int, QList<quint32>> &passes,
                                      const QHash<int, int> &finished, const QList<int> &entrantTransponders,
                                      const NameLookup &driverName, const NameLookup &carName,
                                      const QHash<int, int> &startOffsets);

// Whether row a ranks before row b in a session of that type.
bool standingsLess(RaceType type, const RaceResult::Row &a, const RaceResult::Row &b);

} // namespace rigvane::race
