/*
 * Sends LED events through a test client and checks three things: the reply, the settings the
 * controller then holds, and the progress pushes. Most tests seed the controller directly, send
 * one or more events with ask(), and read the result back from the controller, so a fault in one
 * setter cannot hide behind another. The setter and missing-parameter tests run one data row at a
 * time, each on a rig built by init() and dropped by cleanup(). The push test adds a fake console
 * and depends on strict order: connect, trigger, wait for the commit line, answer it, disconnect.
 */
#include "fakereceiverconsole.h"
#include "testmain.h"
#include "wshandlerrig.h"

#include "profiles/ledsettings.h"
#include "remote/wsledhandler.h"

#include <memory>

using cadreltest::WsHandlerRig;

// The LED handler on the running server: every setter stores one changed copy of the
// controller's LED settings; the push to the receiver goes to a scripted console.
class TstWsLedHandler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void setters_data();
    void setters();
    void missingParameters_data();
    void missingParameters();
    void setSettingsClampsAndPending();
    void zoneDefaultsAndRemoval();
    void selectedLedShowsItsZoneColour();
    void triggerRefusalsAndAConfirmedPush();

private:
    // Returns a copy, so a value kept in a variable stays as it was. Call it again after each
    // event that should change the settings.
    rigvane::LedSettings stored() const { return m_w->rig.controller->ledSettings(); }
    // Seeds the controller without going through the server. The pending flag is taken from the
    // JSON separately, so a seed without that key starts with false, whatever fromJson() leaves
    // there.
    void preset(const QJsonObject &json)
    {
        rigvane::LedSettings s = rigvane::LedSettings::fromJson(json);
        s.configPending = json.value("configPending").toBool();
        m_w->rig.controller->setLedSettings(s);
    }

    std::unique_ptr<WsHandlerRig> m_w;
};

// Qt Test calls this before each test function and again before each data row, so no row sees
// settings left by an earlier one. If the QVERIFY fails, the test function itself is skipped.
void TstWsLedHandler::init()
{
    cadreltest::failOnUnexpectedWarnings();
    m_w = std::make_unique<WsHandlerRig>();
    QVERIFY(m_w->start({"event_led_push_progress"}));
}

void TstWsLedHandler::cleanup()
{
    // Without this, the assignment in the next init() would build the new rig while the old one
    // still exists.
    m_w.reset();
}

