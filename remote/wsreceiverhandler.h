#pragma once

#include "remote/wsroutedhandler.h"

class QTimer;

namespace rigvane {

class ReceiverConfigManager;

// The car receiver's configuration for the phone app: connection and settings state as one
// object, the receiver settings of the active profile, and the receiver tools (resync, console
// command, gyro calibration, mounting detection, radio search, mode). Every reply carries the
// whole object; the manager's changes are pushed once they have been quiet for 50 ms, and the
// receiver's console lines are forwarded as they come.
class WsReceiverHandler : public WsRoutedHandler<WsReceiverHandler>
{
    Q_OBJECT

public:
    static constexpr int PushDelayMs = 50;

    WsReceiverHandler(RigvaneController *controller, QObject *parent);

    static const WsRouteTable<WsReceiverHandler> &routes();

    QJsonObject configJson() const;

public Q_SLOTS:
    void onPushTimer();

private:
    bool isAvailable() const override;
    QJsonObject getConfig(const QString &event, const QJsonObject &data);
    QJsonObject sync(const QString &event, const QJsonObject &data);
    QJsonObject sendCommand(const QString &event, const QJsonObject &data);
    QJsonObject calibrateGyro(const QString &event, const QJsonObject &data);
    QJsonObject detectMounting(const QString &event, const QJsonObject &data);
    QJsonObject searchElrs(const QString &event, const QJsonObject &data);
    QJsonObject setMode(const QString &event, const QJsonObject &data);
    ReceiverConfigManager *manager() const;
    QJsonObject makeReply(const QString &event, bool success, const QString &message = QString()) const;
    QJsonObject setConfig(const QString &event, const QJsonObject &data);

    QTimer *m_pushTimer = nullptr;
};

} // namespace rigvane
