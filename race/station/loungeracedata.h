#pragma once

#include "race/station/loungeclock.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QTimer;

namespace rigvane {

class RigvaneController;

// The station's side of a race start and of the car's race display. It releases race
// control's STOP after an armed delay (and drops the start when race control falls silent or
// the car is no longer held), and relays the race state race control feeds the station to the
// car's receiver as writes of its reserved parameter entries: race state, driver name, result
// summary and result rows. Writes happen only while the car link can take them.
class LoungeRaceData : public QObject
{
    Q_OBJECT

public:
    static constexpr int MinArmMs = 1;
    static constexpr int MaxArmMs = 30000;
    static constexpr int ArmTickMs = 20;
    static constexpr int ArmSilenceMs = 1500;
    static constexpr int FeedIntervalMs = 2000;
    static constexpr int FeedSilenceMs = 12000;
    static constexpr int NameDelayMs = 120;
    static constexpr int RecordSpacingMs = 250;
    static constexpr int NameEveryTicks = 5;
    static constexpr int MaxResultRows = 6;
    static constexpr int NameLength = 12;

    static constexpr quint8 RaceStateEntry = 0xF0;
    static constexpr quint8 DriverNameEntry = 0xF1;
    static constexpr quint8 ResultSummaryEntry = 0xF3;
    static constexpr quint8 ResultRowEntry = 0xF4;

    enum Phase { Idle = 0, Countdown = 1, Green = 2, Flag = 3, Finished = 4 };

    struct RaceState
    {
        int phase = Idle;
        bool lapRace = false;
        bool noTimer = false;
        bool finished = false;
        int position = 0;
        int lap = 0;
        int totalLaps = 0;
        qint64 timeLeftMs = -1;
        qint64 lastCs = -1;
        qint64 bestCs = -1;
        bool gapIsLaps = false;
        qint64 gap = 0;
        qint64 crossingAgeMs = -1;
        QString name;
    };

    // Monotonic milliseconds; every window of this object is measured on it.
    using Clock = LoungeClock::Source;

    LoungeRaceData(RigvaneController *controller, QObject *parent);
    ~LoungeRaceData() override;

    // Tests step their own clock; an empty clock goes back to the process's monotonic clock.
    void setClock(Clock clock);

    bool armStart(int inMs);
    void disarm();
    bool isArmed() const { return m_armed; }
    int remainingMs() const;
    void noteRaceControlHeard();

    bool parseRaceState(const QJsonObject &data);
    void clearRaceData();
    bool hasRaceData() const { return m_haveRaceData; }
    const RaceState &raceState() const { return m_state; }
    quint8 sequence() const { return m_sequence; }

    // The entry values as the car receives them, built from the stored state now.
    QByteArray raceStateValue() const;
    QByteArray driverNameValue() const;
    QList<QByteArray> resultRecords() const { return m_records; }
    static QList<QByteArray> buildResultRecords(const QJsonObject &results);

    bool canWrite() const;

public Q_SLOTS:
    void onArmTick();
    void onFeedTick();
    // Writes whatever scheduled entry has come due (the driver name, the result records).
    void onDueTimer();

Q_SIGNALS:
    void armedChanged();

private:
    struct Pending
    {
        qint64 dueMs = 0;
        int record = -1;   // -1: the driver name
        int generation = 0;
    };

    qint64 now() const;
    static qint64 since(qint64 startMs, qint64 nowMs) { return startMs < 0 ? -1 : nowMs - startMs; }
    void onLoungeStateChanged();
    void endArm();
    void writeEntry(quint8 entry, const QByteArray &value);
    void scheduleName();
    void scheduleRecords();
    void schedule(const Pending &pending);
    void rearmDueTimer();

    RigvaneController *m_controller;
    LoungeClock m_clock;
    RaceState m_state;
    bool m_haveRaceData = false;
    quint8 m_sequence = 0;
    // Start times on the clock; -1 while the clock was never started.
    qint64 m_stateReceivedMs = -1;
    qint64 m_heardMs = -1;
    qint64 m_armedSinceMs = -1;
    QTimer *m_feedTimer = nullptr;
    int m_feedTicks = 0;
    QList<QByteArray> m_records;
    int m_generation = 0;
    bool m_armed = false;
    int m_armDelayMs = 0;
    QTimer *m_armTimer = nullptr;
    QTimer *m_dueTimer = nullptr;
    QList<Pending> m_pending;
};

} // namespace rigvane
