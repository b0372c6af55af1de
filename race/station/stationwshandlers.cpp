/*
 * Adds race control's lounge requests to the server: a handler to serve them, and a tap that
 * hurries the safety ones ahead.
 */
#include "race/station/stationwshandlers.h"

#include "race/station/loungesafetytap.h"
#include "race/station/wsloungehandler.h"
#include "remote/websocketserver.h"

namespace rigvane {

void registerStationHandlers(WebSocketServer *server, RigvaneController *controller)
{
    if (!server)
        return;
    server->registerHandler(new WsLoungeHandler(controller, server));
    LoungeSafetyTap::install(server, controller);
}

} // namespace rigvane
