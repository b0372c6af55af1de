#pragma once

#include "remote/wsarrival.h"

#include <QJsonObject>
#include <QString>

#include <memory>

namespace rigvane {

class RigvaneController;
class WebSocketServer;

// Race control's safety requests reach the car without waiting for the GUI thread: on the
// server's network thread, a stop, a release, a limit, the reverse rule, the watchdog setting,
// a leave and every heartbeat are read into the request the lounge handler will serve and sent
// to the drive loop the moment they arrive (stamped there, so the watchdog counts from when
// race control was heard); the loop applies the same lounge rules at once, and the handler
// then serves them in order. Only a loop with a thread of its own is reached this way.
class LoungeSafetyTap
{
public:
    // Longer requests are left to the lounge handler alone.
    static constexpr int MaxRequestChars = 16 * 1024;

    // Hooks the tap into the server for the controller's loop; nothing when the loop runs on
    // the caller's thread.
    static void install(WebSocketServer *server, RigvaneController *controller);

private:
    struct State;
    static WsArrival onArrival(const std::shared_ptr<State> &state, const QString &message);
};

} // namespace rigvane
