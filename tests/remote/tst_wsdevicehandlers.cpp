/*
 * Drives a running WebSocket server through a test client and compares the JSON replies, and the
 * pushes that arrive around them, with literal values. A test sends its requests through ask() and
 * then reads the controller on the same bench directly, so a reply is checked against what really
 * happened. Tests about pushes subscribe first, take client.mark() before acting and look at the
 * messages from that mark on, where position counts as well as content. The rig's calls, such as
 * connectCar() and setPedals(), bring about the hardware state, with settle() after an input
 * change and before the next request.
 */
#include "wshandlerrig.h"
#include "testmain.h"
#include "wstestclient.h"

#include "core/crsfprotocol.h"
#include "core/elrswifiswitch.h"
#include "profiles/profilemanager.h"
#include "remote/websocketserver.h"
#include "remote/wshandlerregistry.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSignalSpy>

#include <memory>

using cadreltest::ControllerRig;
using cadreltest::WsTestClient;

// The device and transmission handlers as the phone app meets them: a real client on the
// running server, the controller on the scripted rig with its transmitter on a pty.
class TstWsDeviceHandlers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so no connection
    // or subscription carries over from one row to the next.
    void init();
    void cleanup();

    void deviceIndexIsAWholeNumber_data();
    void deviceIndexIsAWholeNumber();
    void transmitterConnectOpensOnlyListedPorts();
    void autoConnectReportsTheFourStates();
    void unplugPushesOnceNothingForNothing();

    void channelBounds_data();
    void channelBounds();
    void startRules();
    void refusedStartErrorArrivesAfterTheReply();
    void elrsParameterWrites();
    void configKickComesSixSecondsAfterTheLastStart();
    void wifiTargetIsComparedExactly();

private:
    // Leaving out the second argument sends an empty object, which is how the tests below exercise
    // a missing parameter.
    QJsonObject ask(const QString &event, const QJsonObject &data = QJsonObject())
    {
        return m_bench->ask(event, data);
    }

    std::unique_ptr<cadreltest::WsHandlerRig> m_bench;
};

void TstWsDeviceHandlers::init()
{
    cadreltest::failOnUnexpectedWarnings();
    m_bench = std::make_unique<cadreltest::WsHandlerRig>();
    // A failure here makes Qt Test skip the test function, so the tests can use m_bench without
    // checking it. The event list is empty; tests that look for pushes subscribe on their own.
    QVERIFY(m_bench->start({}));
}

void TstWsDeviceHandlers::cleanup()
{
    // Qt Test also calls cleanup() after a test that returned early from a failed check, so the
    // server and the rig are gone before the next init().
    m_bench.reset();
}

void TstWsDeviceHandlers::deviceIndexIsAWholeNumber_data()
{
    QTest::addColumn<QJsonObject>("data");
    QTest::addColumn<bool>("tried");
    // A string is refused even when its text is a number: "2" is not converted to 2.
    QTest::newRow("a string") << QJsonObject({{"deviceIndex", "2"}}) << false;
    QTest::newRow("a fraction") << QJsonObject({{"deviceIndex", 2.5}}) << false;
    QTest::newRow("negative") << QJsonObject({{"deviceIndex", -1}}) << false;
    QTest::newRow("missing") << QJsonObject() << false;
    // JSON has a single number type, so 2.0 is the same value as 2 and passes as a whole number,
    // while 2.5 above does not.
    QTest::newRow("2.0") << QJsonObject({{"deviceIndex", 2.0}}) << true;
}

