#include "core/shifterdetector.h"

#include "core/inputdevice.h"

#include <QTimer>

namespace rigvane {

ShifterDetector::ShifterDetector(DeviceLookup shifter, QObject *parent)
    : QObject(parent)
    , m_shifter(std::move(shifter))
{
}

void ShifterDetector::ensureTimers()
{
    if (m_pollTimer)
        return;
    m_pollTimer = new QTimer(this);
    m_pollTimer->setInterval(PollIntervalMs);
    connect(m_pollTimer, &QTimer::timeout, this, &ShifterDetector::poll);
    m_timeoutTimer = new QTimer(this);
    m_timeoutTimer->setSingleShot(true);
    m_timeoutTimer->setInterval(TimeoutMs);
    connect(m_timeoutTimer, &QTimer::timeout, this, &ShifterDetector::onTimeout);
}

int ShifterDetector::pollIntervalMs() const
{
    return m_pollTimer ? m_pollTimer->interval() : PollIntervalMs;
}

int ShifterDetector::timeoutMs() const
{
    return m_timeoutTimer ? m_timeoutTimer->interval() : TimeoutMs;
}

bool ShifterDetector::isPolling() const
{
    return m_pollTimer && m_pollTimer->isActive();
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
    cancel();
    m_slot = slot;
    emit started(slot);
    ensureTimers();
    m_pollTimer->start();
    m_timeoutTimer->start();
}

void ShifterDetector::cancel()
{
    if (m_pollTimer) {
        m_pollTimer->stop();
        m_timeoutTimer->stop();
    }
    m_slot = -1;
}

void ShifterDetector::poll()
{
    if (m_slot < 0)
        return;
    InputDevice *shifter = m_shifter();
    if (shifter && shifter->isConnected()) {
        shifter->poll();
        // A poll that lost the shifter reads stale buttons: never report one of those.
        if (shifter->isConnected()) {
            for (int button = 0; button < InputDevice::ButtonCount; ++button) {
                if (shifter->rawButton(button)) {
                    const int slot = m_slot;
                    cancel();
                    emit finished(slot, button, true);
                    return;
                }
            }
            return;
        }
    }
    cancel();
    emit finished(-1, -1, false);
}

void ShifterDetector::onTimeout()
{
    if (m_slot < 0)
        return;
    const int slot = m_slot;
    cancel();
    emit finished(slot, -1, false);
}

} // namespace rigvane
