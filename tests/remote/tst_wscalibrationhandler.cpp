/*
 * Drives the calibration handler from both ends: a client sends it actions and gets replies and
 * progress pushes, while a scripted console feeds it receiver lines. A test connects the
 * controller to the console port, starts the calibration, starts a step, then alternates console
 * lines with ticks and compares the latest push or the status reply. Replies, pushes and the
 * status query are checked against each other because each shows a different part of the handler's
 * state. The rig is new for each test, so connecting and starting must be repeated in each one.
 */
#include "fakereceiverconsole.h"
#include "core/receiverconsolelink.h"
#include "testmain.h"
#include "wshandlerrig.h"

#include "remote/wscalibrationhandler.h"

#include <QSignalSpy>
#include <QTimer>

#include <memory>

using cadreltest::WsHandlerRig;

// The calibration handler on the running server: the receiver's report lines come from a
// scripted console, the one-second ticks from calling the timer's slot.
class TstWsCalibrationHandler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this pair around each test function, and around each data row too, so no
    // countdown, step or result carries over from one row to the next.
    void init();
    void cleanup();

    void startNeedsTheReceiver();
    void steadyLinesRecordOnTheFifthTick();
    void swingResetsTheCountdown_data();
    void swingResetsTheCountdown();
    void countdownHoldsWithoutTheStepsChannel_data();
    void countdownHoldsWithoutTheStepsChannel();
    void silenceAfterReadingsEndsTheStep();
    void stepActionRules();
    void skipToCompleteAndCancel();

private:
    // Points into the server owned by the current rig, so it is valid only between init() and
    // cleanup().
    rigvane::WsCalibrationHandler *handler() const { return m_w->handler<rigvane::WsCalibrationHandler>(); }
    // One console line, once the controller has handed it on.
    void line(const QByteArray &text)
    {
        // The spy has to exist before the line is sent, or an early signal could be missed.
        // Waiting for it means a tick() that follows already sees the reading.
        QSignalSpy seen(m_w->rig.controller->receiverConsoleLink(), &rigvane::ReceiverConsoleLink::lineReceived);
        QVERIFY(m_console.sendLine(text));
        QVERIFY(seen.wait(2000));
    }
    // Runs the slot directly, so a five-second measurement needs no real waiting. What the tick
    // pushes still has to reach the client, which is why results are read through lastProgress().
    void tick() { handler()->onTimerTick(); }
    QJsonObject lastProgress()
    {
        // Pushes may still be on their way to the client, and without the flush the previous one
        // would be taken for the latest.
        m_w->flush();
        const QList<QJsonObject> all = m_w->pushes("event_calibration_progress");
        // With nothing pushed yet the result is an empty object, since last() must not be called
        // on an empty list.
        return all.isEmpty() ? QJsonObject() : all.last();
    }
    QJsonObject step(const QString &action) { return m_w->ask("action_calibration_step", {{"action", action}}); }
    // Two actions are needed: the first enters throttle_max in state "waiting", and only the step
    // action "start" begins the countdown.
    void startMeasuring()
    {
        QVERIFY(m_w->ask("action_start_calibration").value("success").toBool());
        QVERIFY(step("start").value("success").toBool());
    }

    std::unique_ptr<WsHandlerRig> m_w;
    cadreltest::FakeReceiverConsole m_console;
};

void TstWsCalibrationHandler::init()
{
    cadreltest::failOnUnexpectedWarnings();
    m_w = std::make_unique<WsHandlerRig>();
    QVERIFY(m_w->start({"event_calibration_progress"}));
    // The console is opened but the controller is not connected to it here, so that
    // startNeedsTheReceiver() can first check the refusal without a receiver.
    QVERIFY(m_console.open());
}

void TstWsCalibrationHandler::cleanup()
{
    // The controller goes away with the rig while its port still exists; the console is closed
    // only afterwards.
    m_w.reset();
    m_console.close();
}

