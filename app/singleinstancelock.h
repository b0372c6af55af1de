#pragma once

#include <QLockFile>
#include <QString>

namespace rigvane {

// Keeps a second instance of the program from starting for the same user. The lock file sits in
// the per-user runtime folder, since the temporary folder is shared by every user of a Linux
// machine; it is released (and the file removed) when the object is destroyed.
class SingleInstanceLock
{
public:
    SingleInstanceLock();
    explicit SingleInstanceLock(const QString &filePath);

    SingleInstanceLock(const SingleInstanceLock &) = delete;
    SingleInstanceLock &operator=(const SingleInstanceLock &) = delete;

    enum Result {
        Acquired,
        HeldElsewhere,   // another running instance owns the lock
        Unavailable,     // the lock file cannot be written at all (no such folder, no rights)
    };

    // Waits up to the time for the lock. No lock expires by age; a lock whose owning process has
    // ended is taken over (QLockFile's own check of the process id).
    Result tryLock(int timeoutMs = 100);

    QString filePath() const { return m_filePath; }

    // The temporary folder (QDir::tempPath(), whatever XDG_RUNTIME_DIR says) plus
    // "/quennel-cadrel.lock".
    static QString defaultFilePath();

private:
    QString m_filePath;
    QLockFile m_file;
};

} // namespace rigvane
