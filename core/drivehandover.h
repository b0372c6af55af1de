#pragma once

#include "core/drivelive.h"

#include <mutex>
#include <vector>

namespace rigvane {

// What the drive loop hands out, coalesced: the newest live values, and every frame notice
// since the last take. Each put says whether a notice must go out: only when the previous one
// has been answered by a take, so a busy receiver gets one notice for all it missed, and
// nothing is lost or repeated. Live values the receiver has already taken make no notice: an
// idle loop refreshing unchanged controls does not wake it. Any thread; the lock is held only
// to copy.
class DriveHandover
{
public:
    // True when the receiver must be told (nothing is waiting for it yet).
    bool putLive(const DriveLive &live);
    bool putFrame(const FrameNotice &notice);

    DriveLive takeLive();
    std::vector<FrameNotice> takeFrames();

private:
    // A mutex of the system library, so the thread sanitizer sees what it orders.
    std::mutex m_lock;
    DriveLive m_newestLive;
    bool m_liveNoticePending = false;
    // The receiver holds m_newestLive (it took it, and nothing newer came since).
    bool m_liveTaken = false;
    std::vector<FrameNotice> m_frameNotices;
    bool m_frameNoticePending = false;
};

} // namespace rigvane
