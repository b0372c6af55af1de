/*
 * Drives a RigvaneController through its public interface and checks what reaches a scripted
 * transmitter: channel values, text lines, write counts and error texts. A test builds a
 * ControllerRig, connects the devices it needs, sets pedals, steering or buttons, calls settle()
 * so the change is read, then tick() to move the rig's clock on and transmit. The frame is read
 * back with lastChannels(), or the controller's signals are counted with spies. Pedals must be at
 * rest when a run starts, because the controller refuses to start with one pressed, so inputs are
 * moved only after start(). The WiFi, deferred save and rhythm tests run against real time instead
 * of the rig's clock.
 */
#include "controllerrig.h"
#include "core/crsfprotocol.h"
#include "core/elrswifiswitch.h"
#include "core/transmitterlink.h"
#include "core/wheelforcefeedback.h"
#include "profiles/profile.h"
#include "profiles/profilemanager.h"
#include "profiles/wheelffbsettings.h"
#include "testmain.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSignalSpy>

#include <algorithm>

using cadreltest::ControllerRig;
using rigvane::AxisSettings;
using rigvane::ReceiverFfbState;
using rigvane::RigvaneController;

namespace {

// The %1 takes the reason, so tests compare the whole sentence shown to the user and not just the
// part that varies.
const QString kSafetyText = QStringLiteral(
    "Transmission stopped for safety: %1. Verify the pedals and press Start Transmission again.");

// Settings that show the plain mix: no soft start, no spike rejection.
AxisSettings plainSettings()
{
    // All other fields keep their defaults, and tests then override single ones. A default
    // AxisSettings has both features on, as softStart_limitsTheThrottleAfterStart relies on, and
    // either would alter the throttle figures in the plain tests.
    AxisSettings s;
    s.softStartEnabled = false;
    s.throttleSpikeRejectionEnabled = false;
    return s;
}

// Collects the first argument of each recorded emission in order. Comparing the whole list with
// one expected text therefore also proves that no second error was shown. The spied signal must
// have at least one argument, since at(0) is read without a check.
QStringList texts(const QSignalSpy &spy)
{
    QStringList out;
    for (const QList<QVariant> &args : spy)
        out << args.at(0).toString();
    return out;
}

} // namespace

