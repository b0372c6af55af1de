/*
 * Checks what a WebSocket client sees of link, GPS, sensor and dashboard telemetry: which events
 * arrive, in what order and with which values. init() builds a fresh rig for every test, which
 * then changes TelemetryState directly or through a request, calls tick() by hand and reads the
 * messages that follow a mark. The mark has to be taken before the tick under test, and flush()
 * has to run before the pushes are read, because they cross a real socket.
 */
#include "../core/telemetryframes.h"
#include "testmain.h"
#include "wshandlerrig.h"

#include "core/crsfprotocol.h"
#include "core/linkstatistics.h"
#include "core/telemetrystate.h"
#include "remote/wstelemetryhandler.h"

#include <memory>

using cadreltest::WsHandlerRig;

// The telemetry handler on the running server: its pushes come from the 250 ms tick, driven
// here by calling the tick's slot on TelemetryState's stepped clocks.
class TstWsTelemetryHandler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void manyLinkUpdatesGiveOnePushWithTheLastValues();
    void carLinkChangePushesLinkThenSensors();
    void lateSubscriberGetsNoChangeOfAnEarlierTick();
    void staleAfterTwoSeconds_data();
    void staleAfterTwoSeconds();
    void renamePushesTheDashboardButNotTheSensors();
    void deletingAPinnedSensorPushesDashboardAtOnceAndSensorsAtTheTick();
    void dashboardDiscoveryAndGpsDefaults();

private:
    rigvane::TelemetryState *telemetry() const { return m_w->rig.controller->telemetryState(); }
    rigvane::WsTelemetryHandler *handler() const { return m_w->handler<rigvane::WsTelemetryHandler>(); }
    void tick() { handler()->onPushTimer(); }
    // One link-statistics frame as the transmitter relays it: link state and its sensors.
    void linkFrame(quint8 quality)
    {
        // Both calls carry the same quality, so the sensor values and the link state agree.
        telemetry()->onCrsfTelemetryFrame(rigvane::CrsfProtocol::LinkStatisticsFrame,
                                          cadreltest::linkStatisticsPayload(quality));
        rigvane::LinkStatistics stats;
        stats.linkQuality = quality;
        telemetry()->onLinkStatisticsReceived(stats);
    }
    // Asks over the socket, so the id is the one a client would get. With no sensors, at(0) yields
    // an undefined value and the result is an empty string.
    QString firstSensorId()
    {
        return m_w->ask("get_telemetry_sensors").value("data").toObject().value("sensors").toArray()
            .at(0).toObject().value("id").toString();
    }

    std::unique_ptr<WsHandlerRig> m_w;
    // Milliseconds. One test object serves all test functions, so this value carries over from
    // test to test; the checks therefore rely only on differences, never on the starting value.
    qint64 m_now = 1'700'000'000'000;
};

void TstWsTelemetryHandler::init()
{
    cadreltest::failOnUnexpectedWarnings();
    m_w = std::make_unique<WsHandlerRig>();
    // When this check fails, Qt Test skips the test function, so the tests can rely on a connected
    // and subscribed client.
    QVERIFY(m_w->start({"event_link_statistics", "event_gps", "event_telemetry_sensors",
                        "event_telemetry_dashboard"}));
    // Both clocks read m_now, so adding to it ages the data by exactly that amount. The lambdas
    // capture this, which is still alive when cleanup() destroys the rig.
    telemetry()->setClocks([this] { return m_now; }, [this] { return m_now; });
    // The interval is checked on the server's own timer, which is then stopped: a tick of its own
    // could take a pending change before the test calls tick().
    QTimer *timer = m_w->server->findChild<QTimer *>("telemetryPushTimer");
    QVERIFY(timer && timer->isActive());
    QCOMPARE(timer->interval(), 250);
    timer->stop();
}

void TstWsTelemetryHandler::cleanup()
{
    m_w.reset();
}

void TstWsTelemetryHandler::manyLinkUpdatesGiveOnePushWithTheLastValues()
{
    // With no telemetry received, a tick must stay silent.
    tick();
    m_w->flush();
    QVERIFY(m_w->pushes("event_link_statistics").isEmpty());

    for (int i = 1; i <= 20; ++i) {
        rigvane::LinkStatistics stats;
        stats.linkQuality = quint8(i);
        stats.snr = -7;
        telemetry()->onLinkStatisticsReceived(stats);
    }
    const int mark = m_w->client.mark();
    // The first tick sends the last value, 20, and uses up the change; the second finds nothing
    // new. A single push shows both that the updates are merged and that a tick does not repeat
    // them.
    tick();
    tick();
    m_w->flush();
    const QList<QJsonObject> link = m_w->pushes("event_link_statistics", mark);
    QCOMPARE(link.size(), 1);
    QCOMPARE(link.at(0).value("linkQuality").toInt(), 20);
    QCOMPARE(link.at(0).value("snr").toInt(), -7);
    QCOMPARE(link.at(0).value("hasLink").toBool(), true);
    // setCarLinked() was not called here: receiving link statistics is enough to make carLinked
    // true.
    QCOMPARE(link.at(0).value("carLinked").toBool(), true);
}

