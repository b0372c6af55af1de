#pragma once

#include "race/control/raceclocks.h"
#include "race/control/raceconfig.h"
#include "race/control/raceresult.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTimer;

namespace rigvane {

class LapTimer;

// One session of one race: starts the race's lap timer, holds the cars for a standing start
// and arms each car's own start, turns crossings into standings, drops the flag, stops each
// car as it finishes and hands the result over.
class RaceSession : public QObject
{
    Q_OBJECT

public:
    struct Hooks
    {
        std::function<race::RaceConfig()> config;
        std::function<QString()> raceName;
        std::function<QHash<QString, int>()> transponders;
        std::function<QString(int transponder)> driverName;
        std::function<QString(int transponder)> carName;
        std::function<QStringList()> entrants;
        std::function<void(const QString &id, std::function<void(bool ok)> done)> stopStation;
        std::function<void(const QString &id)> releaseStation;
        std::function<void(const QString &id, int inMs)> armStart;
    };

    enum Phase { Idle = 0, Countdown = 1, Green = 2, Flag = 3, Finished = 4 };

    // Shared by the stop answers of one countdown; lives until the last of them has run.
    struct PendingStart
    {
        int pending = 0;
        QHash<QString, int> oneWayMs;
        quint64 countdown = 0;
    };

    static constexpr int TickMs = 250;
    static constexpr int CountdownTickMs = 1000;
    static constexpr int FlagWindowMs = 60000;
    static constexpr int LapRaceTimerSeconds = 7200;

    // The lap timer is not owned; it may be null (a session without timing).
    RaceSession(LapTimer *timer, Hooks hooks, QObject *parent = nullptr, RaceClocks clocks = RaceClocks());
    ~RaceSession() override;

    void launch(std::function<void(const QString &error)> done);
    void cancelCountdown();
    void endNow();
    void reset();

    race::RaceConfig config() const;
    QList<RaceResult::Row> results() const;
    qint64 elapsedMs() const;
    qint64 timeLeftMs() const;
    qint64 stragglerLeftMs() const;
    bool isTimerRace() const;

    Phase phase() const { return m_phase; }
    int countdownLeft() const { return m_countdownLeft; }
    bool noTimer() const { return m_noTimer; }
    bool isLaunching() const { return m_launching; }
    // Wall-clock ms of GO, the flag and the end (0 when not yet).
    qint64 goAtMs() const { return m_goAtMs; }
    qint64 flagAtMs() const { return m_flagAtMs; }
    qint64 endedAtMs() const { return m_endedAtMs; }
    // Finished by endNow() while it still ran, not by its clock or its flag.
    bool endedEarly() const { return m_endedEarly; }

Q_SIGNALS:
    void changed();
    void beep(bool go);
    void finished(const rigvane::RaceResult &result);

public Q_SLOTS:
    // Timer handlers, public so tests can step them.
    void onTick();
    void onCountdownTick();
    void onFlagTimeout();

private:
    bool usesTimer() const;
    void startLapTimer(const race::RaceConfig &config, int seconds, std::function<void(const QString &)> done);
    void proceed(const race::RaceConfig &config, bool withTimer);
    void startCountdown();
    void armStarts(const std::shared_ptr<PendingStart> &pending);
    void go();
    void onPassesChanged();
    void evaluate();
    void showFlag(int leader);
    void finish();
    QHash<int, int> startOffsets() const;
    QStringList entrantIds() const;
    void stopStation(const QString &id, std::function<void(bool)> done);

    QPointer<LapTimer> m_timer;
    Hooks m_hooks;
    RaceClocks m_clocks;
    Phase m_phase = Idle;
    int m_countdownLeft = 0;
    qint64 m_goAtMs = 0;
    qint64 m_endedAtMs = 0;
    qint64 m_flagAtMs = 0;
    // Monotonic instants of the same moments: every duration is measured on these.
    qint64 m_goMono = 0;
    qint64 m_endedMono = 0;
    qint64 m_flagMono = 0;
    bool m_hasGo = false;
    bool m_hasEnded = false;
    bool m_endedEarly = false;
    bool m_hasFlag = false;
    race::RaceConfig m_running;
    bool m_noTimer = false;
    QHash<int, int> m_finishedPasses;
    QHash<int, int> m_flagPasses;
    bool m_clockSynced = false;
    qint64 m_clockOffsetCs = 0;
    QTimer *m_tickTimer;
    QTimer *m_countdownTimer;
    QTimer *m_flagTimer;
    bool m_launching = false;
    // Counts countdowns, so answers to an abandoned one arm nothing in a later one.
    quint64 m_countdownSerial = 0;
};

} // namespace rigvane