void TstWsDeviceHandlers::deviceIndexIsAWholeNumber()
{
    QFETCH(QJsonObject, data);
    QFETCH(bool, tried);
    const QJsonObject reply = ask("action_connect_pedals", data);
    if (!tried) {
        QCOMPARE(reply, QJsonObject({{"event", "action_connect_pedals"}, {"success", false},
                                     {"message", "Missing or invalid 'deviceIndex' parameter"}}));
        // The refusal must also leave the controller alone; the reply by itself would not show
        // that.
        QVERIFY(!m_bench->rig.controller->isPedalsConnected());
        return;
    }
    QCOMPARE(reply.value("success").toBool(), true);
    QVERIFY(m_bench->rig.controller->isPedalsConnected());
    // 40 is a whole number and passes the parameter check, so this failure comes from the
    // connection attempt and its message names the index. The rig lists three devices, as checked
    // below.
    QCOMPARE(ask("action_connect_shifter", {{"deviceIndex", 40}}).value("message").toString(),
             QStringLiteral("Failed to connect shifter at index 40"));
    // The failed shifter attempt must not have dropped the pedals connected just before.
    QCOMPARE(ask("get_pedals_status").value("data").toObject().value("connected").toBool(), true);
    const QJsonArray devices = ask("get_input_devices").value("data").toObject().value("devices").toArray();
    QCOMPARE(devices.size(), 3);
    QCOMPARE(devices.first().toObject().value("numButtons").toInt(), 16);
    QCOMPARE(devices.first().toObject().value("numPovs").toInt(), 4);
}

void TstWsDeviceHandlers::transmitterConnectOpensOnlyListedPorts()
{
    // Opens the scripted transmitter without connecting the controller to it; the
    // isSerialConnected() check below depends on that.
    QVERIFY(m_bench->rig.openTransmitter());
    // A second working port that the server does not list. Since it opens without trouble, the
    // refusal shows that the list decides, not whether the device could be opened.
    cadreltest::FakeTransmitter unlisted;
    QVERIFY(unlisted.open());
    const QJsonObject refused = ask("action_connect_transmitter", {{"port", unlisted.portName()}});
    QCOMPARE(refused, QJsonObject({{"event", "action_connect_transmitter"}, {"success", false}, {"isGpioUart", false},
                                   {"message", QStringLiteral("Failed to connect to ") + unlisted.portName()}}));
    QVERIFY(!m_bench->rig.controller->isSerialConnected());
    QCOMPARE(ask("action_connect_transmitter").value("message").toString(), QStringLiteral("Missing 'port' parameter"));
    // "isGpioUart" belongs to replies for a port that was named, whether it connected or not. A
    // request without a port is turned down earlier and its reply lacks the field.
    QVERIFY(!ask("action_connect_transmitter").contains("isGpioUart"));
    QCOMPARE(ask("action_connect_receiver", {{"port", "/dev/sda"}}).value("message").toString(),
             QStringLiteral("Failed to connect receiver to /dev/sda"));

    const QJsonObject connected = ask("action_connect_transmitter", {{"port", m_bench->rig.transmitter.portName()}});
    QCOMPARE(connected, QJsonObject({{"event", "action_connect_transmitter"}, {"success", true}, {"isGpioUart", false}}));
    const QJsonObject status = ask("get_transmitter_status").value("data").toObject();
    QCOMPARE(status.value("connected").toBool(), true);
    QCOMPARE(status.value("portName").toString(), m_bench->rig.controller->serialPortName());
    QCOMPARE(status.value("deviceName").toString(), QStringLiteral("VEQ Transmitter"));
    const QJsonArray ports = ask("get_serial_ports").value("data").toObject().value("ports").toArray();
    // Two scripted transmitters are open at this point but just the rig's own is reported, which
    // confirms that the other one was unlisted.
    QCOMPARE(ports.size(), 1);
    QCOMPARE(ports.first().toObject().value("name").toString(), m_bench->rig.transmitter.portName());
}

void TstWsDeviceHandlers::autoConnectReportsTheFourStates()
{
    // "success" says that the attempt was carried out, not that something was found: with nothing
    // plugged in it is still true and all four states are false.
    QCOMPARE(ask("action_auto_connect"),
             QJsonObject({{"event", "action_auto_connect"}, {"success", true},
                          {"data", QJsonObject {{"transmitter", false}, {"wheelbase", false}, {"pedals", false}, {"shifter", false}}}}));
    QVERIFY(m_bench->rig.connect(ControllerRig::Wheel));
    QCOMPARE(ask("action_auto_connect").value("data").toObject().value("wheelbase").toBool(), true);
    QCOMPARE(ask("get_app_mode").value("data").toObject(), QJsonObject({{"mode", "pc"}}));
}

