/*
 * Reports the rig's live input to the phone app, both on request and as a push whenever the
 * controller signals inputChanged. The processed state (steering, pedals, gear, channels) comes
 * from the controller through inputStateJson, which the request and the push share, so both carry
 * the same fields. Raw readings come from a single named device through deviceReply, which serves
 * two requests and differs by one flag. Nothing is cached here, and nothing in the settings is
 * changed.
 */
#include "remote/wsinputhandler.h"

#include "core/inputdevice.h"
#include "core/rigvanecontroller.h"
#include "profiles/axissettings.h"
#include "remote/wsmessage.h"

#include <QJsonArray>

namespace rigvane {

WsInputHandler::WsInputHandler(RigvaneController *controller, QObject *parent)
    : WsRoutedHandler(controller, parent, QStringLiteral("Unhandled event in input handler"))
{
    // With no controller the handler simply never pushes, and inputStateJson answers with an empty
    // object.
    if (controller)
        connect(controller, &RigvaneController::inputChanged, this, &WsInputHandler::pushInputChanged);
}

const WsRouteTable<WsInputHandler> &WsInputHandler::routes()
{
    static const WsRouteTable<WsInputHandler> table {
        {QStringLiteral("get_input_state"), &WsInputHandler::getInputState},
        {QStringLiteral("get_raw_input_state"), &WsInputHandler::getRawInputState},
        {QStringLiteral("get_button_states"), &WsInputHandler::getButtonStates},
        {QStringLiteral("get_pit_limiter"), &WsInputHandler::getPitLimiter},
    };
    return table;
}

QJsonObject WsInputHandler::inputStateJson() const
{
    const RigvaneController *c = controller();
    if (!c)
        return QJsonObject();
    const AxisSettings settings = c->axisSettings();
    // The steering angle setting counts only when it lies strictly between 0 and the wheel's
    // rotation; otherwise the full rotation is reported. With a rotation of 900, a setting of 540
    // gives 540, while 0 and 1080 both give 900.
    const int angle = settings.steeringAngleDeg > 0 && settings.steeringAngleDeg < settings.wheelRotationDeg
        ? settings.steeringAngleDeg
        : settings.wheelRotationDeg;
    QJsonArray channels;
    // All 16 channels are sent in order, so a channel's index in the array is its number counted
    // from 0.
    for (int ch = 0; ch < 16; ++ch)
        channels.append(c->channelValue(ch));
    return QJsonObject {{QStringLiteral("steering"), double(c->steering())},
                        {QStringLiteral("steeringDeg"), double(c->wheelAngleDeg())},
                        {QStringLiteral("steeringAngleDeg"), angle},
                        {QStringLiteral("throttle"), double(c->throttle())},
                        {QStringLiteral("brake"), double(c->brake())},
                        {QStringLiteral("clutch"), double(c->clutch())},
                        {QStringLiteral("gear"), c->gear()},
                        {QStringLiteral("pitLimiterActive"), c->isPitLimiterActive()},
                        {QStringLiteral("channels"), channels}};
}

void WsInputHandler::pushInputChanged()
{
    // Every 16 ms: nothing is gathered for nobody.
    if (!isHeard(QStringLiteral("event_input_changed")))
        return;
    Q_EMIT pushEvent(QStringLiteral("event_input_changed"), inputStateJson());
}

QJsonObject WsInputHandler::deviceReply(const QString &event, const QJsonObject &data, bool withAxes)
{
    // Only the three listed words pass, so the name echoed later in the reply or in the "not
    // connected" message is always one of them.
    const QString name = WsMessage::readText(data, QStringLiteral("device"));
    InputDevice *device = nullptr;
    if (name == QLatin1String("wheelbase"))
        device = controller()->wheelBaseDevice();
    else if (name == QLatin1String("pedals"))
        device = controller()->pedalsDevice();
    else if (name == QLatin1String("shifter"))
        device = controller()->shifterDevice();
    else
        return WsMessage::error(QStringLiteral("Invalid 'device' parameter. Must be 'wheelbase', 'pedals', or 'shifter'."), event);
    // This has to precede poll() and the raw reads below, which use the pointer without another
    // test.
    if (!device || !device->isConnected())
        return WsMessage::error(name + QStringLiteral(" is not connected"), event);

    // The button request reads the device now; the raw request shows the monitor's last poll.
    if (!withAxes)
        device->poll();
    QJsonArray buttons;
    // The count comes from the device's own description, so it is bounded on both sides: a
    // negative count gives an empty list and a large one stops at MaxButtons.
    const int buttonCount = qBound(0, device->info().buttons, MaxButtons);
    for (int i = 0; i < buttonCount; ++i)
        buttons.append(device->rawButton(i));
    QJsonObject reply {{QStringLiteral("device"), name}, {QStringLiteral("buttons"), buttons}};
    if (withAxes) {
        QJsonArray axes;
        // Eight axes are sent whatever the device has, unlike buttons and POVs, whose lists follow
        // the device's counts.
        for (int i = 0; i < 8; ++i)
            axes.append(double(device->rawAxis(i)));
        QJsonArray povs;
        const int povCount = qBound(0, device->info().povs, MaxPovs);
        for (int i = 0; i < povCount; ++i)
            povs.append(device->povAngle(i));
        reply.insert(QStringLiteral("axes"), axes);
        reply.insert(QStringLiteral("povs"), povs);
    }
    return WsMessage::getter(event, reply);
}

QJsonObject WsInputHandler::getInputState(const QString &event, const QJsonObject &)
{
    return WsMessage::getter(event, inputStateJson());
}

QJsonObject WsInputHandler::getRawInputState(const QString &event, const QJsonObject &data)
{
    return deviceReply(event, data, true);
}

QJsonObject WsInputHandler::getButtonStates(const QString &event, const QJsonObject &data)
{
    // Without axes the reply holds only the device name and its buttons, read after a fresh poll,
    // so a press is seen even if the monitor has not come round yet.
    return deviceReply(event, data, false);
}

QJsonObject WsInputHandler::getPitLimiter(const QString &event, const QJsonObject &)
{
    // "active" is the limiter's state right now, taken from the controller, while the other two
    // fields are what the settings say; the limiter can be enabled there without being active.
    const AxisSettings settings = controller()->axisSettings();
    return WsMessage::getter(event, QJsonObject {
        {QStringLiteral("active"), controller()->isPitLimiterActive()},
        {QStringLiteral("enabledInSettings"), settings.pitLimiterEnabled},
        {QStringLiteral("limitValue"), settings.pitLimiterValue}});
}

} // namespace rigvane
