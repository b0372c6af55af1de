#pragma once

#include "core/stopwatch.h"

#include <QtGlobal>

namespace rigvane {

// Rate, loss and gaps of the car-motion stream over one-second windows, for the force-feedback
// dialog, the motion preview and the phone app. Times are monotonic nanoseconds.
class CarMotionStats
{
public:
    static constexpr int WindowMs = 1000;

    // One sample arrived.
    void onSample(qint64 nowNs);
    // Closes the window when it has lasted a second; lostFrames counts the sequence numbers
    // skipped in it. Returns true when it closed (the caller then resets its lost count).
    bool closeWindow(qint64 nowNs, int lostFrames);
    // Everything back to zero, the window and gap clocks stopped.
    void reset();

    qint32 frameCount() const { return m_frameCount; }
    float frameRate() const { return m_frameRate; }
    float lossPercent() const { return m_lossPercent; }
    qint32 maxGapMs() const { return m_maxGapMs; }
    qint32 longestGapMs() const { return m_longestGapMs; }
    bool isWindowRunning() const { return m_window.isValid(); }

private:
    qint32 m_frameCount = 0;
    Stopwatch m_window;
    float m_frameRate = 0.0f;
    float m_lossPercent = 0.0f;
    Stopwatch m_gap;
    qint32 m_maxGapMs = 0;
    qint32 m_longestGapMs = 0;
};

} // namespace rigvane