void TstWsDeviceHandlers::unplugPushesOnceNothingForNothing()
{
    QVERIFY(m_bench->client.subscribe({"event_device_disconnected"}));
    int mark = m_bench->client.mark();
    // Disconnecting a wheel base that was not connected succeeds, yet must not push a disconnect
    // event, so the reply is the one message after the mark.
    QCOMPARE(ask("action_disconnect_wheelbase").value("success").toBool(), true);
    QCOMPARE(m_bench->client.eventsSince(mark), QStringList({"action_disconnect_wheelbase"}));

    QVERIFY(m_bench->rig.connectTransmitter());
    // Taken again once the transmitter is connected, so that messages from before the unplug stay
    // out of the comparison.
    mark = m_bench->client.mark();
    m_bench->rig.unplugTransmitter();
    QTRY_VERIFY(!m_bench->rig.controller->isSerialConnected());
    // Serves as a fence: its reply follows the pushes sent before it, so a duplicate disconnect
    // event would show up between the two expected names.
    ask("get_app_mode");
    QCOMPARE(m_bench->client.eventsSince(mark), QStringList({"event_device_disconnected", "get_app_mode"}));
    QCOMPARE(m_bench->client.messages().at(mark).value("data").toObject(), QJsonObject({{"device", "transmitter"}}));
}

void TstWsDeviceHandlers::channelBounds_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("message");
    // The rows sit on the edges: 16 is the first index past 15 and 2048 the first value past 2047,
    // while 2047 itself is accepted. An empty message marks a row that must succeed.
    QTest::newRow("index 16") << 16 << 100 << "Invalid channel index. Must be 0-15.";
    QTest::newRow("index -3") << -3 << 100 << "Invalid channel index. Must be 0-15.";
    QTest::newRow("value 2048") << 0 << 2048 << "Invalid channel value. Must be 0-2047.";
    QTest::newRow("value 2047") << 7 << 2047 << "";
}

void TstWsDeviceHandlers::channelBounds()
{
    QFETCH(int, index);
    QFETCH(int, value);
    QFETCH(QString, message);
    const QJsonObject reply = ask("set_channel", {{"index", index}, {"value", value}});
    QCOMPARE(reply.value("success").toBool(), message.isEmpty());
    // A successful reply has no "message", and a missing JSON value reads as an empty string, so
    // one comparison serves both kinds of row.
    QCOMPARE(reply.value("message").toString(), message);
    if (message.isEmpty()) {
        QCOMPARE(m_bench->rig.controller->channelValue(index), value);
        // The value is read back over the socket too, so the array position in the reply must
        // match the channel index that was set.
        QCOMPARE(ask("get_channels").value("data").toObject().value("channels").toArray().at(index).toInt(), value);
    }
}

void TstWsDeviceHandlers::startRules()
{
    QCOMPARE(ask("action_start").value("message").toString(),
             QStringLiteral("Not ready to transmit. Ensure serial port and wheel base are connected."));
    QVERIFY(m_bench->rig.connectCar());
    m_bench->rig.settle();
    // A pressed pedal: refused with the controller's reason.
    m_bench->rig.setPedals(0.8f, -1.0f);
    m_bench->rig.settle();
    const QJsonObject pressed = ask("action_start");
    QCOMPARE(pressed.value("success").toBool(), false);
    // Compared while the pedal is still held down, because checkPedalsReleased() describes the
    // present input. The prefix check that follows keeps two empty strings from passing as equal.
    QCOMPARE(pressed.value("message").toString(), m_bench->rig.controller->checkPedalsReleased());
    QVERIFY(pressed.value("message").toString().startsWith(QLatin1String("Release the ")));
    QVERIFY(!m_bench->rig.controller->isRunning());

    // -1.0 on both axes is the released position; settle() lets the controller take it in before
    // the next start.
    m_bench->rig.setPedals(-1.0f, -1.0f);
    m_bench->rig.settle();
    QCOMPARE(ask("action_start"), QJsonObject({{"event", "action_start"}, {"success", true}}));
    m_bench->rig.holdTransmitTimer();
    QVERIFY(m_bench->rig.controller->isRunning());
    // Starting twice is not an error: the second reply succeeds with a note, and the run goes on.
    QCOMPARE(ask("action_start"), QJsonObject({{"event", "action_start"}, {"success", true}, {"message", "Already running"}}));
    QVERIFY(m_bench->rig.transmitter.waitForLine("START"));
    // Leaves time for a second START to arrive. Counting right after the first one would miss a
    // duplicate caused by the repeated request.
    QTest::qWait(30);
    QCOMPARE(m_bench->rig.linesReceived("START"), 1);
    const QJsonObject status = ask("get_transmission_status").value("data").toObject();
    QCOMPARE(status.value("running").toBool(), true);
    QCOMPARE(status.value("readyToTransmit").toBool(), true);
    QCOMPARE(ask("action_stop").value("success").toBool(), true);
    QVERIFY(!m_bench->rig.controller->isRunning());
    // Without an "enabled" value the request is not refused; it reads as false and the reply
    // reports that.
    QCOMPARE(ask("set_auto_start"), QJsonObject({{"event", "set_auto_start"}, {"success", true},
                                                 {"data", QJsonObject {{"enabled", false}}}}));
}

