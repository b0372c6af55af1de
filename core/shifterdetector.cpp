/*
 * Waits for a shifter button and reports it for one gear slot. PollDetector runs pollStep, which
 * leaves the button it found in m_button; the done and failed signals both end in finish, which
 * clears the slot and emits finished. The shifter is looked up again at each step instead of being
 * kept.
 */
#include "core/shifterdetector.h"

#include "core/inputdevice.h"

namespace rigvane {

ShifterDetector::ShifterDetector(DeviceLookup shifter, QObject *parent, int timeoutMs)
    : QObject(parent)
    , m_shifter(std::move(shifter))
    , m_run(new PollDetector(PollIntervalMs, timeoutMs, this))
{
    m_run->setPollStep([this] { return pollStep(); });
    connect(m_run, &PollDetector::done, this, [this] { finish(true); });
    connect(m_run, &PollDetector::failed, this, [this] { finish(false); });
}

int ShifterDetector::pollIntervalMs() const
{
    return m_run->intervalMs();
}

int ShifterDetector::timeoutMs() const
{
    return m_run->timeoutMs();
}

bool ShifterDetector::isPolling() const
{
    return m_run->isRunning();
}

void ShifterDetector::start(int slot)
{
    if (slot < 0 || slot >= SlotCount)
        return;
    InputDevice *shifter = m_shifter();
    if (!shifter || !shifter->isConnected()) {
        emit finished(slot, -1, false);
        return;
    }
    // Must come before m_slot is set, because cancel puts it back to -1.
    cancel();
    m_slot = slot;
    emit started(slot);
    m_run->start();
}

void ShifterDetector::cancel()
{
    m_run->cancel();
    m_slot = -1;
}

void ShifterDetector::poll()
{
    // Idle means m_slot is -1, and a call then does nothing.
    if (m_slot >= 0)
        m_run->poll();
}

void ShifterDetector::onTimeout()
{
    if (m_slot >= 0)
        m_run->timeOut();
}

PollDetector::Step ShifterDetector::pollStep()
{
    InputDevice *shifter = m_shifter();
    if (!shifter || !shifter->isConnected())
        return PollDetector::Failed;
    shifter->poll();
    // A poll that lost the shifter reads stale buttons: never report one of those.
    if (!shifter->isConnected())
        return PollDetector::Failed;
    for (int button = 0; button < InputDevice::ButtonCount; ++button) {
        if (shifter->rawButton(button)) {
            m_button = button;
            return PollDetector::Done;
        }
    }
    return PollDetector::Pending;
}

void ShifterDetector::finish(bool success)
{
    // A lost shifter ends the detection of no slot; a time-out ends the slot it waited for.
    const int slot = success || m_run->timedOut() ? m_slot : -1;
    // The slot and timedOut are read before this, since cancel clears the slot. Cancelling before
    // the signal lets a receiver start the next slot from its handler without losing it.
    cancel();
    emit finished(slot, success ? m_button : -1, success);
}

} // namespace rigvane
