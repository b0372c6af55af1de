#pragma once

#include "core/serialportlister.h"

namespace cadreltest {

// Stands in for the system's port list while it lives (pseudo-terminals are never listed by
// the system). Installs itself on construction and brings the system's list back when gone.
class FakeSerialPortLister : public rigvane::SerialPortLister
{
public:
    FakeSerialPortLister();
    ~FakeSerialPortLister() override;

    FakeSerialPortLister(const FakeSerialPortLister &) = delete;
    FakeSerialPortLister &operator=(const FakeSerialPortLister &) = delete;

    QList<rigvane::SerialPortInfo> availablePorts() const override { return m_ports; }

    void setPorts(const QList<rigvane::SerialPortInfo> &ports) { m_ports = ports; }
    void addPort(const rigvane::SerialPortInfo &port) { m_ports.append(port); }
    void addPort(const QString &portName, const QString &description = QString(),
                 quint16 vendorId = 0, quint16 productId = 0);
    // Drops every entry with that name, as an unplugged device leaves the list.
    void removePort(const QString &portName);

private:
    QList<rigvane::SerialPortInfo> m_ports;
};

} // namespace cadreltest
