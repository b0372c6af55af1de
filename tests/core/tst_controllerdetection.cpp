/*
 * Starts shifter and button detection on a controller with scripted devices and calls the poll,
 * timeout and cancel steps by hand instead of waiting for a timer. Each test builds its own rig,
 * and signal handlers or spies record what the controller reports. A successful shifter detection
 * also ends in the saved gear mapping, so that path is checked in memory and on disk, while button
 * detection is checked through its signals alone.
 */
#include "controllerrig.h"
#include "profiles/deviceconnections.h"
#include "profiles/profilemanager.h"
#include "testmain.h"

#include <QSignalSpy>

using cadreltest::ControllerRig;
using rigvane::RigvaneController;

// The controller's button and shifter detection as the phone app drives it.
class TestControllerDetection : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void shifterDetection_storesTheGearBeforeReportingIt()
    {
        ControllerRig rig;
        RigvaneController *c = rig.controller.get();
        QVERIFY(c->connectShifter(2));
        // Button 11 is down before detection starts and still counts, because a gear stick can
        // already rest in its gear. Button detection further down ignores a button held at the
        // start.
        rig.setButton(ControllerRig::Shifter, 11, true);
        rig.settle();

        QStringList events;
        // Neither the expected 11 nor the -1 of a failed detection, so a handler that never ran
        // stays recognisable.
        int storedAtResult = -2;
        QObject::connect(c, &RigvaneController::shifterDetectionStarted, c,
                         [&](int slot) { events << QStringLiteral("started %1").arg(slot); });
        QObject::connect(c, &RigvaneController::shifterDetectionResult, c,
                         [&](int slot, int button, bool ok) {
                             events << QStringLiteral("result %1 %2 %3").arg(slot).arg(button).arg(ok);
                             // Reading the profile inside the handler captures its content while
                             // the signal is being delivered. A check after the poll could not
                             // tell whether storing came first.
                             storedAtResult = c->profileManager()->deviceConnections()
                                                  .shifter.shifterMapping.buttonIndex[4];
                         });
        QObject::connect(c, &RigvaneController::shifterMappingChanged, c,
                         [&] { events << QStringLiteral("mapping changed"); });

        // Slot 4 is third gear; the stick already sits in it.
        c->startShifterDetection(4);
        c->onShifterDetectionPoll();
        QCOMPARE(events, (QStringList{"started 4", "result 4 11 1", "mapping changed"}));
        QCOMPARE(storedAtResult, 11);
        QCOMPARE(c->shifterMapping().buttonIndex[4], 11);
        rigvane::ProfileManager reader(c->profileManager()->profilesFolder(), nullptr);
        QCOMPARE(reader.deviceConnections().shifter.shifterMapping.buttonIndex[4], 11);
        QVERIFY(reader.deviceConnections().shifter.hasCustomShifterMapping);

        // Detection is over: further polls and timeouts say nothing.
        c->onShifterDetectionPoll();
        c->onShifterDetectionTimeout();
        QCOMPARE(events.size(), 3);
    }

    void shifterDetection_failuresLeaveTheMappingAlone()
    {
        ControllerRig rig;
        RigvaneController *c = rig.controller.get();
        QSignalSpy results(c, &RigvaneController::shifterDetectionResult);
        QSignalSpy changed(c, &RigvaneController::shifterMappingChanged);
        const rigvane::ShifterMapping before = c->shifterMapping();
        c->startShifterDetection(3);   // no shifter connected
        QCOMPARE(results.size(), 1);
        // With no shifter the failure comes from the start call itself, before any poll.
        QCOMPARE(results.at(0), (QVariantList{3, -1, false}));

        QVERIFY(c->connectShifter(2));
        c->startShifterDetection(3);
        c->onShifterDetectionTimeout();
        QCOMPARE(results.size(), 2);
        QCOMPARE(results.at(1), (QVariantList{3, -1, false}));
        c->startShifterDetection(9);
        // Slot 9 is refused silently: the count stays at the two earlier failures.
        QCOMPARE(results.size(), 2);
        QVERIFY(changed.isEmpty());
        QCOMPARE(c->shifterMapping(), before);
    }

    void buttonDetection_reportsTheNextButtonOfTheNamedDevice()
    {
        ControllerRig rig;
        RigvaneController *c = rig.controller.get();
        QVERIFY(c->connectWheelBase(0));
        rig.setButton(ControllerRig::Wheel, 3, true);
        rig.settle();
        QSignalSpy started(c, &RigvaneController::buttonDetectionStarted);
        QSignalSpy results(c, &RigvaneController::buttonDetectionResult);

        c->startButtonDetection(QStringLiteral("pedals"));   // not connected
        QCOMPARE(results.size(), 1);
        QCOMPARE(results.at(0), (QVariantList{-1, false}));

        c->startButtonDetection(QStringLiteral("wheelbase"));
        QCOMPARE(started.size(), 1);
        QCOMPARE(started.at(0).at(0).toString(), QStringLiteral("wheelbase"));
        for (int i = 0; i < 8; ++i)
            c->onButtonDetectionPoll();
        QCOMPARE(results.size(), 1);   // 3 was held at the start
        rig.setButton(ControllerRig::Wheel, 5, true);
        // Stops at the first new result, so a press may take up to eight polls to be accepted.
        for (int i = 0; i < 8 && results.size() == 1; ++i)
            c->onButtonDetectionPoll();
        QCOMPARE(results.size(), 2);
        QCOMPARE(results.at(1), (QVariantList{5, true}));

        c->startButtonDetection(QStringLiteral("wheelbase"));
        c->cancelButtonDetection();
        c->onButtonDetectionTimeout();
        // A timeout arriving after the cancel adds no failure result to the two already counted.
        QCOMPARE(results.size(), 2);
    }
};

CADREL_TEST_MAIN(TestControllerDetection)
#include "tst_controllerdetection.moc"
