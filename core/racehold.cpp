/*
 * Holds the record of race control's restrictions and turns each request into a changed record, a
 * settings write, timer changes and signals. Race control's requests and the station's own setters
 * meet in apply(), where LoungeRules edits m_state and returns effect bits that decide what
 * follows. Changes that must be stored go through commit(), which tells the drive loop's listener
 * first, then saves, then tells the rest. Two timers feed the same path: the watchdog tick ends in
 * stop(), the start-up timeout in leave(). Times are compared on m_clock, with -1 for no time.
 */
#include "core/racehold.h"

#include "cadrelui/store/settingssync.h"

#include "core/corelog.h"

#include <QDebug>
#include <QSettings>
#include <QTimer>
#include <QVariant>

#include <algorithm>

namespace rigvane {

namespace {

const QString kGroup = QStringLiteral("lounge");

// A percentage from the store: a value that is not a whole number reads as the default, one
// outside 0..100 is brought into range (the operations never store one).
int readPercent(const QSettings &settings, const QString &key, int fallback)
{
    // toInt() gives 0 for text that is no number, so ok decides: a stored "abc" gives the
    // fallback, such as 30, and not 0, while a stored 140 becomes 100.
    bool ok = false;
    const int value = settings.value(key, fallback).toInt(&ok);
    return std::clamp(ok ? value : fallback, 0, 100);
}

} // namespace

RaceHold::RaceHold(Clock clock, QObject *parent)
    : QObject(parent)
    , m_clock(std::move(clock))
{
    // The elapsed timer is started before the lambda that reads it is installed. After this branch
    // m_clock can be called, so now() needs no check.
    if (!m_clock) {
        m_monotonic.start();
        m_clock = [this] { return m_monotonic.elapsed(); };
    }
    m_watchdogTimer = new QTimer(this);
    // The timer is only configured here; apply() starts and stops it as the watchdog is switched.
    m_watchdogTimer->setInterval(WatchdogIntervalMs);
    connect(m_watchdogTimer, &QTimer::timeout, this, &RaceHold::onWatchdogTick);
}

RaceHold::~RaceHold() = default;

void RaceHold::load()
{
    QSettings settings;
    settings.beginGroup(kGroup);
    LoungeState s;
    s.stopped = settings.value(QStringLiteral("stopped"), false).toBool();
    s.stopReason = settings.value(QStringLiteral("stopReason"), QString()).toString();
    s.pitLimiter = settings.value(QStringLiteral("pitLimiter"), false).toBool();
    s.pitLimiterPercent = readPercent(settings, QStringLiteral("pitLimiterPercent"), 30);
    s.speedCap = settings.value(QStringLiteral("speedCap"), false).toBool();
    s.speedCapPercent = readPercent(settings, QStringLiteral("speedCapPercent"), 60);
    // A missing key must mean no restriction, so this one defaults to true where the other
    // switches default to false.
    s.reverseAllowed = settings.value(QStringLiteral("reverseAllowed"), true).toBool();
    // A station that was held in any way is managed, even when the key itself is missing.
    const bool restricted = s.stopped || s.pitLimiter || s.speedCap || !s.reverseAllowed;
    // The restriction is only the fallback: with stopped stored as true and no "managed" key this
    // reads true, but a stored false is taken as it is.
    s.managed = settings.value(QStringLiteral("managed"), restricted).toBool();
    settings.endGroup();

    // What is never stored keeps its defaults: not opted out, watchdog off at 2000 ms.
    s.optedOut = m_state.optedOut;
    s.watchdog = m_state.watchdog;
    s.watchdogTimeoutMs = m_state.watchdogTimeoutMs;
    m_state = s;

    // The timer is created once and reused, so a second load() restarts the 10000 ms instead of
    // adding another timer. load() emits no signal; the caller has to publish the loaded record
    // itself.
    if (m_state.managed) {
        if (!m_startupTimer) {
            m_startupTimer = new QTimer(this);
            m_startupTimer->setSingleShot(true);
            m_startupTimer->setInterval(StartupTimeoutMs);
            connect(m_startupTimer, &QTimer::timeout, this, &RaceHold::onStartupTimeout);
        }
        m_startupTimer->start();
    }
}

void RaceHold::save() const
{
    QSettings settings;
    settings.beginGroup(kGroup);
    settings.setValue(QStringLiteral("managed"), m_state.managed);
    settings.setValue(QStringLiteral("stopped"), m_state.stopped);
    settings.setValue(QStringLiteral("stopReason"), m_state.stopReason);
    settings.setValue(QStringLiteral("pitLimiter"), m_state.pitLimiter);
    settings.setValue(QStringLiteral("pitLimiterPercent"), m_state.pitLimiterPercent);
    settings.setValue(QStringLiteral("speedCap"), m_state.speedCap);
    settings.setValue(QStringLiteral("speedCapPercent"), m_state.speedCapPercent);
    settings.setValue(QStringLiteral("reverseAllowed"), m_state.reverseAllowed);
    syncSettings(settings);
    settings.endGroup();
}

void RaceHold::cancelStartupTimeout()
{
    if (m_startupTimer)
        m_startupTimer->stop();
}

bool RaceHold::isStartupTimeoutPending() const
{
    // The timer stays null until a load() finds the station managed, hence the check before
    // isActive().
    return m_startupTimer && m_startupTimer->isActive();
}

void RaceHold::apply(const LoungeRequest &request)
{
    // The rules change m_state in place, so the code below reads the new values. Several effect
    // bits can be set at once and are served in a fixed order.
    const unsigned effects = LoungeRules::apply(request, m_state);
    if (effects & LoungeRules::Entered)
        qCInfo(lcCore) << "Race control: this station is now managed";
    if (effects & LoungeRules::Stopped)
        qCInfo(lcCore) << "Race control: STOP (" << m_state.stopReason << ")";
    if (effects & LoungeRules::Left)
        qCInfo(lcCore) << "Race control: left, this station is plain driving again";
    if (effects & LoungeRules::Released) {
        // Emitted before commit() announces the new record, so the loop restarts its protections
        // before it gets the snapshot without the stop.
        emit stopReleased();
        qCInfo(lcCore) << "Race control: released";
    }
    if (effects & LoungeRules::WatchdogSet) {
        if (m_state.watchdog)
            m_watchdogTimer->start();
        else
            m_watchdogTimer->stop();
    }
    if (effects & LoungeRules::Heard) {
        // A heartbeat counts from its arrival; a release or the watchdog from now.
        const bool arrived = request.kind == LoungeRequest::Heartbeat && request.atMs >= 0;
        // Taking the later time keeps a delayed heartbeat from turning the count back: with 5000
        // already noted, one stamped 4800 leaves 5000. A heartbeat with a negative stamp counts
        // from now.
        m_lastHeardMs = arrived ? std::max(m_lastHeardMs, request.atMs) : now();
        emit heard(m_lastHeardMs);
    }
    if (effects & LoungeRules::Stored) {
        commit();
    } else if (effects & LoungeRules::WatchdogSet) {
        // The watchdog is never stored: after a restart race control switches it on again.
        emit stateChanging();
        emit stateChanged();
    }
}

void RaceHold::enter()
{
    apply({LoungeRequest::Enter});
}

void RaceHold::leave(bool optOut)
{
    LoungeRequest request {LoungeRequest::Leave};
    request.optOut = optOut;
    apply(request);
}

void RaceHold::stop(const QString &reason)
{
    LoungeRequest request {LoungeRequest::Stop};
    request.reason = reason;
    apply(request);
}

void RaceHold::release()
{
    apply({LoungeRequest::Release});
}

void RaceHold::setPitLimiter(bool on, int percent)
{
    LoungeRequest request {LoungeRequest::PitLimiter};
    request.on = on;
    request.value = percent;
    apply(request);
}

void RaceHold::setSpeedCap(bool on, int percent)
{
    LoungeRequest request {LoungeRequest::SpeedCap};
    request.on = on;
    request.value = percent;
    apply(request);
}

void RaceHold::setReverseAllowed(bool allowed)
{
    LoungeRequest request {LoungeRequest::Reverse};
    request.on = allowed;
    apply(request);
}

void RaceHold::setWatchdog(bool on, int timeoutMs)
{
    LoungeRequest request {LoungeRequest::Watchdog};
    request.on = on;
    request.value = timeoutMs;
    apply(request);
}

bool RaceHold::isWatchdogRunning() const
{
    return m_watchdogTimer->isActive();
}

void RaceHold::setDriverCheckPassThrough(bool on)
{
    // Each call with true moves the window's start to now, and false closes it at once by storing
    // -1.
    m_driverCheckMs = on ? now() : -1;
}

bool RaceHold::isDriverCheckOpen() const
{
    // A window opened at 10000 is open at 10599 and closed at 10600. The first test keeps -1 from
    // being taken for a time.
    return m_driverCheckMs >= 0 && now() - m_driverCheckMs < DriverCheckWindowMs;
}

void RaceHold::onWatchdogTick()
{
    // A station already stopped is left alone, so a lost connection does not issue a new stop
    // every 250 ms.
    if (!m_state.watchdog || m_state.stopped)
        return;
    // With nothing heard from either source the result is -1 and the station is stopped. With a
    // 2000 ms timeout and times of 7000 and 7400, the tick still passes at 9400 and stops from
    // 9401.
    const qint64 heard = std::max(m_lastHeardMs, m_heardElsewhere ? m_heardElsewhere() : qint64(-1));
    if (heard >= 0 && now() - heard <= m_state.watchdogTimeoutMs)
        return;
    stop(QString::fromLatin1(ConnectionLostReason));
}

void RaceHold::onStartupTimeout()
{
    if (!m_state.managed)
        return;
    qCInfo(lcCore) << "Race control: not heard from since start-up";
    leave(false);
}

void RaceHold::commit()
{
    // The order matters: the listener of stateChanging hands the new record to the drive loop
    // before the settings write, so a stop does not wait for the store.
    emit stateChanging();
    save();
    emit stateChanged();
}

} // namespace rigvane
