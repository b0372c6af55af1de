#include "core/crsfprotocol.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rigvane {

namespace {

constexpr std::array<uint8_t, 256> makeCrcTable()
{
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        uint8_t crc = uint8_t(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80) ? uint8_t((crc << 1) ^ 0xD5) : uint8_t(crc << 1);
        table[size_t(i)] = crc;
    }
    return table;
}

constexpr std::array<uint8_t, 256> kCrcTable = makeCrcTable();

uint8_t crcOf(const uint8_t *data, qsizetype size)
{
    uint8_t crc = 0;
    for (qsizetype i = 0; i < size; ++i)
        crc = kCrcTable[crc ^ data[i]];
    return crc;
}

constexpr bool isSyncByte(uint8_t b)
{
    return b == 0xC8 || b == 0xEA || b == 0xEE;
}

// Extended frames (0x28..0x2E except 0x2A) start their payload with destination and origin.
constexpr bool isExtendedType(uint8_t type)
{
    return type >= 0x28 && type <= 0x2E && type != 0x2A;
}

// Smallest CRSF frame: sync, length 2, type, CRC.
constexpr qsizetype kMinFrameSize = 4;
// Room for the reads of a busy port; beyond it the buffer gives memory back.
constexpr qsizetype kKeptCapacity = 64 * 1024;
// Type, destination, origin and CRC share the length byte with the payload.
constexpr int kMaxExtendedPayload = 255 - 4;

template<typename Channels>
QByteArray packRcChannels(const Channels &channels)
{
    QByteArray frame(CrsfProtocol::RcChannelsFrameSize, Qt::Uninitialized);
    auto *out = reinterpret_cast<uint8_t *>(frame.data());
    out[0] = CrsfProtocol::SyncByte;
    out[1] = 24;
    out[2] = CrsfProtocol::RcChannelsPacked;
    // Sixteen 11-bit values as one little-endian bit string: 176 bits, exactly 22 bytes.
    uint32_t bits = 0;
    int bitCount = 0;
    int o = 3;
    for (int k = 0; k < CrsfProtocol::ChannelCount; ++k) {
        const uint32_t value = uint32_t(std::clamp<int32_t>(channels[k], 0, 2047));
        bits |= value << bitCount;
        bitCount += 11;
        while (bitCount >= 8) {
            out[o++] = uint8_t(bits);
            bits >>= 8;
            bitCount -= 8;
        }
    }
    out[25] = crcOf(out + 2, 23);
    return frame;
}

// Rounds to the nearest integer, halves away from zero, after limiting to lo..hi so that the
// conversion to int is always defined.
int roundClamped(double value, double lo, double hi)
{
    return int(std::round(std::clamp(value, lo, hi)));
}

} // namespace

CrsfProtocol::CrsfProtocol(QObject *parent)
    : QObject(parent)
{
}

uint8_t CrsfProtocol::crc8(const char *data, qsizetype size)
{
    return crcOf(reinterpret_cast<const uint8_t *>(data), size);
}

uint8_t CrsfProtocol::crc8(const QByteArray &bytes)
{
    return crc8(bytes.constData(), bytes.size());
}

QByteArray CrsfProtocol::buildFrame(uint8_t type, uint8_t destination, uint8_t origin, const QByteArray &payload)
{
    if (payload.size() > kMaxExtendedPayload)
        return {};
    QByteArray frame;
    frame.reserve(payload.size() + 6);
    frame.append(char(SyncByte));
    frame.append(char(payload.size() + 4));
    frame.append(char(type));
    frame.append(char(destination));
    frame.append(char(origin));
    frame.append(payload);
    frame.append(char(crc8(frame.constData() + 2, frame.size() - 2)));
    return frame;
}

QByteArray CrsfProtocol::buildDevicePing(uint8_t destination, uint8_t origin)
{
    return buildFrame(DevicePing, destination, origin, QByteArray());
}

QByteArray CrsfProtocol::buildParameterRead(uint8_t fieldIndex, uint8_t chunkIndex, uint8_t destination,
                                            uint8_t origin)
{
    const char payload[2] = {char(fieldIndex), char(chunkIndex)};
    return buildFrame(ParameterRead, destination, origin, QByteArray(payload, 2));
}

QByteArray CrsfProtocol::buildParameterWrite(uint8_t fieldIndex, const QByteArray &value, uint8_t destination,
                                             uint8_t origin)
{
    QByteArray payload;
    payload.reserve(value.size() + 1);
    payload.append(char(fieldIndex));
    payload.append(value);
    return buildFrame(ParameterWrite, destination, origin, payload);
}

QByteArray CrsfProtocol::buildRcChannelsFrame(const std::array<int32_t, ChannelCount> &channels)
{
    return packRcChannels(channels);
}

QByteArray CrsfProtocol::buildRcChannelsFrame(const int32_t (&channels)[ChannelCount])
{
    return packRcChannels(channels);
}

