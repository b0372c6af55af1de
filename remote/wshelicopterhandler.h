#pragma once

#include "remote/wsroutedhandler.h"

namespace rigvane {

// The helicopter side of the rig for the phone app: vehicle type and the switch between car
// and helicopter, the game controllers for joystick, throttle and pedals, the helicopter
// configuration (read, partial update, calibration from the live sticks), a live preview of
// the four outputs, the dual-rate mode, arming, and saving the helicopter profile.
class WsHelicopterHandler : public WsRoutedHandler<WsHelicopterHandler>
{
    Q_OBJECT

public:
    WsHelicopterHandler(RigvaneController *controller, QObject *parent);

    static const WsRouteTable<WsHelicopterHandler> &routes();

    // {"channel": channel + 1, "value", "micros", "percent"}.
    static QJsonObject channelJson(int channel, int value, int percent);

public Q_SLOTS:
    void onHeliJoystickConnected(bool connected);
    void onHeliThrottleConnected(bool connected);
    void onHeliPedalsConnected(bool connected);

private:
    bool isAvailable() const override;
    QJsonObject getVehicleType(const QString &event, const QJsonObject &data);
    QJsonObject selectHelicopter(const QString &event, const QJsonObject &data);
    QJsonObject selectCar(const QString &event, const QJsonObject &data);
    QJsonObject getDevices(const QString &event, const QJsonObject &data);
    QJsonObject disconnectDevice(const QString &event, const QJsonObject &data);
    QJsonObject getConfig(const QString &event, const QJsonObject &data);
    QJsonObject setRateMode(const QString &event, const QJsonObject &data);
    QJsonObject getArmed(const QString &event, const QJsonObject &data);
    QJsonObject setArmed(const QString &event, const QJsonObject &data);
    QJsonObject connectDevice(const QString &event, const QJsonObject &data);
    QJsonObject setConfig(const QString &event, const QJsonObject &data);
    QJsonObject captureCalibration(const QString &event, const QJsonObject &data);
    QJsonObject output(const QString &event, const QJsonObject &data);
    QJsonObject saveProfile(const QString &event, const QJsonObject &data);
    // The live raw value of a function (0..3 in the configuration's axis order).
    float rawValue(int function) const;
    void pushDevice(const QString &role, bool connected);
};

} // namespace rigvane
