#pragma once

#include "remote/wsroutedhandler.h"

class QTimer;

namespace rigvane {

// The car's telemetry for the phone app: link statistics, GPS, discovered sensors and the
// pinned dashboard, with the sensor actions. Updates only mark what changed; a 250 ms tick
// pushes each changed part once with the values of that moment, whatever the radio's rate.
class WsTelemetryHandler : public WsRoutedHandler<WsTelemetryHandler>
{
    Q_OBJECT

public:
    static constexpr int PushIntervalMs = 250;

    WsTelemetryHandler(RigvaneController *controller, QObject *parent);

    static const WsRouteTable<WsTelemetryHandler> &routes();

    QJsonObject linkStatisticsJson() const;
    QJsonObject gpsJson() const;
    QJsonObject sensorsJson() const;
    QJsonObject dashboardJson() const;

public Q_SLOTS:
    // Pushes link, GPS and sensors, in that order, where they changed since the last tick.
    void onPushTimer();

private:
    QJsonObject sensorsReply(const QString &event) const;
    QJsonObject getLinkStatistics(const QString &event, const QJsonObject &data);
    QJsonObject getGps(const QString &event, const QJsonObject &data);
    QJsonObject getSensors(const QString &event, const QJsonObject &data);
    QJsonObject getDashboard(const QString &event, const QJsonObject &data);
    QJsonObject setDashboard(const QString &event, const QJsonObject &data);
    QJsonObject setDiscovery(const QString &event, const QJsonObject &data);
    QJsonObject renameSensor(const QString &event, const QJsonObject &data);
    QJsonObject deleteSensor(const QString &event, const QJsonObject &data);
    QJsonObject clearSensors(const QString &event, const QJsonObject &data);
    void connectSignals();

    QTimer *m_timer = nullptr;
    bool m_linkChanged = false;
    bool m_sensorsChanged = false;
    bool m_gpsChanged = false;
};

} // namespace rigvane