bool CrsfProtocol::isUnsafeForOldReceiver(const QByteArray &frame)
{
    if (frame.size() < 9)
        return false;
    const auto *f = reinterpret_cast<const uint8_t *>(frame.constData());
    if (f[2] < 0x28)
        return false;
    if (f[3] != 0x00 && f[3] != 0xC8 && f[3] != 0xEC)
        return false;
    return f[7] == 0x2D && f[8] == 0x0A;
}

void CrsfProtocol::processData(const QByteArray &chunk)
{
    m_buffer.append(chunk);
    if (m_cutting)
        return; // the loop below is running further up the stack and will reach these bytes

    m_cutting = true;
    qsizetype pos = 0;
    while (m_buffer.size() - pos >= kMinFrameSize) {
        // A slot may have appended to the buffer: take the pointer afresh on every round.
        const auto *p = reinterpret_cast<const uint8_t *>(m_buffer.constData()) + pos;
        const qsizetype available = m_buffer.size() - pos;
        if (!isSyncByte(p[0])) {
            // Same as dropping one byte at a time, without rescanning what follows each time.
            qsizetype skip = 1;
            while (skip < available && !isSyncByte(p[skip]))
                ++skip;
            pos += skip;
            continue;
        }
        const int length = p[1];
        if (length < 2) {
            ++pos;
            continue;
        }
        if (available < length + 2)
            break; // the rest of this frame is still on its way
        if (crcOf(p + 2, length - 1) != p[length + 1]) {
            ++pos; // not a frame here; a real one may start at the next byte
            continue;
        }
        m_lastType = p[2];
        reuseFor(m_lastPayload, reinterpret_cast<const char *>(p + 3), length - 2);
        m_frameSeen = true;
        pos += length + 2;
        announce(m_lastType, m_lastPayload);
    }
    m_buffer.remove(0, pos);
    // One unusually large read must not leave its block allocated for the life of the link.
    if (m_buffer.capacity() > kKeptCapacity)
        m_buffer.squeeze();
    m_cutting = false;
}

void CrsfProtocol::reuseFor(QByteArray &target, const char *data, qsizetype size)
{
    // The announced payload lives in a buffer kept from frame to frame. A receiver that keeps
    // the payload (a stored copy, a queued connection) shares that buffer's block; the next
    // frame then starts a block of its own, so what the receiver kept never changes.
    if (!target.isDetached() || target.capacity() < MaxFrameSize) {
        QByteArray fresh;
        fresh.reserve(MaxFrameSize);
        target = std::move(fresh);
    }
    target.resize(size);
    std::memcpy(target.data(), data, std::size_t(size));
}

void CrsfProtocol::announce(uint8_t type, const QByteArray &payload)
{
    if (isExtendedType(type) && payload.size() >= 2) {
        reuseFor(m_extendedPayload, payload.constData() + 2, payload.size() - 2);
        emit extendedFrameReceived(type, uint8_t(payload[0]), uint8_t(payload[1]),
                                   m_extendedPayload);
    }
    emit frameReceived(type, payload);
    if (type == LinkStatisticsFrame)
        emit linkStatisticsReceived(parseLinkStatistics(payload));
    if (type == BatterySensorFrame)
        emit batterySensorReceived(parseBatterySensor(payload));
}

int readBigEndianU16(const QByteArray &bytes, int offset)
{
    if (offset < 0 || bytes.size() < qsizetype(offset) + 2)
        return 0;
    return (uint8_t(bytes[offset]) << 8) | uint8_t(bytes[offset + 1]);
}

bool isFieldAbsent(const QByteArray &payload, int start, int count)
{
    if (start < 0 || count <= 0 || payload.size() < qsizetype(start) + count)
        return false;
    for (int i = start; i < start + count; ++i) {
        if (uint8_t(payload[i]) != 0xFF)
            return false;
    }
    return true;
}

int microsecondsToCrsf(int microseconds)
{
    return roundClamped((double(microseconds) - 880.0) * 8.0 / 5.0, 0.0, 2047.0);
}

int crsfToMicroseconds(int value)
{
    // |value| * 0.625 + 880 always fits an int, so no limit is needed here.
    return int(std::round(double(value) * 5.0 * 0.125 + 880.0));
}

int fullRangeToCrsf(float position)
{
    // Not clamped: callers clamp after adding their own offsets. A NaN reads as the centre,
    // and the product is limited only so that the conversion to int stays defined.
    if (std::isnan(position))
        position = 0.0f;
    const float scaled = (position + 1.0f) * 1023.5f;
    return int(std::clamp(scaled, -1.0e9f, 1.0e9f));
}

int bipolarToCrsf(float position)
{
    // A NaN stick reads as centred rather than at an end.
    const float p = std::isnan(position) ? 0.0f : std::clamp(position, -1.0f, 1.0f);
    const float scaled = p * 819.5f + 992.0f;
    return std::clamp(int(std::round(scaled)), 172, 1811);
}

int unipolarToCrsf(float fraction)
{
    // A NaN fraction reads as 0, the low (idle) end.
    const float f = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
    const float scaled = f * 1639.0f + 172.0f;
    return int(std::round(scaled));
}

} // namespace rigvane
