/*
 * Cuts CRSF frames out of the incoming bytes and builds frames to send, with its own CRC and
 * channel packing. takeFrame() checks length and CRC, then records the frame, stores it, decodes
 * it if it holds RC channels, and signals it. The wait methods watch the stored lists, which
 * clearEvents() empties along with the base class's events.
 */
#include "faketransmitter.h"

namespace cadreltest {

namespace {

constexpr quint8 SyncByte = 0xC8;
constexpr quint8 RcChannelsType = 0x16;
constexpr int RcChannelsLength = 24;          // type, 22 payload bytes, CRC
constexpr int RcPayloadSize = 22;
constexpr int MaxFrameLength = 62;            // a CRSF frame is at most 64 bytes in all

} // namespace

FakeTransmitter::FakeTransmitter(QObject *parent)
    : ScriptedPeer(parent)
{
}

void FakeTransmitter::clearEvents()
{
    ScriptedPeer::clearEvents();
    m_frames.clear();
    m_rcFrames.clear();
}

bool FakeTransmitter::waitForRcFrames(int count, int timeoutMs)
{
    // Frames stored before the call count too, so call clearEvents() first to wait for new ones.
    return waitFor([&] { return m_rcFrames.size() >= count; }, timeoutMs);
}

bool FakeTransmitter::waitForFrame(quint8 type, int timeoutMs)
{
    return waitFor([&] {
        for (const Frame &f : m_frames) {
            if (f.type == type)
                return true;
        }
        return false;
    }, timeoutMs);
}

bool FakeTransmitter::injectFrame(quint8 type, const QByteArray &payload, quint8 address)
{
    return sendBytes(buildFrame(address, type, payload));
}

quint8 FakeTransmitter::crc8(const QByteArray &bytes)
{
    quint8 crc = 0;
    for (const char c : bytes) {
        crc ^= quint8(c);
        // Works from the top bit down, folding in the polynomial whenever a 1 is shifted out. The
        // single byte 0x01 moves up to 0x80 in seven steps, and the eighth gives 0xD5.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80) ? quint8((crc << 1) ^ 0xD5) : quint8(crc << 1);
    }
    return crc;
}

QByteArray FakeTransmitter::buildFrame(quint8 address, quint8 type, const QByteArray &payload)
{
    QByteArray body;
    body.append(char(type));
    body.append(payload);
    QByteArray frame;
    frame.append(char(address));
    // The length counts type, payload and CRC, but not the address or itself: 22 payload bytes
    // give 24, in a frame of 26. A payload above 60 bytes would exceed what takeFrame() accepts.
    frame.append(char(body.size() + 1));
    frame.append(body);
    frame.append(char(crc8(body)));
    return frame;
}

QByteArray FakeTransmitter::buildRcChannelsFrame(const Channels &channels)
{
    QByteArray payload(RcPayloadSize, '\0');
    for (int k = 0; k < 16; ++k) {
        const int value = qBound(0, channels[size_t(k)], 2047);
        for (int b = 0; b < 11; ++b) {
            if (value & (1 << b)) {
                // Channels are packed without gaps, lowest bit first, so 16 times 11 bits fill the
                // 22 bytes exactly. Bit 0 of channel 1 is bit 11 overall, which is bit 3 of byte
                // 1.
                const int bit = 11 * k + b;
                payload[bit / 8] = char(quint8(payload[bit / 8]) | (1 << (bit % 8)));
            }
        }
    }
    return buildFrame(SyncByte, RcChannelsType, payload);
}

bool FakeTransmitter::decodeRcChannelsFrame(const QByteArray &frame, Channels *channels)
{
    // The size is tested first, so the indexing after it stays within the frame. On any failure
    // the caller's channels are left untouched.
    if (frame.size() != RcChannelsLength + 2 || quint8(frame[0]) != SyncByte
        || quint8(frame[1]) != RcChannelsLength || quint8(frame[2]) != RcChannelsType)
        return false;
    if (crc8(frame.mid(2, RcChannelsLength - 1)) != quint8(frame[RcChannelsLength + 1]))
        return false;
    const QByteArray payload = frame.mid(3, RcPayloadSize);
    for (int k = 0; k < 16; ++k) {
        int value = 0;
        for (int b = 0; b < 11; ++b) {
            const int bit = 11 * k + b;
            if (quint8(payload[bit / 8]) & (1 << (bit % 8)))
                value |= 1 << b;
        }
        (*channels)[size_t(k)] = value;
    }
    return true;
}

// Returns 0 when no frame starts at this position, -1 when more bytes are needed, and otherwise
// the number of bytes used up.
qsizetype FakeTransmitter::takeFrame(const QByteArray &buffer, qsizetype from)
{
    // Text from the application is ASCII, so the sync byte always begins a frame.
    if (quint8(buffer[from]) != SyncByte)
        return 0;
    if (buffer.size() - from < 2)
        return -1;
    const int length = quint8(buffer[from + 1]);
    // Less than 2 leaves no room for type and CRC. Only the sync byte is given up here, since a
    // wrong length cannot tell where the frame ends.
    if (length < 2 || length > MaxFrameLength) {
        record(EventKind::BadFrameIn, buffer.mid(from, 1));
        return 1;
    }
    if (buffer.size() - from < length + 2)
        return -1;
    const QByteArray frame = buffer.mid(from, length + 2);
    if (crc8(frame.mid(2, length - 1)) != quint8(frame[length + 1])) {
        // The application writes whole frames, so a bad one is skipped whole; a wrong length
        // byte was caught above.
        record(EventKind::BadFrameIn, frame);
        return length + 2;
    }
    record(EventKind::FrameIn, frame);
    Frame f;
    f.atMs = elapsedMs();
    f.address = quint8(frame[0]);
    f.type = quint8(frame[2]);
    // The length includes type and CRC, so a length of 24 leaves 22 payload bytes, from index 3.
    f.payload = frame.mid(3, length - 2);
    m_frames.append(f);
    Channels channels {};
    // Other frame types fail the decoder's header check and stay in m_frames only.
    if (decodeRcChannelsFrame(frame, &channels))
        m_rcFrames.append({f.atMs, channels});
    // Signalled last, so a slot already finds the frame in the lists.
    Q_EMIT frameReceived(f.type, f.payload);
    return length + 2;
}

} // namespace cadreltest
