/*
 * Offers a made-up list of network interfaces to whatever asks for one, by installing itself for
 * as long as it lives. Entries made through addInterface() are marked up and running.
 */
#include "fakenetworkinterfacelister.h"

#include <QStringList>

namespace cadreltest {

FakeNetworkInterfaceLister::FakeNetworkInterfaceLister()
{
    install(this);
}

FakeNetworkInterfaceLister::~FakeNetworkInterfaceLister()
{
    install(nullptr);
}

void FakeNetworkInterfaceLister::addInterface(const QString &name, const QStringList &addresses,
                                              bool loopback)
{
    rigvane::NetworkInterfaceInfo info;
    info.humanReadableName = name;
    info.up = true;
    info.running = true;
    info.loopback = loopback;
    for (const QString &text : addresses) {
        // The host's own address, not the network's (which parseSubnet would give).
        const QStringList parts = text.split(QLatin1Char('/'));
        const QHostAddress ip(parts.first());
        const int prefix = parts.size() > 1 ? parts.at(1).toInt() : (ip.protocol() == QAbstractSocket::IPv6Protocol ? 128 : 32);
        info.addresses.append({ip, prefix});
    }
    m_interfaces.append(info);
}

void FakeNetworkInterfaceLister::setLoopbackOnly()
{
    // Interfaces added earlier must go first, or loopback would not be alone.
    m_interfaces.clear();
    addInterface(QStringLiteral("lo"), {QStringLiteral("127.0.0.1/8"), QStringLiteral("::1/128")}, true);
}

} // namespace cadreltest
