#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

namespace rigvane {

// Milliseconds on one monotonic clock started at first use: what the servers measure silence
// and repeats on when no test steps a clock of its own.
inline qint64 monotonicMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return clock.elapsed();
}

} // namespace rigvane
