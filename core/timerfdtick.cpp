/*
 * Turns the expirations of a kernel timer into calls of expire(). start() arms the timer and
 * enables the notifier; when the descriptor becomes readable, onReadable() fetches the number of
 * periods gone by and passes it on in one call. The active flag and the notifier are switched
 * together with the timer.
 */
#include "core/timerfdtick.h"

#include "core/corelog.h"

#include <QDebug>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

#include <sys/timerfd.h>
#include <unistd.h>

namespace rigvane {

namespace {

constexpr qint64 kNsPerSecond = 1000000000;

timespec toTimespec(qint64 ns)
{
    timespec ts{};
    ts.tv_sec = time_t(ns / kNsPerSecond);
    ts.tv_nsec = long(ns % kNsPerSecond);
    return ts;
}

} // namespace

int TimerFdTick::openTimerFd()
{
    return timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
}

TimerFdTick::TimerFdTick(int fd, QObject *parent)
    : PeriodicTick(parent)
    , m_fd(fd)
    , m_notifier(new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this))
{
    m_notifier->setEnabled(false);
    connect(m_notifier, &QSocketNotifier::activated, this, &TimerFdTick::onReadable);
}

TimerFdTick::~TimerFdTick()
{
    // The notifier is a child object and outlives this destructor's body, so it has to stop
    // watching the descriptor before that is closed.
    m_notifier->setEnabled(false);
    ::close(m_fd);
}

void TimerFdTick::arm(qint64 firstNs, qint64 periodNs)
{
    itimerspec spec{};
    spec.it_value = toTimespec(firstNs);
    spec.it_interval = toTimespec(periodNs);
    // A first expiry of zero comes from stop(): a zero it_value disarms the timer.
    if (timerfd_settime(m_fd, firstNs ? TFD_TIMER_ABSTIME : 0, &spec, nullptr) != 0)
        qCWarning(lcLoop).noquote() << "Periodic timer not set:" << std::strerror(errno);
}

void TimerFdTick::start(int periodMs)
{
    // The period is at least 1 ms, since a zero interval would not repeat. Widening before the
    // multiplication matters: 3000 ms is 3,000,000,000 ns, too large for a 32-bit int.
    const qint64 periodNs = qint64(std::max(1, periodMs)) * 1000000;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const qint64 nowNs = qint64(now.tv_sec) * kNsPerSecond + now.tv_nsec;
    // The first tick comes one full period from now, not at once.
    arm(nowNs + periodNs, periodNs);
    m_active = true;
    m_notifier->setEnabled(true);
}

void TimerFdTick::stop()
{
    m_active = false;
    m_notifier->setEnabled(false);
    arm(0, 0); // disarms; expirations not yet read are discarded with it
}

void TimerFdTick::onReadable()
{
    uint64_t expirations = 0;
    // Reading returns the count since the last read and sets it back to zero, which also ends the
    // readable state.
    const ssize_t got = ::read(m_fd, &expirations, sizeof expirations);
    // EAGAIN: a stop or restart since the notifier saw it readable took the expirations away.
    if (got != ssize_t(sizeof expirations) || expirations == 0 || !m_active)
        return;
    expire(expirations);
}

} // namespace rigvane
