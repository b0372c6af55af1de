#pragma once

#include "scriptedpeer.h"

#include <QTimer>

namespace cadreltest {

class FakeSerialPortLister;
class FakeUf2BootDrive;

// An RP2040 board with its UF2 boot loader, on a pty the fake port list shows. It answers "VER"
// with its version line; "DFU" unplugs it and mounts the boot drive; once "firmware.uf2" has
// been written onto the drive, the drive goes and the board comes back on a new pty (a new
// port name) with the same USB ids, answering with its new version.
class FakeRp2040Device : public ScriptedPeer
{
    Q_OBJECT

public:
    FakeRp2040Device(FakeSerialPortLister *ports, FakeUf2BootDrive *drive, QObject *parent = nullptr);

    // The answer to "VER" before the update (a whole line, e.g. "VEQ: 1.4.0"), and after it.
    void setVersionLine(const QByteArray &line) { m_versionLine = line; }
    void setVersionLineAfterUpdate(const QByteArray &line) { m_newVersionLine = line; }
    void setUsbIds(quint16 vendorId, quint16 productId);
    // False: after the update the board stays away.
    void setComesBack(bool comesBack) { m_comesBack = comesBack; }

    // Opens its pty and appears in the port list.
    bool plugIn();
    void unplug();

    // What the boot loader took from its drive, empty before.
    QByteArray installedImage() const { return m_image; }
    int dfuCount() const { return m_dfuCount; }

protected:
    void onLine(const QByteArray &line) override;

private:
    void onDriveCheck();

    FakeSerialPortLister *m_ports;
    FakeUf2BootDrive *m_drive;
    QTimer m_driveWatch;
    QByteArray m_versionLine = "VEQ: 1.0.0";
    QByteArray m_newVersionLine;
    QByteArray m_image;
    quint16 m_vendorId = 0x2341;
    quint16 m_productId = 0x005E;
    bool m_comesBack = true;
    int m_dfuCount = 0;
};

} // namespace cadreltest
