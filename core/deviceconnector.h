#pragma once

#include "profiles/deviceidentity.h"
#include "profiles/shiftermapping.h"

#include <QObject>
#include <QString>

#include <array>
#include <functional>

namespace rigvane {

class InputDevice;
class ProfileManager;

// Opens and closes the six game-controller slots by their position in the attached-device
// list, remembers each in the active profile, gives a car device back the mapping saved for
// its product, and finds the saved ones again. What an open or a close means for the car (a
// stop first, the steering restarted, the automatic start) the owner says through its hooks.
class DeviceConnector : public QObject
{
    Q_OBJECT

public:
    enum class Slot { WheelBase, Pedals, Shifter, HeliJoystick, HeliThrottle, HeliPedals };
    static constexpr int SlotCount = 6;
    using Devices = std::array<InputDevice *, SlotCount>;

    struct Hooks
    {
        std::function<void()> stopTransmission;
        // The wheel base is open with its saved mapping back.
        std::function<void()> wheelBaseOpened;
        // The working gear mapping, and a saved one that came back with the shifter.
        std::function<ShifterMapping()> shifterMapping;
        std::function<void(const ShifterMapping &)> shifterMappingRestored;
    };

    // The profile manager and the devices must outlive this object.
    DeviceConnector(ProfileManager *profiles, const Devices &devices, Hooks hooks,
                    QObject *parent = nullptr);

    InputDevice *device(Slot slot) const { return m_devices[std::size_t(slot)]; }

    // Failures are told through errorOccurred as well.
    bool connectDevice(Slot slot, int index);
    // Stops transmission first, except for the shifter: the car drives on without one.
    void disconnectDevice(Slot slot);
    // Reopens the saved car devices that are not connected.
    void reconnectSaved();
    // Recovery of a stuck wheel base: stop, close it, find the saved one again and connect it.
    // False when none is saved or it is not found.
    bool reconnectWheelBase();
    // While set, the automatic start waits: the wheel base announces itself before its saved
    // mapping is restored, and a start judged on the preset could read the wrong pedal axes.
    bool isWheelBaseConnecting() const { return m_wheelBaseConnecting; }

    static int findIndex(const DeviceIdentity &identity);
    static DeviceIdentity identityOf(const InputDevice *device);

Q_SIGNALS:
    void errorOccurred(const QString &error);

private:
    bool open(InputDevice *device, int index, const QString &unavailableText,
              const QString &openFailedText);
    bool connectCarDevice(Slot slot, int index);
    void storeHeliIdentity(Slot slot, const DeviceIdentity &identity);

    ProfileManager *m_profiles = nullptr;
    Devices m_devices{};
    Hooks m_hooks;
    bool m_wheelBaseConnecting = false;
};

} // namespace rigvane
