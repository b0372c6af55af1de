#pragma once

#include <QLoggingCategory>

namespace rigvane {

// The log category of the drive core (devices, transmitter link, force feedback, ELRS parameters):
// "cadrel.core". Its lines can be turned up or down with QT_LOGGING_RULES (e.g.
// "cadrel.core.debug=false").
Q_DECLARE_LOGGING_CATEGORY(lcCore)

} // namespace rigvane
