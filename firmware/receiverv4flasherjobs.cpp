// The receiver V4 flasher's jobs: checking an image against its description, bringing the
// board into its bootloader, programming page by page with verification, and reading which
// firmware the board runs.

#include "firmware/receiverv4flasher.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QStringList>
#include <QtEndian>

#include <cmath>

namespace rigvane {

namespace {

// An upper bound set before any board is connected; checkImageFits() later compares the padded
// image with the flash size the chip itself reports.
constexpr int MaxImageSize = 256 * 1024;
// Compared with the description's "hardware" field only. What the board answers to HW is logged
// and signalled, but does not decide whether an update goes on.
const char *const Hardware = "VEQ-V4-G0B1";

// Returns false in every case, so a check can report and leave in one statement; error may be null
// when the caller wants only the verdict.
bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

// Eight digits with leading zeros and no prefix: 0x1000 gives "00001000". Callers put the "0x" in
// their own text.
QString hex8(quint32 value)
{
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0'));
}

// A whole JSON number, or -1 for anything else (a missing key included).
qint64 wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return -1;
    const double number = value.toDouble();
    // The 1e15 bound stays below 2^53, where a double still holds every whole number exactly, so
    // the cast loses nothing. 12.5 fails the floor test and gives -1.
    if (!std::isfinite(number) || std::floor(number) != number || std::fabs(number) > 1e15)
        return -1;
    return qint64(number);
}

// The address has to be a JSON string in hexadecimal, with or without the prefix: "0x08000000" and
// "8000000" both pass, while a JSON number is refused.
bool isFlashStart(const QJsonValue &value)
{
    if (!value.isString())
        return false;
    QString text = value.toString().trimmed();
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        text = text.mid(2);
    bool ok = false;
    const qulonglong address = text.toULongLong(&ok, 16);
    return ok && address == ReceiverV4Flasher::FlashStart;
}

} // namespace

QString ReceiverV4Flasher::wiringHint()
{
    return QStringLiteral(
        "Check the wiring: cable TXD -> J14 RX, RXD -> J14 TX, GND. If it still fails, unplug "
        "the USB-UART cable as well while the board is off (the cable can keep the chip "
        "half-powered), or fit the BOOT jumper (JP1), then retry.");
}

