#include "firmware/uf2bootdrive.h"

#include <QStorageInfo>

namespace rigvane {

namespace {

class SystemUf2BootDrive final : public Uf2BootDrive
{
public:
    QString rootPath() const override
    {
        const auto volumes = QStorageInfo::mountedVolumes();
        for (const QStorageInfo &volume : volumes) {
            if (volume.isValid() && volume.isReady() && volume.name().toUpper() == volumeName())
                return volume.rootPath();
        }
        return QString();
    }
};

const Uf2BootDrive *s_installed = nullptr;

} // namespace

Uf2BootDrive::~Uf2BootDrive() = default;

const Uf2BootDrive &Uf2BootDrive::current()
{
    static const SystemUf2BootDrive system;
    return s_installed ? *s_installed : system;
}

void Uf2BootDrive::install(const Uf2BootDrive *drive)
{
    s_installed = drive;
}

} // namespace rigvane
