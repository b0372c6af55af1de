/*
 * Creates the table on first use and hands out a changeable reference.
 */
#include "race/control/lapdeviceregistry.h"

namespace rigvane {

QHash<QString, QString> &lapDeviceRegistry()
{
    static QHash<QString, QString> registry;
    return registry;
}

} // namespace rigvane
