#pragma once

#include <QByteArray>
#include <QtEndian>

// Telemetry payloads as the car's receiver sends them, built byte by byte for the tests.
namespace cadreltest {

inline void appendBigEndian16(QByteArray &bytes, int value)
{
    bytes.append(char((quint16(value) >> 8) & 0xFF));
    bytes.append(char(quint16(value) & 0xFF));
}

inline void appendBigEndian32(QByteArray &bytes, qint32 value)
{
    const quint32 v = quint32(value);
    bytes.append(char(v >> 24)).append(char((v >> 16) & 0xFF)).append(char((v >> 8) & 0xFF)).append(char(v & 0xFF));
}

// 0x14: RSSI bytes are minus dBm.
inline QByteArray linkStatisticsPayload(quint8 linkQuality, quint8 rssiMinusDbm = 60)
{
    QByteArray p;
    p.append(char(rssiMinusDbm)).append(char(rssiMinusDbm)).append(char(linkQuality));
    p.append(char(9)).append(char(0)).append(char(4)).append(char(3));
    p.append(char(rssiMinusDbm)).append(char(linkQuality)).append(char(8));
    return p;
}

// 0x02: degrees × 10^7, km/h × 10, degrees × 100, metres + 1000, satellites.
inline QByteArray gpsPayload(double latitude, double longitude, int satellites, int altitudeM = 120)
{
    QByteArray p;
    appendBigEndian32(p, qint32(qRound64(latitude * 1e7)));
    appendBigEndian32(p, qint32(qRound64(longitude * 1e7)));
    appendBigEndian16(p, 123);
    appendBigEndian16(p, 9000);
    appendBigEndian16(p, altitudeM + 1000);
    p.append(char(satellites));
    return p;
}

// 0x1E: radians × 10^4.
inline QByteArray attitudePayload(int pitchRaw, int rollRaw, int yawRaw)
{
    QByteArray p;
    appendBigEndian16(p, pitchRaw);
    appendBigEndian16(p, rollRaw);
    appendBigEndian16(p, yawRaw);
    return p;
}

// 0x23: sequence, then longitudinal, lateral, vertical in milli-g.
inline QByteArray carMotionPayload(int sequence, int lonMilliG, int latMilliG, int vertMilliG)
{
    QByteArray p;
    p.append(char(sequence));
    appendBigEndian16(p, lonMilliG);
    appendBigEndian16(p, latMilliG);
    appendBigEndian16(p, vertMilliG);
    return p;
}

// 0x24: one byte each; accelerations in 0.02 g, roll and pitch in 0.5°, yaw rate in 4 °/s,
// bump in 0.02 g.
inline QByteArray compactMotionPayload(int sequence, int lon, int lat, int vert, int roll, int pitch,
                                       int yawRate, int bump)
{
    QByteArray p;
    for (int v : {sequence, lon, lat, vert, roll, pitch, yawRate, bump})
        p.append(char(v));
    return p;
}

// 0x50 / 0x51: address, origin, then the inner payload.
inline QByteArray wrapped(const QByteArray &inner, quint8 origin = 0xCA, quint8 address = 0xEA)
{
    return QByteArray(1, char(address)) + QByteArray(1, char(origin)) + inner;
}

} // namespace cadreltest
