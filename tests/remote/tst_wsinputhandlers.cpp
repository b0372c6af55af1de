/*
 * Drives the input, button mapping, helicopter and push behaviour of the WebSocket handlers
 * through a connected client, with scripted devices behind a real controller. Each test gets a
 * fresh bench from init(), sends requests with ask(), and checks the JSON reply, often together
 * with the controller's own state or the profile file on disk. Push tests mark a position in the
 * client's message log and look at what arrived after it. Their counts rely on messages arriving
 * in the order they were sent, so a reply also shows that earlier pushes are in.
 */
#include "wshandlerrig.h"
#include "core/inputdevice.h"
#include "core/telemetrystate.h"
#include "testmain.h"
#include "wstestclient.h"

#include "core/inputdeviceinfo.h"
#include "core/linkstatistics.h"
#include "profiles/axissettings.h"
#include "profiles/buttonmappingset.h"
#include "profiles/helicopterconfig.h"
#include "profiles/profile.h"
#include "profiles/profilemanager.h"
#include "remote/websocketserver.h"
#include "remote/wshandlerregistry.h"
#include "remote/wsaxishandler.h"
#include "remote/wsinputhandler.h"
#include "remote/wstelemetryhandler.h"
#include "remote/wstransmissionhandler.h"
#include "race/station/wsloungehandler.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include <memory>

using cadreltest::ControllerRig;
using cadreltest::WsTestClient;

// The input, button and helicopter handlers as the phone app meets them: a real client on the
// running server, the controller on the scripted rig.
class TstWsInputHandlers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void deviceRequestErrors_data();
    void deviceRequestErrors();
    void buttonAndHatCountsAreCapped_data();
    void buttonAndHatCountsAreCapped();
    void steeringAngleInUse_data();
    void steeringAngleInUse();
    void noDevicesReadAsMinusOne();
    void onePushPerInputPoll();
    void periodicPushesBuildNothingWithoutASubscriber();

    void addedMappingTakesTheDefaults();
    void channelRuleAppliesToAddOnly();
    void replacingAddKeepsThePlaceAndDropsExtraInputs();
    void setKeepsTheLastOfOneInputAtTheFirstPlace();
    void removeAndClear();
    void mappingAddedOverTheSocketDrivesItsChannel();

    void roleAndIndexErrors();
    void rateModeIsClamped_data();
    void rateModeIsClamped();
    void partialConfigChangesOnlyWhatItNames();
    void captureWithTheJoystickClosedStoresZero();
    void outputPreview();
    void armingRefusedWhileTheCollectiveIsRaised();
    void blankSaveNameLandsOnDiskAsRcHelicopter();

private:
    // Returns the whole reply, not just its payload: "success" and "message" sit at the top level,
    // and the results of a query are under "data".
    QJsonObject ask(const QString &event, const QJsonObject &data = QJsonObject())
    {
        return m_bench->ask(event, data);
    }
    // Attaches another scripted controller and opens it as the wheel base.
    bool connectWheelWith(int buttons, int povs);

    // Replaced in init() and dropped in cleanup(), so mappings, profiles and subscriptions held by
    // one bench don't carry over to the next test or data row.
    std::unique_ptr<cadreltest::WsHandlerRig> m_bench;
};

void TstWsInputHandlers::init()
{
    cadreltest::failOnUnexpectedWarnings();
    m_bench = std::make_unique<cadreltest::WsHandlerRig>();
    // A failed check here makes Qt Test skip the test function, so the tests can use m_bench
    // without checking it.
    QVERIFY(m_bench->start({}));
}

void TstWsInputHandlers::cleanup()
{
    m_bench.reset();
}

// Returns false when the new device isn't in the controller's list or can't be opened. The caller
// has to check the result, since the requests that follow depend on this device being the wheel
// base.
bool TstWsInputHandlers::connectWheelWith(int buttons, int povs)
{
    rigvane::ScriptedInputBackend::Device device;
    // The name is the search key below, so it must differ from the names of the devices already
    // attached; the first match is the one opened.
    device.instanceName = QStringLiteral("Odd Pad %1").arg(buttons);
    device.productName = device.instanceName;
    device.instanceGuid = QUuid::createUuid();
    device.productGuid = QUuid::createUuid();
    device.axes = 8;
    device.buttons = buttons;
    device.povs = povs;
    m_bench->rig.backend.addDevice(device);
    // The controller connects by its own index, which is known only after it has listed the
    // devices, so the index is looked up by name.
    for (const rigvane::InputDeviceInfo &info : m_bench->rig.controller->availableInputDevices()) {
        if (info.instanceName == device.instanceName)
            return m_bench->rig.controller->connectWheelBase(info.index);
    }
    return false;
}

