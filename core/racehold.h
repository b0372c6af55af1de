#pragma once

#include "core/loungerules.h"
#include "core/loungestate.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>

class QTimer;

namespace rigvane {

// Race control's hold on this station: the LoungeState record and the operations that change
// it (stop and release, pit limiter, speed cap, reverse), the connection watchdog on its own
// 250 ms timer, the start-up timeout that frees a station race control no longer speaks to,
// the driver-check window, and the settings group that carries a restriction across a
// restart. The drive loop never reads it: every change goes to the loop in the next settings
// snapshot (state() and the driver check's opening time), and the loop checks the watchdog and
// the window on its own clock.
class RaceHold : public QObject
{
    Q_OBJECT

public:
    static constexpr int WatchdogIntervalMs = 250;
    static constexpr int StartupTimeoutMs = 10000;
    static constexpr int DriverCheckWindowMs = 600;
    static constexpr int MinWatchdogTimeoutMs = LoungeRules::MinWatchdogTimeoutMs;
    static constexpr int MaxWatchdogTimeoutMs = LoungeRules::MaxWatchdogTimeoutMs;
    static constexpr auto ConnectionLostReason = "connection_lost";

    // Monotonic milliseconds; the heartbeat and the driver-check window are measured on it.
    // An empty clock uses the process's own monotonic clock.
    using Clock = std::function<qint64()>;

    explicit RaceHold(Clock clock, QObject *parent = nullptr);
    ~RaceHold() override;

    const LoungeState &state() const { return m_state; }

    // The settings group "lounge"; loading starts the start-up timeout when managed.
    void load();
    void save() const;

    void cancelStartupTimeout();
    bool isStartupTimeoutPending() const;
    // Where else race control may have been heard first (the drive loop, stamped on the
    // network thread while this thread was busy); the watchdog counts from the later of both.
    void setHeardElsewhere(std::function<qint64()> latest) { m_heardElsewhere = std::move(latest); }

    // Serves one of race control's requests by the lounge rules: the record, its store, the
    // watchdog's count and timer, and the signals follow from what the rules changed.
    void apply(const LoungeRequest &request);

    // The station's own requests, served as race control's are.
    void enter();
    void leave(bool optOut);
    void stop(const QString &reason);
    void release();
    void setPitLimiter(bool on, int percent);
    void setSpeedCap(bool on, int percent);
    void setReverseAllowed(bool allowed);
    void setWatchdog(bool on, int timeoutMs);
    bool isWatchdogRunning() const;

    void setDriverCheckPassThrough(bool on);
    // The pedals pass straight to the ESC while this holds.
    bool isDriverCheckOpen() const;
    // Copied into each settings snapshot, from which the loop checks both on every tick;
    // -1 while invalid.
    qint64 lastHeardMs() const { return m_lastHeardMs; }
    qint64 driverCheckOpenedMs() const { return m_driverCheckMs; }

public Q_SLOTS:
    void onWatchdogTick();
    void onStartupTimeout();

Q_SIGNALS:
    // At every change of the record, before it is saved: what the drive loop must take at once.
    void stateChanging();
    // Race control was heard at ms on the hold's clock.
    void heard(qint64 ms);
    // After every change of the record, once it is saved.
    void stateChanged();
    // A stop was released: the drive protections must start over (the throttle held until the
    // pedal is lifted, the soft start) before the car may move again.
    void stopReleased();

private:
    qint64 now() const { return m_clock(); }
    void commit();

    Clock m_clock;
    QElapsedTimer m_monotonic;
    LoungeState m_state;
    QTimer *m_watchdogTimer = nullptr;
    QTimer *m_startupTimer = nullptr;
    // Times on m_clock; -1 while invalid.
    qint64 m_lastHeardMs = -1;
    qint64 m_driverCheckMs = -1;
    std::function<qint64()> m_heardElsewhere;
};

} // namespace rigvane