// The last two columns are partial: a row names just the keys it cares about, and setters()
// compares those and no others. That lets a row state one effect without listing the full
// settings.
void TstWsLedHandler::setters_data()
{
    QTest::addColumn<QJsonObject>("before");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QJsonObject>("data");
    QTest::addColumn<QJsonObject>("replyHas");
    QTest::addColumn<QJsonObject>("storedHas");

    // The selection sits on the last of eight LEDs, index 7, so a smaller count must move it and a
    // larger one must not.
    const QJsonObject eight {{"ledCount", 8}, {"selectedLedIndex", 7}};
    // A count of 0 is raised to 1 and not refused. The one LED left has index 0, so the selection
    // drops from 7 to 0.
    QTest::newRow("count 0") << eight << "set_led_count" << QJsonObject {{"count", 0}}
                             << QJsonObject {{"ledCount", 1}}
                             << QJsonObject {{"ledCount", 1}, {"selectedLedIndex", 0}, {"configPending", true}};
    QTest::newRow("count 1") << eight << "set_led_count" << QJsonObject {{"count", 1}}
                             << QJsonObject {{"ledCount", 1}} << QJsonObject {{"ledCount", 1}};
    // The count stops at 300. Index 7 still exists on the longer strip, so the selection stays.
    QTest::newRow("count 500") << eight << "set_led_count" << QJsonObject {{"count", 500}}
                               << QJsonObject {{"ledCount", 300}}
                               << QJsonObject {{"ledCount", 300}, {"selectedLedIndex", 7}};
    // With five LEDs the highest index is 4, so the selected 7 becomes 4.
    QTest::newRow("count 5 lowers the selection")
        << eight << "set_led_count" << QJsonObject {{"count", 5}} << QJsonObject {{"ledCount", 5}}
        << QJsonObject {{"selectedLedIndex", 4}};
    // The upper limit is 99, not 100. The next row covers the lower end, where -5 becomes 0.
    QTest::newRow("brightness 100") << QJsonObject() << "set_led_brightness" << QJsonObject {{"brightness", 100}}
                                    << QJsonObject {{"brightness", 99}}
                                    << QJsonObject {{"brightness", 99}, {"configPending", true}};
    QTest::newRow("brightness -5") << QJsonObject() << "set_led_brightness" << QJsonObject {{"brightness", -5}}
                                   << QJsonObject {{"brightness", 0}} << QJsonObject {{"brightness", 0}};
    QTest::newRow("percentage 120") << QJsonObject() << "set_active_percentage"
                                    << QJsonObject {{"percentage", 120}} << QJsonObject {{"activePercentage", 100}}
                                    << QJsonObject {{"activePercentage", 100}, {"configPending", true}};
    // Mode names are case-sensitive. "Range" is not "range", so it ends as global. The seed is
    // per_led to show that an unknown name replaces the old mode and does not leave it in place.
    QTest::newRow("mode Range") << QJsonObject {{"mode", "per_led"}} << "set_led_mode"
                                << QJsonObject {{"mode", "Range"}} << QJsonObject {{"mode", "global"}}
                                << QJsonObject {{"mode", "global"}, {"configPending", false}};
    QTest::newRow("mode empty") << QJsonObject {{"mode", "range"}} << "set_led_mode" << QJsonObject {{"mode", ""}}
                                << QJsonObject {{"mode", "global"}} << QJsonObject {{"mode", "global"}};
    QTest::newRow("mode range") << QJsonObject() << "set_led_mode" << QJsonObject {{"mode", "range"}}
                                << QJsonObject {{"mode", "range"}} << QJsonObject {{"mode", "range"}};

    // Bare r, g or b values change just the components sent: 10, 20, 30 with g = 10 gives 10, 10,
    // 30.
    const QJsonObject grey {{"globalColor", QJsonObject {{"r", 10}, {"g", 20}, {"b", 30}}}};
    const QJsonObject g10keep {{"r", 10}, {"g", 10}, {"b", 30}};
    QTest::newRow("components keep the rest")
        << grey << "set_led_color" << QJsonObject {{"g", 10}} << QJsonObject {{"color", g10keep}}
        << QJsonObject {{"globalColor", g10keep}, {"configPending", true}};
    // Inside a "color" object a component left out counts as 0 and does not keep its old value:
    // 10, 20, 30 becomes 0, 10, 0. The two forms of the same event must stay distinct.
    const QJsonObject g10 {{"r", 0}, {"g", 10}, {"b", 0}};
    QTest::newRow("colour object defaults the rest")
        << grey << "set_led_color" << QJsonObject {{"color", QJsonObject {{"g", 10}}}}
        << QJsonObject {{"color", g10}} << QJsonObject {{"globalColor", g10}};
    const QJsonObject red {{"r", 255}, {"g", 0}, {"b", 0}};
    // LED 20 does not exist on a strip of eight, yet its colour is stored. Entries are found by
    // their own "index" value, not by their place in the array.
    QTest::newRow("per-LED index past the count appended")
        << QJsonObject {{"mode", "per_led"}, {"ledCount", 8}} << "set_led_color"
        << QJsonObject {{"index", 20}, {"color", QJsonObject {{"r", 255}, {"g", 0}, {"b", 0}}}}
        << QJsonObject {{"color", red}}
        << QJsonObject {{"ledColors", QJsonArray {QJsonObject {{"index", 20}, {"color", red}}}}};
    const QJsonArray oneZone {QJsonObject {{"startPercent", 0}, {"endPercent", 100}, {"color", red}}};
    // With one zone, index 5 matches nothing. The reply still reports success, and the colour must
    // not spill over into the zone or the global colour, which keeps its default of 0, 255, 0.
    QTest::newRow("zone index past the list changes nothing")
        << QJsonObject {{"mode", "range"}, {"rangeZones", oneZone}} << "set_led_color"
        << QJsonObject {{"zoneIndex", 5}, {"b", 77}} << QJsonObject {{"success", true}}
        << QJsonObject {{"rangeZones", oneZone}, {"globalColor", QJsonObject {{"r", 0}, {"g", 255}, {"b", 0}}}};
    // A component wraps at 256 where brightness and count are clamped: 257 becomes 1. Green stays
    // 255 because it comes from the default colour.
    QTest::newRow("wrapped component") << QJsonObject() << "set_led_color" << QJsonObject {{"r", 257}}
                                       << QJsonObject {{"color", QJsonObject {{"r", 1}, {"g", 255}, {"b", 0}}}}
                                       << QJsonObject();

    // Selection and power never mark the strip for sending.
    const QJsonObject pending {{"configPending", true}, {"ledCount", 8}, {"rangeZones", oneZone}};
    // The seed has the flag set, so this row shows that power does not clear it. The next one
    // starts with false and shows that power does not set it.
    QTest::newRow("power keeps pending") << pending << "set_led_power" << QJsonObject {{"on", false}}
                                         << QJsonObject {{"powerOn", false}}
                                         << QJsonObject {{"powerOn", false}, {"configPending", true}};
    // The key is present, so this is not a missing parameter. The number 1 is not a JSON bool, and
    // toBool() turns it into false, not true.
    QTest::newRow("power not a bool") << QJsonObject() << "set_led_power" << QJsonObject {{"on", 1}}
                                      << QJsonObject {{"powerOn", false}}
                                      << QJsonObject {{"configPending", false}};
    QTest::newRow("button keeps pending") << pending << "set_power_button" << QJsonObject {{"buttonIndex", 1005}}
                                          << QJsonObject {{"powerButtonIndex", 1005}}
                                          << QJsonObject {{"powerButtonIndex", 1005}, {"configPending", true}};
    // The seed gives no count, so the index is held to the default strip: 40 becomes 7, the last
    // of eight.
    QTest::newRow("selected LED clamped") << QJsonObject() << "set_selected_led" << QJsonObject {{"index", 40}}
                                          << QJsonObject {{"selectedLedIndex", 7}}
                                          << QJsonObject {{"selectedLedIndex", 7}, {"configPending", false}};
    // Selecting a zone also returns its range and colour, so the client can show the zone without
    // a second request.
    QTest::newRow("selected zone") << pending << "set_selected_zone" << QJsonObject {{"index", 0}}
                                   << QJsonObject {{"selectedZoneIndex", 0}, {"startPercent", 0},
                                                   {"endPercent", 100}, {"color", red}}
                                   << QJsonObject {{"configPending", true}};
    // Together with the "mode Range" row, which ends with false, this shows that a mode change
    // leaves the flag as it finds it.
    QTest::newRow("mode keeps pending") << pending << "set_led_mode" << QJsonObject {{"mode", "per_led"}}
                                        << QJsonObject {{"mode", "per_led"}}
                                        << QJsonObject {{"configPending", true}};
}

