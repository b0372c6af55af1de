/*
 * Copies what Qt reports about the serial ports into SerialPortInfo records, and chooses between
 * that lister and an installed one. install only stores a pointer and current reads it afresh on
 * each call, so a reference taken earlier still names the lister it came from.
 */
#include "core/serialportlister.h"

#include <QSerialPortInfo>

namespace rigvane {

namespace {

class SystemSerialPortLister final : public SerialPortLister
{
public:
    QList<SerialPortInfo> availablePorts() const override
    {
        QList<SerialPortInfo> ports;
        const auto infos = QSerialPortInfo::availablePorts();
        ports.reserve(infos.size());
        for (const QSerialPortInfo &info : infos) {
            SerialPortInfo port;
            port.portName = info.portName();
            port.description = info.description();
            port.manufacturer = info.manufacturer();
            port.vendorId = info.hasVendorIdentifier() ? info.vendorIdentifier() : 0;
            port.productId = info.hasProductIdentifier() ? info.productIdentifier() : 0;
            ports.append(port);
        }
        return ports;
    }
};

const SerialPortLister *s_installed = nullptr;

} // namespace

SerialPortLister::~SerialPortLister() = default;

const SerialPortLister &SerialPortLister::current()
{
    // Built on the first call, even when another lister is installed, and kept until the program
    // exits.
    static const SystemSerialPortLister system;
    return s_installed ? *s_installed : system;
}

void SerialPortLister::install(const SerialPortLister *lister)
{
    s_installed = lister;
}

} // namespace rigvane
