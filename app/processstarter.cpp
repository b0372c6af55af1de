/*
 * Hands the launch to Qt, which leaves the child running after this process exits.
 */
#include "app/processstarter.h"

#include <QProcess>

namespace rigvane {

bool startDetachedProcess(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments, QString());
}

} // namespace rigvane
