#pragma once

#include <QByteArray>
#include <QString>

namespace cadreltest {

// A V4 receiver firmware the image check accepts: a stack pointer in RAM and an odd reset
// vector inside the image, the rest a counting pattern.
QByteArray receiverV4Firmware(int size);

// The description file published beside a V4 firmware: hardware, address, size, digest.
QByteArray receiverV4Description(const QByteArray &firmware, const QString &version);

} // namespace cadreltest
