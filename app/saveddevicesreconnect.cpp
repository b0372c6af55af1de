/*
 * Makes one connection attempt for the active profile's saved devices, then hands any still
 * missing to a background retry. The first check and the retry both use allConnected(), so they
 * agree on when the work is done. The retry belongs to the parent and is deleted once it has
 * finished; m_retry then turns null by itself, which retry() and stop() rely on.
 */
#include "app/saveddevicesreconnect.h"

#include "app/autoconnectretry.h"
#include "app/snapshotrunner.h"
#include "core/inputdevice.h"
#include "core/rigvanecontroller.h"
#include "core/transmitterlink.h"
#include "profiles/deviceconnections.h"
#include "profiles/profilemanager.h"

namespace rigvane {

SavedDevicesReconnect::SavedDevicesReconnect(RigvaneController *controller)
    : m_controller(controller)
{
}

bool SavedDevicesReconnect::allConnected(const RigvaneController *controller)
{
    // Without a controller or a profile manager there is nothing to wait for, so the answer is
    // true; the retry gets the same answer once the controller is gone.
    if (!controller || !controller->profileManager())
        return true;
    const DeviceConnections saved = controller->profileManager()->deviceConnections();
    // With only a port and pedals saved, the wheel base and the shifter are not asked.
    return (saved.portName.isEmpty() || controller->transmitterLink()->isConnected())
        && (saved.wheelBase.isEmpty() || controller->wheelBaseDevice()->isConnected())
        && (saved.pedals.isEmpty() || controller->pedalsDevice()->isConnected())
        && (saved.shifter.isEmpty() || controller->shifterDevice()->isConnected());
}

void SavedDevicesReconnect::start(QObject *parent)
{
    // Snapshot mode photographs the program: it leaves the user's devices alone, but the retry
    // still runs its course as it would.
    const bool snapshot = SnapshotRunner::requested();
    if (!snapshot)
        m_controller->reconnectSavedDevices();
    if (allConnected(m_controller))
        return;
    // Guarded: the window deletes the controller before the retry.
    const QPointer<RigvaneController> controller(m_controller);
    std::function<void()> reconnect;
    if (!snapshot)
        reconnect = [controller] {
            if (controller)
                controller->reconnectSavedDevices();
        };
    m_retry = new AutoConnectRetry(
        std::move(reconnect), [controller] { return allConnected(controller); }, 15, parent);
    QObject::connect(m_retry, &AutoConnectRetry::finished, m_retry, &QObject::deleteLater);
    m_retry->start();
}

AutoConnectRetry *SavedDevicesReconnect::retry() const
{
    return m_retry;
}

void SavedDevicesReconnect::stop()
{
    if (m_retry)
        m_retry->stop();
}

} // namespace rigvane
