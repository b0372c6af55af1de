#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace rigvane::race {

enum RaceType : qint32 { Practice = 0, Qualifying = 1, Race = 2 };
enum RaceFormat : qint32 { Time = 0, Laps = 1 };

// How one race is run: kind, length, start procedure and the stations entered.
struct RaceConfig
{
    RaceType type = Practice;
    // For type Race only; practice and qualifying always run for a time.
    RaceFormat format = Laps;
    int minutes = 10;
    int laps = 10;
    bool standingStart = true;
    int countdownSeconds = 3;
    // Kept with the record; every car that finishes is stopped regardless.
    bool stopAtFinish = false;
    QStringList entrants;
    // Without a lap timer only: no time limit.
    bool untimed = false;

    bool isLapRace() const { return type == Race && format == Laps; }
};

// "race" and "qualifying" exactly; any other text is practice.
RaceType typeFromText(const QString &text);
QString typeToText(RaceType type);
// "time" exactly is Time; anything else Laps.
RaceFormat formatFromText(const QString &text);
QString formatToText(RaceFormat format);

RaceConfig configFromJson(const QJsonObject &json);
QJsonObject configToJson(const RaceConfig &config);

} // namespace rigvane::race
