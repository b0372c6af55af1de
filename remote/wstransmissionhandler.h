/*
 * Declares the object that answers the phone app's transmission and ELRS requests. The private
 * members that take an event name and a JSON object share one signature, so a single static table
 * type can describe them all, and the base gets this class as its template argument to work with
 * that type. Each of them hands its answer back as a JSON object. The timer and the two progress
 * counters are the state this class keeps between requests.
 */
#pragma once

#include "remote/wsroutedhandler.h"

class QTimer;

namespace rigvane {

// A forward declaration is enough here, because the header mentions the type only by reference.
struct ElrsParameter;

// Transmission for the phone app: start and stop, channel values, auto start, steering health,
// and the transmitter's ELRS settings (configuration mode, the discovered parameters, writing
// one, the Wi-Fi modes), with pushes for each of them.
class WsTransmissionHandler : public WsRoutedHandler<WsTransmissionHandler>
{
    Q_OBJECT

public:
    static constexpr int DiscoveryKickMs = 6000;

    WsTransmissionHandler(RigvaneController *controller, QObject *parent);

    static const WsRouteTable<WsTransmissionHandler> &routes();

    QTimer *discoveryKickTimer() const { return m_kick; }
    QJsonObject elrsStateJson() const;
    static QJsonObject parameterJson(const ElrsParameter &parameter);

public Q_SLOTS:
    // Public although the timer is private, so the kick can also be run directly, without waiting
    // for the timer.
    void onDiscoveryKick();

private:
    QJsonObject getStatus(const QString &event, const QJsonObject &data);
    QJsonObject stop(const QString &event, const QJsonObject &data);
    QJsonObject getChannels(const QString &event, const QJsonObject &data);
    QJsonObject setChannel(const QString &event, const QJsonObject &data);
    QJsonObject getFrameCount(const QString &event, const QJsonObject &data);
    QJsonObject setAutoStart(const QString &event, const QJsonObject &data);
    QJsonObject getAutoStart(const QString &event, const QJsonObject &data);
    QJsonObject getSteeringHealth(const QString &event, const QJsonObject &data);
    QJsonObject reconnectWheelBase(const QString &event, const QJsonObject &data);
    QJsonObject startElrsConfig(const QString &event, const QJsonObject &data);
    QJsonObject stopElrsConfig(const QString &event, const QJsonObject &data);
    QJsonObject getElrsState(const QString &event, const QJsonObject &data);
    QJsonObject getElrsParams(const QString &event, const QJsonObject &data);
    QJsonObject enterElrsWifi(const QString &event, const QJsonObject &data);
    QJsonObject start(const QString &event, const QJsonObject &data);
    QJsonObject writeParameter(const QString &event, const QJsonObject &data);
    QJsonArray parametersJson() const;
    QJsonObject healthJson() const;
    void pushState();

    // Unlike the counters below it has no initial value here, so the constructor has to set it
    // before discoveryKickTimer() is called.
    QTimer *m_kick;
    int m_progressDone = 0;
    // Starts above zero, so a ratio of the two counters taken before any progress is 0 / 8 and not
    // a division by zero.
    int m_progressTotal = 8;
};

} // namespace rigvane
