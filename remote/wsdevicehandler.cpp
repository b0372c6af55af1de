/*
 * Answers requests about the connected hardware and carries out connects and disconnects, going
 * through the controller and its links and devices. Requests reach a method by event name through
 * routes(). The two serial ports share connectPort() and the three input devices share
 * connectInput(), so checks and failure texts sit in one place for each kind. Separately from
 * requests, the constructor subscribes to the connection signals of all five, and pushGone()
 * compares each report with the last one in m_connected to push only real losses.
 */
#include "remote/wsdevicehandler.h"

#include "core/inputdevice.h"
#include "core/inputdeviceinfo.h"
#include "core/receiverconsolelink.h"
#include "core/rigvanecontroller.h"
#include "core/serialportinfo.h"
#include "core/transmitterlink.h"
#include "receiver/receiverconfigmanager.h"
#include "remote/wsdevicejson.h"
#include "remote/wsmessage.h"

#include <QJsonArray>

namespace rigvane {

namespace {

// Tells connectInput() which device to connect. It is passed as an int because the enum is local
// to this source and the header cannot name it.
enum InputRole { WheelBase, Pedals, Shifter };

} // namespace

WsDeviceHandler::WsDeviceHandler(RigvaneController *controller, QObject *parent)
    : WsRoutedHandler(controller, parent, QStringLiteral("Unhandled event in device handler"))
{
    // There is nothing to watch without a controller, and m_connected then stays empty.
    if (!controller)
        return;
    // Each port or device slot tells of its own connection.
    const auto watch = [this](auto *sender, auto signal, const char *device) {
        // Records the state at construction, so that a device already connected by now is reported
        // when it goes away. Starting from false would swallow that first loss.
        m_connected.insert(QString::fromLatin1(device), sender->isConnected());
        // The lambda keeps only the pointer to the name, which is sound because the callers below
        // pass string literals, and those live as long as the program. A temporary string must not
        // be passed here.
        connect(sender, signal, this, [this, device](bool connected) {
            pushGone(QString::fromLatin1(device), connected);
        });
    };
    // These names are what the client receives in the push, and they are also the keys of
    // m_connected, so each must be unique.
    watch(controller->transmitterLink(), &TransmitterLink::connectedChanged, "transmitter");
    watch(controller->receiverConsoleLink(), &ReceiverConsoleLink::connectedChanged, "receiver");
    watch(controller->wheelBaseDevice(), &InputDevice::connectedChanged, "wheelbase");
    watch(controller->pedalsDevice(), &InputDevice::connectedChanged, "pedals");
    watch(controller->shifterDevice(), &InputDevice::connectedChanged, "shifter");
}

// Pushes on the change from connected to not connected and on nothing else. Reports of true,
// false, false give one push, at the first false. A new connection is stored without a push.
void WsDeviceHandler::pushGone(const QString &device, bool connected)
{
    // The old state has to be read before the insert replaces it. A device with no entry counts as
    // not connected.
    const bool was = m_connected.value(device, false);
    m_connected.insert(device, connected);
    if (was && !connected)
        Q_EMIT pushEvent(QStringLiteral("event_device_disconnected"), QJsonObject {{QStringLiteral("device"), device}});
}

// Built on the first call and then shared by all instances. The entries are member pointers and
// not bound to an object, so one table serves them all.
const WsRouteTable<WsDeviceHandler> &WsDeviceHandler::routes()
{
    static const WsRouteTable<WsDeviceHandler> table {
        {QStringLiteral("get_serial_ports"), &WsDeviceHandler::getSerialPorts},
        {QStringLiteral("get_transmitter_status"), &WsDeviceHandler::getTransmitterStatus},
        {QStringLiteral("action_connect_transmitter"), &WsDeviceHandler::connectTransmitter},
        {QStringLiteral("action_disconnect_transmitter"), &WsDeviceHandler::disconnectTransmitter},
        {QStringLiteral("get_receiver_status"), &WsDeviceHandler::getReceiverStatus},
        {QStringLiteral("action_connect_receiver"), &WsDeviceHandler::connectReceiver},
        {QStringLiteral("action_disconnect_receiver"), &WsDeviceHandler::disconnectReceiver},
        {QStringLiteral("get_input_devices"), &WsDeviceHandler::getInputDevices},
        {QStringLiteral("get_wheelbase_status"), &WsDeviceHandler::getWheelBaseStatus},
        {QStringLiteral("action_connect_wheelbase"), &WsDeviceHandler::connectWheelBase},
        {QStringLiteral("action_disconnect_wheelbase"), &WsDeviceHandler::disconnectWheelBase},
        {QStringLiteral("get_pedals_status"), &WsDeviceHandler::getPedalsStatus},
        {QStringLiteral("action_connect_pedals"), &WsDeviceHandler::connectPedals},
        {QStringLiteral("action_disconnect_pedals"), &WsDeviceHandler::disconnectPedals},
        {QStringLiteral("get_shifter_status"), &WsDeviceHandler::getShifterStatus},
        {QStringLiteral("action_connect_shifter"), &WsDeviceHandler::connectShifter},
        {QStringLiteral("action_disconnect_shifter"), &WsDeviceHandler::disconnectShifter},
        {QStringLiteral("action_auto_connect"), &WsDeviceHandler::autoConnect},
        {QStringLiteral("get_app_mode"), &WsDeviceHandler::getAppMode},
    };
    return table;
}

// Asks for the port list afresh on each call, so a port unplugged since the client fetched its
// list is refused. The name must match exactly, including case.
bool WsDeviceHandler::isListedPort(const QString &port) const
{
    for (const SerialPortInfo &info : controller()->availableSerialPorts()) {
        if (info.portName == port)
            return true;
    }
    return false;
}

// Opens the receiver's port or the transmitter's, as the flag says. Both need a port name and fall
// back to 115200 baud when none is given, but their replies differ: only the transmitter's carries
// isGpioUart.
QJsonObject WsDeviceHandler::connectPort(const QString &event, const QJsonObject &data, bool receiver)
{
    const QString port = WsMessage::readText(data, QStringLiteral("port"));
    if (port.isEmpty())
        return WsMessage::action(event, false, QStringLiteral("Missing 'port' parameter"));
    const int baud = WsMessage::readInt(data, QStringLiteral("baudRate"), 115200);
    RigvaneController *c = controller();
    if (receiver) {
        // The order matters: the && stops at an unlisted name, so open() is never called with it.
        // The client gets the same failure text for an unlisted port and for one that would not
        // open.
        const bool ok = isListedPort(port) && c->receiverConsoleLink()->open(port, baud);
        if (!ok)
            return WsMessage::action(event, false, QStringLiteral("Failed to connect receiver to ") + port);
        // Done only after a successful open, since the resync concerns the receiver just
        // connected. A missing manager is no failure: the connection still counts.
        if (ReceiverConfigManager *manager = c->receiverConfigManager())
            manager->resync();
        return WsMessage::action(event, true);
    }
    const bool ok = isListedPort(port) && c->transmitterLink()->open(port, baud);
    QJsonObject reply = WsMessage::action(event, ok, ok ? QString() : QStringLiteral("Failed to connect to ") + port);
    // Added to the reply whether or not the open succeeded, but not when the port name was
    // missing, as that returns earlier.
    reply.insert(QStringLiteral("isGpioUart"), false);
    return reply;
}

// Connects one of the three input devices by its index and words the failure for that device. The
// caller passes an InputRole as the last argument.
QJsonObject WsDeviceHandler::connectInput(const QString &event, const QJsonObject &data, int which)
{
    // The default of -1 makes a missing index fail the same check as a negative one, so leaving it
    // out can never select device 0. Whether an index of 0 or more can be used is decided by the
    // connect call below.
    const int index = WsMessage::readInt(data, QStringLiteral("deviceIndex"), -1);
    if (index < 0)
        return WsMessage::action(event, false, QStringLiteral("Missing or invalid 'deviceIndex' parameter"));
    RigvaneController *c = controller();
    bool ok = false;
    QString failure;
    switch (which) {
    case WheelBase:
        ok = c->connectWheelBase(index);
        failure = QStringLiteral("Failed to connect wheelbase at index %1");
        break;
    case Pedals:
        ok = c->connectPedals(index);
        failure = QStringLiteral("Failed to connect pedals at index %1");
        break;
    // Stands for Shifter, and any other number would end up here too, so a new role needs its own
    // case above.
    default:
        ok = c->connectShifter(index);
        failure = QStringLiteral("Failed to connect shifter at index %1");
        break;
    }
    // The index is filled in only on failure: pedals at index 3 give "Failed to connect pedals at
    // index 3", while success sends an empty text.
    return WsMessage::action(event, ok, ok ? QString() : failure.arg(index));
}

// Common shape of the wheel base, pedals and shifter replies, so a client can read all three
// alike. The port replies are built separately because they carry a port name as well.
QJsonObject WsDeviceHandler::status(const QString &event, bool connected, const QString &name)
{
    return WsMessage::getter(event, QJsonObject {{QStringLiteral("connected"), connected},
                                                 {QStringLiteral("deviceName"), name}});
}

// Lists the ports present at this moment. Vendor and product ids go out as plain numbers, not as
// hexadecimal text, and an empty list is still a normal reply.
QJsonObject WsDeviceHandler::getSerialPorts(const QString &event, const QJsonObject &)
{
    RigvaneController *c = controller();
    QJsonArray ports;
    for (const SerialPortInfo &info : c->availableSerialPorts()) {
        ports.append(QJsonObject {{QStringLiteral("name"), info.portName},
                                  {QStringLiteral("description"), info.description},
                                  {QStringLiteral("manufacturer"), info.manufacturer},
                                  {QStringLiteral("vendorId"), int(info.vendorId)},
                                  {QStringLiteral("productId"), int(info.productId)},
                                  {QStringLiteral("isGpioUart"), false}});
    }
    return WsMessage::getter(event, QJsonObject {{QStringLiteral("ports"), ports},
                                                 {QStringLiteral("isLinuxGpioMode"), false}});
}

// The device name is a fixed text and is sent even when nothing is connected, so a client must go
// by the connected field.
QJsonObject WsDeviceHandler::getTransmitterStatus(const QString &event, const QJsonObject &)
{
    RigvaneController *c = controller();
    return WsMessage::getter(event, QJsonObject {{QStringLiteral("connected"), c->transmitterLink()->isConnected()},
                                                 {QStringLiteral("portName"), c->transmitterLink()->portName()},
                                                 {QStringLiteral("deviceName"), QStringLiteral("VEQ Transmitter")},
                                                 {QStringLiteral("isGpioUart"), false},
                                                 {QStringLiteral("isLinuxGpioMode"), false}});
}

QJsonObject WsDeviceHandler::connectTransmitter(const QString &event, const QJsonObject &data)
{
    return connectPort(event, data, false);
}

// Reports success without looking at the earlier state, so disconnecting twice is no error for the
// client. The other disconnect actions do the same.
QJsonObject WsDeviceHandler::disconnectTransmitter(const QString &event, const QJsonObject &)
{
    RigvaneController *c = controller();
    c->disconnectTransmitter();
    return WsMessage::action(event, true);
}

QJsonObject WsDeviceHandler::getReceiverStatus(const QString &event, const QJsonObject &)
{
    RigvaneController *c = controller();
    return WsMessage::getter(event, QJsonObject {{QStringLiteral("connected"), c->receiverConsoleLink()->isConnected()},
                                                 {QStringLiteral("portName"), c->receiverConsoleLink()->portName()},
                                                 {QStringLiteral("deviceName"), QStringLiteral("VEQ Receiver")}});
}

QJsonObject WsDeviceHandler::connectReceiver(const QString &event, const QJsonObject &data)
{
    return connectPort(event, data, true);
}

QJsonObject WsDeviceHandler::disconnectReceiver(const QString &event, const QJsonObject &)
{
    RigvaneController *c = controller();
    // Closes the link itself, where the other four disconnects go through a method of the
    // controller.
    c->receiverConsoleLink()->close();
    return WsMessage::action(event, true);
}

// Asks for the full detail, so each entry also tells of buttons, hats and force feedback, which
// helps a user tell similar devices apart.
QJsonObject WsDeviceHandler::getInputDevices(const QString &event, const QJsonObject &)
{
    RigvaneController *c = controller();
    QJsonArray devices;
    for (const InputDeviceInfo &info : c->availableInputDevices()) {
        devices.append(inputDeviceJson(info, DeviceJsonDetail::Capabilities));
    }
    return WsMessage::getter(event, QJsonObject {{QStringLiteral("devices"), devices}});
}

QJsonObject WsDeviceHandler::getWheelBaseStatus(const QString &event, const QJsonObject &)
{
    RigvaneController *c = controller();
    return status(event, c->wheelBaseDevice()->isConnected(), c->wheelBaseDevice()->deviceName());
}

QJsonObject WsDeviceHandler::connectWheelBase(const QString &event, const QJsonObject &data)
{
    return connectInput(event, data, WheelBase);
}

QJsonObject WsDeviceHandler::disconnectWheelBase(const QString &event, const QJsonObject &)
{
    RigvaneController *c = controller();
    c->disconnectWheelBase();
    return WsMessage::action(event, true);
}

QJsonObject WsDeviceHandler::getPedalsStatus(const QString &event, const QJsonObject &)
{
    RigvaneController *c = controller();
    return status(event, c->pedalsDevice()->isConnected(), c->pedalsDevice()->deviceName());
}

QJsonObject WsDeviceHandler::connectPedals(const QString &event, const QJsonObject &data)
{
    return connectInput(event, data, Pedals);
}

QJsonObject WsDeviceHandler::disconnectPedals(const QString &event, const QJsonObject &)
{
    RigvaneController *c = controller();
    c->disconnectPedals();
    return WsMessage::action(event, true);
}

QJsonObject WsDeviceHandler::getShifterStatus(const QString &event, const QJsonObject &)
{
    RigvaneController *c = controller();
    return status(event, c->shifterDevice()->isConnected(), c->shifterDevice()->deviceName());
}

QJsonObject WsDeviceHandler::connectShifter(const QString &event, const QJsonObject &data)
{
    return connectInput(event, data, Shifter);
}

QJsonObject WsDeviceHandler::disconnectShifter(const QString &event, const QJsonObject &)
{
    RigvaneController *c = controller();
    c->disconnectShifter();
    return WsMessage::action(event, true);
}

// Success means only that the attempt was made. The outcome for each device is in the four flags,
// which may all be false, and the receiver is not among them.
QJsonObject WsDeviceHandler::autoConnect(const QString &event, const QJsonObject &)
{
    RigvaneController *c = controller();
    // Must run before the reply is built, because the flags are read from the devices as they
    // stand when this call returns.
    c->reconnectSavedDevices();
    return WsMessage::action(event, true, QString(),
                             QJsonObject {{QStringLiteral("transmitter"), c->transmitterLink()->isConnected()},
                                          {QStringLiteral("wheelbase"), c->wheelBaseDevice()->isConnected()},
                                          {QStringLiteral("pedals"), c->pedalsDevice()->isConnected()},
                                          {QStringLiteral("shifter"), c->shifterDevice()->isConnected()}});
}

// A constant answer: this handler reports the mode "pc" whatever is connected.
QJsonObject WsDeviceHandler::getAppMode(const QString &event, const QJsonObject &)
{
    return WsMessage::getter(event, QJsonObject {{QStringLiteral("mode"), QStringLiteral("pc")}});
}

} // namespace rigvane
