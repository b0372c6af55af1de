/*
 * Simulates an STM32 with its serial bootloader on a pseudo-terminal, including flash contents,
 * line speed and chosen failures. Received bytes wait in m_rxLine until their transmission time
 * has passed, move to m_in and are served by firmware or bootloader according to m_mode. Answers
 * queue in m_txLine and leave at the same pace; pump() drives both directions and the erase time
 * from one timer. Bootloader commands are parsed in steps held in m_stage, so a command may arrive
 * in pieces.
 */
#include "stm32bootloaderpeer.h"

#include <QtEndian>

#include <limits>

namespace cadreltest {

namespace {

constexpr quint8 Ack = 0x79;
constexpr quint8 Nack = 0x1F;
constexpr quint8 BootloaderVersion = 0x31;
// 11 bits a byte (start, 8 data, even parity, stop) at 115200 baud.
constexpr qint64 LineByteNs = 11LL * 1000000000LL / 115200;
constexpr qint64 PageEraseMs = 20;
// Bytes due this close are moved at once: the timer cannot wait less than a millisecond.
constexpr qint64 SlackNs = 300000;
// Engineering bytes of the system memory that READ MEMORY may reach; the flash-size word
// lies among them.
constexpr quint32 SystemAreaStart = 0x1FFF7500;
constexpr int SystemAreaSize = 0x300;

quint8 xorOf(const QByteArray &bytes)
{
    quint8 sum = 0;
    for (const char byte : bytes)
        sum ^= quint8(byte);
    return sum;
}

bool isErased(const QByteArray &bytes)
{
    return bytes.count(char(0xFF)) == bytes.size();
}

} // namespace

Stm32BootloaderPeer::Stm32BootloaderPeer(int flashKiB, QObject *parent)
    : QObject(parent)
    , m_flash(flashKiB * 1024, char(0xFF))
    , m_systemArea(SystemAreaSize, char(0xFF))
    // What the chip's bootloader lists, the protection commands included.
    , m_commands(QByteArray::fromHex("0001021121314463738292"))
{
    qToLittleEndian<quint16>(quint16(flashKiB), m_systemArea.data() + (FlashSizeAddress - SystemAreaStart));
    m_clock.start();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Stm32BootloaderPeer::pump);
    connect(&m_pty, &PtyPeer::bytesReceived, this, &Stm32BootloaderPeer::onBytes);
}

bool Stm32BootloaderPeer::open()
{
    return m_pty.open();
}

void Stm32BootloaderPeer::startInFirmware(const QString &version)
{
    m_mode = Mode::Firmware;
    m_firmwareVersion = version;
    m_in.clear();
    m_line.clear();
}

void Stm32BootloaderPeer::startInBootloader(bool synchronised)
{
    m_mode = Mode::Bootloader;
    m_synced = synchronised;
    m_stage = Stage::Idle;
    // Bytes already in m_in are lost with the switch, while those still on the line in m_rxLine
    // reach the bootloader.
    m_in.clear();
}

void Stm32BootloaderPeer::powerCycle()
{
    ++m_powerCycles;
    m_erasesSincePowerOn = 0;
    m_rxLine.clear();
    m_txLine.clear();
    m_busyUntilNs = -1;
    // An empty first word sends the chip to its bootloader even without the jumper, so a board
    // with erased flash can still be programmed.
    if (m_bootJumper || isErased(m_flash.left(4)))
        startInBootloader();
    else
        startFlash();
}

bool Stm32BootloaderPeer::flashRuns() const
{
    if (isErased(m_flash.left(4)))
        return false;
    // The second word of the vector table is the reset handler. Its lowest bit marks Thumb code
    // and must be set, and the handler must lie in the flash and be programmed. A vector of
    // FlashStart + 0x101 makes the last check read four bytes at offset 0x100, so a table written
    // without its code does not run.
    const quint32 vector = qFromLittleEndian<quint32>(m_flash.constData() + 4);
    const quint32 entry = vector & ~1u;
    if ((vector & 1u) == 0 || entry < FlashStart || entry + 4 > FlashStart + quint32(m_flash.size()))
        return false;
    return !isErased(m_flash.mid(entry - FlashStart, 4));
}

