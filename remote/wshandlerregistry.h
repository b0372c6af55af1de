#pragma once

namespace rigvane {

class RigvaneController;
class WebSocketServer;

// Creates every WebSocket event handler with the controller, the server as its parent, and
// registers it at once. The order is fixed: a later registration would take over a name an
// earlier handler also lists.
void registerWsHandlers(WebSocketServer *server, RigvaneController *controller);

} // namespace rigvane
