/*
 * Translates the LED configuration state into the fixed text reported for it; callers match on
 * these strings, so they must stay stable.
 */
#include "profiles/ledconfigstate.h"

#include <QString>

namespace rigvane {

QString ledConfigStateName(LedConfigState state)
{
    switch (state) {
    // Idle leaves the switch to share the final return with values outside the enum. Having no
    // default label lets the compiler warn when a new state is not handled.
    case LedConfigState::Idle:
        break;
    case LedConfigState::Waiting:
        return QStringLiteral("waiting");
    case LedConfigState::SendingLedCount:
        return QStringLiteral("sending_led_count");
    case LedConfigState::SendingBrightness:
        return QStringLiteral("sending_brightness");
    case LedConfigState::SendingMode:
        return QStringLiteral("sending_mode");
    case LedConfigState::SendingPayloadCount:
        return QStringLiteral("sending_payload_count");
    case LedConfigState::SendingColor:
        return QStringLiteral("sending_color");
    case LedConfigState::SendingRangeStart:
        return QStringLiteral("sending_range_start");
    case LedConfigState::SendingRangeEnd:
        return QStringLiteral("sending_range_end");
    case LedConfigState::Complete:
        return QStringLiteral("complete");
    }
    return QStringLiteral("idle");
}

} // namespace rigvane