void Stm32BootloaderPeer::startFlash()
{
    if (!flashRuns()) {
        // The core fetches an erased reset handler and faults: nothing answers.
        m_mode = Mode::Dead;
        m_in.clear();
        return;
    }
    // Without a version the firmware runs mute: it logs lines and obeys DFU but answers neither
    // VER nor HW.
    m_firmwareAnswers = !m_versionAfterGo.isEmpty();
    startInFirmware(m_versionAfterGo);
}

void Stm32BootloaderPeer::cutPower()
{
    m_mode = Mode::Dead;
    m_in.clear();
    m_rxLine.clear();
    m_txLine.clear();
    m_busyUntilNs = -1;
    Q_EMIT powerCut();
}

qint64 Stm32BootloaderPeer::byteNs() const
{
    // At full speed a byte takes 95486 ns, and a divisor of 10 makes it 9548 ns. The floor of 1
    // keeps pump() from dividing by zero.
    return qMax<qint64>(1, LineByteNs / m_timeDivisor);
}

void Stm32BootloaderPeer::onBytes(const QByteArray &bytes)
{
    if (m_silent)
        return;
    if (m_mode == Mode::Dead) {
        m_syncWhileDead += int(bytes.count(char(0x7F)));
        return;
    }
    // m_rxNextNs is the time at which the first waiting byte is complete. On an idle line it
    // restarts from now, so a pause builds up no credit that would let the next burst arrive at
    // once.
    if (m_rxLine.isEmpty())
        m_rxNextNs = qMax(m_rxNextNs, nowNs()) + byteNs();
    m_rxLine += bytes;
    pump();
}

void Stm32BootloaderPeer::pump()
{
    // The order matters: arrived bytes first, then the end of an erase, then commands, then
    // output, so an answer produced here can leave in the same pass.
    const qint64 due = nowNs() + SlackNs;
    if (!m_rxLine.isEmpty() && m_rxNextNs <= due) {
        // One byte is due, plus one for each byte time since then. With 95486 ns a byte and 300000
        // ns from m_rxNextNs to due, that is 1 + 3 = 4 bytes.
        const qsizetype n = qMin<qint64>(m_rxLine.size(), 1 + (due - m_rxNextNs) / byteNs());
        m_in += m_rxLine.left(n);
        m_rxLine.remove(0, n);
        m_rxNextNs += n * byteNs();
    }
    // The late answer is queued before serve() runs, so it precedes the answers to commands that
    // arrived during the erase.
    if (m_busyUntilNs >= 0 && m_busyUntilNs <= due) {
        m_busyUntilNs = -1;
        send(m_afterBusy);
        m_afterBusy.clear();
    }
    if (m_busyUntilNs < 0)
        serve();
    if (!m_txLine.isEmpty() && m_txNextNs <= due) {
        const qsizetype n = qMin<qint64>(m_txLine.size(), 1 + (due - m_txNextNs) / byteNs());
        m_pty.write(m_txLine.left(n));
        m_txLine.remove(0, n);
        m_txNextNs += n * byteNs();
    }

    qint64 next = std::numeric_limits<qint64>::max();
    if (!m_rxLine.isEmpty())
        next = qMin(next, m_rxNextNs);
    if (m_busyUntilNs >= 0)
        next = qMin(next, m_busyUntilNs);
    if (!m_txLine.isEmpty())
        next = qMin(next, m_txNextNs);
    if (next == std::numeric_limits<qint64>::max()) {
        m_timer.stop();
        return;
    }
    // Rounded up to whole milliseconds, so 1.2 ms becomes 2 ms, and a time already past becomes 0.
    m_timer.start(int(qMax<qint64>(0, (next - nowNs() + 999999) / 1000000)));
}

void Stm32BootloaderPeer::serve()
{
    // A DFU line or GO switches modes in the middle of the input; serve until nothing moves.
    while (!m_in.isEmpty() && m_busyUntilNs < 0) {
        const Mode before = m_mode;
        const qsizetype pending = m_in.size();
        if (m_mode == Mode::Firmware)
            serveFirmware();
        else if (m_mode == Mode::Bootloader)
            serveBootloader();
        if (m_mode == Mode::Dead) {
            m_in.clear();
            m_rxLine.clear();
            return;
        }
        // Nothing consumed and no mode change means an unfinished command, which waits for more
        // bytes. Without this exit the loop would spin.
        if (m_mode == before && m_in.size() == pending)
            return;
    }
}

