#pragma once

#include <QObject>

#include <functional>

class QTimer;

namespace rigvane {

// One wait for something a user does on a device: asks a poll step every interval until it
// answers Done or Failed, and gives up when the time-out comes first. The time-out fails the run
// unless a verdict decides otherwise (a detection that only gathers samples decides at the end).
// The timers are made on the first start, so an owner that never detects carries none. With a
// time-out of 0 there is no timer of its own: the owner calls timeOut() when its time is up.
class PollDetector : public QObject
{
    Q_OBJECT

public:
    enum Step { Pending, Done, Failed };
    using StepFunction = std::function<Step()>;

    PollDetector(int intervalMs, int timeoutMs, QObject *parent = nullptr);

    // What one poll does.
    void setPollStep(StepFunction step);
    // What the time-out decides; without one it fails the run.
    void setTimeoutVerdict(StepFunction verdict);

    // Starts a run, or restarts the one under way from the beginning.
    void start();
    // Ends the run under way with neither done nor failed.
    void cancel();
    bool isRunning() const;
    // True when the last run ended at its time-out.
    bool timedOut() const { return m_timedOut; }
    int intervalMs() const { return m_intervalMs; }
    int timeoutMs() const { return m_timeoutMs; }
    // Null before the first start (the time-out's also without a time-out of its own).
    QTimer *pollTimer() const { return m_pollTimer; }
    QTimer *timeoutTimer() const { return m_timeoutTimer; }

public Q_SLOTS:
    // One poll as the timer gives it; public so owners and tests step a run themselves.
    void poll();
    void timeOut();

Q_SIGNALS:
    void done();
    void failed();

private:
    void end(Step step);

    int m_intervalMs;
    int m_timeoutMs;
    StepFunction m_pollStep;
    StepFunction m_timeoutVerdict;
    QTimer *m_pollTimer = nullptr;
    QTimer *m_timeoutTimer = nullptr;
    bool m_timedOut = false;
};

} // namespace rigvane
