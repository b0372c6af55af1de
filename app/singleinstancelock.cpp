#include "app/singleinstancelock.h"

#include <QDir>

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
    // Always the temporary folder: a lock that followed XDG_RUNTIME_DIR would let an instance
    // started from a shell without a session take a second lock while the first one runs.
    return QDir::tempPath() + QStringLiteral("/quennel-cadrel.lock");
}

} // namespace rigvane
