/*
 * Turns times in hundredths of a second, gaps and race settings into text for display. The
 * functions keep no state and work in whole numbers; a missing time becomes a dash or an empty
 * string.
 */
#include "race/control/racetexts.h"

namespace rigvane::race {

namespace {

const QChar MiddleDot(0x00B7);

// Whole seconds and hundredths, exactly (no floating point).
QString secondsText(qint64 cs)
{
    // Hundredths are padded to two digits: 1205 gives 12.05. The value must not be negative, since
    // the remainder would carry its own sign.
    return QStringLiteral("%1.%2").arg(cs / 100).arg(cs % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

QString lapTimeText(qint64 cs)
{
    if (cs < 0)
        return QString(QChar(0x2013));
    if (cs < 6000)
        return secondsText(cs);
    // Seconds are padded to five characters, so 6512 gives 1:05.12 and 6000 gives 1:00.00.
    return QStringLiteral("%1:%2").arg(cs / 6000).arg(secondsText(cs % 6000), 5, QLatin1Char('0'));
}

QString gapSecondsText(qint64 cs)
{
    // The sign is taken off first, because -50 / 100 is 0 and would lose it.
    const QString magnitude = secondsText(cs < 0 ? -cs : cs);
    return QStringLiteral("+") + (cs < 0 ? QStringLiteral("-") : QString()) + magnitude;
}

QString gapText(RaceType type, const RaceResult::Row &car, const RaceResult::Row &leader)
{
    if (car.transponder == leader.transponder)
        return QString();
    if (type == Race) {
        if (car.lastPass < 0 || leader.lastPass < 0)
            return QString();
        const int down = leader.laps - car.laps;
        // Cars on the leader's lap show time, lapped cars show laps: 8 against 10 gives "+2 laps".
        if (down < 1)
            return gapSecondsText(car.lastPass - leader.lastPass);
        return QStringLiteral("+%1 lap%2").arg(down).arg(down == 1 ? QString() : QStringLiteral("s"));
    }
    if (car.best < 0 || leader.best < 0)
        return QString();
    // Outside a race the gap is between best laps, and both cars must have one.
    return gapSecondsText(qint64(car.best) - leader.best);
}

QString typeName(RaceType type)
{
    switch (type) {
    case Practice:
        return QStringLiteral("Practice");
    case Qualifying:
        return QStringLiteral("Qualifying");
    case Race:
        return QStringLiteral("Race");
    }
    return QString();
}

QString formatDescription(const RaceConfig &config)
{
    const QString length = config.isLapRace() ? QStringLiteral("%1 laps").arg(config.laps)
                                              : QStringLiteral("%1 min").arg(config.minutes);
    return QStringLiteral("%1 %2 %3").arg(typeName(config.type), MiddleDot, length);
}

QString lengthText(const RaceConfig &config, bool noTimer)
{
    // Without a timer no laps are counted, so the text is about time alone, and untimed takes
    // precedence over any minutes set.
    if (!noTimer)
        return formatDescription(config);
    if (config.untimed)
        return QStringLiteral("Free time");
    if (config.minutes == 1)
        return QStringLiteral("Timed %1 1 minute").arg(MiddleDot);
    return QStringLiteral("Timed %1 %2 minutes").arg(MiddleDot).arg(config.minutes);
}

QString transponderText(const RaceResult::Row &row)
{
    return row.name.isEmpty() ? QStringLiteral("Transponder %1").arg(row.transponder) : row.name;
}

} // namespace rigvane::race
