/*
 * Turns motion samples that arrive at irregular times into a steady stream of datagrams. The
 * update methods only store targets and their arrival time; a 16 ms timer calls sendPacket(),
 * which eases the filtered values towards those targets and, while output is on, sends what
 * buildPacket() makes of them. The timer runs while output is enabled or a preview holds it, a
 * rule kept in applyRunRule(). The on/off state, host and port are stored with QSettings and read
 * back in the constructor.
 */
#include "motiontelemetrysender.h"

#include "cadrelui/store/settingssync.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace rigvane {

namespace {

const QString kGroup = QStringLiteral("motionTelemetry");
const QString kEnabledKey = QStringLiteral("enabled");
const QString kHostKey = QStringLiteral("host");
const QString kPortKey = QStringLiteral("port");
const QString kDefaultHost = QStringLiteral("127.0.0.1");
constexpr quint16 kDefaultPort = 20777;

constexpr int kTickMs = 16;
constexpr qint64 kGStaleMs = 300;
constexpr qint64 kAttitudeStaleMs = 1000;
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kGravity = 9.80665f;
// The smoothing factors are the share of the remaining gap closed per tick, not per second. With
// 0.25 a gap of 1 shrinks to 0.75, then 0.5625, so changing kTickMs also changes how fast the rig
// responds.
constexpr float kAccelSmoothing = 0.25f;
constexpr float kAngleSmoothing = 0.08f;
constexpr float kYawRateSmoothing = 0.25f;
// Applied once per tick. Under a constant 0.1 g at 16 ms ticks the heave velocity levels off near
// 0.1 * 9.80665 * 0.016 / 0.03 = 0.52 m/s instead of growing without end.
constexpr float kHeaveLeak = 0.97f;
constexpr float kIdleRpm = 100.0f;
// Idle plus span must equal kMaxRpm, so that full throttle reads as the maximum rate.
constexpr float kRpmSpan = 700.0f;
constexpr float kMaxRpm = 800.0f;
constexpr float kGearCount = 6.0f;
constexpr float kReverseGear = 10.0f;

bool allFinite(float a, float b, float c)
{
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c);
}

MotionTelemetrySender::Clock steadyClock()
{
    // Captured by value: copies of the returned function keep the same starting point and so agree
    // on the time.
    QElapsedTimer timer;
    timer.start();
    return [timer] { return timer.elapsed(); };
}

} // namespace

static_assert(sizeof(float) == 4 && MotionTelemetrySender::Packet::ByteSize == 264,
              "the datagram is 66 four-byte floats");

QByteArray MotionTelemetrySender::Packet::toDatagram() const
{
    // Left uninitialized because the loop writes all 66 * 4 bytes.
    QByteArray bytes(ByteSize, Qt::Uninitialized);
    uchar *out = reinterpret_cast<uchar *>(bytes.data());
    for (int i = 0; i < FloatCount; ++i) {
        quint32 bits;
        std::memcpy(&bits, &values[size_t(i)], sizeof bits);
        qToLittleEndian(bits, out + 4 * i);
    }
    return bytes;
}

MotionTelemetrySender::MotionTelemetrySender(QObject *parent)
    : MotionTelemetrySender(steadyClock(), parent)
{
}

// An empty clock is replaced by the steady one, so now() can be called from the first line of the
// body on.
MotionTelemetrySender::MotionTelemetrySender(Clock clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock ? std::move(clock) : steadyClock())
    , m_socket(new QUdpSocket(this))
    , m_tickTimer(new QTimer(this))
{
    const qint64 t = now();
    m_sinceEnableStart = t;
    m_gStart = t;
    m_tickStart = t;
    m_attitudeStart = t;

    m_tickTimer->setInterval(kTickMs);
    m_tickTimer->setTimerType(Qt::PreciseTimer);
    connect(m_tickTimer, &QTimer::timeout, this, &MotionTelemetrySender::sendPacket);

    m_port = kDefaultPort;
    // Must come before applyRunRule(), which acts on m_enabled. A stored "enabled" therefore
    // starts sending right away, without enabledChanged being emitted.
    loadSettings();
    if (m_enabled)
        m_sinceEnableStart = now();
    applyRunRule();
}

MotionTelemetrySender::~MotionTelemetrySender() = default;

void MotionTelemetrySender::setEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    if (on) {
        // The time fields in the packet count from here, so each switch-on starts them at zero
        // again.
        m_sinceEnableStart = now();
        m_packetsSent = 0;
    }
    applyRunRule();
    saveSettings();
    // Emitted last, so listeners see the timer and the stored settings already up to date.
    Q_EMIT enabledChanged(on);
}

// The host is kept and saved as given even when parseTarget() cannot use it; m_targetAddress then
// holds the fallback. The next tick already sends to the new target.
void MotionTelemetrySender::setTarget(const QString &host, quint16 port)
{
    m_host = host;
    m_port = port;
    parseTarget();
    saveSettings();
}

qint64 MotionTelemetrySender::telemetryAgeMs() const
{
    return m_gReceived ? now() - m_gStart : -1;
}

