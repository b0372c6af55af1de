/*
 * Sorts incoming CRSF frames into a sensor table and into GPS, attitude and motion state. A frame
 * enters through onCrsfTelemetryFrame, which announces it, refreshes the table and then calls the
 * handler for its type. Link statistics come in separately and raise the car link; a repeating
 * timer drops it again after silence, which zeroes the shown values and the motion outputs. The
 * table is a hash plus a key list that gives its order, and both must hold the same keys.
 * Discoveries are saved through a delayed single-shot timer, while edits by the user are saved at
 * once.
 */
#include "core/telemetrystate.h"

#include "core/crsfprotocol.h"
#include "core/motionsamplesink.h"
#include "profiles/profile.h"
#include "profiles/profilemanager.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>

namespace rigvane {

namespace {

constexpr uint8_t WrapperOrigin = 0xCA;
constexpr int WrappedMotionMinSize = 9;
constexpr int WrappedCompactMinSize = 10;
constexpr int GpsMinSize = 15;
constexpr int AttitudeMinSize = 6;
constexpr int BatteryMotionMinSize = 6;
constexpr float RadiansToDegrees = 57.29578f;
constexpr float StandardGravity = 9.80665f;

// The cast to qint16 restores the sign of a two's complement value: bytes FF 38 read as 65336 and
// become -200.
float signed16(const QByteArray &payload, int offset)
{
    return float(qint16(quint16(readBigEndianU16(payload, offset))));
}

} // namespace

TelemetryState::TelemetryState(ProfileManager *profiles, MotionSampleSink *motion, QObject *parent)
    : QObject(parent)
    , m_profiles(profiles)
    , m_motion(motion)
{
    // The lambda shares ownership of the timer, so it lives as long as any copy of the clock
    // function does.
    auto monotonic = std::make_shared<QElapsedTimer>();
    monotonic->start();
    m_monotonic = [monotonic] { return monotonic->elapsed(); };
    m_epoch = [] { return QDateTime::currentMSecsSinceEpoch(); };

    m_freshnessTimer = new QTimer(this);
    m_freshnessTimer->setInterval(FreshnessIntervalMs);
    connect(m_freshnessTimer, &QTimer::timeout, this, &TelemetryState::checkTelemetryFreshness);
    m_freshnessTimer->start();

    m_storeTimer = new QTimer(this);
    m_storeTimer->setSingleShot(true);
    m_storeTimer->setInterval(SensorStoreDelayMs);
    connect(m_storeTimer, &QTimer::timeout, this, &TelemetryState::storeTelemetrySensors);
}

TelemetryState::~TelemetryState() = default;

// An empty function leaves the clock in that place as it is. Stamps already taken are not
// converted, so a clock with another origin belongs before the first frame.
void TelemetryState::setClocks(Clock monotonicMs, Clock epochMs)
{
    if (monotonicMs)
        m_monotonic = std::move(monotonicMs);
    if (epochMs)
        m_epoch = std::move(epochMs);
}

void TelemetryState::setBatteryFrameModeProvider(std::function<int()> provider)
{
    m_batteryFrameMode = std::move(provider);
}

int TelemetryState::batteryFrameMode() const
{
    if (m_batteryFrameMode)
        return m_batteryFrameMode();
    const Profile *profile = m_profiles ? m_profiles->constActiveProfile() : nullptr;
    if (!profile || !profile->receiverCaps.isV4OrNewer())
        return 0;
    return 1;
}

qint64 TelemetryState::gpsFixAgeMs() const
{
    if (m_lastValidFixMs < 0)
        return -1;
    return epochNow() - m_lastValidFixMs;
}

int TelemetryState::gpsSearchingSatellites() const
{
    // A frame exactly GpsSearchWindowMs old already counts as too old: at 2999 ms the count is
    // returned, at 3000 ms it is -1.
    if (!m_carLinked || m_lastGpsFrameMs < 0 || epochNow() - m_lastGpsFrameMs >= GpsSearchWindowMs)
        return -1;
    return m_lastGpsSatellites;
}

bool TelemetryState::takeNewCompactData()
{
    const bool was = m_newCompactData;
    m_newCompactData = false;
    return was;
}

// ---- Frame dispatch ---------------------------------------------------------------------------

void TelemetryState::onCrsfTelemetryFrame(uint8_t type, const QByteArray &payload)
{
    // The receiver relays car motion inside a wrapper: address, origin 0xCA, inner payload.
    if (type == CrsfProtocol::WrappedCarMotion || type == CrsfProtocol::WrappedCarMotionCompact) {
        const bool compact = type == CrsfProtocol::WrappedCarMotionCompact;
        const int minSize = compact ? WrappedCompactMinSize : WrappedMotionMinSize;
        // The cast matters where char is signed, since 0xCA would then compare as -54. The inner
        // payload goes through this method again under its plain type, so listeners and the sensor
        // table see the unwrapped frame and not the wrapper. A short payload or another origin is
        // dropped.
        if (payload.size() >= minSize && uint8_t(payload.at(1)) == WrapperOrigin)
            onCrsfTelemetryFrame(compact ? CrsfProtocol::CarMotionCompact : CrsfProtocol::CarMotion,
                                 payload.mid(2));
        return;
    }

    emit crsfFrameReceived(type, payload);

    // Only the battery frame is read by the mode; asking the receiver's settings for every
    // frame would cost each of them a lookup.
    const int mode = type == CrsfProtocol::BatterySensorFrame ? batteryFrameMode() : 0;
    // The same mode serves the table and the switch below, so one battery frame cannot be
    // described as a battery and also handled as motion.
    updateSensors(type, payload, mode);

    switch (type) {
    case CrsfProtocol::Gps:
        if (payload.size() >= GpsMinSize)
            handleGps(payload);
        break;
    case CrsfProtocol::Attitude:
        if (payload.size() >= AttitudeMinSize)
            handleAttitude(payload);
        break;
    case CrsfProtocol::CarMotion:
    case CrsfProtocol::CarMotionCompact:
        handleCarMotion(type, payload);
        break;
    case CrsfProtocol::BatterySensorFrame:
        if (payload.size() >= BatteryMotionMinSize && mode == 0)
            handleBatteryMotion(payload);
        break;
    default:
        break;
    }
}

void TelemetryState::updateSensors(uint8_t type, const QByteArray &payload, int mode)
{
    // A new entry starts with mode -1, so the first frame of a type that is passed mode 0 is
    // described even when its payload is empty. A repeated payload skips only the describing:
    // values and stamps are still written below, which also brings back the values that
    // zeroSensorValues replaced.
    Described &last = m_described[type];
    if (last.mode != mode || last.payload != payload) {
        last.fields = CrsfProtocol::describeTelemetry(type, payload, mode);
        last.payload = payload;
        last.mode = mode;
    }
    // This refers into m_described, so the signals wait until the loop is done: a slot that feeds
    // in another frame could make the hash move its entries.
    const QList<TelemetryField> &fields = last.fields;
    if (fields.isEmpty())
        return;

    // zeroSensorValues needs this length to build an all-zero payload that describes the same
    // sensors.
    m_lengthByType.insert(type, int(payload.size()));
    const qint64 now = epochNow();
    const bool discover = isTelemetryDiscoverEnabled();
    bool added = false;
    for (const TelemetryField &field : fields) {
        // Known sensors are refreshed even with discovery off; the setting only decides whether
        // new keys are added. The user's name is left alone because the frame does not carry one.
        auto it = m_sensors.find(field.key);
        if (it != m_sensors.end()) {
            it->label = field.label;
            it->value = field.value;
            it->updatedMs = now;
        } else if (discover) {
            TelemetryField entry = field;
            entry.updatedMs = now;
            m_sensors.insert(field.key, entry);
            m_sensorOrder.append(field.key);
            added = true;
        }
    }
    if (added) {
        // A burst of new sensors reaches the profile file in one write, a second after the last.
        m_storeProfileId = m_profiles ? m_profiles->activeProfileId() : QString();
        m_storeTimer->start();
        emit telemetrySensorListChanged();
    }
    emit telemetrySensorsUpdated();
}

void TelemetryState::handleGps(const QByteArray &payload)
{
    const GpsFix fix = CrsfProtocol::parseGps(payload);
    const qint64 now = epochNow();
    // Satellites and arrival time are taken from frames without a fix too, so
    // gpsSearchingSatellites has a count to give while the receiver is still searching.
    m_lastGpsSatellites = fix.satellites;
    m_lastGpsFrameMs = now;
    if (fix.valid) {
        m_lastFix = fix;
        m_lastValidFixMs = now;
    }
    // A frame without a valid fix announces the previous fix again, or the default one when none
    // has arrived yet.
    emit gpsUpdated(m_lastFix);
}

void TelemetryState::handleAttitude(const QByteArray &payload)
{
    // The raw values are ten-thousandths of a radian: 15708 is 1.5708 rad, or about 90 degrees.
    const float pitch = signed16(payload, 0) / 10000.0f * RadiansToDegrees;
    const float roll = signed16(payload, 2) / 10000.0f * RadiansToDegrees;
    const float yaw = signed16(payload, 4) / 10000.0f * RadiansToDegrees;

    bool invertPitch = false;
    bool invertRoll = false;
    bool invertYaw = false;
    if (const Profile *profile = m_profiles ? m_profiles->constActiveProfile() : nullptr) {
        invertPitch = profile->helicopterConfig.invertPitch;
        invertRoll = profile->helicopterConfig.invertRoll;
        invertYaw = profile->helicopterConfig.invertYaw;
    }
    // The profile's inversions apply to the helicopter values only. The motion sink and
    // carAttitudeReceived below get the angles as they were sent.
    m_heliPitch = invertPitch ? -pitch : pitch;
    m_heliRoll = invertRoll ? -roll : roll;
    m_heliYaw = invertYaw ? -yaw : yaw;
    m_heliAttitudeValid = true;
    emit heliAttitudeReceived(m_heliPitch, m_heliRoll, m_heliYaw);

    if (m_motion)
        m_motion->updateAttitude(pitch, roll, yaw);
    emit carAttitudeReceived(pitch, roll, yaw);
}

void TelemetryState::handleCarMotion(uint8_t type, const QByteArray &payload)
{
    const CarMotionFrame frame = type == CrsfProtocol::CarMotion ? CrsfProtocol::parseMotion(payload)
                                                                 : CrsfProtocol::parseMotionCompact(payload);
    if (!frame.valid)
        return;

    // Cleared for each valid frame, so a first frame or a restart of the sender reports no gap
    // instead of the previous one.
    m_lastSequenceGap = 0;
    if (m_lastMotionSequence >= 0) {
        // Counts the frames skipped between two sequence numbers that wrap at 256. From 254 to 1
        // the difference is -254, which becomes 2: 255 and 0 were lost. The added 256 is needed
        // because % keeps a negative sign in C++. A repeated number gives 255, which is over the
        // limit and is not counted.
        const int gap = ((int(frame.sequence) - m_lastMotionSequence - 1) % 256 + 256) % 256;
        if (gap < MaxCountedSequenceGap) {
            m_lostMotionFrames += gap;
            m_lastSequenceGap = gap;
        }
    }
    m_lastMotionSequence = frame.sequence;
    m_motionHasAttitude = frame.hasAttitude;

    if (frame.hasAttitude) {
        if (m_motion)
            m_motion->updateMotionAttitude(frame.pitchDeg, frame.rollDeg, frame.yawRateDps);
        m_lastYawRate = frame.yawRateDps;
        m_lastBump = frame.bumpG;
        m_newCompactData = true;
    }
    // Sent after the bookkeeping, so a slot called directly already reads this frame's gap, yaw
    // rate and bump.
    emit carMotionSampled(frame.lonG, frame.latG, frame.vertG);
}

void TelemetryState::handleBatteryMotion(const QByteArray &payload)
{
    // Older receivers put lateral acceleration (0.01 m/s²) and yaw rate (0.01 rad/s) here.
    m_motionHasAttitude = false;
    if (m_motion)
        m_motion->setYawRate(signed16(payload, 2) / 100.0f);
    // The sign is flipped and the unit changed to g: a raw 981 is 9.81 m/s² and gives about -1 g.
    const float latG = -(signed16(payload, 0) / 100.0f) / StandardGravity;
    emit carMotionSampled(0.0f, latG, 0.0f);
}

// ---- Link and watchdog ------------------------------------------------------------------------

void TelemetryState::onLinkStatisticsReceived(const LinkStatistics &stats)
{
    // Statistics are kept and passed on even at quality 0; only the car link depends on the
    // quality.
    m_linkStats = stats;
    m_hasLink = true;
    // Quality 0 means the transmitter hears no receiver: it neither links nor keeps the link.
    if (stats.linkQuality != 0) {
        m_linkHeardMs = monotonicNow();
        m_linkHeard = true;
        if (!m_carLinked) {
            m_carLinked = true;
            emit carLinkChanged(true);
        }
    }
    emit linkStatisticsUpdated(stats);
}

void TelemetryState::checkTelemetryFreshness()
{
    // The check runs every 500 ms, so a lost link is normally noticed between 1.5 and about 2
    // seconds after the last good statistics. A link set through setCarLinked before any such
    // statistics arrived is dropped at the next check.
    if (m_carLinked && (!m_linkHeard || monotonicNow() - m_linkHeardMs > CarLinkTimeoutMs))
        setCarLinked(false);

    const qint64 now = epochNow();
    int stale = 0;
    for (const TelemetryField &field : std::as_const(m_sensors)) {
        // Sensors loaded from a profile have stamp 0 and count as stale until a frame brings them
        // a value.
        if (field.updatedMs == 0 || now - field.updatedMs > SensorStaleMs)
            ++stale;
    }
    // Signals only when the count changes; the starting value -1 matches no count, so the first
    // check after a load announces itself.
    if (stale != m_staleCount) {
        m_staleCount = stale;
        emit telemetrySensorsUpdated();
    }
}

void TelemetryState::setCarLinked(bool linked)
{
    if (linked == m_carLinked)
        return;
    // Set before the signals below, so a slot that asks isCarLinked gets the new state, and a
    // nested call with the same value returns at once.
    m_carLinked = linked;
    if (!linked) {
        // The stamps stay as they are, so the sensors still turn stale by the time of their last
        // real frame.
        zeroSensorValues();
        emit telemetrySensorsUpdated();

        emit carMotionCleared();
        m_motionHasAttitude = false;
        m_lastYawRate = 0.0f;
        m_lastBump = 0.0f;

        if (m_motion) {
            m_motion->updateGForces(0.0f, 0.0f, 0.0f);
            m_motion->updateAttitude(0.0f, 0.0f, 0.0f);
        }
        emit carMotionReceived(0.0f, 0.0f, 0.0f);
        emit carAttitudeReceived(0.0f, 0.0f, 0.0f);
    }
    emit carLinkChanged(linked);
}

void TelemetryState::zeroSensorValues()
{
    // Describing all-zero payloads of the lengths last seen gives each sensor its "nothing" text
    // ("No fix", 0 dBm, 0 %), shown while the values go stale.
    const int mode = batteryFrameMode();
    for (auto it = m_lengthByType.cbegin(); it != m_lengthByType.cend(); ++it) {
        const QList<TelemetryField> fields =
            CrsfProtocol::describeTelemetry(it.key(), QByteArray(it.value(), '\0'), mode);
        for (const TelemetryField &field : fields) {
            // Keys missing from the table are skipped, so losing the link does not bring back a
            // sensor the user removed.
            auto sensor = m_sensors.find(field.key);
            if (sensor != m_sensors.end())
                sensor->value = field.value;
        }
    }
}

// ---- Sensor table -----------------------------------------------------------------------------

QList<TelemetryField> TelemetryState::telemetrySensors() const
{
    QList<TelemetryField> list;
    list.reserve(m_sensorOrder.size());
    // The hash has no order of its own; the key list gives the order of loading and discovery.
    for (const QString &key : m_sensorOrder)
        list.append(m_sensors.value(key));
    return list;
}

bool TelemetryState::findTelemetrySensor(const QString &key, TelemetryField *field) const
{
    const auto it = m_sensors.constFind(key);
    if (it == m_sensors.constEnd())
        return false;
    // A null field turns the call into a plain test for the key.
    if (field)
        *field = it.value();
    return true;
}

bool TelemetryState::isSensorStorePending() const
{
    return m_storeTimer->isActive();
}

void TelemetryState::loadSensors()
{
    // Sensors discovered just before a profile switch (or a reload of the same profile) still
    // belong to the profile they were found for: write them there before the table is replaced.
    if (m_storeTimer->isActive() && m_profiles) {
        // The profile may be gone by now, in which case its pending discoveries are dropped.
        if (Profile *previous = m_profiles->profileById(m_storeProfileId)) {
            writeSensorsInto(previous);
            m_profiles->saveProfile(m_storeProfileId);
        }
    }
    // Without this the timer could still fire and save the table again after it has been replaced.
    m_storeTimer->stop();
    m_sensors.clear();
    m_sensorOrder.clear();
    m_staleCount = -1;
    if (const Profile *profile = m_profiles ? m_profiles->constActiveProfile() : nullptr) {
        for (const TelemetrySensor &sensor : profile->telemetrySensors) {
            // The first of two entries with the same id wins; a second one would put the key into
            // the order list twice and show the sensor double.
            if (m_sensors.contains(sensor.id))
                continue;
            TelemetryField field;
            field.key = sensor.id;
            field.label = sensor.label.isEmpty() ? sensor.id : sensor.label;
            field.name = sensor.name;
            m_sensors.insert(sensor.id, field);
            m_sensorOrder.append(sensor.id);
        }
    }
    emit telemetrySensorListChanged();
    emit telemetrySensorsUpdated();
}

void TelemetryState::removeTelemetrySensor(const QString &key)
{
    if (m_sensors.isEmpty() || !m_sensors.contains(key))
        return;
    // With discovery on, the next frame that carries this key adds the sensor again, at the end of
    // the list and without its user name.
    m_sensors.remove(key);
    m_sensorOrder.removeAll(key);
    storeTelemetrySensors();
    QStringList dashboard = telemetryDashboard();
    if (dashboard.contains(key)) {
        dashboard.removeAll(key);
        setTelemetryDashboard(dashboard);
    }
    emit telemetrySensorListChanged();
    emit telemetrySensorsUpdated();
}

void TelemetryState::renameTelemetrySensor(const QString &key, const QString &name)
{
    auto it = m_sensors.find(key);
    if (it == m_sensors.end())
        return;
    const QString trimmed = name.trimmed();
    // Compared after trimming, so a change in outer spaces alone does not write the profile.
    if (trimmed == it->name)
        return;
    it->name = trimmed;
    storeTelemetrySensors();
    emit telemetrySensorListChanged();
    emit telemetryDashboardChanged();
}

void TelemetryState::clearTelemetrySensors()
{
    m_sensors.clear();
    m_sensorOrder.clear();
    // Saves the empty list at once and stops a pending store along the way.
    storeTelemetrySensors();
    emit telemetrySensorListChanged();
    emit telemetrySensorsUpdated();
}

void TelemetryState::storeTelemetrySensors()
{
    // This write covers whatever the delayed store was waiting to save, so a second one is not
    // needed. It goes into the profile active now, so on a profile switch loadSensors has to run
    // before the timer fires.
    m_storeTimer->stop();
    Profile *profile = m_profiles ? m_profiles->activeProfile() : nullptr;
    if (!profile)
        return;
    writeSensorsInto(profile);
    m_profiles->saveActiveProfile();
}

void TelemetryState::writeSensorsInto(Profile *profile) const
{
    QList<TelemetrySensor> sensors;
    sensors.reserve(m_sensorOrder.size());
    // Follows the key list so that loadSensors restores the same order. Values and stamps are not
    // saved.
    for (const QString &key : m_sensorOrder) {
        const TelemetryField field = m_sensors.value(key);
        sensors.append(TelemetrySensor{key, field.label, field.name});
    }
    profile->telemetrySensors = sensors;
}

QStringList TelemetryState::telemetryDashboard() const
{
    const Profile *profile = m_profiles ? m_profiles->constActiveProfile() : nullptr;
    return profile ? profile->telemetryDashboard : QStringList();
}

void TelemetryState::setTelemetryDashboard(const QStringList &keys)
{
    Profile *profile = m_profiles ? m_profiles->activeProfile() : nullptr;
    if (!profile || profile->telemetryDashboard == keys)
        return;
    profile->telemetryDashboard = keys;
    m_profiles->saveActiveProfile();
    emit telemetryDashboardChanged();
}

bool TelemetryState::isTelemetryDiscoverEnabled() const
{
    const Profile *profile = m_profiles ? m_profiles->constActiveProfile() : nullptr;
    // Without a profile discovery stays on, so sensors still appear but are kept in memory only.
    return profile ? profile->telemetryDiscover : true;
}

void TelemetryState::setTelemetryDiscover(bool on)
{
    Profile *profile = m_profiles ? m_profiles->activeProfile() : nullptr;
    if (!profile || profile->telemetryDiscover == on)
        return;
    profile->telemetryDiscover = on;
    m_profiles->saveActiveProfile();
    emit telemetrySensorListChanged();
}

} // namespace rigvane
