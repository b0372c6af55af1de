/*
 * Compares the present state with what was recorded at the last post and skips a refresh only when
 * all of it matches. A single connected device is enough to let the refresh through.
 */
#include "core/idlerefreshgate.h"

#include "core/drivecommandqueue.h"
#include "core/inputdevice.h"

namespace rigvane {

IdleRefreshGate::IdleRefreshGate(const DriveDevices &devices, DriveCommandQueue &commands)
    : m_devices(devices)
    , m_commands(commands)
{
}

void IdleRefreshGate::send(DriveSettingsPtr settings, std::function<void()> refresh)
{
    const bool nothingToPoll = !anyDeviceConnected();
    if (nothingToPoll && m_nothingToPoll && m_settings == settings
        && m_command == m_commands.sent())
        return;
    // Recorded only when something is posted; once sent() differs from this number, the next
    // refresh goes out again.
    m_command = m_commands.post(std::move(refresh));
    m_nothingToPoll = nothingToPoll;
    m_settings = std::move(settings);
}

bool IdleRefreshGate::anyDeviceConnected() const
{
    const DriveDevices &d = m_devices;
    for (const InputDevice *device :
         {d.wheelBase, d.pedals, d.shifter, d.heliJoystick, d.heliThrottle, d.heliPedals}) {
        if (device && device->isConnected())
            return true;
    }
    return false;
}

} // namespace rigvane
