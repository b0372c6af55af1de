#pragma once

#include "core/networkinterfaceinfo.h"

#include <QList>

namespace rigvane {

// Lists the PC's network interfaces in the system's order. Every LAN feature reads them
// through here, so tests can give a fixed list and sweep or answer with loopback addresses only.
class NetworkInterfaceLister
{
public:
    virtual ~NetworkInterfaceLister();
    virtual QList<NetworkInterfaceInfo> interfaces() const = 0;

    // The installed lister, or the system's when none is installed.
    static const NetworkInterfaceLister &current();
    // Installs a lister the caller keeps alive; nullptr brings back the system's.
    static void install(const NetworkInterfaceLister *lister);
};

} // namespace rigvane
