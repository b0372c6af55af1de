#include "car/reversebuttondetection.h"

#include "core/inputdevice.h"

#include <QTimer>

namespace rigvane {

ReverseButtonDetection::ReverseButtonDetection(InputDevice *device, QObject *parent)
    : QObject(parent)
    , m_device(device)
    , m_pollTimer(new QTimer(this))
    , m_timeoutTimer(new QTimer(this))
{
    m_pollTimer->setInterval(PollIntervalMs);
    m_timeoutTimer->setInterval(TimeoutMs);
    m_timeoutTimer->setSingleShot(true);
    connect(m_pollTimer, &QTimer::timeout, this, &ReverseButtonDetection::poll);
    connect(m_timeoutTimer, &QTimer::timeout, this, &ReverseButtonDetection::timeOut);
}

ReverseButtonDetection::~ReverseButtonDetection() = default;

void ReverseButtonDetection::start()
{
    m_pollTimer->start();
    m_timeoutTimer->start();
}

bool ReverseButtonDetection::isRunning() const
{
    return m_pollTimer->isActive();
}

void ReverseButtonDetection::poll()
{
    if (!isRunning())
        return;
    if (!m_device || !m_device->isConnected()) {
        stop();
        emit deviceLost();
        return;
    }
    m_device->poll();
    for (int button = 0; button < ButtonCount; ++button) {
        if (m_device->rawButton(button)) {
            stop();
            emit detected(button);
            return;
        }
    }
}

void ReverseButtonDetection::timeOut()
{
    if (!isRunning())
        return;
    stop();
    emit timedOut();
}

void ReverseButtonDetection::stop()
{
    m_pollTimer->stop();
    m_timeoutTimer->stop();
}

} // namespace rigvane
