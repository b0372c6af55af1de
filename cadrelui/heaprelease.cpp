/*
 * A single-shot timer gathers a burst of requests into one call of the stored release function.
 */
#include "cadrelui/heaprelease.h"

namespace cadrel {

HeapRelease::HeapRelease(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(DelayMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_release)
            m_release();
    });
}

void HeapRelease::request()
{
    // Restarting a running timer would let steady requests keep postponing the release.
    if (!m_timer.isActive())
        m_timer.start();
}

void HeapRelease::setReleaseFunction(std::function<void()> release)
{
    m_release = std::move(release);
}

} // namespace cadrel
