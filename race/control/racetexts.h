#pragma once

#include "race/control/raceconfig.h"
#include "race/control/raceresult.h"

#include <QString>

// Short texts for race times, gaps and lengths (times in cs). Shown as they are on the TV
// board and the race screens, in every language alike.
namespace rigvane::race {

QString lapTimeText(qint64 cs);
QString gapSecondsText(qint64 cs);
QString gapText(RaceType type, const RaceResult::Row &car, const RaceResult::Row &leader);
QString typeName(RaceType type);
QString formatDescription(const RaceConfig &config);
QString lengthText(const RaceConfig &config, bool noTimer);
QString transponderText(const RaceResult::Row &row);

} // namespace rigvane::race
