/*
 * Opens controllers by slot and writes what was opened back to the profile. connectDevice runs
 * open() and then splits: the car slots go to connectCarDevice, which may bring a saved mapping
 * back before it stores the identity, and the helicopter slots go to storeHeliIdentity. The two
 * reconnect paths turn a saved identity into a list position and pass it to connectDevice, so a
 * successful reconnect also stores the identity afresh. Saved entries are therefore copied out
 * before anything is opened or stored.
 */
#include "core/deviceconnector.h"

#include "core/deviceidentitymatcher.h"
#include "core/inputdevice.h"
#include "profiles/deviceconnections.h"
#include "profiles/helicopterconfig.h"
#include "profiles/profilemanager.h"

namespace rigvane {

namespace {

// kTexts is indexed by the numeric value of Slot, so its rows must stay in the order of that enum.
// The texts are only marked for translation here; connectDevice translates them with tr() on each
// call.
struct SlotTexts
{
    const char *unavailable;
    const char *openFailed;
};

// The helicopter pedals share the car pedals' texts.
constexpr std::array<SlotTexts, DeviceConnector::SlotCount> kTexts{{
    {QT_TRANSLATE_NOOP("rigvane::DeviceConnector", "Failed to initialize input system for wheel base"),
     QT_TRANSLATE_NOOP("rigvane::DeviceConnector", "Failed to open wheel base device")},
    {QT_TRANSLATE_NOOP("rigvane::DeviceConnector", "Failed to initialize input system for pedals"),
     QT_TRANSLATE_NOOP("rigvane::DeviceConnector", "Failed to open pedals device")},
    {QT_TRANSLATE_NOOP("rigvane::DeviceConnector", "Failed to initialize input system for shifter"),
     QT_TRANSLATE_NOOP("rigvane::DeviceConnector", "Failed to open shifter device")},
    {QT_TRANSLATE_NOOP("rigvane::DeviceConnector", "Failed to initialize input system for joystick"),
     QT_TRANSLATE_NOOP("rigvane::DeviceConnector", "Failed to open joystick device")},
    {QT_TRANSLATE_NOOP("rigvane::DeviceConnector", "Failed to initialize input system for throttle"),
     QT_TRANSLATE_NOOP("rigvane::DeviceConnector", "Failed to open throttle device")},
    {QT_TRANSLATE_NOOP("rigvane::DeviceConnector", "Failed to initialize input system for pedals"),
     QT_TRANSLATE_NOOP("rigvane::DeviceConnector", "Failed to open pedals device")},
}};

} // namespace

DeviceConnector::DeviceConnector(ProfileManager *profiles, const Devices &devices, Hooks hooks,
                                 QObject *parent)
    : QObject(parent)
    , m_profiles(profiles)
    , m_devices(devices)
    , m_hooks(std::move(hooks))
{
}

bool DeviceConnector::open(InputDevice *device, int index, const QString &unavailableText,
                           const QString &openFailedText)
{
    // The input system has to be up before a position can be opened; each of the two steps reports
    // its own text, and a failure of the first skips the second.
    if (!device->ensureDirectInput()) {
        emit errorOccurred(unavailableText);
        return false;
    }
    if (!device->open(index)) {
        emit errorOccurred(openFailedText);
        return false;
    }
    return true;
}

bool DeviceConnector::connectDevice(Slot slot, int index)
{
    InputDevice *d = device(slot);
    const SlotTexts &texts = kTexts[std::size_t(slot)];
    // Raised only around the open call and lowered before the result is looked at, so a failed
    // open cannot leave the automatic start waiting.
    if (slot == Slot::WheelBase)
        m_wheelBaseConnecting = true;
    const bool opened = open(d, index, tr(texts.unavailable), tr(texts.openFailed));
    m_wheelBaseConnecting = false;
    if (!opened)
        return false;
    switch (slot) {
    case Slot::WheelBase:
    case Slot::Pedals:
    case Slot::Shifter:
        return connectCarDevice(slot, index);
    case Slot::HeliJoystick:
    case Slot::HeliThrottle:
    case Slot::HeliPedals:
        storeHeliIdentity(slot, identityOf(d));
        return true;
    }
    return true;
}

bool DeviceConnector::connectCarDevice(Slot slot, int)
{
    InputDevice *d = device(slot);
    // A copy, because the setters further down replace the very entry that the restore decision
    // and the mapping come from.
    const DeviceConnections saved = m_profiles->deviceConnections();
    if (slot == Slot::Shifter) {
        const bool restore =
            DeviceIdentityMatcher::restoresShifterMapping(saved.shifter, d->productName());
        // The saved mapping goes out before the working one is asked for below, so an owner that
        // adopts it at once gets the same mapping stored again.
        if (restore && m_hooks.shifterMappingRestored)
            m_hooks.shifterMappingRestored(saved.shifter.shifterMapping);
        DeviceIdentity identity = identityOf(d);
        identity.shifterMapping = m_hooks.shifterMapping ? m_hooks.shifterMapping() : ShifterMapping();
        // The custom mark survives only a restore. If the profile holds product A with a custom
        // mapping and product B is opened, restore is false and the entry becomes B without the
        // mark.
        identity.hasCustomShifterMapping = restore;
        m_profiles->setShifterDevice(identity);
        return true;
    }

    const DeviceIdentity &mine = slot == Slot::WheelBase ? saved.wheelBase : saved.pedals;
    const bool restore = DeviceIdentityMatcher::restoresAxisMapping(mine, d->productName());
    if (restore)
        d->setAxisMapping(mine.axisMapping);
    // Built after the restore, so the axis mapping read back from the device is the one now in
    // force, whether it was saved or the device's own.
    DeviceIdentity identity = identityOf(d);
    identity.axisMapping = d->axisMapping();
    identity.hasCustomAxisMapping = restore;
    if (slot == Slot::Pedals) {
        m_profiles->setPedalsDevice(identity);
        return true;
    }
    // The profile is updated before the hook runs, so the owner's follow-up finds both the mapping
    // and the stored identity in place.
    m_profiles->setWheelBaseDevice(identity);
    if (m_hooks.wheelBaseOpened)
        m_hooks.wheelBaseOpened();
    return true;
}

// The helicopter devices are remembered in the helicopter configuration; nothing is restored.
void DeviceConnector::storeHeliIdentity(Slot slot, const DeviceIdentity &identity)
{
    // The whole configuration is read, changed in one field and written back, which keeps the
    // other two helicopter devices as they were.
    HelicopterConfig config = m_profiles->helicopterConfig();
    if (slot == Slot::HeliJoystick)
        config.joystickDevice = identity;
    else if (slot == Slot::HeliThrottle)
        config.throttleDevice = identity;
    else
        config.pedalsDevice = identity;
    m_profiles->setHelicopterConfig(config);
    m_profiles->saveActiveProfile();
}

void DeviceConnector::disconnectDevice(Slot slot)
{
    if (slot != Slot::Shifter && m_hooks.stopTransmission)
        m_hooks.stopTransmission();
    // Releases the device and then the input system behind it.
    device(slot)->shutdown();
}

void DeviceConnector::reconnectSaved()
{
    // One snapshot serves all three slots, since each successful connect rewrites its own entry in
    // the profile. A saved device that is not attached is passed over without an error, and a
    // failed open does not keep the later slots from being tried.
    const DeviceConnections saved = m_profiles->deviceConnections();
    const auto reconnect = [this](const DeviceIdentity &identity, Slot slot) {
        if (identity.isEmpty() || device(slot)->isConnected())
            return;
        const int index = findIndex(identity);
        if (index >= 0)
            connectDevice(slot, index);
    };
    reconnect(saved.wheelBase, Slot::WheelBase);
    reconnect(saved.pedals, Slot::Pedals);
    reconnect(saved.shifter, Slot::Shifter);
}

bool DeviceConnector::reconnectWheelBase()
{
    // Copied and checked before anything is touched: with no saved wheel base, transmission and
    // the device are left alone. Past this point the wheel base is closed, and it stays closed if
    // the search finds nothing.
    const DeviceIdentity saved = m_profiles->deviceConnections().wheelBase;
    if (saved.isEmpty())
        return false;
    if (m_hooks.stopTransmission)
        m_hooks.stopTransmission();
    device(Slot::WheelBase)->shutdown();
    const int index = findIndex(saved);
    return index >= 0 && connectDevice(Slot::WheelBase, index);
}

int DeviceConnector::findIndex(const DeviceIdentity &identity)
{
    return DeviceIdentityMatcher::findIndex(identity, [] { return InputDevice::enumerateDevices(); });
}

// Holds no mapping; the car path adds the mapping and its custom mark before storing the identity.
DeviceIdentity DeviceConnector::identityOf(const InputDevice *device)
{
    return DeviceIdentityMatcher::identityOf(device->productName(), device->info().instanceGuid);
}

} // namespace rigvane
