#include "remote/wstelemetryhandler.h"

#include "core/rigvanecontroller.h"
#include "core/telemetrystate.h"
#include "remote/wsmessage.h"

#include <QJsonArray>
#include <QTimer>

namespace rigvane {

WsTelemetryHandler::WsTelemetryHandler(RigvaneController *controller, QObject *parent)
    : WsHandler(controller, parent)
{
    connectSignals();
}

void WsTelemetryHandler::connectSignals()
{
    if (RigvaneController *c = controller()) {
        connect(c, &RigvaneController::linkStatisticsUpdated, this, [this] { m_linkChanged = true; });
        connect(c, &RigvaneController::telemetrySensorsUpdated, this, [this] { m_sensorsChanged = true; });
        connect(c, &RigvaneController::carLinkChanged, this, [this] {
            m_linkChanged = true;
            m_sensorsChanged = true;
        });
        connect(c, &RigvaneController::gpsUpdated, this, [this] { m_gpsChanged = true; });
        // The dashboard is small and changes by hand: it goes out at once.
        connect(c, &RigvaneController::telemetryDashboardChanged, this, [this] {
            Q_EMIT pushEvent(QStringLiteral("event_telemetry_dashboard"), dashboardJson());
        });
    }
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("telemetryPushTimer"));
    m_timer->setInterval(PushIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &WsTelemetryHandler::onPushTimer);
    m_timer->start();
}

void WsTelemetryHandler::onPushTimer()
{
    if (m_linkChanged) {
        m_linkChanged = false;
        Q_EMIT pushEvent(QStringLiteral("event_link_statistics"), linkStatisticsJson());
    }
    if (m_gpsChanged) {
        m_gpsChanged = false;
        Q_EMIT pushEvent(QStringLiteral("event_gps"), gpsJson());
    }
    if (m_sensorsChanged) {
        m_sensorsChanged = false;
        Q_EMIT pushEvent(QStringLiteral("event_telemetry_sensors"), sensorsJson());
    }
}

QStringList WsTelemetryHandler::eventNames() const
{
    return {QStringLiteral("get_link_statistics"),
            QStringLiteral("get_gps"),
            QStringLiteral("get_telemetry_sensors"),
            QStringLiteral("get_telemetry_dashboard"),
            QStringLiteral("set_telemetry_dashboard"),
            QStringLiteral("set_telemetry_discovery"),
            QStringLiteral("action_telemetry_sensor_rename"),
            QStringLiteral("action_telemetry_sensor_delete"),
            QStringLiteral("action_telemetry_sensors_clear")};
}

QJsonObject WsTelemetryHandler::handleEvent(const QString &event, const QJsonObject &data)
{
    const QStringList names = eventNames();
    const int index = int(names.indexOf(event));
    RigvaneController *c = controller();
    if (index < 0 || !c)
        return unhandled(event, QStringLiteral("Unhandled event in telemetry handler"));

    switch (index) {
    case 0:
        return WsMessage::getter(event, linkStatisticsJson());
    case 1:
        return WsMessage::getter(event, gpsJson());
    case 2:
        return WsMessage::getter(event, sensorsJson());
    case 3:
        return WsMessage::getter(event, dashboardJson());
    case 4: {
        QStringList keys;
        for (const QJsonValue &value : WsMessage::readArray(data, QStringLiteral("pinned")))
            keys.append(value.toString());
        c->telemetryState()->setTelemetryDashboard(keys);
        return WsMessage::action(event, true, QString(), dashboardJson());
    }
    case 5:
        c->telemetryState()->setTelemetryDiscover(WsMessage::readBool(data, QStringLiteral("enabled"), true));
        break;
    case 6:
        c->telemetryState()->renameTelemetrySensor(WsMessage::readText(data, QStringLiteral("id")),
                                 WsMessage::readText(data, QStringLiteral("name")));
        break;
    case 7:
        c->telemetryState()->removeTelemetrySensor(WsMessage::readText(data, QStringLiteral("id")));
        break;
    default:
        c->telemetryState()->clearTelemetrySensors();
        break;
    }
    return WsMessage::action(event, true, QString(), sensorsJson());
}

