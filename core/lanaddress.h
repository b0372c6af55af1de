#pragma once

#include "core/networkinterfaceinfo.h"

#include <QList>
#include <QString>

namespace rigvane {

// The IPv4 address a phone on the LAN should use to reach this PC: private ranges first
// (192.168 before 10 before 172.16/12), carrier-grade NAT last, VPN, virtual-machine and
// container adapters never; "127.0.0.1" when nothing qualifies.
QString pickLanAddress(const QList<NetworkInterfaceInfo> &interfaces);
// The same over the installed interface list.
QString pickLanAddress();

} // namespace rigvane
