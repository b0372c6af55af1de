/*
 * Builds the command frames sent to the decoder and turns the bytes it sends back into events.
 * Incoming bytes go through splitFrames first, which needs the same buffer on every call, and the
 * frames it cuts are then ready for parseFrame. Nothing is kept here between calls; the caller
 * owns the buffer.
 */
#include "race/control/lapwiz.h"

#include <algorithm>

namespace rigvane::lapwiz {

namespace {

quint8 byteAt(const QByteArray &bytes, int index)
{
    return quint8(bytes.at(index));
}

quint32 u16At(const QByteArray &bytes, int index)
{
    return (quint32(byteAt(bytes, index)) << 8) | byteAt(bytes, index + 1);
}

} // namespace

QByteArray buildFrame(quint8 command, const QByteArray &payload)
{
    QByteArray frame;
    frame.reserve(int(payload.size()) + 7);
    frame.append(char(StartByte));
    // Counts three bytes beyond the payload, so a whole frame is this value plus 4: an empty
    // payload gives 3 and a 7-byte frame.
    frame.append(char(quint8(payload.size() + 3)));
    frame.append(char(command));
    frame.append(char(0x00));
    frame.append(payload);
    // Only the low byte of the sum is sent. stopFrame gives 4 + 1 = 5, so its frame is 0F 03 04 00
    // 05 FF FF.
    quint32 sum = quint32(command) + 1;
    for (char c : payload)
        sum += quint8(c);
    frame.append(char(quint8(sum & 0xFF)));
    frame.append(char(0xFF));
    frame.append(char(0xFF));
    return frame;
}

QByteArray startFrame(int seconds)
{
    const int clamped = std::clamp(seconds, 1, 65535);
    QByteArray payload;
    payload.append(char(0x00));
    payload.append(char(0x00));
    // High byte first: 600 seconds is 0x0258, sent as 02 58.
    payload.append(char(quint8(clamped >> 8)));
    payload.append(char(quint8(clamped & 0xFF)));
    for (quint8 b : {0x00, 0x3C, 0x00, 0x05, 0x00, 0x03})
        payload.append(char(b));
    return buildFrame(StartCommand, payload);
}

QByteArray stopFrame()
{
    return buildFrame(StopCommand, QByteArray());
}

QByteArray command6Frame()
{
    return buildFrame(Command6, QByteArray(1, char(0x00)));
}

bool isDecoderName(const QString &name)
{
    return name.contains(QLatin1String("lapwiz"), Qt::CaseInsensitive)
        || name.contains(QLatin1String("fastlaps"), Qt::CaseInsensitive);
}

QList<QByteArray> splitFrames(QByteArray &buffer, const QByteArray &incoming)
{
    buffer.append(incoming);
    QList<QByteArray> frames;
    for (;;) {
        const qsizetype start = buffer.indexOf(char(StartByte));
        if (start < 0) {
            buffer.clear();
            return frames;
        }
        buffer.remove(0, start);
        if (buffer.size() < 2)
            return frames;
        const int length = byteAt(buffer, 1) + 4;
        if (buffer.size() < length)
            return frames;
        if (byteAt(buffer, length - 2) == 0xFF && byteAt(buffer, length - 1) == 0xFF) {
            frames.append(buffer.left(length));
            buffer.remove(0, length);
        } else {
            // The end marker is not where the length puts it, so this start byte did not open a
            // frame. Dropping it alone lets the search find a real frame beginning inside these
            // bytes.
            buffer.remove(0, 1);
        }
    }
}

DecoderEvent parseFrame(const QByteArray &frame)
{
    DecoderEvent event;
    const int size = int(frame.size());
    if (size < 7 || byteAt(frame, 0) != StartByte || byteAt(frame, size - 1) != 0xFF
        || byteAt(frame, size - 2) != 0xFF)
        return event;
    const quint8 code = byteAt(frame, 2);
    if (code == 1 && size >= 12) {
        event.kind = DecoderEvent::Status;
        event.running = byteAt(frame, 4) == 1;
        event.totalSeconds = int(u16At(frame, 5));
        // Read as signed 16 bits, so 0xFFFF becomes -1 rather than 65535.
        event.elapsedSeconds = int(qint16(quint16(u16At(frame, 7))));
        event.battery = byteAt(frame, 9);
    } else if (code == 2 && size >= 11) {
        event.kind = DecoderEvent::Pass;
        event.transponder = int(u16At(frame, 4));
        // Two 16-bit halves, high one first: 0x0001 and 0x0002 give 65538.
        event.time = (u16At(frame, 6) << 16) | u16At(frame, 8);
    } else {
        event.kind = DecoderEvent::Reply;
        event.replyCode = code;
        event.ok = byteAt(frame, 4) == 0;
    }
    return event;
}

} // namespace rigvane::lapwiz