void TstWsDeviceHandlers::refusedStartErrorArrivesAfterTheReply()
{
    QVERIFY(m_bench->client.subscribe({"event_error"}));
    QVERIFY(m_bench->rig.connectCar());
    m_bench->rig.settle();
    // Ready to start, but the controller itself refuses while the transmitter is configured.
    m_bench->rig.controller->startConfigMode();
    QVERIFY(m_bench->rig.controller->isConfigMode());
    const int mark = m_bench->client.mark();
    // The reply is success although no run begins: the handler's own readiness check passes, and
    // the controller's refusal travels separately as event_error.
    QCOMPARE(ask("action_start").value("success").toBool(), true);
    QTRY_VERIFY(m_bench->client.eventsSince(mark).contains(QStringLiteral("event_error")));
    QCOMPARE(m_bench->client.eventsSince(mark), QStringList({"action_start", "event_error"}));
    // The reply sits at the mark, so the error push is one place further on.
    QCOMPARE(m_bench->client.messages().at(mark + 1).value("data").toObject(),
             QJsonObject({{"message", "Stop configuring before starting transmission"}}));
    QVERIFY(!m_bench->rig.controller->isRunning());
}

void TstWsDeviceHandlers::elrsParameterWrites()
{
    // The request is complete, which shows that config mode is checked before the parameters. The
    // replies below give the rest of the order: valueIndex first, then id or name, then the write
    // itself.
    QCOMPARE(ask("set_elrs_param", {{"valueIndex", 1}, {"id", 40}}).value("message").toString(),
             QStringLiteral("Not in config mode."));
    QVERIFY(m_bench->rig.connectTransmitter());
    m_bench->rig.controller->startConfigMode();
    QVERIFY(m_bench->rig.controller->isConfigMode());
    QCOMPARE(ask("set_elrs_param", {{"id", 40}}).value("message").toString(), QStringLiteral("Missing or invalid valueIndex."));
    QCOMPARE(ask("set_elrs_param", {{"valueIndex", 1}}).value("message").toString(), QStringLiteral("Missing param id/name."));
    // A name has to be found among the known parameters, and that list is empty here, as the next
    // check shows. The write by id further down goes through with the same empty list.
    QCOMPARE(ask("set_elrs_param", {{"valueIndex", 1}, {"name", "Packet Rate"}}).value("message").toString(),
             QStringLiteral("Write rejected (unknown param, value out of range, or not ready)."));
    QCOMPARE(ask("get_elrs_params").value("data").toObject().value("params").toArray().size(), 0);

    // Drops the frames recorded so far, so that the count below covers this one write.
    m_bench->rig.transmitter.clearEvents();
    QCOMPARE(ask("set_elrs_param", {{"valueIndex", 3}, {"id", 40}}), QJsonObject({{"event", "set_elrs_param"}, {"success", true}}));
    QVERIFY(m_bench->rig.transmitter.waitFor([&] {
        int writes = 0;
        for (const auto &frame : m_bench->rig.transmitter.frames())
            writes += frame.type == 0x2D ? 1 : 0;
        return writes >= 3;
    }, 3000));
    QList<qint64> at;
    for (const auto &frame : m_bench->rig.transmitter.frames()) {
        if (frame.type != 0x2D)
            continue;
        at << frame.atMs;
        // In these frames the id is at payload byte 2 and the value index at byte 3, so 40 and 3
        // must come through unchanged in all three repeats.
        QCOMPARE(quint8(frame.payload.at(2)), quint8(40));
        QCOMPARE(quint8(frame.payload.at(3)), quint8(3));
    }
    QCOMPARE(at.size(), 3);
    // One request is sent three times with at least 50 ms between neighbours: arrivals at 0, 50
    // and 100 ms pass, 0, 49 and 100 do not.
    QVERIFY2(at.at(1) - at.at(0) >= 50 && at.at(2) - at.at(1) >= 50, qPrintable(QStringLiteral("%1 %2 %3").arg(at.at(0)).arg(at.at(1)).arg(at.at(2))));
}

