#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace rigvane {

// The STM32 USART bootloader's commands as the receiver V4 flasher uses them: each framed with
// its complement and checksum and acknowledged, contact found by probing and regained by
// resynchronising, and operations retried over a resync. The protection commands are never sent:
// removing read-out protection erases the whole chip, and setting one locks the board. Failures are the flasher's exceptions
// (ReceiverV4Flasher::Error and its kinds); they leave here to the flasher's job, never further.
class ReceiverV4Bootloader
{
public:
    // What the commands run on: the flasher's serial link (which a test reshapes) and its job.
    class Line
    {
    public:
        virtual ~Line() = default;
        virtual void writeBytes(const QByteArray &bytes) = 0;
        virtual QByteArray readBytes(int count, int timeoutMs) = 0;
        virtual void flushInput() = 0;
        virtual void sleepMs(int ms) = 0;
        virtual qint64 elapsedMs() const = 0;
        // The user asked to stop; the next probe gives up.
        virtual bool cancelRequested() const = 0;
        // An operation failed with what and a resync follows.
        virtual void logResync(const QString &what) = 0;
    };

    static constexpr int BlockSize = 256;
    static constexpr quint8 CmdGet = 0x00;
    static constexpr quint8 CmdGetId = 0x02;
    static constexpr quint8 CmdReadMemory = 0x11;
    static constexpr quint8 CmdGo = 0x21;
    static constexpr quint8 CmdWriteMemory = 0x31;
    static constexpr quint8 CmdExtendedErase = 0x44;

    explicit ReceiverV4Bootloader(Line *line);

    void sendCommand(quint8 command);
    void waitAck(int timeoutMs);
    void sendAddress(quint32 address);
    static quint8 xorChecksum(const QByteArray &bytes);
    QByteArray getCommands();
    QByteArray readMemory(quint32 address, int count);
    void writeMemory(quint32 address, const QByteArray &bytes);
    void erasePage(int page);
    void go(quint32 address);
    bool probeBootloader(int windowMs);
    void resync();
    QByteArray withRetries(int attempts, const std::function<QByteArray()> &operation);

    // The failed attempts of this job, the ones retried here and the ones its steps count.
    int retryCount() const { return m_retryCount; }
    void countRetry() { ++m_retryCount; }
    void resetRetries() { m_retryCount = 0; }

private:
    Line *m_line;
    int m_retryCount = 0;
};

} // namespace rigvane
