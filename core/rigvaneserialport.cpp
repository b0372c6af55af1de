#include "core/rigvaneserialport.h"

#include "core/corelog.h"
#include "core/seriallinehangup.h"
#include "core/serialportlister.h"

#include <QDebug>
#include <QEventLoop>
#include <QMetaMethod>
#include <QPointer>
#include <QSignalBlocker>
#include <QThread>
#include <QTimer>

#include <memory>
#include <utility>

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
    wirePort();
    connect(m_pollTimer, &QTimer::timeout, this, &RigvaneSerialPort::pollRead);
}

RigvaneSerialPort::~RigvaneSerialPort()
{
    close();
    // At home the port is a child and goes with this object.
    if (isHomedElsewhere()) {
        QSerialPort *const port = m_port;
        m_home.run([port] { delete port; });
    }
}

void RigvaneSerialPort::onPort(const std::function<void()> &work) const
{
    if (m_home.run)
        m_home.run(work);
    else
        work();
}

void RigvaneSerialPort::setHome(Home home)
{
    close();
    QThread *const here = thread();
    if (isHomedElsewhere() && m_home.thread != here) {
        QSerialPort *const port = m_port;
        m_home.run([port, here] { port->moveToThread(here); });
        m_port->setParent(this);
    }
    m_home = std::move(home);
    if (m_home.thread == here)
        m_home.thread = nullptr;
    if (!m_home.thread)
        m_home.run = nullptr;
    wirePort();
    if (isHomedElsewhere()) {
        // Only an object without a parent changes threads.
        m_port->setParent(nullptr);
        m_port->moveToThread(m_home.thread);
    }
}

void RigvaneSerialPort::wirePort()
{
    disconnect(m_readWire);
    disconnect(m_errorWire);
    m_wiredHome = isHomedElsewhere() || bool(m_home.bytes);
    if (!m_wiredHome) {
        m_readWire = connect(m_port, &QSerialPort::readyRead, this, &RigvaneSerialPort::onReadyRead);
        m_errorWire = connect(m_port, &QSerialPort::errorOccurred, this,
                              &RigvaneSerialPort::onErrorOccurred);
        return;
    }
    // Read where the port lives, straight to whoever reads it there.
    QSerialPort *const port = m_port;
    const std::function<void(const QByteArray &)> bytes = m_home.bytes;
    // Read on the next pass, outside the port's own signal: the port announces no more bytes
    // while a reader of its signal still runs, and a reader may wait in a local event loop (a
    // question to the user about a line just read).
    const auto scheduled = std::make_shared<bool>(false);
    m_readWire = connect(port, &QSerialPort::readyRead, port, [port, bytes, scheduled] {
        if (*scheduled)
            return;
        *scheduled = true;
        QMetaObject::invokeMethod(port, [port, bytes, scheduled] {
            *scheduled = false;
            const QByteArray data = port->readAll();
            if (!data.isEmpty() && bytes)
                bytes(data);
        }, Qt::QueuedConnection);
    });
    m_errorWire = connect(port, &QSerialPort::errorOccurred, port,
                          [this](QSerialPort::SerialPortError error) { onHomeError(error); });
}

bool RigvaneSerialPort::open(const QString &portName, int baudRate)
{
    if (m_opening)
        return false;

    QPointer<RigvaneSerialPort> self(this);
    close();
    // A handler of the close signals may have reopened the port; its open stands.
    if (!self || m_open)
        return false;

    // Qt refuses a bad baud rate when the port opens, so a failed setting ends up as an
    // ordinary open error below.
    onPort([this, &portName, baudRate] {
        m_port->setPortName(portName);
        m_port->setBaudRate(baudRate);
        m_port->setDataBits(QSerialPort::Data8);
        m_port->setParity(QSerialPort::NoParity);
        m_port->setStopBits(QSerialPort::OneStop);
        m_port->setFlowControl(QSerialPort::NoFlowControl);
    });
    m_opening = true;
    m_openCancelled = false;
    ++m_generation;

    bool opened = false;
    QSerialPort::SerialPortError error = QSerialPort::NoError;
    QString errorText;
    bool linesOn = true;
    for (int attempt = 1; attempt <= OpenAttempts; ++attempt) {
        // The opening flag silences the port's own error reports meanwhile; where it lives
        // elsewhere they are held back there.
        onPort([&] {
            const QSignalBlocker quiet(m_wiredHome ? m_port : nullptr);
            opened = m_port->open(QIODevice::ReadWrite);
            if (!opened) {
                error = m_port->error();
                errorText = m_port->errorString();
                if (error == QSerialPort::PermissionError && attempt < OpenAttempts)
                    m_port->clearError();
                return;
            }
            // Pseudo-terminals and some adapters have no modem lines; the link works without
            // them, so their errors are dropped while the port is still silenced.
            const bool dtr = m_port->setDataTerminalReady(true);
            const bool rts = m_port->setRequestToSend(true);
            linesOn = dtr && rts;
            if (!linesOn)
                errorText = m_port->errorString();
            m_port->clearError();
            if (m_home.opened)
                m_home.opened();
        });
        if (opened) {
            if (attempt > 1)
                qCDebug(lcLink).noquote() << "Serial open" << portName << "succeeded on attempt" << attempt;
            break;
        }
        // Only a port someone else still holds is worth waiting for.
        if (error != QSerialPort::PermissionError)
            break;
        qCDebug(lcLink).noquote() << "Serial open" << portName << "attempt" << attempt
                           << "failed:" << errorText;
        if (attempt == OpenAttempts)
            break;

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
        QString text = errorText;
        if (error == QSerialPort::PermissionError) {
            text = tr("%1: %2 stayed busy — it may be in use by another application, or the "
                      "transmitter is still starting up. Wait a few seconds and try again.")
                       .arg(portName, text);
        }
        Q_EMIT errorOccurred(text);
        return false;
    }

    if (!linesOn)
        qCDebug(lcLink).noquote() << "Serial open" << portName << "could not switch DTR/RTS on:"
                           << errorText;
    m_opening = false;
    m_open = true;

    m_portName = portName;
    // Where the port is read elsewhere, its own notification is all: that thread never waits.
    if (!m_wiredHome)
        m_pollTimer->start();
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
    if (!m_open)
        return;
    m_closing = true;
    ++m_generation;
    onPort([this] {
        const QSignalBlocker quiet(m_wiredHome ? m_port : nullptr);
        // A lost device was closed where the port lives already.
        if (!m_port->isOpen())
            return;
        // What write() accepted is still in the port's buffer: hand it to the device first,
        // or a "STOP" written just before a close would never leave the PC.
        m_port->flush();
        m_port->close();
    });
    m_open = false;
    m_closing = false;
    m_portName.clear();

    QPointer<RigvaneSerialPort> self(this);
    Q_EMIT portNameChanged(QString());
    if (self)
        Q_EMIT connectedChanged(false);
}

