#pragma once

#include <QString>

namespace rigvane {

// Snapshot of a device's force-feedback readiness, shown by the compatibility check.
struct FfbStatus
{
    bool deviceOpen = false;
    bool hasForceFeedback = false;
    bool exclusive = false;
    bool hasFfbAxes = false;
    bool effectReady = false;
    qint32 lastError = 0; // result of the last initialisation; 0 when the effect is ready
    QString lastErrorText; // its diagnostics; empty when the effect is ready
};

} // namespace rigvane
