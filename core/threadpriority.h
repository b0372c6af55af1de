#pragma once

#include <QString>

namespace rigvane {

// Asks the system to run the calling thread ahead of the desktop's work: real-time
// (SCHED_FIFO at a modest priority) where it is granted, else a raised priority, else none.
// Never needs a setting or root; says in one sentence what it got.
class ThreadPriority
{
public:
    static constexpr int RealTimePriority = 10;
    static constexpr int RaisedNice = -5;

    static QString raiseCurrentThread();
};

} // namespace rigvane