void TstWsInputHandlers::deviceRequestErrors_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QJsonObject>("data");
    QTest::addColumn<QString>("message");
    const QString invalid = QStringLiteral("Invalid 'device' parameter. Must be 'wheelbase', 'pedals', or 'shifter'.");
    QTest::newRow("missing") << "get_raw_input_state" << QJsonObject() << invalid;
    // Device names are matched with case, so "Wheelbase" gets the same answer as no name at all.
    QTest::newRow("capital W") << "get_raw_input_state" << QJsonObject({{"device", "Wheelbase"}}) << invalid;
    QTest::newRow("a number") << "get_button_states" << QJsonObject({{"device", 1}}) << invalid;
    // A valid name passes the parameter check and then fails on the connection, with a message
    // that starts with the name sent.
    QTest::newRow("no shifter") << "get_button_states" << QJsonObject({{"device", "shifter"}}) << "shifter is not connected";
    QTest::newRow("no pedals") << "get_raw_input_state" << QJsonObject({{"device", "pedals"}}) << "pedals is not connected";
}

void TstWsInputHandlers::deviceRequestErrors()
{
    QFETCH(QString, event);
    QFETCH(QJsonObject, data);
    QFETCH(QString, message);
    // Compares the whole object, so an additional key such as "success" or "data" in an error
    // reply would fail too.
    QCOMPARE(ask(event, data), QJsonObject({{"event", "error"}, {"source", event}, {"message", message}}));
}

void TstWsInputHandlers::buttonAndHatCountsAreCapped_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("povs");
    QTest::addColumn<int>("listedButtons");
    QTest::addColumn<int>("listedPovs");
    QTest::newRow("12 buttons, a hat") << 12 << 1 << 12 << 1;
    // Lists are cut at 128 buttons and 4 hats: 150 buttons are listed as 128 and six hats as four,
    // while 12 buttons and one hat pass unchanged.
    QTest::newRow("150 buttons") << 150 << 0 << 128 << 0;
    QTest::newRow("six hats") << 4 << 6 << 4 << 4;
}

void TstWsInputHandlers::buttonAndHatCountsAreCapped()
{
    QFETCH(int, buttons);
    QFETCH(int, povs);
    QFETCH(int, listedButtons);
    QFETCH(int, listedPovs);
    QVERIFY(connectWheelWith(buttons, povs));
    // Polls the device directly, so the read doesn't depend on the controller's own polling having
    // started.
    m_bench->rig.controller->wheelBaseDevice()->poll();
    const QJsonObject raw = ask("get_raw_input_state", {{"device", "wheelbase"}}).value("data").toObject();
    QCOMPARE(raw.value("device").toString(), QStringLiteral("wheelbase"));
    // The device is created with 8 axes in each row, so this number stays the same while the
    // button and hat counts vary.
    QCOMPARE(raw.value("axes").toArray().size(), 8);
    QCOMPARE(raw.value("buttons").toArray().size(), listedButtons);
    QCOMPARE(raw.value("povs").toArray().size(), listedPovs);
    const QJsonObject states = ask("get_button_states", {{"device", "wheelbase"}}).value("data").toObject();
    QCOMPARE(states.value("buttons").toArray().size(), listedButtons);
    // The button request answers with a smaller object than the raw state request; the axes belong
    // to the latter.
    QVERIFY(!states.contains("axes"));
}

void TstWsInputHandlers::steeringAngleInUse_data()
{
    QTest::addColumn<int>("angle");
    QTest::addColumn<int>("expected");
    // An angle of 0 stands for "no limit of its own" and reads back as the wheel's rotation, here
    // 900. Any other angle in these rows is reported as set, so 540 stays 540.
    QTest::newRow("0: the full rotation") << 0 << 900;
    QTest::newRow("900: the full rotation") << 900 << 900;
    QTest::newRow("540") << 540 << 540;
}

void TstWsInputHandlers::steeringAngleInUse()
{
    QFETCH(int, angle);
    QFETCH(int, expected);
    rigvane::AxisSettings settings = m_bench->rig.controller->axisSettings();
    // Fixed here so that the expected 900 for angle 0 comes from this setting and not from a
    // default.
    settings.wheelRotationDeg = 900;
    settings.steeringAngleDeg = angle;
    m_bench->rig.controller->setAxisSettings(settings);
    QCOMPARE(ask("get_input_state").value("data").toObject().value("steeringAngleDeg").toInt(), expected);
}

