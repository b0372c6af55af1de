/*
 * Drives the receiver handler through a real client connection: requests go in through ask(), and
 * replies and pushed events are read back from the client. What comes back is compared with the
 * controller's own configuration manager, so the tests check both the JSON and the state behind
 * it. Each test gets a new server rig from init(), already subscribed to both receiver events.
 * Tests that need an open port call plugConsole() first, and without it the handler sees a
 * disconnected receiver. Pushes are counted from a mark taken before the change, which keeps
 * earlier traffic out of the result.
 */
#include "fakereceiverconsole.h"
#include "testmain.h"
#include "wshandlerrig.h"

#include "receiver/receiverconfigmanager.h"
#include "remote/wsreceiverhandler.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

using cadreltest::WsHandlerRig;

// The receiver handler on the running server with the controller's real configuration
// manager, and a scripted receiver console where a test needs the USB port open.
class TstWsReceiverHandler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() and cleanup() around each test function and, for the data-driven ones,
    // around each row, so settings or a port left by one row do not reach the next.
    void init();
    void cleanup();

    void getCarriesTheWholeObjectWithoutMessage();
    void setConfigChecksTheMergedRates();
    void toolRefusals_data();
    void toolRefusals();
    void commandsAreRefusedWithThePortOpen_data();
    void commandsAreRefusedWithThePortOpen();
    void toolsWithThePortOpen();
    void burstOfChangesGivesOnePushAfterTheLast();
    void configPushBuildsNothingWithoutASubscriber();
    void consoleLinesAreForwarded();

private:
    rigvane::ReceiverConfigManager *manager() const { return m_w->rig.controller->receiverConfigManager(); }
    // The && matters: connectReceiver() runs only once the console has opened, with the port name
    // that console reports. False means either half failed, so callers wrap it in QVERIFY.
    bool plugConsole()
    {
        return m_console.open() && m_w->rig.controller->connectReceiver(m_console.portName(), 115200);
    }

    // Held by pointer so that cleanup() decides when the server goes and init() can build a new
    // one.
    std::unique_ptr<WsHandlerRig> m_w;
    cadreltest::FakeReceiverConsole m_console;
};

void TstWsReceiverHandler::init()
{
    cadreltest::failOnUnexpectedWarnings();
    m_w = std::make_unique<WsHandlerRig>();
    QVERIFY(m_w->start({"event_receiver_config", "event_receiver_console"}));
}

void TstWsReceiverHandler::cleanup()
{
    // The rig goes first, because its controller may still hold the console's port. Closing the
    // console first would take the port away under a running controller.
    m_w.reset();
    m_console.close();
}

void TstWsReceiverHandler::getCarriesTheWholeObjectWithoutMessage()
{
    const QJsonObject reply = m_w->ask("get_receiver_config");
    QCOMPARE(reply.value("success").toBool(), true);
    QVERIFY(!reply.contains("message"));
    const QJsonObject data = reply.value("data").toObject();
    QCOMPARE(data.value("connected").toBool(), false);
    QCOMPARE(data.value("gyroCal").toString(), QStringLiteral("idle"));
    QCOMPARE(data.value("mounting").toString(), QStringLiteral("idle"));
    QCOMPARE(data.value("receiverModeChange").toString(), QStringLiteral("idle"));
    // Compared with the live manager instead of a fixed text, so the test holds whatever the
    // manager's status is at start.
    QCOMPARE(data.value("usbStatus").toString(), manager()->usbStatusText());
    QCOMPARE(data.value("settings").toObject(), manager()->settings().toJson());
    QCOMPARE(data.value("caps").toObject().value("v4").toBool(), manager()->receiverCaps().isV4OrNewer());
    // Not in step with a receiver: nothing is claimed supported.
    QVERIFY(!manager()->isSynced());
    // A missing key would read as an empty object here too. The key count below is what notices a
    // key that was dropped or added.
    QCOMPARE(data.value("supports").toObject(), QJsonObject());
    QCOMPARE(data.keys().size(), 23);
}

