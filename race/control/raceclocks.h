#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QtGlobal>

#include <functional>

namespace rigvane {

// The two clocks of race timing. Durations (time left, silence, windows) are measured on the
// monotonic one so that a wall-clock step at the venue neither ends nor prolongs anything;
// the wall clock only stamps what is stored or shown. Tests step both.
struct RaceClocks
{
    std::function<qint64()> monotonicMs;
    std::function<qint64()> wallMs;

    qint64 monotonic() const
    {
        if (monotonicMs)
            return monotonicMs();
        static const QElapsedTimer started = [] {
            QElapsedTimer timer;
            timer.start();
            return timer;
        }();
        return started.elapsed();
    }
    qint64 wall() const { return wallMs ? wallMs() : QDateTime::currentMSecsSinceEpoch(); }
};

} // namespace rigvane
