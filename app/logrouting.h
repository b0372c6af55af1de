#pragma once

#include <QString>
#include <QtGlobal>

class QMessageLogContext;

namespace rigvane {

// The Qt message handler: hands each message to the log router, then to the handler that was
// installed before it (so nothing stops reaching stderr or a debugger).
void routeQtMessage(QtMsgType type, const QMessageLogContext &context, const QString &message);

// Creates the log router on the calling (GUI) thread and installs routeQtMessage, keeping the
// handler it replaces as the one to pass every message on to.
void installLogRouting();

} // namespace rigvane
