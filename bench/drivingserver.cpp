/*
 * Assembles a complete car behind a WebSocket server for the benchmarks. start() clears the stored
 * profiles, opens the pseudo-terminal, queues the driving states, and then builds the controller
 * and the server on top of them. The caller still has to open the car's port, for instance with
 * rig.startCar() and the reader's device path.
 */
#include "drivingserver.h"

#include "core/rigvanecontroller.h"
#include "motion/motionsenderattach.h"
#include "motion/motiontelemetrysender.h"
#include "profiles/profilemanager.h"
#include "receiver/receiverconfigattach.h"
#include "receiver/receiverconfigmanager.h"
#include "remote/websocketserver.h"
#include "race/station/stationwshandlers.h"
#include "remote/wshandlerregistry.h"

#include <QDir>

#include <cstdio>

DrivingServer::DrivingServer() = default;

DrivingServer::~DrivingServer()
{
    // The server knows the controller: it goes first.
    server.reset();
    controller.reset();
}

bool DrivingServer::start()
{
    // Deletes the whole folder, so useBenchHome() must have redirected the home folders before
    // start() is called.
    QDir(rigvane::ProfileManager::defaultProfilesFolder()).removeRecursively();
    if (!reader.open()) {
        std::fprintf(stderr, "cannot open a pseudo-terminal: %s\n", qPrintable(reader.errorString()));
        return false;
    }
    rig.queueDriving();
    controller = std::make_unique<rigvane::RigvaneController>();
    rigvane::attachMotionTelemetrySender(controller.get(),
                                         new rigvane::MotionTelemetrySender(controller.get()));
    rigvane::attachReceiverConfigManager(
        controller.get(), new rigvane::ReceiverConfigManager(controller.get(), controller.get()));
    server = std::make_unique<rigvane::WebSocketServer>(controller.get());
    rigvane::registerPhoneAppHandlers(server.get(), controller.get());
    rigvane::registerStationHandlers(server.get(), controller.get());
    // Handlers are registered before listening, so no client can connect ahead of them. Port 0
    // lets the system pick a free one.
    if (!server->start(0)) {
        std::fprintf(stderr, "the server does not listen\n");
        return false;
    }
    return true;
}