// Runs one row: seed, send, check the reply, check the stored settings. A failed QCOMPARE leaves
// the function at once, so later checks may rely on the earlier ones.
void TstWsLedHandler::setters()
{
    QFETCH(QJsonObject, before);
    QFETCH(QString, event);
    QFETCH(QJsonObject, data);
    QFETCH(QJsonObject, replyHas);
    QFETCH(QJsonObject, storedHas);
    preset(before);
    const QJsonObject reply = m_w->ask(event, data);
    QCOMPARE(reply.value("success").toBool(), true);
    // Loops over the expected keys, not the reply, so extra keys in the reply do not fail the row.
    for (auto it = replyHas.begin(); it != replyHas.end(); ++it)
        QCOMPARE(reply.value(it.key()), it.value());
    // The handler's own JSON form is the common ground for comparing. The pending flag is added by
    // hand from the settings so that rows can name it like the other keys.
    QJsonObject now = rigvane::WsLedHandler::ledSettingsJson(stored());
    now.insert("configPending", stored().configPending);
    for (auto it = storedHas.begin(); it != storedHas.end(); ++it)
        QCOMPARE(now.value(it.key()), it.value());
    // Stored in the active profile too, not only in the working copy.
    QCOMPARE(m_w->rig.controller->profileManager()->ledSettings().toJson(), stored().toJson());
}

