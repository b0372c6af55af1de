#pragma once

#include <QJsonObject>
#include <QString>

// The short texts, tones and flags with which the race screens describe stations, cars and
// races. Pure: read the records, change nothing, and are evaluated again on every refresh.
namespace rigvane {

class RaceManager;
class RaceSession;
struct RaceStation;

struct StationLabel
{
    QString text;
    int tone = 0;  // the values of cadrel::Tones (neutral, blue, amber, green, red)
};

struct CarStatus
{
    enum Kind { Running = 0, Stopped = 1, Waiting = 2, Inactive = 3 };

    Kind kind = Inactive;
    QString text;
    bool driving = false;
    bool stoppedInRace = false;
    bool notReady = false;
    bool ready = false;
    bool transmissionOff = false;
};

StationLabel stationStateLabel(const RaceStation &station);
QString stationStatusText(const RaceStation &station);
QJsonObject stationLive(const RaceStation &station);
bool stationTransmissionOff(const RaceStation &station);
QString stationReadiness(const RaceStation &station);

QString ordinalText(int n);
// Rounded up to the whole second, "m:ss".
QString clockText(qint64 ms);

QString raceLeaderText(const RaceSession &session);
QString raceProgressText(const RaceSession &session);

QString raceTimeText(const RaceManager &manager, const QString &raceId);
QString racePhaseCaption(const RaceManager &manager, const QString &raceId);
QString raceStatusText(const RaceManager &manager, const QString &raceId);
QString raceRuleText(const RaceManager &manager, const QString &raceId);

CarStatus carStatusText(const RaceManager &manager, const RaceStation &station);

} // namespace rigvane
