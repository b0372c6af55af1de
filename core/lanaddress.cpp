/*
 * Picks one IPv4 address from the adapter list by elimination and then by score. An adapter drops
 * out by its state or its name before its addresses are looked at, and the private-range test
 * filters single addresses only on request. What remains is ranked by range, and the highest score
 * wins. The overload without a list runs the same choice over the current interfaces.
 */
#include "core/lanaddress.h"

#include "core/networkinterfacelister.h"

#include <QStringList>

namespace rigvane {

namespace {

// Adapters a phone can never reach this PC through: VPNs and virtual machines by the names
// their drivers give them, and on Linux the bridges and virtual links of containers and VMs.
bool isVirtualAdapter(const QString &name)
{
    static const QStringList contained = {
        QStringLiteral("tailscale"), QStringLiteral("openvpn"), QStringLiteral("vethernet"),
        QStringLiteral("wsl"), QStringLiteral("hyper-v"), QStringLiteral("virtualbox"),
        QStringLiteral("vmware")};
    // Short words count only at the start of a name. Searched for anywhere, "tun" would also rule
    // out an adapter called "Fortune". Both lists are lower case because they are compared with
    // the lowered name.
    static const QStringList prefixes = {
        QStringLiteral("docker"), QStringLiteral("br-"), QStringLiteral("virbr"),
        QStringLiteral("veth"), QStringLiteral("vboxnet"), QStringLiteral("vmnet"),
        QStringLiteral("lxc"), QStringLiteral("lxd"), QStringLiteral("tun"),
        QStringLiteral("tap"), QStringLiteral("wg")};
    const QString lower = name.toLower();
    for (const QString &word : contained) {
        if (lower.contains(word))
            return true;
    }
    for (const QString &prefix : prefixes) {
        if (lower.startsWith(prefix))
            return true;
    }
    return false;
}

int score(quint32 address)
{
    const quint32 a = address >> 24;
    const quint32 b = (address >> 16) & 0xFF;
    if (a == 192 && b == 168)
        return 100;
    if (a == 10)
        return 90;
    if (a == 172 && b >= 16 && b <= 31)
        return 80;
    if (a == 100 && b >= 64 && b <= 127)
        return 10;
    return 50;
}

} // namespace

bool isPrivateNetworkAddress(const QHostAddress &address)
{
    if (address.isLoopback())
        return true;
    bool isV4 = false;
    const quint32 a = address.toIPv4Address(&isV4);   // also the IPv4 inside ::ffff:a.b.c.d
    if (!isV4)
        return false;
    const auto in = [a](quint32 network, int prefix) {
        const quint32 mask = prefix == 0 ? 0 : ~quint32(0) << (32 - prefix);
        return (a & mask) == network;
    };
    return in(0x0A000000, 8)           // 10/8
        || in(0xAC100000, 12)          // 172.16/12
        || in(0xC0A80000, 16)          // 192.168/16
        || in(0xA9FE0000, 16)          // 169.254/16
        || in(0x64400000, 10)          // 100.64/10
        || in(0x7F000000, 8);          // 127/8
}

QString pickLanAddress(const QList<NetworkInterfaceInfo> &interfaces, bool privateOnly)
{
    QString best;
    int bestScore = -1;
    for (const NetworkInterfaceInfo &info : interfaces) {
        if (info.loopback || !info.up || !info.running || isVirtualAdapter(info.humanReadableName))
            continue;
        for (const NetworkAddressEntry &entry : info.addresses) {
            if (entry.ip.protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            // A public address is no use where the server answers only private peers.
            if (privateOnly && !isPrivateNetworkAddress(entry.ip))
                continue;
            const int s = score(entry.ip.toIPv4Address());
            // Strictly greater, so among equal scores the first address in list order stays. The
            // start value of -1 lets any score win the first time.
            if (s > bestScore) {
                bestScore = s;
                best = entry.ip.toString();
            }
        }
    }
    return best.isEmpty() ? QStringLiteral("127.0.0.1") : best;
}

QString pickLanAddress(bool privateOnly)
{
    return pickLanAddress(NetworkInterfaceLister::current().interfaces(), privateOnly);
}

} // namespace rigvane
