#pragma once

namespace rigvane {

class ProfileManager;
class ReceiverConsoleLink;
class TelemetryState;
class TransmitterLink;

// What the car receiver's configuration manager and its ELRS link read of the drive core: the
// profiles, the telemetry bookkeeping, the two serial links and whether the car is driven.
// The drive core that owns them connects them to the events they follow.
class ReceiverConfigHost
{
public:
    virtual ~ReceiverConfigHost() = default;

    virtual ProfileManager *profileManager() const = 0;
    virtual TelemetryState *telemetryState() const = 0;
    virtual TransmitterLink *transmitterLink() const = 0;
    virtual ReceiverConsoleLink *receiverConsoleLink() const = 0;
    virtual bool isRunning() const = 0;
    // Race control's driver check holds the ELRS link's own requests back while it is asked.
    virtual bool isDriverCheckAsked() const = 0;
};

} // namespace rigvane
