/*
 * Builds, recognises and decodes CRSF frames. Outgoing frames are laid out byte by byte and closed
 * with a table-driven CRC. Incoming bytes, in chunks of whatever size, collect in one buffer, from
 * which processData cuts each frame whose CRC matches and announces it by signals. The parse
 * functions turn payloads into plain structs and return the defaults when a payload is too short,
 * and describeTelemetry turns payloads into labelled text rows. Slots run while the buffer is
 * still being cut, so the buffers kept between frames are guarded against nested calls and against
 * receivers that keep a payload.
 */
#include "core/crsfprotocol.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace rigvane {

namespace {

// Each entry is the CRC of one byte, worked through high bit first with polynomial 0xD5. Entry 1
// is 0xD5 itself: seven shifts bring its bit to the top and the eighth folds the polynomial in.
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

// Frames are summed from the type byte on, leaving out sync and length. The start value is 0, so
// an empty range gives 0 and leading zero bytes do not change the result.
uint8_t crcOf(const uint8_t *data, qsizetype size)
{
    uint8_t crc = 0;
    for (qsizetype i = 0; i < size; ++i)
        crc = kCrcTable[crc ^ data[i]];
    return crc;
}

// A match is only a candidate for a frame start, since the same values can occur inside a payload;
// the CRC decides.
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
    // The block can start uninitialised because every byte is written: 0 to 2 just below, 3 to 24
    // by the packing loop and 25 by the CRC.
    QByteArray frame(CrsfProtocol::RcChannelsFrameSize, Qt::Uninitialized);
    auto *out = reinterpret_cast<uint8_t *>(frame.data());
    out[0] = CrsfProtocol::SyncByte;
    // The length byte counts what follows it: type, 22 channel bytes and CRC.
    out[1] = 24;
    out[2] = CrsfProtocol::RcChannelsPacked;
    // Sixteen 11-bit values as one little-endian bit string: 176 bits, exactly 22 bytes.
    uint32_t bits = 0;
    int bitCount = 0;
    int o = 3;
    for (int k = 0; k < CrsfProtocol::ChannelCount; ++k) {
        // A value wider than 11 bits would spill into the bits of the next channel, so it is
        // limited first.
        const uint32_t value = uint32_t(std::clamp<int32_t>(channels[k], 0, 2047));
        bits |= value << bitCount;
        bitCount += 11;
        // At most 7 bits are left over when the next 11 arrive, so the 32-bit store never holds
        // more than 18. A first channel of 992 (0x3E0) writes 0xE0 and leaves three bits, value 3,
        // for the low end of the next byte.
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

// A payload that would overflow the length byte gives an empty array, not a shortened frame; the
// parameter builders pass that empty result on to their callers.
QByteArray CrsfProtocol::buildFrame(uint8_t type, uint8_t destination, uint8_t origin, const QByteArray &payload)
{
    if (payload.size() > kMaxExtendedPayload)
        return {};
    QByteArray frame;
    frame.reserve(payload.size() + 6);
    frame.append(char(SyncByte));
    // Counts type, destination, origin, payload and CRC, but not sync and itself: a 2-byte payload
    // gives length 6 in a frame of 8 bytes.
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

// The field index takes one payload byte, so a value may have at most 250 bytes; a longer one
// gives an empty frame.
QByteArray CrsfProtocol::buildParameterWrite(uint8_t fieldIndex, const QByteArray &value, uint8_t destination,
                                             uint8_t origin)
{
    QByteArray payload;
    payload.reserve(value.size() + 1);
    payload.append(char(fieldIndex));
    payload.append(value);
    return buildFrame(ParameterWrite, destination, origin, payload);
}

// This overload and the next let a std::array and a plain array share one packing template, so
// both give identical bytes.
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
    // Bytes 7 and 8 are read below. In an extended frame they are the third and fourth payload
    // bytes after destination and origin.
    if (frame.size() < 9)
        return false;
    const auto *f = reinterpret_cast<const uint8_t *>(frame.constData());
    if (f[2] < 0x28)
        return false;
    if (f[3] != 0x00 && f[3] != 0xC8 && f[3] != 0xEC)
        return false;
    return f[7] == 0x2D && f[8] == 0x0A;
}

// A chunk may end in the middle of a frame or hold several. What cannot be judged yet stays in
// m_buffer for the next call.
void CrsfProtocol::processData(const QByteArray &chunk)
{
    m_buffer.append(chunk);
    if (m_cutting)
        return; // the loop below is running further up the stack and will reach these bytes

    // Signals are emitted inside the loop, so a slot may call back into this method; such a call
    // then only appends. A nested loop would cut the same frames again, because handled bytes
    // leave the buffer only at the end.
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
        // Type and CRC alone make 2, so a smaller length cannot belong to a frame. Moving on by
        // one byte lets the sync search go on right behind the false start.
        if (length < 2) {
            ++pos;
            continue;
        }
        // The two extra bytes are sync and length: a length of 24 waits for 26 bytes.
        if (available < length + 2)
            break; // the rest of this frame is still on its way
        // The CRC covers type and payload and sits in the last byte. With length 24 that is 23
        // bytes from p[2], compared with p[25].
        if (crcOf(p + 2, length - 1) != p[length + 1]) {
            ++pos; // not a frame here; a real one may start at the next byte
            continue;
        }
        m_lastType = p[2];
        // The payload is copied out before anything is emitted, because a slot that feeds in more
        // bytes may move m_buffer and leave p dangling.
        reuseFor(m_lastPayload, reinterpret_cast<const char *>(p + 3), length - 2);
        m_frameSeen = true;
        pos += length + 2;
        announce(m_lastType, m_lastPayload);
    }
    // Handled bytes are dropped in one go after the loop. pos then stands at the start of an
    // unfinished frame or of a tail too short to judge.
    m_buffer.remove(0, pos);
    // One unusually large read must not leave its block allocated for the life of the link.
    if (m_buffer.capacity() > kKeptCapacity)
        m_buffer.squeeze();
    m_cutting = false;
}

// data must not point into target, whose block may be released before the copy is made.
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
    // An extended frame is announced twice: first split into destination, origin and the rest,
    // then whole like other frames, with the two address bytes still in front. One with fewer than
    // two payload bytes goes out only whole.
    if (isExtendedType(type) && payload.size() >= 2) {
        reuseFor(m_extendedPayload, payload.constData() + 2, payload.size() - 2);
        emit extendedFrameReceived(type, uint8_t(payload[0]), uint8_t(payload[1]),
                                   m_extendedPayload);
    }
    // payload still holds this frame even if a slot has fed in more bytes, since a nested
    // processData call does not cut frames.
    emit frameReceived(type, payload);
    if (type == LinkStatisticsFrame)
        emit linkStatisticsReceived(parseLinkStatistics(payload));
    if (type == BatterySensorFrame)
        emit batterySensorReceived(parseBatterySensor(payload));
}

