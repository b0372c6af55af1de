/*
 * Runs the controller's LED push against a fake receiver console and checks both the bytes sent
 * and the way the push ends. An accepted push sends its commands, starts a reply timer and stays
 * in progress until the receiver confirms the commit or the timer expires; a closed console
 * refuses it at once. The last test leaves the console out and follows the progress that a pending
 * configuration shows in the working settings, stepping its timer by hand.
 */
#include "controllerrig.h"
#include "fakereceiverconsole.h"
#include "profiles/ledsettings.h"
#include "profiles/profilemanager.h"
#include "testmain.h"

#include <QSignalSpy>
#include <QTimer>

using cadreltest::ControllerRig;
using cadreltest::FakeReceiverConsole;
using rigvane::LedConfigState;
using rigvane::LedMode;
using rigvane::LedSettings;
using rigvane::RigvaneController;

namespace {

// Compared byte for byte, so the order of the commands counts as well. LED_COMMIT comes last, and
// the receiver's answer to it is what ends a push.
const QByteArray kDefaultPush("LED_ENABLE=1\nLED_COUNT=8\nLED_BRIGHT=99\nLED_RENDER=200\n"
                              "LED_CLEAR_COLORS\nLED_CLEAR_ZONES\nLED_COLOR 0 28\nLED_COMMIT\n");

// The controller's LED reply timeout: single shot, ten seconds.
QTimer *replyTimer(RigvaneController *controller)
{
    // The timer is found by its shape among the controller's children. If its interval or its
    // single-shot flag changes, this returns null and the callers' checks fail, so both places
    // have to be changed together.
    const auto timers = controller->findChildren<QTimer *>();
    for (QTimer *t : timers) {
        if (t->isSingleShot() && t->interval() == 10000)
            return t;
    }
    return nullptr;
}

} // namespace

