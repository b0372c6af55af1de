/*
 * Drives HelicopterMixer tick by tick with made-up stick, throttle and pedal readings and compares
 * the channel values it writes. Inputs pass through the glitch filter, shaping, rates or curves
 * and the soft-start ramp before applyTo puts them into a prefilled channel array. The mixer keeps
 * its filter history, ramp time, arming and rate mode between ticks. Tests therefore use their own
 * mixer, and the number and order of ticks is part of what they check.
 */
#include "core/crsfprotocol.h"
#include "core/helicoptermixer.h"
#include "profiles/helicopterconfig.h"
#include "testmain.h"

#include <QObject>

#include <array>

using rigvane::HelicopterConfig;
using rigvane::HelicopterMixer;

namespace {

using Channels = std::array<int32_t, 16>;
// Fills the array before a tick, so a channel that still holds it afterwards was not written. It
// lies inside the normal output range, so use it only where the mixer would not produce 777
// itself.
constexpr int32_t kUntouched = 777;

// Describes a connected device. Axes not listed keep the defaults of DeviceAxes, and so do the
// gate flags. The index is used unchecked, so it must fit the axes array.
HelicopterMixer::DeviceAxes device(std::initializer_list<std::pair<int, float>> axes)
{
    HelicopterMixer::DeviceAxes d;
    d.connected = true;
    for (const auto &a : axes)
        d.axes[std::size_t(a.first)] = a.second;
    return d;
}

// Sticks on the default axes: roll X (0), pitch Y (4), collective Z (5), rudder Rz (3).
HelicopterMixer::Inputs sticks(float roll, float pitch, float collective, float rudder = 0.0f)
{
    // Spreads the values over three separate devices, so a test can disconnect or gate one of them
    // without affecting the others.
    HelicopterMixer::Inputs in;
    in.joystick = device({{0, roll}, {4, pitch}});
    in.throttle = device({{5, collective}});
    in.pedals = device({{3, rudder}});
    return in;
}

// Runs exactly one tick. Each call moves the glitch filter and the soft-start ramp forward, so an
// extra call changes later results even if its return value is ignored.
Channels mix(HelicopterMixer &mixer, const HelicopterMixer::Inputs &in,
             const HelicopterConfig &config)
{
    Channels ch;
    ch.fill(kUntouched);
    mixer.tick(in, config).applyTo(ch);
    return ch;
}

// The raw collective that the default (unipolar) shaping turns into the fraction f.
float rawForCollective(float f)
{
    // Inverts the shaping, which maps -1..1 to 0..1 and then cuts off the lowest 2 %. For f =
    // 0.375 the position is 0.3875 and the raw value -0.225; f = 0 gives -0.96, the upper edge of
    // the dead zone.
    return 2.0f * (f * 0.98f + 0.02f) - 1.0f;
}

} // namespace

