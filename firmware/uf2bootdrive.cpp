/*
 * Finds the boot loader's mounted drive by volume name. The system finder passes the mounted
 * volumes to pickBootVolume, and current() prefers an installed finder over it.
 */
#include "firmware/uf2bootdrive.h"

#include <QStorageInfo>

namespace rigvane {

namespace {

class SystemUf2BootDrive final : public Uf2BootDrive
{
public:
    QString rootPath() const override
    {
        // Built afresh on each call, so a drive mounted since the last call is found.
        QList<Volume> volumes;
        const auto mounted = QStorageInfo::mountedVolumes();
        for (const QStorageInfo &volume : mounted)
            volumes.append({volume.name(), volume.rootPath(), volume.isValid() && volume.isReady()});
        return pickBootVolume(volumes);
    }
};

// Not owned: whoever installs a finder must reset this before destroying it.
const Uf2BootDrive *s_installed = nullptr;

} // namespace

Uf2BootDrive::~Uf2BootDrive() = default;

QString Uf2BootDrive::pickBootVolume(const QList<Volume> &volumes)
{
    for (const Volume &volume : volumes) {
        if (volume.ready && volume.name.toUpper() == QLatin1String("RPI-RP2"))
            return volume.rootPath;
    }
    return QString();
}

const Uf2BootDrive &Uf2BootDrive::current()
{
    // Created on first use and kept until exit, so the returned reference stays valid.
    static const SystemUf2BootDrive system;
    return s_installed ? *s_installed : system;
}

void Uf2BootDrive::install(const Uf2BootDrive *drive)
{
    s_installed = drive;
}

} // namespace rigvane