// The LED strip configuration pushed over the receiver's USB console, and the progress a
// pending configuration reports.
class TestControllerLedPush : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void defaultSettings_sentAtOnceAndConfirmedDespiteBlanks()
    {
        ControllerRig rig;
        FakeReceiverConsole console;
        QVERIFY(console.open());
        // The first line merely begins with the confirmation text. The second is the confirmation
        // itself with blanks around it, which have to be ignored. The push must still finish once
        // only.
        console.setReply("LED_COMMIT", QList<QByteArray>{"LED_COMMIT_OK? no", "  LED_COMMIT_OK \t"});
        QVERIFY(rig.controller->connectReceiver(console.portName(), 115200));
        QSignalSpy started(rig.controller.get(), &RigvaneController::ledConfigPushStarted);
        QSignalSpy finished(rig.controller.get(), &RigvaneController::ledConfigPushFinished);

        QVERIFY(!rig.controller->isLedPushInProgress());
        QVERIFY(rig.controller->pushLedConfig());
        QCOMPARE(started.size(), 1);
        QVERIFY(rig.controller->isLedPushInProgress());
        // A second push while the first waits is refused silently.
        QVERIFY(!rig.controller->pushLedConfig());
        QCOMPARE(started.size(), 1);
        // An accepted push ends with the receiver's answer or with the timeout, not with the
        // sending.
        QVERIFY(finished.isEmpty());
        QTimer *timeout = replyTimer(rig.controller.get());
        QVERIFY(timeout && timeout->isActive());

        // The bytes may arrive in pieces, so the test waits for the full length before it
        // compares. The exact comparison then also catches anything sent in excess.
        QVERIFY(console.waitFor([&] { return console.bytesReceived().size() >= kDefaultPush.size(); }));
        QCOMPARE(console.bytesReceived(), kDefaultPush);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0),
                 (QVariantList{true, QStringLiteral("LED configuration saved to receiver.")}));
        QVERIFY(!timeout->isActive());
        QVERIFY(!rig.controller->isLedPushInProgress());

        // The watcher is gone: another confirmation finishes nothing.
        QSignalSpy lines(rig.controller.get(), &RigvaneController::receiverDataReceived);
        QVERIFY(console.sendLine("LED_COMMIT_OK"));
        // Waiting until the controller has read the line gives the next check its meaning:
        // otherwise the count could still be 1 just because nothing had arrived yet.
        QVERIFY(lines.wait(2000));
        QCOMPARE(finished.size(), 1);
    }

    void zones_sendTheWorkingSettings()
    {
        ControllerRig rig;
        FakeReceiverConsole console;
        QVERIFY(console.open());
        QVERIFY(rig.controller->connectReceiver(console.portName(), 115200));
        LedSettings s;
        s.mode = LedMode::Range;
        s.ledCount = 60;
        s.brightness = 40;
        rigvane::LedRangeZone z;
        z.startPercent = 25;
        z.endPercent = 50;
        z.color.r = 255;
        z.color.g = 0;
        s.rangeZones = {z};
        rig.controller->setLedSettings(s);
        // Nine commands: the six opening lines, the zone count, one line for the single zone and
        // the commit. With 60 LEDs, the zone from 25 to 50 percent becomes LED 15 to LED 30 in the
        // expected text.
        QCOMPARE(rig.controller->ledConfigCommands().size(), 9);
        QVERIFY(rig.controller->pushLedConfig());
        const QByteArray expected("LED_ENABLE=1\nLED_COUNT=60\nLED_BRIGHT=40\nLED_RENDER=202\n"
                                  "LED_CLEAR_COLORS\nLED_CLEAR_ZONES\nLED_ZONE_COUNT=1\n"
                                  "LED_ZONE 0 15 30 224\nLED_COMMIT\n");
        QVERIFY(console.waitFor([&] { return console.bytesReceived().size() >= expected.size(); }));
        QCOMPARE(console.bytesReceived(), expected);
    }

    void noConfirmation_failsAtTheTimeout()
    {
        ControllerRig rig;
        FakeReceiverConsole console;
        QVERIFY(console.open());
        // The confirmation is compared with its letter case, so this answer must leave the push
        // waiting.
        console.setReply("LED_COMMIT", QList<QByteArray>{"led_commit_ok"});
        QVERIFY(rig.controller->connectReceiver(console.portName(), 115200));
        QSignalSpy lines(rig.controller.get(), &RigvaneController::receiverDataReceived);
        QSignalSpy finished(rig.controller.get(), &RigvaneController::ledConfigPushFinished);
        QVERIFY(rig.controller->pushLedConfig());
        QVERIFY(lines.wait(2000));   // the lower-case answer does not count
        QVERIFY(finished.isEmpty());

        QTimer *timeout = replyTimer(rig.controller.get());
        QVERIFY(timeout && timeout->isActive());
        // Up to two of the ten seconds may have gone into waiting for the line, so more than 8000
        // ms must be left. Less would mean that the timer was not started by this push.
        QCOMPARE(timeout->remainingTime() > 8000, true);
        // Ten seconds are not waited here: the timer's expiry is what is tested.
        QVERIFY(QMetaObject::invokeMethod(timeout, "timeout"));
        // QTimer::timeout is a private signal that other code cannot emit directly, hence the call
        // by name. The connected slot runs within that call, so the result is there at once.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QVERIFY(finished.at(0).at(1).toString().startsWith(
            QLatin1String("Timed out waiting for the receiver to confirm.")));
        // A new push may start.
        QVERIFY(rig.controller->pushLedConfig());
    }

    void closedConsole_refusedAndTheSettingsStayStored()
    {
        ControllerRig rig;
        QSignalSpy started(rig.controller.get(), &RigvaneController::ledConfigPushStarted);
        QSignalSpy finished(rig.controller.get(), &RigvaneController::ledConfigPushFinished);
        LedSettings s;
        s.brightness = 12;
        rig.controller->setLedSettings(s);
        QVERIFY(!rig.controller->pushLedConfig());
        QVERIFY(started.isEmpty());
        // Unlike a push refused because another one is waiting, this refusal is reported: a
        // finished signal with false and a reason, but no started signal.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0),
                 (QVariantList{false, QStringLiteral("Receiver is not connected over USB. Connect "
                                                     "it in the Receiver tab of the Telemetry window first.")}));
        QCOMPARE(rig.controller->profileManager()->ledSettings().brightness, 12);
        // Refused, not waiting: the next push is judged afresh.
        QVERIFY(!rig.controller->pushLedConfig());
        QCOMPARE(finished.size(), 2);
    }

    void setLedSettings_pendingConfigurationStartsTheProgress_data()
    {
        // The last column counts the ledSettingsChanged signals from one setLedSettings() call:
        // one for the new settings, and a second when the progress starts. That takes both the
        // pending flag and the Waiting state.
        QTest::addColumn<bool>("pending");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("changes");
        QTest::newRow("pending and waiting") << true << int(LedConfigState::Waiting) << 2;
        QTest::newRow("waiting, not pending") << false << int(LedConfigState::Waiting) << 1;
        QTest::newRow("pending, already sending") << true << int(LedConfigState::SendingMode) << 1;
    }

    void setLedSettings_pendingConfigurationStartsTheProgress()
    {
        QFETCH(bool, pending);
        QFETCH(int, state);
        QFETCH(int, changes);
        ControllerRig rig;
        QSignalSpy changed(rig.controller.get(), &RigvaneController::ledSettingsChanged);
        LedSettings s;
        s.configPending = pending;
        s.configState = LedConfigState(state);
        // Not zero, so that the check for 0 further down proves that the start of the progress
        // resets the index.
        s.configLedIndex = 4;
        rig.controller->setLedSettings(s);
        QCOMPARE(changed.size(), changes);
        QTimer *ledTimer = nullptr;
        for (QTimer *t : rig.controller->findChildren<QTimer *>()) {
            // Again found by shape. The timer must have its 100 ms interval even while stopped,
            // because the rows without progress look it up too.
            if (t->interval() == 100 && !t->isSingleShot())
                ledTimer = t;
        }
        QVERIFY(ledTimer);
        // Without progress the timer stays off and the state remains as it was handed in.
        if (changes == 1) {
            QVERIFY(!ledTimer->isActive());
            QCOMPARE(int(rig.controller->ledSettings().configState), state);
            return;
        }
        QVERIFY(ledTimer->isActive());
        // The first sending state is entered within setLedSettings() itself, before the timer has
        // fired.
        QCOMPARE(rig.controller->ledSettings().configState, LedConfigState::SendingLedCount);
        QCOMPARE(rig.controller->ledSettings().configLedIndex, 0);
        // Global mode: five seconds of states, then idle and the timer stops.
        for (int i = 0; i < 70 && ledTimer->isActive(); ++i)
            rig.controller->onLedConfigTimer();
        // The limit of 70 steps only keeps a progress that never ends from hanging the test; this
        // check then fails.
        QVERIFY(!ledTimer->isActive());
        QCOMPARE(rig.controller->ledSettings().configState, LedConfigState::Idle);
        QVERIFY(!rig.controller->ledSettings().configPending);
        // Two signals came from setLedSettings() and 60 from the steps that followed.
        QCOMPARE(changed.size(), 2 + 60);
        // The progress is the working copy's own; the profile keeps what was handed in.
        QCOMPARE(rig.controller->profileManager()->ledSettings().brightness, s.brightness);
    }
};

CADREL_TEST_MAIN(TestControllerLedPush)
#include "tst_controllerledpush.moc"
