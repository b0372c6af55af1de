#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

namespace rigvane {

// One address of a network interface with its prefix length (24 for a /24 network).
struct NetworkAddressEntry
{
    QHostAddress ip;
    int prefixLength = -1;
};

// One network interface as the LAN features need it.
struct NetworkInterfaceInfo
{
    QString humanReadableName;
    bool up = false;
    bool running = false;
    bool loopback = false;
    QList<NetworkAddressEntry> addresses;
};

} // namespace rigvane
