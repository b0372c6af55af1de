#pragma once

#include "ptypeer.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

namespace cadreltest {

// The VEQ receiver V4 on the far end of a USB-UART cable, on a pseudo-terminal: its STM32
// USART bootloader (an STM32G0B1 with 128 KiB or 512 KiB of flash at 0x08000000) and, before it
// is asked into the bootloader and after GO, its firmware console. It keeps the chip's rules,
// so a client that breaks them sees what a real board would do:
//
//   Bootloader: sync 0x7F, GET, GET VERSION and GET ID (for outside tools too), READ MEMORY,
//     WRITE MEMORY, EXTENDED ERASE (page lists, mass and bank erase), GO. A command byte whose
//     complement does not match, or one not listed, is NACKed. GET lists the protection
//     commands as the chip does (WRITE PROTECT 0x63, WRITE UNPROTECT 0x73, READOUT PROTECT
//     0x82, READOUT UNPROTECT 0x92), but this board refuses them: each one that arrives, framed
//     or not, is NACKed, changes nothing and is noted in protectionCommands(), which a client
//     of the board must leave empty.
//   Flash: a write only clears bits (new = old AND data), needs a 4-byte aligned address and
//     length, and moves at most 256 bytes; an erase of a page beyond the flash, or with a
//     reserved code, is NACKed and erases nothing. The flash-size word (KiB, little-endian) is
//     readable at FlashSizeAddress.
//   Boot rule (power-up and GO): with the BOOT jumper fitted or word 0 erased the bootloader
//     starts, unsynchronised; else the firmware starts when its reset handler is programmed;
//     a programmed word 0 over an erased reset handler is a silent board.
//   Time: every byte takes its time on the line at 115200 baud 8E1, both ways, and a page
//     erase takes 20 ms; setTimeDivisor(n) makes both n times shorter for tests.
//   Firmware console: "VER" -> "VEQ:<version>", "HW" -> "HW:VEQ-V4-G0B1", "DFU" -> bootloader.
//
// Named faults:
//   setSilent             answers nothing at all, in any mode
//   setNackCommand(c)     NACKs every command c
//   setOddAckBytes(b, n)  the next n ACKs are the byte b instead
//   setShortReads(n)      the next n READ MEMORY replies are one byte short
//   setWritesWithoutAck(n) the next n WRITE MEMORY land in flash but send no final ACK
//   setResetAfterErases(n) after the n-th page erase since power-on the board resets into a
//                         dead state (answers nothing) until powerCycle()
//   setPowerCutAfterWrites(n) the power goes the moment the n-th write from now has landed:
//                         nothing more is sent, powerCut() is emitted, and the board is off
//                         until powerCycle()
//   setReadoutProtected   GET, GET VERSION and GET ID answer; READ, WRITE, ERASE and GO are
//                         NACKed
//   setChipId, setCommands another chip, another command list
//   setGetIdReply         a GET ID reply of another length, or cut short
//   setFirmwareAnswers    whether the firmware console answers VER and HW
//   setIgnoresDfu         the firmware stays running on "DFU"
//   setVersionAfterGo     what the programmed firmware reports once it starts ("" answers nothing)
class Stm32BootloaderPeer : public QObject
{
    Q_OBJECT

public:
    static constexpr quint32 FlashStart = 0x08000000;
    static constexpr int PageSize = 2048;
    static constexpr quint32 FlashSizeAddress = 0x1FFF75E0;

    enum class Mode { Firmware, Bootloader, Dead };

    explicit Stm32BootloaderPeer(int flashKiB = 512, QObject *parent = nullptr);

    bool open();
    QString portName() const { return m_pty.devicePath(); }
    QString errorString() const { return m_pty.errorString(); }
    int flashSize() const { return int(m_flash.size()); }

    void startInFirmware(const QString &version);
    // synchronised: as after an earlier session that was not closed, so a lone 0x7F is taken as
    // a command byte and its bad complement is NACKed.
    void startInBootloader(bool synchronised = false);
    // Off and on again: the boot rule decides what starts.
    void powerCycle();
    // The board resets into a state that answers nothing until powerCycle().
    void reset() { m_mode = Mode::Dead; }
    Mode mode() const { return m_mode; }
    void setBootJumper(bool fitted) { m_bootJumper = fitted; }
    // Puts bytes into the flash from its start, as an earlier update left them.
    void loadFlash(const QByteArray &bytes) { m_flash.replace(0, bytes.size(), bytes); }
    void setTimeDivisor(int divisor) { m_timeDivisor = qMax(1, divisor); }

