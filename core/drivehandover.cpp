/*
 * Passes live values and frame notices between threads under one mutex: a put stores its data and
 * raises a pending flag, which the matching take clears while it collects.
 */
#include "core/drivehandover.h"

namespace rigvane {

bool DriveHandover::putLive(const DriveLive &live)
{
    const std::lock_guard lock(m_lock);
    // The comparison includes frameCount, so a newly sent frame makes the values differ even when
    // the controls are unchanged.
    if (m_liveTaken && live == m_newestLive)
        return false;
    m_liveTaken = false;
    m_newestLive = live;
    if (m_liveNoticePending)
        return false;
    m_liveNoticePending = true;
    return true;
}

bool DriveHandover::putFrame(const FrameNotice &notice)
{
    const std::lock_guard lock(m_lock);
    m_frameNotices.push_back(notice);
    if (m_frameNoticePending)
        return false;
    m_frameNoticePending = true;
    return true;
}

DriveLive DriveHandover::takeLive()
{
    const std::lock_guard lock(m_lock);
    m_liveNoticePending = false;
    m_liveTaken = true;
    return m_newestLive;
}

std::vector<FrameNotice> DriveHandover::takeFrames()
{
    std::vector<FrameNotice> notices;
    const std::lock_guard lock(m_lock);
    m_frameNoticePending = false;
    notices.swap(m_frameNotices);
    return notices;
}

} // namespace rigvane
