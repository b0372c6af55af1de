#include "remote/wsdevicehandler.h"

#include "core/inputdevice.h"
#include "core/inputdeviceinfo.h"
#include "core/receiverconsolelink.h"
#include "core/rigvanecontroller.h"
#include "core/serialportinfo.h"
#include "core/transmitterlink.h"
#include "receiver/receiverconfigmanager.h"
#include "remote/wsmessage.h"

#include <QJsonArray>

namespace rigvane {

namespace {

enum InputRole { WheelBase, Pedals, Shifter };

} // namespace

WsDeviceHandler::WsDeviceHandler(RigvaneController *controller, QObject *parent)
    : WsHandler(controller, parent)
{
    if (!controller)
        return;
    const auto watch = [this, controller](void (RigvaneController::*signal)(bool), const char *device,
                                          bool connectedNow) {
        m_connected.insert(QString::fromLatin1(device), connectedNow);
        connect(controller, signal, this, [this, device](bool connected) {
            pushGone(QString::fromLatin1(device), connected);
        });
    };
    watch(&RigvaneController::serialConnectedChanged, "transmitter",
          controller->transmitterLink()->isConnected());
    watch(&RigvaneController::receiverConnectedChanged, "receiver",
          controller->receiverConsoleLink()->isConnected());
    watch(&RigvaneController::wheelBaseConnectedChanged, "wheelbase",
          controller->wheelBaseDevice()->isConnected());
    watch(&RigvaneController::pedalsConnectedChanged, "pedals", controller->pedalsDevice()->isConnected());
    watch(&RigvaneController::shifterConnectedChanged, "shifter", controller->shifterDevice()->isConnected());
}

void WsDeviceHandler::pushGone(const QString &device, bool connected)
{
    const bool was = m_connected.value(device, false);
    m_connected.insert(device, connected);
    if (was && !connected)
        Q_EMIT pushEvent(QStringLiteral("event_device_disconnected"), QJsonObject {{QStringLiteral("device"), device}});
}

QStringList WsDeviceHandler::eventNames() const
{
    return {QStringLiteral("get_serial_ports"),         QStringLiteral("get_transmitter_status"),
            QStringLiteral("action_connect_transmitter"), QStringLiteral("action_disconnect_transmitter"),
            QStringLiteral("get_receiver_status"),      QStringLiteral("action_connect_receiver"),
            QStringLiteral("action_disconnect_receiver"), QStringLiteral("get_input_devices"),
            QStringLiteral("get_wheelbase_status"),     QStringLiteral("action_connect_wheelbase"),
            QStringLiteral("action_disconnect_wheelbase"), QStringLiteral("get_pedals_status"),
            QStringLiteral("action_connect_pedals"),    QStringLiteral("action_disconnect_pedals"),
            QStringLiteral("get_shifter_status"),       QStringLiteral("action_connect_shifter"),
            QStringLiteral("action_disconnect_shifter"), QStringLiteral("action_auto_connect"),
            QStringLiteral("get_app_mode")};
}

bool WsDeviceHandler::isListedPort(const QString &port) const
{
    for (const SerialPortInfo &info : controller()->availableSerialPorts()) {
        if (info.portName == port)
            return true;
    }
    return false;
}

QJsonObject WsDeviceHandler::connectPort(const QString &event, const QJsonObject &data, bool receiver)
{
    const QString port = WsMessage::readText(data, QStringLiteral("port"));
    if (port.isEmpty())
        return WsMessage::action(event, false, QStringLiteral("Missing 'port' parameter"));
    const int baud = WsMessage::readInt(data, QStringLiteral("baudRate"), 115200);
    RigvaneController *c = controller();
    if (receiver) {
        const bool ok = isListedPort(port) && c->receiverConsoleLink()->open(port, baud);
        if (!ok)
            return WsMessage::action(event, false, QStringLiteral("Failed to connect receiver to ") + port);
        if (ReceiverConfigManager *manager = c->receiverConfigManager())
            manager->resync();
        return WsMessage::action(event, true);
    }
    const bool ok = isListedPort(port) && c->transmitterLink()->open(port, baud);
    QJsonObject reply = WsMessage::action(event, ok, ok ? QString() : QStringLiteral("Failed to connect to ") + port);
    reply.insert(QStringLiteral("isGpioUart"), false);
    return reply;
}

QJsonObject WsDeviceHandler::connectInput(const QString &event, const QJsonObject &data, int which)
{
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
    default:
        ok = c->connectShifter(index);
        failure = QStringLiteral("Failed to connect shifter at index %1");
        break;
    }
    return WsMessage::action(event, ok, ok ? QString() : failure.arg(index));
}

