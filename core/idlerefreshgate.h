#pragma once

#include "core/drivedevices.h"
#include "core/drivesettings.h"

#include <QtGlobal>

#include <functional>

namespace rigvane {

class DriveCommandQueue;

// Sends the drive loop's idle refreshes, each one a wake-up of the loop's thread, unless it
// would read nothing new: with no device to poll, the same settings and no other command since
// the last one sent, the loop would read and compare the very values it delivered then. Used
// from the one thread that sends the refreshes.
class IdleRefreshGate
{
public:
    IdleRefreshGate(const DriveDevices &devices, DriveCommandQueue &commands);

    // Posts refresh unless it would read what the last one read with settings.
    void send(DriveSettingsPtr settings, std::function<void()> refresh);

private:
    bool anyDeviceConnected() const;

    DriveDevices m_devices;
    DriveCommandQueue &m_commands;
    // What the last refresh was sent with.
    bool m_nothingToPoll = false;
    DriveSettingsPtr m_settings;
    quint64 m_command = 0;
};

} // namespace rigvane
