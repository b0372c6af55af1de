#pragma once

#include "core/batterysensor.h"
#include "core/carmotionframe.h"
#include "core/gpsfix.h"
#include "core/linkstatistics.h"
#include "core/telemetryfield.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <array>
#include <cstdint>

namespace rigvane {

// The CRSF codec of the transmitter link: frame builders, the stream parser that cuts frames out
// of the port's bytes (text replies may be mixed in), the payload decoders and the sensor texts.
class CrsfProtocol : public QObject
{
    Q_OBJECT

public:
    static constexpr uint8_t SyncByte = 0xC8;
    static constexpr int ChannelCount = 16;
    static constexpr int RcChannelsFrameSize = 26;
    // A length byte of 255 makes the longest frame the parser may have to wait for.
    static constexpr int MaxFrameSize = 257;

    enum FrameType : uint8_t {
        Gps = 0x02,
        BatterySensorFrame = 0x08,
        LinkStatisticsFrame = 0x14,
        RcChannelsPacked = 0x16,
        Attitude = 0x1E,
        CarMotion = 0x23,
        CarMotionCompact = 0x24,
        DevicePing = 0x28,
        DeviceInfo = 0x29,
        ParameterSettingsEntry = 0x2B,
        ParameterRead = 0x2C,
        ParameterWrite = 0x2D,
        ElrsStatus = 0x2E,
        WrappedCarMotion = 0x50,
        WrappedCarMotionCompact = 0x51,
    };

    explicit CrsfProtocol(QObject *parent = nullptr);

    // Builders. Extended frames carry destination and origin before the payload.
    // A payload too long for the one-byte length field gives an empty array: such a frame
    // could not be told apart from the bytes that follow it on the wire.
    static QByteArray buildFrame(uint8_t type, uint8_t destination, uint8_t origin, const QByteArray &payload);
    static QByteArray buildDevicePing(uint8_t destination, uint8_t origin);
    static QByteArray buildParameterRead(uint8_t fieldIndex, uint8_t chunkIndex, uint8_t destination,
                                         uint8_t origin);
    static QByteArray buildParameterWrite(uint8_t fieldIndex, const QByteArray &value, uint8_t destination,
                                          uint8_t origin);
    // The 26-byte RC channels frame; each value is clamped to 0..2047 first.
    static QByteArray buildRcChannelsFrame(const std::array<int32_t, ChannelCount> &channels);
    static QByteArray buildRcChannelsFrame(const int32_t (&channels)[ChannelCount]);

    // CRC-8/DVB-S2 (polynomial 0xD5, no reflection, initial value and final XOR 0).
    static uint8_t crc8(const char *data, qsizetype size);
    static uint8_t crc8(const QByteArray &bytes);

    // True for a frame that an ELRS receiver older than 3.2.1 would take for "set model ID".
    static bool isUnsafeForOldReceiver(const QByteArray &frame);

    // Payload decoders: they keep no state and never fail; a short payload gives zeros.
    static LinkStatistics parseLinkStatistics(const QByteArray &payload);
    static GpsFix parseGps(const QByteArray &payload);
    static BatterySensor parseBatterySensor(const QByteArray &payload);
    static CarMotionFrame parseMotion(const QByteArray &payload);
    static CarMotionFrame parseMotionCompact(const QByteArray &payload);
    // Transmit power of a link-statistics power index in mW, -1 outside the table.
    static int txPowerMilliwatts(int index);
    // The labelled, formatted sensor values of one telemetry payload (empty when none apply).
    // batteryFrameMode tells what the receiver puts into the 0x08 frame: 0 car motion,
    // 1 the standard battery layout, 2 the car's G values.
    static QList<TelemetryField> describeTelemetry(uint8_t frameType, const QByteArray &payload,
                                                   int batteryFrameMode);

    // Appends a chunk from the port and announces every complete frame in it.
    void processData(const QByteArray &chunk);
    // A frame another parser cut out of the stream (type and payload, as frameReceived gives
    // them): announced here exactly as if this parser had cut it.
    void deliver(uint8_t type, const QByteArray &payload) { announce(type, payload); }
    // Bytes waiting for the rest of a frame; never more than MaxFrameSize - 1 between calls.
    int bufferedByteCount() const { return int(m_buffer.size()); }

Q_SIGNALS:
    void frameReceived(uint8_t frameType, const QByteArray &payload);
    void linkStatisticsReceived(const rigvane::LinkStatistics &stats);
    void batterySensorReceived(const rigvane::BatterySensor &battery);
    void extendedFrameReceived(uint8_t type, uint8_t dest, uint8_t origin, const QByteArray &payload);

private:
    void announce(uint8_t type, const QByteArray &payload);
    // Copies a payload into target, reusing target's block unless a receiver still holds it.
    static void reuseFor(QByteArray &target, const char *data, qsizetype size);

    QByteArray m_buffer;
    QByteArray m_lastPayload;
    QByteArray m_extendedPayload;
    uint8_t m_lastType = 0;
    bool m_frameSeen = false;
    bool m_cutting = false; // guards against a slot feeding bytes back in while frames are cut
};

// The unsigned big-endian 16-bit value at offset, or 0 when the bytes are not there.
int readBigEndianU16(const QByteArray &bytes, int offset);
// True when start..start+count-1 lie in the payload and every one of those bytes is 0xFF.
bool isFieldAbsent(const QByteArray &payload, int start, int count);

// Channel values, pulse widths and normalised stick positions.
int microsecondsToCrsf(int microseconds);
int crsfToMicroseconds(int value);
int fullRangeToCrsf(float position);
int bipolarToCrsf(float position);
int unipolarToCrsf(float fraction);

} // namespace rigvane
