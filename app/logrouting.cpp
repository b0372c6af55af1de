#include "app/logrouting.h"

#include "core/logrouter.h"

namespace rigvane {

namespace {
// Set once by installLogRouting, before any other thread could log through the handler.
QtMessageHandler g_previousHandler = nullptr;
} // namespace

void routeQtMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    LogRouter::instance()->post(type, message);
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

void installLogRouting()
{
    LogRouter::instance();
    g_previousHandler = qInstallMessageHandler(routeQtMessage);
}

} // namespace rigvane
