#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace rigvane::lapwiz {

// The LapWiz decoder's frame: 0x0F, length (payload + 3), command, 0x00, payload, checksum,
// 0xFF 0xFF. Multi-byte numbers are big-endian.

// One decoded frame from the decoder; fields the kind does not use stay zero.
struct DecoderEvent
{
    enum Kind { None = 0, Status = 1, Pass = 2, Reply = 3 };

    int kind = None;
    bool running = false;
    int totalSeconds = 0;
    int elapsedSeconds = 0;
    int battery = 0;
    int transponder = 0;
    quint32 time = 0;
    quint8 replyCode = 0;
    bool ok = false;
};

constexpr quint8 StartByte = 0x0F;
constexpr quint8 StartCommand = 3;
constexpr quint8 StopCommand = 4;
constexpr quint8 Command6 = 6;

QByteArray buildFrame(quint8 command, const QByteArray &payload);
// Seconds are clamped to 1..65535.
QByteArray startFrame(int seconds);
QByteArray stopFrame();
QByteArray command6Frame();
// True for names containing "lapwiz" or "fastlaps" in any letter case.
bool isDecoderName(const QString &name);
// Appends the bytes to the buffer and cuts the complete frames from its front; a partial tail
// stays in the buffer for the next notification.
QList<QByteArray> splitFrames(QByteArray &buffer, const QByteArray &incoming);
DecoderEvent parseFrame(const QByteArray &frame);

} // namespace rigvane::lapwiz
