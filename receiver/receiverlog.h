#pragma once

#include <QLoggingCategory>

namespace rigvane {

// The log category of the receiver's configuration: "cadrel.receiver". Its lines can be turned up
// or down with QT_LOGGING_RULES (e.g. "cadrel.receiver.debug=false").
Q_DECLARE_LOGGING_CATEGORY(lcReceiver)

} // namespace rigvane
