// The serial link and the bootloader commands of the receiver V4 flasher. The byte layout of
// every command is the STM32 USART bootloader's; what is chosen here is which commands are
// used, the time-outs, and how contact is found and regained.

#include "firmware/receiverv4flasher.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QThread>
#include <QtEndian>

namespace rigvane {

namespace {

constexpr quint8 Ack = 0x79;
constexpr quint8 Nack = 0x1F;
constexpr quint8 Sync = 0x7F;
constexpr quint8 CmdGet = 0x00;
constexpr quint8 CmdGetId = 0x02;
constexpr quint8 CmdReadMemory = 0x11;
constexpr quint8 CmdGo = 0x21;
constexpr quint8 CmdWriteMemory = 0x31;
constexpr quint8 CmdExtendedErase = 0x44;
constexpr quint8 CmdReadoutUnprotect = 0x92;
// The mass erase runs before the second ACK of READOUT UNPROTECT.
constexpr int MassEraseMs = 30000;

QString protocolText(const char *text)
{
    return QString::fromLatin1(text);
}

// A byte followed by its complement, as commands and counts are framed.
QByteArray withComplement(quint8 byte)
{
    QByteArray bytes;
    bytes.append(char(byte));
    bytes.append(char(byte ^ 0xFF));
    return bytes;
}

} // namespace

ReceiverV4Flasher::Error::Error(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

ReceiverV4Flasher::ReceiverV4Flasher(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<rigvane::ReceiverV4Flasher::Image>("rigvane::ReceiverV4Flasher::Image");
}

ReceiverV4Flasher::~ReceiverV4Flasher()
{
    delete m_port;
}

void ReceiverV4Flasher::openPort(const QString &portName)
{
    delete m_port;
    m_port = new QSerialPort;
    m_port->setPortName(portName);
    m_port->setBaudRate(115200, QSerialPort::AllDirections);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::EvenParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port->open(QIODevice::ReadWrite)) {
        const QString reason = m_port->errorString();
        delete m_port;
        m_port = nullptr;
        throw Error(tr("Can't open %1: %2. Close any other program using it.").arg(portName, reason));
    }
    // Both lines low: on the cable they would otherwise hold the board in reset or in boot mode.
    m_port->setRequestToSend(false);
    m_port->setDataTerminalReady(false);
    m_received.clear();
}

void ReceiverV4Flasher::closePort()
{
    if (!m_port)
        return;
    m_port->close();
    delete m_port;
    m_port = nullptr;
}

void ReceiverV4Flasher::setBootloaderParity(bool on)
{
    if (m_port)
        m_port->setParity(on ? QSerialPort::EvenParity : QSerialPort::NoParity);
}

void ReceiverV4Flasher::writeBytes(const QByteArray &bytes)
{
    if (!m_port || m_port->write(bytes) != bytes.size())
        throw Error(protocolText("serial write timeout"));
    while (m_port->bytesToWrite() > 0) {
        if (!m_port->waitForBytesWritten(2000))
            throw Error(protocolText("serial write timeout"));
    }
}

QByteArray ReceiverV4Flasher::readBytes(int count, int timeoutMs)
{
    const QDeadlineTimer deadline(qMax(0, timeoutMs));
    while (m_port && m_received.size() < count) {
        m_received += m_port->readAll();
        if (m_received.size() >= count)
            break;
        if (deadline.hasExpired()) {
            // One last look: bytes may have arrived while the wait ran out.
            m_port->waitForReadyRead(0);
            m_received += m_port->readAll();
            break;
        }
        m_port->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    const QByteArray out = m_received.left(count);
    m_received.remove(0, out.size());
    return out;
}

QByteArray ReceiverV4Flasher::readFor(int windowMs)
{
    const QDeadlineTimer deadline(qMax(0, windowMs));
    while (m_port && !deadline.hasExpired()) {
        m_received += m_port->readAll();
        m_port->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    if (m_port)
        m_received += m_port->readAll();
    QByteArray out;
    out.swap(m_received);
    return out;
}

void ReceiverV4Flasher::flushInput()
{
    if (m_port) {
        m_port->waitForReadyRead(0);
        m_port->readAll();
        m_port->clear(QSerialPort::Input);
    }
    m_received.clear();
}

void ReceiverV4Flasher::sleepMs(int ms)
{
    QThread::msleep(ulong(qMax(0, ms)));
}

qint64 ReceiverV4Flasher::elapsedMs() const
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return clock.elapsed();
}

void ReceiverV4Flasher::sendCommand(quint8 command)
{
    flushInput();
    writeBytes(withComplement(command));
    waitAck(1000);
}

void ReceiverV4Flasher::waitAck(int timeoutMs)
{
    const QByteArray reply = readBytes(1, timeoutMs);
    if (reply.isEmpty())
        throw NoReply(protocolText("no reply from the bootloader"));
    const quint8 byte = quint8(reply.at(0));
    if (byte == Nack)
        throw Nacked(protocolText("bootloader NACK"));
    if (byte != Ack)
        throw Error(protocolText("unexpected byte 0x%1").arg(byte, 2, 16, QLatin1Char('0')));
}

void ReceiverV4Flasher::sendAddress(quint32 address)
{
    QByteArray bytes;
    bytes.append(char(address >> 24));
    bytes.append(char(address >> 16));
    bytes.append(char(address >> 8));
    bytes.append(char(address));
    bytes.append(char(xorChecksum(bytes)));
    writeBytes(bytes);
    waitAck(1000);
}

quint8 ReceiverV4Flasher::xorChecksum(const QByteArray &bytes)
{
    quint8 sum = 0;
    for (const char byte : bytes)
        sum ^= quint8(byte);
    return sum;
}

QByteArray ReceiverV4Flasher::getCommands()
{
    sendCommand(CmdGet);
    const QByteArray length = readBytes(1, 1000);
    if (length.isEmpty())
        throw NoReply(protocolText("GET: no length"));
    const int count = quint8(length.at(0)) + 1;
    const QByteArray reply = readBytes(count, 1000);
    if (reply.size() < count)
        throw NoReply(protocolText("GET: short reply"));
    waitAck(1000);
    return reply;
}

void ReceiverV4Flasher::identifyChip()
{
    const QByteArray get = getCommands();
    const QByteArray commands = get.mid(1);
    // A protected chip lists the same commands as any other; a missing one is another kind of
    // bootloader.
    for (const quint8 needed : {CmdGet, CmdGetId, CmdReadMemory, CmdGo, CmdWriteMemory,
                                CmdExtendedErase}) {
        if (!commands.contains(char(needed)))
            throw Error(tr("The board's bootloader lacks a command the update needs (0x%1). Nothing was written.")
                            .arg(needed, 2, 16, QLatin1Char('0')));
    }

    sendCommand(CmdGetId);
    const QByteArray length = readBytes(1, 1000);
    if (length.isEmpty())
        throw NoReply(protocolText("GET_ID: no length"));
    // Two bytes of product id on every STM32: the length byte says one less.
    if (quint8(length.at(0)) != 1)
        throw Error(protocolText("GET_ID: length %1, expected 1").arg(int(quint8(length.at(0)))));
    const QByteArray id = readBytes(2, 1000);
    if (id.size() < 2)
        throw NoReply(protocolText("GET_ID: short reply"));
    waitAck(1000);
    const quint32 chipId = (quint32(quint8(id.at(0))) << 8) | quint8(id.at(1));

    const quint8 version = quint8(get.at(0));
    const QString idText = QStringLiteral("%1").arg(chipId, 3, 16, QLatin1Char('0'));
    Q_EMIT logMessage(tr("Bootloader protocol %1.%2, chip ID 0x%3")
                          .arg(version >> 4)
                          .arg(version & 0x0F)
                          .arg(idText));
    if (chipId != quint32(ExpectedChipId))
        throw Error(tr("This is not a VEQ receiver V4 (chip ID 0x%1, expected 0x467). Nothing was written. "
                       "The board stays in its bootloader until you switch it off and on.")
                        .arg(idText));
}

int ReceiverV4Flasher::readFlashKiB()
{
    // The first READ MEMORY of an update: a chip with read-out protection answers sync, GET
    // and GET ID but NACKs every read, which no resync changes.
    int nacks = 0;
    QByteArray word;
    try {
        word = withRetries(5, [this, &nacks] {
            try {
                return readMemory(FlashSizeAddress, 2);
            } catch (const Nacked &) {
                ++nacks;
                throw;
            }
        });
    } catch (const LostContact &) {
        throw;
    } catch (const Cancelled &) {
        throw;
    } catch (const Error &) {
        if (nacks == 5)
            throw ReadoutProtected(tr("The board's read-out protection is on: its bootloader refuses to "
                                      "read or write the flash, so it can't be updated as it is. Nothing "
                                      "was erased. Removing the protection erases the whole chip."));
        throw;
    }
    return qFromLittleEndian<quint16>(word.constData());
}

QByteArray ReceiverV4Flasher::readMemory(quint32 address, int count)
{
    count = qBound(1, count, BlockSize);
    sendCommand(CmdReadMemory);
    sendAddress(address);
    writeBytes(withComplement(quint8(count - 1)));
    waitAck(1000);
    const QByteArray data = readBytes(count, 500);
    if (data.size() < count)
        throw NoReply(protocolText("READ: short data"));
    return data;
}

void ReceiverV4Flasher::writeMemory(quint32 address, const QByteArray &bytes)
{
    const QByteArray block = bytes.left(BlockSize);
    if (block.isEmpty())
        return;
    sendCommand(CmdWriteMemory);
    sendAddress(address);
    QByteArray frame;
    frame.append(char(block.size() - 1));
    frame.append(block);
    frame.append(char(xorChecksum(frame)));
    writeBytes(frame);
    waitAck(200);
}

void ReceiverV4Flasher::erasePage(int page)
{
    sendCommand(CmdExtendedErase);
    QByteArray frame;
    frame.append(char(0x00));
    frame.append(char(0x00));
    frame.append(char((page >> 8) & 0xFF));
    frame.append(char(page & 0xFF));
    frame.append(char(xorChecksum(frame)));
    writeBytes(frame);
    waitAck(500);
}

void ReceiverV4Flasher::go(quint32 address)
{
    sendCommand(CmdGo);
    sendAddress(address);
}

void ReceiverV4Flasher::readoutUnprotect()
{
    sendCommand(CmdReadoutUnprotect);
    waitAck(MassEraseMs);
}

bool ReceiverV4Flasher::probeBootloader(int windowMs)
{
    const qint64 deadline = elapsedMs() + windowMs;
    flushInput();
    while (elapsedMs() < deadline) {
        if (m_cancel.load())
            throw Cancelled(protocolText("cancelled"));
        writeBytes(QByteArray(1, char(Sync)));
        const QByteArray reply = readBytes(1, 10);
        if (reply.isEmpty())
            continue;
        const quint8 byte = quint8(reply.at(0));
        // A bootloader that was synchronised already takes the 0x7F as a command byte and
        // refuses it with a NACK; only a complete GET confirms the contact.
        if (byte != Ack && byte != Nack)
            continue;
        sleepMs(20);
        flushInput();
        try {
            getCommands();
            return true;
        } catch (const Error &) {
            flushInput();
        }
    }
    return false;
}

void ReceiverV4Flasher::resync()
{
    for (int pass = 0; pass < 3; ++pass) {
        flushInput();
        for (int sent = 0; sent < 300; ++sent) {
            writeBytes(QByteArray(1, char(Sync)));
            if (!readBytes(1, 20).isEmpty())
                break;
        }
        sleepMs(50);
        flushInput();
        try {
            getCommands();
            return;
        } catch (const Error &) {
        }
    }
    throw LostContact(protocolText("lost contact with the bootloader"));
}

QByteArray ReceiverV4Flasher::withRetries(int attempts,
                                          const std::function<QByteArray()> &operation)
{
    for (int attempt = 1;; ++attempt) {
        try {
            return operation();
        } catch (const LostContact &) {
            throw;
        } catch (const Cancelled &) {
            throw;
        } catch (const Error &error) {
            ++m_retryCount;
            if (attempt >= attempts)
                throw Error(protocolText("giving up after ") + QString::number(attempts)
                            + protocolText(" attempts: ") + error.message());
            logResync(error.message());
            resync();
        }
    }
}

QString ReceiverV4Flasher::elapsedSecondsText() const
{
    return QString::number(double(elapsedMs() - m_startMs) / 1000.0, 'f', 2);
}

void ReceiverV4Flasher::logResync(const QString &what)
{
    Q_EMIT logMessage(protocolText("  [%1 s] %2 - resyncing").arg(elapsedSecondsText(), what));
}

} // namespace rigvane
