/*
 * Turns lounge requests into changes of the race hold, the armed start and the driver check, and
 * answers with data or an error. handleEvent passes a request to serveEvent, which finds its
 * route, applies the checks its flags ask for and calls the route's method; changes of the hold go
 * on through serveRequest. requestFor and isAutomatic are static because the safety tap reads
 * requests with them on the network thread, so both sides make the same request of the same
 * message. Signals of the hold and its neighbours push the full state, and a timer pushes the live
 * object.
 */
#include "race/station/wsloungehandler.h"

#include "core/inputdevice.h"
#include "core/racehold.h"
#include "core/rigvanecontroller.h"
#include "core/telemetrystate.h"
#include "core/transmitterlink.h"
#include "profiles/profilemanager.h"
#include "race/station/loungedrivercheck.h"
#include "race/station/loungeracedata.h"
#include "race/stationprotocol.h"
#include "remote/wsmessage.h"

#include <QTimer>

namespace rigvane {

namespace sp = stationprotocol;

WsLoungeHandler::WsLoungeHandler(RigvaneController *controller, QObject *parent)
    : WsRoutedHandler(controller, parent, sp::UnhandledInLounge)
{
    m_liveTimer = new QTimer(this);
    m_liveTimer->setObjectName(QStringLiteral("loungeLiveTimer"));
    // Without a controller there is nothing to serve or push: every request gets the error.
    if (!controller)
        return;
    // Both stay null without a controller; the route methods use them untested because serveEvent
    // turns every request away first in that case.
    m_raceData = new LoungeRaceData(controller, this);
    m_driverCheck = new LoungeDriverCheck(controller, this);

    connect(m_driverCheck, &LoungeDriverCheck::changed, this, &WsLoungeHandler::pushState);
    // Before the push on the same signal: a state that ends managed mode goes out with the
    // check already off.
    connect(controller->raceHold(), &RaceHold::stateChanged, this, &WsLoungeHandler::onManagedLeft);
    connect(m_raceData, &LoungeRaceData::armedChanged, this, &WsLoungeHandler::pushState);
    connect(controller->raceHold(), &RaceHold::stateChanged, this, &WsLoungeHandler::pushState);
    connect(controller, &RigvaneController::runningChanged, this, &WsLoungeHandler::pushState);
    connect(controller, &RigvaneController::profileChanged, this, &WsLoungeHandler::pushState);

    m_liveTimer->setInterval(LiveIntervalMs);
    connect(m_liveTimer, &QTimer::timeout, this, &WsLoungeHandler::pushLive);
    m_liveTimer->start();
}

const WsRouteTable<WsLoungeHandler> &WsLoungeHandler::routes()
{
    // The first call may come from the network thread through isAutomatic; C++ lets one thread
    // initialise a local static while others wait, and the table is const afterwards, so it needs
    // no lock.
    static const WsRouteTable<WsLoungeHandler> table {
        {sp::GetLoungeState, &WsLoungeHandler::getState, ReadOnly},
        {sp::ActionLoungeStop, &WsLoungeHandler::stop, CarAction | AutomaticWhenMarked},
        {sp::ActionLoungeRelease, &WsLoungeHandler::release, CarAction},
        {sp::SetLoungePitLimiter, &WsLoungeHandler::setPitLimiter},
        {sp::SetLoungeSpeedCap, &WsLoungeHandler::setSpeedCap},
        {sp::SetLoungeReverse, &WsLoungeHandler::setReverse},
        {sp::SetLoungeWatchdog, &WsLoungeHandler::setWatchdog, Automatic},
        {sp::LoungeHeartbeat, &WsLoungeHandler::heartbeat, Automatic},
        {sp::SetLoungeRaceState, &WsLoungeHandler::setRaceState, Automatic},
        {sp::ActionLoungeArmStart, &WsLoungeHandler::armStart, CarAction},
        {sp::ActionLoungeLeave, &WsLoungeHandler::leave, AlwaysServed},
        {sp::ActionLoungeCheck, &WsLoungeHandler::check, CarAction},
    };
    return table;
}

bool WsLoungeHandler::isAutomatic(const QString &event, const QJsonObject &data)
{
    const auto *route = routes().route(event);
    if (!route)
        return false;
    // A stop with "auto": true is automatic and one without it is an operator's; a release stays
    // an operator's even with the mark, as its route lacks the flag.
    return (route->flags & Automatic)
        || ((route->flags & AutomaticWhenMarked) && WsMessage::readBool(data, sp::KeyAuto, false));
}

namespace {

// A key's value, or nothing when the request lacks it or it is not of the key's kind.
std::optional<bool> optionalBool(const QJsonObject &data, const QString &key)
{
    // Read twice with opposite defaults: a real value comes back the same both times, while a
    // missing one gives false, then true, and so counts as not given.
    const bool value = WsMessage::readBool(data, key, false);
    if (value != WsMessage::readBool(data, key, true))
        return std::nullopt;
    return value;
}

std::optional<int> optionalInt(const QJsonObject &data, const QString &key)
{
    // Same method with 0 and 1: a percent of 40 reads 40 twice, a real 0 reads 0 twice, and a
    // missing key reads 0, then 1.
    const int value = WsMessage::readInt(data, key, 0);
    if (value != WsMessage::readInt(data, key, 1))
        return std::nullopt;
    return value;
}

} // namespace

// Works from its arguments and constants alone and touches no member of a handler, which is what
// lets the network thread call it. Keep it so.
std::optional<LoungeRequest> WsLoungeHandler::requestFor(const QString &event, const QJsonObject &data)
{
    LoungeRequest r;
    if (event == sp::ActionLoungeStop) {
        r.kind = LoungeRequest::Stop;
        // Set for each stop request, marked automatic or not.
        r.reason = sp::StopOperator;
    } else if (event == sp::ActionLoungeRelease) {
        r.kind = LoungeRequest::Release;
    } else if (event == sp::SetLoungePitLimiter || event == sp::SetLoungeSpeedCap) {
        r.kind = event == sp::SetLoungePitLimiter ? LoungeRequest::PitLimiter : LoungeRequest::SpeedCap;
        r.on = optionalBool(data, sp::KeyEnabled);
        r.value = optionalInt(data, sp::KeyPercent);
    } else if (event == sp::SetLoungeReverse) {
        r.kind = LoungeRequest::Reverse;
        r.on = optionalBool(data, sp::KeyAllowed);
    } else if (event == sp::SetLoungeWatchdog) {
        r.kind = LoungeRequest::Watchdog;
        r.on = optionalBool(data, sp::KeyEnabled);
        r.value = optionalInt(data, sp::KeyTimeoutMs);
    } else if (event == sp::LoungeHeartbeat) {
        r.kind = LoungeRequest::Heartbeat;
    } else if (event == sp::ActionLoungeLeave) {
        r.kind = LoungeRequest::Leave;
        // Returns ahead of the marks below: a leave lets go of the hold, so it is not marked as
        // entering it first.
        return r;
    } else {
        return std::nullopt;
    }
    r.automatic = isAutomatic(event, data);
    // The tap posts this request to the loop with no separate entering step, so the request must
    // carry it; serveRequest clears it again.
    r.enters = true;
    return r;
}

QJsonObject WsLoungeHandler::reply(const QString &event, const QJsonObject &data)
{
    return WsMessage::getter(event, data);
}

QJsonObject WsLoungeHandler::handleEvent(const QString &event, const QJsonObject &data)
{
    // A request that is refused or not heeded is noted as served too, since the tap gave it to the
    // loop before any check here. The tap numbers from 1, so 0 means it posted nothing.
    const QJsonObject answer = serveEvent(event, data);
    // The loop had this request ahead of us; from the snapshot that follows, ours holds again.
    if (controller() && arrival().safetySeq != 0)
        controller()->noteLoungeServed(arrival().safetySeq);
    return answer;
}

QJsonObject WsLoungeHandler::serveEvent(const QString &event, const QJsonObject &data)
{
    const auto *route = routes().route(event);
    RigvaneController *c = controller();
    if (!route || !c)
        return unhandled(event, sp::UnhandledInLounge);
    // Any known lounge request ends the startup timeout, even a mere read, a leave or one refused
    // further down.
    c->raceHold()->cancelStartupTimeout();
    const unsigned flags = route->flags;
    if (flags & AlwaysServed)
        return (this->*route->serve)(event, data);

    const LoungeState &lounge = c->raceHold()->state();
    const bool automatic = isAutomatic(event, data);
    // A request that is not heeded leaves the hold alone but still gets a reply of its usual form,
    // not an error.
    if (!LoungeRules::heeds(automatic, lounge)) {
        if (event == sp::LoungeHeartbeat)
            return reply(event, {{sp::KeyStopped, lounge.stopped}});
        if (event == sp::SetLoungeRaceState)
            return reply(event, {{sp::KeyTaken, false}});
        return stateReply(event);
    }

    const bool helicopter = c->isHelicopterProfile();
    // Entering is a step of its own because race state, armed start and check requests enter too,
    // and requestFor yields nothing for them.
    if (!(flags & ReadOnly) && !helicopter) {
        LoungeRequest enter;
        enter.automatic = automatic;
        c->raceHold()->apply(enter);
    }
    // Limits and heartbeats lack the CarAction flag, so a helicopter station goes on to serve them
    // without having entered the hold.
    if (helicopter && (flags & CarAction))
        return WsMessage::error(sp::HelicopterRefusal, event);

    // Reached by reads as well, but not by leaves or by requests turned away above; those do not
    // count as hearing race control for the armed start.
    m_raceData->noteRaceControlHeard();
    return (this->*route->serve)(event, data);
}

void WsLoungeHandler::serveRequest(const QString &event, const QJsonObject &data)
{
    std::optional<LoungeRequest> request = requestFor(event, data);
    if (!request)
        return;
    // The station came under race control as the request was taken, where it may.
    request->enters = false;
    // Heard when it arrived on the network thread, not when this thread got to it.
    request->atMs = arrival().ms;
    controller()->raceHold()->apply(*request);
}

QJsonObject WsLoungeHandler::getState(const QString &event, const QJsonObject &)
{
    return stateReply(event);
}

QJsonObject WsLoungeHandler::stop(const QString &event, const QJsonObject &data)
{
    // A start left armed would release this new stop when its delay ran out.
    m_raceData->disarm();
    serveRequest(event, data);
    return stateReply(event);
}

QJsonObject WsLoungeHandler::release(const QString &event, const QJsonObject &data)
{
    serveRequest(event, data);
    return stateReply(event);
}

// Like the other setters, answers with the state read after the request was applied, so race
// control sees what the hold made of it and not an echo of what it asked.
QJsonObject WsLoungeHandler::setPitLimiter(const QString &event, const QJsonObject &data)
{
    serveRequest(event, data);
    return stateReply(event);
}

QJsonObject WsLoungeHandler::setSpeedCap(const QString &event, const QJsonObject &data)
{
    serveRequest(event, data);
    return stateReply(event);
}

QJsonObject WsLoungeHandler::setReverse(const QString &event, const QJsonObject &data)
{
    serveRequest(event, data);
    return stateReply(event);
}

QJsonObject WsLoungeHandler::setWatchdog(const QString &event, const QJsonObject &data)
{
    serveRequest(event, data);
    return stateReply(event);
}

QJsonObject WsLoungeHandler::heartbeat(const QString &event, const QJsonObject &data)
{
    serveRequest(event, data);
    // Read after the beat is applied, so the answer includes whatever the beat itself changed.
    return reply(event, {{sp::KeyStopped, controller()->raceHold()->state().stopped}});
}

QJsonObject WsLoungeHandler::setRaceState(const QString &event, const QJsonObject &data)
{
    const bool helicopter = controller()->isHelicopterProfile();
    // The route has no CarAction flag, so the helicopter is turned away here, with "taken": false
    // in place of an error, and the data is never parsed.
    const bool taken = !helicopter && m_raceData->parseRaceState(data);
    return reply(event, {{sp::KeyTaken, taken}});
}

QJsonObject WsLoungeHandler::armStart(const QString &event, const QJsonObject &data)
{
    // A missing inMs reads as 0, below the least delay of 1 ms, so it gets the refusal and not an
    // immediate start.
    if (!m_raceData->armStart(WsMessage::readInt(data, sp::KeyInMs, 0)))
        return WsMessage::error(sp::ArmRefusal, event);
    return stateReply(event);
}

QJsonObject WsLoungeHandler::leave(const QString &event, const QJsonObject &data)
{
    // The hold lets go last, so a state pushed on its change no longer shows an armed start or a
    // running check.
    m_raceData->disarm();
    m_raceData->clearRaceData();
    m_driverCheck->switchOff();
    serveRequest(event, data);
    return stateReply(event);
}

QJsonObject WsLoungeHandler::check(const QString &event, const QJsonObject &data)
{
    const QString mode = WsMessage::readText(data, sp::KeyMode);
    // Any other mode, a missing one included, switches the check off.
    if (mode == sp::ModeRun)
        m_driverCheck->startCheck();
    else if (mode == sp::ModeReady)
        m_driverCheck->markReady();
    else
        m_driverCheck->switchOff();
    return stateReply(event);
}

QJsonObject WsLoungeHandler::stateJson() const
{
    const RigvaneController *c = controller();
    if (!c)
        return QJsonObject();
    // The hold's settings, the time left on an armed start and the live object are all read at
    // this moment, so each state is complete and a receiver can simply replace the one before.
    const LoungeState &s = c->raceHold()->state();
    return QJsonObject {
        // The controller learns no identifier of its transmitter, so race control never
        // takes this station for another car.
        {sp::KeyDeviceId, QString()},
        {sp::KeyProfileName, c->profileManager()->activeProfileName()},
        {sp::KeyVehicleType, c->profileManager()->activeVehicleType()},
        {sp::KeySupported, !c->isHelicopterProfile()},
        {sp::KeyPlatform, QStringLiteral("windows")},
        {sp::KeyManaged, s.managed},
        {sp::KeyOptedOut, s.optedOut},
        {sp::KeyStopped, s.stopped},
        {sp::KeyStopReason, s.stopReason},
        {sp::KeyPitLimiter, s.pitLimiter},
        {sp::KeyPitLimiterPercent, s.pitLimiterPercent},
        {sp::KeySpeedCap, s.speedCap},
        {sp::KeySpeedCapPercent, s.speedCapPercent},
        {sp::KeyReverseAllowed, s.reverseAllowed},
        {sp::KeyWatchdog, s.watchdog},
        {sp::KeyWatchdogTimeoutMs, s.watchdogTimeoutMs},
        {sp::KeyRaceData, true},
        {sp::KeyCheck, m_driverCheck->checkJson()},
        {sp::KeyArmed, m_raceData->isArmed()},
        {sp::KeyArmedInMs, m_raceData->remainingMs()},
        {sp::KeyLive, liveJson()},
    };
}

QJsonObject WsLoungeHandler::liveJson() const
{
    const RigvaneController *c = controller();
    if (!c)
        return QJsonObject();
    const TelemetryState *t = c->telemetryState();
    const DriveLive &live = c->live();
    // A link quality of -1 means no link data, which keeps it apart from a measured 0. The stop is
    // repeated here from the state, so a lounge following only the live object sees it too.
    return QJsonObject {
        {sp::KeyRunning, c->isRunning()},
        {sp::KeyTransmitterConnected, c->transmitterLink()->isConnected()},
        {sp::KeyWheelConnected, c->wheelBaseDevice()->isConnected()},
        {sp::KeyCarLinked, t->isCarLinked()},
        {sp::KeyLinkQuality, t->hasLink() ? int(t->linkStatistics().linkQuality) : -1},
        {sp::KeySteering, double(live.steering)},
        {sp::KeyThrottle, double(live.throttle)},
        {sp::KeyBrake, double(live.brake)},
        {sp::KeyGear, c->gear()},
        {sp::KeyPitLimiterActive, c->isPitLimiterActive()},
        {sp::KeyStopped, c->raceHold()->state().stopped},
    };
}

void WsLoungeHandler::pushState()
{
    emit pushEvent(sp::EventLoungeState, stateJson());
}

void WsLoungeHandler::pushLive()
{
    // Every 100 ms for as long as the program runs: built only for a lounge that listens.
    if (!isHeard(sp::EventLoungeLive))
        return;
    emit pushEvent(sp::EventLoungeLive, liveJson());
}

void WsLoungeHandler::onManagedLeft()
{
    // The hold's signal also fires for changes within managed mode, which must not end a check.
    // This covers managed mode ending by a road other than a leave request.
    if (!controller()->raceHold()->state().managed)
        m_driverCheck->switchOff();
}

} // namespace rigvane
