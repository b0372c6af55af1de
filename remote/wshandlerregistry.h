#pragma once

namespace rigvane {

class RigvaneController;
class WebSocketServer;

// Creates the phone app's WebSocket event handlers with the controller, the server as their
// parent, and registers each at once. The order is fixed: a later registration would take over
// a name an earlier handler also lists. Other subsystems register theirs after these.
void registerPhoneAppHandlers(WebSocketServer *server, RigvaneController *controller);

} // namespace rigvane