QJsonObject WsDeviceHandler::handleEvent(const QString &event, const QJsonObject &data)
{
    const int which = int(eventNames().indexOf(event));
    if (which < 0 || !controller())
        return unhandled(event, QStringLiteral("Unhandled event in device handler"));
    RigvaneController *c = controller();
    const auto status = [&](bool connected, const QString &name) {
        return WsMessage::getter(event, QJsonObject {{QStringLiteral("connected"), connected},
                                                     {QStringLiteral("deviceName"), name}});
    };
    switch (which) {
    case 0: {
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
    case 1:
        return WsMessage::getter(event, QJsonObject {{QStringLiteral("connected"), c->transmitterLink()->isConnected()},
                                                     {QStringLiteral("portName"), c->transmitterLink()->portName()},
                                                     {QStringLiteral("deviceName"), QStringLiteral("VEQ Transmitter")},
                                                     {QStringLiteral("isGpioUart"), false},
                                                     {QStringLiteral("isLinuxGpioMode"), false}});
    case 2:
        return connectPort(event, data, false);
    case 3:
        c->disconnectTransmitter();
        return WsMessage::action(event, true);
    case 4:
        return WsMessage::getter(event, QJsonObject {{QStringLiteral("connected"), c->receiverConsoleLink()->isConnected()},
                                                     {QStringLiteral("portName"), c->receiverConsoleLink()->portName()},
                                                     {QStringLiteral("deviceName"), QStringLiteral("VEQ Receiver")}});
    case 5:
        return connectPort(event, data, true);
    case 6:
        c->receiverConsoleLink()->close();
        return WsMessage::action(event, true);
    case 7: {
        QJsonArray devices;
        for (const InputDeviceInfo &info : c->availableInputDevices()) {
            devices.append(QJsonObject {{QStringLiteral("index"), info.index},
                                        {QStringLiteral("name"), info.instanceName},
                                        {QStringLiteral("productName"), info.productName},
                                        {QStringLiteral("numAxes"), info.axes},
                                        {QStringLiteral("numButtons"), info.buttons},
                                        {QStringLiteral("numPovs"), info.povs},
                                        {QStringLiteral("supportsFfb"), info.hasForceFeedback}});
        }
        return WsMessage::getter(event, QJsonObject {{QStringLiteral("devices"), devices}});
    }
    case 8:
        return status(c->wheelBaseDevice()->isConnected(), c->wheelBaseDevice()->deviceName());
    case 9:
        return connectInput(event, data, WheelBase);
    case 10:
        c->disconnectWheelBase();
        return WsMessage::action(event, true);
    case 11:
        return status(c->pedalsDevice()->isConnected(), c->pedalsDevice()->deviceName());
    case 12:
        return connectInput(event, data, Pedals);
    case 13:
        c->disconnectPedals();
        return WsMessage::action(event, true);
    case 14:
        return status(c->shifterDevice()->isConnected(), c->shifterDevice()->deviceName());
    case 15:
        return connectInput(event, data, Shifter);
    case 16:
        c->disconnectShifter();
        return WsMessage::action(event, true);
    case 17:
        c->reconnectSavedDevices();
        return WsMessage::action(event, true, QString(),
                                 QJsonObject {{QStringLiteral("transmitter"), c->transmitterLink()->isConnected()},
                                              {QStringLiteral("wheelbase"), c->wheelBaseDevice()->isConnected()},
                                              {QStringLiteral("pedals"), c->pedalsDevice()->isConnected()},
                                              {QStringLiteral("shifter"), c->shifterDevice()->isConnected()}});
    default:
        return WsMessage::getter(event, QJsonObject {{QStringLiteral("mode"), QStringLiteral("pc")}});
    }
}

} // namespace rigvane