void TstWsInputHandlers::noDevicesReadAsMinusOne()
{
    const QJsonObject state = ask("get_input_state").value("data").toObject();
    QCOMPARE(state.value("steering").toDouble(), 0.0);
    // Steering is centred at 0, but the pedals rest at the bottom of their range, so an absent
    // pedal has to read -1. A 0 would mean half pressed.
    for (const char *key : {"throttle", "brake", "clutch"})
        QCOMPARE(state.value(key).toDouble(), -1.0);
    QCOMPARE(state.value("channels").toArray().size(), 16);
    const QJsonObject pit = ask("get_pit_limiter").value("data").toObject();
    QCOMPARE(pit.value("active").toBool(), false);
    // The configured limit is reported even while the limiter is inactive.
    QCOMPARE(pit.value("limitValue").toInt(), m_bench->rig.controller->axisSettings().pitLimiterValue);
}

void TstWsInputHandlers::onePushPerInputPoll()
{
    QVERIFY(m_bench->client.subscribe({"event_input_changed"}));
    QVERIFY(m_bench->rig.connectCar());
    m_bench->rig.start();
    // A push from connecting or starting may still be on the wire: the reply to a request sent
    // now arrives after it, so the mark below counts only the polls that follow.
    QVERIFY(!ask("get_input_state").isEmpty());
    // The spy and the mark are set with no event loop run between them, so signals and pushes are
    // counted from the same moment.
    QSignalSpy polls(m_bench->rig.controller.get(), &rigvane::RigvaneController::inputChanged);
    const int mark = m_bench->client.mark();
    m_bench->rig.tick(20);
    // Without a poll the comparison below would hold as 0 equals 0.
    QVERIFY(polls.size() > 0);
    QTRY_COMPARE(int(m_bench->client.eventsSince(mark).count(QStringLiteral("event_input_changed"))), int(polls.size()));
    // The comparison above is satisfied as soon as the counts meet. This wait gives a surplus push
    // time to arrive, and the last line counts events of every name.
    QTest::qWait(20);
    QCOMPARE(int(m_bench->client.eventsSince(mark).size()), int(polls.size()));
}

// The 16 ms input push, the per-frame push, the force-feedback level, the telemetry and the
// lounge's live push build nothing while the connected client takes none of them; once it
// subscribes they flow. A telemetry change from before the subscription is not sent late: the
// next one is.
void TstWsInputHandlers::periodicPushesBuildNothingWithoutASubscriber()
{
    // Held by pointer because a QSignalSpy is a QObject and can't be copied into a list.
    QList<std::shared_ptr<QSignalSpy>> spies;
    for (rigvane::WsHandler *handler : std::initializer_list<rigvane::WsHandler *>{
             m_bench->handler<rigvane::WsInputHandler>(), m_bench->handler<rigvane::WsAxisHandler>(),
             m_bench->handler<rigvane::WsTelemetryHandler>(),
             m_bench->handler<rigvane::WsLoungeHandler>(),
             m_bench->handler<rigvane::WsTransmissionHandler>()}) {
        QVERIFY(handler);
        spies.append(std::make_shared<QSignalSpy>(handler, &rigvane::WsHandler::pushEvent));
    }
    QVERIFY(m_bench->rig.connectCar());
    m_bench->rig.start();
    QSignalSpy polls(m_bench->rig.controller.get(), &rigvane::RigvaneController::inputChanged);
    m_bench->rig.tick(20);
    // A change made while nobody subscribes. It becomes the stale one that must not turn up after
    // the subscription below.
    emit m_bench->rig.controller->telemetryState()->linkStatisticsUpdated(rigvane::LinkStatistics());
    // Past two lounge pushes, four level pushes and a telemetry push.
    QTest::qWait(rigvane::WsLoungeHandler::LiveIntervalMs * 2 + 60);
    // Shows that input was really polled during the wait, so the silence checked next isn't due to
    // an idle rig.
    QVERIFY(polls.size() > 0);
    const QStringList periodic{"event_input_changed", "event_wheel_ffb_level", "event_link_statistics",
                               "event_lounge_live", "event_frame_sent"};
    // The spies sit on the handlers' own signal, ahead of any filtering for the client, so they
    // also catch a push that was built and then dropped. Pushes outside the periodic list are
    // allowed.
    for (const auto &spy : spies) {
        for (const QList<QVariant> &push : *spy)
            QVERIFY2(!periodic.contains(push.at(0).toString()), qPrintable(push.at(0).toString()));
    }

    // Taken before subscribing, so the first push after the subscription is already counted.
    const int mark = m_bench->client.mark();
    QVERIFY(m_bench->client.subscribe(periodic));
    m_bench->rig.tick(2);
    const auto heard = [&](const char *event) {
        return m_bench->client.eventsSince(mark).count(QLatin1String(event));
    };
    QTRY_VERIFY(heard("event_input_changed") > 0);
    QTRY_VERIFY(heard("event_lounge_live") > 0);
    QTRY_VERIFY(heard("event_frame_sent") > 0);
    auto *telemetry = m_bench->handler<rigvane::WsTelemetryHandler>();
    // Called directly instead of waiting for the timer: the subscription is on now, but the last
    // change dates from before it, so nothing may go out.
    telemetry->onPushTimer();
    // Used as a barrier. Its reply follows whatever the timer call sent, so a late push would be
    // counted by the next check.
    m_bench->client.request(QStringLiteral("action_subscribe"));
    QCOMPARE(heard("event_link_statistics"), 0);
    emit m_bench->rig.controller->telemetryState()->linkStatisticsUpdated(rigvane::LinkStatistics());
    // The same call as before, now with a change made after the subscription, and this time the
    // push goes out.
    telemetry->onPushTimer();
    QTRY_VERIFY(heard("event_link_statistics") > 0);
}

