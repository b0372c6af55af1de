/*
 * Picks out of a port list the one a rebooted device is using again.
 */
#include "firmware/returningport.h"

namespace rigvane {

QString findReturningPort(const QList<SerialPortInfo> &ports, const QString &portName,
                          quint16 vendorId, quint16 productId)
{
    const bool byIds = vendorId != 0 && productId != 0;
    for (const SerialPortInfo &port : ports) {
        // Either match is enough and list order decides: an earlier port matching by ids wins over
        // a later one matching by name.
        if ((!portName.isEmpty() && port.portName == portName)
            || (byIds && port.vendorId == vendorId && port.productId == productId))
            return port.portName;
    }
    return QString();
}

} // namespace rigvane