void TstWsCalibrationHandler::startNeedsTheReceiver()
{
    QCOMPARE(m_w->ask("action_start_calibration"),
             QJsonObject({{"event", "action_start_calibration"}, {"success", false},
                          {"message", "VEQ Receiver is not connected"}}));
    QCOMPARE(m_w->ask("get_calibration_status").value("data").toObject().value("step").toString(),
             QStringLiteral("idle"));
    // A step action is refused as well, because the failed start left the handler in "idle".
    QCOMPARE(step("start").value("message").toString(),
             QStringLiteral("No calibration in progress. Call action_start_calibration first."));

    QVERIFY(m_w->rig.controller->connectReceiver(m_console.portName(), 115200));
    const int mark = m_w->client.mark();
    const QJsonObject reply = m_w->ask("action_start_calibration");
    // The progress push comes before the reply to the action that caused it; the mark keeps
    // earlier events out of the list.
    QCOMPARE(m_w->client.eventsSince(mark), QStringList({"event_calibration_progress", "action_start_calibration"}));
    QCOMPARE(reply.value("data").toObject().value("step").toString(), QStringLiteral("throttle_max"));
    QCOMPARE(m_w->pushes("event_calibration_progress", mark).at(0),
             QJsonObject({{"step", "throttle_max"}, {"state", "waiting"}, {"countdown", 5}}));
}

void TstWsCalibrationHandler::steadyLinesRecordOnTheFifthTick()
{
    QVERIFY(m_w->rig.controller->connectReceiver(m_console.portName(), 115200));
    startMeasuring();
    QVERIFY(m_w->server->findChild<QTimer *>("calibrationTimer")->isActive());
    for (int second = 1; second <= 4; ++second) {
        // Both channels are in the line, but the throttle step must report CH2, hence 1811 and not
        // 992.
        line("CH1:1500us CRSF:992 CH2:1900us CRSF:1811");
        QCOMPARE(lastProgress().value("state").toString(), QStringLiteral("measuring"));
        QCOMPARE(lastProgress().value("channelCrsf").toInt(), 1811);
        tick();
        const QJsonObject stable = lastProgress();
        QCOMPARE(stable.value("state").toString(), QStringLiteral("stable"));
        // Each steady tick takes one second off: 4, 3, 2 and 1 after the four rounds. The value is
        // recorded on the tick that would bring it to 0.
        QCOMPARE(stable.value("countdown").toInt(), 5 - second);
        QCOMPARE(stable.value("message").toString(), QStringLiteral("Good! Keep holding..."));
    }
    line("CH2:1900us CRSF:1811");
    tick();
    // The push already names the next step, while recordedValue belongs to throttle_max, the step
    // just finished.
    QCOMPARE(lastProgress(), QJsonObject({{"step", "throttle_neutral"}, {"state", "step_success"},
                                          {"message", "Value recorded: CRSF 1811"}, {"recordedValue", 1811}}));
    QVERIFY(!m_w->server->findChild<QTimer *>("calibrationTimer")->isActive());

    const QJsonObject status = m_w->ask("get_calibration_status").value("data").toObject();
    QCOMPARE(status.value("isCalibrating").toBool(), false);
    // The last line carried no CH1, so 1500 is still the reading from the loop: a channel missing
    // from a line keeps its earlier value.
    QCOMPARE(status.value("ch1Us").toInt(), 1500);
    QCOMPARE(status.value("ch2Crsf").toInt(), 1811);
    QCOMPARE(status.value("result").toObject().value("throttleMax").toInt(), 1811);

    // Between measurements every line still reports the new step's channel.
    line("CH2:1500us CRSF:992");
    QCOMPARE(lastProgress(), QJsonObject({{"step", "throttle_neutral"}, {"state", "waiting"}, {"channelUs", 1500},
                                          {"channelCrsf", 992}, {"countdown", 0}}));
}

void TstWsCalibrationHandler::swingResetsTheCountdown_data()
{
    QTest::addColumn<int>("swing");
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("countdown");
    // The limit is inclusive. Readings alternate between 1800 and 1800 + swing: 1901 gives a
    // spread of 101 and holds the countdown at 5, 1900 gives exactly 100 and lets it drop to 4.
    QTest::newRow("101 us") << 101 << "unstable" << 5;
    QTest::newRow("100 us") << 100 << "stable" << 4;
}

void TstWsCalibrationHandler::swingResetsTheCountdown()
{
    QFETCH(int, swing);
    QFETCH(QString, state);
    QFETCH(int, countdown);
    QVERIFY(m_w->rig.controller->connectReceiver(m_console.portName(), 115200));
    startMeasuring();
    // CRSF stays at 1700 throughout, so only the microsecond values can make the input count as
    // unstable.
    for (int i = 0; i < 10; ++i)
        line(QStringLiteral("CH2:%1us CRSF:1700").arg(1800 + (i % 2) * swing).toLatin1());
    tick();
    QCOMPARE(lastProgress().value("state").toString(), state);
    QCOMPARE(lastProgress().value("countdown").toInt(), countdown);
    if (swing > 100)
        QCOMPARE(lastProgress().value("message").toString(), QStringLiteral("Hold steady! Input moving too much..."));
}

