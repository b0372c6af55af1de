/*
 * Applies one race-control request to a state in place and returns effect flags that tell the
 * caller what happened. Leaving is handled first and skips the check that can turn other requests
 * away; the rest may first enter management and then change their own fields. The outcome depends
 * only on the request and the state passed in, so pending requests can be applied again on top of
 * a newer state.
 */
#include "core/loungerules.h"

#include <algorithm>

namespace rigvane {

namespace {

// Without a stop in force it changes nothing and reports nothing, so a needless release does not
// count as a sign of life for the watchdog.
unsigned release(LoungeState &s)
{
    if (!s.stopped)
        return LoungeRules::None;
    s.stopped = false;
    s.stopReason.clear();
    // The watchdog counts from the release.
    return LoungeRules::Released | LoungeRules::Heard;
}

} // namespace

unsigned LoungeRules::apply(const LoungeRequest &r, LoungeState &s)
{
    if (r.kind == LoungeRequest::Leave) {
        // A station always lets go when race control asks; leaving without opting out keeps
        // an earlier opt-out.
        s.managed = false;
        s.optedOut = r.optOut || s.optedOut;
        s.pitLimiter = false;
        s.speedCap = false;
        s.reverseAllowed = true;
        s.watchdog = false;
        return Stored | WatchdogSet | Left | release(s);
    }
    if (!heeds(r.automatic, s))
        return None;

    unsigned effects = None;
    // Entering counts only when it changes something: a station that is managed and not opted out
    // raises no second Entered. An accepted entry also cancels an earlier opt-out.
    if ((r.enters || r.kind == LoungeRequest::Enter) && !(s.managed && !s.optedOut)) {
        s.managed = true;
        s.optedOut = false;
        effects |= Stored | Entered;
    }

    switch (r.kind) {
    case LoungeRequest::Enter:
    case LoungeRequest::Leave:
        break;
    case LoungeRequest::Stop:
        // The first reason stays.
        if (!s.stopped) {
            s.managed = true;
            s.stopped = true;
            s.stopReason = r.reason;
            effects |= Stored | Stopped;
        }
        break;
    case LoungeRequest::Release:
        effects |= release(s);
        // The helper does not report Stored itself, so it is added here, and only when a stop was
        // really lifted.
        if (effects & Released)
            effects |= Stored;
        break;
    case LoungeRequest::PitLimiter:
        s.pitLimiter = r.on.value_or(s.pitLimiter);
        // A missing part of the request keeps the present setting, so a percentage can change
        // without switching the limiter. The clamp covers the kept value as well: 130 becomes 100.
        s.pitLimiterPercent = std::clamp(r.value.value_or(s.pitLimiterPercent), 0, 100);
        effects |= Stored;
        break;
    case LoungeRequest::SpeedCap:
        s.speedCap = r.on.value_or(s.speedCap);
        s.speedCapPercent = std::clamp(r.value.value_or(s.speedCapPercent), 0, 100);
        effects |= Stored;
        break;
    case LoungeRequest::Reverse:
        s.reverseAllowed = r.on.value_or(s.reverseAllowed);
        effects |= Stored;
        break;
    case LoungeRequest::Watchdog:
        s.watchdog = r.on.value_or(s.watchdog);
        // The timeout is brought into its limits even when the request only switches the watchdog
        // on or off.
        s.watchdogTimeoutMs = std::clamp(r.value.value_or(s.watchdogTimeoutMs), MinWatchdogTimeoutMs,
                                         MaxWatchdogTimeoutMs);
        // The silence counts from this request at the latest.
        effects |= WatchdogSet | (s.watchdog ? Heard : None);
        break;
    case LoungeRequest::Heartbeat:
        effects |= Heard;
        break;
    }
    return effects;
}

} // namespace rigvane
