#pragma once

#include "remote/wsroutedhandler.h"

#include <QHash>

namespace rigvane {

// Which hardware the application is connected to, for the phone app: the transmitter and
// receiver ports, the wheel base, pedals and shifter, the lists to choose from, and a push
// whenever one of them goes away.
class WsDeviceHandler : public WsRoutedHandler<WsDeviceHandler>
{
    Q_OBJECT

public:
    WsDeviceHandler(RigvaneController *controller, QObject *parent);

    static const WsRouteTable<WsDeviceHandler> &routes();

private:
    static QJsonObject status(const QString &event, bool connected, const QString &name);
    QJsonObject getSerialPorts(const QString &event, const QJsonObject &data);
    QJsonObject getTransmitterStatus(const QString &event, const QJsonObject &data);
    QJsonObject connectTransmitter(const QString &event, const QJsonObject &data);
    QJsonObject disconnectTransmitter(const QString &event, const QJsonObject &data);
    QJsonObject getReceiverStatus(const QString &event, const QJsonObject &data);
    QJsonObject connectReceiver(const QString &event, const QJsonObject &data);
    QJsonObject disconnectReceiver(const QString &event, const QJsonObject &data);
    QJsonObject getInputDevices(const QString &event, const QJsonObject &data);
    QJsonObject getWheelBaseStatus(const QString &event, const QJsonObject &data);
    QJsonObject connectWheelBase(const QString &event, const QJsonObject &data);
    QJsonObject disconnectWheelBase(const QString &event, const QJsonObject &data);
    QJsonObject getPedalsStatus(const QString &event, const QJsonObject &data);
    QJsonObject connectPedals(const QString &event, const QJsonObject &data);
    QJsonObject disconnectPedals(const QString &event, const QJsonObject &data);
    QJsonObject getShifterStatus(const QString &event, const QJsonObject &data);
    QJsonObject connectShifter(const QString &event, const QJsonObject &data);
    QJsonObject disconnectShifter(const QString &event, const QJsonObject &data);
    QJsonObject autoConnect(const QString &event, const QJsonObject &data);
    QJsonObject getAppMode(const QString &event, const QJsonObject &data);
    QJsonObject connectPort(const QString &event, const QJsonObject &data, bool receiver);
    QJsonObject connectInput(const QString &event, const QJsonObject &data, int which);
    // Only a port the system lists right now may be opened: a name from the network must not
    // reach an arbitrary device node.
    bool isListedPort(const QString &port) const;
    void pushGone(const QString &device, bool connected);

    // What each device last reported: a device that was not connected and reports "not
    // connected" again (a disconnect with nothing open) has not gone anywhere.
    QHash<QString, bool> m_connected;
};

} // namespace rigvane
