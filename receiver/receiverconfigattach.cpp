/*
 * Wires the manager and its ELRS link to the console, the telemetry and the controller, then
 * registers both with the controller. Data flows one way here, from the emitting objects into the
 * two receivers. The order of the connections matters, because Qt calls directly connected slots
 * in the order they were connected.
 */
#include "receiver/receiverconfigattach.h"

#include "core/receiverconsolelink.h"
#include "core/rigvanecontroller.h"
#include "core/telemetrystate.h"
#include "receiver/receiverconfigmanager.h"
#include "receiver/receiverelrslink.h"

namespace rigvane {

// A second call would double the connections, since none asks for Qt::UniqueConnection.
void attachReceiverConfigManager(RigvaneController *controller, ReceiverConfigManager *manager)
{
    ReceiverConsoleLink *console = controller->receiverConsoleLink();
    TelemetryState *telemetry = controller->telemetryState();
    ReceiverElrsLink *elrs = manager->elrsLink();
    QObject::connect(console, &ReceiverConsoleLink::lineReceived, manager,
                     &ReceiverConfigManager::onReceiverLine);
    QObject::connect(console, &ReceiverConsoleLink::connectedChanged, manager,
                     &ReceiverConfigManager::onReceiverConnectedChanged);
    // The ELRS link follows a start, a stop and a lost car link before the manager does.
    QObject::connect(telemetry, &TelemetryState::crsfFrameReceived, elrs,
                     &ReceiverElrsLink::onCrsfFrame);
    QObject::connect(controller, &RigvaneController::runningChanged, elrs,
                     &ReceiverElrsLink::onRunningChanged);
    QObject::connect(telemetry, &TelemetryState::linkStatisticsUpdated, elrs,
                     &ReceiverElrsLink::onLinkStatistics);
    QObject::connect(telemetry, &TelemetryState::carLinkChanged, elrs,
                     &ReceiverElrsLink::onCarLinkChanged);
    // Connects signal to signal: a GPS update is passed on as the manager's own stateChanged, with
    // no slot between.
    QObject::connect(telemetry, &TelemetryState::gpsUpdated, manager,
                     &ReceiverConfigManager::stateChanged);
    QObject::connect(telemetry, &TelemetryState::carLinkChanged, manager,
                     &ReceiverConfigManager::onCarLinkChanged);
    QObject::connect(controller, &RigvaneController::runningChanged, manager,
                     &ReceiverConfigManager::stateChanged);
    // After the ELRS link's, so the link has seen the frame before the manager hears of it.
    QObject::connect(telemetry, &TelemetryState::crsfFrameReceived, manager,
                     [manager](uint8_t type) { manager->noteTelemetryFrame(type); });

    // The lambda holds a bare pointer, so it may be called only while the manager lives.
    controller->setReceiverConfigManager(manager, [manager] { return manager->motionSensorsEnabled(); });
    // Both objects are registered, as each has connections of its own.
    controller->cutOffOnClose(manager);
    controller->cutOffOnClose(elrs);
}

} // namespace rigvane