void Stm32BootloaderPeer::busyFor(int ms, const QByteArray &reply)
{
    m_busyUntilNs = nowNs() + qint64(ms) * 1000000 / m_timeDivisor;
    m_afterBusy = reply;
}

void Stm32BootloaderPeer::serveFirmware()
{
    while (!m_in.isEmpty() && m_mode == Mode::Firmware) {
        const char byte = m_in.at(0);
        m_in.remove(0, 1);
        if (byte == '\n') {
            const QByteArray line = m_line.trimmed();
            m_line.clear();
            if (line.isEmpty())
                continue;
            m_firmwareLines.append(line);
            if (line == "DFU" && !m_ignoresDfu) {
                startInBootloader();
            } else if (m_firmwareAnswers && line == "VER") {
                send("VEQ:" + m_firmwareVersion.toLatin1() + "\r\n");
            } else if (m_firmwareAnswers && line == "HW") {
                send(QByteArrayLiteral("HW:VEQ-V4-G0B1\r\n"));
            }
        } else if (quint8(byte) >= 0x20 && quint8(byte) < 0x7F) {
            m_line.append(byte);
        }
        // Sync bytes and other binary noise mean nothing to the firmware.
    }
}

bool Stm32BootloaderPeer::take(int n, QByteArray *out)
{
    // All or nothing, so a command cut short stays in m_in whole until the rest arrives.
    if (m_in.size() < n)
        return false;
    *out = m_in.left(n);
    m_in.remove(0, n);
    return true;
}

void Stm32BootloaderPeer::send(const QByteArray &bytes)
{
    if (bytes.isEmpty() || m_mode == Mode::Dead)
        return;
    if (m_txLine.isEmpty())
        m_txNextNs = qMax(m_txNextNs, nowNs()) + byteNs();
    m_txLine += bytes;
}

void Stm32BootloaderPeer::ack()
{
    if (m_oddAckCount > 0) {
        --m_oddAckCount;
        send(QByteArray(1, char(m_oddAck)));
        return;
    }
    send(QByteArray(1, char(Ack)));
}

void Stm32BootloaderPeer::nack()
{
    send(QByteArray(1, char(Nack)));
}

bool Stm32BootloaderPeer::readable(quint32 address, int count) const
{
    // 64 bits keep an address near the top of the range from wrapping round. The bytes must lie
    // wholly in one area: 256 bytes at 0x1FFF7700 end at 0x1FFF7800 and pass, while one address
    // higher they are refused.
    const quint64 end = quint64(address) + quint64(count);
    return (address >= FlashStart && end <= FlashStart + quint64(m_flash.size()))
        || (address >= SystemAreaStart && end <= SystemAreaStart + quint64(SystemAreaSize));
}

bool Stm32BootloaderPeer::readAddress(quint32 *address)
{
    QByteArray bytes;
    // Callers check for five bytes first, so to them false means that a nack was sent and the
    // command is over.
    if (!take(5, &bytes))
        return false;
    const quint32 value = qFromBigEndian<quint32>(bytes.constData());
    // Only READ MEMORY reaches the system memory; writes and GO stay in the flash.
    const bool inFlash = value >= FlashStart && value < FlashStart + quint32(m_flash.size());
    const bool allowed = inFlash || (m_stage == Stage::ReadAddress && readable(value, 1));
    if (xorOf(bytes.left(4)) != quint8(bytes.at(4)) || !allowed) {
        nack();
        m_stage = Stage::Idle;
        return false;
    }
    *address = value;
    return true;
}

bool Stm32BootloaderPeer::isProtectionCommand(quint8 command)
{
    return command == 0x63 || command == 0x73 || command == 0x82 || command == 0x92;
}

