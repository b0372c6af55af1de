/*
 * Checks a firmware file against its JSON description and, when the two agree, hands back a padded
 * copy with its version and real length; it also orders dotted version numbers. The checks go from
 * the description to the bytes: board, flash address, size and digest, version, then the length
 * limits and the first two words of the vector table. The first check that doesn't hold ends the
 * run through fail(), so the output image is touched only after the last one has held.
 */
#include "firmware/receiverv4image.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <QtEndian>

#include <cmath>

namespace rigvane {

namespace {

constexpr int MaxImageSize = 256 * 1024;
const char *const Hardware = "VEQ-V4-G0B1";

// Returns false in every case, so a check can store its message and leave in one statement. The
// caller may pass a null error.
bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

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
    // 1e15 lies below 2^53, up to which a double holds whole numbers exactly, so the cast below
    // neither rounds nor overflows.
    if (!std::isfinite(number) || std::floor(number) != number || std::fabs(number) > 1e15)
        return -1;
    return qint64(number);
}

// The address must be JSON text and is read as hex with or without the prefix: "0x08000000" and
// "8000000" both match, a JSON number doesn't.
bool isFlashStart(const QJsonValue &value)
{
    if (!value.isString())
        return false;
    QString text = value.toString().trimmed();
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        text = text.mid(2);
    bool ok = false;
    const qulonglong address = text.toULongLong(&ok, 16);
    return ok && address == ReceiverV4Image::FlashStart;
}

} // namespace

bool ReceiverV4Image::validate(const QByteArray &firmware, const QByteArray &description,
                               ReceiverV4Image *image, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(description, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return fail(error, tr("The firmware description (.json) can't be read."));
    const QJsonObject object = document.object();

    const QString hardware = object.value(QLatin1String("hardware")).toString();
    if (hardware != QLatin1String(Hardware))
        return fail(error, tr("This firmware is for \"%1\", not a VEQ receiver V4.").arg(hardware));

    if (!isFlashStart(object.value(QLatin1String("flash_address"))))
        return fail(error, tr("The firmware's flash address is not 0x08000000."));

    const QByteArray digest = QCryptographicHash::hash(firmware, QCryptographicHash::Sha256).toHex();
    const QString sha = object.value(QLatin1String("sha256")).toString();
    // A missing size reads as -1, which no file length equals, and a missing digest as an empty
    // string, which never equals 64 hex digits. Case is ignored because toHex() gives lower case.
    if (wholeNumber(object.value(QLatin1String("size"))) != firmware.size()
        || sha.compare(QString::fromLatin1(digest), Qt::CaseInsensitive) != 0)
        return fail(error, tr("The firmware file doesn't match its description (corrupted or wrong file)."));

    const QString version = object.value(QLatin1String("version")).toString().trimmed();
    if (version.isEmpty())
        return fail(error, tr("The firmware description has no version."));

    // The two 32-bit words read below need these 8 bytes.
    if (firmware.size() < 8)
        return fail(error, tr("The firmware file is too small."));
    if (firmware.size() > MaxImageSize)
        return fail(error, tr("The firmware file is larger than 256 KB."));

    const auto *words = reinterpret_cast<const uchar *>(firmware.constData());
    const quint32 stackPointer = qFromLittleEndian<quint32>(words);
    // The stack grows down from this address, so the upper bound itself is accepted, while
    // 0x20000000 would leave no room below it.
    if (stackPointer < 0x20000001u || stackPointer > 0x20024000u)
        return fail(error, tr("Not a VEQ receiver firmware (stack pointer 0x%1).").arg(hex8(stackPointer)));
    const quint32 resetVector = qFromLittleEndian<quint32>(words + 4);
    // Bit 0 marks Thumb code and isn't part of the address: 0x08000101 means entry 0x08000100. The
    // bit must be set, and the entry must lie inside the file's own bytes, not just somewhere in
    // flash.
    const quint32 entry = resetVector & ~1u;
    if ((resetVector & 1u) == 0 || entry < FlashStart
        || qint64(entry) >= qint64(FlashStart) + firmware.size())
        return fail(error, tr("Not a VEQ receiver firmware (reset address 0x%1).").arg(hex8(resetVector)));

    if (image) {
        image->data = firmware;
        // Rounds up to the next multiple of 8: 13 bytes become (13 + 7) / 8 * 8 = 16, so three
        // 0xFF bytes are added. A length that is already a multiple gets none.
        const int padded = (firmware.size() + 7) / 8 * 8;
        image->data.append(QByteArray(padded - firmware.size(), char(0xFF)));
        image->version = version;
        image->size = int(firmware.size());
    }
    return true;
}

// Fields compare as numbers from the left and the first difference decides, so 1.10 is newer than
// 1.9, and 1.2 equals 1.2.0.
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

} // namespace rigvane
