#include "stm32bootloaderpeer.h"

namespace cadreltest {

namespace {

constexpr quint8 Ack = 0x79;
constexpr quint8 Nack = 0x1F;
constexpr quint8 BootloaderVersion = 0x31;

quint8 xorOf(const QByteArray &bytes)
{
    quint8 sum = 0;
    for (const char byte : bytes)
        sum ^= quint8(byte);
    return sum;
}

} // namespace

Stm32BootloaderPeer::Stm32BootloaderPeer(QObject *parent)
    : QObject(parent)
    , m_flash(FlashSize, char(0xFF))
    , m_commands(QByteArray::fromHex("00010211213144"))
{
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
    m_in.clear();
}

void Stm32BootloaderPeer::powerCycle()
{
    ++m_powerCycles;
    m_erasesSincePowerOn = 0;
    startInBootloader();
}

void Stm32BootloaderPeer::onBytes(const QByteArray &bytes)
{
    if (m_silent)
        return;
    if (m_mode == Mode::Dead) {
        m_syncWhileDead += int(bytes.count(char(0x7F)));
        return;
    }
    m_in += bytes;
    // A DFU line or GO switches modes in the middle of the input; serve until nothing moves.
    for (;;) {
        const Mode before = m_mode;
        const qsizetype pending = m_in.size();
        if (m_mode == Mode::Firmware)
            serveFirmware();
        else if (m_mode == Mode::Bootloader)
            serveBootloader();
        if (m_mode == Mode::Dead) {
            m_in.clear();
            return;
        }
        if (m_mode == before && m_in.size() == pending)
            return;
        if (m_in.isEmpty())
            return;
    }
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
    if (m_in.size() < n)
        return false;
    *out = m_in.left(n);
    m_in.remove(0, n);
    return true;
}

void Stm32BootloaderPeer::send(const QByteArray &bytes)
{
    m_pty.write(bytes);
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

bool Stm32BootloaderPeer::readAddress(quint32 *address)
{
    QByteArray bytes;
    if (!take(5, &bytes))
        return false;
    const quint32 value = (quint32(quint8(bytes.at(0))) << 24) | (quint32(quint8(bytes.at(1))) << 16)
                          | (quint32(quint8(bytes.at(2))) << 8) | quint32(quint8(bytes.at(3)));
    if (xorOf(bytes.left(4)) != quint8(bytes.at(4)) || value < FlashStart
        || value >= FlashStart + FlashSize) {
        nack();
        m_stage = Stage::Idle;
        return false;
    }
    *address = value;
    return true;
}

void Stm32BootloaderPeer::startCommand(quint8 command)
{
    m_commandLog.append(command);
    if ((command != 0x01 && !m_commands.contains(char(command))) || int(command) == m_nackCommand) {
        nack();
        return;
    }
    ack();
    switch (command) {
    case 0x00: {
        QByteArray reply;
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

void Stm32BootloaderPeer::serveBootloader()
{
    while (m_mode == Mode::Bootloader && !m_in.isEmpty()) {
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
            if (quint8(bytes.at(0)) != (quint8(bytes.at(1)) ^ 0xFF)
                || m_address + quint32(count) > FlashStart + FlashSize) {
                nack();
                break;
            }
            ack();
            QByteArray data = m_flash.mid(m_address - FlashStart, count);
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
            const int count = quint8(m_in.at(0)) + 1;
            if (!take(count + 2, &bytes))
                return;
            m_stage = Stage::Idle;
            if (xorOf(bytes.left(count + 1)) != quint8(bytes.at(count + 1))
                || m_address + quint32(count) > FlashStart + FlashSize) {
                nack();
                break;
            }
            m_flash.replace(m_address - FlashStart, count, bytes.mid(1, count));
            m_writeAddresses.append(m_address);
            if (m_writesWithoutAck > 0) {
                --m_writesWithoutAck;
                break;
            }
            ack();
            break;
        }
        case Stage::EraseBody: {
            if (m_in.size() < 2)
                return;
            const int head = (quint8(m_in.at(0)) << 8) | quint8(m_in.at(1));
            const bool mass = head >= 0xFFF0;
            const int pages = mass ? 0 : head + 1;
            if (!take(2 + 2 * pages + 1, &bytes))
                return;
            m_stage = Stage::Idle;
            if (xorOf(bytes.left(bytes.size() - 1)) != quint8(bytes.back())) {
                nack();
                break;
            }
            if (mass) {
                m_flash.fill(char(0xFF));
                ack();
                break;
            }
            bool reset = false;
            for (int i = 0; i < pages; ++i) {
                const int page = (quint8(bytes.at(2 + 2 * i)) << 8) | quint8(bytes.at(3 + 2 * i));
                if (page * PageSize >= FlashSize)
                    continue;
                m_flash.replace(page * PageSize, PageSize, QByteArray(PageSize, char(0xFF)));
                m_erasedPages.append(page);
                ++m_erasesSincePowerOn;
                if (m_resetAfterErases > 0 && m_erasesSincePowerOn >= m_resetAfterErases)
                    reset = true;
            }
            ack();
            if (reset)
                m_mode = Mode::Dead;
            break;
        }
        case Stage::GoAddress:
            if (m_in.size() < 5)
                return;
            if (readAddress(&m_address)) {
                ack();
                m_stage = Stage::Idle;
                m_firmwareAnswers = !m_versionAfterGo.isEmpty();
                startInFirmware(m_versionAfterGo);
                return;
            }
            break;
        }
    }
}

} // namespace cadreltest
