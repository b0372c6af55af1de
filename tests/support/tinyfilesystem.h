#pragma once

#include <QString>

// A real file system that fails on demand: a tmpfs of a few KiB mounted on a folder, in a mount
// namespace of this process's own (so the mount is seen by nobody else and goes with the process).
// It can be filled to the last byte or remounted read-only. Needs root (the suite runs as root
// inside its network namespace); setUp() says why it could not be made, for QSKIP.
class TinyFileSystem
{
public:
    TinyFileSystem() = default;
    ~TinyFileSystem();
    TinyFileSystem(const TinyFileSystem &) = delete;
    TinyFileSystem &operator=(const TinyFileSystem &) = delete;

    // Mounts a fresh tmpfs of sizeBytes on folder (made when missing). False with the reason in
    // error when the fixture cannot exist here.
    bool setUp(const QString &folder, int sizeBytes, QString *error);
    QString path() const { return m_path; }

    // Writes a filler file until the file system has no free block left.
    bool fill();
    bool makeReadOnly();

private:
    QString m_path;
};