void Stm32BootloaderPeer::startCommand(quint8 command)
{
    // Logged before the checks below, so refused commands appear too. Protection commands and
    // broken frames are turned away earlier and do not.
    m_commandLog.append(command);
    // Read-out protection leaves the chip's identity readable and refuses everything that
    // would reach the flash.
    const bool refused = m_protected && (command == 0x11 || command == 0x21 || command == 0x31 || command == 0x44);
    if (!m_commands.contains(char(command)) || int(command) == m_nackCommand || refused) {
        nack();
        return;
    }
    ack();
    switch (command) {
    case 0x00: {
        QByteArray reply;
        // The count byte is one less than the number of bytes between it and the ack. The default
        // list gives one version and 11 commands, so 12 bytes are announced as 11.
        reply.append(char(m_commands.size()));
        reply.append(char(BootloaderVersion));
        reply.append(m_commands);
        send(reply);
        ack();
        break;
    }
    case 0x01:
        send(QByteArray::fromHex("310000"));
        ack();
        break;
    case 0x02: {
        if (!m_getIdReply.isEmpty()) {
            send(m_getIdReply);
            break;
        }
        QByteArray reply;
        reply.append(char(0x01));
        reply.append(char(m_chipId >> 8));
        reply.append(char(m_chipId & 0xFF));
        send(reply);
        ack();
        break;
    }
    case 0x11:
        m_stage = Stage::ReadAddress;
        break;
    case 0x21:
        m_stage = Stage::GoAddress;
        break;
    case 0x31:
        m_stage = Stage::WriteAddress;
        break;
    case 0x44:
        m_stage = Stage::EraseBody;
        break;
    default:
        break;
    }
}

void Stm32BootloaderPeer::writeData(const QByteArray &bytes)
{
    // The length byte and the checksum are not data, so a full block of 258 bytes carries 256. The
    // start needs no range check, because readAddress() has confirmed that it lies in the flash.
    const int count = int(bytes.size()) - 2;
    const quint64 end = quint64(m_address) + quint64(count);
    if (xorOf(bytes.left(count + 1)) != quint8(bytes.back()) || m_address % 4 != 0 || count % 4 != 0
        || end > FlashStart + quint64(m_flash.size())) {
        nack();
        return;
    }
    // Programming clears bits only: what was not erased stays as the AND of both.
    const int offset = int(m_address - FlashStart);
    for (int i = 0; i < count; ++i)
        m_flash[offset + i] = char(quint8(m_flash.at(offset + i)) & quint8(bytes.at(1 + i)));
    m_writeAddresses.append(m_address);
    // The block is in the flash when power goes, but its ack is not sent. A value of 1 cuts at the
    // next write.
    if (m_cutAfterWrites > 0 && --m_cutAfterWrites == 0) {
        cutPower();
        return;
    }
    if (m_writesWithoutAck > 0) {
        --m_writesWithoutAck;
        return;
    }
    ack();
}

void Stm32BootloaderPeer::eraseBody(const QByteArray &bytes, int head)
{
    if (xorOf(bytes.left(bytes.size() - 1)) != quint8(bytes.back())) {
        nack();
        return;
    }
    const int pageCount = int(m_flash.size()) / PageSize;
    if (head >= 0xFFF0) {
        // Mass erase, and the two bank erases of the dual-bank 512 KiB part; the other codes
        // are reserved.
        const bool dualBank = m_flash.size() == 512 * 1024;
        int first = 0;
        int last = pageCount;
        if (head == 0xFFFE && dualBank)
            last = pageCount / 2;
        else if (head == 0xFFFD && dualBank)
            first = pageCount / 2;
        else if (head != 0xFFFF) {
            nack();
            return;
        }
        m_flash.replace(first * PageSize, (last - first) * PageSize, QByteArray((last - first) * PageSize, char(0xFF)));
        // A mass or bank erase takes 40 ms before m_timeDivisor, whatever the number of pages, and
        // adds nothing to m_erasedPages.
        busyFor(int(PageEraseMs) * 2, QByteArray(1, char(Ack)));
        return;
    }
    const int pages = head + 1;
    // The whole list is checked before a page is erased, so one bad number leaves the flash as it
    // was. Pages 3 and 4 arrive as 00 01 00 03 00 04 and the checksum 06.
    QList<int> list;
    for (int i = 0; i < pages; ++i) {
        const int page = qFromBigEndian<quint16>(bytes.constData() + 2 + 2 * i);
        if (page >= pageCount) {
            nack();
            return;
        }
        list.append(page);
    }
    for (const int page : list) {
        m_flash.replace(page * PageSize, PageSize, QByteArray(PageSize, char(0xFF)));
        m_erasedPages.append(page);
        ++m_erasesSincePowerOn;
        // The count runs over several erase commands until a power cycle. Pages up to and
        // including this one are erased, and later ones in the list keep their contents.
        if (m_resetAfterErases > 0 && m_erasesSincePowerOn >= m_resetAfterErases) {
            // The chip resets in the middle of the erase and never answers it.
            m_mode = Mode::Dead;
            return;
        }
    }
    QByteArray reply(1, char(Ack));
    // The answer waits in busyFor() and bypasses ack(), so an odd ack has to be counted here.
    if (m_oddAckCount > 0) {
        --m_oddAckCount;
        reply = QByteArray(1, char(m_oddAck));
    }
    busyFor(int(PageEraseMs) * pages, reply);
}

