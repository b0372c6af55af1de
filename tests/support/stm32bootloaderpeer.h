#pragma once

#include "ptypeer.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

namespace cadreltest {

// The VEQ receiver V4 on the far end of a USB-UART cable, on a pseudo-terminal: its STM32
// USART bootloader (256 KiB of flash at 0x08000000) and, before it is asked into the
// bootloader and after GO, its firmware console.
//
//   Bootloader: sync 0x7F, GET (configurable command list), GET VERSION and GET ID (for outside
//     tools too), READ MEMORY, WRITE MEMORY, EXTENDED ERASE (page lists and mass erase), GO.
//     A command byte whose complement does not match, or one not listed, is NACKed.
//   Firmware console: "VER" -> "VEQ:<version>", "HW" -> "HW:VEQ-V4-G0B1", "DFU" -> bootloader.
//   startInFirmware / startInBootloader / powerCycle   where the board is; a power cycle always
//     comes up in an unsynchronised bootloader (page 0 erased or the BOOT jumper fitted).
//
// Named faults:
//   setSilent             answers nothing at all, in any mode
//   setNackCommand(c)     NACKs every command c
//   setOddAckBytes(b, n)  the next n ACKs are the byte b instead
//   setShortReads(n)      the next n READ MEMORY replies are one byte short
//   setWritesWithoutAck(n) the next n WRITE MEMORY land in flash but send no final ACK
//   setResetAfterErases(n) after the n-th page erase since power-on the board resets into a
//                         dead state (answers nothing) until powerCycle()
//   setChipId, setCommands another chip; a command list without the read/write commands is
//                         what a board with readout protection reports
//   setFirmwareAnswers    whether the firmware console answers VER and HW
//   setIgnoresDfu         the firmware stays running on "DFU"
//   setVersionAfterGo     what the new firmware reports after GO ("" answers nothing)
class Stm32BootloaderPeer : public QObject
{
    Q_OBJECT

public:
    static constexpr quint32 FlashStart = 0x08000000;
    static constexpr int FlashSize = 256 * 1024;
    static constexpr int PageSize = 2048;

    enum class Mode { Firmware, Bootloader, Dead };

    explicit Stm32BootloaderPeer(QObject *parent = nullptr);

    bool open();
    QString portName() const { return m_pty.devicePath(); }
    QString errorString() const { return m_pty.errorString(); }

    void startInFirmware(const QString &version);
    // synchronised: as after an earlier session that was not closed, so a lone 0x7F is taken as
    // a command byte and its bad complement is NACKed.
    void startInBootloader(bool synchronised = false);
    void powerCycle();
    // The board resets into a state that answers nothing until powerCycle().
    void reset() { m_mode = Mode::Dead; }
    Mode mode() const { return m_mode; }

    void setSilent(bool silent) { m_silent = silent; }
    void setNackCommand(int command) { m_nackCommand = command; }
    void setOddAckBytes(quint8 byte, int count) { m_oddAck = byte; m_oddAckCount = count; }
    void setShortReads(int count) { m_shortReads = count; }
    void setWritesWithoutAck(int count) { m_writesWithoutAck = count; }
    void setResetAfterErases(int count) { m_resetAfterErases = count; }
    void setChipId(quint16 id) { m_chipId = id; }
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
    QList<int> erasedPages() const { return m_erasedPages; }
    QList<quint32> writeAddresses() const { return m_writeAddresses; }
    QList<QByteArray> firmwareLines() const { return m_firmwareLines; }
    int syncBytesWhileDead() const { return m_syncWhileDead; }
    int powerCycles() const { return m_powerCycles; }

private:
    enum class Stage { Idle, ReadAddress, ReadCount, WriteAddress, WriteData, EraseBody, GoAddress };

    void onBytes(const QByteArray &bytes);
    void serveBootloader();
    void serveFirmware();
    // Takes n bytes from the front of the input when they are there.
    bool take(int n, QByteArray *out);
    void send(const QByteArray &bytes);
    void ack();
    void nack();
    bool readAddress(quint32 *address);
    void startCommand(quint8 command);

    PtyPeer m_pty;
    Mode m_mode = Mode::Bootloader;
    bool m_synced = false;
    Stage m_stage = Stage::Idle;
    QByteArray m_in;
    quint32 m_address = 0;
    QByteArray m_flash;

    bool m_silent = false;
    int m_nackCommand = -1;
    quint8 m_oddAck = 0;
    int m_oddAckCount = 0;
    int m_shortReads = 0;
    int m_writesWithoutAck = 0;
    int m_resetAfterErases = 0;
    int m_erasesSincePowerOn = 0;
    quint16 m_chipId = 0x467;
    QByteArray m_commands;
    bool m_firmwareAnswers = true;
    bool m_ignoresDfu = false;
    QString m_firmwareVersion;
    QString m_versionAfterGo;

    QList<quint8> m_commandLog;
    QList<int> m_erasedPages;
    QList<quint32> m_writeAddresses;
    QList<QByteArray> m_firmwareLines;
    QByteArray m_line;
    int m_syncWhileDead = 0;
    int m_powerCycles = 0;
};

} // namespace cadreltest
