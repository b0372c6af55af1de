#pragma once

#include "core/serialportinfo.h"

#include <QList>
#include <QString>

namespace rigvane {

// The port a rebooted device came back on: the first listed port with the remembered name, or,
// when both remembered USB ids are non-zero, with both ids. Null when none is listed.
QString findReturningPort(const QList<SerialPortInfo> &ports, const QString &portName,
                          quint16 vendorId, quint16 productId);

} // namespace rigvane
