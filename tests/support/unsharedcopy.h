#pragma once

#include <QList>

namespace cadreltest {

// A copy of a list another thread goes on appending to, in a buffer of its own. A plain copy
// shares the buffer, and the writer's in-place append after the reader lets go checks the
// share count without ordering, which the thread sanitizer rightly calls a race.
template<typename T>
QList<T> unsharedCopy(const QList<T> &list)
{
    return QList<T>(list.cbegin(), list.cend());
}

} // namespace cadreltest
