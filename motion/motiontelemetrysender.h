#pragma once

#include "core/motionsamplesink.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <array>
#include <functional>

class QTimer;
class QUdpSocket;

namespace rigvane {

// Streams the car's motion and the driver's controls to motion-platform software as UDP
// datagrams of 66 little-endian floats (the rally-game layout such software reads on 20777),
// smoothing the telemetry so the rig moves steadily and settles at rest when the car goes quiet.
class MotionTelemetrySender : public QObject, public MotionSampleSink
{
    Q_OBJECT

public:
    // What the driver is doing right now; filled by the owner's controls provider.
    struct Controls
    {
        float steer = 0.0f;    // -1..1
        float throttle = 0.0f; // 0..1
        float brake = 0.0f;    // 0..1
        float clutch = 0.0f;   // 0..1
        qint32 gear = 0;       // -1 reverse, 0 neutral, 1..7
    };

    // The filtered state, for the preview window.
    struct PreviewSnapshot
    {
        float lonG = 0.0f;
        float latG = 0.0f;
        float vertG = 0.0f;
        float heaveVelocity = 0.0f; // m/s
        float pitchDeg = 0.0f;
        float rollDeg = 0.0f;
        float yawDeg = 0.0f;
        bool gFresh = false;
        bool attitudeFresh = false;
    };

    // One datagram's worth of floats; index i goes to byte offset 4 * i.
    struct Packet
    {
        static constexpr int FloatCount = 66;
        static constexpr int ByteSize = FloatCount * 4;

        enum Index {
            TotalTime = 0,
            LapTime = 1,
            VerticalVelocity = 9,
            RollVectorX = 11,
            RollVectorY = 12,
            RollVectorZ = 13,
            PitchVectorX = 14,
            PitchVectorY = 15,
            PitchVectorZ = 16,
            Throttle = 29,
            Steer = 30,
            Brake = 31,
            Clutch = 32,
            Gear = 33,
            LateralG = 34,
            LongitudinalG = 35,
            EngineRate = 37,
            MaxEngineRate = 63,
            IdleEngineRate = 64,
            GearCount = 65,
        };

        std::array<float, FloatCount> values{};

        // The 264 bytes on the wire, every float in little-endian order.
        QByteArray toDatagram() const;
    };

    // A monotonic time source in milliseconds; tests pass one they step themselves.
    using Clock = std::function<qint64()>;

    explicit MotionTelemetrySender(QObject *parent = nullptr);
    MotionTelemetrySender(Clock clock, QObject *parent);
    ~MotionTelemetrySender() override;

    void setEnabled(bool on);
    void setTarget(const QString &host, quint16 port);

    bool isEnabled() const { return m_enabled; }
    QString host() const { return m_host; }
    quint16 port() const { return m_port; }
    qint64 packetsSent() const { return m_packetsSent; }
    // Where datagrams actually go: the host when it is an address literal, else 127.0.0.1.
    QHostAddress targetAddress() const { return m_targetAddress; }

    // Milliseconds since the last acceleration update, -1 before the first one.
    qint64 telemetryAgeMs() const;

    // The preview keeps the filters running while output is off.
    void acquirePreview();
    void releasePreview();
    PreviewSnapshot previewSnapshot() const;

    void updateGForces(float lonG, float latG, float vertG) override;
    void updateAttitude(float pitchDeg, float rollDeg, float yawDeg) override;
    void updateMotionAttitude(float pitchDeg, float rollDeg, float yawRateDegPerSec) override;
    void setYawRate(float radPerSec) override;

    // The datagram the next tick would send from the current filtered state; calls the
    // controls provider once when one is set.
    Packet buildPacket() const;

    // Assigned once by the owner after construction; empty means no controls are sent.
    std::function<Controls()> controlsProvider;

Q_SIGNALS:
    void enabledChanged(bool on);

public Q_SLOTS:
    // One tick: advance the filters and, while output is on, send one datagram.
    void sendPacket();

private:
    qint64 now() const { return m_clock(); }
    void applyRunRule();
    void loadSettings();
    void saveSettings() const;
    void parseTarget();

    Clock m_clock;
    QUdpSocket *m_socket = nullptr;
    QTimer *m_tickTimer = nullptr;
    // Each clock is the time it was last restarted at, read from m_clock.
    qint64 m_sinceEnableStart = 0;
    qint64 m_gStart = 0;
    qint64 m_tickStart = 0;
    bool m_gReceived = false;
    bool m_enabled = false;
    QString m_host;
    quint16 m_port = 0;
    QHostAddress m_targetAddress;
    float m_rawLon = 0.0f;
    float m_rawLat = 0.0f;
    float m_rawVert = 0.0f;
    float m_lon = 0.0f;
    float m_lat = 0.0f;
    float m_vert = 0.0f;
    float m_heaveVelocity = 0.0f;
    qint64 m_attitudeStart = 0;
    bool m_attitudeValid = false;
    bool m_absoluteYaw = false;
    float m_lastYawDeg = 0.0f;
    float m_targetPitch = 0.0f;
    float m_targetRoll = 0.0f;
    float m_targetYaw = 0.0f;
    float m_pitch = 0.0f;
    float m_roll = 0.0f;
    float m_yaw = 0.0f;
    float m_yawRate = 0.0f;
    float m_smoothedYawRate = 0.0f;
    qint64 m_packetsSent = 0;
    qint32 m_previewHolds = 0;
};

} // namespace rigvane