// The bytes 0x01 0x2C give 300. An offset outside the array gives 0, which looks the same as a
// real zero, so callers that care check the size first.
int readBigEndianU16(const QByteArray &bytes, int offset)
{
    if (offset < 0 || bytes.size() < qsizetype(offset) + 2)
        return 0;
    return (uint8_t(bytes[offset]) << 8) | uint8_t(bytes[offset + 1]);
}

// A field counts as absent when all its bytes are 0xFF. A range that does not fit the payload
// returns false, the same as a present field, so the size has to be checked separately.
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

// One step is 0.625 microseconds: 1500 gives 620 * 1.6 = 992. Inputs of 880 or less end at 0,
// those of 2160 or more at 2047.
int microsecondsToCrsf(int microseconds)
{
    return roundClamped((double(microseconds) - 880.0) * 8.0 / 5.0, 0.0, 2047.0);
}

// The inverse of microsecondsToCrsf within its range, rounded to whole microseconds: 992 gives
// 1500, 172 gives 987.5 and so 988.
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
    // Maps -1..1 onto 0..2047. The conversion to int drops the fraction, so the centre, 1023.5,
    // becomes 1023.
    const float scaled = (position + 1.0f) * 1023.5f;
    return int(std::clamp(scaled, -1.0e9f, 1.0e9f));
}