void TstWsInputHandlers::addedMappingTakesTheDefaults()
{
    QCOMPARE(ask("action_add_button_mapping", {{"buttonIndex", 5}}),
             QJsonObject({{"event", "action_add_button_mapping"}, {"success", true}}));
    const QJsonArray list = ask("get_button_mappings").value("data").toObject().value("mappings").toArray();
    QCOMPARE(list.size(), 1);
    // Full comparison, so it fixes each default a client gets by sending a button alone: channel
    // 3, mode 0, output 2047, range 0 to 2047 and start 1024. A changed default or a new key shows
    // up here.
    QCOMPARE(list.first().toObject(),
             QJsonObject({{"name", ""}, {"buttonIndex", 5}, {"channel", 3}, {"mode", 0}, {"outputValue", 2047},
                          {"rateUnitsPerSec", 1024}, {"minValue", 0}, {"maxValue", 2047}, {"startValue", 1024},
                          {"activatesPitLimiter", false}}));
    QCOMPARE(ask("action_add_button_mapping", {{"channel", 4}}).value("message").toString(),
             QStringLiteral("Missing 'buttonIndex' parameter"));
}

// The two ways to store a mapping differ: adding one refuses a channel outside 2-11, while setting
// the whole list takes channel 12 as given. The refused add must also leave the list empty.
void TstWsInputHandlers::channelRuleAppliesToAddOnly()
{
    QCOMPARE(ask("action_add_button_mapping", {{"buttonIndex", 5}, {"channel", 12}}).value("message").toString(),
             QStringLiteral("Channel must be 2-11 (0-1 reserved for steering/throttle)"));
    QVERIFY(m_bench->rig.controller->buttonMappings().mappings.isEmpty());
    QCOMPARE(ask("set_button_mappings", {{"mappings", QJsonArray {QJsonObject {{"buttonIndex", 5}, {"channel", 12}}}}})
                 .value("success").toBool(), true);
    QCOMPARE(m_bench->rig.controller->buttonMappings().mappings.first().channel, 12);
    QCOMPARE(ask("set_button_mappings", {{"other", 1}}).value("message").toString(), QStringLiteral("Missing 'mappings' array"));
}

void TstWsInputHandlers::replacingAddKeepsThePlaceAndDropsExtraInputs()
{
    rigvane::ButtonMappingSet set;
    rigvane::ButtonMapping first;
    first.buttonIndex = 1;
    // Gives the mapping more inputs than the add request can be seen to name, so their absence
    // afterwards shows that the old entry was replaced and not merged.
    first.extraButtons = {7, 8};
    rigvane::ButtonMapping second;
    second.buttonIndex = 2;
    set.mappings = {first, second};
    m_bench->rig.controller->setButtonMappings(set);
    // Button 1 is already mapped at place 0, so this add overwrites that entry. The list stays at
    // two and button 2 keeps place 1.
    QCOMPARE(ask("action_add_button_mapping", {{"buttonIndex", 1}, {"channel", 6}, {"name", "Horn"}}).value("success").toBool(), true);
    const QList<rigvane::ButtonMapping> now = m_bench->rig.controller->buttonMappings().mappings;
    QCOMPARE(now.size(), 2);
    QCOMPARE(now.at(0).name, QStringLiteral("Horn"));
    QCOMPARE(now.at(0).channel, 6);
    QVERIFY(now.at(0).extraButtons.isEmpty());
    QCOMPARE(now.at(1).buttonIndex, 2);
    // A mapping without extra inputs leaves the key out instead of sending an empty array.
    QVERIFY(!ask("get_button_mappings").value("data").toObject().value("mappings").toArray().first().toObject().contains("extraButtons"));
}

