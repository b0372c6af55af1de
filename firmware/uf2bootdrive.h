#pragma once

#include <QList>
#include <QString>

namespace rigvane {

// Finds the drive the RP2040 boot loader mounts after "DFU". Tests install a drive of their own
// (a temporary folder), because no boot loader mounts a volume on the test machine.
class Uf2BootDrive
{
public:
    virtual ~Uf2BootDrive();
    // The root path of the mounted boot drive, empty when none is mounted.
    virtual QString rootPath() const = 0;

    // The installed drive finder, or the system's (mounted volumes) when none is installed.
    static const Uf2BootDrive &current();
    // Installs a finder the caller keeps alive; nullptr brings back the system's.
    static void install(const Uf2BootDrive *drive);

    struct Volume
    {
        QString name;
        QString rootPath;
        bool ready = true;
    };
    // The root path of the first ready volume, in the listed order, whose name upper-cased is
    // the boot loader's "RPI-RP2"; empty when there is none.
    static QString pickBootVolume(const QList<Volume> &volumes);
};

} // namespace rigvane
