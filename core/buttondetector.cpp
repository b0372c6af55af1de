#include "core/buttondetector.h"

#include "core/inputdevice.h"

#include <QTimer>

namespace rigvane {

ButtonDetector::ButtonDetector(DeviceLookup lookup, QObject *parent)
    : QObject(parent)
    , m_lookup(std::move(lookup))
{
}

void ButtonDetector::ensureTimers()
{
    if (m_pollTimer)
        return;
    m_pollTimer = new QTimer(this);
    m_pollTimer->setInterval(PollIntervalMs);
    connect(m_pollTimer, &QTimer::timeout, this, &ButtonDetector::poll);
    m_timeoutTimer = new QTimer(this);
    m_timeoutTimer->setSingleShot(true);
    m_timeoutTimer->setInterval(TimeoutMs);
    connect(m_timeoutTimer, &QTimer::timeout, this, &ButtonDetector::onTimeout);
}

int ButtonDetector::pollIntervalMs() const
{
    return m_pollTimer ? m_pollTimer->interval() : PollIntervalMs;
}

int ButtonDetector::timeoutMs() const
{
    return m_timeoutTimer ? m_timeoutTimer->interval() : TimeoutMs;
}

bool ButtonDetector::isPolling() const
{
    return m_pollTimer && m_pollTimer->isActive();
}

void ButtonDetector::start(const QString &deviceName)
{
    InputDevice *device = m_lookup(deviceName);
    if (!device || !device->isConnected()) {
        emit finished(-1, false);
        return;
    }
    cancel();
    m_detecting = true;
    m_deviceName = deviceName;
    device->poll();
    for (int i = 0; i < int(m_heldAtStart.size()); ++i)
        m_heldAtStart[std::size_t(i)] = device->rawButton(i);
    emit started(deviceName);
    ensureTimers();
    m_pollTimer->start();
    m_timeoutTimer->start();
}

void ButtonDetector::cancel()
{
    if (m_pollTimer) {
        m_pollTimer->stop();
        m_timeoutTimer->stop();
    }
    m_detecting = false;
    m_heldAtStart.reset();
}

void ButtonDetector::poll()
{
    if (!m_detecting)
        return;
    InputDevice *device = m_lookup(m_deviceName);
    if (!device || !device->isConnected()) {
        finish(-1, false);
        return;
    }
    device->poll();
    // A poll that lost the device reads stale buttons: never report one of those.
    if (!device->isConnected()) {
        finish(-1, false);
        return;
    }
    for (int i = 0; i < int(m_heldAtStart.size()); ++i) {
        const bool pressed = device->rawButton(i);
        if (m_heldAtStart[std::size_t(i)]) {
            if (!pressed)
                m_heldAtStart[std::size_t(i)] = false;
            continue;
        }
        if (pressed) {
            finish(i, true);
            return;
        }
    }
}

void ButtonDetector::onTimeout()
{
    if (m_detecting)
        finish(-1, false);
}

void ButtonDetector::finish(int buttonIndex, bool success)
{
    cancel();
    emit finished(buttonIndex, success);
}

} // namespace rigvane
