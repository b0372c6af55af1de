#pragma once

#include "race/control/raceclocks.h"
#include "race/control/racemanager.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>

class QTimer;

namespace rigvane {

class RaceControl;

// The race-state feed to the stations and the automatic hold of idle cars: on every tick it
// sends each station that asks for race data what changed (and repeats it now and then while
// a race runs), and every second tick holds the cars that are not racing.
class RaceStateFeed : public QObject
{
    Q_OBJECT

public:
    // What the feed last sent a station; the text leaves out the members that change all the
    // time. atMs is on the monotonic clock so a wall-clock step cannot stall the repeat.
    struct SentState
    {
        QString text;
        qint64 atMs = 0;
    };

    // It reads the races from manager, whose child it is, and sends through control.
    RaceStateFeed(RaceManager *manager, RaceControl *control, RaceClocks clocks);

    QTimer *timer() const { return m_timer; }
    int ticks() const { return m_ticks; }
    void tick();
    // Every station gets its state afresh, as after race control comes back on.
    void forgetSent() { m_lastSent.clear(); }

private:
    QJsonObject raceStateFor(const RaceManager::Race &race, const QString &stationId, qint64 nowMs) const;
    void holdIdleCars();

    RaceManager *m_manager;
    RaceControl *m_control;
    RaceClocks m_clocks;
    QTimer *m_timer;
    int m_ticks = 0;
    QHash<QString, SentState> m_lastSent;
    QHash<QString, qint64> m_lastHold;
};

} // namespace rigvane