// The two zone events at the end have no "missing" text. Without an index they fall back to the
// selected zone, and on a fresh rig there is no zone to find.
void TstWsLedHandler::missingParameters_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("message");
    QTest::newRow("power") << "set_led_power" << "Missing 'on' parameter";
    QTest::newRow("brightness") << "set_led_brightness" << "Missing 'brightness' parameter";
    QTest::newRow("mode") << "set_led_mode" << "Missing 'mode' parameter";
    QTest::newRow("selected LED") << "set_selected_led" << "Missing 'index' parameter";
    QTest::newRow("count") << "set_led_count" << "Missing 'count' parameter";
    QTest::newRow("percentage") << "set_active_percentage" << "Missing 'percentage' parameter";
    QTest::newRow("button") << "set_power_button" << "Missing 'buttonIndex' parameter";
    QTest::newRow("selected zone") << "set_selected_zone" << "Missing 'index' parameter";
    QTest::newRow("remove zone") << "remove_zone" << "Invalid zone index";
    QTest::newRow("set zone") << "set_zone" << "Invalid zone index";
}

// An unrelated key is sent so that the data is not empty, which proves the handler looks for its
// own key. The whole reply is compared, and a refused event must leave the settings as they were.
void TstWsLedHandler::missingParameters()
{
    QFETCH(QString, event);
    QFETCH(QString, message);
    const QJsonObject before = stored().toJson();
    QCOMPARE(m_w->ask(event, {{"other", 1}}),
             QJsonObject({{"event", event}, {"success", false}, {"message", message}}));
    QCOMPARE(stored().toJson(), before);
}

// Covers the event that changes several settings at once. Its rules differ from the single
// setters: a selection is clamped only if it is sent, and zones are taken as given.
void TstWsLedHandler::setSettingsClampsAndPending()
{
    preset({{"ledCount", 8}, {"selectedLedIndex", 3}, {"selectedZoneIndex", 0}});
    // Brightness 150 must be cut to 99. The second array entry is the number 3, not an object, to
    // see what becomes of a malformed zone.
    QJsonObject reply = m_w->ask("set_led_settings",
                                 {{"ledCount", 2}, {"brightness", 150}, {"mode", "per_led"},
                                  {"selectedZoneIndex", 4},
                                  {"rangeZones", QJsonArray {QJsonObject {{"startPercent", -10}}, 3}}});
    QCOMPARE(reply, QJsonObject({{"event", "set_led_settings"}, {"success", true}}));
    rigvane::LedSettings s = stored();
    QCOMPARE(s.ledCount, 2);
    QCOMPARE(s.brightness, 99);
    QCOMPARE(s.mode, rigvane::LedMode::PerLed);
    // Not given, so not clamped to the smaller strip.
    QCOMPARE(s.selectedLedIndex, 3);
    // Clamped against the zones before the new list: there were none.
    QCOMPARE(s.selectedZoneIndex, 0);
    // The malformed entry is not dropped. It becomes a zone with default values, ending at 100 and
    // with the default colour, so both entries count.
    QCOMPARE(s.rangeZones.size(), 2);
    // Percentages in a full list are not clamped here, whereas set_zone cuts them to 0 to 100.
    QCOMPARE(s.rangeZones.at(0).startPercent, -10);
    QCOMPARE(s.rangeZones.at(1).endPercent, 100);
    QCOMPARE(s.rangeZones.at(1).color, rigvane::RgbColor());
    QVERIFY(s.configPending);

    // Starts again with the flag off. Power, selection and button are not part of what is sent to
    // the strip, so changing all three must leave it off. The index -3 is raised to 0.
    preset({});
    m_w->ask("set_led_settings", {{"powerOn", false}, {"selectedLedIndex", -3}, {"powerButtonIndex", 12}});
    s = stored();
    QCOMPARE(s.powerOn, false);
    QCOMPARE(s.selectedLedIndex, 0);
    QCOMPARE(s.powerButtonIndex, 12);
    QVERIFY(!s.configPending);
}

