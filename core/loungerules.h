#pragma once

#include "core/loungestate.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace rigvane {

// One of race control's safety requests, as the lounge handler and the network thread both
// read it: what is missing from the request stays empty and keeps the state's own value.
struct LoungeRequest
{
    enum Kind { Enter, Stop, Release, PitLimiter, SpeedCap, Reverse, Watchdog, Heartbeat, Leave };
    LoungeRequest(Kind kind = Enter) : kind(kind) {}

    Kind kind;
    // Race control's own traffic (a heartbeat, the watchdog, a stop it marks so).
    bool automatic = false;
    // The station comes under race control before the request is served.
    bool enters = false;
    std::optional<bool> on;      // enabled, or reverse allowed
    std::optional<int> value;    // percent, or the watchdog's timeout
    QString reason;              // a stop's
    bool optOut = false;         // a leave's
    qint64 atMs = -1;            // when race control was heard (-1: when served)
};

// Every rule of race control's hold, over the state alone: the GUI thread's RaceHold and the
// drive loop, which applies a request before the GUI thread has served it, both go by these.
class LoungeRules
{
public:
    static constexpr int MinWatchdogTimeoutMs = 500;
    static constexpr int MaxWatchdogTimeoutMs = 30000;

    enum Effect : unsigned {
        None = 0,
        Stored = 1,          // the record changed as a whole: stored and shown
        WatchdogSet = 2,     // the watchdog setting changed (never stored)
        Released = 4,        // a stop was released
        Heard = 8,           // race control was heard: the watchdog counts from here
        Entered = 16,
        Stopped = 32,
        Left = 64,
    };

    // Race control's own traffic cannot take back a station whose driver left.
    static bool heeds(bool automatic, const LoungeState &state) { return !(state.optedOut && automatic); }

    // Applies request to state; returns the Effect flags.
    static unsigned apply(const LoungeRequest &request, LoungeState &state);
};

} // namespace rigvane