int bipolarToCrsf(float position)
{
    // A NaN stick reads as centred rather than at an end.
    const float p = std::isnan(position) ? 0.0f : std::clamp(position, -1.0f, 1.0f);
    const float scaled = p * 819.5f + 992.0f;
    // The limit has to follow the rounding: a position of 1 gives 1811.5, which rounds to 1812 and
    // is brought back to 1811.
    return std::clamp(int(std::round(scaled)), 172, 1811);
}

int unipolarToCrsf(float fraction)
{
    // A NaN fraction reads as 0, the low (idle) end.
    const float f = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
    // 0 gives 172 and 1 gives 1811; one half gives 991.5, which rounds to 992, the centre used by
    // bipolarToCrsf.
    const float scaled = f * 1639.0f + 172.0f;
    return int(std::round(scaled));
}

// ---- Payload decoders and sensor descriptions ----------------------------------------------

namespace {

// The single-byte, 24-bit and 32-bit readers here do not check the offset; their callers test the
// payload size first.
uint8_t u8(const QByteArray &p, int offset)
{
    return uint8_t(p[offset]);
}

int8_t s8(const QByteArray &p, int offset)
{
    return int8_t(uint8_t(p[offset]));
}

// The cast through int16_t brings back the sign: 0xFF38 is 65336 unsigned and becomes -200.
int s16(const QByteArray &p, int offset)
{
    return int16_t(uint16_t(readBigEndianU16(p, offset)));
}

int u24(const QByteArray &p, int offset)
{
    return (u8(p, offset) << 16) | (u8(p, offset + 1) << 8) | u8(p, offset + 2);
}

int s24(const QByteArray &p, int offset)
{
    const int value = u24(p, offset);
    // Bit 23 is the sign, which a plain int does not know about, so 2^24 is subtracted: 0xFFFC18
    // becomes -1000.
    return (value & 0x800000) ? value - 0x1000000 : value;
}

int32_t s32(const QByteArray &p, int offset)
{
    // Put together unsigned so that the top byte can fill the sign bit without overflowing a
    // signed shift.
    const uint32_t value = (uint32_t(u8(p, offset)) << 24) | (uint32_t(u8(p, offset + 1)) << 16)
        | (uint32_t(u8(p, offset + 2)) << 8) | uint32_t(u8(p, offset + 3));
    return int32_t(value);
}

// An RSSI byte in dBm: 0x50 and 0xB0 both mean -80.
int rssiDbm(uint8_t b)
{
    if (b == 0)
        return 0;
    // Bytes below 0x80 are taken as a magnitude and the others as two's complement, so the result
    // lies in -128..0.
    return b >= 0x80 ? int(b) - 256 : -int(b);
}

// Numbers are always written with a full stop, whatever the user's locale.
QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

QString integer(qint64 value)
{
    return QString::number(value);
}

QString withUnit(const QString &number, const char16_t *unit)
{
    return number + QLatin1Char(' ') + QString::fromUtf16(unit);
}

// key + " · " + the translated description.
void add(QList<TelemetryField> &fields, const char *key, const char *description, const QString &value)
{
    const QLatin1String keyText(key);
    // The text is looked up at run time, so callers mark each description with QT_TRANSLATE_NOOP
    // under this same context; without the mark the translation tools would not collect it.
    const QString label = keyText + QStringLiteral(" \u00B7 ")
        + QCoreApplication::translate("CrsfProtocol", description);
    appendTelemetryField(fields, keyText, label, value);
}

constexpr double kRadToDeg = 57.29577951308232;

// Indexed by the power byte of the link statistics, so the order is that of the protocol and must
// not be sorted: index 7 is 250 mW and index 8 is 50 mW.
constexpr int kPowerTableMw[] = {0, 10, 25, 100, 500, 1000, 2000, 250, 50};

void describeGps(QList<TelemetryField> &f, const QByteArray &p)
{
    const GpsFix fix = CrsfProtocol::parseGps(p);
    const QString position = fix.valid
        ? QStringLiteral("%1, %2").arg(fixed(fix.latitude, 6), fixed(fix.longitude, 6))
        : QCoreApplication::translate("CrsfProtocol", "No fix");
    // Only the position depends on a valid fix; the other rows are added either way, so the set of
    // rows stays the same.
    add(f, "GPS", QT_TRANSLATE_NOOP("CrsfProtocol", "Position"), position);
    add(f, "GSpd", QT_TRANSLATE_NOOP("CrsfProtocol", "GPS speed"), withUnit(fixed(fix.groundSpeedKmh, 1), u"km/h"));
    add(f, "Hdg", QT_TRANSLATE_NOOP("CrsfProtocol", "Course"), withUnit(fixed(fix.headingDeg, 0), u"\u00B0"));
    add(f, "GAlt", QT_TRANSLATE_NOOP("CrsfProtocol", "Altitude"), withUnit(integer(fix.altitudeM), u"m"));
    add(f, "Sats", QT_TRANSLATE_NOOP("CrsfProtocol", "Satellites"), integer(fix.satellites));
}

// mode picks the reading of a payload of 8 bytes or more: 2 is a copy of the accelerations, other
// nonzero values are battery data and 0 is the older car-motion layout. A payload of 6 or 7 bytes
// is read as car motion in any mode, and a shorter one adds nothing.
void describeBattery(QList<TelemetryField> &f, const QByteArray &p, int mode)
{
    if (p.size() >= 8 && mode != 0) {
        if (mode == 2) {
            // Absent fields are left out, or their 0xFF bytes would show as a reading, here -0.1
            // g.
            if (!isFieldAbsent(p, 0, 2))
                add(f, "RxBt", QT_TRANSLATE_NOOP("CrsfProtocol", "Longitudinal G (radio copy)"),
                    withUnit(fixed(s16(p, 0) / 10.0, 1), u"g"));
            if (!isFieldAbsent(p, 2, 2))
                add(f, "Curr", QT_TRANSLATE_NOOP("CrsfProtocol", "Lateral G (radio copy)"),
                    withUnit(fixed(s16(p, 2) / 10.0, 1), u"g"));
            // This field is 24 bits wide and counts thousandths, where the two before it count
            // tenths: 1000 shows as 1.00 g.
            if (!isFieldAbsent(p, 4, 3))
                add(f, "Capa", QT_TRANSLATE_NOOP("CrsfProtocol", "Vertical G (radio copy)"),
                    withUnit(fixed(s24(p, 4) / 1000.0, 2), u"g"));
        } else {
            if (!isFieldAbsent(p, 0, 2))
                add(f, "RxBt", QT_TRANSLATE_NOOP("CrsfProtocol", "Battery voltage"),
                    withUnit(fixed(readBigEndianU16(p, 0) / 10.0, 1), u"V"));
            if (!isFieldAbsent(p, 2, 2))
                add(f, "Curr", QT_TRANSLATE_NOOP("CrsfProtocol", "Current"),
                    withUnit(fixed(readBigEndianU16(p, 2) / 10.0, 1), u"A"));
            if (!isFieldAbsent(p, 4, 3))
                add(f, "Capa", QT_TRANSLATE_NOOP("CrsfProtocol", "Used capacity"), withUnit(integer(u24(p, 4)), u"mAh"));
        }
        if (!isFieldAbsent(p, 7, 1))
            add(f, "Bat%", QT_TRANSLATE_NOOP("CrsfProtocol", "Battery"), withUnit(integer(u8(p, 7)), u"%"));
        return;
    }
    if (p.size() >= 6) {
        // Older receivers send car motion in the battery frame.
        add(f, "latA", QT_TRANSLATE_NOOP("CrsfProtocol", "Lateral accel"), withUnit(fixed(s16(p, 0) / 100.0, 2), u"m/s\u00B2"));
        add(f, "yawR", QT_TRANSLATE_NOOP("CrsfProtocol", "Yaw rate"), withUnit(fixed(s16(p, 2) / 100.0, 2), u"rad/s"));
        add(f, "jerk", QT_TRANSLATE_NOOP("CrsfProtocol", "Lateral jerk"), withUnit(fixed(s16(p, 4) / 10.0, 1), u"m/s\u00B3"));
        // The current needs byte 7, so a 6 or 7 byte payload has no such row; a byte of 25 shows
        // as 2.5 A.
        if (p.size() >= 8)
            add(f, "Curr", QT_TRANSLATE_NOOP("CrsfProtocol", "Current"), withUnit(fixed(u8(p, 7) / 10.0, 1), u"A"));
    }
}

void describeLinkStatistics(QList<TelemetryField> &f, const QByteArray &p)
{
    const LinkStatistics s = CrsfProtocol::parseLinkStatistics(p);
    const int powerMw = CrsfProtocol::txPowerMilliwatts(s.txPower);
    add(f, "1RSS", QT_TRANSLATE_NOOP("CrsfProtocol", "Up RSSI ant1"), withUnit(integer(s.uplinkRssi1), u"dBm"));
    add(f, "2RSS", QT_TRANSLATE_NOOP("CrsfProtocol", "Up RSSI ant2"), withUnit(integer(s.uplinkRssi2), u"dBm"));
    add(f, "RQly", QT_TRANSLATE_NOOP("CrsfProtocol", "Up link quality"), withUnit(integer(s.linkQuality), u"%"));
    add(f, "RSNR", QT_TRANSLATE_NOOP("CrsfProtocol", "Up SNR"), withUnit(integer(s.snr), u"dB"));
    add(f, "ANT", QT_TRANSLATE_NOOP("CrsfProtocol", "Active antenna"), integer(s.antenna));
    add(f, "RFMD", QT_TRANSLATE_NOOP("CrsfProtocol", "RF mode"), integer(s.rfMode));
    // A power index outside the table has no known milliwatts and is shown as the bare index,
    // without a unit.
    add(f, "TPWR", QT_TRANSLATE_NOOP("CrsfProtocol", "TX power"),
        powerMw >= 0 ? withUnit(integer(powerMw), u"mW") : integer(s.txPower));
    add(f, "TRSS", QT_TRANSLATE_NOOP("CrsfProtocol", "Down RSSI"), withUnit(integer(s.downlinkRssi), u"dBm"));
    add(f, "TQly", QT_TRANSLATE_NOOP("CrsfProtocol", "Down link quality"), withUnit(integer(s.downlinkLinkQuality), u"%"));
    add(f, "TSNR", QT_TRANSLATE_NOOP("CrsfProtocol", "Down SNR"), withUnit(integer(s.downlinkSnr), u"dB"));
}

void describeAttitude(QList<TelemetryField> &f, const QByteArray &p)
{
    // Angles arrive in ten-thousandths of a radian: 15708 is 1.5708 rad and shows as 90.0 degrees.
    add(f, "Ptch", QT_TRANSLATE_NOOP("CrsfProtocol", "Pitch"), withUnit(fixed(s16(p, 0) / 10000.0 * kRadToDeg, 1), u"\u00B0"));
    add(f, "Roll", QT_TRANSLATE_NOOP("CrsfProtocol", "Roll"), withUnit(fixed(s16(p, 2) / 10000.0 * kRadToDeg, 1), u"\u00B0"));
    add(f, "Yaw", QT_TRANSLATE_NOOP("CrsfProtocol", "Yaw"), withUnit(fixed(s16(p, 4) / 10000.0 * kRadToDeg, 1), u"\u00B0"));
}

// Takes the parsed frame, not the payload, so that both motion layouts share these rows.
void describeAccelerations(QList<TelemetryField> &f, const CarMotionFrame &m)
{
    add(f, "GLon", QT_TRANSLATE_NOOP("CrsfProtocol", "Longitudinal G"), withUnit(fixed(m.lonG, 2), u"g"));
    add(f, "GLat", QT_TRANSLATE_NOOP("CrsfProtocol", "Lateral G"), withUnit(fixed(m.latG, 2), u"g"));
    add(f, "GVrt", QT_TRANSLATE_NOOP("CrsfProtocol", "Vertical G"), withUnit(fixed(m.vertG, 2), u"g"));
}

void describeCompactMotion(QList<TelemetryField> &f, const QByteArray &p)
{
    const CarMotionFrame m = CrsfProtocol::parseMotionCompact(p);
    describeAccelerations(f, m);
    add(f, "Ptch", QT_TRANSLATE_NOOP("CrsfProtocol", "Pitch"), withUnit(fixed(m.pitchDeg, 1), u"\u00B0"));
    add(f, "Roll", QT_TRANSLATE_NOOP("CrsfProtocol", "Roll"), withUnit(fixed(m.rollDeg, 1), u"\u00B0"));
    add(f, "YawR", QT_TRANSLATE_NOOP("CrsfProtocol", "Yaw rate"), withUnit(fixed(m.yawRateDps, 0), u"\u00B0/s"));
    add(f, "Bump", QT_TRANSLATE_NOOP("CrsfProtocol", "Bump"), withUnit(fixed(m.bumpG, 2), u"g"));
}

} // namespace

