/*
 * Picks the clock behind a periodic tick and turns each wake that the clock reports through
 * expire() into one ticked() signal.
 */
#include "core/periodictick.h"

#include "core/corelog.h"
#include "core/precisetimertick.h"

#ifdef Q_OS_LINUX
#include "core/timerfdtick.h"
#endif

#include <QDebug>

#include <cerrno>
#include <cstring>

namespace rigvane {

PeriodicTick::PeriodicTick(QObject *parent)
    : QObject(parent)
{
}

PeriodicTick *PeriodicTick::create(const Clock &clock, QObject *parent,
                                   const TimerFdOpener &openTimerFd)
{
#ifdef Q_OS_LINUX
    const int fd = openTimerFd ? openTimerFd() : TimerFdTick::openTimerFd();
    // 0 is a valid descriptor, so only a negative one falls through to the precise timer.
    if (fd >= 0)
        return new TimerFdTick(fd, parent);
    qCInfo(lcLoop).noquote() << "No periodic timer descriptor (" << std::strerror(errno)
                      << "); the tick runs on a precise timer";
#else
    Q_UNUSED(openTimerFd);
#endif
    return new PreciseTimerTick(clock, parent);
}

void PeriodicTick::expire(quint64 periods)
{
    if (periods > 1) {
        // A wake that covered 4 periods adds 3 here and still gives one tick.
        m_overruns += periods - 1;
        // A busy machine can make many wakes late: one line a second says enough.
        if (!m_lastReport.isValid() || m_lastReport.elapsed() >= 1000) {
            // Restarted only when a line is written; skips in between show up in the next line's
            // total.
            m_lastReport.start();
            qCDebug(lcLoop).noquote() << "Periodic tick late:" << periods - 1 << "periods skipped,"
                               << m_overruns.load() << "in all";
        }
    }
    emit ticked();
}

} // namespace rigvane
