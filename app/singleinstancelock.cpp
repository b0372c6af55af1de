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

bool SingleInstanceLock::tryLock(int timeoutMs)
{
    return m_file.tryLock(timeoutMs);
}

QString SingleInstanceLock::defaultFilePath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QStringLiteral("/quennel-cadrel.lock");
}

} // namespace rigvane
