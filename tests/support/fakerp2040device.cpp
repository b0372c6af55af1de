/*
 * Plays a board through a firmware update. "DFU" swaps the serial port for the boot drive, a 20 ms
 * timer then looks for the written image, and finding it swaps back under a new port name. The
 * port list and the drive are borrowed, so both must outlive the device's use of them.
 */
#include "fakerp2040device.h"

#include "fakeserialportlister.h"
#include "fakeuf2bootdrive.h"

#include <QDir>
#include <QFile>

namespace cadreltest {

FakeRp2040Device::FakeRp2040Device(FakeSerialPortLister *ports, FakeUf2BootDrive *drive, QObject *parent)
    : ScriptedPeer(parent), m_ports(ports), m_drive(drive)
{
    m_driveWatch.setInterval(20);
    connect(&m_driveWatch, &QTimer::timeout, this, &FakeRp2040Device::onDriveCheck);
}

void FakeRp2040Device::setUsbIds(quint16 vendorId, quint16 productId)
{
    m_vendorId = vendorId;
    m_productId = productId;
}

bool FakeRp2040Device::plugIn()
{
    // The pty comes first: a failed open lists nothing.
    if (!open())
        return false;
    m_ports->addPort(portName(), QStringLiteral("Arduino Nano RP2040 Connect"), m_vendorId, m_productId);
    return true;
}

void FakeRp2040Device::unplug()
{
    m_ports->removePort(portName());
    close();
}

void FakeRp2040Device::onLine(const QByteArray &line)
{
    if (line == "VER") {
        sendLine(m_versionLine);
    } else if (line == "DFU") {
        ++m_dfuCount;
        // The board resets into its boot loader: the serial port goes, the drive comes.
        QTimer::singleShot(0, this, [this] {
            // Runs from the event loop once onLine() has returned, so the pty is not closed while
            // its own input is being handled.
            unplug();
            m_drive->mount();
            m_driveWatch.start();
        });
    } else {
        ScriptedPeer::onLine(line);
    }
}

void FakeRp2040Device::onDriveCheck()
{
    QFile file(QDir(m_drive->folder()).filePath(QStringLiteral("firmware.uf2")));
    if (!m_drive->isMounted() || !file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    // Read before unmount(), which deletes the files on the drive.
    m_image = file.readAll();
    m_driveWatch.stop();
    m_drive->unmount();
    // With no new version line set, the board returns with its old one.
    if (!m_newVersionLine.isEmpty())
        m_versionLine = m_newVersionLine;
    if (m_comesBack)
        QTimer::singleShot(200, this, [this] {
            // Back under a name of its own, as a board that enumerates anew may be.
            static int serial = 0;
            // The counter is shared by all devices in the process, so no two returns use the same
            // link name.
            setLinkPath(QDir::temp().filePath(QStringLiteral("veq-rp2040-back-%1").arg(++serial)));
            plugIn();
        });
}

} // namespace cadreltest
