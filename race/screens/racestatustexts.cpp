/*
 * Turns the current state of stations, cars and races into the short translated texts and flags
 * shown on screen. The functions keep nothing between calls: they read the station record, the
 * race manager and the session afresh and return a value. Broad obstacles are tested before
 * details, so a station's connection state comes before its reported data, and a session's phase
 * before the race's settings. A null session and one in the Idle phase are both treated as a race
 * that is not running.
 */
#include "racestatustexts.h"

#include "race/control/racecontrol.h"
#include "race/control/racemanager.h"
#include "race/control/racesession.h"
#include "race/control/racestation.h"
#include "race/control/racetexts.h"
#include "race/stationprotocol.h"

#include <QCoreApplication>
#include <QJsonValue>

namespace rigvane {

namespace sp = stationprotocol;

namespace {

// The values go into StationLabel::tone. 1 is left out because it is blue on that scale and no
// station label uses it.
enum Tone { Neutral = 0, Amber = 2, Green = 3, Red = 4 };

// Free functions have no QObject::tr(), so this supplies the translation context. The name has to
// stay the same as in the translation files, or the lookups fall back to the source text.
QString tr(const char *text)
{
    return QCoreApplication::translate("RaceStatusTexts", text);
}

QString joined(const QString &a, const QString &b)
{
    // The two-argument arg() fills both markers in one pass, so a "%1" that happens to be inside a
    // is not replaced by b.
    return QStringLiteral("%1 · %2").arg(a, b);
}

bool flag(const QJsonObject &object, QLatin1String key)
{
    // A missing key or a value that is not a boolean reads as false.
    return object.value(key).toBool(false);
}

// A key that is present and false; a missing key reports nothing.
bool reportedFalse(const QJsonObject &object, QLatin1String key)
{
    // A present key with a non-boolean value, null included, also counts as false, because
    // toBool() then returns its default.
    return object.contains(key) && !object.value(key).toBool(false);
}

bool hasCrossed(const RaceResult::Row &row)
{
    // A negative lastPass marks a car without a pass; 0 already counts as crossed.
    return row.lastPass >= 0;
}

// Takes the first row with a pass in the order given, so the rows must already be ranked. The
// result points into rows: callers keep the list in a local variable, since a pointer into a
// temporary would dangle.
const RaceResult::Row *firstCrossed(const QList<RaceResult::Row> &rows)
{
    for (const RaceResult::Row &row : rows) {
        if (hasCrossed(row))
            return &row;
    }
    return nullptr;
}

QString minutesText(int minutes)
{
    // Only exactly 1 takes the singular, so zero gives "0 minutes".
    return minutes == 1 ? tr("1 minute") : tr("%1 minutes").arg(minutes);
}

QString lapsText(int laps)
{
    return laps == 1 ? tr("1 lap") : tr("%1 laps").arg(laps);
}

QString twoDigits(qint64 seconds)
{
    // Pads to at least two digits: 5 gives "05", while 12 stays "12".
    return QStringLiteral("%1").arg(seconds, 2, 10, QLatin1Char('0'));
}

// No session, or one that is not running yet.
bool idle(const RaceSession *session)
{
    return !session || session->phase() == RaceSession::Idle;
}

} // namespace

StationLabel stationStateLabel(const RaceStation &station)
{
    switch (station.state) {
    case RaceStation::Connecting: return {tr("Connecting"), Amber};
    case RaceStation::NoSignal: return {tr("No signal"), Neutral};
    case RaceStation::WrongCar: return {tr("Wrong car"), Red};
    case RaceStation::UpdateFirmware: return {tr("Update firmware"), Amber};
    default: break;
    }
    // A record without the supported flag, such as an empty loungeState, also ends here.
    if (!flag(station.loungeState, sp::KeySupported))
        return {tr("Helicopter"), Neutral};
    if (flag(station.loungeState, sp::KeyStopped))
        return {tr("Stopped"), Red};
    return {tr("Driving"), Green};
}

// An empty result means there is nothing to explain, as for a car that is driving.
QString stationStatusText(const RaceStation &station)
{
    switch (station.state) {
    case RaceStation::WrongCar:
        return tr("A different transmitter answered at %1. Commands are blocked.").arg(station.host);
    case RaceStation::NoSignal:
        return tr("%1 isn't reachable. Check the station is on and on this network.").arg(station.host);
    case RaceStation::UpdateFirmware:
        return tr("This transmitter's firmware has no race control. Update it to 1.2.27 or later.");
    default: break;
    }
    if (stationSupported(station) && stationStopped(station)) {
        // Any other stop reason, or none at all, gets the general text below.
        if (station.loungeState.value(sp::KeyStopReason).toString() == sp::StopConnectionLost)
            return tr("Stopped by the safety link: the station stopped hearing race control. Resume it when the "
                      "track is clear.");
        return tr("Stopped from race control. The driver has no throttle until you resume it.");
    }
    return QString();
}

// Picks one whole object and never merges the two. If neither source has live data the result is
// empty, which the reportedFalse() tests read as nothing reported.
QJsonObject stationLive(const RaceStation &station)
{
    if (!station.live.isEmpty())
        return station.live;
    return station.loungeState.value(sp::KeyLive).toObject();
}

// Needs an explicit report that transmission is not running. Missing live data does not count as
// off, so a station that has not reported yet is not shown as such.
bool stationTransmissionOff(const RaceStation &station)
{
    return stationSupported(station) && reportedFalse(stationLive(station), sp::KeyRunning);
}

// Names one obstacle at a time, the transmitter first, so with both reported false the wheel is
// not mentioned. Empty means no obstacle was reported, not that both are known to be connected.
QString stationReadiness(const RaceStation &station)
{
    const QJsonObject live = stationLive(station);
    if (reportedFalse(live, sp::KeyTransmitterConnected))
        return tr("transmitter not connected");
    if (reportedFalse(live, sp::KeyWheelConnected))
        return tr("no wheel connected");
    return QString();
}

QString ordinalText(int n)
{
    // 11 to 13 break the last-digit rule in every hundred: 112 leaves 12 and gives "112th", while
    // 22 goes on to the switch and gives "22nd".
    if (n % 100 >= 11 && n % 100 <= 13)
        return QStringLiteral("%1th").arg(n);
    switch (n % 10) {
    case 1: return QStringLiteral("%1st").arg(n);
    case 2: return QStringLiteral("%1nd").arg(n);
    case 3: return QStringLiteral("%1rd").arg(n);
    default: return QStringLiteral("%1th").arg(n);
    }
}

QString clockText(qint64 ms)
{
    // Adding 999 before the division rounds up: 59001 ms becomes 60000 and shows "1:00", and 1 ms
    // shows "0:01". A countdown therefore reaches "0:00" only when no time is left.
    const qint64 t = ms + 999;
    const qint64 minutes = t / 60000;
    const qint64 seconds = t / 1000 - 60 * minutes;
    return QStringLiteral("%1:%2").arg(minutes).arg(twoDigits(seconds));
}

QString raceLeaderText(const RaceSession &session)
{
    const QList<RaceResult::Row> rows = session.results();
    const RaceResult::Row *leader = firstCrossed(rows);
    // Rows without a pass were skipped, so a car that is merely listed first is not named as
    // leader.
    if (!leader)
        return tr("Waiting for the first car over the line");
    if (session.config().type == race::Race)
        return tr("%1 is leading").arg(race::transponderText(*leader));
    return tr("Fastest: %1 · %2").arg(race::transponderText(*leader), race::lapTimeText(leader->best));
}

// Chooses the first measure that applies: cars finished under the flag, time left, the current
// lap, and last the elapsed time.
QString raceProgressText(const RaceSession &session)
{
    const QList<RaceResult::Row> rows = session.results();
    if (session.phase() == RaceSession::Flag) {
        // Cars that never crossed the line stay out of the total. With five rows, four crossed and
        // two finished, the text is "2 of 4 finished".
        int crossed = 0;
        int finished = 0;
        for (const RaceResult::Row &row : rows) {
            if (!hasCrossed(row))
                continue;
            ++crossed;
            if (row.finished)
                ++finished;
        }
        return tr("%1 of %2 finished").arg(finished).arg(crossed);
    }
    const qint64 left = session.timeLeftMs();
    // A negative value means there is no time limit to show; 0 still gives "0:00 left".
    if (left >= 0)
        return tr("%1 left").arg(clockText(left));
    const race::RaceConfig config = session.config();
    if (config.isLapRace()) {
        // The lap under way is the first row's laps plus one, capped at the race length: in a
        // 10-lap race, 3 laps give "Lap 4 of 10" and 10 laps stay at "Lap 10 of 10".
        const int lap = qMin(rows.isEmpty() ? 1 : rows.first().laps + 1, config.laps);
        return tr("Lap %1 of %2").arg(lap).arg(config.laps);
    }
    // Elapsed time rounds down, unlike clockText(): 65900 ms shows "1:05". A negative elapsed time
    // shows as zero, and minutes run on past 59 without an hours part.
    const qint64 seconds = qMax<qint64>(0, session.elapsedMs()) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(twoDigits(seconds % 60));
}

QString raceTimeText(const RaceManager &manager, const QString &raceId)
{
    const RaceManager::Race *race = manager.race(raceId);
    if (!race)
        return QString();
    const RaceSession *session = manager.session(raceId);
    if (session) {
        switch (session->phase()) {
        case RaceSession::Countdown: return tr("Starting in %1").arg(session->countdownLeft());
        case RaceSession::Green:
        case RaceSession::Flag: return raceProgressText(*session);
        case RaceSession::Finished: return tr("Finished");
        // An idle session goes on to the configured length, just like a race with no session.
        default: break;
        }
    }
    const race::RaceConfig &config = race->config;
    // Without a lap timer laps can't be counted, so this branch ignores a lap setting and shows
    // the minutes.
    if (manager.noTimer(raceId))
        return config.untimed ? tr("Free time") : minutesText(config.minutes);
    return config.isLapRace() ? lapsText(config.laps) : minutesText(config.minutes);
}

QString racePhaseCaption(const RaceManager &manager, const QString &raceId)
{
    const RaceSession *session = manager.session(raceId);
    if (session) {
        switch (session->phase()) {
        case RaceSession::Countdown: return tr("Starting");
        case RaceSession::Green: return raceProgressText(*session);
        // Just the word here; raceTimeText() gives the finished count for the same phase.
        case RaceSession::Flag: return tr("Flag");
        case RaceSession::Finished: return tr("Finished");
        default: break;
        }
    }
    return manager.isRaceOpen(raceId) ? tr("Ready to start") : tr("Set up");
}

QString raceStatusText(const RaceManager &manager, const QString &raceId)
{
    const RaceManager::Race *race = manager.race(raceId);
    if (!race)
        return QString();
    const RaceSession *session = manager.session(raceId);
    // The session's own config wins over the race's, so the text describes the session that is
    // being run if the two differ.
    const race::RaceConfig config = session ? session->config() : race->config;
    const bool noTimer = manager.noTimer(raceId);
    const QString kind = noTimer ? (config.untimed ? tr("Free time") : tr("Timed")) : race::typeName(config.type);
    QString phase;
    // idle() also covers the null session, so phase() is called only on one that exists.
    switch (idle(session) ? RaceSession::Idle : session->phase()) {
    case RaceSession::Countdown: phase = tr("starting"); break;
    case RaceSession::Green: phase = noTimer ? tr("no lap timer") : tr("on track"); break;
    case RaceSession::Flag: phase = tr("chequered flag"); break;
    case RaceSession::Finished: phase = tr("finished"); break;
    default:
        // Being open outranks the missing lap timer: an open race without one is still "ready to
        // start".
        if (manager.isRaceOpen(raceId))
            phase = tr("ready to start");
        else
            phase = noTimer ? tr("no lap timer") : tr("set up");
        break;
    }
    return joined(kind, phase);
}

QString raceRuleText(const RaceManager &manager, const QString &raceId)
{
    const RaceManager::Race *race = manager.race(raceId);
    if (!race)
        return QString();
    const RaceSession *session = manager.session(raceId);
    const bool noTimer = manager.noTimer(raceId);
    if (idle(session)) {
        int cars = 0;
        for (const QString &id : race->stations) {
            // A car counts if it is on the race's list, entered, and known to race control. Of
            // three listed stations, one not entered and one unknown leave "1 car".
            if (race->config.entrants.contains(id) && manager.control() && manager.control()->station(id))
                ++cars;
        }
        const QString count = cars == 1 ? tr("1 car") : tr("%1 cars").arg(cars);
        if (noTimer)
            return tr("%1 · stop, resume and max speed only").arg(count);
        return joined(count, race->config.type == race::Race ? tr("most laps wins") : tr("best lap wins"));
    }
    // idle() is true for a null session, so from here on session can be dereferenced.
    const RaceSession::Phase phase = session->phase();
    if (phase == RaceSession::Countdown)
        return tr("Cars are held. They all go together.");
    // Tested before Finished, so a session without a lap timer does not end with "No laps
    // recorded".
    if (noTimer)
        return tr("Stop, resume and max speed only");
    if (phase == RaceSession::Finished) {
        const QList<RaceResult::Row> rows = session->results();
        const RaceResult::Row *winner = firstCrossed(rows);
        if (!winner)
            return tr("No laps recorded");
        const QString name = race::transponderText(*winner);
        return session->config().type == race::Race ? tr("%1 won").arg(name) : tr("Fastest: %1").arg(name);
    }
    return raceLeaderText(*session);
}

// Works as a chain in which the first match wins: connection, race control support, transmission,
// then driving or stopped. Moving a test changes which text a car gets when several apply.
CarStatus carStatusText(const RaceManager &manager, const RaceStation &station)
{
    CarStatus status;
    // These returns leave kind at its default, Inactive, and so does the helicopter case below.
    switch (station.state) {
    case RaceStation::Connecting: status.text = tr("Connecting"); return status;
    case RaceStation::NoSignal: status.text = tr("Offline"); return status;
    case RaceStation::WrongCar: status.text = tr("Wrong car, blocked"); return status;
    case RaceStation::UpdateFirmware: status.text = tr("Update needed"); return status;
    default: break;
    }
    const QJsonObject &lounge = station.loungeState;
    if (!flag(lounge, sp::KeySupported)) {
        status.text = tr("Helicopter · view only");
        return status;
    }
    // Comes before the stopped flag, so a car whose transmission is off shows as waiting even if
    // its record also says stopped.
    if (stationTransmissionOff(station)) {
        status.kind = CarStatus::Waiting;
        status.transmissionOff = true;
        const QString missing = stationReadiness(station);
        status.text = missing.isEmpty() ? tr("Transmission off") : tr("Transmission off · %1").arg(missing);
        return status;
    }

    const QString raceId = manager.raceOfStation(station.id);
    const RaceSession *session = raceId.isEmpty() ? nullptr : manager.session(raceId);
    const int transponder = manager.transponder(station.id);
    QString position;
    bool finished = false;
    // A position needs a session under way, a lap timer and an assigned transponder; a number
    // below 1 means the car has none.
    if (session && session->phase() != RaceSession::Idle && !session->noTimer() && transponder >= 1) {
        const QList<RaceResult::Row> rows = session->results();
        for (int i = 0; i < rows.size(); ++i) {
            if (rows.at(i).transponder != transponder)
                continue;
            // The place is the row's index plus one, so a match at index 2 gives "3rd". A matching
            // row without a pass leaves position empty and finished false.
            if (hasCrossed(rows.at(i))) {
                position = ordinalText(i + 1);
                finished = rows.at(i).finished;
            }
            break;
        }
    }

    const bool open = !raceId.isEmpty() && manager.isRaceOpen(raceId);
    const bool racing = manager.isRacing(station.id);
    const RaceManager::CheckState check = manager.checkState(station.id);
    const bool answered = manager.checkAnswered(station.id);

    if (!flag(lounge, sp::KeyStopped)) {
        // A finish outranks the check result and the opted-out note, so the driver's place stays
        // visible while the car still rolls.
        if (finished) {
            status.kind = CarStatus::Running;
            status.driving = true;
            status.text = tr("Finished %1").arg(position);
        } else if (open && racing && check == RaceManager::NotReady && answered) {
            // The station is not flagged stopped here, yet the car is reported as waiting and
            // driving stays false because its check holds it.
            status.kind = CarStatus::Waiting;
            status.notReady = true;
            status.text = tr("Not ready · held by its check · to do: %1").arg(manager.checkTodo(station.id));
        } else {
            status.kind = CarStatus::Running;
            status.driving = true;
            status.text = flag(lounge, sp::KeyOptedOut)
                ? tr("This car's driver left race control · Stop takes the car back")
                : tr("Driving");
        }
        return status;
    }

    // Tested before the stop reasons, so a car stopped after its finish keeps its place instead of
    // appearing as stopped.
    if (finished) {
        status.kind = CarStatus::Waiting;
        status.text = tr("Finished %1").arg(position);
        return status;
    }
    if (lounge.value(sp::KeyStopReason).toString() == sp::StopConnectionLost) {
        status.kind = CarStatus::Stopped;
        status.text = tr("Stopped · safety link");
        // A safety link stop is shown outside a race too, but marked as stopped in a race only for
        // a car that is racing.
        status.stoppedInRace = racing;
        return status;
    }
    if (racing) {
        status.kind = CarStatus::Stopped;
        status.text = tr("Stopped");
        status.stoppedInRace = true;
        return status;
    }
    // The remaining cars are stopped without racing, which is expected, so they wait instead of
    // counting as stopped.
    status.kind = CarStatus::Waiting;
    const RaceManager::Race *race = raceId.isEmpty() ? nullptr : manager.race(raceId);
    // Relies on the order of the phase enum: in phases after Countdown the start is over, and
    // "until the start" would no longer fit.
    if (!open || !session || !race || session->phase() > RaceSession::Countdown) {
        status.text = tr("Held");
    } else if (!race->config.entrants.contains(station.id)) {
        status.text = tr("Held · not in this session");
    } else if (check == RaceManager::NotReady) {
        // notReady is set in both cases; the text separates a check with items still to do from a
        // car that gives no answer.
        status.notReady = true;
        status.text = answered ? tr("Not ready · to do: %1").arg(manager.checkTodo(station.id))
                               : tr("Not ready · the car isn't answering the check");
    } else if (check == RaceManager::Ready) {
        status.ready = true;
        status.text = tr("Ready · held until the start");
    } else {
        status.text = tr("Held until the start");
    }
    return status;
}

} // namespace rigvane
