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
    bool ok = false;
    const int value = settings.value(key, fallback).toInt(&ok);
    return std::clamp(ok ? value : fallback, 0, 100);
}

} // namespace

RaceHold::RaceHold(Clock clock, QObject *parent)
    : QObject(parent)
    , m_clock(std::move(clock))
{
    if (!m_clock) {
        m_monotonic.start();
        m_clock = [this] { return m_monotonic.elapsed(); };
    }
    m_watchdogTimer = new QTimer(this);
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
    s.reverseAllowed = settings.value(QStringLiteral("reverseAllowed"), true).toBool();
    // A station that was held in any way is managed, even when the key itself is missing.
    const bool restricted = s.stopped || s.pitLimiter || s.speedCap || !s.reverseAllowed;
    s.managed = settings.value(QStringLiteral("managed"), restricted).toBool();
    settings.endGroup();

    // What is never stored keeps its defaults: not opted out, watchdog off at 2000 ms.
    s.optedOut = m_state.optedOut;
    s.watchdog = m_state.watchdog;
    s.watchdogTimeoutMs = m_state.watchdogTimeoutMs;
    m_state = s;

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
    return m_startupTimer && m_startupTimer->isActive();
}

void RaceHold::noteHeartbeat(qint64 atMs)
{
    m_lastHeardMs = std::max(m_lastHeardMs, atMs >= 0 ? atMs : now());
}

void RaceHold::enter()
{
    if (m_state.managed && !m_state.optedOut)
        return;
    m_state.managed = true;
    m_state.optedOut = false;
    qCInfo(lcCore) << "Race control: this station is now managed";
    commit();
}

void RaceHold::leave(bool optOut)
{
    leaveQuietly(optOut);
    commit();
}

void RaceHold::leaveQuietly(bool optOut)
{
    const bool wasStopped = m_state.stopped;
    m_state.managed = false;
    // Leaving without opting out keeps an earlier opt-out.
    m_state.optedOut = optOut || m_state.optedOut;
    m_state.pitLimiter = false;
    m_state.speedCap = false;
    m_state.reverseAllowed = true;
    m_state.watchdog = false;
    m_watchdogTimer->stop();
    qCInfo(lcCore) << "Race control: left, this station is plain driving again";
    if (wasStopped)
        releaseQuietly();
}

void RaceHold::stop(const QString &reason)
{
    // The first reason stays.
    if (m_state.stopped)
        return;
    m_state.managed = true;
    m_state.stopped = true;
    m_state.stopReason = reason;
    qCInfo(lcCore) << "Race control: STOP (" << reason << ")";
    commit();
}

void RaceHold::release()
{
    if (!m_state.stopped)
        return;
    releaseQuietly();
    commit();
}

void RaceHold::releaseQuietly()
{
    m_state.stopped = false;
    m_state.stopReason.clear();
    emit stopReleased();
    // The watchdog counts from the release.
    m_lastHeardMs = now();
    qCInfo(lcCore) << "Race control: released";
}

void RaceHold::setPitLimiter(bool on, int percent)
{
    m_state.pitLimiter = on;
    m_state.pitLimiterPercent = std::clamp(percent, 0, 100);
    commit();
}

void RaceHold::setSpeedCap(bool on, int percent)
{
    m_state.speedCap = on;
    m_state.speedCapPercent = std::clamp(percent, 0, 100);
    commit();
}

void RaceHold::setReverseAllowed(bool allowed)
{
    m_state.reverseAllowed = allowed;
    commit();
}

void RaceHold::setWatchdog(bool on, int timeoutMs)
{
    m_state.watchdog = on;
    m_state.watchdogTimeoutMs = std::clamp(timeoutMs, MinWatchdogTimeoutMs, MaxWatchdogTimeoutMs);
    if (on) {
        // The silence counts from this call at the latest.
        m_lastHeardMs = now();
        m_watchdogTimer->start();
    } else {
        m_watchdogTimer->stop();
    }
    // The watchdog is never stored: after a restart race control switches it on again.
    emit stateChanged();
}

bool RaceHold::isWatchdogRunning() const
{
    return m_watchdogTimer->isActive();
}

void RaceHold::setDriverCheckPassThrough(bool on)
{
    m_driverCheckMs = on ? now() : -1;
}

bool RaceHold::isDriverCheckOpen() const
{
    return m_driverCheckMs >= 0 && now() - m_driverCheckMs < DriverCheckWindowMs;
}

void RaceHold::onWatchdogTick()
{
    if (!m_state.watchdog || m_state.stopped)
        return;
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
    save();
    emit stateChanged();
}

} // namespace rigvane
