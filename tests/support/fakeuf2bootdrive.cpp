/*
 * Presents a temporary folder as a boot volume while mounted, installing itself for as long as it
 * lives.
 */
#include "fakeuf2bootdrive.h"

#include <QDir>

namespace cadreltest {

FakeUf2BootDrive::FakeUf2BootDrive()
{
    install(this);
}

FakeUf2BootDrive::~FakeUf2BootDrive()
{
    install(nullptr);
}

QString FakeUf2BootDrive::rootPath() const
{
    if (!m_mounted)
        return QString();
    return pickBootVolume({{m_label, m_dir.path(), true}});
}

void FakeUf2BootDrive::mount(const QString &label)
{
    m_label = label;
    m_mounted = true;
}

void FakeUf2BootDrive::unmount()
{
    m_mounted = false;
    QDir dir(m_dir.path());
    // Only files directly in the folder are removed; the folder itself stays for the next mount().
    const auto files = dir.entryList(QDir::Files);
    for (const QString &file : files)
        dir.remove(file);
}

} // namespace cadreltest
