/*
 * Keeps the races, the stations and entrants in each, the transponder numbers and the past
 * results, and gives each race a lap timer and a session to run it. Edits are saved to the
 * settings before they are signalled, and changes to race control's stations are first worked into
 * the races. A session reaches back through hooks that look its race up by id at each call, so an
 * edited race needs no new session. Race control supplies the station records and carries the
 * commands; when it turns inactive, the sessions are ended and the open races forgotten.
 */
#include "race/control/racemanager.h"

#include "cadrelui/store/settingssync.h"

#include "race/control/laptimer.h"
#include "race/control/racecontrol.h"
#include "race/control/racedriverchecks.h"
#include "race/control/racesession.h"
#include "race/control/racestatefeed.h"
#include "race/control/racestation.h"
#include "race/racelog.h"
#include "race/stationprotocol.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QTimer>
#include <QUuid>

namespace rigvane {

namespace sp = stationprotocol;

namespace {

const QString RacesKey = QStringLiteral("raceControl/races");
const QString TranspondersKey = QStringLiteral("raceControl/transponders");
const QString HistoryKey = QStringLiteral("raceControl/history");

QByteArray compact(const QJsonDocument &document)
{
    return document.toJson(QJsonDocument::Compact);
}

// Null is allowed and counts as not running, as do the idle and finished phases.
bool isRunning(const RaceSession *session)
{
    return session
        && (session->phase() == RaceSession::Countdown || session->phase() == RaceSession::Green
            || session->phase() == RaceSession::Flag);
}

} // namespace

RaceManager::RaceManager(RaceControl *control, QObject *parent, RaceClocks clocks)
    : QObject(parent)
    , m_control(control)
    , m_checks(std::make_unique<RaceDriverChecks>(control, this))
    , m_clocks(std::move(clocks))
    , m_feed(new RaceStateFeed(this, control, m_clocks))
{
    // Registered under its full name so that a result can also travel through queued connections.
    qRegisterMetaType<RaceResult>("rigvane::RaceResult");
    // The order matters: the stored races are read, then matched to the stations race control
    // includes, and only then given timers and sessions. What the matching changes here reaches
    // the settings with the next save.
    load();
    ensureDefaultRace();
    syncRuntimes();
    connect(m_control, &RaceControl::activeChanged, this, &RaceManager::onControlInactive);
    connect(m_control, &RaceControl::driverChanged, this, &RaceManager::onDriverChanged);
    connect(m_control, &RaceControl::stationsChanged, this, &RaceManager::onStationsChanged);
    m_feed->timer()->start();
}

QTimer *RaceManager::feedTimer() const
{
    return m_feed->timer();
}

int RaceManager::feedTicks() const
{
    return m_feed->ticks();
}

void RaceManager::feedTick()
{
    m_feed->tick();
}

RaceManager::~RaceManager()
{
    // Race control may already be gone (a sibling made before this): nothing a dying session
    // or lap timer signals may reach the hooks or the relays any more.
    m_feed->timer()->stop();
    // Sessions go before the timers, because each session was built on a pointer to its race's
    // timer.
    for (RaceSession *s : std::as_const(m_sessions)) {
        disconnect(s, nullptr, this, nullptr);
        delete s;
    }
    for (LapTimer *timer : std::as_const(m_timers)) {
        disconnect(timer, nullptr, this, nullptr);
        delete timer;
    }
    m_sessions.clear();
    m_timers.clear();
}

// The pointer leads into m_races, so it holds only until a race is added or removed. Code that
// signals in between needs a copy, as in openRace().
const RaceManager::Race *RaceManager::race(const QString &raceId) const
{
    for (const Race &r : m_races) {
        if (r.id == raceId)
            return &r;
    }
    return nullptr;
}

// The writable form of race(); whoever changes the race through it has to save and signal.
RaceManager::Race *RaceManager::raceRef(const QString &raceId)
{
    for (Race &r : m_races) {
        if (r.id == raceId)
            return &r;
    }
    return nullptr;
}

QString RaceManager::raceOfStation(const QString &stationId) const
{
    for (const Race &r : m_races) {
        if (r.stations.contains(stationId))
            return r.id;
    }
    return QString();
}

QStringList RaceManager::stations(const QString &raceId) const
{
    const Race *r = race(raceId);
    return r ? r->stations : QStringList();
}

// Numbers start at 1 and run on through the races in list order, skipping ids without a record:
// with two known stations in the first race, the first known one in the second is car 3. The
// result is 0 for a station that is unknown or in no race. Moving a station can therefore renumber
// others.
int RaceManager::carNumber(const QString &stationId) const
{
    int count = 0;
    for (const Race &r : m_races) {
        for (const QString &id : r.stations) {
            if (!m_control->station(id))
                continue;
            ++count;
            if (id == stationId)
                return count;
        }
    }
    return 0;
}

// The driver set for the station wins and the station's own name stands in for a missing one; with
// no record either, the text is empty.
QString RaceManager::driverName(const QString &stationId) const
{
    const QString driver = m_control->driverName(stationId);
    if (!driver.isEmpty())
        return driver;
    const RaceStation *record = m_control->station(stationId);
    return record ? record->name : QString();
}

bool RaceManager::isRacing(const QString &stationId) const
{
    // A station in no race gives an empty id, which finds no race because load() skips entries
    // without an id.
    const Race *r = race(raceOfStation(stationId));
    if (!r)
        return false;
    const RaceSession *s = session(r->id);
    return s && (s->phase() == RaceSession::Green || s->phase() == RaceSession::Flag)
        && r->config.entrants.contains(stationId);
}

bool RaceManager::noTimer(const QString &raceId) const
{
    const RaceSession *s = session(raceId);
    // Once the session has left Idle, its own answer decides. Before that the live link does, and
    // a missing timer or any link state but Linked means no timer.
    if (s && s->phase() != RaceSession::Idle)
        return s->noTimer();
    const LapTimer *timer = lapTimer(raceId);
    return !(timer && timer->linkState() == LapTimer::Linked);
}

QStringList RaceManager::resumableStations(const QStringList &ids) const
{
    QStringList resumable;
    for (const QString &id : ids) {
        const RaceStation *record = m_control->station(id);
        // A stopped station counts only while its race is in Green or Flag and it is entered
        // there. The result keeps the order of ids.
        if (record && stationSupported(*record) && stationStopped(*record) && isRacing(id))
            resumable.append(id);
    }
    return resumable;
}

// Returns the record instead of a plain yes so that callers can read on from it. Null covers an
// unknown station, an unsupported one and one that opted out; a lounge state without the opt-out
// key counts as taking part.
const RaceStation *RaceManager::takingPart(const QString &stationId) const
{
    const RaceStation *record = m_control->station(stationId);
    if (!record || !stationSupported(*record) || record->loungeState.value(sp::KeyOptedOut).toBool(false))
        return nullptr;
    return record;
}

QString RaceManager::addRace()
{
    QString id;
    // Eight characters of a UUID can repeat, so ids are drawn until one is free.
    do
        id = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    while (race(id));
    Race added;
    added.id = id;
    // The number is the new length of the list: with two races present, the next is "Track 3".
    // Names need not be unique, since races are told apart by id.
    added.name = tr("Track %1").arg(m_races.size() + 1);
    m_races.append(added);
    // The timer and session are made before the signal, so a listener can already find them for
    // the new race.
    syncRuntimes();
    save();
    Q_EMIT racesChanged();
    return id;
}

void RaceManager::removeRace(const QString &raceId)
{
    // One race has to remain, because it takes over the stations of the removed one. A running or
    // open race stays as well.
    if (m_races.size() < 2 || !race(raceId) || isRunning(session(raceId)) || isRaceOpen(raceId))
        return;
    Race removed;
    for (int i = 0; i < m_races.size(); ++i) {
        if (m_races.at(i).id == raceId) {
            removed = m_races.takeAt(i);
            break;
        }
    }
    // Looked up after the removal, so that taking out the front race makes the next one the heir.
    // Each station that moves is entered there, even if it was not an entrant before.
    Race &first = m_races.first();
    for (const QString &id : std::as_const(removed.stations)) {
        first.stations.append(id);
        first.config.entrants.append(id);
    }
    ensureDefaultRace();
    syncRuntimes();
    save();
    Q_EMIT racesChanged();
}

void RaceManager::renameRace(const QString &raceId, const QString &name)
{
    Race *r = raceRef(raceId);
    // Trimming comes first, so a name made of blanks leaves the old one in place and an unchanged
    // name causes neither a save nor a signal.
    const QString trimmed = name.trimmed();
    if (!r || trimmed.isEmpty() || trimmed == r->name)
        return;
    r->name = trimmed;
    save();
    Q_EMIT racesChanged();
}

void RaceManager::setConfig(const QString &raceId, const race::RaceConfig &config)
{
    Race *r = raceRef(raceId);
    if (!r)
        return;
    r->config = config;
    // The new config brings its own entrants, which this cuts down to the race's stations: with
    // stations A and B, entrants B, C, B become just B.
    ensureDefaultRace();
    save();
    Q_EMIT racesChanged();
}

void RaceManager::moveStation(const QString &stationId, const QString &raceId)
{
    Race *target = raceRef(raceId);
    if (!target || target->stations.contains(stationId))
        return;
    // The station leaves every race before it joins the target, so it is never listed in two. It
    // arrives as an entrant whatever it was before.
    for (Race &r : m_races) {
        r.stations.removeAll(stationId);
        r.config.entrants.removeAll(stationId);
    }
    target->stations.append(stationId);
    target->config.entrants.append(stationId);
    save();
    Q_EMIT racesChanged();
}

void RaceManager::setEntered(const QString &raceId, const QString &stationId, bool entered)
{
    Race *r = raceRef(raceId);
    // Only a station of this race can be entered. The last comparison drops calls that would
    // change nothing, which also keeps the entrants free of duplicates.
    if (!r || !r->stations.contains(stationId) || r->config.entrants.contains(stationId) == entered)
        return;
    if (entered)
        r->config.entrants.append(stationId);
    else
        r->config.entrants.removeAll(stationId);
    save();
    Q_EMIT racesChanged();
}

void RaceManager::setTransponder(const QString &stationId, int number)
{
    if (number > 0) {
        if (m_transponders.value(stationId) == number)
            return;
        // A number belongs to one station, so its previous holder loses it: if A has 7 and B is
        // given 7, A is left without one. erase() returns the next entry, so the iterator steps on
        // only when nothing was erased.
        for (auto it = m_transponders.begin(); it != m_transponders.end();) {
            if (it.value() == number)
                it = m_transponders.erase(it);
            else
                ++it;
        }
        m_transponders.insert(stationId, number);
    } else {
        // Zero or a negative number takes the station's transponder away; without one there is
        // nothing to save.
        if (!m_transponders.remove(stationId))
            return;
    }
    save();
    Q_EMIT racesChanged();
}

void RaceManager::clearHistory()
{
    if (m_history.isEmpty())
        return;
    m_history.clear();
    save();
    Q_EMIT historyChanged();
}

void RaceManager::onStationsChanged()
{
    // Runs for each stationsChanged, which also reports names, drivers and the active state, so
    // racesChanged goes out even when the lists stay as they were.
    ensureDefaultRace();
    syncRuntimes();
    save();
    Q_EMIT racesChanged();
}

// Brings the races into line with race control's included stations: at least one race, each
// included station with a record in exactly one race, and entrants drawn from their race's
// stations. With A, B and C included and races holding A, X and A, B, the first ends with A, C and
// the second with B. It neither saves nor signals.
void RaceManager::ensureDefaultRace()
{
    QStringList known;
    for (const QString &id : m_control->included()) {
        if (m_control->station(id) && !known.contains(id))
            known.append(id);
    }
    if (m_races.isEmpty()) {
        Race first;
        first.id = QStringLiteral("r1");
        first.name = tr("Track 1");
        m_races.append(first);
    }
    // Shared by all races, so the first race that lists a station keeps it and later ones lose it.
    QSet<QString> kept;
    for (Race &r : m_races) {
        QStringList stations;
        for (const QString &id : std::as_const(r.stations)) {
            if (known.contains(id) && !kept.contains(id)) {
                stations.append(id);
                kept.insert(id);
            }
        }
        r.stations = stations;
    }
    // Newcomers join the first race as entrants. known has no duplicates, so kept need not be
    // updated here.
    for (const QString &id : std::as_const(known)) {
        if (kept.contains(id))
            continue;
        m_races.first().stations.append(id);
        m_races.first().config.entrants.append(id);
    }
    // Comes after the station lists are final, so entrants whose station has left the race drop
    // out and the newcomers stay.
    for (Race &r : m_races) {
        QStringList entrants;
        for (const QString &id : std::as_const(r.config.entrants)) {
            if (r.stations.contains(id) && !entrants.contains(id))
                entrants.append(id);
        }
        r.config.entrants = entrants;
    }
    // Numbers depend on the record, not on inclusion: a station that is no longer included keeps
    // its transponder until race control has no record of it.
    for (auto it = m_transponders.begin(); it != m_transponders.end();) {
        if (!m_control->station(it.key()))
            it = m_transponders.erase(it);
        else
            ++it;
    }
}

// Missing or unreadable settings end as empty lists, since a failed parse gives a null document.
// Station lists are taken as stored and put right afterwards by ensureDefaultRace().
void RaceManager::load()
{
    QSettings settings;
    const QJsonArray races = QJsonDocument::fromJson(settings.value(RacesKey).toByteArray()).array();
    for (const QJsonValue &value : races) {
        const QJsonObject object = value.toObject();
        Race r;
        r.id = object.value(QLatin1String("id")).toString();
        // race() searches what has been read so far, so the first of two entries with the same id
        // stays.
        if (r.id.isEmpty() || race(r.id))
            continue;
        r.name = object.value(QLatin1String("name")).toString();
        for (const QJsonValue &station : object.value(QLatin1String("stations")).toArray()) {
            if (station.isString())
                r.stations.append(station.toString());
        }
        r.config = race::configFromJson(object.value(QLatin1String("config")).toObject());
        m_races.append(r);
    }
    const QJsonObject numbers = QJsonDocument::fromJson(settings.value(TranspondersKey).toByteArray()).object();
    for (auto it = numbers.begin(); it != numbers.end(); ++it) {
        // Text and fractions read as 0 and are left out together with zeros and negative numbers.
        const int number = it.value().toInt(0);
        if (number > 0)
            m_transponders.insert(it.key(), number);
    }
    const QJsonArray history = QJsonDocument::fromJson(settings.value(HistoryKey).toByteArray()).array();
    for (const QJsonValue &value : history) {
        if (value.isObject())
            m_history.append(RaceResult::fromJson(value.toObject()));
    }
}

// All three values are written each time, under the keys and in the shape that load() reads, so a
// new field has to be added in both places.
void RaceManager::save() const
{
    QJsonArray races;
    for (const Race &r : m_races) {
        races.append(QJsonObject {{QStringLiteral("id"), r.id},
                                  {QStringLiteral("name"), r.name},
                                  {QStringLiteral("stations"), QJsonArray::fromStringList(r.stations)},
                                  {QStringLiteral("config"), race::configToJson(r.config)}});
    }
    QJsonObject numbers;
    for (auto it = m_transponders.cbegin(); it != m_transponders.cend(); ++it)
        numbers.insert(it.key(), it.value());
    QJsonArray history;
    for (const RaceResult &result : m_history)
        history.append(result.toJson());
    QSettings settings;
    settings.setValue(RacesKey, compact(QJsonDocument(races)));
    settings.setValue(TranspondersKey, compact(QJsonDocument(numbers)));
    settings.setValue(HistoryKey, compact(QJsonDocument(history)));
    syncSettings(settings);
}

// The lap timers and sessions, and the hooks that tie a session to its race.
void RaceManager::syncRuntimes()
{
    QSet<QString> ids;
    for (const Race &r : std::as_const(m_races))
        ids.insert(r.id);
    // A copy of the keys, because the loop takes entries out of the map.
    const QStringList held = m_sessions.keys();
    for (const QString &id : held) {
        if (ids.contains(id))
            continue;
        // The maps let go at once, but the objects live until the event loop runs again, so one
        // that is in the middle of a signal is not destroyed under its own call.
        m_sessions.take(id)->deleteLater();
        if (LapTimer *timer = m_timers.take(id))
            timer->deleteLater();
    }
    for (const Race &r : std::as_const(m_races)) {
        // A session that exists is left alone, so a race under way survives changes to the list.
        if (!m_sessions.contains(r.id))
            createRuntime(r.id);
    }
}

// Searches one race only: a number whose station sits in another race gives an empty id.
QString RaceManager::stationOfTransponder(const QString &raceId, int transponder) const
{
    for (const QString &id : stations(raceId)) {
        if (m_transponders.value(id) == transponder)
            return id;
    }
    return QString();
}

// Call it once per race id, as syncRuntimes() does: a second call would replace the map entries
// and lose hold of the first timer and session. The hooks capture the id and not a pointer, since
// the race may move in the list or go while its session still lives; they then return empty
// values.
void RaceManager::createRuntime(const QString &raceId)
{
    auto *timer = new LapTimer(raceId, this, m_clocks);
    m_timers.insert(raceId, timer);

    RaceSession::Hooks hooks;
    hooks.config = [this, raceId] {
        const Race *r = race(raceId);
        return r ? r->config : race::RaceConfig();
    };
    hooks.raceName = [this, raceId] {
        const Race *r = race(raceId);
        return r ? r->name : QString();
    };
    hooks.transponders = [this, raceId] {
        QHash<QString, int> numbers;
        for (const QString &id : stations(raceId)) {
            // value() gives 0 for a station without a number, and the test keeps those out.
            const int number = m_transponders.value(id);
            if (number > 0)
                numbers.insert(id, number);
        }
        return numbers;
    };
    hooks.driverName = [this, raceId](int transponder) {
        const QString id = stationOfTransponder(raceId, transponder);
        return id.isEmpty() ? QString() : driverName(id);
    };
    // Given only when a driver is set. Without one, the driver name hook already falls back to the
    // station's name, and both would read the same.
    hooks.carName = [this, raceId](int transponder) {
        const QString id = stationOfTransponder(raceId, transponder);
        if (id.isEmpty() || m_control->driverName(id).isEmpty())
            return QString();
        const RaceStation *record = m_control->station(id);
        return record ? record->name : QString();
    };
    // The order is that of the race's stations, not of the config's entrants. A station that opted
    // out or is unsupported is left out here while the config still lists it.
    hooks.entrants = [this, raceId] {
        QStringList entrants;
        const Race *r = race(raceId);
        if (!r)
            return entrants;
        for (const QString &id : r->stations) {
            if (takingPart(id) && r->config.entrants.contains(id))
                entrants.append(id);
        }
        return entrants;
    };
    // The command runs its callback even when the station cannot be asked, so the session hears
    // back in that case too.
    hooks.stopStation = [this](const QString &id, std::function<void(bool)> done) {
        m_control->command(id, sp::ActionLoungeStop, QJsonObject(), std::move(done));
    };
    hooks.releaseStation = [this](const QString &id) {
        m_control->command(id, sp::ActionLoungeRelease, QJsonObject(), RaceControl::CommandCallback());
    };
    hooks.armStart = [this](const QString &id, int inMs) {
        const RaceStation *record = m_control->station(id);
        // A station whose lounge state lacks the race data flag, or has it false, is not sent the
        // start.
        if (!record || !record->loungeState.value(sp::KeyRaceData).toBool(false))
            return;
        m_control->command(id, sp::ActionLoungeArmStart, QJsonObject {{QString(sp::KeyInMs), inMs}},
                           RaceControl::CommandCallback());
    };

    auto *session = new RaceSession(timer, std::move(hooks), this, m_clocks);
    m_sessions.insert(raceId, session);

    // These connections add the race id, so that listeners of the manager can tell which race
    // changed.
    connect(timer, &LapTimer::changed, this, [this, raceId] { Q_EMIT raceChanged(raceId); });
    connect(timer, &LapTimer::passesChanged, this, [this, raceId] { Q_EMIT raceChanged(raceId); });
    connect(timer, &LapTimer::failed, this,
            [this, raceId](const QString &message) { Q_EMIT timerFailed(raceId, message); });
    connect(session, &RaceSession::changed, this, [this, raceId] { onSessionChanged(raceId); });
    connect(session, &RaceSession::beep, this, &RaceManager::beep);
    connect(session, &RaceSession::finished, this, &RaceManager::onSessionFinished);
}

// Race control has a single heartbeat switch for all races, so it is worked out from all sessions:
// one race going Green must not stop the heartbeats that another's countdown still needs.
void RaceManager::onSessionChanged(const QString &raceId)
{
    bool countdown = false;
    for (const RaceSession *s : std::as_const(m_sessions))
        countdown = countdown || s->phase() == RaceSession::Countdown;
    m_control->setHeartbeatWanted(countdown);
    Q_EMIT raceChanged(raceId);
}

void RaceManager::onSessionFinished(const RaceResult &result)
{
    // The newest result comes first, so the oldest ones fall off the end once the limit is passed.
    m_history.prepend(result);
    while (m_history.size() > HistoryLimit)
        m_history.removeLast();
    save();
    Q_EMIT historyChanged();
}

void RaceManager::onControlInactive()
{
    // activeChanged reports both directions, and only turning inactive needs work here.
    if (m_control->isActive())
        return;
    // A copy of the list, because these calls may signal and a listener may change the races and
    // with them the map. A session dropped that way is deleted later, so its pointer still holds
    // in this loop.
    const QList<RaceSession *> sessions = m_sessions.values();
    for (RaceSession *s : sessions) {
        s->cancelCountdown();
        s->endNow();
        s->reset();
    }
    m_feed->forgetSent();
    // Cleared without closeRace(), so no commands to end the checks are sent; race control keeps
    // its links only while it is active.
    m_openRaces.clear();
}

// Opening a race for a start, with its driver checks.
RaceManager::CheckState RaceManager::checkState(const QString &stationId) const
{
    return m_checks->state(stationId);
}

bool RaceManager::checkAnswered(const QString &stationId) const
{
    return m_checks->answered(stationId);
}

QString RaceManager::checkTodo(const QString &stationId) const
{
    return m_checks->todo(stationId);
}

QStringList RaceManager::notReadyEntrants(const QString &raceId) const
{
    return m_checks->notReadyEntrants(raceId);
}

void RaceManager::askCheck(const QString &stationId)
{
    m_checks->ask(stationId);
}

void RaceManager::markReady(const QString &stationId)
{
    m_checks->markReady(stationId);
}

void RaceManager::openRace(const QString &raceId)
{
    const Race *found = race(raceId);
    RaceSession *s = session(raceId);
    if (!found || !s || isRaceOpen(raceId))
        return;
    // A copy: the reset below signals, and a listener may change the race list.
    const Race r = *found;
    // An old result goes first, because onDriverChanged() asks for a new check only while the
    // session is idle.
    if (s->phase() == RaceSession::Finished)
        s->reset();
    m_openRaces.insert(raceId);
    qCInfo(lcRace).noquote() << "Race control: race created" << r.name;
    const QStringList ids = r.stations;
    for (const QString &id : ids) {
        // Asks entrants only, and passes over stations that opted out, are unsupported or report
        // no check.
        if (m_checks->runsChecks(id) && r.config.entrants.contains(id))
            askCheck(id);
    }
    Q_EMIT raceChanged(raceId);
}

// Does nothing during a countdown, Green or Flag: the session has to be out of these phases before
// the race can be closed.
void RaceManager::closeRace(const QString &raceId)
{
    const Race *found = race(raceId);
    RaceSession *s = session(raceId);
    if (!found || !s || s->phase() == RaceSession::Countdown || s->phase() == RaceSession::Green
        || s->phase() == RaceSession::Flag)
        return;
    const Race r = *found;
    if (s->phase() == RaceSession::Finished)
        s->reset();
    // remove() tells whether the race was open, so closing it again sends no commands. The signal
    // below still goes out, as the reset may have changed the session.
    if (m_openRaces.remove(raceId)) {
        qCInfo(lcRace).noquote() << "Race control: race closed" << r.name;
        const QStringList ids = r.stations;
        // Unlike in openRace(), entrants are not singled out: a station may have been taken out of
        // the entrants after its check was asked for.
        for (const QString &id : ids) {
            if (m_checks->runsChecks(id))
                m_checks->switchOff(id);
        }
    }
    Q_EMIT raceChanged(raceId);
}

void RaceManager::onDriverChanged(const QString &stationId)
{
    const Race *r = race(raceOfStation(stationId));
    if (!r)
        return;
    const RaceSession *s = session(r->id);
    // A change of driver calls for a new check, but only in the time between opening the race and
    // its countdown, and only for an entrant.
    if (m_control->isActive() && isRaceOpen(r->id) && s && s->phase() == RaceSession::Idle
        && r->config.entrants.contains(stationId))
        askCheck(stationId);
}

} // namespace rigvane
