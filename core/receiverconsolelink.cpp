/*
 * Relays a serial port's traffic as separate text lines and passes on its connection, name and
 * error signals. Received bytes go through onPortData() into the line splitter, and each line it
 * returns is emitted; writes go straight to the port.
 */
#include "core/receiverconsolelink.h"

#include "core/rigvaneserialport.h"

#include <QStringList>

namespace rigvane {

namespace {

constexpr int kLineMax = 1024;
constexpr int kLineKeep = 512;

} // namespace

ReceiverConsoleLink::ReceiverConsoleLink(QObject *parent)
    : QObject(parent)
    , m_port(new RigvaneSerialPort(this))
    , m_lines(kLineMax, kLineKeep)
{
    connect(m_port, &RigvaneSerialPort::connectedChanged, this,
            &ReceiverConsoleLink::connectedChanged);
    connect(m_port, &RigvaneSerialPort::portNameChanged, this,
            &ReceiverConsoleLink::portNameChanged);
    connect(m_port, &RigvaneSerialPort::dataReceived, this, &ReceiverConsoleLink::onPortData);
    connect(m_port, &RigvaneSerialPort::errorOccurred, this, &ReceiverConsoleLink::errorOccurred);
}

ReceiverConsoleLink::~ReceiverConsoleLink()
{
    // The port is a child object and is destroyed after m_lines, so it is closed here while the
    // splitter still exists.
    close();
}

bool ReceiverConsoleLink::open(const QString &portName, int baudRate)
{
    // Cleared before the port opens, so the first bytes of the new connection cannot be joined to
    // an old remainder.
    m_lines.clear();
    return m_port->open(portName, baudRate);
}

void ReceiverConsoleLink::close()
{
    m_port->close();
    m_lines.clear();
}

qint64 ReceiverConsoleLink::write(const QByteArray &data)
{
    return m_port->write(data);
}

bool ReceiverConsoleLink::isConnected() const
{
    return m_port->isConnected();
}

QString ReceiverConsoleLink::portName() const
{
    return m_port->portName();
}

void ReceiverConsoleLink::onPortData(const QByteArray &data)
{
    const QStringList lines = m_lines.feed(data);
    for (const QString &line : lines)
        emit lineReceived(line);
}

} // namespace rigvane
