/*
 * Mounts a small tmpfs that can be filled up or turned read-only, so that writes meet real kernel
 * errors. A private mount namespace comes first, which keeps the mount out of the rest of the
 * system's view. setUp() has to succeed before fill() or makeReadOnly(), and the destructor
 * detaches the mount.
 */
#include "tinyfilesystem.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {
bool inOwnMountNamespace(QString *error)
{
    // -1 means not tried yet, 0 failed, 1 done. Later calls reuse the outcome, and the kept reason
    // explains a failure to them too.
    static int result = -1;
    static QString reason;
    if (result < 0) {
        // Only this thread's view changes, which is the one that writes in the tests.
        if (::unshare(CLONE_NEWNS) != 0) {
            reason = QStringLiteral("no mount namespace: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            result = 0;
        } else if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            // Going on with shared mounts could let the tmpfs appear in the namespace the process
            // came from.
            reason = QStringLiteral("mounts cannot be made private: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            result = 0;
        } else {
            result = 1;
        }
    }
    if (!result && error)
        *error = reason;
    return result == 1;
}
} // namespace

TinyFileSystem::~TinyFileSystem()
{
    if (!m_path.isEmpty())
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
}

bool TinyFileSystem::setUp(const QString &folder, int sizeBytes, QString *error)
{
    if (!inOwnMountNamespace(error))
        return false;
    QDir().mkpath(folder);
    const QByteArray options = "size=" + QByteArray::number(sizeBytes) + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) != 0) {
        if (error)
            *error = QStringLiteral("tmpfs cannot be mounted: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Set only once the mount is there, so a failed setUp() leaves the destructor nothing new to
    // detach.
    m_path = folder;
    return true;
}

bool TinyFileSystem::fill()
{
    const QByteArray name = QFile::encodeName(m_path + QStringLiteral("/filler"));
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const QByteArray block(512, 'f');
    bool full = false;
    // The limit is 100000 blocks of 512 bytes, 51,200,000 bytes in all; a file system with more
    // room than that gives false.
    for (int i = 0; i < 100000 && !full; ++i) {
        if (::write(fd, block.constData(), std::size_t(block.size())) < 0)
            full = errno == ENOSPC;
    }
    // The last bytes of a partly used block.
    while (full && ::write(fd, "f", 1) == 1) {
    }
    ::close(fd);
    return full;
}

bool TinyFileSystem::makeReadOnly()
{
    // The kernel refuses this while a file there is open for writing.
    return ::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs",
                   MS_REMOUNT | MS_RDONLY, nullptr)
        == 0;
}
