#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

namespace rigvane {

// A steady periodic wake-up for work whose rhythm a device feels (the 7 ms transmit tick).
// Each wake gives one tick however many periods it covers: a late wake never turns into a
// burst of ticks, and the periods it skipped are counted as overruns instead.
class PeriodicTick : public QObject
{
    Q_OBJECT

public:
    // Monotonic milliseconds, for the backend that has to measure the periods itself.
    using Clock = std::function<qint64()>;
    // Opens a periodic timer descriptor of the system; -1 (with errno set) where there is none.
    using TimerFdOpener = std::function<int()>;

    explicit PeriodicTick(QObject *parent = nullptr);

    // The best clock this machine has: a timerfd where the system gives one, else a precise
    // timer measured on clock. openTimerFd stands in for the system call in tests.
    static PeriodicTick *create(const Clock &clock, QObject *parent,
                                const TimerFdOpener &openTimerFd = {});

    // Starts (or restarts) the rhythm: the first tick one period from now.
    virtual void start(int periodMs) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    // What drives the rhythm, for diagnostics and the benchmark ("timerfd", "precise timer").
    virtual QString backendName() const = 0;

    // Periods that passed without a tick of their own, since construction; any thread.
    quint64 overruns() const { return m_overruns.load(); }

Q_SIGNALS:
    void ticked();

protected:
    // One wake of the clock that covered `periods` periods (at least one).
    void expire(quint64 periods);

private:
    std::atomic<quint64> m_overruns{0};
    QElapsedTimer m_lastReport;
};

} // namespace rigvane
