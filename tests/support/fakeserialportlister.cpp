/*
 * Offers a hand-kept list of serial ports by installing itself for as long as it lives. Adding
 * does not look for duplicates, and removal goes by name alone.
 */
#include "fakeserialportlister.h"

#include <algorithm>

namespace cadreltest {

FakeSerialPortLister::FakeSerialPortLister()
{
    install(this);
}

FakeSerialPortLister::~FakeSerialPortLister()
{
    install(nullptr);
}

void FakeSerialPortLister::addPort(const QString &portName, const QString &description,
                                   quint16 vendorId, quint16 productId)
{
    rigvane::SerialPortInfo port;
    port.portName = portName;
    port.description = description;
    port.vendorId = vendorId;
    port.productId = productId;
    m_ports.append(port);
}

void FakeSerialPortLister::removePort(const QString &portName)
{
    // remove_if only moves the kept entries forward; erase cuts off the rest. An unknown name
    // changes nothing.
    m_ports.erase(std::remove_if(m_ports.begin(), m_ports.end(),
                                 [&](const rigvane::SerialPortInfo &p) { return p.portName == portName; }),
                  m_ports.end());
}

} // namespace cadreltest
