/*
 * Speaks the bootloader's byte protocol over a Line. A command goes out framed, its
 * acknowledgement is awaited, and then address, count or data follow as frames with an
 * acknowledgement of their own. A failed step throws and leaves the two sides possibly out of
 * step, so withRetries calls resync before it runs the operation again. Contact counts as
 * established only when a complete GET succeeds, both in probeBootloader and in resync.
 */
#include "firmware/receiverv4bootloader.h"

#include "firmware/receiverv4flasher.h"

namespace rigvane {

namespace {

constexpr quint8 Ack = 0x79;
constexpr quint8 Nack = 0x1F;
constexpr quint8 Sync = 0x7F;

QString protocolText(const char *text)
{
    return QString::fromLatin1(text);
}

// A byte followed by its complement, as commands and counts are framed.
QByteArray withComplement(quint8 byte)
{
    // For example 0x31 goes out as 0x31 0xCE.
    QByteArray bytes;
    bytes.append(char(byte));
    bytes.append(char(byte ^ 0xFF));
    return bytes;
}

} // namespace

ReceiverV4Bootloader::ReceiverV4Bootloader(Line *line)
    : m_line(line)
{
}

void ReceiverV4Bootloader::sendCommand(quint8 command)
{
    // Bytes left over from a broken exchange would otherwise be read as the reply to this command.
    m_line->flushInput();
    m_line->writeBytes(withComplement(command));
    waitAck(1000);
}

void ReceiverV4Bootloader::waitAck(int timeoutMs)
{
    const QByteArray reply = m_line->readBytes(1, timeoutMs);
    if (reply.isEmpty())
        throw ReceiverV4Flasher::NoReply(protocolText("no reply from the bootloader"));
    const quint8 byte = quint8(reply.at(0));
    if (byte == Nack)
        throw ReceiverV4Flasher::Nacked(protocolText("bootloader NACK"));
    if (byte != Ack)
        throw ReceiverV4Flasher::Error(protocolText("unexpected byte 0x%1").arg(byte, 2, 16, QLatin1Char('0')));
}

void ReceiverV4Bootloader::sendAddress(quint32 address)
{
    // High byte first, then the XOR of the four: 0x08001000 goes out as 08 00 10 00 18.
    QByteArray bytes;
    bytes.append(char(address >> 24));
    bytes.append(char(address >> 16));
    bytes.append(char(address >> 8));
    bytes.append(char(address));
    bytes.append(char(xorChecksum(bytes)));
    m_line->writeBytes(bytes);
    waitAck(1000);
}

quint8 ReceiverV4Bootloader::xorChecksum(const QByteArray &bytes)
{
    quint8 sum = 0;
    for (const char byte : bytes)
        sum ^= quint8(byte);
    return sum;
}

QByteArray ReceiverV4Bootloader::getCommands()
{
    sendCommand(CmdGet);
    const QByteArray length = m_line->readBytes(1, 1000);
    if (length.isEmpty())
        throw ReceiverV4Flasher::NoReply(protocolText("GET: no length"));
    // The length byte is one less than the bytes that follow, so 11 announces 12: the version and
    // then the command codes.
    const int count = quint8(length.at(0)) + 1;
    const QByteArray reply = m_line->readBytes(count, 1000);
    if (reply.size() < count)
        throw ReceiverV4Flasher::NoReply(protocolText("GET: short reply"));
    waitAck(1000);
    return reply;
}

QByteArray ReceiverV4Bootloader::readMemory(quint32 address, int count)
{
    count = qBound(1, count, BlockSize);
    sendCommand(CmdReadMemory);
    sendAddress(address);
    // The count travels as one less, which lets 256 fit a byte: it is sent as 0xFF 0x00.
    m_line->writeBytes(withComplement(quint8(count - 1)));
    waitAck(1000);
    const QByteArray data = m_line->readBytes(count, 500);
    if (data.size() < count)
        throw ReceiverV4Flasher::NoReply(protocolText("READ: short data"));
    return data;
}

void ReceiverV4Bootloader::writeMemory(quint32 address, const QByteArray &bytes)
{
    // Bytes past the first 256 are dropped, so the caller has to split its data.
    const QByteArray block = bytes.left(BlockSize);
    if (block.isEmpty())
        return;
    sendCommand(CmdWriteMemory);
    sendAddress(address);
    QByteArray frame;
    frame.append(char(block.size() - 1));
    frame.append(block);
    // The checksum covers the count byte as well as the data.
    frame.append(char(xorChecksum(frame)));
    m_line->writeBytes(frame);
    waitAck(200);
}

void ReceiverV4Bootloader::erasePage(int page)
{
    sendCommand(CmdExtendedErase);
    QByteArray frame;
    // Number of pages less one, then the page number, both high byte first. Page 3 gives 00 00 00
    // 03 and checksum 03.
    frame.append(char(0x00));
    frame.append(char(0x00));
    frame.append(char((page >> 8) & 0xFF));
    frame.append(char(page & 0xFF));
    frame.append(char(xorChecksum(frame)));
    m_line->writeBytes(frame);
    waitAck(500);
}

void ReceiverV4Bootloader::go(quint32 address)
{
    sendCommand(CmdGo);
    sendAddress(address);
}

bool ReceiverV4Bootloader::probeBootloader(int windowMs)
{
    const qint64 deadline = m_line->elapsedMs() + windowMs;
    m_line->flushInput();
    while (m_line->elapsedMs() < deadline) {
        if (m_line->cancelRequested())
            throw ReceiverV4Flasher::Cancelled(protocolText("cancelled"));
        m_line->writeBytes(QByteArray(1, char(Sync)));
        const QByteArray reply = m_line->readBytes(1, 10);
        if (reply.isEmpty())
            continue;
        const quint8 byte = quint8(reply.at(0));
        // A bootloader that was synchronised already takes the 0x7F as a command byte and
        // refuses it with a NACK; only a complete GET confirms the contact.
        if (byte != Ack && byte != Nack)
            continue;
        // Lets late replies to earlier sync bytes arrive and be dropped, so GET reads its own
        // answer.
        m_line->sleepMs(20);
        m_line->flushInput();
        try {
            getCommands();
            return true;
        } catch (const ReceiverV4Flasher::Error &) {
            m_line->flushInput();
        }
    }
    return false;
}

void ReceiverV4Bootloader::resync()
{
    for (int pass = 0; pass < 3; ++pass) {
        m_line->flushInput();
        // A bootloader stopped inside a write still waits for data and swallows these bytes. The
        // longest frame is 258 bytes with count and checksum, so 300 get past its end. Any reply
        // byte ends the loop; the GET below judges the contact.
        for (int sent = 0; sent < 300; ++sent) {
            m_line->writeBytes(QByteArray(1, char(Sync)));
            if (!m_line->readBytes(1, 20).isEmpty())
                break;
        }
        m_line->sleepMs(50);
        m_line->flushInput();
        try {
            getCommands();
            return;
        } catch (const ReceiverV4Flasher::Error &) {
        }
    }
    throw ReceiverV4Flasher::LostContact(protocolText("lost contact with the bootloader"));
}

QByteArray ReceiverV4Bootloader::withRetries(int attempts,
                                             const std::function<QByteArray()> &operation)
{
    for (int attempt = 1;; ++attempt) {
        try {
            return operation();
        } catch (const ReceiverV4Flasher::LostContact &) {
            throw;
        } catch (const ReceiverV4Flasher::Cancelled &) {
            throw;
        } catch (const ReceiverV4Flasher::Error &error) {
            ++m_retryCount;
            // With 5 attempts the operation runs five times with four resyncs between. The final
            // failure becomes a plain Error, so its kind is lost and only its message remains.
            if (attempt >= attempts)
                throw ReceiverV4Flasher::Error(protocolText("giving up after ") + QString::number(attempts)
                            + protocolText(" attempts: ") + error.message());
            m_line->logResync(error.message());
            // A LostContact thrown here leaves the loop at once, as the handlers above belong to
            // the try block already left.
            resync();
        }
    }
}

} // namespace rigvane
