/*
 * Connects a serial port object with two timers, a line splitter and an optional outside writer.
 * Incoming bytes, from the port's signal or through received(), take one path: the raw data is
 * announced first, then the lines cut from it. Outgoing bytes stamp m_lastWriteMs, which the
 * keepalive timer compares with the clock. A lost connection starts the reconnect timer unless
 * m_userClosed says the closing was wanted.
 */
#include "core/transmitterlink.h"

#include "core/corelog.h"
#include "core/crsfprotocol.h"
#include "core/rigvaneserialport.h"

#include <QDateTime>
#include <QDebug>
#include <QTimer>

#include <algorithm>

namespace rigvane {

namespace {

constexpr int kLineMax = 8192;
constexpr int kLineKeep = 4096;

} // namespace

TransmitterLink::TransmitterLink(Clock clock, SavedPortProvider savedPort, QObject *parent)
    : QObject(parent)
    , m_clock(std::move(clock))
    , m_savedPort(std::move(savedPort))
    , m_port(new RigvaneSerialPort(this))
    , m_reconnectTimer(new QTimer(this))
    , m_keepaliveTimer(new QTimer(this))
    , m_lines(kLineMax, kLineKeep, LineSplitter::Filter::PrintableAscii)
{
    m_reconnectTimer->setObjectName(QStringLiteral("reconnectTimer"));
    m_reconnectTimer->setInterval(ReconnectIntervalMs);
    connect(m_reconnectTimer, &QTimer::timeout, this, &TransmitterLink::reconnectTick);

    connect(m_port, &RigvaneSerialPort::connectedChanged, this,
            &TransmitterLink::onPortConnectedChanged);
    connect(m_port, &RigvaneSerialPort::portNameChanged, this, &TransmitterLink::portNameChanged);
    connect(m_port, &RigvaneSerialPort::dataReceived, this, &TransmitterLink::onPortData);
    connect(m_port, &RigvaneSerialPort::errorOccurred, this, &TransmitterLink::onPortError);

    // Construction counts as a write, so the first keepalive has to wait for the full idle time,
    // wherever the clock's zero lies.
    m_lastWriteMs = m_clock();
    m_keepaliveTimer->setObjectName(QStringLiteral("keepaliveTimer"));
    connect(m_keepaliveTimer, &QTimer::timeout, this, &TransmitterLink::onKeepaliveTimer);
    m_keepaliveTimer->start(KeepaliveIntervalMs);
}

TransmitterLink::~TransmitterLink()
{
    // Going through close() sets m_userClosed, so a disconnect reported during destruction starts
    // no reconnect.
    close();
}

void TransmitterLink::routeWrites(Writer writer, PortHook portHook, RigvaneSerialPort::Home home)
{
    m_writer = std::move(writer);
    m_portHook = std::move(portHook);
    m_port->setHome(std::move(home));
}

void TransmitterLink::received(const QByteArray &data)
{
    // Bytes that arrive after the port went down are dropped; they would otherwise leave part of a
    // line in the splitter that close() has just cleared.
    if (m_port->isConnected())
        onPortData(data);
}

void TransmitterLink::noteWritten()
{
    ++m_writeCount;
    m_lastWriteMs.store(m_clock());
}

bool TransmitterLink::open(const QString &portName, int baudRate)
{
    // Cleared before the attempt, so it stays cleared when opening fails. The splitter is emptied
    // so that half a line from the last connection does not join the first of this one.
    m_userClosed = false;
    m_lines.clear();
    if (!m_port->open(portName, baudRate))
        return false;
    emit opened(portName, baudRate);
    return true;
}

void TransmitterLink::close()
{
    // Has to be set before the port closes, because onPortConnectedChanged() reads it to tell a
    // wanted close from a loss.
    m_userClosed = true;
    m_reconnectTimer->stop();
    m_port->close();
    m_lines.clear();
}

bool TransmitterLink::isConnected() const
{
    return m_port->isConnected();
}

QString TransmitterLink::portName() const
{
    return m_port->portName();
}

qint64 TransmitterLink::write(const QByteArray &data)
{
    m_lastWriteMs = m_clock();
    if (CrsfProtocol::isUnsafeForOldReceiver(data)) {
        qCWarning(lcLink).noquote()
            << "*** NOT SENT (an ELRS receiver older than 3.2.1 would take it for 'set model ID'):"
            << QString::fromLatin1(data.toHex(' '));
        return 0;
    }
    // The keepalive and the START repeat would drown everything else in the log.
    if (data != Keepalive && data != StartLine)
        m_writeLog.record(QDateTime::currentMSecsSinceEpoch(), data);
    ++m_writeCount;
    // Without a writer the result is the port's own. With one, the full size is returned as soon
    // as the bytes are handed over, which says nothing about how the writing ended.
    if (!m_writer)
        return m_port->write(data);
    if (!m_port->isConnected())
        return -1;
    m_writer(data);
    return data.size();
}

qint64 TransmitterLink::writeFrame(const QByteArray &frame)
{
    ++m_writeCount;
    const qint64 written = m_port->write(frame);
    m_lastWriteMs = m_clock();
    return written;
}

QStringList TransmitterLink::recentWritesText(qint64 fromMs, qint64 toMs) const
{
    return m_writeLog.text(fromMs, toMs);
}

bool TransmitterLink::isReconnecting() const
{
    return m_reconnectTimer->isActive();
}

void TransmitterLink::onPortConnectedChanged(bool connected)
{
    // The hook gets the descriptor, or -1, before listeners hear of the change through
    // connectedChanged().
    if (m_portHook)
        m_portHook(connected ? m_port->handle() : -1);
    if (connected) {
        m_reconnectTimer->stop();
    } else if (!m_userClosed && !m_savedPort().portName.isEmpty()) {
        // A loss restores the full count even when the timer is already running.
        m_reconnectCountdown = ReconnectTicks;
        if (!m_reconnectTimer->isActive()) {
            qCDebug(lcLink) << "Transmitter connection lost — starting auto-reconnect";
            m_reconnectTimer->start();
        }
    }
    emit connectedChanged(connected);
}

void TransmitterLink::reconnectTick()
{
    if (m_port->isConnected()) {
        m_reconnectTimer->stop();
        return;
    }
    // From 20 the count reaches 19 to 1 on the first nineteen ticks, which look for the port. The
    // twentieth reaches 0 and gives up without looking, 30 s after the timer started at 1500 ms a
    // tick.
    --m_reconnectCountdown;
    if (m_reconnectCountdown > 0) {
        // Asked anew on each of these ticks, so a changed saved port is followed. An empty name
        // ends the attempts without reconnectFailed().
        const SavedPort saved = m_savedPort();
        if (saved.portName.isEmpty()) {
            m_reconnectTimer->stop();
            return;
        }
        const QList<SerialPortInfo> ports = RigvaneSerialPort::availablePorts();
        const bool listed = std::any_of(ports.cbegin(), ports.cend(), [&](const SerialPortInfo &p) {
            return p.portName == saved.portName;
        });
        // A port that is not listed is not opened; the tick just passes. After a successful open,
        // onPortConnectedChanged() or the next tick stops the timer.
        if (listed) {
            qCDebug(lcLink) << "Transmitter dropped — reconnecting to" << saved.portName;
            open(saved.portName, saved.baudRate);
        }
        return;
    }
    m_reconnectTimer->stop();
    emit reconnectFailed();
}

void TransmitterLink::onKeepaliveTimer()
{
    // With a write at 0 ms and checks every 1000 ms, the check at 1000 stays quiet and the one at
    // 2000 sends, as 2000 is above 1999.
    if (m_port->isConnected() && m_clock() - m_lastWriteMs.load() > KeepaliveIdleMs)
        write(Keepalive);
}

void TransmitterLink::onPortData(const QByteArray &data)
{
    emit dataReceived(data);
    const QStringList lines = m_lines.feed(data);
    for (const QString &line : lines)
        emit lineReceived(line);
}

void TransmitterLink::onPortError(const QString &error)
{
    if (isReconnecting()) {
        qCDebug(lcLink) << "Serial error during transmitter reconnect (suppressed):" << error;
        return;
    }
    emit errorOccurred(error);
}

void TransmitterLink::enterConfigMode()
{
    write(QByteArrayLiteral("CFGMODE ON\n"));
    setConfigMode(true);
}

void TransmitterLink::leaveConfigMode()
{
    if (isConnected())
        write(QByteArrayLiteral("CFGMODE OFF\n"));
    setConfigMode(false);
}

void TransmitterLink::setConfigMode(bool on)
{
    m_configMode = on;
    emit configModeChanged(on);
}

} // namespace rigvane
