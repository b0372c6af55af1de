#pragma once

#include "core/carmotionfreshness.h"
#include "core/carmotionstats.h"
#include "core/receiverffbstate.h"
#include "core/roadfeel.h"
#include "core/stopwatch.h"
#include "profiles/wheelffbsettings.h"

#include <QObject>
#include <QString>

#include <functional>

class QTimer;

namespace rigvane {

class InputDevice;
class MotionSampleSink;
class ReceiverFfbDetector;
class TelemetryState;

// Road-feel force feedback: stores each car-motion sample, runs the 5 ms tick that turns the
// samples into a level (RoadFeel), publishes it, and, once the user hands the wheel over,
// shapes it and sends it to the wheel base as a constant force at a bounded rate. Also holds
// the live force-feedback settings, the per-wheel reverse flag and the receiver detection.
class WheelForceFeedback : public QObject
{
    Q_OBJECT

public:
    // Monotonic nanoseconds; tests pass a clock they step.
    using Clock = std::function<qint64()>;

    static constexpr int TickIntervalMs = 5;
    static constexpr int FreshAgeMs = 150;
    static constexpr int LateAgeMs = 350;
    static constexpr int LowLinkQuality = 20;
    static constexpr int LevelIntervalMs = 20;
    static constexpr int WheelMinIntervalMs = 10;
    static constexpr int WheelRefreshMs = 500;

    // Every pointer may be null; each must outlive this object.
    WheelForceFeedback(TelemetryState *telemetry, InputDevice *wheel, MotionSampleSink *motion,
                       QObject *parent = nullptr);
    ~WheelForceFeedback() override;
    // Where the car's G values go from now on (null: nowhere).
    void setMotionSink(MotionSampleSink *motion) { m_motion = motion; }

    void setClock(Clock nanoseconds);

    // Live settings (each setter clamps, applies, and asks for the deferred profile save).
    const WheelFfbSettings &settings() const { return m_settings; }
    // Takes a profile's stored values with the setters' ranges and wheel side effects, but asks
    // for no save: nothing changed from the profile's point of view.
    void loadSettings(const WheelFfbSettings &stored);
    void setStrength(float value);
    void setCentering(float value);
    void setDamping(float value);
    void setNativeCentering(float value);
    void setMinForce(float value);
    void setFeel(const FfbFeel &feel);
    void setAutoEngage(bool on);

    // Reverse flag, per wheel product, in the settings store.
    static QString reverseSettingsKey(const QString &productName);
    void setReverse(bool on);
    bool isReversed();

    // Taking over and handing back the wheel's force feedback.
    bool isWheelFfbEnabled() const { return m_wheelFfbEnabled; }
    bool enableWheelFfb();
    void disableWheelFfb();
    bool testForce(float x);
    float shapeForce(float level) const;

    // Transmission and the receiver detection.
    void onTransmissionStarted();
    void onTransmissionStopped();
    bool isTransmitting() const { return m_running; }
    ReceiverFfbDetector *receiverDetector() const { return m_detector; }
    ReceiverFfbState receiverFfbState() const;

    // Readings.
    bool isTicking() const;
    bool hasCarMotion() const { return m_hasCarMotion; }
    float carLonG() const { return m_carLonG; }
    float carLatG() const { return m_carLatG; }
    float carVertG() const { return m_carVertG; }
    CarMotionFreshness freshness() const { return m_freshness; }
    static QString freshnessText(CarMotionFreshness freshness);
    const CarMotionStats &motionStats() const { return m_stats; }
    const RoadFeel &roadFeel() const { return m_roadFeel; }
    qint32 shortGapCount() const { return m_shortGapCount; }
    qint32 fadeCount() const { return m_fadeCount; }
    QString fadeText() const { return m_fadeText; }
    float lastLevel() const { return m_lastLevel; }
    float lastWheelForce() const { return m_lastWheelForce; }

public Q_SLOTS:
    void onCarMotion(float lonG, float latG, float vertG);
    void onFfbTick();
    // The car link was lost: the stored sample becomes zero motion.
    void clearCarMotion();

Q_SIGNALS:
    void ffbLevelReceived(float level);
    void carMotionReceived(float lonG, float latG, float vertG);
    void wheelFfbEnabledChanged(bool enabled);
    void receiverFfbStateChanged(rigvane::ReceiverFfbState state);
    // A live setting changed: the owner saves the profile once the edits settle.
    void settingsEdited();

private:
    qint64 now() const { return m_clock(); }
    bool wheelReady() const;
    QString wheelProductName() const;
    QString linkQualityText() const;
    CarMotionFreshness classify(qint64 nowNs) const;
    void noteFreshnessChange(CarMotionFreshness next, qint64 nowNs);
    void noteLinkQuality();
    void publish(float level, qint64 nowNs);
    void driveWheel(float level, qint64 nowNs);
    void idleReset();
    void noteEdit();

    TelemetryState *m_telemetry = nullptr;
    InputDevice *m_wheel = nullptr;
    MotionSampleSink *m_motion = nullptr;
    ReceiverFfbDetector *m_detector = nullptr;
    QTimer *m_tickTimer = nullptr;
    Clock m_clock;

    WheelFfbSettings m_settings;
    bool m_wheelFfbEnabled = false;
    QString m_reverseProduct;
    bool m_reverse = false;
    bool m_running = false;
    bool m_loading = false;

    bool m_hasCarMotion = false;
    float m_carLonG = 0.0f;
    float m_carLatG = 0.0f;
    float m_carVertG = 0.0f;
    Stopwatch m_lastMotion;
    CarMotionStats m_stats;

    qint32 m_shortGapCount = 0;
    qint32 m_fadeCount = 0;
    Stopwatch m_fadeTimer;
    QString m_fadeText;

    CarMotionFreshness m_freshness = CarMotionFreshness::None;
    bool m_lowLink = false;
    RoadFeel m_roadFeel;
    float m_lastLevel = 0.0f;
    float m_lastWheelForce = 0.0f;
    Stopwatch m_dtTimer;
    Stopwatch m_bumpPhase;
    Stopwatch m_levelTimer;
    Stopwatch m_wheelForceTimer;
};

} // namespace rigvane
