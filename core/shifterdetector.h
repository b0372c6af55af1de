#pragma once

#include "core/polldetector.h"

#include <QObject>

#include <functional>

namespace rigvane {

class InputDevice;

// Finds the shifter button of one gear slot (0 neutral, 1 reverse, 2..8 gears 1 to 7): polls
// the shifter every PollIntervalMs and takes the lowest button pressed, one already held
// included, so a stick that sits in the gear answers at once. Gives up after TimeoutMs, or when
// its owner, who keeps the time-out itself, calls onTimeout().
class ShifterDetector : public QObject
{
    Q_OBJECT

public:
    static constexpr int PollIntervalMs = 33;
    static constexpr int TimeoutMs = 5000;
    static constexpr int SlotCount = 9;
    using DeviceLookup = std::function<InputDevice *()>;

    // A timeoutMs of 0 leaves the time-out to the owner, who calls onTimeout().
    explicit ShifterDetector(DeviceLookup shifter, QObject *parent = nullptr,
                             int timeoutMs = TimeoutMs);

    // A slot outside 0..8 does nothing. Without a connected shifter: finished(slot, -1, false),
    // and a detection under way goes on. Otherwise any detection under way is replaced.
    void start(int slot);
    // Stops without a result.
    void cancel();
    // The slot being detected, -1 when idle.
    int slot() const { return m_slot; }
    int pollIntervalMs() const;
    int timeoutMs() const;
    bool isPolling() const;

public Q_SLOTS:
    void poll();
    void onTimeout();

Q_SIGNALS:
    void started(int slot);
    // A lost shifter reports slot -1.
    void finished(int slot, int buttonIndex, bool success);

private:
    PollDetector::Step pollStep();
    void finish(bool success);

    DeviceLookup m_shifter;
    PollDetector *m_run;
    int m_slot = -1;
    int m_button = -1;
};

} // namespace rigvane
