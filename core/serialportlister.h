#pragma once

#include "core/serialportinfo.h"

#include <QList>

namespace rigvane {

// Lists the serial ports of the system. Tests install a lister of their own, because the
// system's list never shows the pseudo-terminals their scripted devices sit on.
class SerialPortLister
{
public:
    virtual ~SerialPortLister();
    virtual QList<SerialPortInfo> availablePorts() const = 0;

    // The installed lister, or the system's when none is installed.
    static const SerialPortLister &current();
    // Installs a lister the caller keeps alive; nullptr brings back the system's.
    static void install(const SerialPortLister *lister);
};

} // namespace rigvane