    void setSilent(bool silent) { m_silent = silent; }
    void setNackCommand(int command) { m_nackCommand = command; }
    void setOddAckBytes(quint8 byte, int count) { m_oddAck = byte; m_oddAckCount = count; }
    void setShortReads(int count) { m_shortReads = count; }
    void setWritesWithoutAck(int count) { m_writesWithoutAck = count; }
    void setResetAfterErases(int count) { m_resetAfterErases = count; }
    void setPowerCutAfterWrites(int count) { m_cutAfterWrites = count; }
    void setReadoutProtected(bool on) { m_protected = on; }
    void setChipId(quint16 id) { m_chipId = id; }
    // GET ID answers these bytes after its first ACK instead of its own reply and final ACK.
    void setGetIdReply(const QByteArray &reply) { m_getIdReply = reply; }
    void setCommands(const QByteArray &commands) { m_commands = commands; }
    void setFirmwareAnswers(bool answers) { m_firmwareAnswers = answers; }
    // An old firmware that does not restart on "DFU".
    void setIgnoresDfu(bool ignores) { m_ignoresDfu = ignores; }
    void setVersionAfterGo(const QString &version) { m_versionAfterGo = version; }

    // What happened.
    QByteArray flash() const { return m_flash; }
    QByteArray received() const { return m_pty.received(); }
    void clearReceived() { m_pty.clearReceived(); }
    QList<quint8> commandLog() const { return m_commandLog; }
    // Every protection command that arrived (see above); empty for a well-behaved client.
    QList<quint8> protectionCommands() const { return m_protectionCommands; }
    static bool isProtectionCommand(quint8 command);
    QList<int> erasedPages() const { return m_erasedPages; }
    QList<quint32> writeAddresses() const { return m_writeAddresses; }
    QList<QByteArray> firmwareLines() const { return m_firmwareLines; }
    int syncBytesWhileDead() const { return m_syncWhileDead; }
    int powerCycles() const { return m_powerCycles; }

Q_SIGNALS:
    void powerCut();

private:
    enum class Stage { Idle, ReadAddress, ReadCount, WriteAddress, WriteData, EraseBody, GoAddress };

    void onBytes(const QByteArray &bytes);
    // Moves the bytes whose time has come across the line both ways and serves what arrived.
    void pump();
    void serve();
    void serveBootloader();
    void serveFirmware();
    // Takes n bytes from the front of the input when they are there.
    bool take(int n, QByteArray *out);
    void send(const QByteArray &bytes);
    void ack();
    void nack();
    bool readAddress(quint32 *address);
    void startCommand(quint8 command);
    void writeData(const QByteArray &bytes);
    void eraseBody(const QByteArray &bytes, int head);
    // Starts whatever the flash holds, as at power-up without the jumper and after GO.
    void startFlash();
    bool flashRuns() const;
    void cutPower();
    // Stops serving for ms (divided), then sends reply.
    void busyFor(int ms, const QByteArray &reply);
    qint64 nowNs() const { return m_clock.nsecsElapsed(); }
    qint64 byteNs() const;
    // Whether count bytes from address lie in the flash or in the readable system area.
    bool readable(quint32 address, int count) const;

    PtyPeer m_pty;
    Mode m_mode = Mode::Bootloader;
    bool m_synced = false;
    Stage m_stage = Stage::Idle;
    QByteArray m_in;
    quint32 m_address = 0;
    QByteArray m_flash;
    QByteArray m_systemArea;
    bool m_bootJumper = false;

    // The line: bytes in flight each way, and when the next one has fully arrived.
    QElapsedTimer m_clock;
    QTimer m_timer;
    QByteArray m_rxLine;
    qint64 m_rxNextNs = 0;
    QByteArray m_txLine;
    qint64 m_txNextNs = 0;
    qint64 m_busyUntilNs = -1;
    QByteArray m_afterBusy;
    int m_timeDivisor = 1;

    bool m_silent = false;
    int m_nackCommand = -1;
    quint8 m_oddAck = 0;
    int m_oddAckCount = 0;
    int m_shortReads = 0;
    int m_writesWithoutAck = 0;
    int m_resetAfterErases = 0;
    int m_erasesSincePowerOn = 0;
    int m_cutAfterWrites = 0;
    bool m_protected = false;
    quint16 m_chipId = 0x467;
    QByteArray m_getIdReply;
    QByteArray m_commands;
    bool m_firmwareAnswers = true;
    bool m_ignoresDfu = false;
    QString m_firmwareVersion;
    QString m_versionAfterGo;

    QList<quint8> m_commandLog;
    QList<quint8> m_protectionCommands;
    QList<int> m_erasedPages;
    QList<quint32> m_writeAddresses;
    QList<QByteArray> m_firmwareLines;
    QByteArray m_line;
    int m_syncWhileDead = 0;
    int m_powerCycles = 0;
};

} // namespace cadreltest
