#pragma once

#include "core/gpsfix.h"
#include "core/linkstatistics.h"
#include "core/telemetryfield.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QTimer;

namespace rigvane {

class MotionSampleSink;
class ProfileManager;
struct Profile;

// What the car's telemetry says right now: turns every CRSF frame the codec cuts out into link
// state, GPS, attitude and car-motion bookkeeping, keeps the table of discovered sensors (saved
// into the active profile a second after the last discovery), and notices when the car goes
// quiet. The controller owns it and relays its signals.
class TelemetryState : public QObject
{
    Q_OBJECT

public:
    // Milliseconds; the monotonic clock times the link, the wall clock stamps values.
    using Clock = std::function<qint64()>;

    static constexpr int FreshnessIntervalMs = 500;
    static constexpr int CarLinkTimeoutMs = 1500;
    static constexpr int SensorStaleMs = 2000;
    static constexpr int SensorStoreDelayMs = 1000;
    static constexpr int GpsSearchWindowMs = 3000;
    // A larger jump of the car-motion sequence is a restart of the sender, not lost frames.
    static constexpr int MaxCountedSequenceGap = 50;

    // Both pointers may be null; the profile manager and sender must outlive this object.
    TelemetryState(ProfileManager *profiles, MotionSampleSink *motion, QObject *parent = nullptr);
    ~TelemetryState() override;
    // Where motion samples go from now on (null: nowhere); the sender is made after the core.
    void setMotionSink(MotionSampleSink *motion) { m_motion = motion; }

    // Tests install clocks they step; the defaults are QElapsedTimer and the system time.
    void setClocks(Clock monotonicMs, Clock epochMs);
    // The wall clock that stamps sensor values, for readers that judge their age.
    qint64 epochNow() const { return m_epoch(); }
    // How a 0x08 frame is read (0 car motion, 1 battery, 2 the car's G values). Without a
    // provider it follows the active profile's receiver capabilities: 0 for a receiver older
    // than version 4 or no profile, else 1.
    void setBatteryFrameModeProvider(std::function<int()> provider);
    int batteryFrameMode() const;

    // Link
    LinkStatistics linkStatistics() const { return m_linkStats; }
    bool hasLink() const { return m_hasLink; }
    bool isCarLinked() const { return m_carLinked; }

    // GPS
    GpsFix lastGpsFix() const { return m_lastFix; }
    // Milliseconds since the last valid fix arrived; -1 when none has.
    qint64 gpsFixAgeMs() const;
    // Satellites of the last GPS frame when it is recent and the car is linked; else -1.
    int gpsSearchingSatellites() const;

    // Attitude
    bool isHeliAttitudeValid() const { return m_heliAttitudeValid; }
    float heliPitchDeg() const { return m_heliPitch; }
    float heliRollDeg() const { return m_heliRoll; }
    float heliYawDeg() const { return m_heliYaw; }

    // Car-motion stream bookkeeping, read by the force-feedback tick.
    int lastMotionSequence() const { return m_lastMotionSequence; }
    // Transmission start: the next frame begins a new count.
    void resetMotionSequence() { m_lastMotionSequence = -1; }
    int lostMotionFrames() const { return m_lostMotionFrames; }
    void resetLostMotionFrames() { m_lostMotionFrames = 0; }
    int lastSequenceGap() const { return m_lastSequenceGap; }
    bool motionHasAttitude() const { return m_motionHasAttitude; }
    float lastYawRateDps() const { return m_lastYawRate; }
    float lastBumpG() const { return m_lastBump; }
    bool hasNewCompactData() const { return m_newCompactData; }
    // Returns whether a compact frame arrived since the last call, and clears the flag.
    bool takeNewCompactData();