void TstWsInputHandlers::setKeepsTheLastOfOneInputAtTheFirstPlace()
{
    // Four elements become three. Button 1 appears twice, so its later version (channel 5) takes
    // the place of the earlier one (channel 4); button 9 stays second; the number 42 becomes a
    // default mapping with button -1.
    const QJsonArray mappings {QJsonObject {{"buttonIndex", 1}, {"channel", 4}}, QJsonObject {{"buttonIndex", 9}},
                               QJsonObject {{"buttonIndex", 1}, {"channel", 5}}, 42};
    QCOMPARE(ask("set_button_mappings", {{"mappings", mappings}}).value("success").toBool(), true);
    const QList<rigvane::ButtonMapping> now = m_bench->rig.controller->buttonMappings().mappings;
    QCOMPARE(now.size(), 3);
    QCOMPARE(now.at(0).buttonIndex, 1);
    QCOMPARE(now.at(0).channel, 5);
    QCOMPARE(now.at(1).buttonIndex, 9);
    QCOMPARE(now.at(2).buttonIndex, -1);   // an element that is no object: a mapping of defaults
}

void TstWsInputHandlers::removeAndClear()
{
    ask("set_button_mappings", {{"mappings", QJsonArray {QJsonObject {{"buttonIndex", 1}}, QJsonObject {{"buttonIndex", 2}}}}});
    // With two mappings the valid indexes are 0 and 1, so 2 is the first one out of range and the
    // message names both numbers.
    QCOMPARE(ask("action_remove_button_mapping", {{"index", 2}}).value("message").toString(),
             QStringLiteral("Index 2 out of range (count: 2)"));
    // A negative, an absent and a fractional index share one message, which differs from the one
    // for an index past the end. The fraction is refused, not rounded to 0.
    for (const QJsonObject &data : {QJsonObject {{"index", -1}}, QJsonObject(), QJsonObject {{"index", 0.5}}})
        QCOMPARE(ask("action_remove_button_mapping", data).value("message").toString(),
                 QStringLiteral("Missing or invalid 'index' parameter"));
    QCOMPARE(ask("action_remove_button_mapping", {{"index", 0}}).value("success").toBool(), true);
    QCOMPARE(m_bench->rig.controller->buttonMappings().mappings.size(), 1);
    // Removing place 0 moves the next mapping up, so a client holding old indexes must read the
    // list again before removing another.
    QCOMPARE(m_bench->rig.controller->buttonMappings().mappings.first().buttonIndex, 2);
    QCOMPARE(ask("action_clear_button_mappings").value("success").toBool(), true);
    QVERIFY(m_bench->rig.controller->buttonMappings().mappings.isEmpty());
}

void TstWsInputHandlers::mappingAddedOverTheSocketDrivesItsChannel()
{
    QVERIFY(m_bench->rig.connectCar());
    QCOMPARE(ask("action_add_button_mapping", {{"buttonIndex", 2}, {"channel", 5}, {"outputValue", 2047}, {"startValue", 0}})
                 .value("success").toBool(), true);
    m_bench->rig.settle();
    m_bench->rig.start();
    m_bench->rig.tick();
    // The value before the press, compared at the end: without it, a channel already standing at
    // 2047 would pass as driven. Channel 5 of the mapping is element 5 here, so mapping channels
    // count from 0.
    const int resting = m_bench->rig.lastChannels()[5];
    m_bench->rig.setButton(ControllerRig::Wheel, 2, true);
    // The press has to reach the controller before the next frame is built, so the order is
    // button, settle, tick.
    m_bench->rig.settle();
    m_bench->rig.tick();
    QCOMPARE(m_bench->rig.lastChannels()[5], 2047);
    QVERIFY(resting != 2047);
}

