#include "app/singleinstancelock.h"

#include <QDir>
#include <QStandardPaths>

namespace rigvane {

SingleInstanceLock::SingleInstanceLock()
    : SingleInstanceLock(defaultFilePath())
{
}

SingleInstanceLock::SingleInstanceLock(const QString &filePath)
    : m_filePath(filePath)
    , m_file(filePath)
{
    m_file.setStaleLockTime(0);
}

SingleInstanceLock::Result SingleInstanceLock::tryLock(int timeoutMs)
{
    if (m_file.tryLock(timeoutMs))
        return Acquired;
    return m_file.error() == QLockFile::LockFailedError ? HeldElsewhere : Unavailable;
}

QString SingleInstanceLock::defaultFilePath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QStringLiteral("/quennel-cadrel.lock");
}

} // namespace rigvane
