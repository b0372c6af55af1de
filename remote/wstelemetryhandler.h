#pragma once

#include "remote/wshandler.h"

class QTimer;

namespace rigvane {

// The car's telemetry for the phone app: link statistics, GPS, discovered sensors and the
// pinned dashboard, with the sensor actions. Updates only mark what changed; a 250 ms tick
// pushes each changed part once with the values of that moment, whatever the radio's rate.
class WsTelemetryHandler : public WsHandler
{
    Q_OBJECT

public:
    static constexpr int PushIntervalMs = 250;

    WsTelemetryHandler(RigvaneController *controller, QObject *parent);

    QStringList eventNames() const override;
    QJsonObject handleEvent(const QString &event, const QJsonObject &data) override;

    QJsonObject linkStatisticsJson() const;
    QJsonObject gpsJson() const;
    QJsonObject sensorsJson() const;
    QJsonObject dashboardJson() const;

public Q_SLOTS:
    // Pushes link, GPS and sensors, in that order, where they changed since the last tick.
    void onPushTimer();

private:
    void connectSignals();

    QTimer *m_timer = nullptr;
    bool m_linkChanged = false;
    bool m_sensorsChanged = false;
    bool m_gpsChanged = false;
};

} // namespace rigvane
