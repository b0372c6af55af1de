// The screens, race control's live push and the motion output read the controls the loop sent
// with its last frame, never the devices again: moved between two frames, the devices show
// nowhere until the next frame carries them.
#include "controllerrig.h"
#include "core/crsfprotocol.h"
#include "core/inputdevice.h"
#include "core/rigvanecontroller.h"
#include "motion/motionsenderattach.h"
#include "motion/motiontelemetrysender.h"
#include "race/station/wsloungehandler.h"
#include "race/stationprotocol.h"
#include "testmain.h"

#include <QObject>
#include <QTest>

using cadreltest::ControllerRig;
using rigvane::AxisSettings;

namespace sp = rigvane::stationprotocol;

class TestControlsReading : public QObject
{
    Q_OBJECT

private:
    struct Shown
    {
        float motionSteer = 0, motionThrottle = 0, motionBrake = 0;
        double loungeSteering = 0, loungeThrottle = 0, loungeBrake = 0;
        float steering = 0, throttle = 0, brake = 0;
    };
    static Shown shown(ControllerRig &rig, rigvane::MotionTelemetrySender &motion,
                       const rigvane::WsLoungeHandler &lounge)
    {
        const rigvane::MotionTelemetrySender::Controls c = motion.controlsProvider();
        const QJsonObject live = lounge.liveJson();
        const rigvane::RigvaneController *ctl = rig.controller.get();
        return {c.steer, c.throttle, c.brake,
                live.value(sp::KeySteering).toDouble(), live.value(sp::KeyThrottle).toDouble(),
                live.value(sp::KeyBrake).toDouble(),
                ctl->steering(), ctl->throttle(), ctl->brake()};
    }
    static void compareShown(const Shown &a, const Shown &b)
    {
        QCOMPARE(a.motionSteer, b.motionSteer);
        QCOMPARE(a.motionThrottle, b.motionThrottle);
        QCOMPARE(a.motionBrake, b.motionBrake);
        QCOMPARE(a.loungeSteering, b.loungeSteering);
        QCOMPARE(a.loungeThrottle, b.loungeThrottle);
        QCOMPARE(a.loungeBrake, b.loungeBrake);
        QCOMPARE(a.steering, b.steering);
        QCOMPARE(a.throttle, b.throttle);
        QCOMPARE(a.brake, b.brake);
    }

private slots:
    void everyReaderGetsTheFrameOnTheWire()
    {
        ControllerRig rig;
        QVERIFY(rig.connectCar());
        AxisSettings settings;
        settings.softStartEnabled = false;
        settings.throttleSpikeRejectionEnabled = false;
        // Half the rotation drives full lock: the motion output's steering is the scaled one
        // the channel carries, race control's the wheel's own.
        settings.steeringAngleDeg = 450;
        rig.controller->setAxisSettings(settings);
        rigvane::MotionTelemetrySender motion;
        rigvane::attachMotionTelemetrySender(rig.controller.get(), &motion);
        rigvane::WsLoungeHandler lounge(rig.controller.get(), nullptr);
        rig.settle();
        rig.start();

        rig.setSteering(0.3f);
        rig.setPedals(0.6f, -1.0f);
        rig.settle();
        rig.tick();
        const auto first = rig.lastChannels();
        const Shown atFirst = shown(rig, motion, lounge);
        QCOMPARE(rigvane::fullRangeToCrsf(atFirst.motionSteer), first[0]);
        QVERIFY(atFirst.motionSteer > 0.5f);
        QVERIFY(atFirst.loungeSteering > 0.2 && atFirst.loungeSteering < 0.4);
        QVERIFY(atFirst.motionThrottle > 0.5f);
        QCOMPARE(double(atFirst.motionThrottle), atFirst.loungeThrottle);
        QCOMPARE(double(atFirst.motionBrake), atFirst.loungeBrake);
        QVERIFY(first[1] > 1024); // the throttle reached the ESC channel

        // The devices move, and are even polled, but no frame goes out: nothing shows it.
        rig.setSteering(-0.8f);
        rig.setPedals(-1.0f, 0.7f);
        for (int i = 0; i < 4; ++i) {
            rig.controller->wheelBaseDevice()->poll();
            rig.controller->pedalsDevice()->poll();
        }
        QVERIFY(rig.controller->wheelBaseDevice()->mappedAxis(0) < -0.5f);
        compareShown(shown(rig, motion, lounge), atFirst);

        // The next frame carries them, to every reader at once.
        rig.tick();
        const auto second = rig.lastChannels();
        const Shown atSecond = shown(rig, motion, lounge);
        QCOMPARE(rigvane::fullRangeToCrsf(atSecond.motionSteer), second[0]);
        QVERIFY(atSecond.loungeSteering < -0.5);
        QVERIFY(atSecond.steering < -0.5f);
        QCOMPARE(atSecond.loungeThrottle, 0.0);
        QVERIFY(atSecond.loungeBrake > 0.5);
        QCOMPARE(double(atSecond.motionBrake), atSecond.loungeBrake);
        QVERIFY(second[1] < 1024); // braking
    }
};

CADREL_TEST_MAIN(TestControlsReading)
#include "tst_controlsreading.moc"
