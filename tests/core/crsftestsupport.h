/*
 * Turns a CRSF parser's output into plain text that a test can compare. The hex helper builds
 * input bytes from readable text, and the log connects to the parser's signals when it is
 * constructed, so it must exist before bytes are fed in. From then on each connected signal
 * appends to one shared list, so a single comparison checks both the values and their order.
 */
#pragma once

#include "core/crsfprotocol.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

namespace crsftest {

// "C8 04 28" → bytes; anything that is not a hex digit is ignored.
inline QByteArray hex(const char *text)
{
    // Digits are paired from the end, so an odd count shifts the pairs: "C8 4 28" gives 0C 84 28,
    // not C8 04 28.
    return QByteArray::fromHex(QByteArray(text));
}

inline QString byteText(uint8_t b)
{
    return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
}

// Writes every signal of a parser as one line, in the order the signals arrive.
class SignalLog
{
public:
    explicit SignalLog(rigvane::CrsfProtocol &parser)
    {
        // The lambdas hold this log's address while the parser is the context object, so the log
        // has to stay in place, neither moved nor destroyed, for as long as the parser can still
        // emit.
        QObject::connect(&parser, &rigvane::CrsfProtocol::extendedFrameReceived, &parser,
                         [this](uint8_t type, uint8_t dest, uint8_t origin, const QByteArray &payload) {
                             lines << QStringLiteral("ext %1 %2 %3 [%4]")
                                          .arg(byteText(type), byteText(dest), byteText(origin),
                                               QString::fromLatin1(payload.toHex(' ').toUpper()));
                         });
        QObject::connect(&parser, &rigvane::CrsfProtocol::frameReceived, &parser,
                         [this](uint8_t type, const QByteArray &payload) {
                             lines << QStringLiteral("frame %1 [%2]")
                                          .arg(byteText(type), QString::fromLatin1(payload.toHex(' ').toUpper()));
                         });
        QObject::connect(&parser, &rigvane::CrsfProtocol::linkStatisticsReceived, &parser,
                         [this](const rigvane::LinkStatistics &s) {
                             lines << QStringLiteral("link %1 %2 %3 %4 %5 %6 %7 %8 %9 %10")
                                          .arg(s.uplinkRssi1)
                                          .arg(s.uplinkRssi2)
                                          .arg(s.linkQuality)
                                          .arg(s.snr)
                                          .arg(s.antenna)
                                          .arg(s.rfMode)
                                          .arg(s.txPower)
                                          .arg(s.downlinkRssi)
                                          .arg(s.downlinkLinkQuality)
                                          .arg(s.downlinkSnr);
                         });
        QObject::connect(&parser, &rigvane::CrsfProtocol::batterySensorReceived, &parser,
                         [this](const rigvane::BatterySensor &b) {
                             // The last percent sign has no digit after it, so arg() leaves it in
                             // the text as it is.
                             lines << QStringLiteral("battery %1 V %2 A %3 mAh %4 %")
                                          .arg(QString::number(b.voltageV, 'f', 1), QString::number(b.currentA, 'f', 1))
                                          .arg(b.capacityMah)
                                          .arg(b.remainingPercent);
                         });
    }

    QStringList lines;
};

} // namespace crsftest