void TstWsInputHandlers::roleAndIndexErrors()
{
    // Three separate failures: a good role without an index, a role with the wrong case, and a
    // good role whose index matches no device. The last one gets as far as trying to connect.
    QCOMPARE(ask("action_connect_helicopter_device", {{"role", "joystick"}}).value("message").toString(),
             QStringLiteral("Missing or invalid 'index'"));
    QCOMPARE(ask("action_connect_helicopter_device", {{"role", "Joystick"}, {"index", 0}}).value("message").toString(),
             QStringLiteral("Unknown role: Joystick"));
    QCOMPARE(ask("action_connect_helicopter_device", {{"role", "pedals"}, {"index", 99}}).value("message").toString(),
             QStringLiteral("Failed to connect pedals"));
    QSignalSpy pushed(m_bench->rig.controller->heliJoystickDevice(), &rigvane::InputDevice::connectedChanged);
    // Disconnecting with an unknown role still answers success, unlike connecting with one; the
    // spy shows that the joystick device doesn't change.
    QCOMPARE(ask("action_disconnect_helicopter_device", {{"role", "wing"}}),
             QJsonObject({{"event", "action_disconnect_helicopter_device"}, {"success", true}}));
    QVERIFY(pushed.isEmpty());

    QVERIFY(m_bench->client.subscribe({"event_helicopter_device_changed"}));
    const int mark = m_bench->client.mark();
    QCOMPARE(ask("action_connect_helicopter_device", {{"role", "joystick"}, {"index", 0}}).value("success").toBool(), true);
    // The push (after any for the device it replaced) comes before the reply.
    const QStringList events = m_bench->client.eventsSince(mark);
    QCOMPARE(events.last(), QStringLiteral("action_connect_helicopter_device"));
    // The reply is the last of the events since the mark, so the push is the one before it. With
    // two events that is position mark + 0, with three it is mark + 1.
    QCOMPARE(m_bench->client.messages().at(mark + int(events.size()) - 2).value("data").toObject(),
             QJsonObject({{"role", "joystick"}, {"connected", true}}));
    const QJsonObject devices = ask("get_helicopter_devices").value("data").toObject();
    QCOMPARE(devices.value("devices").toArray().size(), m_bench->rig.controller->availableInputDevices().size());
    QCOMPARE(devices.value("assigned").toObject().value("joystick").toString(), m_bench->rig.controller->heliJoystickDeviceName());
}

void TstWsInputHandlers::rateModeIsClamped_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("expected");
    // Modes are held to 0 through 2, so 7 becomes 2 and -1 becomes 0 instead of being refused.
    QTest::newRow("7") << 7 << 2;
    QTest::newRow("-1") << -1 << 0;
    QTest::newRow("1") << 1 << 1;
}

void TstWsInputHandlers::rateModeIsClamped()
{
    QFETCH(int, mode);
    QFETCH(int, expected);
    // The reply carries the mode in use, not the one sent. The second request shows that the
    // clamped mode was stored as well.
    QCOMPARE(ask("action_set_rate_mode", {{"mode", mode}}).value("data").toObject().value("mode").toInt(), expected);
    QCOMPARE(ask("get_helicopter_output").value("data").toObject().value("rateMode").toInt(), expected);
}

void TstWsInputHandlers::partialConfigChangesOnlyWhatItNames()
{
    // A helicopter profile, saved once: its file carries the helicopter section.
    rigvane::ProfileManager *profiles = m_bench->rig.controller->profileManager();
    profiles->ensureProfileForVehicle(QStringLiteral("rc_helicopter"), QStringLiteral("Heli"));
    profiles->saveActiveProfile();
    const rigvane::HelicopterConfig before = m_bench->rig.controller->helicopterConfig();
    QCOMPARE(ask("set_helicopter_config", {{"channels", QJsonObject {{"roll", 5}}}}).value("success").toBool(), true);
    // The expected result is the old configuration with one number changed, compared as JSON, so a
    // reset of any other serialized field fails. Roll is element 0 of the channels.
    rigvane::HelicopterConfig expected = before;
    expected.channels[0] = 5;
    QCOMPARE(m_bench->rig.controller->helicopterConfig().toJson(), expected.toJson());

    // Sends one field of one calibration. Afterwards the entry has the sent minimum, an empty name
    // and upper limits of 1.0, and entry 1 must be unchanged.
    ask("set_helicopter_config", {{"calibration", QJsonObject {{"roll", QJsonObject {{"inputMin", -0.9}}}}}});
    const rigvane::AxisConfig roll = m_bench->rig.controller->helicopterConfig().calibration[0];
    QVERIFY(roll.name.isEmpty());
    QCOMPARE(roll.inputMin, -0.9f);
    QCOMPARE(roll.inputMax, 1.0f);
    QCOMPARE(roll.maxOutput, 1.0f);
    QCOMPARE(m_bench->rig.controller->helicopterConfig().calibration[1].toJson(), before.calibration[1].toJson());
    // In memory only: the profile file still holds the old channels.
    const QString path = m_bench->rig.controller->profileManager()->profileFilePath(m_bench->rig.controller->profileManager()->activeProfileId());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonObject storedChannels = stored.value("helicopterConfig").toObject().value("channels").toObject();
    // Checked first because toInt() gives 0 for an absent key, which could pass as a stored
    // channel 0.
    QVERIFY(storedChannels.contains("roll"));
    QCOMPARE(storedChannels.value("roll").toInt(), before.channels[0]);
}

