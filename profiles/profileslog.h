#pragma once

#include <QLoggingCategory>

namespace rigvane {

// The log category of the profiles and their store: "cadrel.profiles". Its lines can be turned up
// or down with QT_LOGGING_RULES (e.g. "cadrel.profiles.debug=false").
Q_DECLARE_LOGGING_CATEGORY(lcProfiles)

} // namespace rigvane
