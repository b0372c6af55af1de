#pragma once

#include <QLoggingCategory>

namespace cadrel {

// The log category of the widget kit and the theme: "cadrel.ui". Its lines can be turned up or down
// with QT_LOGGING_RULES (e.g. "cadrel.ui.debug=false").
Q_DECLARE_LOGGING_CATEGORY(lcUi)

} // namespace cadrel
