#pragma once

#include "core/cardriveshaper.h"
#include "core/drivedevices.h"
#include "core/drivelive.h"
#include "core/drivesettings.h"
#include "core/helicoptermixer.h"

#include <QtGlobal>

#include <functional>

namespace rigvane {

class InputDevice;
class SteeringMonitor;
struct LoungeState;
struct ShifterMapping;

// What one tick of the drive loop puts in its frame: the devices' readings shaped into the
// car's steering and drive channels (or the helicopter's mix), the button mappings, the gear,
// the reverse toggle and the LED power button. Lives on the loop's thread, owned by the loop,
// which hands it each tick's settings and writes the frame; what happens on the way (a toggle,
// a press, the watchdog running out) goes out through the hooks at the point it happens.
class DriveFrameBuilder
{
public:
    static constexpr int TickMs = 7;

    struct Hooks
    {
        std::function<void(bool toggled, int gear)> reverseToggleChanged;
        std::function<void(bool on, quint64 presses)> ledPowerToggled;
        std::function<void()> watchdogExpired;
        // The lounge state in force, asked at the point the shaper takes it.
        std::function<const LoungeState &()> lounge;
        // Race control's last heartbeat on the loop's clock, -1 before the first.
        std::function<qint64()> lastHeardMs;
    };

    DriveFrameBuilder(const DriveDevices &devices, SteeringMonitor *monitor, Hooks hooks);

    static int readGear(const ShifterMapping &mapping, const InputDevice *shifter);

    // A new settings snapshot: the mapping tables and the LED power state it brings.
    void takeSettings(const DriveSettings &s);
    void start(const DriveSettings &s);
    // Whether stopping disarmed the helicopter's motor.
    bool stop();
    HelicopterMixer::ArmResult setHeliArmed(bool armed, const DriveSettings &s);
    int setHeliRateMode(int mode);
    void restartProtections(const DriveSettings &s);
    // The watchdog's hold ends (race control's own stop or no watchdog took over).
    void releaseWatchdogHold() { m_watchdogHeld = false; }

    // Polls every connected device without waiting on one and reads the gear.
    void pollDevices(const DriveSettings &s, DriveLive &live);
    // The shaped pedals and the pit limiter button, as the screens show them.
    void readControls(const DriveSettings &s, DriveLive &live);
    // The car's channels for this tick; true when the shaper saw a throttle spike.
    bool mixCarChannels(qint64 now, const DriveSettings &s, DriveLive &live);
    void buildHelicopterChannels(const DriveSettings &s, DriveLive &live);

private:
    float pedalAxis(int role) const;
    static float shapedPedal(const DriveSettings &s, int pedal, float input);
    void updateReverseToggle(const DriveSettings &s, DriveLive &live);
    void updateLedPower(const DriveSettings &s, DriveLive &live);
    bool watchdogHolds(qint64 now);

    DriveDevices m_devices;
    SteeringMonitor *m_monitor = nullptr;
    Hooks m_hooks;
    ButtonMappingSet m_mappings;
    quint64 m_mappingsVersion = 0;
    bool m_ledPowerOn = false;
    quint64 m_ledVersion = 0;
    quint64 m_ledPowerPresses = 0;
    CarDriveShaper m_driveShaper;
    HelicopterMixer m_heliMixer;
    bool m_reverseButtonWasDown = false;
    bool m_ledPowerButtonWasDown = false;
    bool m_watchdogHeld = false;
};

} // namespace rigvane
