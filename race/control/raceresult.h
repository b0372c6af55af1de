#pragma once

#include "race/control/raceconfig.h"

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

namespace rigvane {

// One finished session with its ranked rows, as the history keeps it. Times in cs.
struct RaceResult
{
    struct Row
    {
        int transponder = 0;
        QString name;
        QString car;
        int laps = 0;
        int last = -1;
        int best = -1;
        // Decoder time of the last counted crossing; -1 when the car never crossed.
        qint64 lastPass = -1;
        // In memory only.
        qint64 firstPass = -1;
        int startOffset = -1;
        bool finished = false;

        static Row fromJson(const QJsonObject &json);
        QJsonObject toJson() const;
        // What a standings or results row shows, so a screen rebuilds only when it changes.
        QString shownSignature() const;
    };

    // Wall-clock ms at which the session ended.
    qint64 id = 0;
    QString track;
    race::RaceType type = race::Practice;
    race::RaceFormat format = race::Laps;
    int minutes = 0;
    int laps = 0;
    QList<Row> rows;

    static RaceResult fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
};

} // namespace rigvane

Q_DECLARE_METATYPE(rigvane::RaceResult)