QJsonObject WsTelemetryHandler::linkStatisticsJson() const
{
    const TelemetryState *t = controller() ? controller()->telemetryState() : nullptr;
    if (!t)
        return QJsonObject();
    const LinkStatistics s = t->linkStatistics();
    return QJsonObject {{QStringLiteral("hasLink"), t->hasLink()},
                        {QStringLiteral("carLinked"), t->isCarLinked()},
                        {QStringLiteral("uplinkRssi1"), s.uplinkRssi1},
                        {QStringLiteral("uplinkRssi2"), s.uplinkRssi2},
                        {QStringLiteral("linkQuality"), int(s.linkQuality)},
                        {QStringLiteral("snr"), int(s.snr)},
                        {QStringLiteral("antenna"), int(s.antenna)},
                        {QStringLiteral("rfMode"), int(s.rfMode)},
                        {QStringLiteral("txPower"), int(s.txPower)},
                        {QStringLiteral("downlinkRssi"), s.downlinkRssi},
                        {QStringLiteral("downlinkLinkQuality"), int(s.downlinkLinkQuality)},
                        {QStringLiteral("downlinkSnr"), int(s.downlinkSnr)}};
}

QJsonObject WsTelemetryHandler::gpsJson() const
{
    const TelemetryState *t = controller() ? controller()->telemetryState() : nullptr;
    if (!t)
        return QJsonObject();
    const GpsFix fix = t->lastGpsFix();
    const int searching = t->gpsSearchingSatellites();
    return QJsonObject {{QStringLiteral("hasFix"), fix.valid},
                        {QStringLiteral("latitude"), fix.latitude},
                        {QStringLiteral("longitude"), fix.longitude},
                        {QStringLiteral("speedKmh"), double(fix.groundSpeedKmh)},
                        {QStringLiteral("headingDeg"), double(fix.headingDeg)},
                        {QStringLiteral("altitudeM"), fix.altitudeM},
                        {QStringLiteral("satellites"), searching >= 0 ? searching : fix.satellites},
                        {QStringLiteral("searchingSatellites"), searching},
                        {QStringLiteral("ageMs"), double(t->gpsFixAgeMs())}};
}

QJsonObject WsTelemetryHandler::sensorsJson() const
{
    const TelemetryState *t = controller() ? controller()->telemetryState() : nullptr;
    if (!t)
        return QJsonObject();
    const QStringList pinned = t->telemetryDashboard();
    const qint64 now = t->epochNow();
    QJsonArray sensors;
    for (const TelemetryField &field : t->telemetrySensors()) {
        const bool stale = field.updatedMs == 0 || now - field.updatedMs > TelemetryState::SensorStaleMs;
        sensors.append(QJsonObject {{QStringLiteral("id"), field.key},
                                    {QStringLiteral("label"), field.name.isEmpty() ? field.label : field.name},
                                    {QStringLiteral("defaultLabel"), field.label},
                                    {QStringLiteral("value"), field.value},
                                    {QStringLiteral("stale"), stale},
                                    {QStringLiteral("pinned"), pinned.contains(field.key)}});
    }
    return QJsonObject {{QStringLiteral("sensors"), sensors},
                        {QStringLiteral("discover"), t->isTelemetryDiscoverEnabled()}};
}

QJsonObject WsTelemetryHandler::dashboardJson() const
{
    const TelemetryState *t = controller() ? controller()->telemetryState() : nullptr;
    return QJsonObject {{QStringLiteral("pinned"),
                         t ? QJsonArray::fromStringList(t->telemetryDashboard()) : QJsonArray()}};
}

} // namespace rigvane
