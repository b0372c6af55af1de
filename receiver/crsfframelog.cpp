/*
 * Turns a telemetry frame into one line of log text. formatLoggedFrameLine() writes the time,
 * name, type, length and raw bytes, then adds what describeLoggedFrame() returns, if anything.
 * That function picks a decoder by type, and the decoders check the payload length before they use
 * the byte readers, which do no length check of their own.
 */
#include "receiver/crsfframelog.h"

#include "core/crsfprotocol.h"
#include "core/linkstatistics.h"

#include <QTime>

#include <cmath>

namespace rigvane {

namespace {

int16_t i16At(const QByteArray &payload, int offset)
{
    // High byte first. The casts to uint8_t stop a byte above 0x7F from being sign-extended over
    // its neighbour: FF 9C gives 0xFF9C, which is -100.
    return int16_t(uint16_t(uint8_t(payload.at(offset))) << 8 | uint8_t(payload.at(offset + 1)));
}

int i8At(const QByteArray &payload, int offset)
{
    return int(int8_t(uint8_t(payload.at(offset))));
}

int u8At(const QByteArray &payload, int offset)
{
    return int(uint8_t(payload.at(offset)));
}

QString fixed(double value, int decimals)
{
    // A value that rounds to zero reads as zero, never as "-0.0".
    if (std::abs(value) < 0.5 * std::pow(10.0, -decimals))
        value = 0.0;
    // With one decimal the limit is 0.05, so -0.04 prints as 0.0 and -0.06 as -0.1.
    return QString::number(value, 'f', decimals);
}

QString describeMotion(const QByteArray &p)
{
    if (p.size() < 6)
        return {};
    // Six bytes are enough for the other values; the current needs an eighth and reads 0.0 A
    // without it. A raw 25 is 2.5 A.
    const double current = p.size() >= 8 ? u8At(p, 7) / 10.0 : 0.0;
    return QStringLiteral("latA %1 m/s²  yaw %2 rad/s  jerk %3  I %4 A")
        .arg(fixed(i16At(p, 0) / 100.0, 2), fixed(i16At(p, 2) / 100.0, 2),
             fixed(i16At(p, 4) / 10.0, 1), fixed(current, 1));
}

QString describeLinkStatistics(const QByteArray &p)
{
    if (p.size() < 10)
        return {};
    const LinkStatistics stats = CrsfProtocol::parseLinkStatistics(p);
    return QStringLiteral("RSSI %1 dBm  LQ %2%  SNR %3 dB")
        .arg(stats.uplinkRssi1)
        .arg(int(stats.linkQuality))
        .arg(int(stats.snr));
}

QString describeAttitude(const QByteArray &p)
{
    if (p.size() < 6)
        return {};
    const auto degrees = [&p](int offset) {
        // The raw unit is a ten-thousandth of a radian and the long factor is 180/pi: 1745 is
        // 0.1745 rad, shown as 10.0°.
        return fixed(i16At(p, offset) / 10000.0 * 57.29577951308232, 1);
    };
    return QStringLiteral("pitch %1°  roll %2°  yaw %3°").arg(degrees(0), degrees(2), degrees(4));
}

QString describeVeqMotion(const QByteArray &p)
{
    if (p.size() < 7)
        return {};
    // The sequence number takes byte 0, so the 16-bit values start at odd offsets. A raw -250 is
    // -0.25 g.
    return QStringLiteral("seq %1  lon %2 g  lat %3 g  vert %4 g")
        .arg(QString::number(u8At(p, 0)), fixed(i16At(p, 1) / 1000.0, 2),
             fixed(i16At(p, 3) / 1000.0, 2), fixed(i16At(p, 5) / 1000.0, 2));
}

QString describeVeqMotionCompact(const QByteArray &p)
{
    if (p.size() < 8)
        return {};
    // One byte per value, so the scales set the ranges: 0.02 g gives -2.56 to 2.54 g, half a
    // degree gives -64 to 63.5°, and 4°/s gives -512 to 508°/s. The bump is unsigned and reaches
    // 5.10 g.
    return QStringLiteral("seq %1  lon %2 g  lat %3 g  vert %4 g  roll %5°  pitch %6°  yaw %7°/s  bump %8 g")
        .arg(QString::number(u8At(p, 0)), fixed(i8At(p, 1) * 0.02, 2), fixed(i8At(p, 2) * 0.02, 2),
             fixed(i8At(p, 3) * 0.02, 2), fixed(i8At(p, 4) * 0.5, 1), fixed(i8At(p, 5) * 0.5, 1),
             QString::number(i8At(p, 6) * 4), fixed(u8At(p, 7) * 0.02, 2));
}

} // namespace

QString crsfFrameTypeName(uint8_t frameType)
{
    switch (frameType) {
    case 0x02: return QStringLiteral("GPS");
    case 0x07: return QStringLiteral("VARIO");
    case 0x08: return QStringLiteral("MOTION");
    case 0x09: return QStringLiteral("BARO_ALT");
    case 0x14: return QStringLiteral("LINK_STATS");
    case 0x1E: return QStringLiteral("ATTITUDE");
    case 0x21: return QStringLiteral("FLIGHT_MODE");
    case 0x23: return QStringLiteral("VEQ_MOTION");
    case 0x24: return QStringLiteral("VEQ_MOTION_COMPACT");
    default: return QStringLiteral("UNKNOWN");
    }
}

bool isLoggedFrameType(uint8_t frameType)
{
    // The name table doubles as the filter, so adding a name there also makes the type logged.
    return crsfFrameTypeName(frameType) != QLatin1String("UNKNOWN");
}

QString describeLoggedFrame(uint8_t frameType, const QByteArray &payload)
{
    switch (frameType) {
    case 0x08: return describeMotion(payload);
    case 0x14: return describeLinkStatistics(payload);
    case 0x1E: return describeAttitude(payload);
    case 0x23: return describeVeqMotion(payload);
    case 0x24: return describeVeqMotionCompact(payload);
    default: return {};
    }
}

QString formatLoggedFrameLine(uint8_t frameType, const QByteArray &payload, const QTime &time)
{
    // Names are padded to 11 characters but not cut, so a longer one such as VEQ_MOTION_COMPACT
    // pushes the rest of its line to the right.
    QString line = QStringLiteral("%1  %2 (0x%3)  [%4]  %5")
                       .arg(time.toString(QStringLiteral("HH:mm:ss.zzz")),
                            crsfFrameTypeName(frameType).leftJustified(11, QLatin1Char(' ')),
                            QStringLiteral("%1").arg(uint(frameType), 2, 16, QLatin1Char('0')),
                            QStringLiteral("%1").arg(payload.size(), 2),
                            QString::fromLatin1(payload.toHex(' ').toUpper()));
    const QString decoded = describeLoggedFrame(frameType, payload);
    if (!decoded.isEmpty())
        line += QStringLiteral("   |  ") + decoded;
    return line;
}

} // namespace rigvane
