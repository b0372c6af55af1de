#pragma once

#include "core/loungestate.h"
#include "remote/wsarrival.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>

namespace rigvane {

class RigvaneController;
class WebSocketServer;

// Race control's safety requests reach the car without waiting for the GUI thread: on the
// server's network thread, a stop, a release, a limit, the reverse rule, the watchdog setting,
// a leave and every heartbeat are applied to the drive loop's lounge state the moment they
// arrive (heartbeats stamped there, so the watchdog counts from when race control was heard),
// then go on to the lounge handler as before, which serves them in order and takes the state
// back into its own record. Only a loop with a thread of its own is reached this way.
class LoungeSafetyTap
{
public:
    // Longer requests are left to the lounge handler alone.
    static constexpr int MaxRequestChars = 16 * 1024;

    // The change the lounge handler makes to the record for this request, or empty when the
    // request does not change what the car does. heard is called with nothing when the request
    // restarts the watchdog's count (it is heard at arrival).
    using Change = std::function<void(LoungeState &)>;
    static Change changeFor(const QString &event, const QJsonObject &data, std::function<void()> heard);

    // Hooks the tap into the server for the controller's loop; nothing when the loop runs on
    // the caller's thread.
    static void install(WebSocketServer *server, RigvaneController *controller);

private:
    struct State;
    static WsArrival onArrival(const std::shared_ptr<State> &state, const QString &message);
};

} // namespace rigvane