    // Sensor table
    QList<TelemetryField> telemetrySensors() const;
    // The sensor of that key; false when the table has none.
    bool findTelemetrySensor(const QString &key, TelemetryField *field) const;
    int staleSensorCount() const { return m_staleCount; }
    bool isSensorStorePending() const;
    // Replaces the table with the active profile's stored sensors (values empty, never updated).
    void loadSensors();
    void removeTelemetrySensor(const QString &key);
    void renameTelemetrySensor(const QString &key, const QString &name);
    void clearTelemetrySensors();
    void storeTelemetrySensors();
    QStringList telemetryDashboard() const;
    void setTelemetryDashboard(const QStringList &keys);
    bool isTelemetryDiscoverEnabled() const;
    void setTelemetryDiscover(bool on);

public Q_SLOTS:
    void onCrsfTelemetryFrame(uint8_t type, const QByteArray &payload);
    void onLinkStatisticsReceived(const rigvane::LinkStatistics &stats);
    // The 500 ms watchdog: car link timeout and sensor staleness.
    void checkTelemetryFreshness();
    void setCarLinked(bool linked);

Q_SIGNALS:
    void crsfFrameReceived(uint8_t frameType, const QByteArray &payload);
    void linkStatisticsUpdated(const rigvane::LinkStatistics &stats);
    void carLinkChanged(bool linked);
    void gpsUpdated(const rigvane::GpsFix &fix);
    void telemetrySensorsUpdated();
    void telemetrySensorListChanged();
    void telemetryDashboardChanged();
    void heliAttitudeReceived(float pitchDeg, float rollDeg, float yawDeg);
    void carAttitudeReceived(float pitchDeg, float rollDeg, float yawDeg);
    // Zero motion when the car link is lost; samples are announced by carMotionSampled.
    void carMotionReceived(float lonG, float latG, float vertG);
    // One car-motion sample for the force-feedback side.
    void carMotionSampled(float lonG, float latG, float vertG);
    // The car link was lost: the force-feedback side drops its stored accelerations.
    void carMotionCleared();

private:
    qint64 monotonicNow() const { return m_monotonic(); }
    void updateSensors(uint8_t type, const QByteArray &payload, int mode);
    void handleGps(const QByteArray &payload);
    void handleAttitude(const QByteArray &payload);
    void handleCarMotion(uint8_t type, const QByteArray &payload);
    void handleBatteryMotion(const QByteArray &payload);
    void zeroSensorValues();
    void writeSensorsInto(Profile *profile) const;

    ProfileManager *m_profiles = nullptr;
    MotionSampleSink *m_motion = nullptr;
    Clock m_monotonic;
    Clock m_epoch;
    std::function<int()> m_batteryFrameMode;

    QTimer *m_freshnessTimer = nullptr;
    QTimer *m_storeTimer = nullptr;

    LinkStatistics m_linkStats;
    bool m_hasLink = false;
    bool m_carLinked = false;
    qint64 m_linkHeardMs = 0;
    bool m_linkHeard = false;

    QHash<uint8_t, int> m_lengthByType;
    // The last payload of each frame type and what it said: the same bytes again (a battery,
    // a flight mode, a car standing still) say the same and are not described again.
    struct Described
    {
        QByteArray payload;
        int mode = -1;
        QList<TelemetryField> fields;
    };
    QHash<uint8_t, Described> m_described;
    QHash<QString, TelemetryField> m_sensors;
    QStringList m_sensorOrder;
    int m_staleCount = -1;
    // The profile whose discoveries the running store timer will write.
    QString m_storeProfileId;

    GpsFix m_lastFix;
    qint64 m_lastValidFixMs = -1;
    int m_lastGpsSatellites = 0;
    qint64 m_lastGpsFrameMs = -1;

    float m_heliPitch = 0.0f;
    float m_heliRoll = 0.0f;
    float m_heliYaw = 0.0f;
    bool m_heliAttitudeValid = false;

    int m_lastMotionSequence = -1;
    int m_lostMotionFrames = 0;
    int m_lastSequenceGap = 0;
    bool m_motionHasAttitude = false;
    float m_lastYawRate = 0.0f;
    float m_lastBump = 0.0f;
    bool m_newCompactData = false;
};

} // namespace rigvane