LinkStatistics CrsfProtocol::parseLinkStatistics(const QByteArray &payload)
{
    LinkStatistics s;
    // announce does not check the size, so a short frame still reaches linkStatisticsReceived,
    // carrying these defaults.
    if (payload.size() < 10)
        return s;
    s.uplinkRssi1 = rssiDbm(u8(payload, 0));
    s.uplinkRssi2 = rssiDbm(u8(payload, 1));
    s.linkQuality = u8(payload, 2);
    s.snr = s8(payload, 3);
    s.antenna = u8(payload, 4);
    s.rfMode = u8(payload, 5);
    s.txPower = u8(payload, 6);
    s.downlinkRssi = rssiDbm(u8(payload, 7));
    s.downlinkLinkQuality = u8(payload, 8);
    s.downlinkSnr = s8(payload, 9);
    return s;
}

GpsFix CrsfProtocol::parseGps(const QByteArray &payload)
{
    GpsFix fix;
    if (payload.size() < 15)
        return fix;
    fix.latitude = s32(payload, 0) / 10000000.0;
    fix.longitude = s32(payload, 4) / 10000000.0;
    fix.groundSpeedKmh = float(readBigEndianU16(payload, 8)) / 10.0f;
    // Read unsigned because a course in hundredths of a degree goes past the signed 16-bit limit:
    // 35999 is 359.99.
    fix.headingDeg = float(readBigEndianU16(payload, 10)) / 100.0f;
    // The raw value is shifted up by 1000 m so that heights below sea level fit an unsigned field:
    // 1250 means 250 m and 900 means -100 m.
    fix.altitudeM = readBigEndianU16(payload, 12) - 1000;
    fix.satellites = u8(payload, 14);
    // Latitude and longitude both exactly 0 count as no fix; a single zero, on the equator or the
    // prime meridian, is still valid.
    fix.valid = (fix.latitude != 0.0 || fix.longitude != 0.0) && std::abs(fix.latitude) <= 90.0
        && std::abs(fix.longitude) <= 180.0;
    return fix;
}

