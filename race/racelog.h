#pragma once

#include <QLoggingCategory>

namespace rigvane {

// The log category of race control, the stations and the race screens: "cadrel.race". Its lines can
// be turned up or down with QT_LOGGING_RULES (e.g. "cadrel.race.debug=false").
Q_DECLARE_LOGGING_CATEGORY(lcRace)

} // namespace rigvane
