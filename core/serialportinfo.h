#pragma once

#include <QString>
#include <QtGlobal>

namespace rigvane {

// One serial port as the system lists it; vendorId and productId are 0 when the port has none.
struct SerialPortInfo
{
    QString portName;
    QString description;
    QString manufacturer;
    quint16 vendorId = 0;
    quint16 productId = 0;

    // How a port list shows it: "ttyACM0 - VEQ Transmitter", or the name alone when the port
    // has no description.
    QString label() const
    {
        return description.isEmpty() ? portName : portName + QStringLiteral(" - ") + description;
    }
};

} // namespace rigvane