void TstWsTelemetryHandler::carLinkChangePushesLinkThenSensors()
{
    telemetry()->setCarLinked(true);
    const int mark = m_w->client.mark();
    tick();
    m_w->flush();
    // The closing action_subscribe is the reply to flush(), so the list also shows that nothing
    // else came before it.
    QCOMPARE(m_w->client.eventsSince(mark),
             QStringList({"event_link_statistics", "event_telemetry_sensors", "action_subscribe"}));
    // Linking the car brings no link statistics, so hasLink stays false although the change itself
    // was pushed.
    QCOMPARE(m_w->pushes("event_link_statistics", mark).at(0).value("hasLink").toBool(), false);
}

// A change is taken at the tick after it whether or not anyone hears it: a client that
// subscribes afterwards waits for the next change.
void TstWsTelemetryHandler::lateSubscriberGetsNoChangeOfAnEarlierTick()
{
    // The dashboard event stays subscribed, so an unexpected push of it would show up in the
    // comparison below.
    const QStringList names = {"event_link_statistics", "event_gps", "event_telemetry_sensors"};
    QVERIFY(m_w->ask("action_unsubscribe", {{"events", QJsonArray::fromStringList(names)}})
                .value("success").toBool());
    telemetry()->setCarLinked(true);
    // A default fix is enough, as only the signal matters here, not its contents.
    Q_EMIT telemetry()->gpsUpdated(rigvane::GpsFix());
    // This tick must come before the new subscription, otherwise the next tick would deliver the
    // changes to the client.
    tick();
    QVERIFY(m_w->client.subscribe(names));
    const int mark = m_w->client.mark();
    tick();
    m_w->flush();
    QCOMPARE(m_w->client.eventsSince(mark), QStringList({"action_subscribe"}));

    // A fresh change has to arrive, which proves that the silence above was not caused by a failed
    // subscription.
    linkFrame(55);
    tick();
    m_w->flush();
    QCOMPARE(m_w->pushes("event_link_statistics", mark).size(), 1);
    QCOMPARE(m_w->pushes("event_link_statistics", mark).at(0).value("linkQuality").toInt(), 55);
}

void TstWsTelemetryHandler::staleAfterTwoSeconds_data()
{
    QTest::addColumn<int>("ageMs");
    QTest::addColumn<bool>("stale");
    // The rows sit on either side of the limit: at exactly 2000 ms a sensor is still fresh, one
    // millisecond later it is stale.
    QTest::newRow("2000 ms") << 2000 << false;
    QTest::newRow("2001 ms") << 2001 << true;
}

void TstWsTelemetryHandler::staleAfterTwoSeconds()
{
    QFETCH(int, ageMs);
    QFETCH(bool, stale);
    linkFrame(90);
    // No tick follows, because the reply has to reflect the moved clock by itself.
    m_now += ageMs;
    const QJsonObject data = m_w->ask("get_telemetry_sensors").value("data").toObject();
    const QJsonArray sensors = data.value("sensors").toArray();
    // The loop below would pass on an empty list without checking anything.
    QVERIFY(!sensors.isEmpty());
    for (const QJsonValue &sensor : sensors)
        QCOMPARE(sensor.toObject().value("stale").toBool(), stale);
    QCOMPARE(data.value("discover").toBool(), telemetry()->isTelemetryDiscoverEnabled());
}

void TstWsTelemetryHandler::renamePushesTheDashboardButNotTheSensors()
{
    linkFrame(90);
    const QString id = firstSensorId();
    QVERIFY(!id.isEmpty());
    // Uses up the sensor change made by linkFrame(), so a sensor push seen later could only come
    // from the rename.
    tick();
    m_w->flush();

    int mark = m_w->client.mark();
    const QJsonObject reply = m_w->ask("action_telemetry_sensor_rename", {{"id", id}, {"name", "Quality"}});
    // The dashboard push arrives without a tick and ahead of the reply to the rename.
    QCOMPARE(m_w->client.eventsSince(mark),
             QStringList({"event_telemetry_dashboard", "action_telemetry_sensor_rename"}));
    QCOMPARE(reply.value("success").toBool(), true);
    const QJsonObject sensor = reply.value("data").toObject().value("sensors").toArray().at(0).toObject();
    QCOMPARE(sensor.value("label").toString(), QStringLiteral("Quality"));
    QVERIFY(sensor.value("defaultLabel").toString() != QStringLiteral("Quality"));

    mark = m_w->client.mark();
    tick();
    m_w->flush();
    QVERIFY(m_w->pushes("event_telemetry_sensors", mark).isEmpty());
}