void TstWsInputHandlers::captureWithTheJoystickClosedStoresZero()
{
    rigvane::HelicopterConfig config = m_bench->rig.controller->helicopterConfig();
    // A start value other than 0, so that the 0 read afterwards must have been written by the
    // capture.
    config.calibration[0].inputMin = -0.7f;
    m_bench->rig.controller->profileManager()->setHelicopterConfig(config);
    const QJsonObject reply = ask("action_capture_helicopter_calibration", {{"function", "roll"}, {"point", "min"}});
    // With no joystick open the capture still succeeds and stores 0. A client can't tell from
    // "success" that a stick was read.
    QCOMPARE(reply, QJsonObject({{"event", "action_capture_helicopter_calibration"}, {"success", true}, {"value", 0}}));
    QCOMPARE(m_bench->rig.controller->helicopterConfig().calibration[0].inputMin, 0.0f);
    QVERIFY(m_bench->rig.controller->helicopterConfig().calibration[0].useCalibration);
    // Function and point are checked separately. "yaw" is no known function, and for a known one
    // the point "middle" is refused with its name in the message.
    QCOMPARE(ask("action_capture_helicopter_calibration", {{"function", "yaw"}, {"point", "min"}}).value("message").toString(),
             QStringLiteral("Unknown function"));
    QCOMPARE(ask("action_capture_helicopter_calibration", {{"function", "pitch"}, {"point", "middle"}}).value("message").toString(),
             QStringLiteral("Unknown point: middle"));
}

void TstWsInputHandlers::outputPreview()
{
    // Nothing connected: every raw value is 0.
    QJsonObject out = ask("get_helicopter_output").value("data").toObject();
    for (const char *f : {"roll", "pitch", "rudder"}) {
        const QJsonObject ch = out.value(f).toObject();
        QCOMPARE(ch.value("value").toInt(), 1023);
        QCOMPARE(ch.value("micros").toInt(), 1500);
        QCOMPARE(ch.value("percent").toInt(), 0);
    }
    // The configuration counts channels from 0 and the reply counts from 1, hence the added one.
    QCOMPARE(out.value("roll").toObject().value("channel").toInt(), m_bench->rig.controller->helicopterConfig().channels[0] + 1);

    // A calibration whose output is pinned at 1 gives full deflection at full rate.
    rigvane::HelicopterConfig config = m_bench->rig.controller->helicopterConfig();
    // Dual rates could scale the deflection, so they are off while full output is expected.
    config.dualRates.enabled = false;
    // With both output ends at 1 the raw input no longer matters, and roll must reach 2047, 2000
    // and 100 percent with nothing connected.
    config.calibration[0].minOutput = 1.0f;
    config.calibration[0].maxOutput = 1.0f;
    // An enabled pitch curve that lifts the bottom: the collective row follows it.
    config.pitchCurve.enabled = true;
    config.pitchCurve.points = {{0.4f, 0.5f, 0.6f, 0.7f, 0.8f}};
    m_bench->rig.controller->profileManager()->setHelicopterConfig(config);
    out = ask("get_helicopter_output").value("data").toObject();
    const QJsonObject roll = out.value("roll").toObject();
    QCOMPARE(roll.value("value").toInt(), 2047);
    QCOMPARE(roll.value("micros").toInt(), 2000);
    QCOMPARE(roll.value("percent").toInt(), 100);
    const QJsonObject throttle = out.value("throttle").toObject();
    // Repeats the collective's path up to the curve: calibration 2 is copied with its output range
    // set to 0 through 1 and applied to a raw value of 0. The clamp keeps the result inside the
    // curve.
    const float t = std::clamp([&] {
        rigvane::AxisConfig unipolar = config.calibration[2];
        unipolar.minOutput = 0.0f;
        unipolar.maxOutput = 1.0f;
        return unipolar.apply(0.0f, false);
    }(), 0.0f, 1.0f);
    // Five points make four segments, so t is stretched to 0 through 4 and the whole part picks
    // the segment. For t = 0.6, s is 2.4 and i is 2, y is 0.6 + 0.1 * 0.4 = 0.64, and the value is
    // int(1310.08) = 1310.
    const float s = t * 4.0f;
    const int i = int(s);
    // At t = 1 the index is 4 and points[i + 1] would lie past the end, so the last point, 0.8, is
    // used directly.
    const float y = i >= 4 ? 0.8f : config.pitchCurve.points[i] + (config.pitchCurve.points[i + 1] - config.pitchCurve.points[i]) * (s - i);
    QCOMPARE(throttle.value("value").toInt(), int(y * 2047.0f));
    // The curve's lowest point is 0.4, so the value can't be under 818 wherever the collective
    // stands.
    QVERIFY(throttle.value("value").toInt() >= int(0.4f * 2047.0f));
}