// Reads the battery layout whatever the mode given to describeTelemetry, and a payload under 8
// bytes returns the defaults.
BatterySensor CrsfProtocol::parseBatterySensor(const QByteArray &payload)
{
    BatterySensor battery;
    if (payload.size() < 8)
        return battery;
    battery.voltageV = float(readBigEndianU16(payload, 0)) / 10.0f;
    battery.currentA = float(readBigEndianU16(payload, 2)) / 10.0f;
    battery.capacityMah = u24(payload, 4);
    battery.remainingPercent = u8(payload, 7);
    return battery;
}

CarMotionFrame CrsfProtocol::parseMotion(const QByteArray &payload)
{
    CarMotionFrame m;
    if (payload.size() < 7)
        return m;
    m.valid = true;
    m.sequence = u8(payload, 0);
    // Signed thousandths of a g in 16 bits, so 1500 is 1.5 g. This layout has no angles, and
    // hasAttitude stays false.
    m.lonG = float(s16(payload, 1)) / 1000.0f;
    m.latG = float(s16(payload, 3)) / 1000.0f;
    m.vertG = float(s16(payload, 5)) / 1000.0f;
    return m;
}

CarMotionFrame CrsfProtocol::parseMotionCompact(const QByteArray &payload)
{
    CarMotionFrame m;
    if (payload.size() < 8)
        return m;
    m.valid = true;
    m.sequence = u8(payload, 0);
    // One signed byte in steps of 0.02 g covers -2.56 to 2.54 g; 0xCE is -50 and gives -1 g.
    m.lonG = float(s8(payload, 1)) * 0.02f;
    m.latG = float(s8(payload, 2)) * 0.02f;
    m.vertG = float(s8(payload, 3)) * 0.02f;
    m.hasAttitude = true;
    m.rollDeg = float(s8(payload, 4)) * 0.5f;
    m.pitchDeg = float(s8(payload, 5)) * 0.5f;
    // The coarse step of 4 degrees per second stretches one byte to -512..508.
    m.yawRateDps = float(s8(payload, 6)) * 4.0f;
    // The bump is read unsigned, so it is never negative and reaches 5.1 g.
    m.bumpG = float(u8(payload, 7)) * 0.02f;
    return m;
}