// Qt Test runs the private slots in declaration order and calls a slot once per row of the _data
// slot with the same name. The class has no fields, so a test's rig and spies end with that test.
class TestRigvaneController : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before each test and each data row. A test that provokes a warning on
    // purpose has to announce it with QTest::ignoreMessage first, as
    // guardedWrite_refusesOldReceiverModelIdFrames does.
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    // Connecting the car must be silent on the port, and timer ticks must stay silent until a run
    // is started.
    void construction_sendsNoFrameAndMonitorsInput()
    {
        // Nothing is connected yet, so the first check covers a controller without any device.
        ControllerRig rig;
        QSignalSpy input(rig.controller.get(), &RigvaneController::inputChanged);
        // No device at all: the monitor still ticks every 16 ms.
        QVERIFY(input.wait(200));
        QVERIFY(rig.connectCar());
        // Monitor and transmit ticks while stopped write nothing.
        for (int i = 0; i < 6; ++i) {
            // The clock has to move by hand, because the controller's timing follows nowMs in
            // these tests. The two timer slots are then called directly instead of waiting for the
            // real timers.
            rig.nowMs += 16;
            rig.controller->onMonitorTimer();
            rig.controller->onTransmitTimer();
        }
        QCOMPARE(rig.writes(), 0);
        QVERIFY(!rig.controller->isRunning());
        QCOMPARE(rig.transmitter.rcFrames().size(), 0);
        QCOMPARE(rig.controller->frameCount(), 0u);
        // The channel values read 0 before the first run, not the neutral 992 or the steering
        // centre 1023.
        for (int i = 0; i < 16; ++i)
            QCOMPARE(rig.controller->channelValue(i), 0);
    }

    // Each row gives the inputs and the two channel values expected from them. Steering spans 0 to
    // 2047 around 1023, and the normal throttle range is 172 to 1811 around 992.
    void carChannels_data()
    {
        QTest::addColumn<int>("escMode");
        QTest::addColumn<bool>("reverseEnabled");
        QTest::addColumn<int>("shifterButton");   // -1: none held
        QTest::addColumn<int>("gearPercent");     // 0: gear limits off
        QTest::addColumn<bool>("pitLimiter");
        QTest::addColumn<float>("steer");
        QTest::addColumn<float>("throttle");
        QTest::addColumn<float>("brake");
        QTest::addColumn<int>("ch1");
        QTest::addColumn<int>("ch2");

        // Pedal readings: -1 released, 0 half way (0.49 after the 2 % rest band), 1 full.
        QTest::newRow("centred and released") << 0 << false << -1 << 0 << false << 0.0f << -1.0f
                                              << -1.0f << 1023 << 992;
        // Full right is 1023 + 1024 = 2047, and full throttle is 992 + 819 = 1811.
        QTest::newRow("full right, full throttle") << 0 << false << -1 << 0 << false << 1.0f << 1.0f
                                                   << -1.0f << 2047 << 1811;
        // The brake uses the same channel as the throttle, on the other side of neutral: 992 - 820
        // = 172.
        QTest::newRow("full left, full brake") << 0 << false << -1 << 0 << false << -1.0f << -1.0f
                                               << 1.0f << 0 << 172;
        // Half right adds 0.5 * 1024 = 512 to 1023. The pedal gives (0.5 - 0.02) / 0.98 = 0.49,
        // yet 1382 is only 390 of the 819 steps, or 0.476, because a further small offset is taken
        // off before the channel is worked out.
        QTest::newRow("half right, half throttle") << 0 << false << -1 << 0 << false << 0.5f << 0.0f
                                                   << -1.0f << 1535 << 1382;
        // Mode 2 takes its end points from the three ESC values set in carChannels: 1500 at rest,
        // 2000 at full throttle and 1000 at full brake.
        QTest::newRow("custom ESC full throttle") << 2 << false << -1 << 0 << false << 0.0f << 1.0f
                                                  << -1.0f << 1023 << 2000;
        QTest::newRow("custom ESC full brake") << 2 << false << -1 << 0 << false << 0.0f << -1.0f
                                               << 1.0f << 1023 << 1000;
        QTest::newRow("custom ESC at rest") << 2 << false << -1 << 0 << false << 0.0f << -1.0f
                                            << -1.0f << 1023 << 1500;
        // Shifter button 7 selects reverse, and the throttle pedal then drives below neutral. With
        // the 50 % reverse limit, full throttle gives 992 - 0.5 * 820 = 582.
        QTest::newRow("shifter reverse, throttle reverses") << 0 << true << 7 << 0 << false << 0.0f
                                                            << 1.0f << -1.0f << 1023 << 582;
        // With both pedals down in reverse the brake wins, and the result is neutral. It must not
        // push the channel further below 992, which would mean more reverse.
        QTest::newRow("shifter reverse, brake stops") << 0 << true << 7 << 0 << false << 0.0f
                                                      << 1.0f << 1.0f << 1023 << 992;
        // The same button without reverseEnabled has no effect, so full throttle stays forward at
        // 1811.
        QTest::newRow("reverse disabled ignores the shifter")
            << 0 << false << 7 << 0 << false << 0.0f << 1.0f << -1.0f << 1023 << 1811;
        // Shifter buttons count from zero, so button 1 is gear 2. Half of the forward range is
        // 409.5, which ends at 1401.
        QTest::newRow("gear 2 limited to 50 %") << 0 << false << 1 << 50 << false << 0.0f << 1.0f
                                                << -1.0f << 1023 << 1401;
        // With gear limits on and no shifter button held the car is in neutral, and even full
        // throttle gives 992.
        QTest::newRow("gear limits in neutral") << 0 << false << -1 << 50 << false << 0.0f << 1.0f
                                                << -1.0f << 1023 << 992;
        // The limiter keeps full throttle at 1200, 208 steps above neutral.
        QTest::newRow("pit limiter") << 0 << false << -1 << 0 << true << 0.0f << 1.0f << -1.0f
                                     << 1023 << 1200;
        // Reverse reaches 582, 410 steps from neutral and so more than the 208 the limiter allows
        // forward. The limiter acts on forward throttle only.
        QTest::newRow("pit limiter leaves reverse alone")
            << 0 << true << 7 << 0 << true << 0.0f << 1.0f << -1.0f << 1023 << 582;
    }

    void carChannels()
    {
        QFETCH(int, escMode);
        QFETCH(bool, reverseEnabled);
        QFETCH(int, shifterButton);
        QFETCH(int, gearPercent);
        QFETCH(bool, pitLimiter);
        QFETCH(float, steer);
        QFETCH(float, throttle);
        QFETCH(float, brake);
        QFETCH(int, ch1);
        QFETCH(int, ch2);

        ControllerRig rig;
        QVERIFY2(rig.connectCar(), qPrintable(rig.transmitter.errorString()));
        // The shifter is connected in every row, so a row with button -1 means a shifter in
        // neutral and not a missing one.
        QVERIFY(rig.connect(ControllerRig::Shifter));
        AxisSettings s = plainSettings();
        s.escMode = escMode;
        // The end points are set in every row, but only the rows with mode 2 show them. The mode 0
        // rows still expect 992, 1811 and 172.
        s.escNeutral = 1500;
        s.escFullForward = 2000;
        s.escFullReverse = 1000;
        s.reverseEnabled = reverseEnabled;
        s.reverseMaxPercent = 50;
        s.gearThrottleLimitEnabled = gearPercent > 0;
        // Every gear gets the same limit, so the gear row depends only on some gear being
        // selected. With 0 the feature is off and the values are not used.
        s.gearThrottleLimitPercent.fill(gearPercent);
        s.pitLimiterEnabled = pitLimiter;
        rig.controller->setAxisSettings(s);
        rig.settle();

        rig.start();
        QVERIFY(rig.controller->isRunning());
        // One frame goes out with everything at rest before the inputs move. The row's values can
        // only be applied after the start, which refuses pressed pedals.
        rig.tick();
        rig.setSteering(steer);
        rig.setPedals(throttle, brake);
        if (shifterButton >= 0)
            rig.setButton(ControllerRig::Shifter, shifterButton, true);
        // The new readings must have arrived before the tick, or the frame would still carry the
        // rest position.
        rig.settle();
        rig.tick();

        const auto channels = rig.lastChannels();
        QCOMPARE(channels[0], ch1);
        QCOMPARE(channels[1], ch2);
        // A channel that no mapping or feature drives stays at 0.
        QCOMPARE(channels[2], 0);
        // CH12 follows the LED power state (on by default) when no mapping drives it.
        QCOMPARE(channels[11], 2047);
        QCOMPARE(channels[12], 0);
    }

    // Runs one sequence on a single rig, so later steps depend on the toggles left by earlier
    // ones: LED power is on again and reverse is off before the CH12 mapping is added.
    void wheelButtons_driveMappingsLedPowerPitLimiterAndReverse()
    {
        ControllerRig rig;
        QVERIFY(rig.connectCar());
        AxisSettings s = plainSettings();
        s.reverseEnabled = true;
        // The reverse button is a toggle on the wheel, unlike the shifter button, which selects
        // reverse while it is held.
        s.reverseButtonIndex = 8;
        s.reverseMaxPercent = 50;
        rig.controller->setAxisSettings(s);
        rigvane::ButtonMappingSet set;
        // A momentary mapping: 1800 while button 3 is down and 200 otherwise. Channel numbers
        // count from zero, so 4 is the fifth entry of a frame.
        rigvane::ButtonMapping held;
        held.buttonIndex = 3;
        held.channel = 4;
        held.outputValue = 1800;
        held.startValue = 200;
        rigvane::ButtonMapping pit;
        pit.buttonIndex = 7;
        pit.channel = 3;
        // This mapping does two jobs at once, driving its own channel and limiting the throttle
        // while the button is held.
        pit.activatesPitLimiter = true;
        pit.outputValue = 2047;
        set.mappings = {held, pit};
        rig.controller->setButtonMappings(set);
        // Starting from the live LED settings changes only the button and keeps the power state,
        // which is on.
        rigvane::LedSettings led = rig.controller->ledSettings();
        led.powerButtonIndex = 5;
        rig.controller->setLedSettings(led);
        rig.settle();
        rig.start();
        rig.tick();
        auto ch = rig.lastChannels();
        // The start value is sent from the first frame, before the button has been touched.
        QCOMPARE(ch[4], 200);
        QCOMPARE(ch[11], 2047);

        // The spies are created after the setters above, so they count only what the button
        // presses cause.
        QSignalSpy ledChanged(rig.controller.get(), &RigvaneController::ledSettingsChanged);
        QSignalSpy reverse(rig.controller.get(), &RigvaneController::reverseModeChanged);
        // Changes one wheel button, sends a frame and returns that frame's channels. Each call
        // moves the rig's clock on by one tick.
        const auto press = [&](int button, bool down) {
            rig.setButton(ControllerRig::Wheel, button, down);
            rig.settle();
            rig.tick();
            return rig.lastChannels();
        };
        QCOMPARE(press(3, true)[4], 1800);
        QCOMPARE(press(3, false)[4], 200);
        QCOMPARE(press(5, true)[11], 0);   // LED power off
        // Only the press toggles the LED power. If the release toggled it too, the channel would
        // be back at 2047 here and the signal count below would be 4.
        QCOMPARE(press(5, false)[11], 0);
        QCOMPARE(press(5, true)[11], 2047);
        QCOMPARE(ledChanged.size(), 2);

        // Half throttle gives the limiter something to cut: 1382 without it and 1200 with it. Full
        // throttle also ends at 1200 in carChannels, so the limiter is a ceiling and not a scale
        // factor.
        rig.setPedals(0.0f, -1.0f);
        rig.settle();
        rig.tick();
        QCOMPARE(press(7, true)[1], 1200);   // the mapping holds the pit limiter
        QCOMPARE(press(7, false)[1], 1382);

        // Reverse toggled on: the half-pressed pedal drives 48 % of the way back.
        QCOMPARE(press(8, true)[1], 600);
        QCOMPARE(reverse.size(), 1);
        QCOMPARE(reverse.at(0).at(0).toBool(), true);
        // The button has to be released first, because the next toggle needs a new press.
        press(8, false);
        QCOMPARE(press(8, true)[1], 1382);
        QCOMPARE(reverse.size(), 2);

        // A mapping on CH12 takes the channel from the LED power state.
        rigvane::ButtonMapping ch12;
        ch12.buttonIndex = 6;
        ch12.channel = 11;
        ch12.outputValue = 1000;
        ch12.startValue = 300;
        set.mappings.append(ch12);
        rig.controller->setButtonMappings(set);
        rig.tick();
        // LED power is on and would give 2047. The mapping's start value of 300 shows that it owns
        // the channel even while its button is up.
        QCOMPARE(rig.lastChannels()[11], 300);
        QCOMPARE(press(6, true)[11], 1000);
    }

    // Calls steeringToChannel directly, so no run is needed for the end point checks.
    void customSteeringEndpoints_useCalibrationAndInversionOnly()
    {
        ControllerRig rig;
        QVERIFY(rig.connectCar());
        AxisSettings s = plainSettings();
        s.steeringLeft = 200;
        s.steeringCenter = 1000;
        s.steeringRight = 1800;
        // If the dead zone were applied, the input -0.5 would fall inside it and give the centre
        // value 1000 instead of 600.
        s.axes[AxisSettings::Steering].deadzone = 0.6f;   // ignored with custom end points
        s.axes[AxisSettings::Steering].curve = 1;
        rig.controller->setAxisSettings(s);
        // Half of the 800 steps between centre and left gives 1000 - 400 = 600. The input 1.5 is
        // beyond full lock and is held at the right end point, 1800.
        QCOMPARE(rig.controller->steeringToChannel(-0.5f), 600);
        QCOMPARE(rig.controller->steeringToChannel(1.5f), 1800);
        QVERIFY(!rig.controller->isSteeringChannelReversed());
        s.axes[AxisSettings::Steering].inverted = true;
        rig.controller->setAxisSettings(s);
        // Inversion turns -0.5 into 0.5, which gives 1000 + 400 = 1400.
        QCOMPARE(rig.controller->steeringToChannel(-0.5f), 1400);
        QVERIFY(rig.controller->isSteeringChannelReversed());
        // A steering angle of 450 of the wheel's 900 degrees reaches full lock at half a turn.
        s.axes[AxisSettings::Steering].inverted = false;
        s.steeringAngleDeg = 450;
        rig.controller->setAxisSettings(s);
        rig.setSteering(0.5f);
        rig.settle();
        // The reading 0.5 is scaled by 900 / 450 = 2. The comparison allows a small error because
        // the device reading is not an exact float.
        QVERIFY(qAbs(rig.controller->scaledSteering() - 1.0f) < 0.001f);
    }

    // A pedal found pressed at the first tick is treated as stuck, which is different from a
    // spike: the run goes on and sends neutral until the pedal has been let go once.
    void stuckThrottleAtStart_holdsNeutralUntilReleased()
    {
        ControllerRig rig;
        QVERIFY(rig.connectCar());
        AxisSettings s = plainSettings();
        s.throttleSpikeRejectionEnabled = true;
        rig.controller->setAxisSettings(s);
        rig.settle();
        rig.start();
        // The pedal is floored between the start check and the first tick.
        rig.setPedals(1.0f, -1.0f);
        rig.settle();
        for (int i = 0; i < 10; ++i) {
            rig.tick();
            QCOMPARE(rig.lastChannels()[1], 992);
        }
        // A travel of 7.5 % is not full rest, but it is low enough to end the hold. The frame
        // carries a little throttle at once: 1018 is 26 steps above neutral.
        rig.setPedals(-0.85f, -1.0f);   // 0.07 after shaping: released
        rig.settle();
        rig.tick();
        QCOMPARE(rig.lastChannels()[1], 1018);
        // From here the throttle works normally, with the same 1382 as for half throttle in
        // carChannels.
        rig.setPedals(0.0f, -1.0f);
        rig.settle();
        rig.tick();
        QCOMPARE(rig.lastChannels()[1], 1382);
        QVERIFY(rig.controller->isRunning());
    }

    // The tick that sees the spike sends one neutral frame and queues the stop, and the queued
    // call later ends the run and reports the error. The test checks both sides of that gap.
    void throttleSpike_sendsOneMoreFrameThenStops()
    {
        ControllerRig rig;
        QVERIFY(rig.connectCar());
        AxisSettings s = plainSettings();
        s.throttleSpikeRejectionEnabled = true;
        rig.controller->setAxisSettings(s);
        rig.settle();
        rig.start();
        // This tick sees the pedal released. Without it the pressed pedal would count as stuck at
        // start, and the controller would hold neutral instead of stopping.
        rig.tick();
        QSignalSpy errors(rig.controller.get(), &RigvaneController::errorOccurred);
        QSignalSpy running(rig.controller.get(), &RigvaneController::runningChanged);

        // The pedal goes from rest to 95 % of its travel between two ticks. Other tests move it by
        // half its travel at a time without setting off the spike check.
        rig.setPedals(0.9f, -1.0f);
        rig.settle();
        rig.tick();
        // Taken after the spike frame, so any later frame would make the count differ.
        const qsizetype written = rig.framesWritten;
        // Until the queued stop runs, further ticks send nothing.
        rig.tick(3);
        QCOMPARE(rig.framesWritten, written);
        QVERIFY(errors.isEmpty());
        QVERIFY(rig.controller->isRunning());
        QCOMPARE(rig.lastChannels()[1], 992);   // the spike frame carries no throttle

        // Waiting here runs the event loop, which delivers the queued stop.
        QTRY_VERIFY(!rig.controller->isRunning());
        QCOMPARE(texts(errors),
                 QStringList{kSafetyText.arg(QStringLiteral("impossible throttle spike detected"))});
        QCOMPARE(running.size(), 1);
        QVERIFY(rig.transmitter.waitForLine("STOP"));
        const int writes = rig.writes();
        // Ticks after the stop must write neither frames nor text lines, so both counts are
        // compared.
        rig.tick(5);
        QCOMPARE(rig.framesWritten, written);
        QCOMPARE(rig.writes(), writes);
        // Every frame went out before the STOP the transmitter already has.
        QCOMPARE(rig.transmitter.rcFrames().size(), written);
    }

    // The queued stop belongs to the run that saw the spike. Stopping and starting again before it
    // is delivered must make it void, otherwise it would end the new run.
    void throttleSpike_stoppedMeanwhileShowsNothing()
    {
        ControllerRig rig;
        QVERIFY(rig.connectCar());
        AxisSettings s = plainSettings();
        s.throttleSpikeRejectionEnabled = true;
        rig.controller->setAxisSettings(s);
        rig.settle();
        rig.start();
        rig.tick();
        rig.setPedals(0.9f, -1.0f);
        rig.settle();
        rig.tick();
        QSignalSpy errors(rig.controller.get(), &RigvaneController::errorOccurred);
        rig.controller->stopTransmission();
        // A new run must not be stopped by the old run's queued spike.
        rig.setPedals(-1.0f, -1.0f);
        rig.settle();
        rig.start();
        // Delivers the old run's queued stop.
        QCoreApplication::sendPostedEvents();
        QVERIFY(rig.controller->isRunning());
        QVERIFY(errors.isEmpty());
    }

    // The limit rises linearly from 10 % at the start to 100 % after 30 s. The pedal is moved in
    // two steps, because a jump from rest to full would be taken as a spike and stop the run.
    void softStart_limitsTheThrottleAfterStart()
    {
        ControllerRig rig;
        QVERIFY(rig.connectCar());
        AxisSettings s;   // soft start 30 s from 10 %, spike rejection on
        rig.controller->setAxisSettings(s);
        rig.settle();
        rig.start();
        rig.tick();
        rig.setPedals(0.0f, -1.0f);
        rig.settle();
        rig.tick();
        rig.setPedals(1.0f, -1.0f);
        rig.settle();
        rig.tick();
        // Three ticks of 7 ms give a limit of 0.1 + 0.9 * 21 / 30000 = 0.1006. The channel is
        // lower than that alone suggests, because the small offset d used in the formula below is
        // taken off as well.
        QCOMPARE(rig.lastChannels()[1], 1055);   // 10 % plus 21 ms of the ramp
        // The division gives 428 ticks or 2996 ms, so the frame is sent 3017 ms into the run,
        // where the limit is 0.1905.
        rig.tick(3000 / 7);
        const int atThreeSeconds = rig.lastChannels()[1];
        // 19 % of the throttle after 3 s: 992 + 819 * (0.19 - d) / (1 - d).
        QVERIFY2(atThreeSeconds >= 1131 && atThreeSeconds <= 1132,
                 qPrintable(QString::number(atThreeSeconds)));
        // Another 3858 ticks or 27006 ms bring the run to just over 30 s, where the limit no
        // longer holds the pedal back.
        rig.tick(27000 / 7 + 1);
        QCOMPARE(rig.lastChannels()[1], 1811);
    }

    // Some rows break two conditions at once to fix the order of the checks. Configuration mode is
    // reported before the missing wheel base, and the missing transmitter before the pressed
    // pedals.
    void startRefusals_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("error");
        QTest::newRow("configuring, nothing else connected")
            << "config" << "Stop configuring before starting transmission";
        QTest::newRow("no transmitter, pedals pressed")
            << "no-transmitter" << "VEQ Transmitter not connected";
        QTest::newRow("no wheel base") << "no-wheel" << "Wheel base not connected";
        QTest::newRow("throttle pressed")
            << "throttle" << "Release the throttle pedal before starting transmission.";
        QTest::newRow("brake pressed") << "brake"
                                       << "Release the brake pedal before starting transmission.";
        QTest::newRow("both pedals pressed")
            << "both" << "Release the throttle and brake pedals before starting transmission.";
        QTest::newRow("helicopter without joystick") << "heli" << "Joystick not connected";
    }

    // A refused start must show exactly one error, leave the running state alone and write nothing
    // to the port.
    void startRefusals()
    {
        QFETCH(QString, setup);
        QFETCH(QString, error);
        ControllerRig rig;
        if (setup == QLatin1String("config")) {
            QVERIFY(rig.connectTransmitter());
            rig.controller->startConfigMode();
            QVERIFY(rig.controller->isConfigMode());
            // The line must have arrived before clearEvents() below, or it would turn up later and
            // look like something the refused start had sent.
            QVERIFY(rig.transmitter.waitForLine("CFGMODE ON"));
        } else if (setup == QLatin1String("no-transmitter")) {
            QVERIFY(rig.connect(ControllerRig::Wheel) && rig.connect(ControllerRig::Pedals));
            rig.setPedals(1.0f, 1.0f);
        } else if (setup == QLatin1String("no-wheel")) {
            QVERIFY(rig.connectTransmitter() && rig.connect(ControllerRig::Pedals));
        } else if (setup == QLatin1String("heli")) {
            QVERIFY(rig.connectCar());
            // The car's wheel and pedals are connected, but a helicopter profile needs the
            // joystick, so the start has to fail on that alone.
            rig.controller->profileManager()->ensureProfileForVehicle(
                QStringLiteral("rc_helicopter"), QString());
            QVERIFY(rig.controller->isHelicopterProfile());
        } else {
            QVERIFY(rig.connectCar());
            // The pedal that is not under test stays released at -1, and in the both case neither
            // condition matches, so both pedals are half pressed.
            rig.setPedals(setup == QLatin1String("brake") ? -1.0f : 0.0f,
                          setup == QLatin1String("throttle") ? -1.0f : 0.0f);
        }
        rig.settle();
        rig.transmitter.clearEvents();
        // Counted after the setup, so the CFGMODE line of the config row is not blamed on the
        // start.
        const int writes = rig.writes();

        QSignalSpy errors(rig.controller.get(), &RigvaneController::errorOccurred);
        QSignalSpy running(rig.controller.get(), &RigvaneController::runningChanged);
        rig.controller->startTransmission();
        QCOMPARE(texts(errors), QStringList{error});
        QVERIFY(running.isEmpty());
        QVERIFY(!rig.controller->isRunning());
        // Ticks after the refusal would send frames if the controller had started half way.
        rig.tick(3);
        QCOMPARE(rig.writes(), writes);
        QVERIFY(rig.transmitter.linesReceived().isEmpty());
        QVERIFY(rig.transmitter.rcFrames().isEmpty());
    }

    void pedalCheck_countsOnlyBeyondFivePercent()
    {
        ControllerRig rig;
        QVERIFY(rig.connectCar());
        // Pedals resting 3 % in do not block a start; 8 % does.
        rig.setPedals(-0.9f, -0.9f);
        rig.settle();
        QVERIFY(rig.controller->checkPedalsReleased().isEmpty());
        rig.setPedals(-0.8f, -1.0f);
        rig.settle();
        QVERIFY(!rig.controller->checkPedalsReleased().isEmpty());
    }

    // Repeated start and stop calls must do nothing. A second STOP or START line, or an extra
    // signal, would show in the counts.
    void startAndStop_writeStartAndOneStop()
    {
        ControllerRig rig;
        QVERIFY(rig.connectCar());
        rig.settle();
        QSignalSpy running(rig.controller.get(), &RigvaneController::runningChanged);
        QSignalSpy ffb(rig.controller.get(), &RigvaneController::receiverFfbStateChanged);
        const int writes = rig.writes();
        rig.start();
        rig.controller->startTransmission();   // already running: nothing
        QCOMPARE(running.size(), 1);
        // Each run starts by checking whether the receiver supports force feedback, and stopping
        // puts the state back to Unknown. That makes the two changes counted below.
        QCOMPARE(rig.controller->receiverFfbState(), ReceiverFfbState::Checking);
        QVERIFY(rig.transmitter.waitForLine("START"));
        rig.tick(2);
        rig.controller->stopTransmission();
        rig.controller->stopTransmission();
        QCOMPARE(running.size(), 2);
        QCOMPARE(running.at(1).at(0).toBool(), false);
        QCOMPARE(rig.controller->receiverFfbState(), ReceiverFfbState::Unknown);
        QCOMPARE(ffb.size(), 2);
        // START, two frames and one STOP.
        QCOMPARE(rig.writes() - writes, 4);
        // Once STOP has arrived, everything written before it has arrived too, so the line and
        // frame counts that follow are final.
        QVERIFY(rig.transmitter.waitForLine("STOP"));
        QCOMPARE(rig.linesReceived("STOP"), 1);
        QCOMPARE(rig.linesReceived("START"), 1);
        QCOMPARE(rig.transmitter.rcFrames().size(), 2);
        // A safety stop while stopped says nothing.
        QSignalSpy errors(rig.controller.get(), &RigvaneController::errorOccurred);
        rig.controller->safetyStop(QStringLiteral("profile changed"));
        QVERIFY(errors.isEmpty());
    }

    // The START line is repeated during a run, measured from the last one sent.
    void startLine_repeatedEvery2000ms()
    {
        ControllerRig rig;
        QVERIFY(rig.connectCar());
        rig.settle();
        const int writes = rig.writes();
        rig.start();
        const qint64 started = rig.nowMs;
        int ticks = 0;
        // Runs 285 ticks, up to 1995 ms after the start and just short of the repeat. The next
        // tick reaches 2002 ms and is the first that may send START again.
        while (rig.nowMs + 7 < started + 2000) {
            rig.tick();
            ++ticks;
        }
        // One START and a frame per tick, nothing else.
        QCOMPARE(rig.writes() - writes, 1 + ticks);
        QVERIFY(rig.transmitter.waitForLine("START"));
        QCOMPARE(rig.linesReceived("START"), 1);
        rig.tick();   // now 2000 ms or more since the last one
        QVERIFY(rig.transmitter.waitFor([&] { return rig.linesReceived("START") == 2; }));
        // The interval counts from the second START, so 286 more ticks or 2002 ms are enough for
        // the third.
        rig.tick(2000 / 7 + 1);
        QVERIFY(rig.transmitter.waitFor([&] { return rig.linesReceived("START") == 3; }));
    }

    // The keepalive is an empty line, sent only when nothing has been written for 2000 ms. The
    // test calls the timer slot itself and steps the clock around that limit.
    void keepalive_onlyWhileIdle()
    {
        ControllerRig rig;
        QVERIFY(rig.connectCar());
        rig.settle();
        const int before = rig.writes();
        rig.nowMs += 1999;
        rig.controller->onKeepaliveTimer();
        QCOMPARE(rig.writes(), before);
        QCOMPARE(rig.linesReceived(""), 0);
        rig.nowMs += 1;
        rig.controller->onKeepaliveTimer();
        QVERIFY(rig.transmitter.waitFor([&] { return rig.linesReceived("") == 1; }));
        // The keepalive restarts its own interval: 1000 ms after the last one nothing is sent, and
        // at 2000 ms the second goes out.
        rig.nowMs += 1000;
        rig.controller->onKeepaliveTimer();
        rig.nowMs += 1000;
        rig.controller->onKeepaliveTimer();
        QVERIFY(rig.transmitter.waitFor([&] { return rig.linesReceived("") == 2; }));

        // While transmitting the frames keep the link busy.
        rig.start();
        // Each round runs 142 ticks or 994 ms, nearly 6 s in all. Without the frames counting as
        // traffic, more empty lines would be sent in that time.
        for (int i = 0; i < 6; ++i) {
            rig.tick(1000 / 7);
            rig.controller->onKeepaliveTimer();
        }
        // "\n" and "START\n" stay out of the recent writes, "STOP\n" is kept.
        rig.controller->stopTransmission();
        // Whatever went out before the STOP has arrived with it.
        QVERIFY(rig.transmitter.waitForLine("STOP"));
        QCOMPARE(rig.linesReceived(""), 2);
        const QStringList writes = rig.controller->recentWritesText(0, LLONG_MAX);
        // The single entry also shows that RC frames are not listed among the recent writes.
        QCOMPARE(writes.size(), 1);
        // The count of 5 includes the newline, which is not shown in the text.
        QVERIFY(writes.first().endsWith(QLatin1String(" 5 bytes: STOP")));
    }

    // The guard looks for the text "-\n" at a fixed place in a frame. A refused write returns 0,
    // and a write without a port returns -1, so callers can tell the two apart.
    void guardedWrite_refusesOldReceiverModelIdFrames()
    {
        ControllerRig rig;
        QVERIFY(rig.connectTransmitter());
        // An extended frame to the broadcast address whose bytes 7 and 8 read "-\n".
        QByteArray frame = rigvane::CrsfProtocol::buildFrame(0x2D, 0x00, 0xEA,
                                                             QByteArray("\x01\x02-\n", 4));
        QVERIFY(rigvane::CrsfProtocol::isUnsafeForOldReceiver(frame));
        // After 5000 ms the keepalive is overdue, so its silence below can only come from the
        // refused write.
        rig.nowMs += 5000;
        const int writes = rig.writes();
        // The warning is part of the expected behaviour and has to be announced, or init's check
        // would fail the test. The pattern also asks for the frame's bytes in hex, starting with
        // c8.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^\\*\\*\\* NOT SENT .*c8 ")));
        QCOMPARE(rig.controller->serialWrite(frame), 0);
        // The refused write still counts as traffic for the keepalive.
        rig.controller->onKeepaliveTimer();
        QCOMPARE(rig.writes(), writes);
        QVERIFY(rig.transmitter.bytesReceived().isEmpty());
        rig.controller->disconnectTransmitter();
        QCOMPARE(rig.controller->serialWrite("STOP\n"), -1);
    }

    // An unplugged transmitter is retried on each reconnect tick, and finding it again is not an
    // error. The ticks are called directly so that the test does not wait for the timer.
    void transmitterUnplug_reconnectsWhenListedAgain()
    {
        ControllerRig rig;
        QVERIFY(rig.connectCar());
        QSignalSpy errors(rig.controller.get(), &RigvaneController::errorOccurred);
        rig.unplugTransmitter();
        QTRY_VERIFY(!rig.controller->isSerialConnected());
        QVERIFY(rig.controller->transmitterLink()->isReconnecting());
        // Not listed: the ticks only count down.
        for (int i = 0; i < 5; ++i)
            rig.controller->reconnectTick();
        QVERIFY(!rig.controller->isSerialConnected());
        // The countdown starts at 20, and five ticks without the port leave 15.
        QCOMPARE(rig.controller->transmitterLink()->reconnectCountdown(), 15);
        QVERIFY(rig.openTransmitter());
        rig.controller->reconnectTick();
        QVERIFY(rig.controller->isSerialConnected());
        QVERIFY(!rig.controller->transmitterLink()->isReconnecting());
        QVERIFY(errors.isEmpty());
        // The stored port survives: frames flow again after a start.
        rig.settle();
        rig.start();
        rig.tick();
        QCOMPARE(rig.lastChannels()[0], 1023);
    }

    // The nineteenth tick still keeps trying in silence. The twentieth ends the attempt with a
    // single error.
    void transmitterUnplug_givesUpAfterTwentyTicks()
    {
        ControllerRig rig;
        QVERIFY(rig.connectTransmitter());
        QSignalSpy errors(rig.controller.get(), &RigvaneController::errorOccurred);
        rig.unplugTransmitter();
        QTRY_VERIFY(rig.controller->transmitterLink()->isReconnecting());
        const int before = int(errors.size());   // the port's own removal text
        for (int i = 0; i < 19; ++i)
            rig.controller->reconnectTick();
        QVERIFY(rig.controller->transmitterLink()->isReconnecting());
        QCOMPARE(errors.size(), before);
        rig.controller->reconnectTick();
        QVERIFY(!rig.controller->transmitterLink()->isReconnecting());
        // Only texts added after the unplug was noticed are compared, so the message about the
        // removal itself does not matter here.
        QCOMPARE(texts(errors).mid(before),
                 QStringList{QStringLiteral("Lost connection to the VEQ Transmitter and could not "
                                            "reconnect. Check the USB cable and press Connect.")});
    }

    // Closing the port on request ends a run with STOP and must not start a reconnect. That holds
    // for this one disconnect only.
    void disconnectTransmitter_neverReconnects()
    {
        ControllerRig rig;
        QVERIFY(rig.connectCar());
        rig.settle();
        rig.start();
        rig.controller->disconnectTransmitter();
        QVERIFY(!rig.controller->isRunning());
        QVERIFY(!rig.controller->transmitterLink()->isReconnecting());
        QVERIFY(rig.transmitter.waitForLine("STOP"));
        // A later connect allows the reconnect again.
        QVERIFY(rig.connectTransmitter());
        rig.unplugTransmitter();
        QTRY_VERIFY(rig.controller->transmitterLink()->isReconnecting());
    }

    // Binary frames and text lines share one stream. Text lines are built from printable
    // characters, so bytes of a frame must not end up in a line.
    void transmitterText_splitsLinesBesideCrsf()
    {
        ControllerRig rig;
        QVERIFY(rig.connectTransmitter());
        QSignalSpy lines(rig.controller.get(), &RigvaneController::transmitterLineReceived);
        QSignalSpy raw(rig.controller.get(), &RigvaneController::telemetryReceived);
        // A link-statistics frame none of whose bytes is printable text.
        QByteArray payload(10, '\x01');
        // Changes the first payload byte until the checksum is neither printable nor a line
        // ending. A printable checksum could be taken for text and put in front of "abc".
        while (true) {
            const auto crc = quint8(cadreltest::FakeTransmitter::crc8(char(0x14) + payload));
            if (crc < 0x20 || crc > 0x7E) {
                if (crc != 0x0A && crc != 0x0D)
                    break;
            }
            payload[0] = char(payload[0] + 1);
        }
        QVERIFY(rig.transmitter.injectFrame(0x14, payload));
        // The carriage return is dropped from "abc". The line with only control bytes and the
        // empty line give no signal, and "def" waits for its newline.
        QVERIFY(rig.transmitter.sendBytes(QByteArray("abc\r\n\x01\x02\n\ndef", 13)));
        QTRY_COMPARE(lines.size(), 1);
        QCOMPARE(lines.at(0).at(0).toString(), QStringLiteral("abc"));
        QVERIFY(!raw.isEmpty());
        QVERIFY(rig.transmitter.sendBytes("\n"));
        QTRY_COMPARE(lines.size(), 2);
        QCOMPARE(lines.at(1).at(0).toString(), QStringLiteral("def"));
    }

    // Covers the separate serial link to the receiver: line assembly, the return values of
    // receiverWrite and the loss of the port.
    void receiverConsole_linesWritesAndErrors()
    {
        ControllerRig rig;
        cadreltest::ScriptedPeer console;
        QVERIFY(console.open());
        QSignalSpy lines(rig.controller.get(), &RigvaneController::receiverDataReceived);
        QSignalSpy errors(rig.controller.get(), &RigvaneController::errorOccurred);
        QCOMPARE(rig.controller->receiverWrite("VER\n"), -1);
        QVERIFY(rig.controller->connectReceiver(console.portName(), 115200));
        QCOMPARE(rig.controller->receiverPortName(), console.portName());
        // One line is sent in three pieces and must come out whole. The extra newline is an empty
        // line and gives no signal.
        QVERIFY(console.sendBytes("VE"));
        QVERIFY(console.sendBytes("R 4"));
        QVERIFY(console.sendBytes("\r\n\n"));
        QTRY_COMPARE(lines.size(), 1);
        QCOMPARE(lines.at(0).at(0).toString(), QStringLiteral("VER 4"));
        QCOMPARE(rig.controller->receiverWrite("LED?\n"), 5);
        QVERIFY(console.waitForLine("LED?"));

        // A partial line does not survive a reconnect.
        QVERIFY(console.sendBytes("partial"));
        // The partial text has to reach the controller before the reconnect. If it arrived later,
        // it would not test that the old buffer is cleared.
        QTest::qWait(50);
        QVERIFY(rig.controller->connectReceiver(console.portName(), 115200));
        QVERIFY(console.sendBytes("OK\n"));
        QTRY_COMPARE(lines.size(), 2);
        QCOMPARE(lines.at(1).at(0).toString(), QStringLiteral("OK"));

        // Created after the second connect, so the only change counted is the loss of the port.
        QSignalSpy connected(rig.controller.get(), &RigvaneController::receiverConnectedChanged);
        console.close();
        QTRY_VERIFY(!rig.controller->isReceiverConnected());
        QTRY_VERIFY(!errors.isEmpty());
        QCOMPARE(connected.size(), 1);
        // The prefix tells the user which of the two serial links failed.
        QVERIFY(texts(errors).last().startsWith(QLatin1String("Receiver: ")));
    }

    // The tick that finds the wheel base missing must stop before it writes. One more frame would
    // carry steering from a device that is gone.
    void wheelBaseLost_stopsWithoutAnotherFrame()
    {
        ControllerRig rig;
        QVERIFY(rig.connectCar());
        rig.settle();
        rig.start();
        rig.tick();
        const qsizetype written = rig.framesWritten;
        QSignalSpy errors(rig.controller.get(), &RigvaneController::errorOccurred);
        rig.unplug(ControllerRig::Wheel);
        rig.tick();
        QVERIFY(!rig.controller->isRunning());
        QCOMPARE(texts(errors), QStringList{QStringLiteral("Wheel base disconnected")});
        QCOMPARE(rig.framesWritten, written);
        QVERIFY(rig.transmitter.waitForLine("STOP"));
    }

    // Losing the pedals stops the car in the same way as losing the wheel base, without another
    // frame.
    void pedalsLost_stopsACarWithTheLongerText()
    {
        ControllerRig rig;
        QVERIFY(rig.connectCar());
        rig.settle();
        QSignalSpy errors(rig.controller.get(), &RigvaneController::errorOccurred);
        rig.start();
        rig.tick();
        const qsizetype written = rig.framesWritten;
        rig.unplug(ControllerRig::Pedals);
        rig.tick();
        QVERIFY(!rig.controller->isRunning());
        QCOMPARE(texts(errors),
                 QStringList{QStringLiteral("Pedals disconnected. Transmission stopped for safety.")});
        QCOMPARE(rig.framesWritten, written);
    }

    // Changes that move the car's neutral or swap an input must end a run. Changes that only alter
    // the feel or limit the throttle may be made while driving.
    void settersThatChangeTheCar_stopForSafety_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("reason");   // empty: keeps transmitting
        QTest::newRow("throttle deadzone") << "deadzone" << "axis calibration changed";
        QTest::newRow("ESC neutral") << "neutral" << "axis calibration changed";
        QTest::newRow("throttle expo only") << "expo" << "";
        QTest::newRow("pit limiter only") << "pit" << "";
        QTest::newRow("wheel base mapping") << "wheel-mapping" << "wheel base mapping changed";
        QTest::newRow("pedals mapping") << "pedal-mapping" << "pedals mapping changed";
        QTest::newRow("profile switch") << "profile" << "profile changed";
    }

    void settersThatChangeTheCar_stopForSafety()
    {
        QFETCH(QString, change);
        QFETCH(QString, reason);
        ControllerRig rig;
        QVERIFY(rig.connectCar());
        rig.settle();
        rig.start();
        rig.tick();
        QSignalSpy errors(rig.controller.get(), &RigvaneController::errorOccurred);
        QSignalSpy profile(rig.controller.get(), &RigvaneController::profileChanged);
        // Starting from the live settings makes the one changed field the only difference, so a
        // stop can be traced to it.
        AxisSettings s = rig.controller->axisSettings();
        if (change == QLatin1String("deadzone")) {
            s.axes[AxisSettings::Throttle].deadzone = 0.1f;
            rig.controller->setAxisSettings(s);
        } else if (change == QLatin1String("neutral")) {
            s.escNeutral = 1000;
            rig.controller->setAxisSettings(s);
        } else if (change == QLatin1String("expo")) {
            s.axes[AxisSettings::Throttle].expo = 0.4f;
            rig.controller->setAxisSettings(s);
        } else if (change == QLatin1String("pit")) {
            s.pitLimiterEnabled = true;
            rig.controller->setAxisSettings(s);
        } else if (change == QLatin1String("wheel-mapping")) {
            // The mapping passed in is the one already in use. The stop follows from the call
            // itself, not from a difference in the mapping.
            rig.controller->setWheelBaseAxisMapping(rig.controller->wheelBaseDevice()->axisMapping());
        } else if (change == QLatin1String("pedal-mapping")) {
            rig.controller->setPedalsAxisMapping(rig.controller->pedalsDevice()->axisMapping());
        } else {
            const QString other = rig.controller->profileManager()->createProfile(
                QStringLiteral("Second car"));
            // The switch must be announced once, with the new profile's id, as well as stopping
            // the run.
            QVERIFY(rig.controller->profileManager()->setActiveProfile(other));
            QCOMPARE(profile.size(), 1);
            QCOMPARE(profile.at(0).at(0).toString(), other);
        }
        if (reason.isEmpty()) {
            QVERIFY(rig.controller->isRunning());
            QVERIFY(errors.isEmpty());
            return;
        }
        QVERIFY(!rig.controller->isRunning());
        QCOMPARE(texts(errors), QStringList{kSafetyText.arg(reason)});
        // Also proves that the stop left nothing behind that would send on later ticks.
        const qsizetype written = rig.framesWritten;
        rig.tick(3);
        QCOMPARE(rig.framesWritten, written);
    }

    // Auto start is stricter than a manual start: without pedals isReadyToStart() is false, while
    // startTransmission() still works.
    void autoStart_needsPedalsOrCombinedPedals()
    {
        ControllerRig rig;
        QVERIFY(rig.connectTransmitter() && rig.connect(ControllerRig::Wheel));
        rig.settle();
        // Wheel base alone: a manual start works, auto start waits for pedals.
        QVERIFY(!rig.controller->isReadyToStart());
        QSignalSpy changed(rig.controller.get(), &RigvaneController::autoStartEnabledChanged);
        rig.controller->setAutoStartEnabled(true);
        QVERIFY(!rig.controller->isRunning());
        // The setting is stored with the profiles even when nothing can start yet. Setting it
        // again to the same value gives no second signal.
        QVERIFY(rig.controller->profileManager()->autoStartEnabled());
        rig.controller->setAutoStartEnabled(true);
        QCOMPARE(changed.size(), 1);
        rig.controller->startTransmission();
        QVERIFY(rig.controller->isRunning());
        rig.controller->stopTransmission();

        // Auto start is switched off before the pedals are connected, so that switching it on
        // again is what starts the run.
        rig.controller->setAutoStartEnabled(false);
        QVERIFY(rig.connect(ControllerRig::Pedals));
        rig.settle();
        QVERIFY(rig.controller->isReadyToStart());
        rig.controller->setAutoStartEnabled(true);
        QVERIFY(rig.controller->isRunning());
    }

    void wifiSwitch_followsItsTimeline_data()
    {
        QTest::addColumn<bool>("configuring");
        QTest::newRow("configuration mode off") << false;
        QTest::newRow("configuration mode already on") << true;
    }

    // Follows the WiFi switch in real time: turn configuration mode on if needed, write value 1,
    // write value 4, then turn configuration mode off again only if the switch had turned it on.
    void wifiSwitch_followsItsTimeline()
    {
        QFETCH(bool, configuring);
        ControllerRig rig;
        QVERIFY(rig.connectTransmitter());
        if (configuring)
            rig.controller->startConfigMode();
        // For the row with configuration mode off the expected count is 0, which is already true,
        // so the wait returns at once.
        QVERIFY(rig.transmitter.waitFor([&] { return rig.linesReceived("CFGMODE ON") == int(configuring); }));
        QSignalSpy config(rig.controller.get(), &RigvaneController::configModeChanged);
        QSignalSpy done(rig.controller->elrsWifiSwitch(), &rigvane::ElrsWifiSwitch::sent);
        QElapsedTimer clock;
        clock.start();
        // The peer stamps its events with its own clock. Reading it here lets the arrival times
        // below be counted from the start of the switch.
        const qint64 peerStart = rig.transmitter.elapsedMs();
        QString error;
        QVERIFY(rig.controller->enableElrsWifi(true, &error));
        QVERIFY(rig.controller->isConfigMode());
        QCOMPARE(config.size(), configuring ? 0 : 1);
        QVERIFY(rig.transmitter.waitFor([&] { return rig.linesReceived("CFGMODE ON") == 1; }));
        // A second request is refused while the first is under way, and the error text says why.
        QVERIFY(!rig.controller->enableElrsWifi(false, &error));
        QCOMPARE(error, QStringLiteral("Already switching to WiFi mode"));

        QVERIFY(done.wait(6000));
        const qint64 finished = clock.elapsed();
        // The lower limit proves that the steps are spread out and not sent at once. The upper one
        // leaves room for a slow machine.
        QVERIFY2(finished >= 4200 && finished < 5500, qPrintable(QString::number(finished)));
        QCOMPARE(done.at(0).at(0).toBool(), true);
        QVERIFY(!rig.controller->isSwitchingToWifi());
        // A configuration mode the user had switched on stays on.
        QCOMPARE(rig.controller->isConfigMode(), configuring);
        const QStringList logged = rig.controller->recentWritesText(0, LLONG_MAX);
        const auto offs = std::count_if(logged.cbegin(), logged.cend(), [](const QString &w) {
            return w.endsWith(QLatin1String(" bytes: CFGMODE OFF"));
        });
        // The log of writes shows what the controller sent, and the line count further down shows
        // what the transmitter received. Both must agree.
        QCOMPARE(int(offs), configuring ? 0 : 1);
        if (!configuring)
            QVERIFY(rig.transmitter.waitForLine("CFGMODE OFF"));
        QCOMPARE(rig.linesReceived("CFGMODE OFF"), configuring ? 0 : 1);

        // Parameter writes to field 17 (no walk has named it): value 1, then value 4.
        QList<qint64> ones, fours;
        for (const auto &frame : rig.transmitter.frames()) {
            // In a parameter write the first two payload bytes are addresses, the third is the
            // field and the fourth the value. Shorter frames are skipped before those bytes are
            // read.
            if (frame.type != 0x2D || frame.payload.size() < 4 || quint8(frame.payload[2]) != 17)
                continue;
            (frame.payload[3] == 1 ? ones : fours).append(frame.atMs - peerStart);
        }
        QVERIFY2(!ones.isEmpty() && !fours.isEmpty(), "no parameter writes seen");
        QVERIFY2(ones.first() >= 1850 && ones.first() < 2600, qPrintable(QString::number(ones.first())));
        QVERIFY2(fours.first() >= 2600 && fours.first() < 3400,
                 qPrintable(QString::number(fours.first())));
        if (!configuring) {
            const auto events = rig.transmitter.events();
            const auto off = std::find_if(events.cbegin(), events.cend(),
                                          [](const cadreltest::ScriptedPeer::Event &e) {
                                              return e.bytes == "CFGMODE OFF";
                                          });
            QVERIFY(off != events.cend());
            // Configuration mode may be left only after the last write of value 4.
            QVERIFY(off->atMs - peerStart > fours.last());
        }
    }

    // A missing transmitter and a running transmission each give their own error text. The last
    // call shows that the error pointer may be left out.
    void wifiSwitch_refusals()
    {
        ControllerRig rig;
        QString error;
        QVERIFY(!rig.controller->enableElrsWifi(false, &error));
        QCOMPARE(error, QStringLiteral("VEQ Transmitter not connected"));
        QVERIFY(rig.connectCar());
        rig.settle();
        rig.start();
        QVERIFY(!rig.controller->enableElrsWifi(false, &error));
        QCOMPARE(error, QStringLiteral("Stop transmission first"));
        QVERIFY(!rig.controller->enableElrsWifi(false));
    }

    // Configuration mode is a state of the controller and not of the port. It outlives a
    // disconnect, and leaving it without a port sends no CFGMODE OFF.
    void configMode_refusedWhileRunningAndKeptWithoutPort()
    {
        ControllerRig rig;
        QSignalSpy errors(rig.controller.get(), &RigvaneController::errorOccurred);
        rig.controller->startConfigMode();
        QCOMPARE(texts(errors), QStringList{QStringLiteral("VEQ Transmitter not connected")});
        QVERIFY(rig.connectCar());
        rig.settle();
        rig.start();
        rig.controller->startConfigMode();
        QCOMPARE(texts(errors).last(), QStringLiteral("Stop transmission before configuring"));
        rig.controller->stopTransmission();
        rig.controller->startConfigMode();
        QVERIFY(rig.controller->isConfigMode());
        rig.controller->disconnectTransmitter();
        // Closing the port leaves configuration mode on; leaving it works without a port.
        QVERIFY(rig.controller->isConfigMode());
        rig.controller->stopConfigMode();
        QVERIFY(!rig.controller->isConfigMode());
        QCOMPARE(rig.linesReceived("CFGMODE OFF"), 0);
    }

    // Destroying the controller during a run must leave the car stopped, so STOP has to be out
    // before the port closes, and only once.
    void destruction_whileTransmitting_sendsStopOnce()
    {
        ControllerRig rig;
        QVERIFY(rig.connectCar());
        rig.settle();
        rig.start();
        rig.tick();
        rig.controller.reset();
        // The port was flushed and closed: the read that found the STOP took everything.
        QVERIFY(rig.transmitter.waitForLine("STOP"));
        QCOMPARE(rig.linesReceived("STOP"), 1);
    }

    // Values out of range are limited in the live settings only: strength 1.5 becomes 1.0 and
    // minForce 0.4 becomes 0.25. Writing them back on load would change the user's profile without
    // being asked.
    void ffbSection_loadsClampedWithoutSaving()
    {
        {
            ControllerRig first;
            rigvane::WheelFfbSettings ffb;
            ffb.strength = 1.5f;
            ffb.minForce = 0.4f;
            QVERIFY(first.controller->profileManager()->setWheelFfbSettings(ffb));
            // A second controller on the same folder.
            RigvaneController second(nullptr);
            QCOMPARE(second.wheelForceFeedback()->settings().strength, 1.0f);
            QCOMPARE(second.wheelForceFeedback()->settings().minForce, 0.25f);
            // The profile keeps what it holds: the load saved nothing.
            QCOMPARE(second.profileManager()->wheelFfbSettings().strength, 1.5f);
        }
    }

    // Each request restarts the 500 ms wait, so a burst of changes ends in one save.
    void deferredSave_oneSave500msAfterTheLastRequest()
    {
        ControllerRig rig;
        rigvane::ProfileManager *profiles = rig.controller->profileManager();
        // The profile drifts from the live values, so a save shows up as the live values.
        rigvane::WheelFfbSettings drifted = rig.controller->wheelForceFeedback()->settings();
        // The live strength must differ from 0.9, or the save could not be seen.
        drifted.strength = 0.9f;
        QVERIFY(profiles->setWheelFfbSettings(drifted));
        QElapsedTimer clock;
        clock.start();
        rig.controller->scheduleProfileSave();
        QTest::qWait(100);
        rig.controller->scheduleProfileSave();
        const qint64 second = clock.elapsed();
        QTest::qWait(300);
        // About 300 ms after the second request the profile must still hold the drifted value.
        QCOMPARE(profiles->wheelFfbSettings().strength, 0.9f);
        QTRY_COMPARE_WITH_TIMEOUT(profiles->wheelFfbSettings().strength,
                                  rig.controller->wheelForceFeedback()->settings().strength, 2000);
        // If the first request's wait still counted, the save would come about 400 ms after the
        // second one and fail here. The 50 ms below the nominal 500 allow for timer tolerance.
        QVERIFY(clock.elapsed() - second >= 450);
    }

    // A key listed twice loads once and the first entry wins, so the label "again" never shows. An
    // entry without a label uses its key instead.
    void telemetrySensors_loadOncePerIdWithLabels()
    {
        {
            ControllerRig first;
            rigvane::Profile *profile = first.controller->profileManager()->activeProfile();
            QVERIFY(profile);
            profile->telemetrySensors = {{QStringLiteral("RQly"), QString(), QStringLiteral("Link")},
                                         {QStringLiteral("GSpd"), QStringLiteral("Speed"), QString()},
                                         {QStringLiteral("RQly"), QStringLiteral("again"), QString()}};
            QVERIFY(first.controller->profileManager()->saveActiveProfile());
            RigvaneController second(nullptr);
            const QList<rigvane::TelemetryField> sensors = second.telemetrySensors();
            QCOMPARE(sensors.size(), 2);
            QCOMPARE(sensors[0].key, QStringLiteral("RQly"));
            QCOMPARE(sensors[0].label, QStringLiteral("RQly"));
            QCOMPARE(sensors[0].name, QStringLiteral("Link"));
            // No reading has arrived yet, so the time of the last update is 0.
            QCOMPARE(sensors[0].updatedMs, 0);
            QCOMPARE(sensors[1].label, QStringLiteral("Speed"));
        }
    }

    // The force feedback state depends on the link, so losing the transmitter sets it to Unknown
    // at once, even though the run goes on.
    void receiverFfbState_unknownWhenTheTransmitterGoes()
    {
        ControllerRig rig;
        QVERIFY(rig.connectCar());
        rig.settle();
        QSignalSpy ffb(rig.controller.get(), &RigvaneController::receiverFfbStateChanged);
        rig.start();
        QCOMPARE(rig.controller->receiverFfbState(), ReceiverFfbState::Checking);
        rig.unplugTransmitter();
        QTRY_COMPARE(rig.controller->receiverFfbState(), ReceiverFfbState::Unknown);
        QCOMPARE(ffb.size(), 2);
        // The lost port alone does not stop the tick; it writes into the closed port.
        QVERIFY(rig.controller->isRunning());
        rig.controller->stopTransmission();
        // The state was already Unknown, so stopping gives no further signal.
        QCOMPARE(ffb.size(), 2);
    }

    // The real transmit timer drives this test, with no tick() call. Sixty frames have 59 gaps, or
    // about 413 ms at 7 ms each, and the mean over all gaps evens out single late frames.
    void transmitRhythm_sevenMillisecondsInRealTime()
    {
        ControllerRig rig;
        QVERIFY(rig.connectCar());
        rig.settle();
        rig.controller->startTransmission();
        QVERIFY(rig.transmitter.waitForRcFrames(60, 3000));
        rig.controller->stopTransmission();
        const auto frames = rig.transmitter.rcFrames();
        const double span = double(frames.last().atMs - frames.first().atMs);
        const double mean = span / double(frames.size() - 1);
        // The limits are wide because the arrival times depend on the system's scheduling. They
        // still catch a timer that runs at half or twice the rate.
        QVERIFY2(mean > 5.0 && mean < 12.0, qPrintable(QString::number(mean)));
    }
};

CADREL_TEST_GUILESS_MAIN(TestRigvaneController)
#include "tst_rigvanecontroller.moc"
