#pragma once

#include <QString>

namespace rigvane {

// The host names this PC: "localhost" in any case, a loopback address, or one of the addresses
// of this PC's interfaces (an IPv4 address also in its IPv6-mapped form).
bool isLocalHost(const QString &host);

} // namespace rigvane