// Follows one zone list from empty to three and back to empty. Each step needs the selection left
// by the one before, so the order of the calls matters.
void TstWsLedHandler::zoneDefaultsAndRemoval()
{
    // An unusual global colour shows where a new zone gets its colour when none is sent.
    preset({{"globalColor", QJsonObject {{"r", 1}, {"g", 2}, {"b", 3}}}});
    QCOMPARE(m_w->ask("add_zone").value("zoneIndex").toInt(), 0);
    QCOMPARE(m_w->ask("add_zone").value("zoneIndex").toInt(), 1);
    // add_zone stores 150 and -4 without clamping. The set_zone call further down sends the same
    // two numbers and does clamp them.
    QCOMPARE(m_w->ask("add_zone", {{"startPercent", 150}, {"endPercent", -4}}).value("zoneIndex").toInt(), 2);
    rigvane::LedSettings s = stored();
    QCOMPARE(s.rangeZones.size(), 3);
    QCOMPARE(s.rangeZones.at(0), (rigvane::LedRangeZone {0, 100, rigvane::RgbColor {1, 2, 3}}));
    // The first zone already reaches 100, and the second starts there.
    QCOMPARE(s.rangeZones.at(1).startPercent, 100);
    QCOMPARE(s.rangeZones.at(2).startPercent, 150);
    // Each added zone becomes the selected one. The set_zone and remove_zone calls below count on
    // this when they send no index.
    QCOMPARE(s.selectedZoneIndex, 2);

    // Acts on zone 2, the selected one. The limits are applied one by one, 150 to 100 and -4 to 0,
    // so an end below the start is accepted.
    QVERIFY(m_w->ask("set_zone", {{"startPercent", 150}, {"endPercent", -4}}).value("success").toBool());
    QCOMPARE(stored().rangeZones.at(2).startPercent, 100);
    QCOMPARE(stored().rangeZones.at(2).endPercent, 0);
    // With three zones the highest valid index is 2. A zone index out of range is refused here,
    // unlike an LED index, which is clamped.
    QCOMPARE(m_w->ask("set_selected_zone", {{"index", 3}}).value("message").toString(),
             QStringLiteral("Invalid zone index"));
    // An explicit -1 is an error. It does not mean "use the selected zone", which takes leaving
    // the key out.
    QCOMPARE(m_w->ask("set_zone", {{"index", -1}}).value("message").toString(), QStringLiteral("Invalid zone index"));

    // The last of three, selected: the selection moves to the new last.
    QCOMPARE(m_w->ask("remove_zone").value("selectedZoneIndex").toInt(), 1);
    QCOMPARE(stored().rangeZones.size(), 2);
    QCOMPARE(m_w->ask("remove_zone", {{"index", 0}}).value("selectedZoneIndex").toInt(), 0);
    // Removing the last zone leaves the selection at 0 although nothing is there. The next removal
    // must therefore fail because the list is empty.
    QCOMPARE(m_w->ask("remove_zone").value("selectedZoneIndex").toInt(), 0);
    QVERIFY(stored().rangeZones.isEmpty());
    QCOMPARE(m_w->ask("remove_zone").value("message").toString(), QStringLiteral("Invalid zone index"));
}

