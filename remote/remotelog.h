#pragma once

#include <QLoggingCategory>

namespace rigvane {

// The log category of the phone app's server, its handlers and the mDNS responder: "cadrel.remote".
// Its lines can be turned up or down with QT_LOGGING_RULES (e.g. "cadrel.remote.debug=false").
Q_DECLARE_LOGGING_CATEGORY(lcRemote)

} // namespace rigvane
