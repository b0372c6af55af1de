#pragma once

#include "core/heliglitchfilter.h"

#include <array>
#include <cstdint>

namespace rigvane {

class InputDevice;
struct HelicopterConfig;
struct HeliDualRates;

// The helicopter's share of the transmit tick: reads cyclic, collective and rudder from the
// three helicopter devices, shapes them with the configuration's calibration, holds back
// glitches, ramps the collective in after a start, applies dual rates and the pitch and
// throttle curves, and keeps the arming state and the dual-rate mode. It owns no device and no
// timer: the controller polls the devices, passes their axes in and writes the channels.
class HelicopterMixer
{
public:
    static constexpr int TickMs = 7;
    static constexpr int ChannelCount = 16;
    // Arming at idle is refused while the collective reads above this.
    static constexpr float ArmingCollectiveLimit = 0.1f;

    // The raw axes of one device as the last poll left them; a device that is missing or not
    // connected reads 0 on every axis.
    struct DeviceAxes
    {
        bool connected = false;
        std::array<float, 8> axes{};
        // Axes the device still holds at its first-movement gate: they read -1 (released)
        // although the true position is within 0.1 of the centre.
        std::array<bool, 8> gated{};

        // 0 for a negative or unknown index and for a device that is not connected.
        float read(int index) const;
        // As read, but a gated axis reads as centred (0): for the sticks that rest at their
        // centre, where -1 would be full deflection, and for the arming check.
        float readCentred(int index) const;
    };

    struct Inputs
    {
        DeviceAxes joystick;
        DeviceAxes throttle;
        DeviceAxes pedals;
    };

    // The values of one tick and the channels they go to, in writing order; a later write to
    // the same channel wins. Channels outside 0..15 are not written.
    struct Output
    {
        enum Slot { Roll = 0, Pitch, Collective, Rudder, Motor, Arm, SlotCount };

        float roll = 0.0f;       // after glitch filter and dual rates, -1..1
        float pitch = 0.0f;
        float collective = 0.0f; // after glitch filter and soft start, 0..1
        float rudder = 0.0f;
        float stick = 0.0f;      // the collective stick position, 0..1
        std::array<int, SlotCount> channel{{-1, -1, -1, -1, -1, -1}};
        std::array<int, SlotCount> value{};

        void applyTo(std::array<int32_t, ChannelCount> &channels) const;
    };

    enum class ArmResult { Unchanged, Armed, Disarmed, Refused };

    static DeviceAxes readDevice(const InputDevice *device);
    // A button mapping's code in a helicopter profile: below 160 the joystick's, 160..319 the
    // throttle's (less 160), 320 and above the pedals' (less 320). A device that is missing or
    // not connected reads released.
    static bool isButtonCodeActive(int code, const InputDevice *joystick,
                                   const InputDevice *throttle, const InputDevice *pedals);

    // A new transmission: the soft start (when the profile asks for it) and the glitch filter
    // start over. Arming and the rate mode are kept.
    void start(const HelicopterConfig &config, bool helicopterProfile);

    // One 7 ms tick.
    Output tick(const Inputs &inputs, const HelicopterConfig &config);

    // Arming at idle refuses while the collective is up; disarming always succeeds.
    ArmResult setArmed(bool armed, const HelicopterConfig &config, const DeviceAxes &throttle);
    // True when it was armed.
    bool disarm();
    bool isArmed() const { return m_armed; }

    // Clamped to 0..2; true when the mode changed.
    bool setRateMode(int mode);
    int rateMode() const { return m_rateMode; }
    float rateScale(const HelicopterConfig &config) const;
    static float rateScale(const HeliDualRates &rates, int mode);

    // The collective the arming check compares with its limit.
    static float armingCollective(const HelicopterConfig &config, const DeviceAxes &throttle);

    bool isSoftStartActive() const { return m_softStartActive; }
    int softStartElapsedMs() const { return m_softStartElapsedMs; }
    const HeliGlitchFilter &glitchFilter() const { return m_filter; }

private:
    float softStart(float collective, int seconds);

    bool m_armed = false;
    int m_rateMode = 0;
    bool m_softStartActive = false;
    int m_softStartElapsedMs = 0;
    HeliGlitchFilter m_filter;
};

} // namespace rigvane
