/*
 * Runs a command at once on the loop's thread and otherwise hands it to the posted queue, while
 * work for the end waits in a separate locked list.
 */
#include "core/drivecommandqueue.h"

#include <QThread>

namespace rigvane {

DriveCommandQueue::DriveCommandQueue(QThread *thread, std::function<void()> wake)
    : m_thread(thread)
    , m_posted(std::move(wake))
{
}

bool DriveCommandQueue::runsHere() const
{
    return !m_thread || QThread::currentThread() == m_thread;
}

quint64 DriveCommandQueue::post(std::function<void()> work)
{
    const quint64 number = ++m_sent;
    if (runsHere()) {
        work();
        return number;
    }
    m_posted.push(std::move(work));
    return number;
}

void DriveCommandQueue::call(const std::function<void()> &work)
{
    ++m_sent;
    if (runsHere()) {
        work();
        return;
    }
    // Capturing the caller's work by reference holds only because this waits until it has run.
    m_posted.waitUntilRun(m_posted.push([&work] { work(); }));
}

void DriveCommandQueue::atEnd(std::function<void()> work)
{
    const std::lock_guard lock(m_atEndLock);
    m_atEnd.push_back(std::move(work));
}

void DriveCommandQueue::runAtEnd()
{
    std::vector<std::function<void()>> work;
    {
        // Swapped out under the lock but run outside it, so an item may itself call atEnd without
        // deadlocking.
        const std::lock_guard lock(m_atEndLock);
        work.swap(m_atEnd);
    }
    for (const std::function<void()> &item : work)
        item();
}

} // namespace rigvane
