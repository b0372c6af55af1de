// The controller's device connections: opening and closing the six game controllers, what the
// active profile remembers of them, and finding the saved ones again. The unplug handlers sit
// with start and stop.

#include "core/rigvanecontroller.h"

#include "core/deviceidentitymatcher.h"
#include "core/driveloop.h"
#include "core/inputdevice.h"
#include "core/rigvaneserialport.h"
#include "core/steeringmonitor.h"
#include "profiles/deviceconnections.h"
#include "profiles/helicopterconfig.h"
#include "profiles/profilemanager.h"

namespace rigvane {

// Opens and closes the controller's input devices and keeps the active profile in step with them.
// Each connect method goes through openDevice; those for the car then restore a saved mapping if
// DeviceIdentityMatcher allows it and write the identity of the device now open back to the
// profile. The helicopter ones just store the identity. reconnectSavedDevices turns saved
// identities into device indexes and calls the same connect methods, so a reconnect takes the same
// path as a connect by index.
bool RigvaneController::openDevice(InputDevice *device, int index, const QString &unavailableText,
                                   const QString &openFailedText)
{
    // DirectInput has to be up before a device can be opened through it. Either failure emits one
    // text and returns, so the user hears which of the two steps went wrong.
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

// With stopFirst the transmission is stopped while the device is still open, so its input does not
// vanish under a running transmission.
void RigvaneController::closeDevice(InputDevice *device, bool stopFirst)
{
    if (stopFirst)
        stopTransmission();
    // Releases the device and then the input system behind it.
    device->shutdown();
}

bool RigvaneController::connectWheelBase(int index)
{
    // The flag covers just the open call and drops before the result is looked at, so a failed
    // open cannot leave it set.
    m_wheelBaseConnecting = true;
    const bool opened =
        openDevice(m_wheelBase, index, tr("Failed to initialize input system for wheel base"),
                   tr("Failed to open wheel base device"));
    m_wheelBaseConnecting = false;
    if (!opened)
        return false;
    // Copied before setWheelBaseDevice replaces the entry further down. The saved mapping is
    // weighed against the product name of the wheel now open, not the one that was asked for.
    const DeviceIdentity saved = m_profileManager->deviceConnections().wheelBase;
    const bool restore =
        DeviceIdentityMatcher::restoresAxisMapping(saved, m_wheelBase->productName());
    if (restore)
        m_wheelBase->setAxisMapping(saved.axisMapping);
    // Built from the device just opened, so a different wheel takes over the saved entry. The
    // mapping is read back from the device, which gives the restored one or, without a restore,
    // the one it has after opening. The custom flag follows restore and goes false when nothing
    // was restored.
    DeviceIdentity identity = deviceIdentity(m_wheelBase);
    identity.axisMapping = m_wheelBase->axisMapping();
    identity.hasCustomAxisMapping = restore;
    m_profileManager->setWheelBaseDevice(identity);

    // Both resets come before applySteeringAngle, which so starts with no rotation noted as
    // applied from an earlier wheel.
    m_loop->resetSteeringMonitor();
    m_appliedWheelRotationDeg = 0;
    applySteeringAngle();
    // The auto-start check the device's announcement asked for, now on the mapping it drives with.
    onAutoStartCheck();
    return true;
}

// Follows the wheel base's course without the steering reset and the auto-start check. A failed
// open returns before the profile is written, so the saved pedals can still be found later.
bool RigvaneController::connectPedals(int index)
{
    if (!openDevice(m_pedals, index, tr("Failed to initialize input system for pedals"),
                    tr("Failed to open pedals device")))
        return false;
    const DeviceIdentity saved = m_profileManager->deviceConnections().pedals;
    const bool restore = DeviceIdentityMatcher::restoresAxisMapping(saved, m_pedals->productName());
    if (restore)
        m_pedals->setAxisMapping(saved.axisMapping);
    DeviceIdentity identity = deviceIdentity(m_pedals);
    identity.axisMapping = m_pedals->axisMapping();
    identity.hasCustomAxisMapping = restore;
    m_profileManager->setPedalsDevice(identity);
    return true;
}

// The gear mapping lives in the controller and not in the device, so a restored one goes into
// m_shifterMapping and has to be published. Without a restore the mapping in use stays, and is
// stored for this shifter with the custom flag off.
bool RigvaneController::connectShifter(int index)
{
    if (!openDevice(m_shifter, index, tr("Failed to initialize input system for shifter"),
                    tr("Failed to open shifter device")))
        return false;
    const DeviceIdentity saved = m_profileManager->deviceConnections().shifter;
    const bool restore =
        DeviceIdentityMatcher::restoresShifterMapping(saved, m_shifter->productName());
    if (restore) {
        m_shifterMapping = saved.shifterMapping;
        publishDriveSettings();
    }
    DeviceIdentity identity = deviceIdentity(m_shifter);
    identity.shifterMapping = m_shifterMapping;
    identity.hasCustomShifterMapping = restore;
    m_profileManager->setShifterDevice(identity);
    return true;
}

namespace {

// Picks the field of HelicopterConfig that storeHeliIdentity fills.
enum class HeliSlot { Joystick, Throttle, Pedals };

// The helicopter devices are remembered in the helicopter configuration; nothing is restored.
void storeHeliIdentity(ProfileManager *manager, HeliSlot slot, const DeviceIdentity &id)
{
    // The local copy holds the whole configuration, so the other two devices and the remaining
    // settings go back unchanged.
    HelicopterConfig config = manager->helicopterConfig();
    switch (slot) {
    case HeliSlot::Joystick:
        config.joystickDevice = id;
        break;
    case HeliSlot::Throttle:
        config.throttleDevice = id;
        break;
    case HeliSlot::Pedals:
        config.pedalsDevice = id;
        break;
    }
    manager->setHelicopterConfig(config);
    manager->saveActiveProfile();
}

} // namespace

// The identity is stored only after a successful open; a failure leaves the remembered joystick in
// place.
bool RigvaneController::connectHeliJoystick(int index)
{
    if (!openDevice(m_heliJoystick, index, tr("Failed to initialize input system for joystick"),
                    tr("Failed to open joystick device")))
        return false;
    storeHeliIdentity(m_profileManager, HeliSlot::Joystick, deviceIdentity(m_heliJoystick));
    return true;
}

bool RigvaneController::connectHeliThrottle(int index)
{
    if (!openDevice(m_heliThrottle, index, tr("Failed to initialize input system for throttle"),
                    tr("Failed to open throttle device")))
        return false;
    storeHeliIdentity(m_profileManager, HeliSlot::Throttle, deviceIdentity(m_heliThrottle));
    return true;
}

bool RigvaneController::connectHeliPedals(int index)
{
    // The helicopter pedals share the car pedals' texts.
    if (!openDevice(m_heliPedals, index, tr("Failed to initialize input system for pedals"),
                    tr("Failed to open pedals device")))
        return false;
    storeHeliIdentity(m_profileManager, HeliSlot::Pedals, deviceIdentity(m_heliPedals));
    return true;
}

// The profile entry is not touched here, so reconnectSavedDevices can look for the wheel base
// again.
void RigvaneController::disconnectWheelBase()
{
    closeDevice(m_wheelBase, true);
}

void RigvaneController::disconnectPedals()
{
    closeDevice(m_pedals, true);
}

void RigvaneController::disconnectShifter()
{
    // The car drives on without a shifter; the gear logic sees none.
    closeDevice(m_shifter, false);
}

void RigvaneController::disconnectHeliJoystick()
{
    closeDevice(m_heliJoystick, true);
}

void RigvaneController::disconnectHeliThrottle()
{
    closeDevice(m_heliThrottle, true);
}

void RigvaneController::disconnectHeliPedals()
{
    closeDevice(m_heliPedals, true);
}

// Brings back the serial port and the three car devices, passing over whatever is connected
// already, so a repeated call leaves open devices alone. The helicopter devices are not part of
// it.
void RigvaneController::reconnectSavedDevices()
{
    // One copy serves the whole run: the connect methods write to the profile's entries as they
    // go, while the later lookups still use what was saved at the start.
    const DeviceConnections saved = m_profileManager->deviceConnections();
    if (!saved.portName.isEmpty() && !isSerialConnected()) {
        const QList<SerialPortInfo> ports = availableSerialPorts();
        // The port is opened only if its name is in the current list, so an unplugged transmitter
        // causes no failed attempt.
        for (const SerialPortInfo &port : ports) {
            if (port.portName == saved.portName) {
                connectTransmitter(saved.portName, saved.baudRate);
                break;
            }
        }
    }
    const auto reconnect = [this](const DeviceIdentity &identity, InputDevice *device,
                                  bool (RigvaneController::*connectSlot)(int)) {
        if (identity.isEmpty() || device->isConnected())
            return;
        // Looked up right before use, because an index holds only for the enumeration it came
        // from. A negative one means no match, and the device is skipped without an error message.
        const int index = findDeviceIndexByIdentity(identity);
        if (index >= 0)
            (this->*connectSlot)(index);
    };
    reconnect(saved.wheelBase, m_wheelBase, &RigvaneController::connectWheelBase);
    reconnect(saved.pedals, m_pedals, &RigvaneController::connectPedals);
    reconnect(saved.shifter, m_shifter, &RigvaneController::connectShifter);
}

// Closes and reopens the wheel base even if it is connected, unlike reconnectSavedDevices. With
// nothing saved it returns before stopping anything; past that point the transmission is stopped
// and the device closed whatever the lookup finds.
bool RigvaneController::reconnectWheelBase()
{
    const DeviceIdentity saved = m_profileManager->deviceConnections().wheelBase;
    if (saved.isEmpty())
        return false;
    stopTransmission();
    m_wheelBase->shutdown();
    const int index = findDeviceIndexByIdentity(saved);
    return index >= 0 && connectWheelBase(index);
}

int RigvaneController::findDeviceIndexByIdentity(const DeviceIdentity &identity) const
{
    return DeviceIdentityMatcher::findIndex(identity, [] { return InputDevice::enumerateDevices(); });
}

// DirectInput gives two units of the same model different instance GUIDs, so the identity carries
// more than the product name. The connect methods for the car add the mapping fields afterwards.
DeviceIdentity RigvaneController::deviceIdentity(const InputDevice *device) const
{
    return DeviceIdentityMatcher::identityOf(device->productName(), device->info().instanceGuid);
}

QString RigvaneController::wheelBaseDeviceName() const
{
    return m_wheelBase->deviceName();
}

QString RigvaneController::pedalsDeviceName() const
{
    return m_pedals->deviceName();
}

QString RigvaneController::shifterDeviceName() const
{
    return m_shifter->deviceName();
}

QString RigvaneController::heliJoystickDeviceName() const
{
    return m_heliJoystick->deviceName();
}

QString RigvaneController::heliThrottleDeviceName() const
{
    return m_heliThrottle->deviceName();
}

QString RigvaneController::heliPedalsDeviceName() const
{
    return m_heliPedals->deviceName();
}

// The connection is asked first, so a wheel base that is not connected gives false whatever the
// device object reports.
bool RigvaneController::wheelBaseHasForceFeedback() const
{
    return isWheelBaseConnected() && m_wheelBase->hasForceFeedback();
}

QList<InputDeviceInfo> RigvaneController::availableInputDevices() const
{
    return InputDevice::enumerateDevices();
}

QList<SerialPortInfo> RigvaneController::availableSerialPorts() const
{
    return RigvaneSerialPort::availablePorts();
}

FfbStatus RigvaneController::wheelFfbStatus() const
{
    return m_wheelBase->ffbStatus();
}

} // namespace rigvane