class TestHelicopterMixer : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    // Sticks are centred at 992 and reach about 819 steps either way, so 60 % is about 492 steps:
    // 1484 to one side and 500 to the other. Collective runs from 172 at the bottom to 1811 at the
    // top.
    void flightChannels_data()
    {
        QTest::addColumn<float>("roll");
        QTest::addColumn<float>("pitch");
        QTest::addColumn<float>("collective");
        QTest::addColumn<float>("leftPedal");
        QTest::addColumn<float>("rightPedal"); // NaN: single rudder axis
        QTest::addColumn<bool>("ratesOn");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("beginnerPct");
        QTest::addColumn<QList<int>>("expected"); // CH1..CH4

        // NaN compares unequal to itself, so it cannot be mistaken for a pedal position, but it
        // has to be detected with isnan.
        const float single = std::numeric_limits<float>::quiet_NaN();
        QTest::newRow("centred, collective down") << 0.f << 0.f << -1.f << 0.f << single << true
                                                  << 0 << 60 << QList<int>{992, 992, 172, 992};
        QTest::newRow("beginner full right roll") << 1.f << 0.f << -1.f << 0.f << single << true
                                                  << 0 << 60 << QList<int>{1484, 992, 172, 992};
        QTest::newRow("beginner full forward pitch")
            << 0.f << -1.f << -1.f << 0.f << single << true << 0 << 60
            << QList<int>{992, 500, 172, 992};
        QTest::newRow("sport 80 %") << 1.f << 0.f << -1.f << 1.f << single << true << 1 << 60
                                    << QList<int>{1648, 992, 172, 1648};
        QTest::newRow("3D 100 %") << -1.f << 1.f << -1.f << -1.f << single << true << 2 << 60
                                  << QList<int>{173, 1811, 172, 173};
        QTest::newRow("rates off") << 1.f << 0.f << -1.f << 0.f << single << false << 0 << 60
                                   << QList<int>{1811, 992, 172, 992};
        QTest::newRow("rate above 100 % is 100 %")
            << 1.f << 0.f << -1.f << 0.f << single << true << 0 << 150
            << QList<int>{1811, 992, 172, 992};
        QTest::newRow("collective is not rate limited")
            << 0.f << 0.f << 1.f << 0.f << single << true << 0 << 60
            << QList<int>{992, 992, 1811, 992};
        // Not exactly half: after the 2 % dead zone, mid stick is (0.5 - 0.02) / 0.98, about 0.49,
        // which gives 975.
        QTest::newRow("collective at mid stick") << 0.f << 0.f << 0.f << 0.f << single << true
                                                 << 0 << 60 << QList<int>{992, 992, 975, 992};
        // The rudder is half of right minus left. Left at 1 and right at -1 give -1, which is 173.
        // Two pedals pressed equally cancel out to the centre.
        QTest::newRow("differential: left pedal pressed")
            << 0.f << 0.f << -1.f << 1.f << -1.f << false << 0 << 60
            << QList<int>{992, 992, 172, 173};
        QTest::newRow("differential: right pedal pressed, beginner")
            << 0.f << 0.f << -1.f << -1.f << 1.f << true << 0 << 60
            << QList<int>{992, 992, 172, 1484};
        QTest::newRow("differential: both pressed") << 0.f << 0.f << -1.f << 1.f << 1.f << false
                                                    << 0 << 60 << QList<int>{992, 992, 172, 992};
    }

    void flightChannels()
    {
        QFETCH(float, roll);
        QFETCH(float, pitch);
        QFETCH(float, collective);
        QFETCH(float, leftPedal);
        QFETCH(float, rightPedal);
        QFETCH(bool, ratesOn);
        QFETCH(int, mode);
        QFETCH(int, beginnerPct);
        QFETCH(QList<int>, expected);

        HelicopterConfig config;
        config.dualRates.enabled = ratesOn;
        config.dualRates.beginnerPct = beginnerPct;
        HelicopterMixer::Inputs in = sticks(roll, pitch, collective, leftPedal);
        if (!std::isnan(rightPedal)) {
            // The left pedal is already on axis 3 through sticks(). The right one needs the flag,
            // an axis number and a value on the same device.
            config.pedalsDifferential = true;
            config.pedalsAxis2 = 6;
            in.pedals.axes[6] = rightPedal;
        }
        HelicopterMixer mixer;
        // Set before start(), so the sport and 3D rows also show that starting keeps the chosen
        // rate mode.
        mixer.setRateMode(mode);
        mixer.start(config, true);

        const Channels ch = mix(mixer, in, config);
        // The extra parentheses keep the commas of the braced list from being read as macro
        // arguments.
        QCOMPARE((QList<int>{ch[0], ch[1], ch[2], ch[3]}), expected);
        // Arm switch and motor curve are off by default: CH5 and CH6 stay the mappings'.
        QCOMPARE(ch[4], kUntouched);
        QCOMPARE(ch[5], kUntouched);
    }

    void missingDevices_readZero()
    {
        HelicopterConfig config;
        config.dualRates.enabled = false;
        HelicopterMixer mixer;
        HelicopterMixer::Inputs in;
        in.joystick = device({{0, 1.0f}, {4, 1.0f}});
        in.throttle = device({{5, 1.0f}});
        // Axis 5 still holds 1.0, so this shows that the value of a disconnected device is ignored
        // and replaced by 0.
        in.throttle.connected = false;
        // A second pedal axis without the differential flag is ignored.
        in.pedals = device({{3, 0.5f}, {7, -1.0f}});
        config.pedalsAxis2 = 7;
        config.joystickYAxis = -1; // not used
        const Channels ch = mix(mixer, in, config);
        QCOMPARE(ch[0], 1811);
        QCOMPARE(ch[1], 992);
        // Zero is mid travel for the collective, not idle, so a missing throttle gives about half
        // and not 172. Arming relies on knowing this and refuses without a throttle.
        QCOMPARE(ch[2], rigvane::unipolarToCrsf(config.calibration[2].apply(0.0f, false)));
        QCOMPARE(ch[3], rigvane::bipolarToCrsf(0.5f));
    }

    // A gated axis reports -1 whatever its real position. For a stick or a single rudder axis that
    // would mean full deflection, so it reads as centre. For the collective and for differential
    // pedals -1 already is the released position and can be kept.
    void gatedAxes_sticksCentredCollectiveAndPedalsReleased()
    {
        // A device holds an axis it has not yet seen move at -1.
        HelicopterConfig config;
        config.dualRates.enabled = false;
        HelicopterMixer::Inputs in = sticks(-1.0f, -1.0f, -1.0f, -1.0f);
        in.joystick.gated.fill(true);
        in.throttle.gated.fill(true);
        in.pedals.gated.fill(true);
        HelicopterMixer mixer;
        Channels ch = mix(mixer, in, config);
        QCOMPARE((QList<int>{ch[0], ch[1], ch[2], ch[3]}), (QList<int>{992, 992, 172, 992}));

        // Differential pedals are each released at -1.
        config.pedalsDifferential = true;
        config.pedalsAxis2 = 7;
        in.pedals.axes[7] = -1.0f;
        ch = mix(mixer, in, config);
        // Both pedals count as released: half of -1 minus -1 is 0, the centre.
        QCOMPARE(ch[3], 992);
        in.pedals.gated[7] = false;
        in.pedals.axes[7] = 1.0f;
        // The rudder jumps from 0 to 1, which the glitch filter holds for four ticks. The fifth
        // lets it through, so fewer rounds would still show 992.
        for (int i = 0; i < 5; ++i)
            ch = mix(mixer, in, config);
        QCOMPARE(ch[3], 1811);
    }

    void glitch_singleTickSpikeHeldSustainedMoveAccepted()
    {
        HelicopterConfig config;
        config.dualRates.enabled = false;
        HelicopterMixer mixer;
        mixer.start(config, true);
        // Gives the filter a last value to compare with. Without this tick the 0.9 below would be
        // the first value and would be accepted at once.
        QCOMPARE(mix(mixer, sticks(0.0f, 0.0f, -1.0f), config)[0], 992);

        // One tick at 0.9, then back: never sent.
        QCOMPARE(mix(mixer, sticks(0.9f, 0.0f, -1.0f), config)[0], 992);
        // Close to the last accepted value of 0, so it passes at once. The spike was not stored as
        // the new reference, or this would count as a jump back.
        QCOMPARE(mix(mixer, sticks(0.05f, 0.0f, -1.0f), config)[0], rigvane::bipolarToCrsf(0.05f));

        // Held at 0.9: four ticks hold the last value, the fifth sends it.
        for (int tick = 1; tick <= 4; ++tick) {
            const Channels ch = mix(mixer, sticks(0.9f, 0.0f, -1.0f), config);
            QVERIFY2(ch[0] == rigvane::bipolarToCrsf(0.05f), qPrintable(QString::number(tick)));
        }
        QCOMPARE(mix(mixer, sticks(0.9f, 0.0f, -1.0f), config)[0], 1730);
        // Accepting the value clears the counter, so the next jump again has to last its full five
        // ticks.
        QCOMPARE(mixer.glitchFilter().heldTicks(0), 0);

        // A move of exactly the threshold is no glitch; a bigger one on another axis is held
        // on that axis only.
        const Channels ch = mix(mixer, sticks(0.3f, 0.0f, 1.0f), config);
        // Roll goes from 0.9 to 0.3 and passes in the same tick in which the collective, jumping
        // from -1 to 1, is held at 172. The counters are kept per axis.
        QCOMPARE(ch[0], rigvane::bipolarToCrsf(0.3f));
        QCOMPARE(ch[2], 172);
        QCOMPARE(mixer.glitchFilter().heldTicks(2), 1);
    }

    void glitch_restartTakesFirstValue()
    {
        HelicopterConfig config;
        config.dualRates.enabled = false;
        HelicopterMixer mixer;
        mixer.start(config, true);
        mix(mixer, sticks(-1.0f, 0.0f, -1.0f), config);
        mix(mixer, sticks(1.0f, 0.0f, -1.0f), config); // held
        QCOMPARE(mixer.glitchFilter().heldTicks(0), 1);
        // Starting again drops the filter history. The stick is still at 1.0, and now that counts
        // as a first value and is sent without waiting.
        mixer.start(config, true);
        QCOMPARE(mix(mixer, sticks(1.0f, 0.0f, -1.0f), config)[0], 1811);
    }

    void softStart_rampsCollectiveOverItsLength_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("ticks"); // ticks until the ramp ends, the last one at full
        QTest::newRow("3 s") << 3 << 430;   // 429 × 7 = 3003 ms ≥ 3000
        QTest::newRow("0 s counts as 1 s") << 0 << 144; // 143 × 7 = 1001 ms
    }

    // Holds the collective at full from the first tick, so the channel shows the ramp factor
    // itself.
    void softStart_rampsCollectiveOverItsLength()
    {
        QFETCH(int, seconds);
        QFETCH(int, ticks);
        HelicopterConfig config;
        config.softStart = true;
        config.softStartSec = seconds;
        // Puts the motor channel into the output, so the loop can check that the ramp leaves it
        // alone.
        config.throttleCurve.enabled = true;
        HelicopterMixer mixer;
        mixer.start(config, true);
        QVERIFY(mixer.isSoftStartActive());

        const double durationMs = std::max(1, seconds) * 1000.0;
        int previous = 0;
        for (int tick = 1; tick <= ticks; ++tick) {
            const Channels ch = mix(mixer, sticks(0.0f, 0.0f, 1.0f), config);
            // The first tick runs at elapsed time 0, hence tick - 1. At 3 s, tick 430 stands at
            // 3003 ms and the factor is capped at 1.
            const float k = float(std::min(1.0, (tick - 1) * 7 / durationMs));
            QCOMPARE(ch[2], rigvane::unipolarToCrsf(k));
            QVERIFY(ch[2] >= previous);
            previous = ch[2];
            // The motor channel follows the stick without the ramp.
            QCOMPARE(ch[5], 1811);
            // The ramp ends within the tick that reaches full output, so the flag is already false
            // after the last round.
            QCOMPARE(mixer.isSoftStartActive(), tick < ticks);
        }
        QCOMPARE(previous, 1811);
        // One tick past the end must stay at full and not start the ramp over.
        QCOMPARE(mix(mixer, sticks(0.0f, 0.0f, 1.0f), config)[2], 1811);
    }

    void softStart_onlyForHelicopterProfilesThatAskForIt()
    {
        HelicopterConfig config;
        HelicopterMixer mixer;
        mixer.start(config, true);
        QVERIFY(!mixer.isSoftStartActive());
        config.softStart = true;
        // The config asks for the ramp, but the profile is not a helicopter. Both conditions are
        // needed, and the collective goes to full on the first tick.
        mixer.start(config, false);
        QVERIFY(!mixer.isSoftStartActive());
        QCOMPARE(mix(mixer, sticks(0.0f, 0.0f, 1.0f), config)[2], 1811);
    }

    // The five points sit at 0, 25, 50, 75 and 100 % of travel, with straight lines between them.
    // A stick at 0.375 is halfway between the points 0.3 and 0.5, so the motor gets 0.4. The motor
    // curve reads the stick position, so an output range of 0.5 halves the collective but leaves
    // the motor at 0.9.
    void curves_data()
    {
        QTest::addColumn<bool>("pitchCurve");
        QTest::addColumn<float>("maxOutput"); // of the collective's calibration
        QTest::addColumn<float>("collective");
        QTest::addColumn<int>("expectedCollective");
        QTest::addColumn<int>("expectedMotor"); // -1: motor channel untouched

        // Points 0.1, 0.3, 0.5, 0.7, 0.9 on both curves.
        QTest::newRow("no curves, output range applies")
            << false << 0.5f << 1.0f << 992 << int(kUntouched);
        QTest::newRow("pitch curve ignores the output range")
            << true << 0.5f << 1.0f << rigvane::unipolarToCrsf(0.9f) << int(kUntouched);
        QTest::newRow("pitch curve at idle") << true << 1.0f << -1.0f
                                             << rigvane::unipolarToCrsf(0.1f) << int(kUntouched);
        QTest::newRow("motor curve from the stick position")
            << false << 0.5f << 1.0f << 992 << rigvane::unipolarToCrsf(0.9f);
        QTest::newRow("motor curve between points")
            << false << 1.0f << rawForCollective(0.375f) << rigvane::unipolarToCrsf(0.375f)
            << rigvane::unipolarToCrsf(0.4f);
    }

    void curves()
    {
        QFETCH(bool, pitchCurve);
        QFETCH(float, maxOutput);
        QFETCH(float, collective);
        QFETCH(int, expectedCollective);
        QFETCH(int, expectedMotor);

        HelicopterConfig config;
        config.calibration[HelicopterConfig::Collective].maxOutput = maxOutput;
        // The ends are 0.1 and 0.9 instead of 0 and 1, so a result that went through a curve
        // differs from the plain stick value at both stops.
        const std::array<float, 5> points{{0.1f, 0.3f, 0.5f, 0.7f, 0.9f}};
        config.pitchCurve.enabled = pitchCurve;
        config.pitchCurve.points = points;
        // An expected value of kUntouched also switches the curve off, since the motor channel is
        // written only while its curve is on.
        config.throttleCurve.enabled = expectedMotor != kUntouched;
        config.throttleCurve.points = points;
        HelicopterMixer mixer;
        const Channels ch = mix(mixer, sticks(0.0f, 0.0f, collective), config);
        QCOMPARE(ch[2], expectedCollective);
        QCOMPARE(ch[5], expectedMotor);
    }

    void armSwitch_followsArmingAndWinsSharedChannel()
    {
        HelicopterConfig config;
        config.arm.enabled = true;
        config.throttleCurve.enabled = true;
        config.motorChannel = 4; // the same channel as the arm switch: written later, wins
        HelicopterMixer mixer;
        const HelicopterMixer::Inputs idle = sticks(0.0f, 0.0f, -1.0f);
        // The two writers can be told apart at idle: the arm switch in its off position sends 173,
        // while the motor curve at the bottom would send 172.
        QCOMPARE(mix(mixer, idle, config)[4], 173);
        QCOMPARE(mixer.setArmed(true, config, idle.throttle), HelicopterMixer::ArmResult::Armed);
        // The collective is still at idle, so 1811 can come only from the arm switch.
        QCOMPARE(mix(mixer, idle, config)[4], 1811);

        // Channels outside CH1..CH16 are simply not written.
        config.arm.channel = 16;
        config.channels[HelicopterConfig::Roll] = -1;
        const Channels ch = mix(mixer, sticks(1.0f, 0.0f, -1.0f), config);
        QCOMPARE(ch[0], kUntouched);
        // The mixer is still armed, but the arm channel is now out of range, so the motor value of
        // 172 shows on the shared channel.
        QCOMPARE(ch[4], 172);
    }

    // With arm at idle on, the limit lies between 10 % and 20 % of shaped collective. The row with
    // the option off shows that the same 20 % is then accepted. A missing device, a missing axis
    // and a gated lever have no trustworthy position and count as not idle.
    void arming_data()
    {
        QTest::addColumn<bool>("armAtIdle");
        QTest::addColumn<float>("collective"); // below -1: held at the first-movement gate
        QTest::addColumn<bool>("throttleConnected");
        QTest::addColumn<int>("throttleAxis");
        QTest::addColumn<bool>("armed");

        QTest::newRow("collective at idle") << true << -1.0f << true << 5 << true;
        QTest::newRow("collective at 10 %") << true << rawForCollective(0.1f) << true << 5 << true;
        QTest::newRow("collective at 20 % refused")
            << true << rawForCollective(0.2f) << true << 5 << false;
        QTest::newRow("collective at 20 %, arm at idle off")
            << false << rawForCollective(0.2f) << true << 5 << true;
        // Without a throttle the collective channel carries the shaping of 0 (about half):
        // arming then is as unsafe as with the stick up.
        QTest::newRow("throttle missing refused") << true << -1.0f << false << 5 << false;
        QTest::newRow("no collective axis refused") << true << -1.0f << true << -1 << false;
        // A lever the device has not yet seen move may rest anywhere near mid travel.
        QTest::newRow("collective never moved refused") << true << -2.0f << true << 5 << false;
    }

    void arming()
    {
        QFETCH(bool, armAtIdle);
        QFETCH(float, collective);
        QFETCH(bool, throttleConnected);
        QFETCH(int, throttleAxis);
        QFETCH(bool, armed);

        HelicopterConfig config;
        config.armAtIdle = armAtIdle;
        config.throttleAxis = throttleAxis;
        HelicopterMixer::DeviceAxes throttle = device({{5, collective}});
        throttle.connected = throttleConnected;
        // A value below -1 is only a marker from the data rows. It is turned into what a gated
        // device reports: -1 with the gate flag set, which looks like idle unless the flag is
        // checked.
        if (collective < -1.0f) {
            throttle.axes[5] = -1.0f;
            throttle.gated[5] = true;
        }
        HelicopterMixer mixer;
        QCOMPARE(mixer.setArmed(true, config, throttle),
                 armed ? HelicopterMixer::ArmResult::Armed : HelicopterMixer::ArmResult::Refused);
        QCOMPARE(mixer.isArmed(), armed);
        // Asks again with the same inputs. An armed mixer reports that nothing changed, while a
        // refused request leaves no trace and is refused again.
        QCOMPARE(mixer.setArmed(true, config, throttle),
                 armed ? HelicopterMixer::ArmResult::Unchanged
                       : HelicopterMixer::ArmResult::Refused);
    }

    void disarming_alwaysAccepted()
    {
        HelicopterConfig config;
        config.armAtIdle = false;
        HelicopterMixer mixer;
        QVERIFY(!mixer.disarm());
        // An empty, disconnected throttle would be refused when arming. Switching off does not
        // look at it, and the answer is Unchanged because the mixer was not armed.
        QCOMPARE(mixer.setArmed(false, config, {}), HelicopterMixer::ArmResult::Unchanged);
        mixer.setArmed(true, config, device({{5, 1.0f}}));
        // With this option on and the stick at the top, arming would be refused. Disarming under
        // the same conditions must still go through.
        config.armAtIdle = true;
        QCOMPARE(mixer.setArmed(false, config, device({{5, 1.0f}})),
                 HelicopterMixer::ArmResult::Disarmed);
        mixer.setArmed(true, config, device({{5, -1.0f}}));
        // The return value tells whether there was something to disarm, so it is true here and was
        // false on the new mixer above.
        QVERIFY(mixer.disarm());
        QVERIFY(!mixer.isArmed());
    }

    // setRateMode returns whether the mode changed after limiting it to 0..2. On a new mixer 0 is
    // no change, 5 becomes 2, and a following 2 is again no change.
    void rateMode_clampedAndScale()
    {
        HelicopterMixer mixer;
        QVERIFY(!mixer.setRateMode(0));
        QVERIFY(mixer.setRateMode(5));
        QCOMPARE(mixer.rateMode(), 2);
        QVERIFY(!mixer.setRateMode(2));
        QVERIFY(mixer.setRateMode(-1));
        QCOMPARE(mixer.rateMode(), 0);

        rigvane::HeliDualRates rates;
        rates.sportPct = -20;
        QCOMPARE(HelicopterMixer::rateScale(rates, 0), 0.6f);
        // A negative percentage is limited to 0. Without that the stick would work in reverse.
        QCOMPARE(HelicopterMixer::rateScale(rates, 1), 0.0f);
        // The static function does not limit the mode as setRateMode does: 7 falls back to the
        // beginner scale of 0.6, the gentlest default, and not to mode 2.
        QCOMPARE(HelicopterMixer::rateScale(rates, 7), 0.6f);
        rates.enabled = false;
        // With rates off the scale is 1 whatever the percentages say, so the -20 set above has no
        // effect.
        QCOMPARE(HelicopterMixer::rateScale(rates, 1), 1.0f);
    }
};

CADREL_TEST_GUILESS_MAIN(TestHelicopterMixer)
#include "tst_helicoptermixer.moc"
