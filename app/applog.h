#pragma once

#include <QLoggingCategory>

namespace rigvane {

// The log category of the application shell (start-up, window, dialogs): "cadrel.app". Its lines
// can be turned up or down with QT_LOGGING_RULES (e.g. "cadrel.app.debug=false").
Q_DECLARE_LOGGING_CATEGORY(lcApp)

} // namespace rigvane
