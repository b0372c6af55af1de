#include "race/station/loungesafetytap.h"

#include "core/driveloop.h"
#include "core/racehold.h"
#include "core/rigvanecontroller.h"
#include "race/station/wsloungehandler.h"
#include "race/stationprotocol.h"
#include "remote/websocketserver.h"
#include "remote/wsmessage.h"

#include <QJsonDocument>

#include <algorithm>
#include <mutex>

namespace rigvane {

namespace sp = stationprotocol;

struct LoungeSafetyTap::State
{
    std::mutex lock;
    DriveLoop *loop = nullptr;   // null once the loop's thread has ended
    quint64 seq = 0;             // network thread only
};

LoungeSafetyTap::Change LoungeSafetyTap::changeFor(const QString &event, const QJsonObject &data,
                                                    std::function<void()> heard)
{
    // The same rule the handler applies when it serves the request.
    const bool automatic = WsLoungeHandler::isAutomatic(event, data);
    // What the handler does for the request once it is past the opt-out and has entered.
    Change serve;
    if (event == sp::ActionLoungeStop) {
        serve = [](LoungeState &s) {
            if (!s.stopped)
                s.stopReason = sp::StopOperator;
            s.managed = true;
            s.stopped = true;
        };
    } else if (event == sp::ActionLoungeRelease) {
        serve = [heard](LoungeState &s) {
            if (!s.stopped)
                return;
            s.stopped = false;
            s.stopReason.clear();
            heard();
        };
    } else if (event == sp::SetLoungePitLimiter) {
        serve = [data](LoungeState &s) {
            s.pitLimiter = WsMessage::readBool(data, sp::KeyEnabled, s.pitLimiter);
            s.pitLimiterPercent = std::clamp(WsMessage::readInt(data, sp::KeyPercent, s.pitLimiterPercent), 0, 100);
        };
    } else if (event == sp::SetLoungeSpeedCap) {
        serve = [data](LoungeState &s) {
            s.speedCap = WsMessage::readBool(data, sp::KeyEnabled, s.speedCap);
            s.speedCapPercent = std::clamp(WsMessage::readInt(data, sp::KeyPercent, s.speedCapPercent), 0, 100);
        };
    } else if (event == sp::SetLoungeReverse) {
        serve = [data](LoungeState &s) {
            s.reverseAllowed = WsMessage::readBool(data, sp::KeyAllowed, s.reverseAllowed);
        };
    } else if (event == sp::SetLoungeWatchdog) {
        serve = [data, heard](LoungeState &s) {
            s.watchdog = WsMessage::readBool(data, sp::KeyEnabled, s.watchdog);
            s.watchdogTimeoutMs = std::clamp(WsMessage::readInt(data, sp::KeyTimeoutMs, s.watchdogTimeoutMs),
                                             RaceHold::MinWatchdogTimeoutMs, RaceHold::MaxWatchdogTimeoutMs);
            if (s.watchdog)
                heard();
        };
    } else if (event == sp::LoungeHeartbeat) {
        serve = [heard](LoungeState &) { heard(); };
    } else if (event == sp::ActionLoungeLeave) {
        // A station always lets go when race control asks; an earlier opt-out stays.
        return [heard](LoungeState &s) {
            s.managed = false;
            s.pitLimiter = false;
            s.speedCap = false;
            s.reverseAllowed = true;
            s.watchdog = false;
            if (s.stopped) {
                s.stopped = false;
                s.stopReason.clear();
                heard();
            }
        };
    } else {
        return {};
    }
    return [automatic, serve](LoungeState &s) {
        // Race control's own traffic cannot take back a car whose driver left.
        if (s.optedOut && automatic)
            return;
        s.managed = true;
        s.optedOut = false;
        serve(s);
    };
}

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
    const qint64 at = arrival.ms;
    Change change = changeFor(event, data, [loop, at] { loop->noteHeartbeat(at); });
    if (!change)
        return arrival;
    arrival.safetySeq = ++state->seq;
    loop->postLoungeAhead(arrival.safetySeq, std::move(change));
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
