/*
 * Copies what Qt reports about the machine's network interfaces into plain records, behind a
 * lister that can be replaced. Callers go through current(), which chooses between the installed
 * lister and the built-in one anew at each call, so a reference fetched earlier still points at
 * the lister chosen then.
 */
#include "core/networkinterfacelister.h"

#include <QNetworkInterface>

namespace rigvane {

namespace {

class SystemNetworkInterfaceLister final : public NetworkInterfaceLister
{
public:
    QList<NetworkInterfaceInfo> interfaces() const override
    {
        QList<NetworkInterfaceInfo> result;
        const auto all = QNetworkInterface::allInterfaces();
        result.reserve(all.size());
        for (const QNetworkInterface &system : all) {
            NetworkInterfaceInfo info;
            info.humanReadableName = system.humanReadableName();
            const auto flags = system.flags();
            info.up = flags.testFlag(QNetworkInterface::IsUp);
            info.running = flags.testFlag(QNetworkInterface::IsRunning);
            info.loopback = flags.testFlag(QNetworkInterface::IsLoopBack);
            for (const QNetworkAddressEntry &entry : system.addressEntries())
                info.addresses.append({entry.ip(), entry.prefixLength()});
            result.append(info);
        }
        return result;
    }
};

// Not owned: nothing here deletes it, so the installer must put back nullptr before destroying its
// lister.
const NetworkInterfaceLister *s_installed = nullptr;

} // namespace

NetworkInterfaceLister::~NetworkInterfaceLister() = default;

const NetworkInterfaceLister &NetworkInterfaceLister::current()
{
    static const SystemNetworkInterfaceLister system;
    return s_installed ? *s_installed : system;
}

void NetworkInterfaceLister::install(const NetworkInterfaceLister *lister)
{
    s_installed = lister;
}

} // namespace rigvane