void MotionTelemetrySender::acquirePreview()
{
    // Holds are counted, so several previews can overlap and the filters stop only after the last
    // release. A surplus release leaves the count at 0.
    ++m_previewHolds;
    applyRunRule();
}

void MotionTelemetrySender::releasePreview()
{
    if (m_previewHolds > 0)
        --m_previewHolds;
    applyRunRule();
}

MotionTelemetrySender::PreviewSnapshot MotionTelemetrySender::previewSnapshot() const
{
    const qint64 t = now();
    PreviewSnapshot s;
    s.lonG = m_lon;
    s.latG = m_lat;
    s.vertG = m_vert;
    s.heaveVelocity = m_heaveVelocity;
    s.pitchDeg = m_pitch * kRadToDeg;
    s.rollDeg = m_roll * kRadToDeg;
    s.yawDeg = m_yaw * kRadToDeg;
    // A sample exactly 300 ms old still counts as fresh, matching the test in sendPacket().
    s.gFresh = m_gReceived && t - m_gStart <= kGStaleMs;
    s.attitudeFresh = m_attitudeValid && t - m_attitudeStart <= kAttitudeStaleMs;
    return s;
}

// A value that is not a number would stay in the filters for good and reach the rig, so a
// sample that carries one is dropped whole.
void MotionTelemetrySender::updateGForces(float lonG, float latG, float vertG)
{
    if (!allFinite(lonG, latG, vertG))
        return;
    m_rawLon = lonG;
    m_rawLat = latG;
    m_rawVert = vertG;
    m_gReceived = true;
    m_gStart = now();
}

// Pitch and roll are taken as they are, but yaw is followed by its changes. If the first heading
// is 90 while the output points at 0, the target stays 0; a following 95 moves it to +5 degrees.
void MotionTelemetrySender::updateAttitude(float pitchDeg, float rollDeg, float yawDeg)
{
    if (!allFinite(pitchDeg, rollDeg, yawDeg))
        return;
    m_targetPitch = pitchDeg * kDegToRad;
    m_targetRoll = rollDeg * kDegToRad;
    if (m_absoluteYaw) {
        // The shortest way round, so 179 -> -179 turns by +2 degrees, not -358.
        const float d = std::remainder(yawDeg - m_lastYawDeg, 360.0f);
        m_targetYaw += d * kDegToRad;
    } else {
        // Continue from where the output points now instead of jumping to the heading.
        m_targetYaw = m_yaw;
        m_absoluteYaw = true;
    }
    m_lastYawDeg = yawDeg;
    m_attitudeValid = true;
    m_attitudeStart = now();
}

void MotionTelemetrySender::updateMotionAttitude(float pitchDeg, float rollDeg, float yawRateDegPerSec)
{
    if (!allFinite(pitchDeg, rollDeg, yawRateDegPerSec))
        return;
    m_attitudeValid = true;
    // Switches yaw from following a heading to integrating a rate; the next updateAttitude() call
    // then anchors itself afresh at the current output.
    m_absoluteYaw = false;
    m_targetPitch = pitchDeg * kDegToRad;
    m_targetRoll = rollDeg * kDegToRad;
    m_yawRate = yawRateDegPerSec * kDegToRad;
    m_attitudeStart = now();
}

// Takes radians per second, unlike updateMotionAttitude(), and does not renew the age of the
// attitude. The rate has no effect while an absolute heading is being followed.
void MotionTelemetrySender::setYawRate(float radPerSec)
{
    if (!std::isfinite(radPerSec))
        return;
    m_yawRate = radPerSec;
}

MotionTelemetrySender::Packet MotionTelemetrySender::buildPacket() const
{
    Packet p;
    auto &v = p.values;
    const float seconds = float(now() - m_sinceEnableStart) / 1000.0f;
    v[Packet::TotalTime] = seconds;
    v[Packet::LapTime] = seconds;
    v[Packet::MaxEngineRate] = kMaxRpm;
    v[Packet::IdleEngineRate] = kIdleRpm;
    v[Packet::GearCount] = kGearCount;
    v[Packet::EngineRate] = kIdleRpm;
    v[Packet::LateralG] = m_lat;
    v[Packet::LongitudinalG] = m_lon;
    v[Packet::VerticalVelocity] = m_heaveVelocity;

    const float cosRoll = std::cos(m_roll);
    const float cosPitch = std::cos(m_pitch);
    const float cosYaw = std::cos(m_yaw);
    const float sinYaw = std::sin(m_yaw);
    // With all angles at zero the two vectors are (1, 0, 0) and (0, 0, 1).
    v[Packet::RollVectorX] = cosRoll * cosYaw;
    v[Packet::RollVectorY] = -std::sin(m_roll);
    v[Packet::RollVectorZ] = -sinYaw * cosRoll;
    v[Packet::PitchVectorX] = cosPitch * sinYaw;
    v[Packet::PitchVectorY] = std::sin(m_pitch);
    v[Packet::PitchVectorZ] = cosPitch * cosYaw;

    if (controlsProvider) {
        const Controls c = controlsProvider();
        v[Packet::Throttle] = c.throttle;
        v[Packet::Steer] = c.steer;
        v[Packet::Brake] = c.brake;
        v[Packet::Clutch] = c.clutch;
        v[Packet::Gear] = c.gear < 0 ? kReverseGear : float(c.gear);
        // Half throttle gives 100 + 700 * 0.5 = 450.
        v[Packet::EngineRate] = kIdleRpm + kRpmSpan * c.throttle;
    }
    return p;
}

