#pragma once

#include <QString>

namespace rigvane {

// Race control's hold on this station: what the transmit tick enforces while a race runs.
// Field names are also the keys the lounge handler reports them under.
struct LoungeState
{
    bool managed = false;
    bool optedOut = false;
    bool stopped = false;
    QString stopReason;
    bool pitLimiter = false;
    int pitLimiterPercent = 30;
    bool speedCap = false;
    int speedCapPercent = 60;
    bool reverseAllowed = true;
    bool watchdog = false;
    int watchdogTimeoutMs = 2000;
};

} // namespace rigvane
