#pragma once

#include "core/networkinterfacelister.h"

#include <QStringList>

namespace cadreltest {

// Stands in for the system's interface list while it lives: installs itself on construction
// and brings the system's list back when gone.
class FakeNetworkInterfaceLister : public rigvane::NetworkInterfaceLister
{
public:
    FakeNetworkInterfaceLister();
    ~FakeNetworkInterfaceLister() override;

    FakeNetworkInterfaceLister(const FakeNetworkInterfaceLister &) = delete;
    FakeNetworkInterfaceLister &operator=(const FakeNetworkInterfaceLister &) = delete;

    QList<rigvane::NetworkInterfaceInfo> interfaces() const override { return m_interfaces; }

    void setInterfaces(const QList<rigvane::NetworkInterfaceInfo> &interfaces) { m_interfaces = interfaces; }
    // An interface that is up and running, with "address/prefix" entries ("10.0.0.5/24").
    void addInterface(const QString &name, const QStringList &addresses, bool loopback = false);
    // Only the loopback interface, as on a PC with no network.
    void setLoopbackOnly();

private:
    QList<rigvane::NetworkInterfaceInfo> m_interfaces;
};

} // namespace cadreltest
