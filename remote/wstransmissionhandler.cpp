/*
 * Puts the phone app in control of the transmission, the channels and the ELRS parameters.
 * Requests act on the controller and answer at once, while signals of the controller, the steering
 * monitor, the transmitter link and the parameter manager are turned into pushes. For the
 * parameters the order matters: entering config mode arms a short timer, the timer starts the
 * discovery, the manager's signals then push progress, and the complete list follows at the end.
 * Parameter writes are refused outside config mode. The monitor and the manager may be null and
 * are checked where they are used.
 */
#include "remote/wstransmissionhandler.h"

#include "core/elrsparameter.h"
#include "core/elrsparametermanager.h"
#include "core/elrswifiswitch.h"
#include "core/rigvanecontroller.h"
#include "core/steeringmonitor.h"
#include "core/transmitterlink.h"
#include "remote/wsmessage.h"

#include <QJsonArray>
#include <QTimer>

namespace rigvane {

// The timer is made before the controller is checked, so m_kick is valid in every handler. The
// connections follow in two steps: first those that need only the controller, then those that need
// a parameter manager.
WsTransmissionHandler::WsTransmissionHandler(RigvaneController *controller, QObject *parent)
    : WsRoutedHandler(controller, parent, QStringLiteral("Unhandled event in transmission handler"))
    , m_kick(new QTimer(this))
{
    m_kick->setObjectName(QStringLiteral("elrsDiscoveryKick"));
    m_kick->setSingleShot(true);
    m_kick->setInterval(DiscoveryKickMs);
    connect(m_kick, &QTimer::timeout, this, &WsTransmissionHandler::onDiscoveryKick);
    if (!controller)
        return;

    connect(controller, &RigvaneController::runningChanged, this, [this](bool running) {
        Q_EMIT pushEvent(QStringLiteral("event_running_changed"), QJsonObject {{QStringLiteral("running"), running}});
    });
    connect(controller, &RigvaneController::frameSent, this, [this](uint frame) {
        // One a frame: nothing is built while no client takes it.
        if (!isHeard(QStringLiteral("event_frame_sent")))
            return;
        // QJsonValue has no constructor for an unsigned number, so the count goes as qint64. That
        // also keeps frames above 2147483647 positive, which an int would not.
        Q_EMIT pushEvent(QStringLiteral("event_frame_sent"), QJsonObject {{QStringLiteral("frameNumber"), qint64(frame)}});
    });
    // Queued: the error reaches clients after the reply that was being built when it came.
    connect(controller, &RigvaneController::errorOccurred, this, [this](const QString &message) {
        Q_EMIT pushEvent(QStringLiteral("event_error"), QJsonObject {{QStringLiteral("message"), message}});
    }, Qt::QueuedConnection);
    connect(controller, &RigvaneController::autoStartEnabledChanged, this, [this](bool enabled) {
        Q_EMIT pushEvent(QStringLiteral("event_auto_start_changed"), QJsonObject {{QStringLiteral("enabled"), enabled}});
    });
    // Without a monitor there are no health pushes, but get_steering_health still answers, through
    // the default in healthJson().
    if (SteeringMonitor *monitor = controller->steeringMonitor()) {
        connect(monitor, &SteeringMonitor::healthChanged, this,
                [this] { Q_EMIT pushEvent(QStringLiteral("event_steering_health"), healthJson()); });
    }
    connect(controller->elrsWifiSwitch(), &ElrsWifiSwitch::sent, this, [this](bool receiver) {
        Q_EMIT pushEvent(QStringLiteral("event_elrs_wifi_mode"),
                         QJsonObject {{QStringLiteral("target"), receiver ? QStringLiteral("rx") : QStringLiteral("tx")}});
    });
    // Entering and leaving config mode both change the ELRS state object, so each sends it anew.
    connect(controller->transmitterLink(), &TransmitterLink::configModeChanged, this, &WsTransmissionHandler::pushState);

    ElrsParameterManager *manager = controller->elrsParameterManager();
    if (!manager)
        return;
    // Only the done count is reset. The total stays that of the last discovery until the first
    // progress signal brings a new one.
    connect(manager, &ElrsParameterManager::discoveryStarted, this, [this] {
        m_progressDone = 0;
        pushState();
    });
    connect(manager, &ElrsParameterManager::discoveryProgress, this, [this](int done, int total) {
        m_progressDone = done;
        // A total of 0 means it is not known yet and must not wipe out the last one: after (2,
        // 40), a signal of (3, 0) is pushed as 3 of 40.
        if (total > 0)
            m_progressTotal = total;
        pushState();
    });
    // A discovery that stops early keeps its counters; clients see the stop in "discovering" and
    // "ready", which are read from the manager at the time of the push.
    connect(manager, &ElrsParameterManager::discoveryAborted, this, &WsTransmissionHandler::pushState);
    connect(manager, &ElrsParameterManager::error, this, &WsTransmissionHandler::pushState);
    connect(manager, &ElrsParameterManager::discoveryComplete, this, [this] {
        // The state goes first and the list second, so a client has the end of the discovery
        // before the parameters reach it.
        pushState();
        Q_EMIT pushEvent(QStringLiteral("event_elrs_params"), QJsonObject {{QStringLiteral("params"), parametersJson()}});
    });
    connect(manager, &ElrsParameterManager::parameterUpdated, this, [this, manager](const QString &name) {
        // The signal gives only a name, while clients know a parameter by its id as well, so it is
        // looked up here. A name the manager doesn't find pushes nothing. The captured manager is
        // also the sender, so it exists whenever this runs.
        if (const ElrsParameter *parameter = manager->findParameter(name)) {
            Q_EMIT pushEvent(QStringLiteral("event_elrs_param_updated"),
                             QJsonObject {{QStringLiteral("id"), int(parameter->fieldId)},
                                          {QStringLiteral("currentValue"), parameter->value}});
        }
    });
}

const WsRouteTable<WsTransmissionHandler> &WsTransmissionHandler::routes()
{
    static const WsRouteTable<WsTransmissionHandler> table {
        {QStringLiteral("get_transmission_status"), &WsTransmissionHandler::getStatus},
        {QStringLiteral("action_start"), &WsTransmissionHandler::start},
        {QStringLiteral("action_stop"), &WsTransmissionHandler::stop},
        {QStringLiteral("get_channels"), &WsTransmissionHandler::getChannels},
        {QStringLiteral("set_channel"), &WsTransmissionHandler::setChannel},
        {QStringLiteral("get_frame_count"), &WsTransmissionHandler::getFrameCount},
        {QStringLiteral("set_auto_start"), &WsTransmissionHandler::setAutoStart},
        {QStringLiteral("get_auto_start"), &WsTransmissionHandler::getAutoStart},
        {QStringLiteral("get_steering_health"), &WsTransmissionHandler::getSteeringHealth},
        {QStringLiteral("action_reconnect_wheelbase"), &WsTransmissionHandler::reconnectWheelBase},
        {QStringLiteral("action_elrs_start_config"), &WsTransmissionHandler::startElrsConfig},
        {QStringLiteral("action_elrs_stop_config"), &WsTransmissionHandler::stopElrsConfig},
        {QStringLiteral("get_elrs_state"), &WsTransmissionHandler::getElrsState},
        {QStringLiteral("get_elrs_params"), &WsTransmissionHandler::getElrsParams},
        {QStringLiteral("set_elrs_param"), &WsTransmissionHandler::writeParameter},
        {QStringLiteral("action_elrs_enter_wifi"), &WsTransmissionHandler::enterElrsWifi},
    };
    return table;
}

// Works without a controller or a manager: the flags are then false and the counters keep their
// last values. "manualMode" is a constant.
QJsonObject WsTransmissionHandler::elrsStateJson() const
{
    const ElrsParameterManager *manager = controller() ? controller()->elrsParameterManager() : nullptr;
    return QJsonObject {{QStringLiteral("configMode"), controller() && controller()->transmitterLink()->isConfigMode()},
                        {QStringLiteral("discovering"), manager && manager->isDiscovering()},
                        {QStringLiteral("ready"), manager && manager->state() == ElrsParameterManager::Ready},
                        {QStringLiteral("manualMode"), false},
                        {QStringLiteral("progressDone"), m_progressDone},
                        {QStringLiteral("progressTotal"), m_progressTotal}};
}

QJsonObject WsTransmissionHandler::parameterJson(const ElrsParameter &p)
{
    // Types without a case of their own, String among them, go out as "int".
    QString kind = QStringLiteral("int");
    switch (p.type) {
    case ElrsParameter::TextSelection: kind = QStringLiteral("enum"); break;
    case ElrsParameter::Folder: kind = QStringLiteral("folder"); break;
    case ElrsParameter::Info: kind = QStringLiteral("info"); break;
    case ElrsParameter::Command: kind = QStringLiteral("command"); break;
    default: break;
    }
    QJsonArray options;
    // Only a selection has options; for the other kinds the key is there with an empty list. The
    // index sent is the position in the parameter's option list, so options "a", "b", "c" give "b"
    // the index 1.
    if (p.type == ElrsParameter::TextSelection) {
        for (int i = 0; i < p.options.size(); ++i)
            options.append(QJsonObject {{QStringLiteral("index"), i}, {QStringLiteral("label"), p.options.at(i)}});
    }
    // A command stays writable, since writing to it is how it is run; folders, infos and strings
    // are for display only.
    const bool readOnly = p.type == ElrsParameter::String || p.type == ElrsParameter::Folder
        || p.type == ElrsParameter::Info;
    return QJsonObject {{QStringLiteral("id"), int(p.fieldId)},   {QStringLiteral("name"), p.name},
                        {QStringLiteral("parent"), int(p.parent)}, {QStringLiteral("kind"), kind},
                        {QStringLiteral("currentValue"), p.value}, {QStringLiteral("options"), options},
                        {QStringLiteral("units"), p.units},        {QStringLiteral("readonly"), readOnly}};
}

// One flat list in the manager's order, folders included; "parent" in each entry lets the client
// rebuild the tree. Empty without a manager.
QJsonArray WsTransmissionHandler::parametersJson() const
{
    QJsonArray list;
    if (const ElrsParameterManager *manager = controller() ? controller()->elrsParameterManager() : nullptr) {
        for (const ElrsParameter &parameter : manager->parameters())
            list.append(parameterJson(parameter));
    }
    return list;
}

// Uses the controller unchecked: it is reached from served requests and from the monitor's signal,
// and both need a controller to exist.
QJsonObject WsTransmissionHandler::healthJson() const
{
    const SteeringMonitor *monitor = controller()->steeringMonitor();
    // Without a monitor a default SteeringHealth is reported, so the reply keeps its two keys.
    const SteeringHealth health = monitor ? monitor->health() : SteeringHealth {};
    return QJsonObject {{QStringLiteral("state"), SteeringMonitor::healthCode(health)},
                        {QStringLiteral("message"), SteeringMonitor::healthMessage(health)}};
}

// Sends the whole state each time, so a client that missed earlier pushes is up to date after one.
void WsTransmissionHandler::pushState()
{
    Q_EMIT pushEvent(QStringLiteral("event_elrs_state"), elrsStateJson());
}

// Everything is checked again, because the timer ran in between: config mode may have ended, or a
// discovery may already be under way, and that one must not be started over.
void WsTransmissionHandler::onDiscoveryKick()
{
    RigvaneController *c = controller();
    ElrsParameterManager *manager = c ? c->elrsParameterManager() : nullptr;
    if (c && c->transmitterLink()->isConfigMode() && manager && !manager->isDiscovering())
        manager->startDiscovery();
}

QJsonObject WsTransmissionHandler::start(const QString &event, const QJsonObject &)
{
    RigvaneController *c = controller();
    // Readiness is tested before the running state, so "Already running" is given only while the
    // controller also reports ready.
    if (!c->isReadyToStart()) {
        return WsMessage::action(event, false, c->isHelicopterProfile()
            ? QStringLiteral("Not ready to transmit. Ensure serial port and joystick are connected.")
            : QStringLiteral("Not ready to transmit. Ensure serial port and wheel base are connected."));
    }
    if (c->isRunning())
        return WsMessage::action(event, true, QStringLiteral("Already running"));
    // Only car profiles have pedals to check. An empty reason means they are released; any other
    // text is passed to the client as the refusal.
    if (!c->isHelicopterProfile()) {
        const QString reason = c->checkPedalsReleased();
        if (!reason.isEmpty())
            return WsMessage::action(event, false, reason);
    }
    // Success here means the start was asked for; the change itself reaches clients as
    // "event_running_changed".
    c->startTransmission();
    return WsMessage::action(event, true);
}

// The parameter can be given by name or by id, and the name wins. An id is first turned into a
// name through the manager's list, so that the write takes the checked path; the raw write is left
// for ids that give no name.
QJsonObject WsTransmissionHandler::writeParameter(const QString &event, const QJsonObject &data)
{
    RigvaneController *c = controller();
    if (!c->transmitterLink()->isConfigMode())
        return WsMessage::action(event, false, QStringLiteral("Not in config mode."));
    ElrsParameterManager *manager = c->elrsParameterManager();
    if (!manager)
        return WsMessage::action(event, false, QStringLiteral("ELRS parameter manager unavailable."));
    // A missing index reads as -1 and is refused together with negative ones; 0 is a valid choice,
    // the first option.
    const int valueIndex = WsMessage::readInt(data, QStringLiteral("valueIndex"), -1);
    if (valueIndex < 0)
        return WsMessage::action(event, false, QStringLiteral("Missing or invalid valueIndex."));
    QString name = WsMessage::readText(data, QStringLiteral("name"));
    const int id = data.contains(QLatin1String("id")) ? WsMessage::readInt(data, QStringLiteral("id"), -1) : -1;
    // For example, id 5 without a name takes the name of the parameter whose field id is 5 and
    // goes on as if that name had been sent.
    if (name.isEmpty() && id >= 0) {
        for (const ElrsParameter &parameter : manager->parameters()) {
            if (parameter.fieldId == id) {
                name = parameter.name;
                break;
            }
        }
    }
    if (name.isEmpty()) {
        // Neither a name nor a usable id: there is nothing to address.
        if (id < 0)
            return WsMessage::action(event, false, QStringLiteral("Missing param id/name."));
        // No listed parameter gave a name, so there are no options here to hold the index against;
        // it is passed on as sent. The mask keeps the low byte of the id as the field number.
        manager->writeParamRaw(id & 0xFF, valueIndex);
        return WsMessage::action(event, true);
    }
    // The manager has the last word on a named write and doesn't say which check failed, so the
    // message lists the possible reasons.
    if (!manager->setParameterByIndex(name, valueIndex))
        return WsMessage::action(event, false,
                                 QStringLiteral("Write rejected (unknown param, value out of range, or not ready)."));
    return WsMessage::action(event, true);
}

QJsonObject WsTransmissionHandler::getStatus(const QString &event, const QJsonObject &)
{
    RigvaneController *c = controller();
    // "steeringHealth" is only the state code; the message that belongs to it comes from
    // get_steering_health.
    return WsMessage::getter(event, QJsonObject {
        {QStringLiteral("running"), c->isRunning()},
        {QStringLiteral("frameCount"), qint64(c->frameCount())},
        {QStringLiteral("readyToTransmit"), c->isReadyToStart()},
        {QStringLiteral("autoStartEnabled"), c->isAutoStartEnabled()},
        {QStringLiteral("steeringHealth"), healthJson().value(QStringLiteral("state"))}});
}

QJsonObject WsTransmissionHandler::stop(const QString &event, const QJsonObject &)
{
    RigvaneController *c = controller();
    c->stopTransmission();
    return WsMessage::action(event, true);
}

QJsonObject WsTransmissionHandler::getChannels(const QString &event, const QJsonObject &)
{
    RigvaneController *c = controller();
    QJsonArray channels;
    // The same 16 channels, 0 to 15, that setChannel() accepts; the place in the list is the
    // channel index.
    for (int ch = 0; ch < 16; ++ch)
        channels.append(c->channelValue(ch));
    return WsMessage::getter(event, QJsonObject {{QStringLiteral("channels"), channels}});
}

QJsonObject WsTransmissionHandler::setChannel(const QString &event, const QJsonObject &data)
{
    RigvaneController *c = controller();
    // The default of -1 lies outside both ranges, so a missing field is refused like a wrong one.
    // The index is checked first, so a request with both wrong hears about the index.
    const int index = WsMessage::readInt(data, QStringLiteral("index"), -1);
    const int value = WsMessage::readInt(data, QStringLiteral("value"), -1);
    if (index < 0 || index > 15)
        return WsMessage::action(event, false, QStringLiteral("Invalid channel index. Must be 0-%1.").arg(15));
    // Both ends are allowed: 0 and 2047 pass, 2048 is refused.
    if (value < 0 || value > 2047)
        return WsMessage::action(event, false, QStringLiteral("Invalid channel value. Must be %1-%2.").arg(0).arg(2047));
    c->setChannelValue(index, value);
    return WsMessage::action(event, true);
}

QJsonObject WsTransmissionHandler::getFrameCount(const QString &event, const QJsonObject &)
{
    RigvaneController *c = controller();
    return WsMessage::getter(event, QJsonObject {{QStringLiteral("frameCount"), qint64(c->frameCount())}});
}

QJsonObject WsTransmissionHandler::setAutoStart(const QString &event, const QJsonObject &data)
{
    RigvaneController *c = controller();
    // Without an "enabled" the request turns auto-start off. The reply carries the setting read
    // back from the controller, not the one asked for.
    c->setAutoStartEnabled(WsMessage::readBool(data, QStringLiteral("enabled"), false));
    return WsMessage::action(event, true, QString(),
                             QJsonObject {{QStringLiteral("enabled"), c->isAutoStartEnabled()}});
}

QJsonObject WsTransmissionHandler::getAutoStart(const QString &event, const QJsonObject &)
{
    RigvaneController *c = controller();
    return WsMessage::getter(event, QJsonObject {{QStringLiteral("enabled"), c->isAutoStartEnabled()}});
}

QJsonObject WsTransmissionHandler::getSteeringHealth(const QString &event, const QJsonObject &)
{
    return WsMessage::getter(event, healthJson());
}

QJsonObject WsTransmissionHandler::reconnectWheelBase(const QString &event, const QJsonObject &)
{
    RigvaneController *c = controller();
    if (!c->reconnectWheelBase())
        return WsMessage::action(event, false, QStringLiteral("Couldn't find the wheel base. Check its USB cable and power."));
    return WsMessage::action(event, true);
}

QJsonObject WsTransmissionHandler::startElrsConfig(const QString &event, const QJsonObject &)
{
    RigvaneController *c = controller();
    // Config mode is entered only if it isn't on already, so repeating the request is harmless.
    // The link is then asked again, because its mode is what tells whether the change worked.
    if (!c->transmitterLink()->isConfigMode())
        c->startConfigMode();
    if (!c->transmitterLink()->isConfigMode())
        return WsMessage::action(event, false,
                                 QStringLiteral("Could not enter config mode. Stop transmission and ensure the rigvane is connected."));
    // Starting a running single-shot timer begins its wait anew, so several requests in a row lead
    // to one kick. The reply doesn't wait for the discovery.
    m_kick->start();
    return WsMessage::action(event, true);
}

QJsonObject WsTransmissionHandler::stopElrsConfig(const QString &event, const QJsonObject &)
{
    RigvaneController *c = controller();
    // Stopped before config mode ends, so a kick still waiting can't fall into a config mode
    // entered again soon after.
    m_kick->stop();
    c->stopConfigMode();
    return WsMessage::action(event, true);
}

QJsonObject WsTransmissionHandler::getElrsState(const QString &event, const QJsonObject &)
{
    return WsMessage::getter(event, elrsStateJson());
}

QJsonObject WsTransmissionHandler::getElrsParams(const QString &event, const QJsonObject &)
{
    return WsMessage::getter(event, QJsonObject {{QStringLiteral("params"), parametersJson()}});
}

QJsonObject WsTransmissionHandler::enterElrsWifi(const QString &event, const QJsonObject &data)
{
    RigvaneController *c = controller();
    QString reason;
    // Only "rx" means the receiver; any other target, or none, means the transmitter.
    const bool receiver = WsMessage::readText(data, QStringLiteral("target")) == QLatin1String("rx");
    // The controller fills in the reason, which is passed on only on failure. The
    // "event_elrs_wifi_mode" push comes separately, from the switch's own signal.
    const bool ok = c->enableElrsWifi(receiver, &reason);
    return WsMessage::action(event, ok, ok ? QString() : reason);
}

} // namespace rigvane
