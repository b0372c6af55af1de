#pragma once

#include <QElapsedTimer>
#include <QThread>

#include <functional>

namespace cadreltest {

// The GUI thread does nothing else for ms, as when a paint or a dialog hangs it. during runs
// once, halfway.
inline void blockGuiThread(int ms, const std::function<void()> &during = {})
{
    QElapsedTimer clock;
    clock.start();
    bool ran = !during;
    while (clock.elapsed() < ms) {
        if (!ran && clock.elapsed() >= ms / 2) {
            during();
            ran = true;
        }
        QThread::usleep(500);
    }
}

} // namespace cadreltest