// Returns -1 for an index outside the table; 0 cannot serve for that, being the real entry at
// index 0.
int CrsfProtocol::txPowerMilliwatts(int index)
{
    if (index < 0 || index >= int(std::size(kPowerTableMw)))
        return -1;
    return kPowerTableMw[index];
}

QList<TelemetryField> CrsfProtocol::describeTelemetry(uint8_t frameType, const QByteArray &payload,
                                                      int batteryFrameMode)
{
    QList<TelemetryField> fields;
    // Sizes are checked here because the helpers rely on them; the battery helper is called
    // unchecked, as it picks its layout by size. An unlisted type or a short payload gives an
    // empty list.
    switch (frameType) {
    case Gps:
        if (payload.size() >= 15)
            describeGps(fields, payload);
        break;
    case BatterySensorFrame:
        describeBattery(fields, payload, batteryFrameMode);
        break;
    case LinkStatisticsFrame:
        if (payload.size() >= 10)
            describeLinkStatistics(fields, payload);
        break;
    case Attitude:
        if (payload.size() >= 6)
            describeAttitude(fields, payload);
        break;
    case CarMotion:
        if (payload.size() >= 7)
            describeAccelerations(fields, parseMotion(payload));
        break;
    case CarMotionCompact:
        if (payload.size() >= 8)
            describeCompactMotion(fields, payload);
        break;
    default:
        break;
    }
    return fields;
}

} // namespace rigvane