void TstWsLedHandler::selectedLedShowsItsZoneColour()
{
    const QJsonObject red {{"r", 255}, {"g", 0}, {"b", 0}};
    const QJsonObject blue {{"r", 0}, {"g", 0}, {"b", 255}};
    // Two zones meet at 50 percent on ten LEDs, so the border lies between LED 4, which shows red,
    // and LED 5, which shows blue.
    preset({{"mode", "range"}, {"ledCount", 10},
            {"rangeZones", QJsonArray {QJsonObject {{"startPercent", 0}, {"endPercent", 50}, {"color", red}},
                                       QJsonObject {{"startPercent", 50}, {"endPercent", 100}, {"color", blue}}}}});
    QCOMPARE(m_w->ask("set_selected_led", {{"index", 4}}).value("color").toObject(), red);
    QCOMPARE(m_w->ask("set_selected_led", {{"index", 5}}).value("color").toObject(), blue);

    // Works on a local copy that is never stored. ledShownColor() takes the settings as an
    // argument, so the per-LED case needs no server round trip.
    rigvane::LedSettings perLed = stored();
    perLed.mode = rigvane::LedMode::PerLed;
    perLed.setLedColor(2, rigvane::RgbColor {9, 9, 9});
    QCOMPARE(rigvane::WsLedHandler::ledShownColor(perLed, 2), (rigvane::RgbColor {9, 9, 9}));
    // LED 3 has no colour of its own and falls back to the global colour.
    QCOMPARE(rigvane::WsLedHandler::ledShownColor(perLed, 3), perLed.globalColor);
}

// Walks the push through its states: refused without a receiver, started, refused while running,
// then confirmed by the console.
void TstWsLedHandler::triggerRefusalsAndAConfirmedPush()
{
    int mark = m_w->client.mark();
    QCOMPARE(m_w->ask("trigger_led_config"),
             QJsonObject({{"event", "trigger_led_config"}, {"success", false},
                          {"message", "Receiver not connected over USB"}}));

    cadreltest::FakeReceiverConsole console;
    QVERIFY(console.open());
    QVERIFY(m_w->rig.controller->connectReceiver(console.portName(), 115200));
    // Marked after connecting, so that messages caused by the connection itself are not counted.
    mark = m_w->client.mark();
    QCOMPARE(m_w->ask("trigger_led_config"),
             QJsonObject({{"event", "trigger_led_config"}, {"success", true}, {"message", "LED config push started"}}));
    // The "started" push arrives before the reply to the request that caused it. A client must be
    // ready for progress before it sees the answer.
    QCOMPARE(m_w->client.eventsSince(mark), QStringList({"event_led_push_progress", "trigger_led_config"}));
    QCOMPARE(m_w->pushes("event_led_push_progress", mark).at(0), QJsonObject({{"state", "started"}}));

    mark = m_w->client.mark();
    // The console has not answered yet, so the first push is still running. The refusal must not
    // send another progress event.
    QCOMPARE(m_w->ask("trigger_led_config").value("message").toString(),
             QStringLiteral("LED config push already in progress"));
    QCOMPARE(m_w->client.eventsSince(mark), QStringList({"trigger_led_config"}));

    // Waiting for the commit line first matters: an OK sent earlier would answer a commit that the
    // controller has not made.
    QVERIFY(console.waitForLine("LED_COMMIT"));
    QVERIFY(console.sendLine("LED_COMMIT_OK"));
    // The result comes from the serial side and not as a reply, so it has to be polled for. The
    // mark lies after "started", which leaves the final event as the single match.
    QTRY_COMPARE(m_w->pushes("event_led_push_progress", mark).size(), 1);
    const QJsonObject done = m_w->pushes("event_led_push_progress", mark).at(0);
    QCOMPARE(done.value("state").toString(), QStringLiteral("success"));
    QCOMPARE(done.value("success").toBool(), true);
    QCOMPARE(done.value("message").toString(), QStringLiteral("LED configuration saved to receiver."));
    QVERIFY(!m_w->rig.controller->isLedPushInProgress());

    // After success the state goes back to idle, so the outcome itself is visible in the pushed
    // event and not in the status.
    const QJsonObject status = m_w->ask("get_led_status").value("data").toObject();
    QCOMPARE(status.value("configState").toString(), QStringLiteral("idle"));
    QVERIFY(status.contains("configLedIndex"));
    // Disconnects while the console still exists. The console is a local and goes at the end of
    // this function, but the rig lives on until cleanup().
    m_w->rig.controller->disconnectReceiver();
}

// The .moc include that follows is needed because a Q_OBJECT class is defined in a .cpp file.
// Without it the class has no meta-object code to link against.
CADREL_TEST_MAIN(TstWsLedHandler)
#include "tst_wsledhandler.moc"
