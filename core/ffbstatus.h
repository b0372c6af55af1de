#pragma once

#include <QString>

namespace rigvane {

// Snapshot of a device's force-feedback readiness, shown by the compatibility check.
struct FfbStatus
{
    bool deviceOpen = false;
    bool hasForceFeedback = false;
    // The wheel is held for this program alone (never on a layer that cannot grab it).
    bool exclusive = false;
    // The layer can hold a wheel exclusively at all.
    bool exclusiveSupported = true;
    // The device took the force-feedback access mode: exclusive where the layer grants it,
    // the device opened for writing where it does not.
    bool ffbAccess = false;
    bool hasFfbAxes = false;
    bool effectReady = false;
    qint32 lastError = 0; // result of the last initialisation; 0 when the effect is ready
    QString lastErrorText; // its diagnostics; empty when the effect is ready

    // Everything force feedback needs is there: the compatibility check's "full".
    bool isFull() const { return deviceOpen && hasForceFeedback && ffbAccess && hasFfbAxes && effectReady; }
};

} // namespace rigvane
