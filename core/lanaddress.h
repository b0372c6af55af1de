#pragma once

#include "core/networkinterfaceinfo.h"

#include <QHostAddress>
#include <QList>
#include <QString>

namespace rigvane {

// The IPv4 address a phone on the LAN should use to reach this PC: private ranges first
// (192.168 before 10 before 172.16/12), carrier-grade NAT last, VPN, virtual-machine and
// container adapters never; "127.0.0.1" when nothing qualifies.
// With privateOnly, only an address the LAN-only servers answer from (see below) qualifies.
QString pickLanAddress(const QList<NetworkInterfaceInfo> &interfaces, bool privateOnly = false);
// The same over the installed interface list.
QString pickLanAddress(bool privateOnly = false);

// Loopback, the private ranges, link-local and carrier-grade NAT, also as IPv4 mapped into
// IPv6: the networks the program's LAN-only servers answer.
bool isPrivateNetworkAddress(const QHostAddress &address);

} // namespace rigvane
