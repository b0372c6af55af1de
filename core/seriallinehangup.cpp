#include "core/seriallinehangup.h"

#ifdef Q_OS_UNIX
#include <poll.h>
#endif

namespace rigvane {

bool serialLineHungUp(qintptr handle)
{
#ifdef Q_OS_UNIX
    if (handle < 0)
        return false;
    pollfd fd {};
    fd.fd = int(handle);
    fd.events = POLLIN;
    if (::poll(&fd, 1, 0) < 0)
        return false;
    return (fd.revents & (POLLHUP | POLLNVAL)) != 0;
#else
    // Windows reports a removed device as a resource error on its own.
    Q_UNUSED(handle);
    return false;
#endif
}

} // namespace rigvane