void TstWsDeviceHandlers::configKickComesSixSecondsAfterTheLastStart()
{
    QVERIFY(m_bench->rig.connectTransmitter());
    QCOMPARE(ask("action_elrs_start_config").value("success").toBool(), true);
    QVERIFY(m_bench->rig.transmitter.waitForLine("CFGMODE ON"));
    // Puts the second start inside the first one's six seconds, so the test can tell a restarted
    // delay from one that kept running.
    QTest::qWait(4000);
    QElapsedTimer sinceSecond;
    sinceSecond.start();
    QCOMPARE(ask("action_elrs_start_config").value("success").toBool(), true);
    // The wait outlasts the upper limit below, so a slightly late line fails there with its
    // measured time in the message.
    QVERIFY(m_bench->rig.transmitter.waitForLine("WALKRF", 8000));
    const qint64 after = sinceSecond.elapsed();
    // Counted from the second start. A delay still running from the first would end about 2000 ms
    // after it, well under 5700.
    QVERIFY2(after >= 5700 && after < 7500, qPrintable(QString::number(after)));
    // One line for two starts: the first start's pending kick was replaced, not sent as well.
    QCOMPARE(m_bench->rig.linesReceived("WALKRF"), 1);
    QCOMPARE(ask("get_elrs_state").value("data").toObject().value("configMode").toBool(), true);
    QCOMPARE(ask("action_elrs_stop_config").value("success").toBool(), true);
}

void TstWsDeviceHandlers::wifiTargetIsComparedExactly()
{
    QVERIFY(m_bench->client.subscribe({"event_elrs_wifi_mode"}));
    QCOMPARE(ask("action_elrs_enter_wifi").value("message").toString(), QStringLiteral("VEQ Transmitter not connected"));
    QVERIFY(m_bench->rig.connectTransmitter());
    // Capital "RX" is accepted but does not match the receiver target, so the request goes to the
    // transmitter, as the false argument and the "tx" push below confirm.
    QCOMPARE(ask("action_elrs_enter_wifi", {{"target", "RX"}}).value("success").toBool(), true);
    // Created after the reply, which works because the switch reports later; the wait allows it up
    // to seven seconds.
    QSignalSpy sent(m_bench->rig.controller->elrsWifiSwitch(), &rigvane::ElrsWifiSwitch::sent);
    QVERIFY(sent.wait(7000));
    QCOMPARE(sent.first().at(0).toBool(), false);
    QTRY_VERIFY(m_bench->client.eventsSince(0).contains(QStringLiteral("event_elrs_wifi_mode")));
    // Goes through all messages, not just the first match, so a second push naming another target
    // would fail too.
    for (const QJsonObject &message : m_bench->client.messages()) {
        if (message.value("event").toString() == QLatin1String("event_elrs_wifi_mode"))
            QCOMPARE(message.value("data").toObject(), QJsonObject({{"target", "tx"}}));
    }
}

CADREL_TEST_MAIN(TstWsDeviceHandlers)
#include "tst_wsdevicehandlers.moc"
