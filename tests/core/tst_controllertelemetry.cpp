/*
 * Drives the controller with injected transmitter frames and setter calls, and checks the signals,
 * receiver state and force feedback settings that result. Injected frames arrive through the event
 * loop, so the tests wait with QTRY_COMPARE before they look at anything else. Timed behaviour is
 * stepped by hand instead: a test moves the rig's nowMs and calls the controller's tick or
 * freshness check itself. The profile write is the exception and is awaited in real time.
 */
#include "controllerrig.h"
#include "core/telemetrystate.h"
#include "core/wheelforcefeedback.h"
#include "profiles/ffbfeel.h"
#include "profiles/profilemanager.h"
#include "telemetryframes.h"
#include "testmain.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using cadreltest::ControllerRig;
using rigvane::ReceiverFfbState;
using rigvane::RigvaneController;

// The controller's telemetry and road-feel wiring: frames from the scripted transmitter reach
// the telemetry state through the codec, and its signals and the force feedback's come back
// out of the controller.
class TestControllerTelemetry : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void transmitterFrames_reachTelemetryAndRoadFeel()
    {
        ControllerRig rig;
        QVERIFY(rig.connectTransmitter());
        RigvaneController *c = rig.controller.get();
        // The spies are attached before the first frame goes in, so the exact counts below cover
        // all that the three frames cause.
        QSignalSpy linked(c, &RigvaneController::carLinkChanged);
        QSignalSpy stats(c, &RigvaneController::linkStatisticsUpdated);
        QSignalSpy frames(c, &RigvaneController::crsfFrameReceived);
        QSignalSpy motion(c, &RigvaneController::carMotionReceived);
        QSignalSpy attitude(c, &RigvaneController::heliAttitudeReceived);
        QSignalSpy receiver(c, &RigvaneController::receiverFfbStateChanged);
        QSignalSpy level(c, &RigvaneController::ffbLevelReceived);
        QSignalSpy sensors(c, &RigvaneController::telemetrySensorListChanged);

        QVERIFY(rig.transmitter.injectFrame(0x14, cadreltest::linkStatisticsPayload(100)));
        QVERIFY(rig.transmitter.injectFrame(0x1E, cadreltest::attitudePayload(1745, 0, 0)));
        // The motion frame travels inside a 0x50 wrapper. The controller announces it once under
        // its inner type 0x23, which is why three injected frames give three signals and not four.
        QVERIFY(rig.transmitter.injectFrame(
            0x50, cadreltest::wrapped(cadreltest::carMotionPayload(1, 0, 1000, 0))));
        // Motion was injected last, so once it is in, the two frames before it can be checked
        // without further waiting.
        QTRY_COMPARE(motion.size(), 1);
        QCOMPARE(linked.size(), 1);
        QCOMPARE(stats.size(), 1);
        QCOMPARE(attitude.size(), 1);
        QCOMPARE(frames.size(), 3);
        QCOMPARE(frames.at(2).at(0).value<uint8_t>(), uint8_t(0x23));
        // The payload carries 1000 and the signal 1.0, so the value is sent in thousandths.
        QCOMPARE(motion.at(0).at(1).toFloat(), 1.0f);
        QCOMPARE(receiver.size(), 1);
        QCOMPARE(c->receiverFfbState(), ReceiverFfbState::Detected);
        QVERIFY(sensors.size() >= 1);
        QStringList keys;
        for (const rigvane::TelemetryField &f : c->telemetrySensors())
            keys << f.key;
        QVERIFY(keys.contains(QStringLiteral("RQly")));
        QVERIFY(keys.contains(QStringLiteral("GLat")));
        // The real 5 ms timer is already running and may have ticked while the frames were
        // awaited; before or after that first tick the sample is never anything but fresh.
        const QString before = c->carMotionFreshnessText();
        QVERIFY2(before == QStringLiteral("none") || before == QStringLiteral("fresh"), qPrintable(before));

        // The road-feel tick runs on the controller's clock.
        QVERIFY(c->wheelForceFeedback()->isTicking());
        // Twenty steps of 5 ms make 100 ms on the controller's clock. The clock has to move with
        // each tick, as the level approaches its target over time.
        for (int i = 0; i < 20; ++i) {
            rig.nowMs += 5;
            c->onFfbTick();
        }
        QCOMPARE(c->carMotionFreshnessText(), QStringLiteral("fresh"));
        QVERIFY(!level.isEmpty());
        // The sign is turned round: a motion value of +1.0 pulls the level negative.
        QVERIFY(level.last().at(0).toFloat() < -0.4f); // on its way to -0.6

        // Silence on the controller's clock: the car link goes, zero motion comes out.
        rig.nowMs += 1501;
        c->checkTelemetryFreshness();
        QCOMPARE(linked.size(), 2);
        QCOMPARE(linked.last().at(0).toBool(), false);
        // A last zero motion goes out with the lost link, so that listeners do not keep acting on
        // the 1.0 received earlier.
        QCOMPARE(motion.last().at(1).toFloat(), 0.0f);
    }

    void startTransmission_startsAFreshSequenceAndTheReceiverCheck()
    {
        ControllerRig rig;
        QVERIFY(rig.connectCar());
        rig.settle();
        RigvaneController *c = rig.controller.get();
        QSignalSpy motion(c, &RigvaneController::carMotionReceived);
        // Leaves sequence number 10 and a known receiver behind, the old state that the start has
        // to forget.
        QVERIFY(rig.transmitter.injectFrame(0x23, cadreltest::carMotionPayload(10, 0, 0, 0)));
        QTRY_COMPARE(motion.size(), 1);
        rig.start();
        QCOMPARE(c->receiverFfbState(), ReceiverFfbState::Checking);
        // -1 stands for no sequence seen yet, so the next frame has nothing to be compared with.
        QCOMPARE(c->telemetryState()->lastMotionSequence(), -1);
        QVERIFY(rig.transmitter.injectFrame(0x23, cadreltest::carMotionPayload(14, 0, 0, 0)));
        QTRY_COMPARE(motion.size(), 2);
        // Going from 10 to 14 would count 11, 12 and 13 as lost if the start had kept the old
        // number.
        QCOMPARE(c->telemetryState()->lostMotionFrames(), 0);
        QCOMPARE(c->receiverFfbState(), ReceiverFfbState::Detected);
        c->stopTransmission();
        // Stopping keeps the finding; it is the start that puts the state back to Checking.
        QCOMPARE(c->receiverFfbState(), ReceiverFfbState::Detected);
    }

    void ffbSetters_reachTheProfileOnceTheEditsSettle()
    {
        ControllerRig rig;
        RigvaneController *c = rig.controller.get();
        c->setFfbStrength(0.6f);
        c->setFfbMinForce(0.5f);
        // The limit of 0.25 applies as soon as the setter runs, so the live settings do not hold
        // the requested 0.5.
        QCOMPARE(c->wheelForceFeedback()->settings().minForce, 0.25f);
        // The profile still has its former strength here, because the setters change the live
        // settings first and the write follows later. The wait below allows three seconds for it.
        QCOMPARE(c->profileManager()->wheelFfbSettings().strength, 0.35f);
        QTRY_COMPARE_WITH_TIMEOUT(c->profileManager()->wheelFfbSettings().strength, 0.6f, 3000);
        // The profile receives the limited value, not the 0.5 that was asked for.
        QCOMPARE(c->profileManager()->wheelFfbSettings().minForce, 0.25f);
        // The reverse flag lives in the settings store, not in the profile.
        c->setFfbReverse(true);
        QVERIFY(c->isFfbReversed());
        // QSettings reads a slash as a group separator, so a device name containing one would
        // otherwise end up in a nested group.
        QCOMPARE(RigvaneController::ffbReverseSettingsKey(QStringLiteral("a/b")), QStringLiteral("wheelFfbReverse/a_b"));
        QCOMPARE(RigvaneController::receiverFfbStateText(ReceiverFfbState::Detected), QStringLiteral("detected"));
    }

    void ffbPreset_capturesAndAppliesTheLiveSettings()
    {
        ControllerRig rig;
        RigvaneController *c = rig.controller.get();
        c->setFfbStrength(0.7f);
        rigvane::FfbFeel feel;
        feel.bumps = 0.3f;
        c->setFfbFeel(feel);
        const QJsonObject captured = c->capturePreset(QStringLiteral("ffb"));
        // Moves the live settings away from the captured ones; if applyPreset did nothing,
        // strength would stay at 0.2 and not return to 0.7.
        c->setFfbStrength(0.2f);
        c->setFfbFeel(rigvane::FfbFeel());
        QJsonObject edited = captured;
        // A preset edited by hand can hold values no setter would let through. The 0.9 comes out
        // as 0.25, the same limit setFfbMinForce keeps, and the preset is still accepted.
        edited.insert(QStringLiteral("minForce"), 0.9);
        QVERIFY(c->applyPreset(QStringLiteral("ffb"), edited));
        QCOMPARE(c->wheelForceFeedback()->settings().strength, 0.7f);
        QCOMPARE(c->wheelForceFeedback()->settings().feel.bumps, 0.3f);
        QCOMPARE(c->wheelForceFeedback()->settings().minForce, 0.25f);
    }
};

CADREL_TEST_GUILESS_MAIN(TestControllerTelemetry)
#include "tst_controllertelemetry.moc"
