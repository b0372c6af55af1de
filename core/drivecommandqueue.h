#pragma once

#include "core/postqueue.h"

#include <QtGlobal>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

class QThread;

namespace rigvane {

// The drive loop's commands on their way to its thread. Each runs there after the commands
// sent before it: at once when sent from that thread, or when the loop has no thread of its
// own (then it runs on the caller's). Every command counts, from any thread. Work left for
// the end runs once, when the loop's owner says the loop ends.
class DriveCommandQueue
{
public:
    // thread: the loop's own, null when it runs on its owner's; wake asks that thread to
    // call runQueued() (once for a batch).
    DriveCommandQueue(QThread *thread, std::function<void()> wake);

    // Queues work behind what was sent before (one wake-up for a batch); returns its number.
    quint64 post(std::function<void()> work);
    // The same, and waits until it has run.
    void call(const std::function<void()> &work);
    // On the loop's thread: runs everything queued so far, in order.
    void runQueued() { m_posted.runQueued(); }
    // Commands sent so far.
    quint64 sent() const { return m_sent.load(); }

    // Any thread: work to run as the loop ends.
    void atEnd(std::function<void()> work);
    // Runs the work left for the end, once.
    void runAtEnd();

private:
    bool runsHere() const;

    QThread *m_thread = nullptr;
    // Mutexes of the system library, so the thread sanitizer sees what they order.
    PostQueue m_posted;
    std::atomic<quint64> m_sent{0};
    std::mutex m_atEndLock;
    std::vector<std::function<void()>> m_atEnd;   // under m_atEndLock
};

} // namespace rigvane
