#pragma once

#include <QtGlobal>

class QString;

namespace rigvane {

// Progress of the step-by-step LED configuration sent to the receiver (run time only).
enum class LedConfigState : qint32 {
    Idle = 0,
    Waiting = 1,
    SendingLedCount = 2,
    SendingBrightness = 3,
    SendingMode = 4,
    SendingPayloadCount = 5,
    SendingColor = 6,
    SendingRangeStart = 7,
    SendingRangeEnd = 8,
    Complete = 9,
};

// The name the remote interface reports ("idle" … "complete"); "idle" for an unknown value.
QString ledConfigStateName(LedConfigState state);

} // namespace rigvane
