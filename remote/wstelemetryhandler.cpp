/*
 * Gives the phone app the telemetry state both on request and as pushes, with the same JSON
 * builders behind the two. Signals of the telemetry state set one changed flag for each part, and
 * the push timer turns the flags into pushes; the dashboard goes round the flags. Requests read or
 * alter the telemetry state directly and answer with its present content, so they neither wait for
 * a tick nor clear a flag. The builders can be called without a controller, while the request
 * members use it unchecked, because the route table is served only when there is one.
 */
#include "remote/wstelemetryhandler.h"

#include "core/rigvanecontroller.h"
#include "core/telemetrystate.h"
#include "remote/wsmessage.h"

#include <QJsonArray>
#include <QTimer>

namespace rigvane {

WsTelemetryHandler::WsTelemetryHandler(RigvaneController *controller, QObject *parent)
    : WsRoutedHandler(controller, parent, QStringLiteral("Unhandled event in telemetry handler"))
{
    connectSignals();
}

// The timer is made and started even without a controller. No signal is connected then, so no flag
// gets set and the ticks pass without a push.
void WsTelemetryHandler::connectSignals()
{
    if (RigvaneController *c = controller()) {
        // Only marks the change; the values are read when the tick builds the object, so any
        // number of updates between two ticks costs one push.
        connect(c->telemetryState(), &TelemetryState::linkStatisticsUpdated, this, [this] { m_linkChanged = true; });
        connect(c->telemetryState(), &TelemetryState::telemetrySensorsUpdated, this, [this] { m_sensorsChanged = true; });
        // The link object carries "carLinked", so it must go out again; the sensor list is marked
        // to go with it on the same tick.
        connect(c->telemetryState(), &TelemetryState::carLinkChanged, this, [this] {
            m_linkChanged = true;
            m_sensorsChanged = true;
        });
        connect(c->telemetryState(), &TelemetryState::gpsUpdated, this, [this] { m_gpsChanged = true; });
        // The dashboard is small and changes by hand: it goes out at once.
        connect(c->telemetryState(), &TelemetryState::telemetryDashboardChanged, this, [this] {
            Q_EMIT pushEvent(QStringLiteral("event_telemetry_dashboard"), dashboardJson());
        });
    }
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("telemetryPushTimer"));
    m_timer->setInterval(PushIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &WsTelemetryHandler::onPushTimer);
    m_timer->start();
}

// The one place that clears the changed flags. For example, link updates at 10, 60 and 240 ms set
// the same flag; the tick at 250 ms sends one object with the values it finds then, and the tick
// at 500 ms sends nothing if no more came.
void WsTelemetryHandler::onPushTimer()
{
    // Each tick takes the changes marked since the last one, heard or not: a client that
    // subscribes later hears the next change, not an old one. Nobody's objects are not built.
    const auto take = [this](bool &changed, const QString &event) {
        // The flag is tested first, so whether anyone listens is asked only for a part that
        // changed.
        const bool push = changed && isHeard(event);
        // Cleared before the caller builds and sends the object, so a change marked during the
        // push is kept for the next tick.
        changed = false;
        return push;
    };
    const QString link = QStringLiteral("event_link_statistics");
    if (take(m_linkChanged, link))
        Q_EMIT pushEvent(link, linkStatisticsJson());
    const QString gps = QStringLiteral("event_gps");
    if (take(m_gpsChanged, gps))
        Q_EMIT pushEvent(gps, gpsJson());
    const QString sensors = QStringLiteral("event_telemetry_sensors");
    if (take(m_sensorsChanged, sensors))
        Q_EMIT pushEvent(sensors, sensorsJson());
}

const WsRouteTable<WsTelemetryHandler> &WsTelemetryHandler::routes()
{
    // Built once, on the first call, and shared by all later ones. The order here is the order of
    // eventNames().
    static const WsRouteTable<WsTelemetryHandler> table {
        {QStringLiteral("get_link_statistics"), &WsTelemetryHandler::getLinkStatistics},
        {QStringLiteral("get_gps"), &WsTelemetryHandler::getGps},
        {QStringLiteral("get_telemetry_sensors"), &WsTelemetryHandler::getSensors},
        {QStringLiteral("get_telemetry_dashboard"), &WsTelemetryHandler::getDashboard},
        {QStringLiteral("set_telemetry_dashboard"), &WsTelemetryHandler::setDashboard},
        {QStringLiteral("set_telemetry_discovery"), &WsTelemetryHandler::setDiscovery},
        {QStringLiteral("action_telemetry_sensor_rename"), &WsTelemetryHandler::renameSensor},
        {QStringLiteral("action_telemetry_sensor_delete"), &WsTelemetryHandler::deleteSensor},
        {QStringLiteral("action_telemetry_sensors_clear"), &WsTelemetryHandler::clearSensors},
    };
    return table;
}

// Leaves m_linkChanged as it is, so a change that was already marked is still pushed on the next
// tick, to the asking client as well if it listens.
QJsonObject WsTelemetryHandler::getLinkStatistics(const QString &event, const QJsonObject &)
{
    return WsMessage::getter(event, linkStatisticsJson());
}

QJsonObject WsTelemetryHandler::getGps(const QString &event, const QJsonObject &)
{
    return WsMessage::getter(event, gpsJson());
}