void TstWsCalibrationHandler::countdownHoldsWithoutTheStepsChannel_data()
{
    QTest::addColumn<QByteArrayList>("lines");
    QTest::newRow("silent console") << QByteArrayList();
    QTest::newRow("only the other channel") << QByteArrayList {"CH1:1500us CRSF:992"};
    // One CRSF value too high to be accepted beside a normal pulse width, one pulse width that
    // overflows a 32-bit int, and one line with no numbers. None may count as a reading of CH2.
    QTest::newRow("garbled readings")
        << QByteArrayList {"CH2:1900us CRSF:3000", "CH2:99999999999999us CRSF:1811", "CH2: noise"};
}

void TstWsCalibrationHandler::countdownHoldsWithoutTheStepsChannel()
{
    QFETCH(QByteArrayList, lines);
    QVERIFY(m_w->rig.controller->connectReceiver(m_console.portName(), 115200));
    startMeasuring();
    QTimer *timer = handler()->findChild<QTimer *>();
    QVERIFY(timer && timer->isActive());
    // Four silent seconds: the countdown holds and the measurement goes on.
    for (int second = 0; second < 4; ++second) {
        for (const QByteArray &text : lines)
            line(text);
        tick();
    }
    m_w->flush();
    // No mark is given, so this looks through all pushes of the test and not just the last one.
    for (const QJsonObject &progress : m_w->pushes("event_calibration_progress")) {
        QVERIFY(progress.value("state").toString() != QLatin1String("step_success"));
        QVERIFY(progress.value("state").toString() != QLatin1String("stable"));
        QVERIFY(progress.value("state").toString() != QLatin1String("error"));
    }
    QJsonObject status = m_w->ask("get_calibration_status").value("data").toObject();
    QCOMPARE(status.value("isCalibrating").toBool(), true);
    QCOMPARE(status.value("countdown").toInt(), 5);

    // The fifth ends the step with an error and records nothing; a retry may follow.
    for (const QByteArray &text : lines)
        line(text);
    tick();
    const QJsonObject error = lastProgress();
    QCOMPARE(error.value("state").toString(), QStringLiteral("error"));
    QCOMPARE(error.value("step").toString(), QStringLiteral("throttle_max"));
    QCOMPARE(error.value("message").toString(),
             QStringLiteral("No reading of the channel for 5 seconds. Check the wiring, then send action='retry'."));
    QVERIFY(!timer->isActive());
    status = m_w->ask("get_calibration_status").value("data").toObject();
    QCOMPARE(status.value("step").toString(), QStringLiteral("throttle_max"));
    QCOMPARE(status.value("isCalibrating").toBool(), false);
    // Still 0, so the garbled lines did not even reach the status as a current reading.
    QCOMPARE(status.value("ch2Crsf").toInt(), 0);
    QCOMPARE(status.value("result").toObject().value("throttleMax").toInt(), 0);
    // The error stops the timer but keeps the step, so "retry" measures throttle_max again without
    // a new action_start_calibration.
    QVERIFY(step("retry").value("success").toBool());
    QVERIFY(timer->isActive());
}

// A receiver that falls silent in the middle of a measurement: five seconds after its last
// report the step ends, with the seconds it had counted lost.
void TstWsCalibrationHandler::silenceAfterReadingsEndsTheStep()
{
    QVERIFY(m_w->rig.controller->connectReceiver(m_console.portName(), 115200));
    startMeasuring();
    for (int second = 0; second < 2; ++second) {
        line("CH2:1900us CRSF:1811");
        tick();
    }
    QCOMPARE(lastProgress().value("countdown").toInt(), 3);
    // The countdown stands at 3, so if silent ticks counted, the third would record 1811. Instead
    // the state stays "stable" for four ticks, the fifth reports the error, and throttleMax
    // remains 0.
    for (int second = 0; second < 4; ++second)
        tick();
    QCOMPARE(lastProgress().value("state").toString(), QStringLiteral("stable"));
    tick();
    QCOMPARE(lastProgress().value("state").toString(), QStringLiteral("error"));
    const QJsonObject status = m_w->ask("get_calibration_status").value("data").toObject();
    QCOMPARE(status.value("isCalibrating").toBool(), false);
    QCOMPARE(status.value("result").toObject().value("throttleMax").toInt(), 0);
}