void TstWsInputHandlers::armingRefusedWhileTheCollectiveIsRaised()
{
    QVERIFY(m_bench->client.subscribe({"event_heli_armed"}));
    // A throttle stick that has moved and stands raised, with arming at idle on.
    rigvane::HelicopterConfig config = m_bench->rig.controller->helicopterConfig();
    config.armAtIdle = true;
    config.throttleAxis = 1;   // the rig's pedals give their throttle on Rx
    m_bench->rig.controller->profileManager()->setHelicopterConfig(config);
    QVERIFY(m_bench->rig.controller->connectHeliThrottle(1));
    m_bench->rig.setPedals(1.0f, 0.0f);
    // Lets the raised stick reach the controller before arming is asked for; the refusal depends
    // on that position.
    m_bench->rig.settle();
    QSignalSpy errors(m_bench->rig.controller.get(), &rigvane::RigvaneController::errorOccurred);
    const QJsonObject reply = ask("action_set_heli_armed", {{"armed", true}});
    // Success means that the request was handled. Whether the motor is armed stands in "armed",
    // and a client has to read that field.
    QCOMPARE(reply.value("success").toBool(), true);
    QCOMPARE(reply.value("data").toObject().value("armed").toBool(), false);
    QCOMPARE(ask("get_heli_armed").value("data").toObject().value("armed").toBool(), false);
    // The reason for the refusal isn't taken from the reply but from the controller's error
    // signal, which must fire exactly once.
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().at(0).toString(), QStringLiteral("Lower the collective before arming the motor."));
}

void TstWsInputHandlers::blankSaveNameLandsOnDiskAsRcHelicopter()
{
    // Three spaces count as no name, so the default name is used instead of a blank one.
    const QJsonObject reply = ask("action_save_helicopter_profile", {{"name", "   "}});
    QCOMPARE(reply.value("success").toBool(), true);
    const QJsonObject data = reply.value("data").toObject();
    QCOMPARE(data.value("name").toString(), QStringLiteral("RC Helicopter"));
    rigvane::ProfileManager *profiles = m_bench->rig.controller->profileManager();
    // Saving also makes the profile the active one, and the vehicle type follows it.
    QCOMPARE(profiles->activeProfileId(), data.value("profileId").toString());
    QCOMPARE(ask("get_vehicle_type").value("data").toObject().value("vehicleType").toString(), QStringLiteral("rc_helicopter"));
    // Read back from disk without a further save, so the request itself must have written the
    // file, with both the replaced name and the vehicle type.
    QFile file(profiles->profileFilePath(data.value("profileId").toString()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
    QCOMPARE(stored.value("name").toString(), QStringLiteral("RC Helicopter"));
    QCOMPARE(stored.value("vehicleType").toString(), QStringLiteral("rc_helicopter"));

    // Leaves the helicopter again: choosing the car must switch the active vehicle type back.
    QCOMPARE(ask("action_select_car").value("success").toBool(), true);
    QCOMPARE(m_bench->rig.controller->activeVehicleType(), QStringLiteral("rc_car"));
}

CADREL_TEST_MAIN(TstWsInputHandlers)
#include "tst_wsinputhandlers.moc"
