#include "core/rigvaneserialport.h"

#include "core/corelog.h"
#include "core/seriallinehangup.h"
#include "core/serialportlister.h"

#include <QDebug>
#include <QEventLoop>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

namespace rigvane {

namespace {
constexpr int OpenAttempts = 24;
constexpr int BusyWaitMs = 250;
constexpr int PollIntervalMs = 15;
} // namespace

RigvaneSerialPort::RigvaneSerialPort(QObject *parent)
    : QObject(parent)
    , m_port(new QSerialPort(this))
    , m_pollTimer(new QTimer(this))
{
    m_pollTimer->setInterval(PollIntervalMs);
    connect(m_port, &QSerialPort::readyRead, this, &RigvaneSerialPort::onReadyRead);
    connect(m_port, &QSerialPort::errorOccurred, this, &RigvaneSerialPort::onErrorOccurred);
    connect(m_pollTimer, &QTimer::timeout, this, &RigvaneSerialPort::pollRead);
}

RigvaneSerialPort::~RigvaneSerialPort()
{
    close();
}

bool RigvaneSerialPort::open(const QString &portName, int baudRate)
{
    if (m_opening)
        return false;

    QPointer<RigvaneSerialPort> self(this);
    close();
    // A handler of the close signals may have reopened the port; its open stands.
    if (!self || m_port->isOpen())
        return false;

    // Qt refuses a bad baud rate when the port opens, so a failed setting ends up as an
    // ordinary open error below.
    m_port->setPortName(portName);
    m_port->setBaudRate(baudRate);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    m_opening = true;
    m_openCancelled = false;

    bool opened = false;
    for (int attempt = 1; attempt <= OpenAttempts; ++attempt) {
        if (m_port->open(QIODevice::ReadWrite)) {
            if (attempt > 1)
                qCDebug(lcLink).noquote() << "Serial open" << portName << "succeeded on attempt" << attempt;
            opened = true;
            break;
        }
        // Only a port someone else still holds is worth waiting for.
        if (m_port->error() != QSerialPort::PermissionError)
            break;
        qCDebug(lcLink).noquote() << "Serial open" << portName << "attempt" << attempt
                           << "failed:" << m_port->errorString();
        if (attempt == OpenAttempts)
            break;
        m_port->clearError();

        QEventLoop loop;
        m_waitLoop = &loop;
        QTimer::singleShot(BusyWaitMs, &loop, &QEventLoop::quit);
        loop.exec();
        // Anything may have run in the loop, the owner's destruction included.
        if (!self)
            return false;
        m_waitLoop = nullptr;
        if (m_openCancelled) {
            m_opening = false;
            return false;
        }
    }

    if (!opened) {
        m_opening = false;
        QString text = m_port->errorString();
        if (m_port->error() == QSerialPort::PermissionError) {
            text = tr("%1: %2 stayed busy — it may be in use by another application, or the "
                      "transmitter is still starting up. Wait a few seconds and try again.")
                       .arg(portName, text);
        }
        Q_EMIT errorOccurred(text);
        return false;
    }

    // Pseudo-terminals and some adapters have no modem lines; the link works without them,
    // so their errors are dropped while the opening flag still silences the port.
    const bool dtr = m_port->setDataTerminalReady(true);
    const bool rts = m_port->setRequestToSend(true);
    if (!dtr || !rts)
        qCDebug(lcLink).noquote() << "Serial open" << portName << "could not switch DTR/RTS on:"
                           << m_port->errorString();
    m_port->clearError();
    m_opening = false;

    m_portName = portName;
    if (m_readElsewhere) {
        // The port's own read notification stops here; nothing here reads it again.
        bool stopped = false;
        const auto notifiers = m_port->findChildren<QSocketNotifier *>();
        for (QSocketNotifier *notifier : notifiers) {
            if (notifier->type() == QSocketNotifier::Read) {
                notifier->setEnabled(false);
                stopped = true;
            }
        }
        // Two readers would split the bytes between them.
        if (!stopped)
            qCWarning(lcLink).noquote() << "Serial port" << portName
                                        << "kept its own reading: bytes may be split";
    } else {
        m_pollTimer->start();
    }
    Q_EMIT portNameChanged(m_portName);
    if (self)
        Q_EMIT connectedChanged(true);
    return true;
}

void RigvaneSerialPort::close()
{
    if (m_opening) {
        // Closing while open() waits for a busy port cancels it: the link must not come up
        // behind the back of whoever closed it.
        m_openCancelled = true;
        if (m_waitLoop)
            m_waitLoop->quit();
    }
    m_pollTimer->stop();
    if (!m_port->isOpen())
        return;
    m_closing = true;
    // What write() accepted is still in the port's buffer: hand it to the device first, or a
    // "STOP" written just before a close would never leave the PC.
    m_port->flush();
    m_port->close();
    m_closing = false;
    m_portName.clear();

    QPointer<RigvaneSerialPort> self(this);
    Q_EMIT portNameChanged(QString());
    if (self)
        Q_EMIT connectedChanged(false);
}

qint64 RigvaneSerialPort::write(const QByteArray &data)
{
    if (!m_port->isOpen())
        return -1;
    return m_port->write(data);
}

int RigvaneSerialPort::handle() const
{
    return isConnected() ? int(m_port->handle()) : -1;
}

bool RigvaneSerialPort::isConnected() const
{
    return m_port->isOpen();
}

QList<SerialPortInfo> RigvaneSerialPort::availablePorts()
{
    return SerialPortLister::current().availablePorts();
}

void RigvaneSerialPort::reportLost()
{
    // The port itself saw no error: the reader's finding is the text.
    if (m_port->isOpen())
        loseDevice(QString());
}

void RigvaneSerialPort::onReadyRead()
{
    if (!m_port->isOpen() || m_readElsewhere)
        return;
    const QByteArray data = m_port->readAll();
    if (!data.isEmpty())
        Q_EMIT dataReceived(data);
}

void RigvaneSerialPort::pollRead()
{
    if (m_port->isOpen() && m_port->bytesAvailable() > 0)
        onReadyRead();
}

void RigvaneSerialPort::onErrorOccurred(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError || m_opening || m_closing)
        return;

    // A hung-up pseudo-terminal (and a pulled adapter on some systems) reports a read error
    // on every notification until the port is closed; it is a lost device like any other.
    if (error == QSerialPort::ResourceError
        || (m_port->isOpen() && serialLineHungUp(m_port->handle()))) {
        handleLostDevice();
        return;
    }

    QPointer<RigvaneSerialPort> self(this);
    Q_EMIT errorOccurred(m_port->errorString());
    if (!self || !m_port->isOpen())
        return;
    // A read here would switch the port's own reading back on.
    if (m_readElsewhere) {
        m_port->clearError();
        return;
    }
    const QByteArray data = m_port->readAll();
    if (!data.isEmpty()) {
        Q_EMIT dataReceived(data);
        if (!self)
            return;
    }
    m_port->clearError();
}

void RigvaneSerialPort::handleLostDevice()
{
    loseDevice(m_port->errorString());
}

void RigvaneSerialPort::loseDevice(QString text)
{
    if (text.isEmpty())
        text = tr("The serial device was removed or stopped responding.");
    QPointer<RigvaneSerialPort> self(this);
    close();
    if (self)
        Q_EMIT errorOccurred(text);
}

} // namespace rigvane