void TstWsCalibrationHandler::stepActionRules()
{
    QVERIFY(m_w->rig.controller->connectReceiver(m_console.portName(), 115200));
    startMeasuring();
    QCOMPARE(step("start").value("message").toString(),
             QStringLiteral("Already measuring. Wait for result or send action='cancel'."));
    line("CH2:1900us CRSF:1811");
    tick();
    QCOMPARE(lastProgress().value("countdown").toInt(), 4);
    // Unlike "start", "retry" is accepted during a measurement and puts the countdown back from 4
    // to 5.
    const QJsonObject retry = step("retry");
    QCOMPARE(retry.value("data").toObject().value("message").toString(),
             QStringLiteral("Retrying measurement. Hold position steady for 5 seconds."));
    QCOMPARE(lastProgress(), QJsonObject({{"step", "throttle_max"}, {"state", "measuring"}, {"countdown", 5}}));
    // Cancelling is an action of its own, action_cancel_calibration, and not a step action; the
    // refused request leaves the measurement running.
    QCOMPARE(step("cancel").value("message").toString(), QStringLiteral("Invalid action. Use 'start', 'retry', or 'skip'."));
    QCOMPARE(m_w->ask("get_calibration_status").value("data").toObject().value("isCalibrating").toBool(), true);
}

void TstWsCalibrationHandler::skipToCompleteAndCancel()
{
    QVERIFY(m_w->rig.controller->connectReceiver(m_console.portName(), 115200));
    QVERIFY(m_w->ask("action_start_calibration").value("success").toBool());
    const QStringList names {"throttle_neutral", "throttle_reverse", "steering_left", "steering_center",
                             "steering_right", "complete"};
    for (const QString &name : names)
        QCOMPARE(step("skip").value("data").toObject().value("step").toString(), name);
    // Skipping to the end gives step "complete" with state "waiting". The state "complete" comes
    // only when the last step is recorded, as checked further down.
    QCOMPARE(lastProgress(), QJsonObject({{"step", "complete"}, {"state", "waiting"}, {"countdown", 5}}));
    QCOMPARE(step("start").value("message").toString(),
             QStringLiteral("No calibration in progress. Call action_start_calibration first."));
    QJsonObject status = m_w->ask("get_calibration_status").value("data").toObject();
    QCOMPARE(status.value("step").toString(), QStringLiteral("complete"));
    // Skipped steps record nothing, so each field keeps its 0.
    QCOMPARE(status.value("result").toObject(),
             QJsonObject({{"throttleMax", 0}, {"throttleNeutral", 0}, {"throttleReverse", 0},
                          {"steeringLeft", 0}, {"steeringCenter", 0}, {"steeringRight", 0}}));

    // The last step recorded: "complete" with the whole result.
    QVERIFY(m_w->ask("action_start_calibration").value("success").toBool());
    // Five skips lead from throttle_max to steering_right, the last step that measures. It reads
    // CH1, so the lines below carry that channel.
    for (int i = 0; i < 5; ++i)
        step("skip");
    QVERIFY(step("start").value("success").toBool());
    for (int second = 0; second < 5; ++second) {
        line("CH1:1900us CRSF:1700");
        tick();
    }
    const QJsonObject complete = lastProgress();
    QCOMPARE(complete.value("state").toString(), QStringLiteral("complete"));
    QCOMPARE(complete.value("result").toObject().value("steeringRight").toInt(), 1700);

    const int mark = m_w->client.mark();
    QCOMPARE(m_w->ask("action_cancel_calibration"), QJsonObject({{"event", "action_cancel_calibration"}, {"success", true}}));
    // The cancel push holds the state alone, without step or countdown.
    QCOMPARE(m_w->pushes("event_calibration_progress", mark), QList<QJsonObject>({QJsonObject({{"state", "cancelled"}})}));
    status = m_w->ask("get_calibration_status").value("data").toObject();
    QCOMPARE(status.value("step").toString(), QStringLiteral("idle"));
    // Cancelling returns the step to "idle" but keeps the recorded values.
    QCOMPARE(status.value("result").toObject().value("steeringRight").toInt(), 1700);
    // Called on the handler directly, so the answer to a foreign event name is its own and not the
    // server's.
    QCOMPARE(handler()->handleEvent("get_gps", {}).value("message").toString(),
             QStringLiteral("Unhandled event in calibration handler"));
}

// The .moc include that follows is needed because the Q_OBJECT class is declared in this source
// file and not in a header.
CADREL_TEST_MAIN(TstWsCalibrationHandler)
#include "tst_wscalibrationhandler.moc"