void Stm32BootloaderPeer::serveBootloader()
{
    while (m_mode == Mode::Bootloader && !m_in.isEmpty() && m_busyUntilNs < 0) {
        // Input is discarded up to the first 0x7F, which is acked. Once in sync, 0x7F counts as
        // half of a command, so 7F 7F gets a nack because its complement would be 80.
        if (!m_synced) {
            const char byte = m_in.at(0);
            m_in.remove(0, 1);
            if (quint8(byte) == 0x7F) {
                m_synced = true;
                ack();
            }
            continue;
        }
        QByteArray bytes;
        switch (m_stage) {
        case Stage::Idle:
            if (!take(2, &bytes))
                return;
            // A protection command is noted even when its framing is wrong: no client of this
            // board may ever send one.
            if (isProtectionCommand(quint8(bytes.at(0)))) {
                m_protectionCommands.append(quint8(bytes.at(0)));
                nack();
                break;
            }
            if (quint8(bytes.at(0)) != (quint8(bytes.at(1)) ^ 0xFF)) {
                nack();
                break;
            }
            startCommand(quint8(bytes.at(0)));
            break;
        case Stage::ReadAddress:
            if (m_in.size() < 5)
                return;
            if (readAddress(&m_address)) {
                ack();
                m_stage = Stage::ReadCount;
            }
            break;
        case Stage::ReadCount: {
            if (!take(2, &bytes))
                return;
            m_stage = Stage::Idle;
            const int count = quint8(bytes.at(0)) + 1;
            if (quint8(bytes.at(0)) != (quint8(bytes.at(1)) ^ 0xFF) || !readable(m_address, count)) {
                nack();
                break;
            }
            ack();
            QByteArray data = m_address >= SystemAreaStart
                ? m_systemArea.mid(m_address - SystemAreaStart, count)
                : m_flash.mid(m_address - FlashStart, count);
            // The ack is already queued, so the client sees a normal start and then one byte too
            // few.
            if (m_shortReads > 0) {
                --m_shortReads;
                data.chop(1);
            }
            send(data);
            break;
        }
        case Stage::WriteAddress:
            if (m_in.size() < 5)
                return;
            if (readAddress(&m_address)) {
                ack();
                m_stage = Stage::WriteData;
            }
            break;
        case Stage::WriteData: {
            if (m_in.isEmpty())
                return;
            // The length is only looked at, not taken, until the block and both extra bytes are
            // here. FF means 256 data bytes.
            const int count = quint8(m_in.at(0)) + 1;
            if (!take(count + 2, &bytes))
                return;
            m_stage = Stage::Idle;
            writeData(bytes);
            break;
        }
        case Stage::EraseBody: {
            if (m_in.size() < 2)
                return;
            const int head = qFromBigEndian<quint16>(m_in.constData());
            // The special codes carry no page list, so a mass erase is the three bytes FF FF 00,
            // while an erase of two pages has seven.
            const int pages = head >= 0xFFF0 ? 0 : head + 1;
            if (!take(2 + 2 * pages + 1, &bytes))
                return;
            m_stage = Stage::Idle;
            eraseBody(bytes, head);
            break;
        }
        case Stage::GoAddress:
            if (m_in.size() < 5)
                return;
            if (readAddress(&m_address)) {
                ack();
                m_stage = Stage::Idle;
                // The address has only been checked: the start goes through the vector table at
                // the beginning of the flash. The ack is already queued and leaves even if
                // startFlash() ends in Dead mode.
                startFlash();
                return;
            }
            break;
        }
    }
}

} // namespace cadreltest
