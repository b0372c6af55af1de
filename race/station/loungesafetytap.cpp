#include "race/station/loungesafetytap.h"

#include "core/driveloop.h"
#include "core/rigvanecontroller.h"
#include "race/station/wsloungehandler.h"
#include "race/stationprotocol.h"
#include "remote/websocketserver.h"
#include "remote/wsmessage.h"

#include <QJsonDocument>

#include <mutex>

namespace rigvane {

namespace sp = stationprotocol;

struct LoungeSafetyTap::State
{
    std::mutex lock;
    DriveLoop *loop = nullptr;   // null once the loop's thread has ended
    quint64 seq = 0;             // network thread only
};

WsArrival LoungeSafetyTap::onArrival(const std::shared_ptr<State> &state, const QString &message)
{
    WsArrival arrival;
    const std::lock_guard lock(state->lock);
    DriveLoop *loop = state->loop;
    if (!loop)
        return arrival;
    arrival.ms = loop->clockMs();
    // Most traffic is the phone app's: only what may name a lounge request is worth parsing
    // here (a name written with escapes has a backslash somewhere), and race control's are
    // small, so a large message costs this thread no parse.
    if (message.size() > MaxRequestChars
        || (!message.contains(QLatin1String("lounge")) && !message.contains(QLatin1Char('\\'))))
        return arrival;
    const QJsonObject request = QJsonDocument::fromJson(message.toUtf8()).object();
    const QString event = request.value(sp::KeyEvent).toString();
    const QJsonObject data = request.value(sp::KeyData).toObject();
    std::optional<LoungeRequest> safety = WsLoungeHandler::requestFor(event, data);
    if (!safety)
        return arrival;
    safety->atMs = arrival.ms;
    arrival.safetySeq = ++state->seq;
    loop->postLoungeRequest(arrival.safetySeq, *safety);
    return arrival;
}

void LoungeSafetyTap::install(WebSocketServer *server, RigvaneController *controller)
{
    if (!server || !controller || !controller->driveLoop() || !controller->driveLoop()->hasOwnThread())
        return;
    auto state = std::make_shared<State>();
    DriveLoop *loop = controller->driveLoop();
    state->loop = loop;
    // The loop may go before the server: from then on the tap stamps nothing.
    loop->atEnd([state] {
        const std::lock_guard lock(state->lock);
        state->loop = nullptr;
    });
    server->setArrivalHook([state](const QString &message) { return onArrival(state, message); });
}

} // namespace rigvane
