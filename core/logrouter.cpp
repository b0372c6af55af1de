#include "core/logrouter.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace rigvane {

namespace {

// Set while this thread is inside post(): a warning that Qt raises while queueing must not
// come back through the message handler and queue itself again.
thread_local bool t_posting = false;

} // namespace

LogRouter *LogRouter::instance()
{
    // Deliberately immortal and kept reachable through this static pointer (so leak checkers do
    // not report it): a static object would be destroyed at exit while other threads or later
    // exit code can still log through the message handler.
    static LogRouter *const router = new LogRouter;
    return router;
}

void LogRouter::post(QtMsgType type, const QString &message)
{
    if (t_posting || !QCoreApplication::instance() || QCoreApplication::closingDown())
        return;
    t_posting = true;
    QMetaObject::invokeMethod(this, "deliver", Qt::QueuedConnection, Q_ARG(int, int(type)),
                              Q_ARG(QString, message));
    t_posting = false;
}

void LogRouter::deliver(int type, const QString &message)
{
    emit logEmitted(QtMsgType(type), message);
}

} // namespace rigvane
