/*
 * A 200 ms tick and the frames coming back from the car drive the check between them. The tick
 * decides whether the pedals pass through, then sends either a write carrying state, id and flags
 * or a read of the same entry. Replies to those reads come in through onCrsfFrame, which updates
 * the progress and moves the check to Ready once the car reports it complete. After construction,
 * state changes go through setState, which also stores them and makes the next write due at once.
 * Diagnostics frames take a separate path that compares each report with the one before it.
 */
#include "race/station/loungedrivercheck.h"

#include "cadrelui/store/settingssync.h"

#include "core/crsfprotocol.h"
#include "core/racehold.h"
#include "core/rigvanecontroller.h"
#include "core/telemetrystate.h"
#include "race/racelog.h"
#include "core/transmitterlink.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QSettings>
#include <QStringList>
#include <QTimer>

#include <cstdlib>

namespace rigvane {

namespace {

constexpr quint8 ParameterEntryFrame = 0x2B;
constexpr quint8 ReceiverAddress = 0xC8;
constexpr quint8 StationAddress = 0xEF;
constexpr int EntryNameOffset = 6;
constexpr int FirstStepLogged = 2;
// In percentage points. Within one step, a pedal last logged at 40 stays quiet at 64 and is logged
// again at 65.
constexpr int PedalLogStep = 24;
constexpr int StepLogSpacingMs = 1000;
constexpr int MinUptimeWatchedS = 3;
// Together with the next value, the span around the first silent report for which watchControl
// lists the transmitter's writes.
constexpr qint64 WritesBeforeMs = 10000;
constexpr qint64 WritesAfterMs = 500;

const QString ReadyKey = QStringLiteral("lounge/checkReady");
const QString IdKey = QStringLiteral("lounge/checkId");

const char *stateName(LoungeDriverCheck::State s)
{
    return s == LoungeDriverCheck::Asked ? "asked" : s == LoungeDriverCheck::Ready ? "ready" : "off";
}

// The value text of a parameter entry frame: after the zero-ended name that starts at offset
// 6, up to the next zero byte or the end. Empty when the frame holds no value.
QString entryValueText(const QByteArray &payload)
{
    if (payload.size() <= EntryNameOffset)
        return QString();
    // With the name "Chk" at offsets 6 to 8, its zero is at 9 and the value starts at 10. Without
    // that zero there is no telling where a value would begin, so the frame counts as empty.
    const qsizetype nameEnd = payload.indexOf('\0', EntryNameOffset);
    if (nameEnd < 0)
        return QString();
    const qsizetype valueEnd = payload.indexOf('\0', nameEnd + 1);
    const QByteArray value = payload.mid(nameEnd + 1, valueEnd < 0 ? -1 : valueEnd - nameEnd - 1);
    return QString::fromLatin1(value);
}

QStringList tokens(const QString &text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

LoungeDriverCheck::LoungeDriverCheck(RigvaneController *controller, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
{
    QSettings settings;
    // The id travels as one byte, so a stored number is cut to the range the car can echo back.
    m_id = settings.value(IdKey, 0).toInt() & 0xFF;
    // A check that was still running is not resumed, because setState stores a true flag for Ready
    // alone. Ready is taken up again just while the station is managed; otherwise the check starts
    // as Off.
    if (settings.value(ReadyKey, false).toBool() && m_controller->raceHold()->state().managed)
        m_state = Ready;

    m_tick = new QTimer(this);
    m_tick->setObjectName(QStringLiteral("driverCheckTimer"));
    m_tick->setInterval(TickMs);
    connect(m_tick, &QTimer::timeout, this, &LoungeDriverCheck::onTick);
    m_tick->start();

    connect(m_controller->telemetryState(), &TelemetryState::crsfFrameReceived, this,
            &LoungeDriverCheck::onCrsfFrame);
}

LoungeDriverCheck::~LoungeDriverCheck() = default;

void LoungeDriverCheck::setClock(Clock clock)
{
    m_clock.set(std::move(clock));
}

qint64 LoungeDriverCheck::now() const
{
    return m_clock.now();
}

// The start is inside the window and the end is not: with a window of 1200 ms, an age of 1199
// counts and 1200 does not. A stopped start time of -1 gives an age of -1 and so falls outside.
bool LoungeDriverCheck::within(qint64 startMs, int windowMs) const
{
    const qint64 age = since(startMs);
    return age >= 0 && age < windowMs;
}

// Letter case matters, since "P" and "p" are different causes.
QString LoungeDriverCheck::causeText(const QString &code)
{
    if (code == QLatin1String("P"))
        return QStringLiteral("POWER-ON (its supply was lost completely, or it was switched off and on)");
    if (code == QLatin1String("p"))
        return QStringLiteral("POWER CUT (a supply dip, or switched off and on quickly)");
    if (code == QLatin1String("W"))
        return QStringLiteral("WATCHDOG (the receiver's loop hung)");
    if (code == QLatin1String("S"))
        return QStringLiteral("software restart");
    if (code == QLatin1String("N"))
        return QStringLiteral("RESET PIN");
    return QStringLiteral("unknown");
}

// Begins a new round even when one is already running. The new id is what lets onCheckReply tell
// answers to this round from late ones to the previous round.
void LoungeDriverCheck::startCheck()
{
    int id = m_id;
    while (id == m_id) {
        const quint64 r = QRandomGenerator::global()->generate();
        // Scales a 32-bit random number to 1..255, so 0, the id used when nothing is stored, is
        // not drawn. The product needs the 64-bit type. The loop draws again when the old id comes
        // up.
        id = int((r * 255) >> 32) + 1;
    }
    m_id = id;
    m_done = 0;
    m_step = 0;
    // Also keeps a hold reported for the previous round from counting: m_carHold may still be true
    // here, but onTick ignores it without a recent answer.
    m_answeredMs = -1;
    setState(Asked);
}

void LoungeDriverCheck::markReady()
{
    if (m_state != Ready)
        setState(Ready);
}

void LoungeDriverCheck::switchOff()
{
    // Returning early keeps a repeated call from refilling the count of Off writes that onTick is
    // working through.
    if (m_state == Off)
        return;
    m_done = 0;
    m_step = 0;
    setState(Off);
}

void LoungeDriverCheck::setState(State state)
{
    qCInfo(lcRace).noquote() << "Driver check:" << stateName(state) << "id" << m_id;
    m_state = state;
    // The controller is told before changed() goes out, so listeners find it in step with the new
    // state.
    m_controller->setDriverCheckAsked(state == Asked);
    if (state != Asked) {
        m_carHold = false;
        m_controller->setDriverCheckPassThrough(false);
    }
    // Off is written a few times so that one lost write does not leave the car in the check.
    // onTick counts these down as they are sent.
    m_offWrites = state == Off ? OffWrites : 0;
    // Marks the next write as due, so the new state goes out on the first tick that may write
    // instead of waiting for the period to end.
    m_lastWriteMs = -1;
    QSettings settings;
    settings.setValue(ReadyKey, state == Ready);
    settings.setValue(IdKey, m_id);
    syncSettings(settings);
    emit changed();
}

QJsonObject LoungeDriverCheck::checkJson() const
{
    return QJsonObject {
        {QStringLiteral("state"), m_state == Asked ? QStringLiteral("checking")
                                  : m_state == Ready ? QStringLiteral("ready")
                                                     : QStringLiteral("off")},
        {QStringLiteral("answered"), m_answered},
        {QStringLiteral("done"), m_done},
        {QStringLiteral("step"), m_step},
        {QStringLiteral("diag"), m_diagText},
        {QStringLiteral("noControl"), m_noControl},
    };
}

void LoungeDriverCheck::onTick()
{
    // The pass-through needs a hold report less than 2500 ms old. If the car falls silent, the
    // pedals are held here again without any further message. This runs before the early returns
    // below, so it also takes effect while nothing can be sent.
    const bool hold = m_state == Asked && m_carHold && within(m_answeredMs, HoldWindowMs);
    m_controller->setDriverCheckPassThrough(hold);
    if (hold != m_holdLogged) {
        m_holdLogged = hold;
        qCInfo(lcRace).noquote() << "Driver check: pedals"
                          << (hold ? "go to the car (it holds its motor)" : "held here") << "id"
                          << m_id << "answered" << (within(m_answeredMs, AnsweredWindowMs) ? 1 : 0)
                          << "step" << m_step;
    }

    // Reads are due every 400 ms, so the 1200 ms window bridges a lost reply or two before the car
    // shows as not answering.
    const bool answered = within(m_answeredMs, AnsweredWindowMs);
    if (answered != m_answered) {
        m_answered = answered;
        emit changed();
    }

    if (!m_controller->isRunning() || m_controller->transmitterLink()->isConfigMode()
        || m_controller->isHelicopterProfile())
        return;

    int period = WritePeriodMs;
    // Once the Off writes are used up, an unmanaged station goes quiet, while a managed one keeps
    // repeating its state and flags at the slower idle period.
    if (m_state == Off && m_offWrites == 0) {
        if (!m_controller->raceHold()->state().managed)
            return;
        period = IdleWritePeriodMs;
    }
    const LoungeState &lounge = m_controller->raceHold()->state();
    // Bit 0 is reversed steering; bit 1 is a pit limiter or speed cap, counted while the station
    // is managed. Both together give 3.
    const int flags = (m_controller->isSteeringChannelReversed() ? 0x01 : 0)
        | (lounge.managed && (lounge.pitLimiter || lounge.speedCap) ? 0x02 : 0);
    // Changed flags are sent without waiting for the period. A tick sends a write or a read but
    // not both, and a due write goes first; the read then waits for a later tick.
    if (flags != m_lastFlags || m_lastWriteMs < 0 || since(m_lastWriteMs) >= period) {
        m_lastFlags = flags;
        write();
        m_lastWriteMs = now();
        if (m_state == Off && m_offWrites > 0)
            --m_offWrites;
    } else if (m_state == Asked && (m_lastReadMs < 0 || since(m_lastReadMs) >= ReadPeriodMs)) {
        read();
        m_lastReadMs = now();
    }
}

// Four bytes, in the order the car's entry expects. Asked with id 37 and reversed steering gives
// 1, 1, 37, 1. The second byte is the State enum's own number, so renumbering the enum changes
// what is sent.
void LoungeDriverCheck::write()
{
    QByteArray value;
    value.append(char(1));
    value.append(char(m_state));
    value.append(char(m_id));
    value.append(char(m_lastFlags));
    m_controller->transmitterLink()->write(
        CrsfProtocol::buildParameterWrite(CheckEntry, value, ReceiverAddress, StationAddress));
}

void LoungeDriverCheck::read()
{
    m_controller->transmitterLink()->write(
        CrsfProtocol::buildParameterRead(CheckEntry, 0, ReceiverAddress, StationAddress));
}

void LoungeDriverCheck::onCrsfFrame(uint8_t frameType, const QByteArray &payload)
{
    // At least eight bytes are required, which also makes the fixed offsets 1 and 2 below valid to
    // read.
    if (frameType != ParameterEntryFrame || payload.size() <= 7)
        return;
    const auto field = quint8(payload.at(2));
    if (field == DiagnosticsEntry) {
        onDiagnostics(entryValueText(payload));
        return;
    }
    if (field != CheckEntry || quint8(payload.at(1)) != ReceiverAddress)
        return;
    QList<int> values;
    for (const QString &token : tokens(entryValueText(payload))) {
        bool ok = false;
        const int v = token.toInt(&ok);
        if (!ok)
            return;   // a garbled reply says nothing about the check
        values.append(v);
    }
    onCheckReply(values);
}

// The numbers are taken by position: id, holding, done, step, complete, then optional extras. "37
// 1 2 3 0 45" means check 37, motor held, done 2, step 3, not complete, pedal at 45 percent.
// Shorter replies lack the extras, so each extra is guarded by the list's size.
void LoungeDriverCheck::onCheckReply(const QList<int> &v)
{
    if (v.size() < 5)
        return;
    if (v.size() > 5)
        m_pedalPercent = v.at(5);
    if (v.size() > 9 && !within(m_stepLogMs, StepLogSpacingMs)) {
        m_stepLogMs = now();
        qCInfo(lcRace).noquote() << "Driver check: car step" << v.at(3) << "draws screen" << v.at(7)
                          << "frames" << v.at(8) << "put off" << v.at(9);
    }
    // A reply for another id, or one arriving after the check has ended, must not open the pedals
    // to the car.
    if (m_state != Asked || v.at(0) != m_id) {
        m_carHold = false;
        return;
    }
    m_answeredMs = now();
    // Pass-through needs the hold reported and the check not yet complete. The seventh number can
    // veto it with a zero; a reply without that number does not block it.
    m_carHold = v.at(1) == 1 && v.at(4) == 0 && (v.size() < 7 || v.at(6) != 0);
    // Compared before the new values are stored, since afterwards there would be nothing left to
    // compare with. They are stored before setState so that listeners to changed() read the final
    // progress.
    const bool progressed = v.at(2) != m_done || v.at(3) != m_step;
    m_done = v.at(2);
    m_step = v.at(3);
    if (v.at(4) != 0) {
        setState(Ready);
        return;
    }
    if (progressed)
        emit changed();
    if (m_step >= FirstStepLogged
        && (progressed || std::abs(qint64(m_pedalPercent) - m_pedalLogged) > PedalLogStep)) {
        m_pedalLogged = m_pedalPercent;
        qCInfo(lcRace).noquote() << "Driver check: step" << m_step << "done" << m_done << "car sees pedal"
                          << m_pedalPercent << "%";
    }
}

// Expects text such as "b12 P u340 f50": start count, cause, uptime in seconds, control frames.
// The first two are required. A missing uptime becomes -1, which switches off the comparison of
// uptimes.
void LoungeDriverCheck::onDiagnostics(const QString &text)
{
    const QStringList t = tokens(text);
    if (t.size() < 2 || !t.at(0).startsWith(QLatin1Char('b')))
        return;
    const int start = t.at(0).mid(1).toInt();
    const QString cause = t.at(1);
    const int uptime = t.size() > 2 && t.at(2).startsWith(QLatin1Char('u')) ? t.at(2).mid(1).toInt() : -1;

    // The receiver's uptime counter wraps after 9999 s: a small value after a large one is not
    // a restart.
    const bool wentBack = m_lastStart >= 0 && uptime >= 0 && qint64(uptime) + 3 < m_lastUptime
        && !(m_lastUptime >= 9901 && uptime <= 99);
    if (start != m_lastStart || cause != m_lastCause || wentBack) {
        // On the first report there is no earlier run to compare with, and a plain power-on is
        // expected, so just the other causes are logged.
        if (m_lastStart < 0) {
            if (cause != QLatin1String("P"))
                qCWarning(lcRace).noquote() << "*** CAR RECEIVER RESTARTED: start" << start << "cause"
                                     << causeText(cause) << "|" << text;
        } else {
            // m_diagMs still holds the time of the previous report here; it is updated further
            // down, after the gap has been measured.
            const double silentS = m_diagMs < 0 ? 0.0 : double(since(m_diagMs)) / 1000.0;
            qCWarning(lcRace).noquote() << "*** CAR RECEIVER RESTARTED: start" << start << "cause"
                                 << causeText(cause) << "| it had run" << m_lastUptime
                                 << "s and was silent for" << QString::number(silentS, 'f', 1)
                                 << "s |" << text;
        }
        m_lastStart = start;
        m_lastCause = cause;
    }
    m_lastUptime = uptime;
    m_diagMs = now();
    m_diagText = text;
    qCInfo(lcRace).noquote() << "Car diag:" << text;

    for (const QString &token : t) {
        if (token.size() > 1 && token.at(0) == QLatin1Char('f') && token.at(1).isDigit()) {
            watchControl(token.mid(1).toInt(), uptime);
            break;
        }
    }
}

void LoungeDriverCheck::watchControl(int frames, int uptime)
{
    // Wall time rather than the steppable clock, because the transmitter's recent writes are
    // looked up by epoch milliseconds below.
    const qint64 wallNow = QDateTime::currentMSecsSinceEpoch();
    // Any of these ends the run of silent reports, so the count starts from zero the next time. A
    // receiver up for less than 3 s, or one that gives no uptime, is not judged.
    if (frames != 0 || !m_controller->isRunning() || m_controller->transmitterLink()->isConfigMode()
        || uptime < MinUptimeWatchedS) {
        if (m_noControl) {
            qCWarning(lcRace).noquote() << "*** CAR GETS CONTROL AGAIN after"
                                 << (wallNow - m_silentSinceEpochMs) / 1000 << "s";
            m_noControl = false;
            emit changed();
        }
        m_noControlCount = 0;
        return;
    }
    if (m_noControlCount == 0)
        m_silentSinceEpochMs = wallNow;
    // The count climbs past the limit, and testing for equality makes the warning appear once per
    // silent run, on the fourth report in a row.
    if (++m_noControlCount != NoControlReports)
        return;
    m_noControl = true;
    qCWarning(lcRace).noquote()
        << "*** CAR LINKED BUT GETS NO CONTROL: its reports arrive, and for" << NoControlReports
        << "s it has had no control frames. ELRS Model Match mismatch (receiver LED: 3 blinks)."
        << "Set Model Match Off in the transmitter's RF settings. Sent to the transmitter just before:";
    const QStringList writes = m_controller->transmitterLink()->recentWritesText(
        m_silentSinceEpochMs - WritesBeforeMs, m_silentSinceEpochMs + WritesAfterMs);
    if (writes.isEmpty())
        qCWarning(lcRace).noquote() << "       (nothing but control frames)";
    for (const QString &line : writes)
        qCWarning(lcRace).noquote() << QStringLiteral("      ") + line;
    emit changed();
}

} // namespace rigvane
