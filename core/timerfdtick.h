#pragma once

#include "core/periodictick.h"

class QSocketNotifier;

namespace rigvane {

// The periodic tick on a Linux timerfd: CLOCK_MONOTONIC with absolute expiries one period
// apart, so the rhythm never drifts with the work done in a tick, read through a socket
// notifier on the owner's thread. The kernel counts the expirations a late read covers.
class TimerFdTick : public PeriodicTick
{
    Q_OBJECT

public:
    // timerfd_create(CLOCK_MONOTONIC), non-blocking; -1 with errno set when it fails.
    static int openTimerFd();

    // Takes ownership of fd.
    explicit TimerFdTick(int fd, QObject *parent = nullptr);
    ~TimerFdTick() override;

    void start(int periodMs) override;
    void stop() override;
    bool isActive() const override { return m_active; }
    QString backendName() const override { return QStringLiteral("timerfd"); }

private:
    void onReadable();
    void arm(qint64 firstNs, qint64 periodNs);

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    bool m_active = false;
};

} // namespace rigvane
