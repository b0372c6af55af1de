#pragma once

#include "firmware/uf2bootdrive.h"

#include <QTemporaryDir>

namespace cadreltest {

// A boot drive the test mounts and unmounts: a temporary folder that counts as a volume with
// the given label while mounted. Installs itself on construction, the system's finder comes
// back when it goes.
class FakeUf2BootDrive : public rigvane::Uf2BootDrive
{
public:
    FakeUf2BootDrive();
    ~FakeUf2BootDrive() override;

    FakeUf2BootDrive(const FakeUf2BootDrive &) = delete;
    FakeUf2BootDrive &operator=(const FakeUf2BootDrive &) = delete;

    QString rootPath() const override;

    void mount(const QString &label = QStringLiteral("RPI-RP2"));
    // The drive goes, and what was written onto it with it.
    void unmount();
    bool isMounted() const { return m_mounted; }
    // The folder, mounted or not.
    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_label;
    bool m_mounted = false;
};

} // namespace cadreltest
