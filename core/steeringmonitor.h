#pragma once

#include "core/steeringhealth.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>

namespace rigvane {

// Watches, while a car transmits, whether turning the wheel moves CH1, and names the fault in
// plain words when it does not. It reports only; it never stops transmission.
class SteeringMonitor : public QObject
{
    Q_OBJECT

public:
    static constexpr int WindowMs = 1500;

    explicit SteeringMonitor(QObject *parent = nullptr);

    // One transmit tick: the raw mapped wheel reading (-1..1, before any shaping), the CH1 value
    // just computed, the raw pedal readings, the steering end points and the tick length in ms.
    void update(float wheel, int steeringChannel, float throttle, float brake, int left, int center, int right,
                int dtMs);
    // Starts over (transmission started, wheel base connected); back to Ok.
    void reset();

    SteeringHealth health() const { return m_health; }

    // The phone app's wire form: "ok", "calibration_invalid", "not_reaching_channel", "no_input".
    static QString healthCode(SteeringHealth health);
    // The translated sentence for the user; empty for Ok.
    static QString healthMessage(SteeringHealth health);

Q_SIGNALS:
    void healthChanged(rigvane::SteeringHealth health);

private:
    void setHealth(SteeringHealth health);

    // Written by the drive loop's tick, read by the screens.
    std::atomic<SteeringHealth> m_health{SteeringHealth::Ok};
    bool m_referenceCaptured = false;
    bool m_wheelMoved = false;
    float m_reference = 0.0f;
    int32_t m_noInputCount = 0;
    int32_t m_windowElapsedMs = 0;
    bool m_windowFresh = true;
    float m_wheelMin = 0.0f;
    float m_wheelMax = 0.0f;
    int32_t m_channelMin = 0;
    int32_t m_channelMax = 0;
    float m_pedalMin = 0.0f;
    float m_pedalMax = 0.0f;
};

} // namespace rigvane