void TstWsReceiverHandler::setConfigChecksTheMergedRates()
{
    // Kept to show that a refusal changes nothing: the refused reply and the manager must both
    // still equal this copy.
    const rigvane::ReceiverSettings before = manager()->settings();
    QJsonObject reply = m_w->ask("set_receiver_config", {{"settings", QJsonObject {{"gpsRateHz", 3}}}});
    QCOMPARE(reply.value("success").toBool(), false);
    QCOMPARE(reply.value("message").toString(), QStringLiteral("gpsRateHz must be 0, 1, 2, 4, 5 or 10"));
    QCOMPARE(reply.value("data").toObject().value("settings").toObject(), before.toJson());
    QCOMPARE(manager()->settings(), before);

    reply = m_w->ask("set_receiver_config", {{"settings", QJsonObject {{"motionRateHz", 7}}}});
    QCOMPARE(reply.value("message").toString(), QStringLiteral("motionRateHz must be 5, 10, 20 or 25"));

    // Three keys in one request, each rate from its accepted list, are applied together. The reply
    // already carries the new settings, so a client needs no second request to see them.
    reply = m_w->ask("set_receiver_config",
                     {{"settings", QJsonObject {{"gpsRateHz", 10}, {"osdEnabled", true}, {"motionRateHz", 25}}}});
    QCOMPARE(reply.value("success").toBool(), true);
    QCOMPARE(manager()->settings().gpsRateHz, 10);
    QCOMPARE(manager()->settings().osdEnabled, true);
    QCOMPARE(reply.value("data").toObject().value("settings").toObject().value("gpsRateHz").toInt(), 10);

    // A text for an integer key reads as 0; a text for a flag as false.
    reply = m_w->ask("set_receiver_config", {{"settings", QJsonObject {{"gpsRateHz", "5"}, {"osdEnabled", "yes"}}}});
    // Accepted because 0 is one of the rates the refusal text above lists. The text "5" is
    // therefore stored as 0 and replaces the earlier 10, and "yes" replaces true with false.
    QCOMPARE(reply.value("success").toBool(), true);
    QCOMPARE(manager()->settings().gpsRateHz, 0);
    QCOMPARE(manager()->settings().osdEnabled, false);

    // A request without any settings object is accepted too, not refused as incomplete.
    QCOMPARE(m_w->ask("set_receiver_config").value("success").toBool(), true);
}

// No row has a port open, which shows the order of the checks. A missing step or step 2 is
// answered with the step message although the receiver is also unreachable; only the valid step 0
// gets as far as the connection message.
void TstWsReceiverHandler::toolRefusals_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QJsonObject>("data");
    QTest::addColumn<QString>("message");
    QTest::newRow("sync without port") << "action_receiver_sync" << QJsonObject() << "Receiver not connected";
    QTest::newRow("command without port")
        << "action_receiver_command" << QJsonObject {{"command", "STATUS"}} << "Receiver not connected";
    QTest::newRow("gyro unreachable")
        << "action_receiver_calibrate_gyro" << QJsonObject() << "Connect the receiver (USB or ELRS) first";
    QTest::newRow("mounting without step")
        << "action_receiver_detect_mounting" << QJsonObject() << "step must be 0 or 1";
    QTest::newRow("mounting step 2")
        << "action_receiver_detect_mounting" << QJsonObject {{"step", 2}} << "step must be 0 or 1";
    QTest::newRow("mounting unreachable") << "action_receiver_detect_mounting" << QJsonObject {{"step", 0}}
                                          << "Connect the receiver (USB, or ELRS with firmware 4.4.3+) first";
    // The mode is matched with its case, so "Car" is refused just as a missing mode is.
    QTest::newRow("mode Car") << "action_receiver_set_mode" << QJsonObject {{"mode", "Car"}}
                              << "mode must be car or heli";
    QTest::newRow("mode missing") << "action_receiver_set_mode" << QJsonObject() << "mode must be car or heli";
}

void TstWsReceiverHandler::toolRefusals()
{
    QFETCH(QString, event);
    QFETCH(QJsonObject, data);
    QFETCH(QString, message);
    const QJsonObject reply = m_w->ask(event, data);
    QCOMPARE(reply.value("success").toBool(), false);
    QCOMPARE(reply.value("message").toString(), message);
    // A refusal still carries the configuration object, so the client can redraw from it.
    QVERIFY(reply.value("data").toObject().contains("settings"));
}

void TstWsReceiverHandler::commandsAreRefusedWithThePortOpen_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("DFU") << "DFU" << false;
    QTest::newRow("dfu") << "dfu" << false;
    // A console that reads line by line would take this text as two commands, X and then DFU, so a
    // check of the whole text against DFU alone would miss it.
    QTest::newRow("line break") << "X\nDFU" << false;
    QTest::newRow("empty") << "" << false;
    // The one accepted row shows that the others are refused for their text and not because
    // commands fail in general.
    QTest::newRow("STATUS") << "STATUS" << true;
}

void TstWsReceiverHandler::commandsAreRefusedWithThePortOpen()
{
    QFETCH(QString, command);
    QFETCH(bool, accepted);
    QVERIFY(plugConsole());
    const QJsonObject reply = m_w->ask("action_receiver_command", {{"command", command}});
    QCOMPARE(reply.value("success").toBool(), accepted);
    if (!accepted)
        QCOMPARE(reply.value("message").toString(), QStringLiteral("Command refused"));
    // Rules out the other cause of a refusal: the port is open, so the answer is about the command
    // itself.
    QCOMPARE(reply.value("data").toObject().value("connected").toBool(), true);
    if (accepted)
        QVERIFY(m_console.waitForLine(command.toLatin1()));
    QVERIFY(!m_console.linesReceived().contains("DFU"));
    QVERIFY(!m_console.linesReceived().contains("dfu"));
}

