/*
 * Runs one button detection at a time by giving a PollDetector a step to call and turning its
 * outcome into a single finished signal. Starting snapshots the buttons already down, and each
 * step then reads the device afresh against that snapshot. The device is looked up by name at
 * every step, so no pointer to it is kept between polls.
 */
#include "core/buttondetector.h"

#include "core/inputdevice.h"

namespace rigvane {

ButtonDetector::ButtonDetector(DeviceLookup lookup, QObject *parent)
    : QObject(parent)
    , m_lookup(std::move(lookup))
    , m_run(new PollDetector(PollIntervalMs, TimeoutMs, this))
{
    m_run->setPollStep([this] { return pollStep(); });
    connect(m_run, &PollDetector::done, this, [this] { finish(m_button, true); });
    connect(m_run, &PollDetector::failed, this, [this] { finish(-1, false); });
}

int ButtonDetector::pollIntervalMs() const
{
    return m_run->intervalMs();
}

int ButtonDetector::timeoutMs() const
{
    return m_run->timeoutMs();
}

bool ButtonDetector::isPolling() const
{
    return m_run->isRunning();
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
    // Polls first so that the snapshot holds the current buttons; with an old reading, a button
    // held now could pass for a new press.
    device->poll();
    for (int i = 0; i < int(m_heldAtStart.size()); ++i)
        m_heldAtStart[std::size_t(i)] = device->rawButton(i);
    emit started(deviceName);
    m_run->start();
}

void ButtonDetector::cancel()
{
    m_run->cancel();
    m_detecting = false;
    m_heldAtStart.reset();
}

void ButtonDetector::poll()
{
    if (m_detecting)
        m_run->poll();
}

void ButtonDetector::onTimeout()
{
    if (m_detecting)
        m_run->timeOut();
}

PollDetector::Step ButtonDetector::pollStep()
{
    InputDevice *device = m_lookup(m_deviceName);
    if (!device || !device->isConnected())
        return PollDetector::Failed;
    device->poll();
    // A poll that lost the device reads stale buttons: never report one of those.
    if (!device->isConnected())
        return PollDetector::Failed;
    for (int i = 0; i < int(m_heldAtStart.size()); ++i) {
        const bool pressed = device->rawButton(i);
        // With button 3 held at the start, polls skip it until one reads it up and clears its bit;
        // the next press then counts.
        if (m_heldAtStart[std::size_t(i)]) {
            if (!pressed)
                m_heldAtStart[std::size_t(i)] = false;
            continue;
        }
        if (pressed) {
            m_button = i;
            return PollDetector::Done;
        }
    }
    return PollDetector::Pending;
}

void ButtonDetector::finish(int buttonIndex, bool success)
{
    // State is cleared before the signal, so a directly connected slot can start a new detection
    // without this call cancelling it.
    cancel();
    emit finished(buttonIndex, success);
}

} // namespace rigvane
