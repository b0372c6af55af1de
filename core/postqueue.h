#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace rigvane {

// Work handed from any thread to the one thread that runs it, in the order it was posted. The
// owner wakes its thread once for a batch (the wake function, called outside the lock when the
// first item of a batch is queued) and runs the batch there with runQueued(). The hand-over
// passes through mutexes of the system library, so the thread sanitizer sees what they order.
class PostQueue
{
public:
    explicit PostQueue(std::function<void()> wake);

    // Any thread: queues work behind what was queued before and returns its number.
    quint64 push(std::function<void()> work);
    // Any thread but the running one: returns once the work numbered number has run.
    void waitUntilRun(quint64 number);
    // On the running thread: runs everything queued so far, in order.
    void runQueued();

private:
    std::function<void()> m_wake;
    std::mutex m_lock;
    std::condition_variable m_ranOne;
    std::vector<std::function<void()>> m_queued;
    quint64 m_pushed = 0;   // under m_lock
    quint64 m_ran = 0;      // under m_lock
    int m_waiters = 0;      // under m_lock
};

} // namespace rigvane
