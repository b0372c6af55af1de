#pragma once

#include "race/control/raceclocks.h"
#include "race/control/raceconfig.h"
#include "race/control/raceresult.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class QTimer;

namespace rigvane {

class LapTimer;
class RaceControl;
class RaceDriverChecks;
class RaceSession;
class RaceStateFeed;
struct RaceStation;

// The race-control PC's model of its races: which station races on which track, each race's
// configuration, the cars' transponder numbers and the history of results, kept in the
// settings. Around it runs one lap timer and one session per race and the opening of a race;
// it owns the race-state feed to the stations with the hold of idle cars (RaceStateFeed) and
// the driver checks (RaceDriverChecks).
class RaceManager : public QObject
{
    Q_OBJECT

public:
    struct Race
    {
        QString id;
        QString name;
        QStringList stations;
        race::RaceConfig config;
    };

    enum CheckState { NoCheck = 0, NotReady = 1, Ready = 2 };

    static constexpr int FeedMs = 250;
    static constexpr int RepeatMs = 5000;
    static constexpr int HoldSpacingMs = 1500;
    static constexpr int HistoryLimit = 40;

    explicit RaceManager(RaceControl *control, QObject *parent = nullptr, RaceClocks clocks = RaceClocks());
    ~RaceManager() override;

    RaceControl *control() const { return m_control; }
    // The clocks its sessions and lap timers stamp with; the screens age crossings on them.
    const RaceClocks &clocks() const { return m_clocks; }
    const QList<Race> &races() const { return m_races; }
    const QList<RaceResult> &history() const { return m_history; }
    const Race *race(const QString &raceId) const;
    QString raceOfStation(const QString &stationId) const;
    QStringList stations(const QString &raceId) const;
    RaceSession *session(const QString &raceId) const { return m_sessions.value(raceId); }
    LapTimer *lapTimer(const QString &raceId) const { return m_timers.value(raceId); }
    int transponder(const QString &stationId) const { return m_transponders.value(stationId); }
    bool isRaceOpen(const QString &raceId) const { return m_openRaces.contains(raceId); }
    int carNumber(const QString &stationId) const;
    QString driverName(const QString &stationId) const;
    bool isRacing(const QString &stationId) const;
    bool noTimer(const QString &raceId) const;
    QStringList resumableStations(const QStringList &ids) const;
    // Online, reporting a car, and not opted out of race control.
    const RaceStation *takingPart(const QString &stationId) const;

    CheckState checkState(const QString &stationId) const;
    bool checkAnswered(const QString &stationId) const;
    QString checkTodo(const QString &stationId) const;
    QStringList notReadyEntrants(const QString &raceId) const;

    QString addRace();
    void removeRace(const QString &raceId);
    void renameRace(const QString &raceId, const QString &name);
    void setConfig(const QString &raceId, const race::RaceConfig &config);
    void moveStation(const QString &stationId, const QString &raceId);
    void setEntered(const QString &raceId, const QString &stationId, bool entered);
    void setTransponder(const QString &stationId, int number);
    void clearHistory();

    void askCheck(const QString &stationId);
    void markReady(const QString &stationId);
    void openRace(const QString &raceId);
    void closeRace(const QString &raceId);

    QTimer *feedTimer() const;
    int feedTicks() const;

Q_SIGNALS:
    void racesChanged();
    void raceChanged(const QString &id);
    void timerFailed(const QString &id, const QString &message);
    void historyChanged();
    void beep(bool go);

public Q_SLOTS:
    // The feed timer's handler, public so tests can step it.
    void feedTick();

private Q_SLOTS:
    void onStationsChanged();
    void onControlInactive();
    void onDriverChanged(const QString &stationId);

private:
    Race *raceRef(const QString &raceId);
    void load();
    void save() const;
    void ensureDefaultRace();
    void syncRuntimes();
    void createRuntime(const QString &raceId);
    void onSessionChanged(const QString &raceId);
    void onSessionFinished(const RaceResult &result);
    QString stationOfTransponder(const QString &raceId, int transponder) const;

    RaceControl *m_control;
    std::unique_ptr<RaceDriverChecks> m_checks;
    RaceClocks m_clocks;
    QList<Race> m_races;
    QHash<QString, int> m_transponders;
    QHash<QString, LapTimer *> m_timers;
    QHash<QString, RaceSession *> m_sessions;
    QSet<QString> m_openRaces;
    QList<RaceResult> m_history;
    RaceStateFeed *m_feed;
};

} // namespace rigvane
