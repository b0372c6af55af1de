#include "core/postqueue.h"

namespace rigvane {

PostQueue::PostQueue(std::function<void()> wake)
    : m_wake(std::move(wake))
{
}

quint64 PostQueue::push(std::function<void()> work)
{
    bool first = false;
    quint64 number = 0;
    {
        const std::lock_guard lock(m_lock);
        first = m_queued.empty();
        m_queued.push_back(std::move(work));
        number = ++m_pushed;
    }
    // One wake-up for everything queued until the thread gets to it.
    if (first)
        m_wake();
    return number;
}

void PostQueue::waitUntilRun(quint64 number)
{
    std::unique_lock lock(m_lock);
    ++m_waiters;
    m_ranOne.wait(lock, [this, number] { return m_ran >= number; });
    --m_waiters;
}

void PostQueue::runQueued()
{
    std::vector<std::function<void()>> work;
    {
        const std::lock_guard lock(m_lock);
        work.swap(m_queued);
    }
    for (const std::function<void()> &item : work) {
        item();
        const std::lock_guard lock(m_lock);
        ++m_ran;
        // Most work is posted, not waited for: only a waiting caller needs the wake-up.
        if (m_waiters > 0)
            m_ranOne.notify_all();
    }
}

} // namespace rigvane