qint64 RigvaneSerialPort::write(const QByteArray &data)
{
    if (!m_open)
        return -1;
    qint64 written = -1;
    onPort([this, &data, &written] {
        if (m_port->isOpen())
            written = m_port->write(data);
    });
    return written;
}

int RigvaneSerialPort::handle() const
{
    if (!m_open)
        return -1;
    int fd = -1;
    onPort([this, &fd] {
        if (m_port->isOpen())
            fd = int(m_port->handle());
    });
    return fd;
}

bool RigvaneSerialPort::isConnected() const
{
    return m_open;
}

QList<SerialPortInfo> RigvaneSerialPort::availablePorts()
{
    return SerialPortLister::current().availablePorts();
}

void RigvaneSerialPort::onReadyRead()
{
    if (!m_port->isOpen())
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

bool RigvaneSerialPort::isDeviceLost(QSerialPort::SerialPortError error) const
{
    // A hung-up pseudo-terminal (and a pulled adapter on some systems) reports a read error
    // on every notification until the port is closed; it is a lost device like any other.
    return error == QSerialPort::ResourceError
        || (m_port->isOpen() && serialLineHungUp(m_port->handle()));
}

void RigvaneSerialPort::onErrorOccurred(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError || m_opening || m_closing)
        return;

    if (isDeviceLost(error)) {
        handleLostDevice();
        return;
    }

    QPointer<RigvaneSerialPort> self(this);
    Q_EMIT errorOccurred(m_port->errorString());
    if (!self || !m_port->isOpen())
        return;
    const QByteArray data = m_port->readAll();
    if (!data.isEmpty()) {
        Q_EMIT dataReceived(data);
        if (!self)
            return;
    }
    m_port->clearError();
}

void RigvaneSerialPort::onHomeError(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError)
        return;
    const bool lost = isDeviceLost(error);
    const QString text = m_port->errorString();
    const quint64 generation = m_generation.load();
    if (lost) {
        // A lost device notifies again and again until it is closed, and that would spin the
        // home's thread: it closes there and now.
        const QSignalBlocker quiet(m_port);
        m_port->close();
    } else {
        // Nothing is read here: the bytes come through the port's own notification.
        m_port->clearError();
    }
    // Handed over under a lock of the system library (the thread sanitizer sees it), with a
    // wake-up that carries no value.
    {
        const std::lock_guard lock(m_failureLock);
        if (m_failure.pending && m_failure.lost)
            return; // the loss already waiting says it all
        m_failure = {true, generation, lost, text};
    }
    static const QMetaMethod takeSlot
        = staticMetaObject.method(staticMetaObject.indexOfSlot("takeHomeFailure()"));
    takeSlot.invoke(this, Qt::QueuedConnection);
}

void RigvaneSerialPort::takeHomeFailure()
{
    HomeFailure failure;
    {
        const std::lock_guard lock(m_failureLock);
        failure = std::exchange(m_failure, HomeFailure{});
    }
    if (failure.pending && failure.generation == m_generation.load())
        onHomeFailure(failure.lost, failure.text);
}

void RigvaneSerialPort::onHomeFailure(bool lost, const QString &text)
{
    if (!m_open || m_opening || m_closing)
        return;
    // A line that went away elsewhere is told in this object's own words, as a reader there
    // finds it (a read error, not a port error).
    if (lost)
        loseDevice(QString());
    else
        Q_EMIT errorOccurred(text);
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
