/*
 * Answers the phone app's helicopter requests and pushes device, arming and rate-mode changes to
 * it. A request is looked up in routes() and reaches a member that works through the controller or
 * its profile manager; the class adds no fields of its own, so requests see the configuration in
 * force. Configuration writes share one pattern: copy the HelicopterConfig, change the copy, hand
 * it back whole. rawValue supplies the live stick position to both the calibration capture and the
 * output preview, and channelJson shapes the preview's entries. The members do not test the
 * profile manager themselves, so isAvailable has to hold before one is called.
 */
#include "remote/wshelicopterhandler.h"

#include "core/crsfprotocol.h"
#include "core/inputdevice.h"
#include "core/inputdeviceinfo.h"
#include "core/rigvanecontroller.h"
#include "profiles/helicopterconfig.h"
#include "profiles/profilemanager.h"
#include "remote/wsdevicejson.h"
#include "remote/wsmessage.h"

#include <QJsonArray>

#include <cmath>

namespace rigvane {

namespace {

using Config = HelicopterConfig;

// The function words of the phone app in the configuration's axis order.
const QStringList &functionWords()
{
    // A word's position is used directly as the index into config.calibration and config.channels,
    // so the order must match Config::Roll, Pitch, Collective and Rudder. "throttle" at index 2 is
    // the app's word for the collective.
    static const QStringList words = {QStringLiteral("roll"), QStringLiteral("pitch"),
                                      QStringLiteral("throttle"), QStringLiteral("rudder")};
    return words;
}

// Halves go away from zero on both sides, so 12.5 gives 13 and -12.5 gives -13; a plain int cast
// would cut both towards zero and show small deflections too low.
int roundHalfAway(double value)
{
    return int(std::lround(value));
}

// Replaces an int field only when the key holds a whole number; a bool only when it is one.
void readInt(const QJsonObject &group, const char *key, int *field)
{
    *field = WsMessage::readInt(group, QLatin1String(key), *field);
}

void readBool(const QJsonObject &group, const char *key, bool *field)
{
    *field = WsMessage::readBool(group, QLatin1String(key), *field);
}

QJsonObject group(const QJsonObject &data, const char *key)
{
    return WsMessage::readObject(data, QLatin1String(key));
}

} // namespace

WsHelicopterHandler::WsHelicopterHandler(RigvaneController *controller, QObject *parent)
    : WsRoutedHandler(controller, parent, QStringLiteral("Unhandled event in helicopter handler"))
{
    // Without a controller there is nothing to connect to; isAvailable then stays false, which
    // keeps requests away from the members that dereference it.
    if (!controller)
        return;
    // The connections are made once, to the device objects the controller holds at this moment.
    // Each role has its own slot because connectedChanged carries only the flag, not which device
    // sent it.
    connect(controller->heliJoystickDevice(), &InputDevice::connectedChanged, this,
            &WsHelicopterHandler::onHeliJoystickConnected);
    connect(controller->heliThrottleDevice(), &InputDevice::connectedChanged, this,
            &WsHelicopterHandler::onHeliThrottleConnected);
    connect(controller->heliPedalsDevice(), &InputDevice::connectedChanged, this,
            &WsHelicopterHandler::onHeliPedalsConnected);
    // Passing this as the context object ends the connection when the handler is destroyed, so the
    // lambda cannot run on a dead handler.
    connect(controller, &RigvaneController::heliArmedChanged, this, [this](bool armed) {
        Q_EMIT pushEvent(QStringLiteral("event_heli_armed"), QJsonObject {{QStringLiteral("armed"), armed}});
    });
    connect(controller, &RigvaneController::heliRateModeChanged, this, [this](int mode) {
        Q_EMIT pushEvent(QStringLiteral("event_heli_rate_mode"), QJsonObject {{QStringLiteral("mode"), mode}});
    });
}

const WsRouteTable<WsHelicopterHandler> &WsHelicopterHandler::routes()
{
    // Built on the first call and shared by all instances, which works because the rows hold
    // member pointers and no object. A new request needs a row here as well as its member
    // function.
    static const WsRouteTable<WsHelicopterHandler> table {
        {QStringLiteral("get_vehicle_type"), &WsHelicopterHandler::getVehicleType},
        {QStringLiteral("action_select_helicopter"), &WsHelicopterHandler::selectHelicopter},
        {QStringLiteral("action_select_car"), &WsHelicopterHandler::selectCar},
        {QStringLiteral("get_helicopter_devices"), &WsHelicopterHandler::getDevices},
        {QStringLiteral("action_connect_helicopter_device"), &WsHelicopterHandler::connectDevice},
        {QStringLiteral("action_disconnect_helicopter_device"), &WsHelicopterHandler::disconnectDevice},
        {QStringLiteral("get_helicopter_config"), &WsHelicopterHandler::getConfig},
        {QStringLiteral("set_helicopter_config"), &WsHelicopterHandler::setConfig},
        {QStringLiteral("action_capture_helicopter_calibration"), &WsHelicopterHandler::captureCalibration},
        {QStringLiteral("get_helicopter_output"), &WsHelicopterHandler::output},
        {QStringLiteral("action_set_rate_mode"), &WsHelicopterHandler::setRateMode},
        {QStringLiteral("get_heli_armed"), &WsHelicopterHandler::getArmed},
        {QStringLiteral("action_set_heli_armed"), &WsHelicopterHandler::setArmed},
        {QStringLiteral("action_save_helicopter_profile"), &WsHelicopterHandler::saveProfile},
    };
    return table;
}

// Common end of the three connection slots. The role words are the same ones connectDevice and
// disconnectDevice accept, so the app can match a push to its own request.
void WsHelicopterHandler::pushDevice(const QString &role, bool connected)
{
    Q_EMIT pushEvent(QStringLiteral("event_helicopter_device_changed"),
                     QJsonObject {{QStringLiteral("role"), role}, {QStringLiteral("connected"), connected}});
}

void WsHelicopterHandler::onHeliJoystickConnected(bool connected)
{
    pushDevice(QStringLiteral("joystick"), connected);
}

void WsHelicopterHandler::onHeliThrottleConnected(bool connected)
{
    pushDevice(QStringLiteral("throttle"), connected);
}

void WsHelicopterHandler::onHeliPedalsConnected(bool connected)
{
    pushDevice(QStringLiteral("pedals"), connected);
}

QJsonObject WsHelicopterHandler::channelJson(int channel, int value, int percent)
{
    // Channels count from 0 in the configuration and from 1 in the reply. The value range 0..2047
    // is spread over 1000..2000 microseconds: 0 gives 1000, 1024 gives 1000 + 500 = 1500 and 2047
    // gives 2000. The percent is taken as passed, since the caller knows whether its scale is
    // signed.
    return QJsonObject {{QStringLiteral("channel"), channel + 1},
                        {QStringLiteral("value"), value},
                        {QStringLiteral("micros"), 1000 + roundHalfAway(value * 1000.0 / 2047.0)},
                        {QStringLiteral("percent"), percent}};
}

float WsHelicopterHandler::rawValue(int function) const
{
    // Read afresh on each call, so an axis reassigned by setConfig counts from the next reading.
    const Config config = controller()->profileManager()->helicopterConfig();
    InputDevice *device = nullptr;
    int axis = -1;
    switch (function) {
    case Config::Roll:
        device = controller()->heliJoystickDevice();
        axis = config.joystickXAxis;
        break;
    case Config::Pitch:
        device = controller()->heliJoystickDevice();
        axis = config.joystickYAxis;
        break;
    case Config::Collective:
        device = controller()->heliThrottleDevice();
        axis = config.throttleAxis;
        break;
    // Rudder lands here, as does any number outside the named cases. Only pedalsAxis is read;
    // pedalsAxis2 and the differential flag play no part in this value.
    default:
        device = controller()->heliPedalsDevice();
        axis = config.pedalsAxis;
        break;
    }
    // A missing or disconnected device, or a negative axis number, reads as 0. This lets output()
    // answer with all four channels even when only some of the controllers are plugged in.
    if (!device || !device->isConnected() || axis < 0)
        return 0.0f;
    return device->rawAxis(axis);
}

QJsonObject WsHelicopterHandler::connectDevice(const QString &event, const QJsonObject &data)
{
    // The fallback of -1 turns a missing or non-integer index into the same refusal as a negative
    // one, before any device is touched.
    const int index = WsMessage::readInt(data, QStringLiteral("index"), -1);
    if (index < 0)
        return WsMessage::action(event, false, QStringLiteral("Missing or invalid 'index'"));
    // The role is checked only after the index, so a request wrong in both is answered with the
    // index message. An unknown role returns at once and is kept apart from a connect call that
    // fails.
    const QString role = WsMessage::readText(data, QStringLiteral("role"));
    bool ok = false;
    if (role == QLatin1String("joystick"))
        ok = controller()->connectHeliJoystick(index);
    else if (role == QLatin1String("throttle"))
        ok = controller()->connectHeliThrottle(index);
    else if (role == QLatin1String("pedals"))
        ok = controller()->connectHeliPedals(index);
    else
        return WsMessage::action(event, false, QStringLiteral("Unknown role: ") + role);
    return ok ? WsMessage::action(event, true)
              : WsMessage::action(event, false, QStringLiteral("Failed to connect ") + role);
}

QJsonObject WsHelicopterHandler::setConfig(const QString &event, const QJsonObject &data)
{
    // Starting from the current configuration is what makes the update partial: groups and simple
    // keys the request leaves out keep their present values. Nothing reaches the profile manager
    // until the single setHelicopterConfig call at the end, so it never sees a half-applied
    // request.
    Config config = controller()->profileManager()->helicopterConfig();
    if (data.contains(QLatin1String("inputs"))) {
        const QJsonObject inputs = group(data, "inputs");
        if (inputs.contains(QLatin1String("joystick"))) {
            const QJsonObject joystick = group(inputs, "joystick");
            readInt(joystick, "xAxis", &config.joystickXAxis);
            readInt(joystick, "yAxis", &config.joystickYAxis);
        }
        if (inputs.contains(QLatin1String("throttle")))
            readInt(group(inputs, "throttle"), "axis", &config.throttleAxis);
        if (inputs.contains(QLatin1String("pedals"))) {
            const QJsonObject pedals = group(inputs, "pedals");
            readInt(pedals, "axis", &config.pedalsAxis);
            readInt(pedals, "axis2", &config.pedalsAxis2);
            readBool(pedals, "differential", &config.pedalsDifferential);
        }
    }
    if (data.contains(QLatin1String("calibration"))) {
        const QJsonObject calibration = group(data, "calibration");
        for (int f = 0; f < 4; ++f) {
            const QString word = functionWords().at(f);
            // A whole record: keys left out take the reader's defaults, not the old values.
            if (calibration.contains(word))
                config.calibration[std::size_t(f)] = AxisConfig::fromJson(WsMessage::readObject(calibration, word));
        }
    }
    if (data.contains(QLatin1String("channels"))) {
        const QJsonObject channels = group(data, "channels");
        // No contains() test is needed here, because readInt falls back to the channel already set
        // when a word is absent.
        for (int f = 0; f < 4; ++f)
            config.channels[std::size_t(f)] = WsMessage::readInt(channels, functionWords().at(f),
                                                                 config.channels[std::size_t(f)]);
    }
    if (data.contains(QLatin1String("fly"))) {
        const QJsonObject fly = group(data, "fly");
        readBool(fly, "armAtIdle", &config.armAtIdle);
        readBool(fly, "softStart", &config.softStart);
        readInt(fly, "softStartSec", &config.softStartSec);
        readInt(fly, "motorChannel", &config.motorChannel);
        // The simple fields above merge key by key, but arm, dualRates and the two curves are each
        // rebuilt from the sent object alone. The old record is not consulted, so a client that
        // changes one entry has to send the whole record.
        if (fly.contains(QLatin1String("arm")))
            config.arm = HeliArmSettings::fromJson(group(fly, "arm"));
        if (fly.contains(QLatin1String("dualRates")))
            config.dualRates = HeliDualRates::fromJson(group(fly, "dualRates"));
        if (fly.contains(QLatin1String("pitchCurve")))
            config.pitchCurve = HeliCurve::fromJson(group(fly, "pitchCurve"));
        if (fly.contains(QLatin1String("throttleCurve")))
            config.throttleCurve = HeliCurve::fromJson(group(fly, "throttleCurve"));
    }
    if (data.contains(QLatin1String("attitude"))) {
        const QJsonObject attitude = group(data, "attitude");
        readBool(attitude, "invertPitch", &config.invertPitch);
        readBool(attitude, "invertRoll", &config.invertRoll);
        readBool(attitude, "invertYaw", &config.invertYaw);
    }
    // In memory: the profile file is written by the next save.
    controller()->profileManager()->setHelicopterConfig(config);
    return WsMessage::action(event, true);
}

QJsonObject WsHelicopterHandler::captureCalibration(const QString &event, const QJsonObject &data)
{
    // indexOf gives the position that also indexes the calibration array, or -1 for a word outside
    // the list, which must be refused before it is used as an index.
    const int function = int(functionWords().indexOf(WsMessage::readText(data, QStringLiteral("function"))));
    if (function < 0)
        return WsMessage::action(event, false, QStringLiteral("Unknown function"));
    Config config = controller()->profileManager()->helicopterConfig();
    // Sampled once, so the value stored and the value reported in the reply are the same reading
    // even if the stick is moving.
    const float x = rawValue(function);
    // A reference into the local copy: the min, center and max branches edit config itself, while
    // an unknown point returns early and leaves the stored configuration as it was.
    AxisConfig &axis = config.calibration[std::size_t(function)];
    const QString point = WsMessage::readText(data, QStringLiteral("point"));
    if (point == QLatin1String("min"))
        axis.inputMin = x;
    else if (point == QLatin1String("center"))
        axis.inputCenter = x;
    else if (point == QLatin1String("max"))
        axis.inputMax = x;
    else
        return WsMessage::action(event, false, QStringLiteral("Unknown point: ") + point);
    // Capturing any one point switches calibration on for this axis; the other two points keep the
    // values they already had.
    axis.useCalibration = true;
    controller()->profileManager()->setHelicopterConfig(config);
    QJsonObject reply = WsMessage::action(event, true);
    reply.insert(QStringLiteral("value"), double(x));
    return reply;
}

QJsonObject WsHelicopterHandler::output(const QString &event, const QJsonObject &)
{
    const Config config = controller()->profileManager()->helicopterConfig();
    // Read once so that roll, pitch and rudder in one reply are scaled alike. The collective
    // further down is not scaled by it.
    const float rate = controller()->heliRateScale();
    QJsonObject data;
    // The collective is left out of this loop because it runs on a one-sided 0..1 scale and may
    // follow a curve.
    for (int f : {int(Config::Roll), int(Config::Pitch), int(Config::Rudder)}) {
        const float v = config.calibration[std::size_t(f)].apply(rawValue(f), true) * rate;
        // The clamp holds the channel value inside 0..2047. The percent comes from v itself and
        // keeps its sign, so v = -0.25 is reported as -25.
        const int value = qBound(0, fullRangeToCrsf(v), 2047);
        data.insert(functionWords().at(f), channelJson(config.channels[std::size_t(f)], value, roundHalfAway(v * 100.0)));
    }

    // The collective follows the pitch curve, as the mixing does for this channel.
    const float raw = rawValue(Config::Collective);
    float y = 0.0f;
    if (config.pitchCurve.enabled) {
        // A copy with its output range forced to 0..1, so that the result can serve as a position
        // along the curve. The stored calibration keeps its own minOutput and maxOutput.
        AxisConfig unipolar = config.calibration[Config::Collective];
        unipolar.minOutput = 0.0f;
        unipolar.maxOutput = 1.0f;
        const float t = std::clamp(unipolar.apply(raw, false), 0.0f, 1.0f);
        // Five points make four equal segments, so t * 4 gives the segment in its whole part and
        // the place within it in its fraction. For t = 0.6, s is 2.4 and i is 2; with p[2] = 0.5
        // and p[3] = 0.7, y is 0.5 + 0.2 * 0.4 = 0.58.
        const float s = t * 4.0f;
        const int i = int(s);
        const auto &p = config.pitchCurve.points;
        // At full travel t = 1 gives i = 4, where p[i + 1] would lie past the fifth point, so the
        // last point is taken directly.
        y = i >= 4 ? p[4] : std::clamp(p[std::size_t(i)] + (p[std::size_t(i + 1)] - p[std::size_t(i)]) * (s - float(i)), 0.0f, 1.0f);
    } else {
        y = config.calibration[Config::Collective].apply(raw, false);
    }
    // The cast drops the fraction whereas the percent is rounded: y = 0.58 gives 1187 (from
    // 1187.26) and 58 percent.
    const int value = qBound(0, int(y * 2047.0f), 2047);
    data.insert(QStringLiteral("throttle"), channelJson(config.channels[Config::Collective], value, roundHalfAway(y * 100.0)));
    data.insert(QStringLiteral("rateMode"), controller()->heliRateMode());
    return WsMessage::getter(event, data);
}

QJsonObject WsHelicopterHandler::saveProfile(const QString &event, const QJsonObject &data)
{
    // Trimming comes before the empty test, so a name made only of spaces also falls back to the
    // default.
    QString name = WsMessage::readText(data, QStringLiteral("name")).trimmed();
    if (name.isEmpty())
        name = QStringLiteral("RC Helicopter");
    ProfileManager *profiles = controller()->profileManager();
    // The order matters: the profile must exist before its id can be renamed, and the rename has
    // to precede the save for the file to carry the new name.
    const QString id = profiles->ensureProfileForVehicle(QStringLiteral("rc_helicopter"), name);
    // A name another profile has leaves the old one; that is not a failure of the save.
    profiles->renameProfile(id, name);
    profiles->saveActiveProfile();
    // Success is stated here without asking about the save; withSaveOutcome in WsHandler is what
    // turns an action reply into a failure when a save failed during the request.
    return WsMessage::action(event, true, QString(),
                             QJsonObject {{QStringLiteral("profileId"), id}, {QStringLiteral("name"), name}});
}

QJsonObject WsHelicopterHandler::getVehicleType(const QString &event, const QJsonObject &)
{
    RigvaneController *c = controller();
    return WsMessage::getter(event, QJsonObject {{QStringLiteral("vehicleType"), c->profileManager()->activeVehicleType()}});
}

QJsonObject WsHelicopterHandler::selectHelicopter(const QString &event, const QJsonObject &)
{
    RigvaneController *c = controller();
    // The name passed here is the same default that saveProfile uses when the request gives none.
    c->profileManager()->ensureProfileForVehicle(QStringLiteral("rc_helicopter"), QStringLiteral("RC Helicopter"));
    return WsMessage::action(event, true);
}

QJsonObject WsHelicopterHandler::selectCar(const QString &event, const QJsonObject &)
{
    RigvaneController *c = controller();
    c->profileManager()->ensureProfileForVehicle(QStringLiteral("rc_car"), QStringLiteral("Default"));
    return WsMessage::action(event, true);
}

QJsonObject WsHelicopterHandler::getDevices(const QString &event, const QJsonObject &)
{
    RigvaneController *c = controller();
    QJsonArray devices;
    for (const InputDeviceInfo &info : c->availableInputDevices()) {
        devices.append(inputDeviceJson(info, DeviceJsonDetail::Axes));
    }
    // The names currently held for each role, sent beside the full list so the app gets both from
    // one request.
    const QJsonObject assigned {{QStringLiteral("joystick"), c->heliJoystickDevice()->deviceName()},
                                {QStringLiteral("throttle"), c->heliThrottleDevice()->deviceName()},
                                {QStringLiteral("pedals"), c->heliPedalsDevice()->deviceName()}};
    return WsMessage::getter(event, QJsonObject {{QStringLiteral("devices"), devices},
                                                 {QStringLiteral("assigned"), assigned}});
}

QJsonObject WsHelicopterHandler::disconnectDevice(const QString &event, const QJsonObject &data)
{
    RigvaneController *c = controller();
    const QString role = WsMessage::readText(data, QStringLiteral("role"));
    if (role == QLatin1String("joystick"))
        c->disconnectHeliJoystick();
    else if (role == QLatin1String("throttle"))
        c->disconnectHeliThrottle();
    else if (role == QLatin1String("pedals"))
        c->disconnectHeliPedals();
    // Success is returned for every role text; one that matches none of the three disconnects
    // nothing.
    return WsMessage::action(event, true);
}

QJsonObject WsHelicopterHandler::getConfig(const QString &event, const QJsonObject &)
{
    RigvaneController *c = controller();
    return WsMessage::getter(event, c->profileManager()->helicopterConfig().toJson());
}

QJsonObject WsHelicopterHandler::setRateMode(const QString &event, const QJsonObject &data)
{
    RigvaneController *c = controller();
    c->setHeliRateMode(WsMessage::readInt(data, QStringLiteral("mode"), 0));
    // The mode is read back from the controller after the set, so the reply shows the mode in
    // force rather than the number requested. A request without a whole number asks for mode 0.
    return WsMessage::action(event, true, QString(), QJsonObject {{QStringLiteral("mode"), c->heliRateMode()}});
}

QJsonObject WsHelicopterHandler::getArmed(const QString &event, const QJsonObject &)
{
    RigvaneController *c = controller();
    return WsMessage::getter(event, QJsonObject {{QStringLiteral("armed"), c->isHeliArmed()}});
}

QJsonObject WsHelicopterHandler::setArmed(const QString &event, const QJsonObject &data)
{
    RigvaneController *c = controller();
    // A missing or non-boolean "armed" counts as false, so a malformed request can disarm but
    // never arm. The reply reads the state back, because the controller has the last word on it.
    c->setHeliArmed(WsMessage::readBool(data, QStringLiteral("armed"), false));
    return WsMessage::action(event, true, QString(), QJsonObject {{QStringLiteral("armed"), c->isHeliArmed()}});
}

// The null test on the controller has to come first, as the second operand dereferences it. While
// this is false, WsHandler::serveRoute refuses the names in the table instead of calling a member.
bool WsHelicopterHandler::isAvailable() const
{
    return controller() && controller()->profileManager();
}

} // namespace rigvane
