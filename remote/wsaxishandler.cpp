/*
 * Answers remote requests about axis settings, steering trim, ESC mode, wheel force feedback,
 * motion output, axis and shifter mappings and input detection. A table maps request names to
 * methods, which read or change the controller and return a reply carrying the request's name.
 * News travels the other way: the constructor connects signals of the controller and its parts to
 * slots that emit pushEvent, so a detection started by a request reports its outcome later as a
 * push. State kept between calls is small: the end points noted when a live trim began, the latest
 * force level awaiting a push, and two timers.
 */
#include "remote/wsaxishandler.h"

#include "car/wheelpresets.h"
#include "core/buttondetector.h"
#include "core/ffbstatus.h"
#include "core/inputdevice.h"
#include "core/receiverffbdetector.h"
#include "core/rigvanecontroller.h"
#include "core/shifterdetector.h"
#include "core/wheelforcefeedback.h"
#include "motion/motiontelemetrysender.h"
#include "profiles/axissettings.h"
#include "profiles/ffbfeel.h"
#include "profiles/jsonread.h"
#include "profiles/shiftermapping.h"
#include "profiles/wheelffbsettings.h"
#include "remote/wsaxisjson.h"
#include "remote/wsmessage.h"

#include <QJsonArray>
#include <QTimer>

#include <optional>