void TstWsTelemetryHandler::deletingAPinnedSensorPushesDashboardAtOnceAndSensorsAtTheTick()
{
    linkFrame(90);
    const QString id = firstSensorId();
    // The 7 is not a string and comes back as an empty string in the same place, so the list keeps
    // its length and the pins keep their positions.
    QCOMPARE(m_w->ask("set_telemetry_dashboard", {{"pinned", QJsonArray {id, 7}}}).value("data").toObject(),
             QJsonObject({{"pinned", QJsonArray {id, ""}}}));
    QCOMPARE(m_w->ask("get_telemetry_sensors").value("data").toObject().value("sensors").toArray().at(0)
                 .toObject().value("pinned").toBool(), true);
    // Takes the pending sensor change now, so the single push at the end belongs to the deletion.
    tick();
    m_w->flush();

    int mark = m_w->client.mark();
    const QJsonObject reply = m_w->ask("action_telemetry_sensor_delete", {{"id", id}});
    QCOMPARE(m_w->client.eventsSince(mark).first(), QStringLiteral("event_telemetry_dashboard"));
    QVERIFY(!m_w->pushes("event_telemetry_dashboard", mark).at(0).value("pinned").toArray().contains(id));
    // ask() has returned, so whatever was sent ahead of the reply is here; the sensor push still
    // waits for the tick.
    QVERIFY(m_w->pushes("event_telemetry_sensors", mark).isEmpty());
    for (const QJsonValue &sensor : reply.value("data").toObject().value("sensors").toArray())
        QVERIFY(sensor.toObject().value("id").toString() != id);

    mark = m_w->client.mark();
    tick();
    m_w->flush();
    QCOMPARE(m_w->pushes("event_telemetry_sensors", mark).size(), 1);
}

void TstWsTelemetryHandler::dashboardDiscoveryAndGpsDefaults()
{
    const QJsonObject gps = m_w->ask("get_gps").value("data").toObject();
    // Before any GPS data, age and searching satellites are -1, which sets them apart from a real
    // 0.
    QCOMPARE(gps.value("hasFix").toBool(), false);
    QCOMPARE(gps.value("ageMs").toInt(), -1);
    QCOMPARE(gps.value("searchingSatellites").toInt(), -1);

    QVERIFY(m_w->ask("set_telemetry_dashboard", {{"pinned", QJsonArray {"RQly"}}}).value("success").toBool());
    // The first request is made before the mark, so its messages do not count. The second sets the
    // same list and gets only its reply, with no dashboard push.
    int mark = m_w->client.mark();
    m_w->ask("set_telemetry_dashboard", {{"pinned", QJsonArray {"RQly"}}});
    QCOMPARE(m_w->client.eventsSince(mark), QStringList({"set_telemetry_dashboard"}));

    // Starts from off, so the true in the next reply must come from the request, which carries no
    // enabled field.
    telemetry()->setTelemetryDiscover(false);
    QCOMPARE(m_w->ask("set_telemetry_discovery").value("data").toObject().value("discover").toBool(), true);
    QCOMPARE(m_w->ask("set_telemetry_discovery", {{"enabled", false}}).value("data").toObject().value("discover").toBool(),
             false);

    // A GPS frame while the car is linked: searching satellites from the frame, then a fix.
    telemetry()->setCarLinked(true);
    telemetry()->onCrsfTelemetryFrame(rigvane::CrsfProtocol::Gps, cadreltest::gpsPayload(47.5, 8.25, 9));
    // The age runs from the frame to the tick, so the 400 ms added here come back as ageMs 400.
    m_now += 400;
    mark = m_w->client.mark();
    tick();
    m_w->flush();
    const QList<QJsonObject> pushed = m_w->pushes("event_gps", mark);
    QCOMPARE(pushed.size(), 1);
    QCOMPARE(pushed.at(0).value("hasFix").toBool(), true);
    QCOMPARE(pushed.at(0).value("satellites").toInt(), 9);
    QCOMPARE(pushed.at(0).value("searchingSatellites").toInt(), 9);
    QCOMPARE(pushed.at(0).value("ageMs").toInt(), 400);
    QCOMPARE(pushed.at(0).value("latitude").toDouble(), 47.5);

    // An event name this handler does not serve gives an error object that names the event.
    QCOMPARE(m_w->handler<rigvane::WsTelemetryHandler>()->handleEvent("get_led_settings", {}),
             QJsonObject({{"event", "error"}, {"source", "get_led_settings"},
                          {"message", "Unhandled event in telemetry handler"}}));
}

CADREL_TEST_MAIN(TstWsTelemetryHandler)
#include "tst_wstelemetryhandler.moc"
