#pragma once

namespace rigvane {

class RigvaneController;
class WebSocketServer;

// Creates the station's lounge handler with the controller, the server as its parent, and
// registers it. Called after the phone app's handlers, so the lounge names stay its own.
void registerStationHandlers(WebSocketServer *server, RigvaneController *controller);

} // namespace rigvane
