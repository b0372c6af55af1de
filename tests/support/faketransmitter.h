#pragma once

#include "scriptedpeer.h"

#include <array>

namespace cadreltest {

// A scripted transmitter: cuts the CRSF frames the application writes out of the stream
// (RC channels frames decoded into their sixteen values), answers the text commands between
// them from the reply table, and sends telemetry frames and text lines when the test asks.
// Its CRSF code is its own, so a fault in the application's codec cannot hide itself here.
class FakeTransmitter : public ScriptedPeer
{
    Q_OBJECT

public:
    using Channels = std::array<int, 16>;

    struct RcFrame
    {
        qint64 atMs = 0;
        Channels channels {};
    };
    struct Frame
    {
        qint64 atMs = 0;
        quint8 address = 0;
        quint8 type = 0;
        QByteArray payload;   // the bytes between the type and the CRC
    };

    explicit FakeTransmitter(QObject *parent = nullptr);

    // Every valid frame in arrival order, RC channels frames included.
    QVector<Frame> frames() const { return m_frames; }
    QVector<RcFrame> rcFrames() const { return m_rcFrames; }
    int badFrameCount() const { return int(events(EventKind::BadFrameIn).size()); }
    void clearEvents() override;

    bool waitForRcFrames(int count, int timeoutMs = 2000);
    bool waitForFrame(quint8 type, int timeoutMs = 2000);

    // Sends one well-formed frame, as the transmitter relays telemetry.
    bool injectFrame(quint8 type, const QByteArray &payload, quint8 address = 0xC8);

    // CRC-8/DVB-S2 (polynomial 0xD5, initial 0, no reflection, no final XOR).
    static quint8 crc8(const QByteArray &bytes);
    // address, length, type, payload, CRC over type and payload.
    static QByteArray buildFrame(quint8 address, quint8 type, const QByteArray &payload);
    // The 26-byte RC channels frame (values clamped to 0..2047).
    static QByteArray buildRcChannelsFrame(const Channels &channels);
    // Decodes a whole 26-byte RC channels frame; false when it is not one or its CRC is wrong.
    static bool decodeRcChannelsFrame(const QByteArray &frame, Channels *channels);

Q_SIGNALS:
    void frameReceived(quint8 type, const QByteArray &payload);

protected:
    qsizetype takeFrame(const QByteArray &buffer, qsizetype from) override;

private:
    QVector<Frame> m_frames;
    QVector<RcFrame> m_rcFrames;
};

} // namespace cadreltest
