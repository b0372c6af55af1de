#include "core/threadpriority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace rigvane {

QString ThreadPriority::raiseCurrentThread()
{
    sched_param param{};
    param.sched_priority = RealTimePriority;
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0)
        return QStringLiteral("real-time (SCHED_FIFO %1)").arg(RealTimePriority);
    // A Linux thread has a nice value of its own, set through its thread id.
    const auto tid = id_t(syscall(SYS_gettid));
    if (setpriority(PRIO_PROCESS, tid, RaisedNice) == 0)
        return QStringLiteral("raised (nice %1)").arg(RaisedNice);
    return QStringLiteral("normal (neither real-time nor a raised priority was granted)");
}

} // namespace rigvane
