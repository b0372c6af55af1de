/*
 * Looks for a pressed button through a PollDetector: the public calls are forwarded to it, it
 * calls back into pollStep(), and its done and failed signals come out as detected, timedOut or
 * deviceLost.
 */
#include "car/reversebuttondetection.h"

#include "core/inputdevice.h"

namespace rigvane {

ReverseButtonDetection::ReverseButtonDetection(InputDevice *device, QObject *parent)
    : QObject(parent)
    , m_device(device)
    , m_run(new PollDetector(PollIntervalMs, TimeoutMs, this))
{
    m_run->setPollStep([this] { return pollStep(); });
    connect(m_run, &PollDetector::done, this, [this] { emit detected(m_button); });
    connect(m_run, &PollDetector::failed, this, [this] {
        if (m_run->timedOut())
            emit timedOut();
        else
            emit deviceLost();
    });
}

ReverseButtonDetection::~ReverseButtonDetection() = default;

void ReverseButtonDetection::start()
{
    m_run->start();
}

bool ReverseButtonDetection::isRunning() const
{
    return m_run->isRunning();
}

void ReverseButtonDetection::poll()
{
    m_run->poll();
}

void ReverseButtonDetection::timeOut()
{
    m_run->timeOut();
}

PollDetector::Step ReverseButtonDetection::pollStep()
{
    if (!m_device || !m_device->isConnected())
        return PollDetector::Failed;
    m_device->poll();
    // The scan runs upward, so with buttons 3 and 7 both down 3 is reported. m_button has to be
    // set before Done is returned, because the done handler emits it.
    for (int button = 0; button < ButtonCount; ++button) {
        if (m_device->rawButton(button)) {
            m_button = button;
            return PollDetector::Done;
        }
    }
    return PollDetector::Pending;
}

} // namespace rigvane