QJsonObject WsTelemetryHandler::getSensors(const QString &event, const QJsonObject &)
{
    return WsMessage::getter(event, sensorsJson());
}

QJsonObject WsTelemetryHandler::getDashboard(const QString &event, const QJsonObject &)
{
    return WsMessage::getter(event, dashboardJson());
}

// The list sent replaces the whole dashboard; to pin one more sensor, a client sends the old keys
// along with the new one.
QJsonObject WsTelemetryHandler::setDashboard(const QString &event, const QJsonObject &data)
{
    RigvaneController *c = controller();
    QStringList keys;
    // An entry that is not a string becomes an empty key and keeps its place: ["a", 7] is handed
    // on as "a" and an empty text.
    for (const QJsonValue &value : WsMessage::readArray(data, QStringLiteral("pinned")))
        keys.append(value.toString());
    c->telemetryState()->setTelemetryDashboard(keys);
    // Read back from the telemetry state rather than echoed from the request, so the client sees
    // what was really kept.
    return WsMessage::action(event, true, QString(), dashboardJson());
}

// The discovery switch and the sensor actions answer with the sensor list as it is now.
QJsonObject WsTelemetryHandler::sensorsReply(const QString &event) const
{
    return WsMessage::action(event, true, QString(), sensorsJson());
}

// Without an "enabled" the request turns discovery on.
QJsonObject WsTelemetryHandler::setDiscovery(const QString &event, const QJsonObject &data)
{
    RigvaneController *c = controller();
    c->telemetryState()->setTelemetryDiscover(WsMessage::readBool(data, QStringLiteral("enabled"), true));
    return sensorsReply(event);
}

// The answer is a success whatever id was sent; the client sees from the returned list whether the
// name took effect. The same holds for deleteSensor().
QJsonObject WsTelemetryHandler::renameSensor(const QString &event, const QJsonObject &data)
{
    RigvaneController *c = controller();
    c->telemetryState()->renameTelemetrySensor(WsMessage::readText(data, QStringLiteral("id")),
                             WsMessage::readText(data, QStringLiteral("name")));
    return sensorsReply(event);
}

QJsonObject WsTelemetryHandler::deleteSensor(const QString &event, const QJsonObject &data)
{
    RigvaneController *c = controller();
    c->telemetryState()->removeTelemetrySensor(WsMessage::readText(data, QStringLiteral("id")));
    return sensorsReply(event);
}

QJsonObject WsTelemetryHandler::clearSensors(const QString &event, const QJsonObject &)
{
    RigvaneController *c = controller();
    c->telemetryState()->clearTelemetrySensors();
    return sensorsReply(event);
}

QJsonObject WsTelemetryHandler::linkStatisticsJson() const
{
    const TelemetryState *t = controller() ? controller()->telemetryState() : nullptr;
    // Needed because this builder is public and can be called outside a route, where nothing has
    // checked for a controller.
    if (!t)
        return QJsonObject();
    // A copy, so the radio figures below all belong to the same report.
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

// The position fields are sent whether or not there is a fix, so a client has to look at "hasFix"
// before it uses them.
QJsonObject WsTelemetryHandler::gpsJson() const
{
    const TelemetryState *t = controller() ? controller()->telemetryState() : nullptr;
    if (!t)
        return QJsonObject();
    const GpsFix fix = t->lastGpsFix();
    // A negative number means there is no searching count. From 0 up it takes the place of the
    // fix's own count in "satellites": searching 5 gives 5 and searching 0 gives 0, while
    // searching -1 with 11 satellites in the fix gives 11. "searchingSatellites" carries the raw
    // number, so the client can tell the two cases apart.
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

// Staleness is worked out only when the list is built. A sensor that falls silent therefore shows
// as stale with the next push or reply, not at the moment it passes the limit.
QJsonObject WsTelemetryHandler::sensorsJson() const
{
    const TelemetryState *t = controller() ? controller()->telemetryState() : nullptr;
    if (!t)
        return QJsonObject();
    const QStringList pinned = t->telemetryDashboard();
    // Taken once before the loop, so that all sensors are judged against the same moment.
    const qint64 now = t->epochNow();
    QJsonArray sensors;
    for (const TelemetryField &field : t->telemetrySensors()) {
        // An update time of 0 always counts as stale, whatever the clock says. Otherwise the age
        // must exceed the limit: a value exactly SensorStaleMs old is still fresh, and one
        // millisecond more makes it stale.
        const bool stale = field.updatedMs == 0 || now - field.updatedMs > TelemetryState::SensorStaleMs;
        // "label" is the text to show: the given name, or the default label while that name is
        // empty. "defaultLabel" goes along so a client can still show the original beside a
        // renamed sensor. "id" is the key that the rename, delete and dashboard requests expect.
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

// Unlike the other builders it keeps its shape without a controller: "pinned" is then an empty
// list, not a missing key.
QJsonObject WsTelemetryHandler::dashboardJson() const
{
    const TelemetryState *t = controller() ? controller()->telemetryState() : nullptr;
    return QJsonObject {{QStringLiteral("pinned"),
                         t ? QJsonArray::fromStringList(t->telemetryDashboard()) : QJsonArray()}};
}

} // namespace rigvane
