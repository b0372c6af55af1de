/*
 * Checks the controller's helicopter mode from stick movement to channel values, with scripted
 * devices in place of hardware. HeliRig adds a stick and a collective to the car rig and bundles
 * the steps the tests share: connect the devices, set raw states and let them settle. A test then
 * starts the controller, ticks it and reads the channels of the last frame. The tests cover the
 * flight channels and the loss of the stick, the arming rules, button mappings spread over several
 * devices, and the rate mode with its storage in the profile.
 */
#include "controllerrig.h"
#include "profiles/buttonmappingset.h"
#include "profiles/helicopterconfig.h"
#include "profiles/profilemanager.h"
#include "testmain.h"

#include <QObject>
#include <QSignalSpy>

using cadreltest::ControllerRig;
using rigvane::HelicopterConfig;
using rigvane::RigvaneController;

namespace {

// The car rig with a helicopter joystick and collective beside it and a helicopter profile
// active. Roll is the stick's X, pitch its Y, the collective the throttle's Z (defaults).
class HeliRig
{
public:
    HeliRig()
    {
        // The stick is added before the collective because connect() opens them by their place in
        // the device list, 3 and 4. Swapping these two lines would open each one as the other.
        m_stick = add(QStringLiteral("Rig Stick"));
        m_collective = add(QStringLiteral("Rig Collective"));
        rig.controller->profileManager()->ensureProfileForVehicle(QStringLiteral("rc_helicopter"),
                                                                  QStringLiteral("Heli"));
    }

    // Stops at the first step that fails, so a test has a single result to check.
    bool connect()
    {
        if (!rig.connectTransmitter())
            return false;
        // Device list: wheel 0, pedals 1, shifter 2, stick 3, collective 4.
        RigvaneController *c = rig.controller.get();
        return c->heliJoystickDevice()->ensureDirectInput() && c->heliJoystickDevice()->open(3)
            && c->heliThrottleDevice()->ensureDirectInput() && c->heliThrottleDevice()->open(4);
    }

    // Takes positions from -1 to 1. The states are members, so moving the sticks keeps the buttons
    // that setButtons() left pressed, and the other way round.
    void setSticks(float roll, float pitch, float collective)
    {
        m_stickState.x = ControllerRig::raw(roll);
        m_stickState.y = ControllerRig::raw(pitch);
        m_collectiveState.z = ControllerRig::raw(collective);
        rig.backend.setState(m_stick, m_stickState);
        rig.backend.setState(m_collective, m_collectiveState);
        rig.settle();
    }

    // A negative index means no button on that device. Both arrays are cleared first, so each call
    // describes the whole picture: setButtons(2, -1) after setButtons(1, 2) releases stick button
    // 1 and collective button 2. 0x80 is the bit DirectInput sets for a pressed button.
    void setButtons(int stickButton, int collectiveButton)
    {
        m_stickState.buttons.fill(0);
        m_collectiveState.buttons.fill(0);
        if (stickButton >= 0)
            m_stickState.buttons[std::size_t(stickButton)] = 0x80;
        if (collectiveButton >= 0)
            m_collectiveState.buttons[std::size_t(collectiveButton)] = 0x80;
        rig.backend.setState(m_stick, m_stickState);
        rig.backend.setState(m_collective, m_collectiveState);
        rig.settle();
    }

    void unplugStick() { rig.backend.unplug(m_stick); }

    // The index counts from zero, so ch(4) is CH5, and it has to lie within the frame. Without a
    // frame the result is -1, which matches none of the values the tests expect.
    int ch(int index)
    {
        const auto channels = rig.lastChannels();
        return channels.empty() ? -1 : int(channels[std::size_t(index)]);
    }

    ControllerRig rig;

private:
    // Returns the instance GUID because setState() and unplug() address a device by it.
    QUuid add(const QString &name)
    {
        rigvane::ScriptedInputBackend::Device d;
        d.instanceName = name;
        d.productName = name;
        d.instanceGuid = QUuid::createUuid();
        d.productGuid = QUuid::createUuid();
        d.axes = 8;
        d.buttons = 8;
        rig.backend.addDevice(d);
        return d.instanceGuid;
    }