void TstWsReceiverHandler::toolsWithThePortOpen()
{
    QVERIFY(plugConsole());
    QCOMPARE(m_w->ask("action_receiver_sync").value("success").toBool(), true);
    QJsonObject reply = m_w->ask("action_receiver_detect_mounting", {{"step", 0}});
    QCOMPARE(reply.value("success").toBool(), true);
    // The reply already shows the step as running; it does not wait for the receiver to finish.
    QCOMPARE(reply.value("data").toObject().value("mounting").toString(), QStringLiteral("running"));
    QVERIFY(m_console.waitForLine("IMU_ORIENT FLAT"));
    // The receiver can be reached, so a refusal means the first step still runs.
    reply = m_w->ask("action_receiver_detect_mounting", {{"step", 1}});
    QCOMPARE(reply.value("message").toString(), QStringLiteral("A step is already running"));
    // The refused step must not have sent its line to the receiver, which is still busy with the
    // first one.
    QVERIFY(!m_console.linesReceived().contains("IMU_ORIENT NOSEUP"));
    QCOMPARE(m_w->ask("action_receiver_search_elrs").value("success").toBool(), true);
}

void TstWsReceiverHandler::burstOfChangesGivesOnePushAfterTheLast()
{
    auto *timer = m_w->server->findChild<QTimer *>("receiverConfigPushTimer");
    QVERIFY(timer);
    QVERIFY(timer->isSingleShot());
    // Taken before the first signal, so a push sent too early in the burst would be counted as
    // well.
    const int mark = m_w->client.mark();
    // Five different signals share one timer, and the pauses of 10 ms are short enough that each
    // signal comes while it still runs. If only the first signal started it, some 20 ms would be
    // gone before sinceLast begins, and the push would come that much too early for the check
    // below.
    Q_EMIT manager()->settingsChanged();
    Q_EMIT manager()->capsChanged();
    QTest::qWait(10);
    Q_EMIT manager()->stateChanged();
    Q_EMIT manager()->gyroCalChanged();
    QTest::qWait(10);
    Q_EMIT manager()->mountingChanged();
    QElapsedTimer sinceLast;
    sinceLast.start();
    QTRY_COMPARE(m_w->pushes("event_receiver_config", mark).size(), 1);
    // A coarse timer may fire up to 5 % early.
    QVERIFY2(sinceLast.elapsed() >= 47, qPrintable(QString::number(sinceLast.elapsed())));
    QVERIFY(!timer->isActive());
    // Brings in whatever is still on its way, so that a second push could not slip past the final
    // count.
    m_w->flush();
    QCOMPARE(m_w->pushes("event_receiver_config", mark).size(), 1);
    QVERIFY(m_w->pushes("event_receiver_config", mark).at(0).contains("settings"));
}

// A change of the receiver's configuration builds no push while no client takes one; once a
// client subscribes, the next change reaches it.
void TstWsReceiverHandler::configPushBuildsNothingWithoutASubscriber()
{
    // A rig of its own, because the one from init() is already subscribed to the configuration
    // event.
    WsHandlerRig unheard;
    QVERIFY(unheard.start({"event_receiver_console"}));
    auto *handler = unheard.handler<rigvane::WsReceiverHandler>();
    QVERIFY(handler);
    auto *timer = unheard.server->findChild<QTimer *>("receiverConfigPushTimer");
    QVERIFY(timer);
    // Watches the handler's own signal, ahead of the client. A count of zero then means no push
    // was made, not merely that none was delivered.
    QSignalSpy pushes(handler, &rigvane::WsHandler::pushEvent);
    rigvane::ReceiverConfigManager *receiver = unheard.rig.controller->receiverConfigManager();
    Q_EMIT receiver->settingsChanged();
    // The timer starts even with nobody listening; whether to build the push is decided when it
    // fires. That is why the test waits for it to run out before counting.
    QVERIFY(timer->isActive());
    QTRY_VERIFY(!timer->isActive());
    QCOMPARE(pushes.size(), 0);

    const int mark = unheard.client.mark();
    QVERIFY(unheard.client.subscribe({"event_receiver_config"}));
    Q_EMIT receiver->settingsChanged();
    QTRY_COMPARE(unheard.pushes("event_receiver_config", mark).size(), 1);
    QVERIFY(unheard.pushes("event_receiver_config", mark).at(0).contains("settings"));
}

void TstWsReceiverHandler::consoleLinesAreForwarded()
{
    QVERIFY(plugConsole());
    const int mark = m_w->client.mark();
    QVERIFY(m_console.sendLine("IMU: ready"));
    // Looks for the line among the pushes instead of expecting exactly one, as the open port may
    // bring other lines.
    QTRY_VERIFY(m_w->pushes("event_receiver_console", mark).contains(QJsonObject({{"line", "IMU: ready"}})));
}

CADREL_TEST_MAIN(TstWsReceiverHandler)
#include "tst_wsreceiverhandler.moc"
