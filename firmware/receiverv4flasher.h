#pragma once

#include "firmware/receiverv4bootloader.h"
#include "firmware/receiverv4image.h"

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <stdexcept>

class QSerialPort;

namespace rigvane {

// Writes the VEQ receiver V4 through the STM32 USART bootloader on a USB-UART cable, and reads
// which firmware the board runs. Lives on a worker thread of its own: every operation blocks
// that thread, jobs start by queued calls and report only through signals. Failures inside are
// exceptions that never leave the job slots; each job ends in exactly one finished(). The
// bootloader's commands are its ReceiverV4Bootloader's, run on this object's serial link.
class ReceiverV4Flasher : public QObject, protected ReceiverV4Bootloader::Line
{
    Q_OBJECT

public:
    // The validated firmware handed over by the dialog.
    using Image = ReceiverV4Image;

    // Every failure of the flasher; the message reaches the user through finished().
    class Error : public std::runtime_error
    {
    public:
        explicit Error(const QString &message);
        QString message() const { return QString::fromUtf8(what()); }
    };
    // The bootloader sent nothing, or too little.
    class NoReply : public Error
    {
    public:
        using Error::Error;
    };
    class Nacked : public Error
    {
    public:
        using Error::Error;
    };
    // Resynchronisation failed: the board is gone or has restarted into something else.
    class LostContact : public Error
    {
    public:
        using Error::Error;
    };
    class Cancelled : public Error
    {
    public:
        using Error::Error;
    };

    static constexpr quint32 FlashStart = ReceiverV4Image::FlashStart;
    static constexpr int PageSize = 2048;
    static constexpr int BlockSize = ReceiverV4Bootloader::BlockSize;
    static constexpr int ExpectedChipId = 0x467;
    // The chip's flash-size data word (KiB, 16 bits little-endian) in its system memory.
    static constexpr quint32 FlashSizeAddress = 0x1FFF75E0;

    explicit ReceiverV4Flasher(QObject *parent = nullptr);
    ~ReceiverV4Flasher() override;

    // May be called from any thread; takes effect at the next probe for the bootloader.
    void requestCancel() { m_cancel.store(true); }

    // Checks the firmware file against its description and fills image on success.
    static bool validateImage(const QByteArray &firmware, const QByteArray &description,
                              Image *image, QString *error);
    static QString parseHardware(const QByteArray &reply);
    static QString parseVersion(const QByteArray &reply);
    // Fixed text, deliberately untranslated: it names the board's connectors.
    static QString wiringHint();

Q_SIGNALS:
    void logMessage(const QString &text);
    void progress(const QString &stage, int done, int total);
    void powerCycleRequested(bool active);
    void boardInfo(const QString &version, const QString &hardware, bool inBootloader);
    void finished(bool ok, const QString &message);

public Q_SLOTS:
    void readBoard(const QString &portName);
    void update(const QString &portName, const rigvane::ReceiverV4Flasher::Image &image);

protected:
    // The serial link: everything else reaches the port only through these, so a test can
    // reshape time or the line without a device.
    virtual void openPort(const QString &portName);
    virtual void closePort();
    virtual void setBootloaderParity(bool on);
    void writeBytes(const QByteArray &bytes) override;
    QByteArray readBytes(int count, int timeoutMs) override;
    virtual QByteArray readFor(int windowMs);
    void flushInput() override;
    void sleepMs(int ms) override;
    qint64 elapsedMs() const override;

    // Bootloader commands.
    void sendCommand(quint8 command);
    void waitAck(int timeoutMs);
    QByteArray getCommands();
    void identifyChip();
    int readFlashKiB();
    QByteArray readMemory(quint32 address, int count);
    void writeMemory(quint32 address, const QByteArray &bytes);
    void erasePage(int page);
    void go(quint32 address);
    bool probeBootloader(int windowMs);
    void resync();
    QByteArray withRetries(int attempts, const std::function<QByteArray()> &operation);

    // The jobs' steps.
    void enterBootloader();
    // Asks for a power cycle and probes for ms; throws when the bootloader did not come up.
    void waitForPowerCycle(int ms);
    void checkImageFits();
    void programImage();
    void programPage(int page);
    QByteArray readBack(int offset, int length);
    bool writeBlockWithResync(quint32 address, const QByteArray &block);

    int retryCount() const { return m_bootloader.retryCount(); }

private:
    QString elapsedSecondsText() const;
    bool cancelRequested() const override { return m_cancel.load(); }
    void logResync(const QString &what) override;

    ReceiverV4Bootloader m_bootloader {this};
    QSerialPort *m_port = nullptr;
    QByteArray m_received;
    qint64 m_startMs = 0;
    std::atomic<bool> m_cancel {false};
    Image m_image;
};

} // namespace rigvane

Q_DECLARE_METATYPE(rigvane::ReceiverV4Flasher::Image)
