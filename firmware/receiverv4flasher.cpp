// The receiver V4 flasher: its serial link, the checks of the board it talks to, and its jobs
// (bringing the board into its bootloader, programming page by page with verification, and
// reading which firmware the board runs).

#include "firmware/receiverv4flasher.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSerialPort>
#include <QThread>
#include <QtEndian>

namespace rigvane {

namespace {

QString protocolText(const char *text)
{
    return QString::fromLatin1(text);
}

QString hex8(quint32 value)
{
    // Padded to eight digits: 0x8000800 becomes 08000800.
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0'));
}

} // namespace

// toStdString encodes as UTF-8, which is why the jobs decode what() with fromUtf8.
ReceiverV4Flasher::Error::Error(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

ReceiverV4Flasher::ReceiverV4Flasher(QObject *parent)
    : QObject(parent)
{
    // Lets an Image be an argument of a queued call to another thread; the name matches the
    // qualified one in update's signature.
    qRegisterMetaType<rigvane::ReceiverV4Flasher::Image>("rigvane::ReceiverV4Flasher::Image");
}

ReceiverV4Flasher::~ReceiverV4Flasher()
{
    delete m_port;
}

void ReceiverV4Flasher::openPort(const QString &portName)
{
    delete m_port;
    // Created here without a parent, so the port belongs to the thread that runs the job and is
    // deleted by hand.
    m_port = new QSerialPort;
    m_port->setPortName(portName);
    m_port->setBaudRate(115200, QSerialPort::AllDirections);
    m_port->setDataBits(QSerialPort::Data8);
    // Even parity is the bootloader's framing, and the jobs look for the bootloader first.
    // setBootloaderParity drops it for the firmware's text console.
    m_port->setParity(QSerialPort::EvenParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port->open(QIODevice::ReadWrite)) {
        // Copied before the port that owns the error is deleted.
        const QString reason = m_port->errorString();
        delete m_port;
        m_port = nullptr;
        throw Error(tr("Can't open %1: %2. Close any other program using it.").arg(portName, reason));
    }
    // Both lines low: on the cable they would otherwise hold the board in reset or in boot mode.
    m_port->setRequestToSend(false);
    m_port->setDataTerminalReady(false);
    // Bytes buffered from an earlier port must not be taken for this board's replies.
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
    // The 2000 ms apply to each wait, so a long block may take longer as long as bytes keep
    // leaving. A stall throws a plain Error, which withRetries treats as worth another attempt.
    while (m_port->bytesToWrite() > 0) {
        if (!m_port->waitForBytesWritten(2000))
            throw Error(protocolText("serial write timeout"));
    }
}

QByteArray ReceiverV4Flasher::readBytes(int count, int timeoutMs)
{
    // Bytes beyond count stay in m_received for the next call: asking for 1 when 12 have arrived
    // leaves 11. On a timeout the result is short or empty rather than an exception, so callers
    // check its size.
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
        // At least 1 ms, because the deadline can run out between the check above and this line.
        m_port->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    const QByteArray out = m_received.left(count);
    m_received.remove(0, out.size());
    return out;
}

QByteArray ReceiverV4Flasher::readFor(int windowMs)
{
    // The whole window is used even if an answer comes early, since the firmware's text replies
    // carry no length. Whatever m_received already held is returned too, and the buffer is left
    // empty.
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
        // A wait of zero takes in what the system already holds, so that it is discarded with the
        // rest and does not turn up in the next read.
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
    // One clock for the whole process, started by the first call. The value has meaning only as a
    // difference between two calls.
    static const QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return clock.elapsed();
}

void ReceiverV4Flasher::sendCommand(quint8 command)
{
    // This and the forwarding calls down to withRetries add nothing of their own; framing, retries
    // and the retry count live in m_bootloader.
    m_bootloader.sendCommand(command);
}

void ReceiverV4Flasher::waitAck(int timeoutMs)
{
    m_bootloader.waitAck(timeoutMs);
}

QByteArray ReceiverV4Flasher::getCommands()
{
    return m_bootloader.getCommands();
}

QByteArray ReceiverV4Flasher::readMemory(quint32 address, int count)
{
    return m_bootloader.readMemory(address, count);
}

void ReceiverV4Flasher::writeMemory(quint32 address, const QByteArray &bytes)
{
    m_bootloader.writeMemory(address, bytes);
}

void ReceiverV4Flasher::erasePage(int page)
{
    m_bootloader.erasePage(page);
}

void ReceiverV4Flasher::go(quint32 address)
{
    m_bootloader.go(address);
}

bool ReceiverV4Flasher::probeBootloader(int windowMs)
{
    return m_bootloader.probeBootloader(windowMs);
}

void ReceiverV4Flasher::resync()
{
    m_bootloader.resync();
}

QByteArray ReceiverV4Flasher::withRetries(int attempts, const std::function<QByteArray()> &operation)
{
    return m_bootloader.withRetries(attempts, operation);
}

void ReceiverV4Flasher::identifyChip()
{
    const QByteArray get = getCommands();
    // The first byte of the GET reply is the protocol version, read further down; the command
    // codes start at the second.
    const QByteArray commands = get.mid(1);
    // A protected chip lists the same commands as any other; a missing one is another kind of
    // bootloader.
    for (const quint8 needed : {ReceiverV4Bootloader::CmdGet, ReceiverV4Bootloader::CmdGetId, ReceiverV4Bootloader::CmdReadMemory, ReceiverV4Bootloader::CmdGo, ReceiverV4Bootloader::CmdWriteMemory,
                                ReceiverV4Bootloader::CmdExtendedErase}) {
        if (!commands.contains(char(needed)))
            throw Error(tr("The board's bootloader lacks a command the update needs (0x%1). Nothing was written.")
                            .arg(needed, 2, 16, QLatin1Char('0')));
    }

    sendCommand(ReceiverV4Bootloader::CmdGetId);
    const QByteArray length = readBytes(1, 1000);
    if (length.isEmpty())
        throw NoReply(protocolText("GET_ID: no length"));
    // The length is sent as one less: 1 announces a two-byte id.
    const int count = quint8(length.at(0)) + 1;
    const QByteArray id = readBytes(count, 1000);
    // Fewer bytes than announced would make a wrong id out of part of one.
    if (id.size() < count)
        throw NoReply(protocolText("GET_ID: short reply"));
    waitAck(1000);
    // The id as one big-endian number, written from its bytes so that no length overflows.
    QString idText = QString::fromLatin1(id.toHex());
    // Leading zeros go and the text is filled back to three digits, so the bytes 04 67 become 0467
    // and then 467, the same form as the expected id below.
    while (idText.size() > 1 && idText.startsWith(QLatin1Char('0')))
        idText.remove(0, 1);
    idText = idText.rightJustified(3, QLatin1Char('0'));

    // One decimal digit in each half of the byte: 0x31 is shown as 3.1.
    const quint8 version = quint8(get.at(0));
    Q_EMIT logMessage(tr("Bootloader protocol %1.%2, chip ID 0x%3")
                          .arg(version >> 4)
                          .arg(version & 0x0F)
                          .arg(idText));
    if (idText != QStringLiteral("%1").arg(ExpectedChipId, 3, 16, QLatin1Char('0')))
        throw Error(tr("This is not a VEQ receiver V4 (chip ID 0x%1, expected 0x467). Nothing was written.")
                        .arg(idText));
}

int ReceiverV4Flasher::readFlashKiB()
{
    // The first READ MEMORY of an update: a chip with read-out protection answers sync, GET
    // and GET ID but NACKs every read, which no resync changes.
    int nacks = 0;
    QByteArray word;
    try {
        // withRetries ends in a plain Error whatever the cause, so the refusals are counted here,
        // inside the operation, and each is passed on for the usual resync.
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
        // The 5 must match the attempts given to withRetries. Protection is reported only when
        // every attempt was refused; a single timeout among them leaves the original error.
        if (nacks == 5)
            throw Error(tr("The board's read-out protection is on: its bootloader refuses to read or "
                           "write the flash, so it can't be updated as it is. Nothing was erased."));
        throw;
    }
    // Low byte first: 00 02 is 0x0200, or 512 KiB.
    return qFromLittleEndian<quint16>(word.constData());
}

QString ReceiverV4Flasher::elapsedSecondsText() const
{
    // Counted from m_startMs, which update sets at the start of a job.
    return QString::number(double(elapsedMs() - m_startMs) / 1000.0, 'f', 2);
}

void ReceiverV4Flasher::logResync(const QString &what)
{
    Q_EMIT logMessage(protocolText("  [%1 s] %2 - resyncing").arg(elapsedSecondsText(), what));
}

QString ReceiverV4Flasher::wiringHint()
{
    return QStringLiteral(
        "Check the wiring: cable TXD -> J14 RX, RXD -> J14 TX, GND. If it still fails, unplug "
        "the USB-UART cable as well while the board is off (the cable can keep the chip "
        "half-powered), or fit the BOOT jumper (JP1), then retry.");
}

bool ReceiverV4Flasher::validateImage(const QByteArray &firmware, const QByteArray &description,
                                      Image *image, QString *error)
{
    return ReceiverV4Image::validate(firmware, description, image, error);
}

QString ReceiverV4Flasher::parseHardware(const QByteArray &reply)
{
    // The class is printable ASCII, so the match ends at the line break; blanks at the ends are
    // trimmed. Without a match the result is empty, which callers read as no answer.
    static const QRegularExpression pattern(QStringLiteral("HW:([ -~]+)"));
    return pattern.match(QString::fromLatin1(reply)).captured(1).trimmed();
}

QString ReceiverV4Flasher::parseVersion(const QByteArray &reply)
{
    // Has to begin with a digit and ends at the first character outside the class: VEQ:2.1.0-rc1
    // followed by a blank gives 2.1.0-rc1. A plus sign or an underscore would end it as well.
    static const QRegularExpression pattern(QStringLiteral("VEQ:([0-9][0-9A-Za-z.\\-]*)"));
    return pattern.match(QString::fromLatin1(reply)).captured(1);
}

void ReceiverV4Flasher::enterBootloader()
{
    setBootloaderParity(true);
    // A short probe first: a board left in its bootloader by an interrupted update has no firmware
    // that could answer the text commands below.
    if (probeBootloader(300)) {
        Q_EMIT logMessage(tr("The board is already in the bootloader."));
        return;
    }

    Q_EMIT logMessage(tr("Asking the firmware to restart into the bootloader (DFU)."));
    setBootloaderParity(false);
    flushInput();
    // The probe's sync bytes may be sitting in the firmware's command line; the leading line break
    // ends that line so that VER stands alone.
    writeBytes(QByteArrayLiteral("\nVER\nHW\n"));
    const QByteArray reply = readFor(600);
    const QString hardware = parseHardware(reply);
    const QString version = parseVersion(reply);
    if (hardware.isEmpty() && version.isEmpty()) {
        Q_EMIT logMessage(tr("No reply from the firmware (continuing; it may be in OSD mode or too old)."));
    } else {
        const QString unknown = QStringLiteral("?");
        Q_EMIT logMessage(tr("Running firmware: %1 on %2")
                              .arg(version.isEmpty() ? unknown : version,
                                   hardware.isEmpty() ? unknown : hardware));
        Q_EMIT boardInfo(version, hardware, false);
    }

    // Sent even to a silent firmware: an old one may still restart on it.
    writeBytes(QByteArrayLiteral("DFU\n"));
    // The restarted board speaks the bootloader's framing, so the switch comes before the probe.
    // If 2 seconds bring no contact, the user is asked to cut the power.
    setBootloaderParity(true);
    if (!probeBootloader(2000))
        waitForPowerCycle(60000);
}

void ReceiverV4Flasher::waitForPowerCycle(int ms)
{
    Q_EMIT logMessage(tr("POWER-CYCLE THE BOARD NOW (switch its power off and on). Listening for %1 s...")
                          .arg(ms / 1000));
    Q_EMIT powerCycleRequested(true);
    bool found = false;
    try {
        setBootloaderParity(true);
        found = probeBootloader(ms);
    } catch (...) {
        Q_EMIT powerCycleRequested(false);
        throw;
    }
    Q_EMIT powerCycleRequested(false);
    if (!found)
        throw Error(tr("The board did not enter the bootloader.") + QLatin1Char(' ') + wiringHint());
    Q_EMIT logMessage(tr("Bootloader found."));
}

void ReceiverV4Flasher::checkImageFits()
{
    // Runs before the first erase, so a refusal here leaves the flash as it was.
    const int kib = readFlashKiB();
    // The word of a G0 part is at most 512; anything else is not a size this board can have.
    if (kib <= 0 || kib > 2048)
        throw Error(tr("The board did not report its flash size (0x%1). Nothing was erased.")
                        .arg(kib, 4, 16, QLatin1Char('0')));
    Q_EMIT logMessage(tr("Flash: %1 KiB.").arg(kib));
    // A full image is allowed: 512 KiB take up to 524288 bytes.
    if (m_image.data.size() > qsizetype(kib) * 1024)
        throw Error(tr("The firmware (%1 bytes) does not fit the board's %2 KiB of flash. Nothing was erased.")
                        .arg(m_image.size)
                        .arg(kib));
}

void ReceiverV4Flasher::programImage()
{
    // Rounded up, so a last page that is only partly filled still counts.
    const int pages = int((m_image.data.size() + PageSize - 1) / PageSize);
    Q_EMIT logMessage(tr("Erasing page 0 (vector table)."));
    withRetries(5, [this] {
        // programPage erases page 0 again when its turn comes; this early erase is what makes the
        // old firmware unbootable before other pages change.
        erasePage(0);
        return QByteArray();
    });
    Q_EMIT progress(QStringLiteral("program"), 0, pages);
    // Page 0 holds the vector table and stays erased until the very end, so a board cut off
    // midway comes up in its bootloader; the same update run again then finishes it.
    for (int k = 1; k <= pages; ++k) {
        // Three pages are written in the order 1, 2, 0. An image of a single page goes straight to
        // page 0.
        programPage(k == pages ? 0 : k);
        Q_EMIT progress(QStringLiteral("program"), k, pages);
    }
    Q_EMIT logMessage(tr("Programmed and verified %1 bytes (%2 retries).")
                          .arg(m_image.data.size())
                          .arg(m_bootloader.retryCount()));
}

void ReceiverV4Flasher::programPage(int page)
{
    // The last page's chunk is shorter when the image does not fill it; mid stops at the end of
    // the data.
    const QByteArray chunk = m_image.data.mid(qsizetype(page) * PageSize, PageSize);
    const quint32 pageAddress = FlashStart + quint32(page) * PageSize;
    constexpr int Attempts = 4;
    for (int attempt = 1; attempt <= Attempts; ++attempt) {
        // Every attempt starts from an erased page, because programming flash can't turn cleared
        // bits back to ones.
        withRetries(5, [this, page] {
            erasePage(page);
            return QByteArray();
        });
        // Page 0 goes from its last block to its first: word 0 (the stack pointer) is what
        // makes the board start the flash instead of its bootloader, so it is the last write
        // of all. A cut before it leaves a board that still comes up in the bootloader.
        const int blocks = int((chunk.size() + BlockSize - 1) / BlockSize);
        bool written = true;
        // Stops at the first block that could not be written, as the whole page is then erased and
        // begun again.
        for (int i = 0; i < blocks && written; ++i) {
            // A 600-byte page 0 in blocks of 256 is written at offsets 512, 256 and 0; other pages
            // go upwards.
            const int offset = (page == 0 ? blocks - 1 - i : i) * BlockSize;
            written = writeBlockWithResync(pageAddress + quint32(offset), chunk.mid(offset, BlockSize));
        }
        // The page counts as done only when it reads back byte for byte. The read is skipped after
        // a failed write.
        if (written && readBack(page * PageSize, int(chunk.size())) == chunk)
            return;
        m_bootloader.countRetry();
        if (attempt < Attempts)
            Q_EMIT logMessage(tr("Page %1: verify failed, rewriting (attempt %2)").arg(page).arg(attempt + 1));
    }
    // A plain Error and not LostContact, so update gives up here instead of starting the image
    // over.
    throw Error(tr("Page %1 could not be programmed.").arg(page));
}

QByteArray ReceiverV4Flasher::readBack(int offset, int length)
{
    QByteArray data;
    for (int done = 0; done < length; done += BlockSize) {
        // 600 bytes are read as 256, 256 and 88. Retries apply to one block, so a lost reply does
        // not cost the blocks already read.
        const int count = qMin(BlockSize, length - done);
        const quint32 address = FlashStart + quint32(offset + done);
        data += withRetries(5, [this, address, count] { return readMemory(address, count); });
    }
    return data;
}

bool ReceiverV4Flasher::writeBlockWithResync(quint32 address, const QByteArray &block)
{
    // True means the block is in flash; false tells programPage to erase the page and write it
    // again. LostContact passes through to update and is caught first, as the broader handler
    // would take it for an ordinary failure.
    try {
        writeMemory(address, block);
        return true;
    } catch (const LostContact &) {
        throw;
    } catch (const Error &error) {
        m_bootloader.countRetry();
        Q_EMIT logMessage(tr("  [%1 s] write 0x%2: %3 - resyncing")
                              .arg(elapsedSecondsText(), hex8(address), error.message()));
        resync();
    }

    // The data may have arrived before the reply was lost.
    const QByteArray back = withRetries(5, [this, address, &block] {
        return readMemory(address, int(block.size()));
    });
    if (back == block)
        return true;
    // A block that is still all 0xFF was never begun and can be written without an erase. If 10 of
    // its 256 bytes differ, it was partly written and only an erase of the page helps.
    if (back.count(char(0xFF)) != back.size())
        return false;
    try {
        writeMemory(address, block);
        return true;
    } catch (const LostContact &) {
        throw;
    } catch (const Error &) {
        m_bootloader.countRetry();
        // Brings both sides back in step for the erase that follows; what reached the flash this
        // time is not examined.
        resync();
        return false;
    }
}

void ReceiverV4Flasher::update(const QString &portName, const rigvane::ReceiverV4Flasher::Image &image)
{
    // A request left over from an earlier job must not stop this one at its first probe.
    m_cancel.exchange(false);
    m_bootloader.resetRetries();
    m_image = image;
    m_startMs = elapsedMs();

    bool ok = false;
    QString message;
    try {
        // An empty image would erase the vector table and start a blank board.
        if (m_image.data.isEmpty())
            throw Error(tr("The firmware file is too small."));
        Q_EMIT logMessage(tr("Firmware %1, %2 bytes.").arg(m_image.version).arg(m_image.size));
        openPort(portName);
        Q_EMIT progress(QStringLiteral("connect"), 0, 1);
        // Contact, chip id and flash size are settled in this order before programImage erases
        // anything, so a failure up to that point leaves the installed firmware in place.
        enterBootloader();
        identifyChip();
        checkImageFits();
        Q_EMIT progress(QStringLiteral("connect"), 1, 1);

        // Two fresh starts are allowed, so the image is programmed at most three times and the
        // third loss of contact ends the job. Other errors leave the loop at once.
        for (int startOvers = 0;; ++startOvers) {
            try {
                programImage();
                break;
            } catch (const LostContact &) {
                if (startOvers >= 2)
                    throw;
                Q_EMIT logMessage(tr("[%1 s] Lost contact with the board (it may have reset). Starting over.")
                                      .arg(elapsedSecondsText()));
                waitForPowerCycle(60000);
                // Checked again because the board that answers after the power cycle need not be
                // the one from before.
                identifyChip();
                checkImageFits();
            }
        }

        Q_EMIT progress(QStringLiteral("verify"), 0, 1);
        go(FlashStart);
        // From go on the firmware is running, and its console uses no parity.
        setBootloaderParity(false);
        // Gives the firmware time to start; what it prints meanwhile is flushed before VER is
        // sent.
        sleepMs(1500);
        flushInput();
        writeBytes(QByteArrayLiteral("\nVER\n"));
        const QString version = parseVersion(readFor(800));
        closePort();
        if (version.isEmpty())
            throw Error(tr("The firmware was written and verified, but the receiver did not answer "
                           "after starting. Power-cycle it and check the version."));
        // Has to be the image's version to the letter: an answer from any other version counts as
        // a failed update.
        if (version != m_image.version)
            throw Error(tr("The receiver reports %1, expected %2.").arg(version, m_image.version));
        Q_EMIT progress(QStringLiteral("verify"), 1, 1);
        Q_EMIT logMessage(tr("Update complete: running %1.").arg(version));
        ok = true;
        // On success the message carries the bare version, not a sentence.
        message = version;
    } catch (const Cancelled &) {
        // Thrown by probeBootloader, so a cancel takes effect while contact is sought or a power
        // cycle awaited, not in the middle of writing pages. This handler and the next must
        // precede the std::exception one, which would catch both kinds.
        message = tr("Cancelled.");
    } catch (const LostContact &) {
        message = tr("Lost contact with the bootloader. Power-cycle the receiver and run the update again.");
    } catch (const std::exception &error) {
        message = QString::fromUtf8(error.what());
    } catch (...) {
        message = tr("The update failed.");
    }
    if (!ok)
        closePort();
    // Sent once on every way out and after the port is closed, so whoever receives it can open the
    // port again.
    Q_EMIT finished(ok, message);
}

void ReceiverV4Flasher::readBoard(const QString &portName)
{
    m_cancel.exchange(false);
    bool ok = false;
    QString message;
    try {
        openPort(portName);
        setBootloaderParity(true);
        // Contact here means no firmware is running to be asked, which is a successful answer with
        // empty texts and true as the third argument.
        if (probeBootloader(300)) {
            closePort();
            Q_EMIT logMessage(tr("The board is in the bootloader (no firmware running)."));
            Q_EMIT boardInfo(QString(), QString(), true);
            Q_EMIT finished(true, QString());
            return;
        }
        setBootloaderParity(false);
        flushInput();
        writeBytes(QByteArrayLiteral("\nVER\nHW\n"));
        const QByteArray reply = readFor(600);
        const QString hardware = parseHardware(reply);
        const QString version = parseVersion(reply);
        closePort();
        // One of the two answers is enough; a missing version is shown as a question mark and
        // reported as an empty message.
        if (hardware.isEmpty() && version.isEmpty()) {
            message = tr("No reply from the receiver. ") + wiringHint();
        } else {
            const QString board = version.isEmpty() ? QStringLiteral("VEQ:?")
                                                    : QStringLiteral("VEQ:") + version;
            Q_EMIT logMessage(tr("Board: %1 %2").arg(board, hardware));
            Q_EMIT boardInfo(version, hardware, false);
            ok = true;
            message = version;
        }
    } catch (const std::exception &error) {
        message = QString::fromUtf8(error.what());
    } catch (...) {
        message = tr("Reading the board failed.");
    }
    // Needed after an exception; on the other ways here the port is already closed and the call
    // does nothing.
    closePort();
    Q_EMIT finished(ok, message);
}

} // namespace rigvane
