/*
 * Turns race control's JSON into compact binary entries for the car's receiver and counts down an
 * armed start. parseRaceState stores a state and writes it at once, then the feed timer repeats it
 * with its times aged until race control goes quiet. The driver name and result records are queued
 * in m_pending and sent one after another by a single due timer. Arming runs beside this on its
 * own timer and ends by releasing the race hold or by being cancelled. Both halves share
 * m_heardMs, the last time race control was heard.
 */
#include "race/station/loungeracedata.h"

#include "core/crsfprotocol.h"
#include "core/racehold.h"
#include "core/rigvanecontroller.h"
#include "core/transmitterlink.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <optional>

namespace rigvane {

namespace {

constexpr quint8 Version = 1;
constexpr quint8 ReceiverAddress = 0xC8;
constexpr quint8 StationAddress = 0xEF;
// The largest 24-bit number means "no time", so real times are capped one below it. The 16-bit
// pair that follows works the same way.
constexpr qint64 NoTime24 = 0xFFFFFF;
constexpr qint64 MaxTime24 = 0xFFFFFE;
constexpr qint64 NoValue16 = 65535;
constexpr qint64 MaxValue16 = 65534;
// The sequence value whose byte, followed by a green lap race's flags, the transmit path
// refuses to send.
constexpr quint8 SkippedSequence = 0x2D;

// The index in this list is the phase number sent to the receiver in the low three bits of the
// flags byte, so the order is part of the format.
const QStringList &phaseNames()
{
    static const QStringList names {QStringLiteral("idle"), QStringLiteral("countdown"),
                                    QStringLiteral("green"), QStringLiteral("flag"),
                                    QStringLiteral("finished")};
    return names;
}

// A JSON number cut toward zero; none for anything else, and for numbers no 64-bit integer
// holds (a conversion of those would be undefined).
std::optional<qint64> truncated(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = std::trunc(value.toDouble());
    if (!std::isfinite(d) || d < -9.0e18 || d > 9.0e18)
        return std::nullopt;
    return qint64(d);
}

bool isWhole(const QJsonValue &value)
{
    // The finite check is needed because truncating infinity gives infinity again, which would
    // pass as whole.
    return value.isDouble() && std::isfinite(value.toDouble())
        && value.toDouble() == std::trunc(value.toDouble());
}

// A whole number, or the fallback (also for a number that is not whole).
qint64 wholeOr(const QJsonValue &value, qint64 fallback)
{
    return isWhole(value) ? truncated(value).value_or(fallback) : fallback;
}

// Squeezes a count into one byte: 300 becomes 255, -4 becomes 0, and 2.5 becomes 0 because it is
// not whole.
int count8(const QJsonValue &value)
{
    return int(std::clamp<qint64>(wholeOr(value, 0), 0, 255));
}

// A lap time or total from the results: none for a missing, non-numeric or negative value.
qint64 time24(const QJsonValue &value)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble()) || value.toDouble() < 0)
        return NoTime24;
    return qint64(std::min(std::trunc(value.toDouble()), double(MaxTime24)));
}

// For times already held as integers, where a negative one stands for "none".
qint64 storedTime24(qint64 cs)
{
    return cs < 0 ? NoTime24 : std::min(cs, MaxTime24);
}

// High byte first. A negative gap keeps its two's complement form: -150 goes out as FF 6A.
void put16(QByteArray *out, qint64 v)
{
    out->append(char((v >> 8) & 0xFF));
    out->append(char(v & 0xFF));
}

void put24(QByteArray *out, qint64 v)
{
    out->append(char((v >> 16) & 0xFF));
    out->append(char((v >> 8) & 0xFF));
    out->append(char(v & 0xFF));
}

// Latin-1, cut to the length, every byte the receiver's font lacks shown as "?".
QByteArray displayText(const QString &text, int maxBytes)
{
    // Latin-1 uses one byte per character, so the cut cannot split one. An "é" fits Latin-1 but
    // lies above 126, and so is shown as "?".
    QByteArray bytes = text.toLatin1().left(maxBytes);
    for (char &c : bytes) {
        const auto b = quint8(c);
        if (b < 32 || b > 126)
            c = '?';
    }
    return bytes;
}

} // namespace