void MotionTelemetrySender::sendPacket()
{
    const qint64 t = now();
    // Measured rather than assumed to be 16 ms, so that a late tick still turns yaw and heave by
    // the right amount.
    const float dt = float(t - m_tickStart) / 1000.0f;
    m_tickStart = t;

    if (!m_gReceived || t - m_gStart > kGStaleMs) {
        // Silence: let the rig come to rest, and stop turning on a yaw rate nobody confirms.
        m_rawLon = 0.0f;
        m_rawLat = 0.0f;
        m_rawVert = 0.0f;
        m_yawRate = 0.0f;
    }
    if (!m_attitudeValid || t - m_attitudeStart > kAttitudeStaleMs) {
        // Level out, but hold the heading: there is no "rest" direction to turn back to.
        m_targetPitch = 0.0f;
        m_targetRoll = 0.0f;
        m_attitudeValid = false;
        m_absoluteYaw = false;
    }

    // Only the targets were zeroed above; the outputs glide there from their current value, which
    // spares the rig a jolt.
    m_lon += (m_rawLon - m_lon) * kAccelSmoothing;
    m_lat += (m_rawLat - m_lat) * kAccelSmoothing;
    m_vert += (m_rawVert - m_vert) * kAccelSmoothing;

    m_pitch += (m_targetPitch - m_pitch) * kAngleSmoothing;
    m_roll += (m_targetRoll - m_roll) * kAngleSmoothing;

    if (m_absoluteYaw) {
        m_yaw += (m_targetYaw - m_yaw) * kAngleSmoothing;
    } else {
        m_smoothedYawRate += (m_yawRate - m_smoothedYawRate) * kYawRateSmoothing;
        m_yaw += m_smoothedYawRate * dt;
    }

    // Keep the output heading within one turn and move the target with it, so the filter never
    // unwinds a full turn. A long stall can carry the heading more than a turn at once.
    if (m_yaw > kPi) {
        m_yaw -= kTwoPi;
        m_targetYaw -= kTwoPi;
    }
    if (m_yaw < -kPi) {
        m_yaw += kTwoPi;
        m_targetYaw += kTwoPi;
    }
    if (std::fabs(m_yaw) > kPi) {
        const float wrapped = std::remainder(m_yaw, kTwoPi);
        m_targetYaw += wrapped - m_yaw;
        m_yaw = wrapped;
    }

    // A leaky integral of the vertical acceleration in m/s^2.
    m_heaveVelocity = m_vert * kGravity * dt + m_heaveVelocity * kHeaveLeak;

    // The filters have already advanced, so a preview keeps moving with output off.
    if (!m_enabled)
        return;
    const QByteArray datagram = buildPacket().toDatagram();
    // A failed write returns -1 and is not counted; nothing is queued, as the next tick sends
    // newer values.
    if (m_socket->writeDatagram(datagram, m_targetAddress, m_port) > 0)
        ++m_packetsSent;
}

void MotionTelemetrySender::applyRunRule()
{
    if (!m_enabled && m_previewHolds <= 0) {
        m_tickTimer->stop();
        return;
    }
    if (!m_tickTimer->isActive()) {
        // Without this the first step after a pause would cover the whole pause and swing yaw and
        // heave.
        m_tickStart = now();
        m_tickTimer->start();
    }
}

void MotionTelemetrySender::loadSettings()
{
    QSettings settings;
    settings.beginGroup(kGroup);
    m_enabled = settings.value(kEnabledKey, false).toBool();
    m_host = settings.value(kHostKey, kDefaultHost).toString();
    bool ok = false;
    // For example, 70000 would be cut to 4464; it falls back to the default port instead.
    const uint port = settings.value(kPortKey, uint(kDefaultPort)).toUInt(&ok);
    // A stored number that is no port would otherwise be cut to 16 bits and aim at a stranger.
    m_port = ok && port <= 0xFFFF ? quint16(port) : kDefaultPort;
    settings.endGroup();
    parseTarget();
}

void MotionTelemetrySender::saveSettings() const
{
    QSettings settings;
    settings.beginGroup(kGroup);
    settings.setValue(kEnabledKey, m_enabled);
    settings.setValue(kHostKey, m_host);
    settings.setValue(kPortKey, uint(m_port));
    settings.endGroup();
    syncSettings(settings);
}

void MotionTelemetrySender::parseTarget()
{
    // Only address literals are taken; a name is never looked up, it falls back to this PC.
    QHostAddress address;
    if (address.setAddress(m_host))
        m_targetAddress = address;
    else
        m_targetAddress = QHostAddress(QHostAddress::LocalHost);
}

} // namespace rigvane
