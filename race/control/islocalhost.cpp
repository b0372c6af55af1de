/*
 * Tries the name first, then the loopback test, and goes through the interfaces last. Other host
 * names are not looked up: text that is no IP address counts as another PC.
 */
#include "race/control/islocalhost.h"

#include "core/networkinterfacelister.h"

#include <QHostAddress>

namespace rigvane {

bool isLocalHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    if (!address.setAddress(host))
        return false;
    // An IPv4-mapped IPv6 address becomes plain IPv4 first, so the tests below see one form.
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        address = QHostAddress(v4);
    if (address.isLoopback())
        return true;
    for (const NetworkInterfaceInfo &interface : NetworkInterfaceLister::current().interfaces()) {
        for (const NetworkAddressEntry &entry : interface.addresses) {
            if (entry.ip.isEqual(address, QHostAddress::ConvertV4MappedToIPv4))
                return true;
        }
    }
    return false;
}

} // namespace rigvane