// The checks run from the description to the file's own contents, and the first failure ends them
// with its message in error. The image is filled only after the last check, so a refused file
// leaves the caller's image as it was.
bool ReceiverV4Flasher::validateImage(const QByteArray &firmware, const QByteArray &description,
                                      Image *image, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(description, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return fail(error, tr("The firmware description (.json) can't be read."));
    const QJsonObject object = document.object();

    const QString hardware = object.value(QLatin1String("hardware")).toString();
    // An exact, case-sensitive match. A missing key reads as an empty string and is refused here
    // too.
    if (hardware != QLatin1String(Hardware))
        return fail(error, tr("This firmware is for \"%1\", not a VEQ receiver V4.").arg(hardware));

    if (!isFlashStart(object.value(QLatin1String("flash_address"))))
        return fail(error, tr("The firmware's flash address is not 0x08000000."));

    const QByteArray digest = QCryptographicHash::hash(firmware, QCryptographicHash::Sha256).toHex();
    const QString sha = object.value(QLatin1String("sha256")).toString();
    // Size and hash are those of the file as delivered, before padding. A missing or fractional
    // size becomes -1, which no file size equals.
    if (wholeNumber(object.value(QLatin1String("size"))) != firmware.size()
        || sha.compare(QString::fromLatin1(digest), Qt::CaseInsensitive) != 0)
        return fail(error, tr("The firmware file doesn't match its description (corrupted or wrong file)."));

    // The version is required because update() compares it with what the restarted firmware
    // reports.
    const QString version = object.value(QLatin1String("version")).toString().trimmed();
    if (version.isEmpty())
        return fail(error, tr("The firmware description has no version."));

    // The two vector words read below take 8 bytes, so this test has to come before them.
    if (firmware.size() < 8)
        return fail(error, tr("The firmware file is too small."));
    if (firmware.size() > MaxImageSize)
        return fail(error, tr("The firmware file is larger than 256 KB."));

    const auto *words = reinterpret_cast<const uchar *>(firmware.constData());
    const quint32 stackPointer = qFromLittleEndian<quint32>(words);
    // The initial stack pointer must lie in the 144 KiB from 0x20000000. The end address
    // 0x20024000 is allowed because a Cortex-M stack moves down before it stores, so it starts
    // just past the last byte.
    if (stackPointer < 0x20000001u || stackPointer > 0x20024000u)
        return fail(error, tr("Not a VEQ receiver firmware (stack pointer 0x%1).").arg(hex8(stackPointer)));
    const quint32 resetVector = qFromLittleEndian<quint32>(words + 4);
    const quint32 entry = resetVector & ~1u;
    // Bit 0 of a Cortex-M vector marks Thumb code and is not part of the address: 0x08000101 means
    // entry at 0x08000100. The entry must fall inside the file's own bytes, counted from the start
    // of flash.
    if ((resetVector & 1u) == 0 || entry < FlashStart
        || qint64(entry) >= qint64(FlashStart) + firmware.size())
        return fail(error, tr("Not a VEQ receiver firmware (reset address 0x%1).").arg(hex8(resetVector)));

    if (image) {
        image->data = firmware;
        // Rounds up to the 8-byte unit in which this flash is programmed: 13 bytes become 16. The
        // filler 0xFF is what erased flash reads as, so the padding changes nothing on the chip.
        const int padded = (firmware.size() + 7) / 8 * 8;
        image->data.append(QByteArray(padded - firmware.size(), char(0xFF)));
        image->version = version;
        // The length before padding, used in messages; the page arithmetic uses data.size()
        // instead.
        image->size = int(firmware.size());
    }
    return true;
}

// Takes the printable ASCII after the first "HW:", so a line ending stops it: "HW:VEQ-V4-G0B1\r\n"
// gives "VEQ-V4-G0B1". No match gives an empty string, which callers read as no answer.
QString ReceiverV4Flasher::parseHardware(const QByteArray &reply)
{
    static const QRegularExpression pattern(QStringLiteral("HW:([ -~]+)"));
    return pattern.match(QString::fromLatin1(reply)).captured(1).trimmed();
}

// The version must begin with a digit and ends at the first character outside the set, such as a
// space or line ending. "VEQ:?" therefore gives an empty string.
QString ReceiverV4Flasher::parseVersion(const QByteArray &reply)
{
    static const QRegularExpression pattern(QStringLiteral("VEQ:([0-9][0-9A-Za-z.\\-]*)"));
    return pattern.match(QString::fromLatin1(reply)).captured(1);
}

// Compares field by field as numbers and returns -1, 0 or 1, so 1.10 is above 1.9. Missing fields
// count as 0, which makes 1.2 equal to 1.2.0; a field that is not a plain number also counts as 0.
int compareVersions(const QString &a, const QString &b)
{
    const QStringList left = a.trimmed().split(QLatin1Char('.'));
    const QStringList right = b.trimmed().split(QLatin1Char('.'));
    const auto field = [](const QStringList &fields, int i) -> qlonglong {
        if (i >= fields.size())
            return 0;
        bool ok = false;
        const qlonglong value = fields.at(i).toLongLong(&ok, 10);
        return ok ? value : 0;
    };
    const int count = int(qMax(left.size(), right.size()));
    for (int i = 0; i < count; ++i) {
        const qlonglong x = field(left, i);
        const qlonglong y = field(right, i);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// Tries the least disturbing way first: a short probe, then the DFU command to running firmware,
// then a power cycle by the user. On a normal return the bootloader has answered and the line is
// still set to its parity.
void ReceiverV4Flasher::enterBootloader()
{
    setBootloaderParity(true);
    if (probeBootloader(300)) {
        Q_EMIT logMessage(tr("The board is already in the bootloader."));
        return;
    }

    Q_EMIT logMessage(tr("Asking the firmware to restart into the bootloader (DFU)."));
    // The STM32 bootloader talks with even parity and the firmware without, so the line is
    // switched before each change of partner.
    setBootloaderParity(false);
    // Drops whatever the probe brought in, so that the reply parsed below belongs to these
    // queries.
    flushInput();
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
        // Sent when at least one of the two answers came, so a receiver of this signal must expect
        // either string to be empty.
        Q_EMIT boardInfo(version, hardware, false);
    }

    // Sent even to a silent firmware: an old one may still restart on it.
    writeBytes(QByteArrayLiteral("DFU\n"));
    setBootloaderParity(true);
    // The user is asked to act only if the 2-second probe after DFU finds nothing.
    if (!probeBootloader(2000) && !waitForPowerCycle(60000))
        throw Error(tr("The board did not enter the bootloader.") + QLatin1Char(' ') + wiringHint());
}

// Brackets the probe with powerCycleRequested(true) and (false), so whoever shows the request also
// learns when to drop it. Returns false when the time runs out; exceptions from the probe pass
// through.
bool ReceiverV4Flasher::waitForPowerCycle(int ms)
{
    Q_EMIT logMessage(tr("POWER-CYCLE THE BOARD NOW (switch its power off and on). Listening for %1 s...")
                          .arg(ms / 1000));
    Q_EMIT powerCycleRequested(true);
    bool found = false;
    try {
        setBootloaderParity(true);
        found = probeBootloader(ms);
    } catch (...) {
        // Without this, an exception such as a cancel would leave the request to switch the board
        // off and on standing after the job had ended.
        Q_EMIT powerCycleRequested(false);
        throw;
    }
    Q_EMIT powerCycleRequested(false);
    if (found)
        Q_EMIT logMessage(tr("Bootloader found."));
    return found;
}

void ReceiverV4Flasher::checkImageFits()
{
    // A blank word of 0xFFFF would read as 65535 and fail the range test below, whose message
    // shows the raw value in hex.
    const int kib = readFlashKiB();
    // The word of a G0 part is at most 512; anything else is not a size this board can have.
    if (kib <= 0 || kib > 2048)
        throw Error(tr("The board did not report its flash size (0x%1). Nothing was erased.")
                        .arg(kib, 4, 16, QLatin1Char('0')));
    Q_EMIT logMessage(tr("Flash: %1 KiB.").arg(kib));
    // The padded length is what gets written, so that is what must fit: 128 KiB allows 131072
    // bytes.
    if (m_image.data.size() > qsizetype(kib) * 1024)
        throw Error(tr("The firmware (%1 bytes) does not fit the board's %2 KiB of flash. Nothing was erased.")
                        .arg(m_image.size)
                        .arg(kib));
}

void ReceiverV4Flasher::programImage()
{
    // Rounded up, so a partly filled last page counts: 5000 bytes need 3 pages.
    const int pages = int((m_image.data.size() + PageSize - 1) / PageSize);
    Q_EMIT logMessage(tr("Erasing page 0 (vector table)."));
    // withRetries() wants an operation that returns bytes; an erase has none, so it returns an
    // empty array.
    withRetries(5, [this] {
        erasePage(0);
        return QByteArray();
    });
    Q_EMIT progress(QStringLiteral("program"), 0, pages);
    // Page 0 holds the vector table and stays erased until the very end, so a board cut off
    // midway comes up in its bootloader; the same update run again then finishes it.
    for (int k = 1; k <= pages; ++k) {
        // With 3 pages the order is 1, 2, 0. An image of a single page goes straight to page 0.
        programPage(k == pages ? 0 : k);
        Q_EMIT progress(QStringLiteral("program"), k, pages);
    }
    Q_EMIT logMessage(tr("Programmed and verified %1 bytes (%2 retries).")
                          .arg(m_image.data.size())
                          .arg(m_retryCount));
}

// Erases, writes and reads back one page, up to four times, and returns only once the flash
// matches the image. Running out of attempts throws a plain Error, which update() does not answer
// by starting over; LostContact passes through to it and does.
void ReceiverV4Flasher::programPage(int page)
{
    // The last page may be short: page 2 of a 5000-byte image holds 904 bytes.
    const QByteArray chunk = m_image.data.mid(qsizetype(page) * PageSize, PageSize);
    const quint32 pageAddress = FlashStart + quint32(page) * PageSize;
    constexpr int Attempts = 4;
    for (int attempt = 1; attempt <= Attempts; ++attempt) {
        // Each attempt erases again, because cells left half written by the previous one can't
        // simply be written over.
        withRetries(5, [this, page] {
            erasePage(page);
            return QByteArray();
        });
        // Page 0 goes from its last block to its first: word 0 (the stack pointer) is what
        // makes the board start the flash instead of its bootloader, so it is the last write
        // of all. A cut before it leaves a board that still comes up in the bootloader.
        const int blocks = int((chunk.size() + BlockSize - 1) / BlockSize);
        bool written = true;
        for (int i = 0; i < blocks && written; ++i) {
            // If a page held 8 blocks, page 0 would be written 7, 6, down to 0, and other pages 0
            // up to 7.
            const int offset = (page == 0 ? blocks - 1 - i : i) * BlockSize;
            written = writeBlockWithResync(pageAddress + quint32(offset), chunk.mid(offset, BlockSize));
        }
        // A failed write skips the read-back and goes directly to the next attempt.
        if (written && readBack(page * PageSize, int(chunk.size())) == chunk)
            return;
        ++m_retryCount;
        if (attempt < Attempts)
            Q_EMIT logMessage(tr("Page %1: verify failed, rewriting (attempt %2)").arg(page).arg(attempt + 1));
    }
    throw Error(tr("Page %1 could not be programmed.").arg(page));
}

// The offset counts from the start of the image, not from address zero. Each block has its own
// retries, so one lost reply does not repeat the whole page.
QByteArray ReceiverV4Flasher::readBack(int offset, int length)
{
    QByteArray data;
    for (int done = 0; done < length; done += BlockSize) {
        const int count = qMin(BlockSize, length - done);
        const quint32 address = FlashStart + quint32(offset + done);
        data += withRetries(5, [this, address, count] { return readMemory(address, count); });
    }
    return data;
}

// Returns true when the block is known to be in flash, and false when the page must be erased and
// written again. Throws LostContact when the bootloader can't be reached any more.
bool ReceiverV4Flasher::writeBlockWithResync(quint32 address, const QByteArray &block)
{
    try {
        writeMemory(address, block);
        return true;
    } catch (const LostContact &) {
        // LostContact is itself an Error, so it has to be caught first; otherwise the handler
        // below would try to resync a link already given up.
        throw;
    } catch (const Error &error) {
        ++m_retryCount;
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
    // Anything other than blank flash means part of the block was written, and only an erase can
    // undo that. If it is still blank, the write never took effect and can be sent once more.
    if (back.count(char(0xFF)) != back.size())
        return false;
    try {
        writeMemory(address, block);
        return true;
    } catch (const LostContact &) {
        throw;
    } catch (const Error &) {
        ++m_retryCount;
        // Brings the link back in step before the caller's next command, which is an erase of the
        // page.
        resync();
        return false;
    }
}

void ReceiverV4Flasher::update(const QString &portName, const rigvane::ReceiverV4Flasher::Image &image)
{
    // Clears a cancel left over from an earlier job, which would otherwise end this one at its
    // first probe.
    m_cancel.exchange(false);
    m_retryCount = 0;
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
        enterBootloader();
        // The chip and its flash size are confirmed before programImage(), whose first step erases
        // the vector table.
        identifyChip();
        checkImageFits();
        Q_EMIT progress(QStringLiteral("connect"), 1, 1);

        for (int startOvers = 0;; ++startOvers) {
            try {
                programImage();
                break;
            } catch (const LostContact &) {
                // Allows two fresh starts, so programImage() runs at most three times. Each one
                // begins again from the erase of page 0, whatever was already written.
                if (startOvers >= 2)
                    throw;
                Q_EMIT logMessage(tr("[%1 s] Lost contact with the board (it may have reset). Starting over.")
                                      .arg(elapsedSecondsText()));
                // A board nobody switched off and on is still hung: contact is what is lost.
                if (!waitForPowerCycle(60000))
                    throw LostContact(QStringLiteral("lost contact with the bootloader"));
                // After a power cycle the board on the cable is checked again, since it need not
                // be the one that was there before.
                identifyChip();
                checkImageFits();
            }
        }

        Q_EMIT progress(QStringLiteral("verify"), 0, 1);
        go(FlashStart);
        setBootloaderParity(false);
        // Gives the firmware time to start; the flush that follows drops anything it printed
        // meanwhile, so only the reply to VER is parsed.
        sleepMs(1500);
        flushInput();
        writeBytes(QByteArrayLiteral("\nVER\n"));
        const QString version = parseVersion(readFor(800));
        closePort();
        if (version.isEmpty())
            throw Error(tr("The firmware was written and verified, but the receiver did not answer "
                           "after starting. Power-cycle it and check the version."));
        // The strings must be identical: 1.2 against 1.2.0 is reported as a mismatch, though
        // compareVersions() calls them equal.
        if (version != m_image.version)
            throw Error(tr("The receiver reports %1, expected %2.").arg(version, m_image.version));
        Q_EMIT progress(QStringLiteral("verify"), 1, 1);
        Q_EMIT logMessage(tr("Update complete: running %1.").arg(version));
        ok = true;
        message = version;
    } catch (const Cancelled &) {
        message = tr("Cancelled.");
    } catch (const LostContact &) {
        message = tr("Lost contact with the bootloader. Power-cycle the receiver and run the update again.");
    } catch (const ReadoutProtected &error) {
        message = error.message();
        Q_EMIT readoutProtectionFound();
    } catch (const std::exception &error) {
        message = QString::fromUtf8(error.what());
    } catch (...) {
        message = tr("The update failed.");
    }
    // A success has closed the port already. A failure may come before or after that point, so
    // closePort() has to accept a port that is not open.
    if (!ok)
        closePort();
    Q_EMIT finished(ok, message);
}

// Goes through the same entry steps as update(), but writes no firmware: the chip is left blank
// and needs an update afterwards.
void ReceiverV4Flasher::removeProtection(const QString &portName)
{
    m_cancel.exchange(false);
    m_startMs = elapsedMs();
    bool ok = false;
    QString message;
    try {
        openPort(portName);
        enterBootloader();
        // Never erase another chip.
        identifyChip();
        Q_EMIT logMessage(tr("Removing the read-out protection: the whole chip is being erased."));
        // On STM32 chips, lifting read-out protection makes the chip erase its whole flash, so the
        // old firmware can't be kept.
        readoutUnprotect();
        closePort();
        ok = true;
        message = tr("The read-out protection is off and the chip is erased. Press Update to install the firmware.");
        Q_EMIT logMessage(message);
    } catch (const Cancelled &) {
        message = tr("Cancelled.");
    } catch (const std::exception &error) {
        message = QString::fromUtf8(error.what());
    } catch (...) {
        message = tr("Removing the protection failed.");
    }
    closePort();
    Q_EMIT finished(ok, message);
}

// Only asks questions: it sends no DFU command, requests no power cycle and erases nothing. A
// board in its bootloader counts as success with an empty version.
void ReceiverV4Flasher::readBoard(const QString &portName)
{
    m_cancel.exchange(false);
    bool ok = false;
    QString message;
    try {
        openPort(portName);
        setBootloaderParity(true);
        if (probeBootloader(300)) {
            // The port is closed before the signals go out, and this branch sends its own
            // finished(), so it must return rather than fall through to the one at the end.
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
        if (hardware.isEmpty() && version.isEmpty()) {
            // Silence leaves ok false, so the job finishes as a failure with the wiring hint as
            // its message.
            message = tr("No reply from the receiver. ") + wiringHint();
        } else {
            const QString board = version.isEmpty() ? QStringLiteral("VEQ:?")
                                                    : QStringLiteral("VEQ:") + version;
            Q_EMIT logMessage(tr("Board: %1 %2").arg(board, hardware));
            Q_EMIT boardInfo(version, hardware, false);
            ok = true;
            // May be empty on success, when the board answered HW but not VER.
            message = version;
        }
    } catch (const std::exception &error) {
        message = QString::fromUtf8(error.what());
    } catch (...) {
        message = tr("Reading the board failed.");
    }
    closePort();
    Q_EMIT finished(ok, message);
}

} // namespace rigvane