// The timers are set up here but started elsewhere: the feed by a parsed state, the arm tick by
// armStart, the due timer whenever something is queued.
LoungeRaceData::LoungeRaceData(RigvaneController *controller, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
{
    m_feedTimer = new QTimer(this);
    m_feedTimer->setObjectName(QStringLiteral("raceDataFeedTimer"));
    m_feedTimer->setInterval(FeedIntervalMs);
    connect(m_feedTimer, &QTimer::timeout, this, &LoungeRaceData::onFeedTick);

    m_armTimer = new QTimer(this);
    m_armTimer->setObjectName(QStringLiteral("armTickTimer"));
    m_armTimer->setTimerType(Qt::PreciseTimer);
    m_armTimer->setInterval(ArmTickMs);
    connect(m_armTimer, &QTimer::timeout, this, &LoungeRaceData::onArmTick);

    m_dueTimer = new QTimer(this);
    m_dueTimer->setObjectName(QStringLiteral("raceDataDueTimer"));
    m_dueTimer->setTimerType(Qt::PreciseTimer);
    m_dueTimer->setSingleShot(true);
    connect(m_dueTimer, &QTimer::timeout, this, &LoungeRaceData::onDueTimer);

    connect(m_controller->raceHold(), &RaceHold::stateChanged, this,
            &LoungeRaceData::onLoungeStateChanged);
}

LoungeRaceData::~LoungeRaceData() = default;

void LoungeRaceData::setClock(Clock clock)
{
    m_clock.set(std::move(clock));
}

qint64 LoungeRaceData::now() const
{
    return m_clock.now();
}

// Refuses a delay out of range and a car that is not stopped, leaving any earlier countdown as it
// was. A valid call while armed restarts the countdown with the new delay.
bool LoungeRaceData::armStart(int inMs)
{
    if (inMs < MinArmMs || inMs > MaxArmMs || !m_controller->raceHold()->state().stopped)
        return false;
    // The arming request itself counts as hearing from race control. Without this, an old time
    // could make the first tick cancel the start for silence.
    m_heardMs = now();
    m_armed = true;
    m_armDelayMs = inMs;
    m_armedSinceMs = now();
    m_armTimer->start();
    emit armedChanged();
    return true;
}

void LoungeRaceData::disarm()
{
    if (m_armed)
        endArm();
}

// Ends the countdown without releasing the hold.
void LoungeRaceData::endArm()
{
    m_armed = false;
    m_armTimer->stop();
    emit armedChanged();
}

int LoungeRaceData::remainingMs() const
{
    if (!m_armed)
        return -1;
    // Held at zero for the short time between the delay running out and the tick that acts on it.
    // With a delay of 3000 and 1200 ms gone, the result is 1800.
    return int(std::max<qint64>(0, m_armDelayMs - since(m_armedSinceMs, now())));
}

void LoungeRaceData::noteRaceControlHeard()
{
    m_heardMs = now();
}

void LoungeRaceData::onArmTick()
{
    if (!m_armed)
        return;
    const qint64 heard = since(m_heardMs, now());
    // Silence is tested before the delay, so a start that falls due after race control went quiet
    // is cancelled and not carried out.
    if (heard >= 0 && heard <= ArmSilenceMs) {
        if (since(m_armedSinceMs, now()) < m_armDelayMs)
            return;
        // Cleared before release(), so that a stateChanged raised by it finds nothing armed in
        // onLoungeStateChanged and armedChanged is emitted once.
        m_armed = false;
        m_armTimer->stop();
        m_controller->raceHold()->release();
        emit armedChanged();
        return;
    }
    // Race control went quiet: nobody would be there to stop the car again.
    endArm();
}

// When the stop is lifted by another route, there is nothing left for the countdown to release.
void LoungeRaceData::onLoungeStateChanged()
{
    if (m_armed && !m_controller->raceHold()->state().stopped)
        endArm();
}

bool LoungeRaceData::parseRaceState(const QJsonObject &data)
{
    const QJsonValue phaseValue = data.value(QStringLiteral("phase"));
    const int phase = phaseValue.isString() ? int(phaseNames().indexOf(phaseValue.toString())) : -1;
    // An unknown or missing phase rejects the whole message before anything is touched, and it
    // does not count as hearing from race control.
    if (phase < 0)
        return false;
    m_heardMs = now();

    RaceState s;
    s.phase = phase;
    s.lapRace = data.value(QStringLiteral("lapRace")).toBool(false);
    s.noTimer = data.value(QStringLiteral("noTimer")).toBool(false);
    s.finished = data.value(QStringLiteral("finished")).toBool(false);
    s.position = count8(data.value(QStringLiteral("position")));
    s.lap = count8(data.value(QStringLiteral("lap")));
    s.totalLaps = count8(data.value(QStringLiteral("totalLaps")));
    s.timeLeftMs = truncated(data.value(QStringLiteral("timeLeftMs"))).value_or(-1);
    for (auto [key, field] : {std::pair {"lastCs", &s.lastCs}, std::pair {"bestCs", &s.bestCs}}) {
        // A missing time becomes -1, later sent as "no time", whereas a number that is not whole
        // becomes 0.
        const QJsonValue v = data.value(QLatin1String(key));
        *field = !v.isDouble() ? -1 : wholeOr(v, 0);
    }
    const QJsonValue gapLaps = data.value(QStringLiteral("gapLaps"));
    // A numeric gapLaps wins over gapCs, and the flag records which unit the shared gap field
    // holds.
    s.gapIsLaps = gapLaps.isDouble();
    s.gap = wholeOr(s.gapIsLaps ? gapLaps : data.value(QStringLiteral("gapCs")), 0);
    s.crossingAgeMs = truncated(data.value(QStringLiteral("crossingAgeMs"))).value_or(-1);
    s.name = data.value(QStringLiteral("name")).toString().left(NameLength);

    // Has to be worked out before m_state is overwritten below. The first state after
    // clearRaceData counts as a new name too.
    const bool nameChanged = !m_haveRaceData || s.name != m_state.name;
    m_records = phase == Finished
        ? buildResultRecords(data.value(QStringLiteral("results")).toObject())
        : QList<QByteArray>();

    m_state = s;
    m_haveRaceData = true;
    ++m_sequence;
    // Steps from 0x2C straight to 0x2E.
    if (m_sequence == SkippedSequence)
        ++m_sequence;
    // The base from which raceStateValue ages the times, so it is set before the write that
    // follows.
    m_stateReceivedMs = now();

    // If the link cannot take a write now, the state is still kept and the feed tick sends it
    // later.
    if (canWrite())
        writeEntry(RaceStateEntry, raceStateValue());
    if (nameChanged) {
        scheduleName();
        // Restarts the count for the periodic repeat, as the name has just been queued.
        m_feedTicks = 0;
    }
    scheduleRecords();
    m_feedTimer->start();
    return true;
}

// Raising the generation makes queued result records stale. A countdown to an armed start is left
// alone.
void LoungeRaceData::clearRaceData()
{
    m_haveRaceData = false;
    m_records.clear();
    ++m_generation;
    m_feedTimer->stop();
}

bool LoungeRaceData::canWrite() const
{
    return m_controller->isRunning() && !m_controller->transmitterLink()->isConfigMode();
}

// Built anew for every write, so a repeated state carries current times rather than those at its
// arrival. The result is 20 bytes, and its field order and widths are fixed by the appends below.
QByteArray LoungeRaceData::raceStateValue() const
{
    const qint64 e = std::max<qint64>(0, since(m_stateReceivedMs, now()));
    const bool running = m_state.phase == Green || m_state.phase == Flag;

    qint64 timeLeft = NoValue16;
    if (m_state.timeLeftMs >= 0) {
        const qint64 t = m_state.timeLeftMs - (running ? e : 0);
        // Rounds up to whole seconds, so 0 appears when the time is really over. 61200 ms received
        // 500 ms ago in a green phase leaves 60700 and is sent as 61.
        timeLeft = t <= 0 ? 0 : std::min<qint64>(t / 1000 + (t % 1000 ? 1 : 0), MaxValue16);
    }
    qint64 crossingAge = NoValue16;
    if (m_state.crossingAgeMs >= 0)
        crossingAge = std::min<qint64>(
            (m_state.crossingAgeMs + (running && !m_state.finished ? e : 0)) / 10, MaxValue16);
    qint64 armed = NoValue16;
    // The remaining delay is sent during the countdown phase alone; otherwise the field says "no
    // value".
    if (m_state.phase == Countdown && m_armed)
        armed = std::min<qint64>(remainingMs(), MaxValue16);

    QByteArray v;
    v.append(char(Version));
    v.append(char(m_sequence));
    // The phase fills bits 0 to 2 and the switches sit above it. A green lap race gives 2 + 8 =
    // 0x0A, and a gap counted in laps makes that 0x2A.
    v.append(char((m_state.phase & 0x07) | (m_state.lapRace ? 0x08 : 0) | (m_state.noTimer ? 0x10 : 0)
                  | (m_state.gapIsLaps ? 0x20 : 0) | (m_state.finished ? 0x40 : 0)));
    v.append(char(m_state.position));
    v.append(char(m_state.lap));
    v.append(char(m_state.totalLaps));
    put16(&v, timeLeft);
    put24(&v, storedTime24(m_state.lastCs));
    put24(&v, storedTime24(m_state.bestCs));
    put16(&v, std::clamp<qint64>(m_state.gap, -32768, 32767));
    put16(&v, crossingAge);
    put16(&v, armed);
    return v;
}

QByteArray LoungeRaceData::driverNameValue() const
{
    const QByteArray name = displayText(m_state.name, NameLength);
    // An empty name is sent as a single zero byte, so the entry still gets a value.
    return name.isEmpty() ? QByteArray(1, '\0') : name;
}

// Each record begins with the entry it is to be written to, which onDueTimer splits off before
// sending. Empty results give no records at all, not even a summary.
QList<QByteArray> LoungeRaceData::buildResultRecords(const QJsonObject &results)
{
    QList<QByteArray> records;
    if (results.isEmpty())
        return records;
    QByteArray summary;
    summary.append(char(ResultSummaryEntry));
    summary.append(char(Version));
    summary.append(char(count8(results.value(QStringLiteral("place")))));
    summary.append(char(count8(results.value(QStringLiteral("cars")))));
    summary.append(char(count8(results.value(QStringLiteral("laps")))));
    put24(&summary, time24(results.value(QStringLiteral("totalCs"))));
    put24(&summary, time24(results.value(QStringLiteral("bestCs"))));
    records.append(summary);

    const QJsonArray rows = results.value(QStringLiteral("rows")).toArray();
    // Extra rows are dropped, and the count put in each row is the number kept, not the number
    // received.
    const int count = int(std::min<qsizetype>(MaxResultRows, rows.size()));
    for (int i = 0; i < count; ++i) {
        const QJsonObject row = rows.at(i).toObject();
        const QString kind = row.value(QStringLiteral("kind")).toString();
        const int kindBits = kind == QLatin1String("gap") ? 1 : kind == QLatin1String("laps") ? 2 : 0;
        const QJsonValue valueJson = row.value(QStringLiteral("value"));
        // Unlike time24, a missing or negative value becomes 0 here, not the "no time" mark.
        const qint64 value = valueJson.isDouble() && std::isfinite(valueJson.toDouble())
            ? qint64(std::clamp(std::trunc(valueJson.toDouble()), 0.0, double(MaxTime24)))
            : 0;
        QByteArray r;
        r.append(char(ResultRowEntry));
        r.append(char(Version));
        r.append(char(i));
        r.append(char(count));
        r.append(char(count8(row.value(QStringLiteral("pos")))));
        // The low two bits hold the kind, bit 2 "fl" and bit 3 "you": a gap row with "fl" set
        // gives 5.
        r.append(char(kindBits | (row.value(QStringLiteral("fl")).toBool(false) ? 0x04 : 0)
                      | (row.value(QStringLiteral("you")).toBool(false) ? 0x08 : 0)));
        put24(&r, value);
        put24(&r, time24(row.value(QStringLiteral("bestCs"))));
        r.append(displayText(row.value(QStringLiteral("name")).toString(), 8));
        records.append(r);
    }
    return records;
}

void LoungeRaceData::onFeedTick()
{
    const qint64 heard = since(m_heardMs, now());
    // The feed stops itself after too long a silence; the next valid state starts it again.
    if (heard < 0 || heard > FeedSilenceMs) {
        m_feedTimer->stop();
        return;
    }
    if (canWrite())
        writeEntry(RaceStateEntry, raceStateValue());
    scheduleRecords();
    if (++m_feedTicks >= NameEveryTicks) {
        m_feedTicks = 0;
        scheduleName();
    }
}

void LoungeRaceData::writeEntry(quint8 entry, const QByteArray &value)
{
    m_controller->transmitterLink()->write(
        CrsfProtocol::buildParameterWrite(entry, value, ReceiverAddress, StationAddress));
}

void LoungeRaceData::scheduleName()
{
    // Record -1 marks the driver name. Its generation is not checked when it falls due, so the
    // name survives the scheduleRecords call that follows it in parseRaceState.
    schedule(Pending {now() + NameDelayMs, -1, m_generation});
}

void LoungeRaceData::scheduleRecords()
{
    // Makes records still waiting from an earlier round stale, so the old and new sets do not mix.
    ++m_generation;
    // Records go out one spacing apart, the first after a full spacing, so they do not crowd the
    // race state written just before.
    for (int i = 0; i < m_records.size(); ++i)
        schedule(Pending {now() + (i + 1) * RecordSpacingMs, i, m_generation});
}

void LoungeRaceData::schedule(const Pending &pending)
{
    m_pending.append(pending);
    rearmDueTimer();
}

void LoungeRaceData::rearmDueTimer()
{
    if (m_pending.isEmpty()) {
        m_dueTimer->stop();
        return;
    }
    qint64 first = m_pending.first().dueMs;
    for (const Pending &p : std::as_const(m_pending))
        first = std::min(first, p.dueMs);
    // One timer serves the whole queue by aiming at its earliest entry. Overdue entries give 0.
    // Waking too soon because of the upper limit is harmless, since onDueTimer takes what is due
    // and aims again.
    m_dueTimer->start(int(std::clamp<qint64>(first - now(), 0, MaxArmMs)));
}

void LoungeRaceData::onDueTimer()
{
    const qint64 t = now();
    QList<Pending> due;
    for (qsizetype i = 0; i < m_pending.size();) {
        if (m_pending.at(i).dueMs <= t) {
            // Taking an entry out moves the next one into this index, so i stays put.
            due.append(m_pending.takeAt(i));
        } else {
            ++i;
        }
    }
    // Entries due at the same moment keep the order they were queued in.
    std::stable_sort(due.begin(), due.end(),
                     [](const Pending &a, const Pending &b) { return a.dueMs < b.dueMs; });
    for (const Pending &p : std::as_const(due)) {
        // What cannot be sent now is dropped rather than queued again; the feed's later rounds
        // repeat it.
        if (!m_haveRaceData || !canWrite())
            continue;
        if (p.record < 0) {
            // The name is read at sending time, so the newest one goes out even if it changed
            // while waiting.
            writeEntry(DriverNameEntry, driverNameValue());
        } else if (p.generation == m_generation && p.record < m_records.size()) {
            const QByteArray &record = m_records.at(p.record);
            writeEntry(quint8(record.at(0)), record.mid(1));
        }
    }
    rearmDueTimer();
}

} // namespace rigvane