    QUuid m_stick;
    QUuid m_collective;
    rigvane::RawJoystickState m_stickState;
    rigvane::RawJoystickState m_collectiveState;
};

} // namespace

class TestControllerHelicopter : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() before each test function and each data row, so the call is made afresh
    // for all of them.
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void tick_sendsFlightChannelsUntilStickIsLost()
    {
        HeliRig heli;
        RigvaneController *c = heli.rig.controller.get();
        QVERIFY(c->isHelicopterProfile());
        QVERIFY(heli.connect());
        heli.setSticks(1.0f, 0.0f, -1.0f);
        // CH5 is no flight axis and this test enables no arm switch, so a value set by hand has to
        // reach the frame as it is.
        c->setChannelValue(4, 1500);
        heli.rig.start();
        QVERIFY(c->isRunning());
        heli.rig.tick(3);
        // Beginner rates (60 %), collective down, no pedals device: rudder centred. The pitch
        // axis has not moved since the stick appeared, so the device gates it: it still reads
        // centred, not full forward.
        QCOMPARE(heli.ch(0), 1484);
        QCOMPARE(heli.ch(1), 992);
        QCOMPARE(heli.ch(2), 172);
        QCOMPARE(heli.ch(3), 992);
        QCOMPARE(heli.ch(4), 1500);
        QCOMPARE(c->channelValue(0), 1484);

        heli.setSticks(0.0f, -1.0f, 1.0f);
        heli.rig.tick(6); // past the glitch hold
        QCOMPARE(heli.ch(0), 992);
        // 60 % of the 820 steps between 992 and 172 is 492. Full roll gave 992 + 492 = 1484 above,
        // and full pitch to the other side gives 992 - 492 = 500. The collective is not scaled by
        // the rates and uses the full travel from 172 to 1811.
        QCOMPARE(heli.ch(1), 500);
        QCOMPARE(heli.ch(2), 1811);

        // Spy and frame count are taken just before the stick goes: the tick that finds it missing
        // has to stop the controller without counting another frame.
        QSignalSpy errors(c, &RigvaneController::errorOccurred);
        const uint frames = c->frameCount();
        heli.unplugStick();
        heli.rig.tick();
        QVERIFY(!c->isRunning());
        QCOMPARE(c->frameCount(), frames);
        QVERIFY(errors.count() >= 1);
        QCOMPARE(errors.last().at(0).toString(), QStringLiteral("Joystick disconnected"));
    }

    void arming_refusedWithCollectiveUpDisarmedByStop()
    {
        HeliRig heli;
        RigvaneController *c = heli.rig.controller.get();
        QVERIFY(heli.connect());
        HelicopterConfig config = c->helicopterConfig();
        config.arm.enabled = true;
        c->setHelicopterConfig(config);

        QSignalSpy armed(c, &RigvaneController::heliArmedChanged);
        QSignalSpy errors(c, &RigvaneController::errorOccurred);
        heli.setSticks(0.0f, 0.0f, -0.5f); // collective at about a quarter
        c->setHeliArmed(true);
        QVERIFY(!c->isHeliArmed());
        // A refused request reports an error but no change of the armed state.
        QCOMPARE(armed.count(), 0);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(),
                 QStringLiteral("Lower the collective before arming the motor."));

        heli.setSticks(0.0f, 0.0f, -1.0f);
        c->setHeliArmed(true);
        QVERIFY(c->isHeliArmed());
        QCOMPARE(armed.count(), 1);
        QCOMPARE(armed.at(0).at(0).toBool(), true);
        // The motor was armed before the start, so CH5 is high after a single tick.
        heli.rig.start();
        heli.rig.tick();
        QCOMPARE(heli.ch(4), 1811);

        // Stopping disarms and announces it, so the motor has to be armed again before CH5 goes
        // high in the next run.
        c->stopTransmission();
        QVERIFY(!c->isHeliArmed());
        QCOMPARE(armed.count(), 2);
        QCOMPARE(armed.at(1).at(0).toBool(), false);
        heli.setSticks(0.0f, 0.0f, -1.0f);
        c->setHeliArmed(true);
        heli.rig.start();
        heli.rig.tick();
        QCOMPARE(heli.ch(4), 1811);
        // Disarming needs no stop: the next tick already carries the low value.
        c->setHeliArmed(false);
        heli.rig.tick();
        QCOMPARE(heli.ch(4), 173);
    }

    void buttonMappings_driveUpperChannelsFromAllDevices()
    {
        HeliRig heli;
        RigvaneController *c = heli.rig.controller.get();
        QVERIFY(heli.connect());
        HelicopterConfig config = c->helicopterConfig();
        config.arm.enabled = true; // CH5
        c->setHelicopterConfig(config);

        // Button codes put all devices into one range: the stick starts at 0, the collective at
        // 160, the pedals at 320, so 162 is the collective's button 2. Channels count from zero,
        // and the released value is sent while the button is up.
        const auto mapping = [](int code, int channel, int released) {
            rigvane::ButtonMapping m;
            m.buttonIndex = code;
            m.channel = channel;
            m.outputValue = 2047;
            m.startValue = released;
            return m;
        };
        rigvane::ButtonMappingSet set;
        set.mappings = {mapping(1, 6, 0),          // stick button 1 on CH7
                        mapping(160 + 2, 7, 0),    // collective button 2 on CH8
                        mapping(320 + 0, 8, 100),  // pedals (absent) on CH9
                        mapping(1, 4, 0),          // on the arm switch's CH5: the switch wins
                        mapping(1, 0, 0)};         // CH1 is the roll's, never a mapping's
        c->setButtonMappings(set);

        heli.setSticks(0.0f, 0.0f, -1.0f);
        heli.rig.start();
        heli.rig.tick();
        QCOMPARE(heli.ch(6), 0);
        QCOMPARE(heli.ch(7), 0);
        QCOMPARE(heli.ch(8), 100);

        heli.setButtons(1, 2);
        heli.rig.tick();
        // Stick button 1 appears in three mappings, but only CH7 follows it. Roll stays centred at
        // 992 and CH5 keeps the disarmed value 173.
        QCOMPARE(heli.ch(0), 992);
        QCOMPARE(heli.ch(4), 173);
        QCOMPARE(heli.ch(6), 2047);
        QCOMPARE(heli.ch(7), 2047);
        QCOMPARE(heli.ch(8), 100);

        // Button 2 of the stick is not button 2 of the collective.
        heli.setButtons(2, -1);
        heli.rig.tick();
        QCOMPARE(heli.ch(6), 0);
        QCOMPARE(heli.ch(7), 0);
    }

    void rateMode_fromSetterAndStoredConfig()
    {
        HeliRig heli;
        RigvaneController *c = heli.rig.controller.get();
        QSignalSpy modes(c, &RigvaneController::heliRateModeChanged);
        c->setHeliRateMode(5);
        // The two calls together announce one change, to mode 2, as the signal count at the end
        // shows.
        c->setHeliRateMode(2);
        QCOMPARE(c->heliRateMode(), 2);
        QCOMPARE(c->heliRateScale(), 1.0f);

        HelicopterConfig config = c->helicopterConfig();
        // The active mode is part of the configuration, so setting a configuration also switches
        // the mode and announces it. Sport at 70 % gives a scale of 0.7.
        config.dualRates.activeMode = 1;
        config.dualRates.sportPct = 70;
        c->setHelicopterConfig(config);
        QCOMPARE(c->heliRateMode(), 1);
        QCOMPARE(c->heliRateScale(), 0.7f);
        QCOMPARE(modes.count(), 2);
        QCOMPARE(modes.at(0).at(0).toInt(), 2);
        QCOMPARE(modes.at(1).at(0).toInt(), 1);
        QCOMPARE(c->helicopterConfig(), config);

        // The profile on disk carries it: a fresh manager reads it back.
        rigvane::ProfileManager reread;
        QCOMPARE(reread.helicopterConfig().dualRates.sportPct, 70);
    }
};

CADREL_TEST_GUILESS_MAIN(TestControllerHelicopter)
#include "tst_controllerhelicopter.moc"
