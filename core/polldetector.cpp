/*
 * Calls a poll step on a repeating timer until it gives an answer, with an optional single-shot
 * timer that limits the run. Both ways out meet in end(), which stops the timers and then emits
 * one signal. The poll timer being active is what marks a run as under way, so after cancel() a
 * further poll() or timeOut() does nothing.
 */
#include "core/polldetector.h"

#include <QTimer>

namespace rigvane {

PollDetector::PollDetector(int intervalMs, int timeoutMs, QObject *parent)
    : QObject(parent)
    , m_intervalMs(intervalMs)
    , m_timeoutMs(timeoutMs)
{
}

void PollDetector::setPollStep(StepFunction step)
{
    m_pollStep = std::move(step);
}

void PollDetector::setTimeoutVerdict(StepFunction verdict)
{
    m_timeoutVerdict = std::move(verdict);
}

void PollDetector::start()
{
    if (!m_pollTimer) {
        m_pollTimer = new QTimer(this);
        m_pollTimer->setInterval(m_intervalMs);
        connect(m_pollTimer, &QTimer::timeout, this, &PollDetector::poll);
        if (m_timeoutMs > 0) {
            m_timeoutTimer = new QTimer(this);
            m_timeoutTimer->setSingleShot(true);
            m_timeoutTimer->setInterval(m_timeoutMs);
            connect(m_timeoutTimer, &QTimer::timeout, this, &PollDetector::timeOut);
        }
    }
    m_timedOut = false;
    // Starting a running QTimer begins its interval again, so a restart gets its full time.
    m_pollTimer->start();
    if (m_timeoutTimer)
        m_timeoutTimer->start();
}

void PollDetector::cancel()
{
    if (!m_pollTimer)
        return;
    m_pollTimer->stop();
    if (m_timeoutTimer)
        m_timeoutTimer->stop();
}

bool PollDetector::isRunning() const
{
    return m_pollTimer && m_pollTimer->isActive();
}

void PollDetector::poll()
{
    if (!isRunning())
        return;
    const Step step = m_pollStep ? m_pollStep() : Pending;
    if (step != Pending)
        end(step);
}

void PollDetector::timeOut()
{
    if (!isRunning())
        return;
    const Step verdict = m_timeoutVerdict ? m_timeoutVerdict() : Failed;
    // Set before the signal, so a handler can already tell a time-out from an answer.
    m_timedOut = true;
    // A verdict of Pending fails the run too, as there is no time left to wait.
    end(verdict == Done ? Done : Failed);
}

void PollDetector::end(Step step)
{
    // Stopped before the signal, so a handler may start the next run at once.
    cancel();
    if (step == Done)
        emit done();
    else
        emit failed();
}

} // namespace rigvane
