#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

namespace rigvane {

// Carries log messages from whatever thread logged them to the thread the router lives on
// (the GUI thread), where the debug console may show them.
class LogRouter : public QObject
{
    Q_OBJECT

public:
    // The process-wide router, created on the first call; it lives on the caller's thread.
    // It is never destroyed: a message handler may still post while the process exits.
    static LogRouter *instance();

    // Callable from any thread; queues the message and returns at once. Messages arriving
    // when no application object exists (before start-up, after shut-down) are dropped,
    // as there is no event loop left to deliver them.
    void post(QtMsgType type, const QString &message);

    Q_INVOKABLE void deliver(int type, const QString &message);

Q_SIGNALS:
    void logEmitted(QtMsgType type, const QString &message);

private:
    LogRouter() = default;
};

} // namespace rigvane