namespace rigvane {

namespace {

// The escMode value that clients see as "custom". Other values are reported as "standard", and
// choosing standard stores 0.
constexpr int CustomEscMode = 2;
// Slots 0 to 8: neutral, reverse and seven gears. It bounds the gear names, the gear index a
// detection may ask for and the copy into ShifterMapping's array, which must have at least this
// many elements.
constexpr int GearSlots = 9;
// Lowest port accepted as a motion target; the numbers below it are the system port range.
constexpr quint16 MinMotionPort = 1024;

const QString Success = QStringLiteral("success");
const QString SteeringLeft = QStringLiteral("steeringLeft");
const QString SteeringCenter = QStringLiteral("steeringCenter");
const QString SteeringRight = QStringLiteral("steeringRight");
const QString GearIndex = QStringLiteral("gearIndex");
const QString DeviceName = QStringLiteral("deviceName");
const QString ButtonIndex = QStringLiteral("buttonIndex");
const QString WheelBaseNotConnected = QStringLiteral("Wheel base is not connected");
const QString PedalsNotConnected = QStringLiteral("Pedals are not connected");

// Shifter places: 0 neutral, 1 reverse, 2..8 gears 1..7. Anything else (the -1 of a shifter
// that went away) has no name.
QString gearName(int gearIndex)
{
    if (gearIndex == 0)
        return QStringLiteral("Neutral");
    if (gearIndex == 1)
        return QStringLiteral("Reverse");
    // Index 2 becomes "Gear 1" and index 8 becomes "Gear 7"; index 9 equals GearSlots and falls
    // through to the empty name.
    if (gearIndex >= 2 && gearIndex < GearSlots)
        return QStringLiteral("Gear %1").arg(gearIndex - 1);
    return QString();
}

// Takes the reply by value and returns the changed copy, so a freshly built reply can be extended
// within one return statement. The key lands at the top level of the reply, beside its standard
// fields.
QJsonObject withKey(QJsonObject reply, const QString &key, const QJsonValue &value)
{
    reply.insert(key, value);
    return reply;
}

} // namespace

WsAxisHandler::WsAxisHandler(RigvaneController *controller, QObject *parent)
    : WsRoutedHandler(controller, parent, QStringLiteral("Unhandled event in axis handler"),
                      QStringLiteral("The controller is not available"))
    , m_levelTimer(new QTimer(this))
    , m_testStopTimer(new QTimer(this))
{
    m_levelTimer->setObjectName(QStringLiteral("levelTimer"));
    m_levelTimer->setInterval(LevelIntervalMs);
    m_testStopTimer->setObjectName(QStringLiteral("testStopTimer"));
    m_testStopTimer->setInterval(TestForceMs);
    m_testStopTimer->setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the test force lasts its full time.
    m_testStopTimer->setTimerType(Qt::PreciseTimer);
    // Without a controller the handler can still be constructed, but nothing is connected and the
    // level timer stays stopped, so no signal or tick starts a push.
    if (!controller)
        return;

    // The detectors, the force feedback object and the wheel base device are used unchecked from
    // here on, so the controller must have created them before it is passed in. Each connection
    // names this handler as receiver or context, so Qt drops it when either end is destroyed.
    connect(controller->shifterDetector(), &ShifterDetector::started, this,
            &WsAxisHandler::onShifterDetectionStarted);
    connect(controller, &RigvaneController::shifterDetectionResult, this,
            &WsAxisHandler::onShifterDetectionResult);
    connect(controller, &RigvaneController::shifterMappingChanged, this,
            &WsAxisHandler::onShifterMappingChanged);
    connect(controller, &RigvaneController::reverseModeChanged, this, &WsAxisHandler::onReverseModeChanged);
    connect(controller->buttonDetector(), &ButtonDetector::started, this,
            &WsAxisHandler::onButtonDetectionStarted);
    connect(controller->buttonDetector(), &ButtonDetector::finished, this,
            &WsAxisHandler::onButtonDetectionResult);
    connect(controller->wheelForceFeedback(), &WheelForceFeedback::ffbLevelReceived, this, &WsAxisHandler::onFfbLevel);
    connect(m_levelTimer, &QTimer::timeout, this, &WsAxisHandler::pushFfbLevel);
    // Runs from construction on, with or without subscribers; pushFfbLevel decides at each tick
    // whether there is something to send and somebody to hear it.
    m_levelTimer->start();
    // The text is made from the state the signal carries, not read back from the force feedback
    // object, so each push describes the change that caused it.
    connect(controller->wheelForceFeedback(), &WheelForceFeedback::receiverFfbStateChanged, this, [this](ReceiverFfbState state) {
        Q_EMIT pushEvent(QStringLiteral("event_receiver_ffb"),
                         QJsonObject {{QStringLiteral("state"), ReceiverFfbDetector::stateText(state)}});
    });
    // The slot takes no arguments, so what these two signals carry is dropped and a full snapshot
    // is built when the push goes out. Plugging or unplugging the wheel base counts as a change
    // too, because it can alter what the snapshot says about capability.
    connect(controller->wheelForceFeedback(), &WheelForceFeedback::wheelFfbEnabledChanged, this, &WsAxisHandler::pushWheelFfb);
    connect(controller->wheelBaseDevice(), &InputDevice::connectedChanged, this, &WsAxisHandler::pushWheelFfb);
    // The motion sender is optional. Where it is absent this push is not connected, and the motion
    // requests check for null themselves.
    if (MotionTelemetrySender *motion = controller->motionTelemetrySender())
        connect(motion, &MotionTelemetrySender::enabledChanged, this, &WsAxisHandler::pushMotionOutput);
    connect(m_testStopTimer, &QTimer::timeout, this, &WsAxisHandler::stopTestForce);
}

const WsRouteTable<WsAxisHandler> &WsAxisHandler::routes()
{
    // Built on the first call and shared by all instances, which works because it holds pointers
    // to member functions and no object. A new request needs its name here as well as a method
    // with the same signature.
    static const WsRouteTable<WsAxisHandler> table {
        {QStringLiteral("get_axis_settings"), &WsAxisHandler::getAxisSettings},
        {QStringLiteral("set_axis_settings"), &WsAxisHandler::setAxisSettings},
        {QStringLiteral("set_steering_trim_live"), &WsAxisHandler::setSteeringTrimLive},
        {QStringLiteral("apply_steering_trim"), &WsAxisHandler::applySteeringTrim},
        {QStringLiteral("revert_steering_trim"), &WsAxisHandler::revertSteeringTrim},
        {QStringLiteral("get_wheel_ffb"), &WsAxisHandler::getWheelFfb},
        {QStringLiteral("set_wheel_ffb"), &WsAxisHandler::setWheelFfb},
        {QStringLiteral("check_wheel_ffb"), &WsAxisHandler::checkWheelFfb},
        {QStringLiteral("action_test_wheel_ffb"), &WsAxisHandler::testWheelFfb},
        {QStringLiteral("get_motion_output"), &WsAxisHandler::getMotionOutput},
        {QStringLiteral("set_motion_output"), &WsAxisHandler::setMotionOutput},
        {QStringLiteral("get_esc_mode"), &WsAxisHandler::getEscMode},
        {QStringLiteral("set_esc_mode"), &WsAxisHandler::setEscMode},
        {QStringLiteral("get_esc_modes"), &WsAxisHandler::escModes},
        {QStringLiteral("get_wheelbase_axis_mapping"), &WsAxisHandler::getWheelBaseAxisMapping},
        {QStringLiteral("set_wheelbase_axis_mapping"), &WsAxisHandler::setWheelBaseAxisMapping},
        {QStringLiteral("get_pedals_axis_mapping"), &WsAxisHandler::getPedalsAxisMapping},
        {QStringLiteral("set_pedals_axis_mapping"), &WsAxisHandler::setPedalsAxisMapping},
        {QStringLiteral("get_available_presets"), &WsAxisHandler::availablePresets},
        {QStringLiteral("get_shifter_mapping"), &WsAxisHandler::getShifterMapping},
        {QStringLiteral("set_shifter_mapping"), &WsAxisHandler::setShifterMapping},
        {QStringLiteral("start_shifter_detection"), &WsAxisHandler::startShifterDetection},
        {QStringLiteral("cancel_shifter_detection"), &WsAxisHandler::cancelShifterDetection},
        {QStringLiteral("start_button_detection"), &WsAxisHandler::startButtonDetection},
        {QStringLiteral("stop_button_detection"), &WsAxisHandler::stopButtonDetection},
    };
    return table;
}

QJsonObject WsAxisHandler::getAxisSettings(const QString &event, const QJsonObject &)
{
    return WsMessage::getter(event, settingsJson());
}

// Makes the live trim permanent. The settings are copied first, so the controller is not handed a
// reference to the very object it is about to replace. Clearing the flag makes the next live trim
// note fresh end points: with a centre of 1500 trimmed to 1520 and applied, a later revert goes
// back to 1520, not 1500.
QJsonObject WsAxisHandler::applySteeringTrim(const QString &event, const QJsonObject &)
{
    RigvaneController *c = controller();
    // The working settings hold the trimmed end points: saving them keeps the trim.
    c->setAxisSettings(AxisSettings(c->axisSettings()));
    m_trimLive = false;
    return WsMessage::action(event, true);
}

QJsonObject WsAxisHandler::getWheelFfb(const QString &event, const QJsonObject &)
{
    return WsMessage::getter(event, wheelFfbJson());
}

QJsonObject WsAxisHandler::checkWheelFfb(const QString &event, const QJsonObject &)
{
    return WsMessage::getter(event, wheelFfbCheckJson());
}

QJsonObject WsAxisHandler::getMotionOutput(const QString &event, const QJsonObject &)
{
    return WsMessage::getter(event, motionOutputJson());
}

QJsonObject WsAxisHandler::getEscMode(const QString &event, const QJsonObject &)
{
    return WsMessage::getter(event, escModeJson());
}

// The mapping is read from the device, so it is available only while the wheel base is connected.
// A getter reports the missing device as an error reply, whereas the matching setter answers with
// an action marked as failed.
QJsonObject WsAxisHandler::getWheelBaseAxisMapping(const QString &event, const QJsonObject &)
{
    RigvaneController *c = controller();
    if (!c->wheelBaseDevice()->isConnected())
        return WsMessage::error(WheelBaseNotConnected, event);
    return WsMessage::getter(event, wsaxisjson::axisMappingToJson(c->wheelBaseDevice()->axisMapping()));
}

QJsonObject WsAxisHandler::setWheelBaseAxisMapping(const QString &event, const QJsonObject &data)
{
    RigvaneController *c = controller();
    if (!c->wheelBaseDevice()->isConnected())
        return WsMessage::action(event, false, WheelBaseNotConnected);
    // The mapping is built from the request alone. The current one is not passed in, so a client
    // that wants to change one axis has to send the others along with it.
    c->setWheelBaseAxisMapping(wsaxisjson::axisMappingFromJson(data));
    return WsMessage::action(event, true);
}

// Checks the pedals on their own: a connected wheel base does not help here, and pedals can be
// queried without one.
QJsonObject WsAxisHandler::getPedalsAxisMapping(const QString &event, const QJsonObject &)
{
    RigvaneController *c = controller();
    if (!c->pedalsDevice()->isConnected())
        return WsMessage::error(PedalsNotConnected, event);
    return WsMessage::getter(event, wsaxisjson::axisMappingToJson(c->pedalsDevice()->axisMapping()));
}

QJsonObject WsAxisHandler::setPedalsAxisMapping(const QString &event, const QJsonObject &data)
{
    RigvaneController *c = controller();
    if (!c->pedalsDevice()->isConnected())
        return WsMessage::action(event, false, PedalsNotConnected);
    // As with the wheel base, the request is the sole source of the new mapping, and the change
    // goes through the controller instead of straight to the device.
    c->setPedalsAxisMapping(wsaxisjson::axisMappingFromJson(data));
    return WsMessage::action(event, true);
}

QJsonObject WsAxisHandler::getShifterMapping(const QString &event, const QJsonObject &)
{
    RigvaneController *c = controller();
    return WsMessage::getter(event, c->shifterMapping().toJson());
}

// Replies with success whether or not a detection was running, so a client may cancel without
// knowing the current state. The same holds for stopping a button detection.
QJsonObject WsAxisHandler::cancelShifterDetection(const QString &event, const QJsonObject &)
{
    RigvaneController *c = controller();
    c->cancelShifterDetection();
    return WsMessage::action(event, true);
}

QJsonObject WsAxisHandler::stopButtonDetection(const QString &event, const QJsonObject &)
{
    RigvaneController *c = controller();
    c->cancelButtonDetection();
    return WsMessage::action(event, true);
}

// ---- Drive settings, steering trim and ESC mode -------------------------------------------------

QJsonObject WsAxisHandler::settingsJson() const
{
    QJsonObject object = wsaxisjson::settingsToJson(controller()->axisSettings());
    // Reverse mode is live driving state and not part of AxisSettings, so it is added after the
    // conversion.
    object.insert(QStringLiteral("reverseModeActive"), controller()->isReverseModeActive());
    return object;
}

QJsonObject WsAxisHandler::setAxisSettings(const QString &event, const QJsonObject &data)
{
    // Starts from a copy of the current settings and lays the request over it, then hands over the
    // result in one call, so the controller does not see a half-changed set.
    AxisSettings settings = controller()->axisSettings();
    wsaxisjson::settingsFromJson(data, &settings);
    controller()->setAxisSettings(settings);
    return WsMessage::action(event, true);
}

// Moves the steering end points while the user is still trying them out. Suppose the centre is
// 1500 and requests for 1510 and 1520 follow: the first notes 1500, the second notes nothing, and
// a revert returns to 1500.
QJsonObject WsAxisHandler::setSteeringTrimLive(const QString &event, const QJsonObject &data)
{
    const AxisSettings &current = controller()->axisSettings();
    // Must run before the end points change, and just once per trim. Noting them again on a later
    // request would store values that are already trimmed, and the original ones would be lost.
    if (!m_trimLive) {
        m_savedSteeringLeft = current.steeringLeft;
        m_savedSteeringCenter = current.steeringCenter;
        m_savedSteeringRight = current.steeringRight;
        m_trimLive = true;
    }
    // A key that is left out keeps the present end point, so a client may move one side alone. The
    // fallback of 0 is passed only for a key that is there, which is not the same as leaving it
    // out.
    auto endpoint = [&data](const QString &key, int now) {
        return data.contains(key) ? WsMessage::readInt(data, key, 0) : now;
    };
    // All three values are worked out before the call begins, so it does not matter that "current"
    // refers to settings the call goes on to change.
    controller()->setSteeringEndpoints(endpoint(SteeringLeft, current.steeringLeft),
                                       endpoint(SteeringCenter, current.steeringCenter),
                                       endpoint(SteeringRight, current.steeringRight));
    return WsMessage::action(event, true);
}

QJsonObject WsAxisHandler::revertSteeringTrim(const QString &event, const QJsonObject &)
{
    // Only the working copy changes: the profile still holds the saved end points.
    if (m_trimLive) {
        controller()->setSteeringEndpoints(m_savedSteeringLeft, m_savedSteeringCenter, m_savedSteeringRight);
        m_trimLive = false;
    }
    // The noted end points are sent back even when no trim was live, so the reply has the same
    // shape in both cases. A second revert in a row changes nothing and repeats the same three
    // values.
    return WsMessage::action(event, true, QString(),
                             QJsonObject {{SteeringLeft, m_savedSteeringLeft},
                                          {SteeringCenter, m_savedSteeringCenter},
                                          {SteeringRight, m_savedSteeringRight}});
}

QJsonObject WsAxisHandler::escModeJson() const
{
    const AxisSettings &s = controller()->axisSettings();
    // The mode is told as text, so clients do not depend on the stored numbers. The end points and
    // the preset are included in standard mode too.
    return QJsonObject {
        {QStringLiteral("mode"), s.escMode == CustomEscMode ? QStringLiteral("custom") : QStringLiteral("standard")},
        {QStringLiteral("neutral"), s.escNeutral},
        {QStringLiteral("fullForward"), s.escFullForward},
        {QStringLiteral("fullReverse"), s.escFullReverse},
        {QStringLiteral("presetId"), s.escPresetId}};
}

QJsonObject WsAxisHandler::setEscMode(const QString &event, const QJsonObject &data)
{
    // Works on a copy and stores it once at the end, so mode, end points and preset take effect
    // together. Keys left out keep their values, and the end points are accepted in either mode.
    AxisSettings s = controller()->axisSettings();
    if (data.contains(QStringLiteral("mode")))
        s.escMode = WsMessage::readText(data, QStringLiteral("mode")) == QLatin1String("custom") ? CustomEscMode : 0;
    auto take = [&data](const char *key, int *field) {
        const QString k = QLatin1String(key);
        if (data.contains(k))
            *field = WsMessage::readInt(data, k, 0);
    };
    take("neutral", &s.escNeutral);
    take("fullForward", &s.escFullForward);
    take("fullReverse", &s.escFullReverse);
    if (data.contains(QStringLiteral("presetId")))
        s.escPresetId = WsMessage::readText(data, QStringLiteral("presetId"));
    controller()->setAxisSettings(s);
    return WsMessage::action(event, true);
}

QJsonObject WsAxisHandler::escModes(const QString &event, const QJsonObject &)
{
    // The ids are the same words that the mode getter and setter use and must stay untranslated;
    // the labels are for display and follow the application's language.
    const QJsonArray modes {
        QJsonObject {{QStringLiteral("id"), QStringLiteral("standard")},
                     {QStringLiteral("label"), tr("Traxxas/Tamiya/Arma Standard")}},
        QJsonObject {{QStringLiteral("id"), QStringLiteral("custom")}, {QStringLiteral("label"), tr("Custom")}}};
    return WsMessage::getter(event, QJsonObject {{QStringLiteral("modes"), modes}});
}

void WsAxisHandler::onReverseModeChanged(bool active)
{
    // The signal does not say what switched reverse, so the source is derived from the gear at the
    // time of the push: -1 gives "shifter", any other gear gives "button".
    const QString source = controller()->gear() == -1 ? QStringLiteral("shifter") : QStringLiteral("button");
    Q_EMIT pushEvent(QStringLiteral("reverse_mode_changed"),
                     QJsonObject {{QStringLiteral("active"), active}, {QStringLiteral("source"), source}});
}

// ---- Force feedback -----------------------------------------------------------------------------

QJsonObject WsAxisHandler::wheelFfbJson() const
{
    // One snapshot serves the getter, the reply to a change and the push, so a key added here
    // appears in all three. The values come from the live objects, so a client sees what is in
    // force, not what it asked for.
    RigvaneController *c = controller();
    const WheelForceFeedback *ffb = c->wheelForceFeedback();
    const WheelFfbSettings &live = ffb->settings();
    return QJsonObject {{QStringLiteral("capable"), c->wheelBaseHasForceFeedback()},
                        {QStringLiteral("enabled"), c->wheelForceFeedback()->isWheelFfbEnabled()},
                        {QStringLiteral("strength"), double(live.strength)},
                        {QStringLiteral("centering"), double(live.centering)},
                        {QStringLiteral("nativeCentering"), double(live.nativeCentering)},
                        {QStringLiteral("damping"), double(live.damping)},
                        {QStringLiteral("minForce"), double(live.minForce)},
                        {QStringLiteral("reverse"), c->wheelForceFeedback()->isReversed()},
                        {QStringLiteral("fades"), int(ffb->fadeCount())},
                        {QStringLiteral("lastFade"), ffb->fadeText()},
                        {QStringLiteral("link"), WheelForceFeedback::freshnessText(c->wheelForceFeedback()->freshness())},
                        {QStringLiteral("lates"), int(ffb->shortGapCount())},
                        {QStringLiteral("autoEngage"), live.autoEngage},
                        {QStringLiteral("feel"), live.feel.toJson()},
                        {QStringLiteral("receiver"), ReceiverFfbDetector::stateText(c->wheelForceFeedback()->receiverFfbState())}};
}

QJsonObject WsAxisHandler::wheelFfbCheckJson() const
{
    // Taken once, so all flags in the reply describe the same moment. A wheel with force feedback
    // that is not full is reported as partial; one without force feedback is not partial, whatever
    // else is missing.
    const FfbStatus status = controller()->wheelBaseDevice()->ffbStatus();
    const bool full = status.isFull();
    QJsonObject object {
        {QStringLiteral("enumerated"), status.deviceOpen},
        {QStringLiteral("ffbCapable"), status.hasForceFeedback},
        {QStringLiteral("exclusive"), status.exclusive},
        // Where the input layer never grabs a wheel, other programs share it.
        {QStringLiteral("shared"), !status.exclusiveSupported},
        {QStringLiteral("hasFfbAxis"), status.hasFfbAxes},
        {QStringLiteral("constantForce"), status.effectReady},
        {QStringLiteral("full"), full},
        {QStringLiteral("partial"), status.hasForceFeedback && !full},
        {QStringLiteral("receiver"), ReceiverFfbDetector::stateText(controller()->wheelForceFeedback()->receiverFfbState())}};
    if (!status.effectReady) {
        // Eight hexadecimal digits padded with zeros: an error value of 5 becomes "0x00000005".
        // The cast to unsigned keeps a negative code from being printed with a minus sign, so -1
        // becomes "0xffffffff". Both error keys are left out once the effect is ready.
        object.insert(QStringLiteral("errorCode"),
                      QStringLiteral("0x%1").arg(quint32(status.lastError), 8, 16, QLatin1Char('0')));
        if (!status.lastErrorText.isEmpty())
            object.insert(QStringLiteral("diag"), status.lastErrorText);
    }
    return object;
}

QJsonObject WsAxisHandler::setWheelFfb(const QString &event, const QJsonObject &data)
{
    RigvaneController *c = controller();
    // Only keys present in the request are applied, one setter at a time. A client can therefore
    // move a single value without knowing the others, and an empty request changes nothing and
    // just returns the current state.
    auto has = [&data](const char *key) { return data.contains(QLatin1String(key)); };
    auto number = [&data](const char *key) { return wsaxisjson::readFloat(data, QLatin1String(key)); };
    auto flag = [&data](const char *key) { return WsMessage::readBool(data, QLatin1String(key), false); };
    if (has("strength"))
        c->wheelForceFeedback()->setStrength(number("strength"));
    if (has("centering"))
        c->wheelForceFeedback()->setCentering(number("centering"));
    if (has("nativeCentering"))
        c->wheelForceFeedback()->setNativeCentering(number("nativeCentering"));
    if (has("damping"))
        c->wheelForceFeedback()->setDamping(number("damping"));
    if (has("minForce"))
        c->wheelForceFeedback()->setMinForce(number("minForce"));
    if (has("reverse"))
        c->wheelForceFeedback()->setReverse(flag("reverse"));
    if (has("autoEngage"))
        c->wheelForceFeedback()->setAutoEngage(flag("autoEngage"));
    if (has("feel")) {
        // The present feel is copied and given to the parser as its base before setFeel replaces
        // it, so the request may hold only part of the feel.
        const FfbFeel current = c->wheelForceFeedback()->settings().feel;
        c->wheelForceFeedback()->setFeel(FfbFeel::fromJson(WsMessage::readObject(data, QStringLiteral("feel")), current));
    }
    // A take-over that fails (no wheel with force feedback) shows only in the reply's data.
    if (has("enabled")) {
        // Handled after all other keys, so a request that both tunes and enables takes over the
        // wheel with the new strengths already set.
        if (flag("enabled"))
            c->wheelForceFeedback()->enableWheelFfb();
        else
            c->wheelForceFeedback()->disableWheelFfb();
    }
    return WsMessage::action(event, true, QString(), wheelFfbJson());
}

QJsonObject WsAxisHandler::testWheelFfb(const QString &event, const QJsonObject &data)
{
    const float level = wsaxisjson::readFloat(data, QStringLiteral("level"));
    // Checked before any force is sent, so without a capable wheel neither the force nor the stop
    // timer is touched.
    if (!controller()->wheelBaseHasForceFeedback())
        return WsMessage::action(event, false, QStringLiteral("No FFB-capable wheel connected"));
    controller()->wheelForceFeedback()->testForce(level);
    // The force lasts a moment after the last non-zero request, so a lost client never
    // leaves the wheel pulling.
    if (level != 0.0f)
        m_testStopTimer->start();
    else
        m_testStopTimer->stop();
    return WsMessage::action(event, true);
}

void WsAxisHandler::stopTestForce()
{
    // Sends a zero level through the same call as the test itself, so a timeout ends the force
    // just as a client's own zero request would.
    if (controller())
        controller()->wheelForceFeedback()->testForce(0.0f);
}

// Just remembers the newest level, so levels may arrive far faster than clients are told. If 0.2,
// 0.5 and 0.3 come between two ticks, one push goes out with 0.3.
void WsAxisHandler::onFfbLevel(float level)
{
    m_lastFfbLevel = level;
    m_ffbLevelPending = true;
}

void WsAxisHandler::pushFfbLevel()
{
    if (!controller())
        return;
    // The link text can change with no new level arriving, for instance when levels stop coming,
    // so it is read at each tick and a change in it alone is enough for a push. That push repeats
    // the last level.
    const QString link = WheelForceFeedback::freshnessText(controller()->wheelForceFeedback()->freshness());
    if (!m_ffbLevelPending && link == m_lastLinkText)
        return;
    // The change is taken at this tick whether or not anyone listens: a client that
    // subscribes later hears the next change, not an old level.
    m_ffbLevelPending = false;
    m_lastLinkText = link;
    // Asked before the JSON is built, so a tick that nobody listens to costs little.
    if (!isHeard(QStringLiteral("event_wheel_ffb_level")))
        return;
    Q_EMIT pushEvent(QStringLiteral("event_wheel_ffb_level"),
                     QJsonObject {{QStringLiteral("level"), double(m_lastFfbLevel)}, {QStringLiteral("link"), link}});
}

void WsAxisHandler::pushWheelFfb()
{
    // Sends the whole state instead of the changed field, so a client that missed an earlier push
    // is up to date again after the next one.
    Q_EMIT pushEvent(QStringLiteral("event_wheel_ffb"), wheelFfbJson());
}

// ---- Motion output ------------------------------------------------------------------------------

QJsonObject WsAxisHandler::motionOutputJson() const
{
    const MotionTelemetrySender *motion = controller()->motionTelemetrySender();
    // Clients must look at "available" first: without a sender it is the only key in the object.
    if (!motion)
        return QJsonObject {{QStringLiteral("available"), false}};
    return QJsonObject {{QStringLiteral("available"), true},
                        {QStringLiteral("enabled"), motion->isEnabled()},
                        {QStringLiteral("host"), motion->host()},
                        {QStringLiteral("port"), int(motion->port())},
                        {QStringLiteral("packetsSent"), double(motion->packetsSent())},
                        {QStringLiteral("telemetryAgeMs"), double(motion->telemetryAgeMs())}};
}

QJsonObject WsAxisHandler::setMotionOutput(const QString &event, const QJsonObject &data)
{
    MotionTelemetrySender *motion = controller()->motionTelemetrySender();
    if (!motion)
        return WsMessage::action(event, false, QStringLiteral("Motion rig output isn't available"));

    const QString hostKey = QStringLiteral("host");
    const QString portKey = QStringLiteral("port");
    // The target is touched only when the host or the port is named, so a request that just
    // switches the output on or off leaves it alone.
    if (data.contains(hostKey) || data.contains(portKey)) {
        // A host that is missing or not a string falls back to the current one, so the port can be
        // changed by itself. An empty or blank string is different: it is trimmed to nothing and
        // selects this PC's loopback address below.
        const QString host = (data.value(hostKey).isString() ? data.value(hostKey).toString() : motion->host()).trimmed();
        const int port = WsMessage::readInt(data, portKey, motion->port());
        // A bad port refuses the whole request, so an "enabled" beside it is not applied.
        if (port < MinMotionPort || port > 65535)
            return WsMessage::action(event, false, QStringLiteral("Port must be 1024 to 65535"));
        motion->setTarget(host.isEmpty() ? QStringLiteral("127.0.0.1") : host, quint16(port));
    }
    const QString enabledKey = QStringLiteral("enabled");
    // Comes after the target is set, so a request that carries both switches the output on with
    // the new destination in place.
    if (data.contains(enabledKey))
        motion->setEnabled(WsMessage::readBool(data, enabledKey, false));
    return WsMessage::action(event, true, QString(), motionOutputJson());
}

void WsAxisHandler::pushMotionOutput()
{
    Q_EMIT pushEvent(QStringLiteral("event_motion_output"), motionOutputJson());
}

// ---- Mappings and detection ---------------------------------------------------------------------

QJsonObject WsAxisHandler::availablePresets(const QString &event, const QJsonObject &)
{
    QJsonArray presets;
    for (const QString &name : wheelPresetNames()) {
        // A name that yields no preset is skipped, so the array can be shorter than the list of
        // names and has no empty entries.
        if (const std::optional<AxisMapping> preset = wheelPreset(name))
            presets.append(wsaxisjson::axisMappingToJson(*preset));
    }
    return WsMessage::getter(event, QJsonObject {{QStringLiteral("presets"), presets}});
}

QJsonObject WsAxisHandler::setShifterMapping(const QString &event, const QJsonObject &data)
{
    if (!data.contains(ButtonIndex))
        return WsMessage::action(event, false, QStringLiteral("Missing 'buttonIndex' array"));
    // Begins from the defaults and not from the mapping in use, so slots beyond the end of a short
    // array return to their default buttons. Sending [9, 10] maps neutral to 9 and reverse to 10
    // and puts gears 1 to 7 back on 0 to 6.
    ShifterMapping mapping; // neutral unmapped, reverse on button 7, gears 1..7 on 0..6
    const QJsonArray buttons = WsMessage::readArray(data, ButtonIndex);
    // Stops at whichever ends first, the nine slots or the array, so surplus entries are ignored
    // and the fixed array is not overrun. An entry's fallback is -1, meaning unmapped.
    for (int i = 0; i < GearSlots && i < buttons.size(); ++i)
        mapping.buttonIndex[std::size_t(i)] = jsonread::toInt(buttons.at(i), -1);
    controller()->setShifterMapping(mapping);
    return WsMessage::action(event, true);
}

QJsonObject WsAxisHandler::startShifterDetection(const QString &event, const QJsonObject &data)
{
    if (!data.contains(GearIndex))
        return WsMessage::action(event, false,
                                 QStringLiteral("Missing 'gearIndex' (0=neutral, 1=reverse, 2-8=gears 1-7)"));
    // The fallback of -1 lies outside the valid range, so a value that cannot be read is refused
    // by the next check and not taken for neutral, which is 0.
    const int gear = WsMessage::readInt(data, GearIndex, -1);
    if (gear < 0 || gear >= GearSlots)
        return WsMessage::action(event, false, QStringLiteral("Invalid gearIndex: must be 0-8"));
    controller()->startShifterDetection(gear);
    // Echoes the gear so the client can match the reply to its request. Success here means that
    // detection was asked for; the button found arrives later in the shifter_detection_result
    // push.
    return withKey(WsMessage::action(event, true), GearIndex, gear);
}

QJsonObject WsAxisHandler::startButtonDetection(const QString &event, const QJsonObject &data)
{
    if (!data.contains(DeviceName))
        return WsMessage::action(event, false,
                                 QStringLiteral("Missing 'deviceName' (e.g. 'wheelbase', 'pedals', 'shifter')"));
    const QString name = WsMessage::readText(data, DeviceName);
    static const QStringList devices {QStringLiteral("wheelbase"), QStringLiteral("pedals"),
                                      QStringLiteral("shifter")};
    // Compared exactly, including case, and before the controller is called, so an unknown device
    // starts no detection. The outcome comes later through the button_detection_result push.
    if (!devices.contains(name))
        return WsMessage::action(event, false,
                                 QStringLiteral("Invalid deviceName: must be 'wheelbase', 'pedals', or 'shifter'"));
    controller()->startButtonDetection(name);
    return withKey(WsMessage::action(event, true), DeviceName, name);
}

void WsAxisHandler::onShifterDetectionStarted(int gearIndex)
{
    // The name is sent beside the index so clients need no table of their own; it is empty for an
    // index outside 0 to 8.
    Q_EMIT pushEvent(QStringLiteral("shifter_detection_started"),
                     QJsonObject {{GearIndex, gearIndex}, {QStringLiteral("gearName"), gearName(gearIndex)}});
}

void WsAxisHandler::onShifterDetectionResult(int gearIndex, int buttonIndex, bool success)
{
    Q_EMIT pushEvent(QStringLiteral("shifter_detection_result"),
                     QJsonObject {{GearIndex, gearIndex},
                                  {QStringLiteral("gearName"), gearName(gearIndex)},
                                  {ButtonIndex, buttonIndex},
                                  {Success, success}});
}

void WsAxisHandler::onShifterMappingChanged()
{
    // Reads the mapping back from the controller, so the push has the same form as the getter's
    // data, whichever part of the program made the change.
    Q_EMIT pushEvent(QStringLiteral("shifter_mapping_changed"), controller()->shifterMapping().toJson());
}

void WsAxisHandler::onButtonDetectionStarted(const QString &deviceName)
{
    Q_EMIT pushEvent(QStringLiteral("button_detection_started"), QJsonObject {{DeviceName, deviceName}});
}

void WsAxisHandler::onButtonDetectionResult(int buttonIndex, bool success)
{
    // Carries the button and the outcome but not the device; a client that needs it takes it from
    // the button_detection_started push or from the reply to its own request.
    Q_EMIT pushEvent(QStringLiteral("button_detection_result"),
                     QJsonObject {{ButtonIndex, buttonIndex}, {Success, success}});
}

} // namespace rigvane
