/*
 * Drives an InputDevice against a scripted backend and checks the force-feedback calls, results
 * and log lines that come out. A test adds a scripted device, opens it, asks for a force, spring
 * or damper, and then reads the backend's call log. The backend's clock moves on only through
 * advanceMs, so the one-second limits on initialisation are checked to the millisecond without
 * waiting. Failures are scripted per call, and captured warnings are compared as whole lines. The
 * log keeps growing until clearLog, so where a test clears it decides what its counts cover.
 */
#include "core/inputdevice.h"
#include "core/scriptedinputbackend.h"
#include "scriptedwheel.h"
#include "testmain.h"
#include "warningcapture.h"

#include <QTest>

#include <cmath>
#include <limits>

using rigvane::EffectType;
using rigvane::InputDevice;
using rigvane::InputObject;
using Backend = rigvane::ScriptedInputBackend;
using Call = rigvane::ScriptedInputBackend::Call;
namespace Results = rigvane::InputResults;

namespace {

const QString WheelName = QStringLiteral("Test Wheel");
// Reads from left to right: the cooperative level, the number of motor axes and their offsets,
// each attempt with its result code, and finally the combination that worked. Tests compare the
// whole line, so a change to the format in InputDevice has to be repeated here.
const QString HappyDiagnostics = QStringLiteral("bg axes=1 ofs=[0,0]  X/offset=0x00000000  OK via bg/X/offset");

// A wheel whose only motor axis is Rz (offset 20).
QVector<InputObject> rzActuatorObjects()
{
    // The axis at offset 0 exists but carries no motor, so an effect on the fixed X offset is
    // refused and the initialisation has to go on to the enumerated axis.
    return {{InputObject::Axis, 0, 0x100, false}, {InputObject::Axis, 4, 0x101, false},
            {InputObject::Axis, 20, 0x105, true}, {InputObject::Button, 48, 0x300, false}};
}

} // namespace

// Lets a scripted device be a QTest data column in diagnostics_data. The macro has to stand at
// global scope, before the first use of the type as a column.
Q_DECLARE_METATYPE(rigvane::ScriptedInputBackend::Device)

class TestInputDeviceFfb : public QObject
{
    Q_OBJECT

private:
    // One backend with one device in it, at index 0. The order of the members matters: the
    // InputDevice holds a pointer to the backend, so the backend must be constructed before it and
    // destroyed after it.
    struct Fixture
    {
        Backend backend;
        InputDevice device{&backend};
        QUuid id = cadreltest::guid(1);

        explicit Fixture(const Backend::Device &d = cadreltest::scriptedDevice(WheelName, 1, true))
        {
            backend.addDevice(d);
        }
        bool open() { return device.open(0); }

        // Filters the log by effect type, because the constant force, spring and damper share the
        // same calls. The records are copies and stay valid after clearLog. Refused calls are
        // logged too, so a CreateEffect record does not mean that an effect exists; its result
        // tells.
        QVector<Backend::Record> effectCalls(Call call, EffectType type) const
        {
            QVector<Backend::Record> out;
            for (const auto &r : backend.log(call)) {
                if (r.effectType == type)
                    out.append(r);
            }
            return out;
        }
        int createdConstantForces() const { return effectCalls(Call::CreateEffect, EffectType::ConstantForce).size(); }
    };

    // Starts from the ordinary force-feedback wheel and lets the caller alter it before it is
    // added to a backend. The parameter is a plain function pointer, so only lambdas without
    // captures can be passed.
    static Backend::Device wheelWith(void (*change)(Backend::Device &))
    {
        Backend::Device d = cadreltest::scriptedDevice(WheelName, 1, true);
        change(d);
        return d;
    }

    static QStringList linesContaining(const QStringList &lines, const QString &text)
    {
        QStringList out;
        for (const QString &l : lines) {
            if (l.contains(text))
                out.append(l);
        }
        return out;
    }

private slots:
    // Qt Test calls this before each test function and again before each data row. Tests that
    // expect log lines hold a WarningCapture of their own.
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void firstForce_createsEffectsWithTheirParameters()
    {
        cadreltest::WarningCapture warnings;
        Fixture f;
        QVERIFY(f.open());
        // open takes a force-feedback device exclusively.
        QCOMPARE(f.backend.log(Call::SetCooperativeLevel).last().flags,
                 quint32(rigvane::CooperativeLevel::Exclusive | rigvane::CooperativeLevel::Background));
        // Drops what open logged, so the autocenter call checked below is the first one the
        // initialisation itself makes.
        f.backend.clearLog();
        QVERIFY(f.device.setConstantForce(0.0f));

        // The whole initialisation, spring included, writes a single line.
        QCOMPARE(warnings.lines(), QStringList{QStringLiteral("[FFB] Test Wheel ") + HappyDiagnostics});
        QVERIFY(!f.backend.log(Call::SendForceFeedbackCommand).isEmpty());
        QCOMPARE(f.backend.log(Call::SetAutocenter).first().flags, 0u);

        const auto created = f.effectCalls(Call::CreateEffect, EffectType::ConstantForce);
        QCOMPARE(created.size(), 1);
        const rigvane::EffectParameters &p = created[0].parameters;
        // ObjectOffsets says that the axes are named by their offset in the joystick state, which
        // is why axes[0] is compared with OffsetX below.
        QCOMPARE(p.flags, quint32(rigvane::EffectFlags::Cartesian | rigvane::EffectFlags::ObjectOffsets));
        QCOMPARE(p.duration, rigvane::InfiniteDuration);
        QCOMPARE(p.samplePeriod, 0u);
        QCOMPARE(p.gain, 10000u);
        QCOMPARE(p.triggerButton, rigvane::NoTriggerButton);
        QCOMPARE(p.axisCount, 1);
        QCOMPARE(p.axes[0], rigvane::RawJoystickState::OffsetX);
        QCOMPARE(p.direction[0], 0);
        QVERIFY(!p.hasEnvelope);
        QCOMPARE(p.constantMagnitude, 0);

        // The spring starts at its default strength 0.5 on the same axis; no damper at strength 0.
        const auto springs = f.effectCalls(Call::CreateEffect, EffectType::Spring);
        QCOMPARE(springs.size(), 1);
        QCOMPARE(springs[0].parameters.axes[0], rigvane::RawJoystickState::OffsetX);
        const rigvane::ConditionParameters c = springs[0].parameters.condition;
        // Strength 0.5 scaled by 10000 gives 5000, the same on both sides of the centre.
        QCOMPARE(c.positiveCoefficient, 5000);
        QCOMPARE(c.negativeCoefficient, 5000);
        QCOMPARE(c.positiveSaturation, 10000u);
        QCOMPARE(c.negativeSaturation, 10000u);
        QCOMPARE(c.deadBand, 0);
        QCOMPARE(f.effectCalls(Call::Start, EffectType::Spring).size(), 1);
        QVERIFY(f.effectCalls(Call::CreateEffect, EffectType::Damper).isEmpty());

        // The Start flag makes the parameter update start the effect as well, so the effect runs
        // even though the force asked for is 0.
        const auto update = f.effectCalls(Call::SetParameters, EffectType::ConstantForce).last();
        QCOMPARE(update.flags, quint32(rigvane::EffectParameterFlags::TypeSpecific | rigvane::EffectParameterFlags::Start));
        // Effect handles in the log are indexes into effects().
        QVERIFY(f.backend.effects()[created[0].effect].running);
    }

    // The magnitude is the force times 10000, limited to the range -10000 to 10000 and cut towards
    // zero. -0.99999 becomes -9999.9 and so -9999, where rounding would give -10000. NaN must be
    // caught explicitly, because converting it to an integer is undefined; it counts as zero force
    // and the call still succeeds.
    void constantForce_clampsAndTruncates_data()
    {
        QTest::addColumn<float>("x");
        QTest::addColumn<int>("magnitude");
        QTest::newRow("above 1") << 1.5f << 10000;
        QTest::newRow("below -1") << -2.0f << -10000;
        QTest::newRow("tiny truncates to 0") << 0.00005f << 0;
        QTest::newRow("almost -1 truncates towards 0") << -0.99999f << -9999;
        QTest::newRow("half") << 0.5f << 5000;
        QTest::newRow("NaN is no force") << std::numeric_limits<float>::quiet_NaN() << 0;
    }
    void constantForce_clampsAndTruncates()
    {
        QFETCH(float, x);
        QFETCH(int, magnitude);
        cadreltest::WarningCapture warnings;
        Fixture f;
        QVERIFY(f.open());
        QVERIFY(f.device.setConstantForce(x));
        QCOMPARE(f.effectCalls(Call::SetParameters, EffectType::ConstantForce).last().parameters.constantMagnitude, magnitude);
    }

    // Each row pairs a device with the exact line its initialisation writes. Attempts run in a
    // fixed order: the background level before the foreground level, and within a level the X
    // offset, then the enumerated axis by offset, then by id. The first success ends the search,
    // so the length of the line shows how far it got.
    void diagnostics_data()
    {
        QTest::addColumn<Backend::Device>("device");
        QTest::addColumn<QString>("diagnostics");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<int>("failCreate"); // code every CreateEffect answers, 0 for none

        QTest::newRow("first level, first specification")
            << cadreltest::scriptedDevice(WheelName, 1, true) << HappyDiagnostics << true << 0;
        // X is refused because the motor sits at offset 20; the second attempt uses that offset
        // and succeeds. With one axis the second place in ofs stays 0.
        QTest::newRow("Rz actuator: offsets of the enumerated axis")
            << wheelWith([](Backend::Device &d) { d.objects = rzActuatorObjects(); })
            << "bg axes=1 ofs=[20,0]  X/offset=0x80070057  enum0/offset=0x00000000  OK via bg/enum0/offset" << true << 0;
        // With offsets refused altogether, both offset attempts fail and the same axis is accepted
        // when named by its id.
        QTest::newRow("Rz actuator, ids only")
            << wheelWith([](Backend::Device &d) { d.objects = rzActuatorObjects(); d.effectsByOffset = false; })
            << "bg axes=1 ofs=[20,0]  X/offset=0x80070057  enum0/offset=0x80070057  enum0/id=0x00000000  OK via bg/enum0/id"
            << true << 0;
        // A level that cannot be acquired is noted as acq and skipped without trying an effect,
        // and the search goes on with the foreground level. open still succeeds on such a device.
        QTest::newRow("background refused, foreground works")
            << wheelWith([](Backend::Device &d) {
                   d.refusedLevels = {rigvane::CooperativeLevel::Exclusive | rigvane::CooperativeLevel::Background};
               })
            << "acq:bg=0x80070005  fg axes=1 ofs=[0,0]  X/offset=0x00000000  OK via fg/X/offset" << true << 0;
        // Without a motor axis there is nothing to name, so no effect is attempted at either
        // level.
        QTest::newRow("no force-feedback axis")
            << wheelWith([](Backend::Device &d) {
                   d.objects = {{InputObject::Axis, 0, 0x100, false}, {InputObject::Axis, 4, 0x101, false}};
               })
            << "bg:noaxis  fg:noaxis" << false << 0;
        // Two motor axes add the enum2 attempts, which makes five specifications for each level
        // and ten refusals in one line.
        QTest::newRow("two axes, every specification refused")
            << wheelWith([](Backend::Device &d) {
                   d.objects = {{InputObject::Axis, 0, 0x100, true}, {InputObject::Axis, 4, 0x101, true}};
               })
            << "bg axes=2 ofs=[0,4]  X/offset=0x80004005  enum0/offset=0x80004005  enum0/id=0x80004005  "
               "enum2/offset=0x80004005  enum2/id=0x80004005  fg axes=2 ofs=[0,4]  X/offset=0x80004005  "
               "enum0/offset=0x80004005  enum0/id=0x80004005  enum2/offset=0x80004005  enum2/id=0x80004005"
            << false << int(Results::Fail);
    }
    void diagnostics()
    {
        QFETCH(Backend::Device, device);
        QFETCH(QString, diagnostics);
        QFETCH(bool, ready);
        QFETCH(int, failCreate);
        cadreltest::WarningCapture warnings;
        Fixture f(device);
        // 0 stands for no scripted failure, so the call is skipped for those rows.
        if (failCreate)
            f.backend.failCall(Call::CreateEffect, failCreate);
        QVERIFY(f.open());

        // The status check runs the initialisation when no effect exists.
        const rigvane::FfbStatus status = f.device.ffbStatus();
        QCOMPARE(warnings.lines(), QStringList{QStringLiteral("[FFB] Test Wheel ") + diagnostics});
        QVERIFY(status.deviceOpen);
        QVERIFY(status.hasForceFeedback);
        QCOMPARE(status.effectReady, ready);
        // On failure the status carries the same text as the log line, without the prefix. The
        // error code is Fail even for the device without a motor axis, where no backend call
        // returned it.
        QCOMPARE(status.lastErrorText, ready ? QString() : diagnostics);
        QCOMPARE(status.lastError, ready ? 0 : int(Results::Fail));
        QCOMPARE(status.hasFfbAxes, !diagnostics.contains(QLatin1String("noaxis")));

        // A second look finds the effect and writes nothing more.
        if (ready) {
            QVERIFY(f.device.ffbStatus().effectReady);
            QCOMPARE(warnings.lines().size(), 1);
            // The spring names its axis the way the constant force was created.
            const auto constant = f.effectCalls(Call::CreateEffect, EffectType::ConstantForce);
            const auto spring = f.effectCalls(Call::CreateEffect, EffectType::Spring);
            QCOMPARE(spring.size(), 1);
            // The spring has to succeed at the first try, since the constant force has already
            // found out how this device wants its axis named.
            QVERIFY(rigvane::inputSucceeded(spring[0].result));
            // The last constant force record is the accepted one; the records before it are
            // refused attempts. In the ids-only row the spring must therefore use the id too, not
            // the offset.
            QCOMPARE(spring[0].parameters.flags, constant.last().parameters.flags);
            QCOMPARE(spring[0].parameters.axes, constant.last().parameters.axes);
        } else {
            // Still usable as an input device, held non-exclusively.
            QVERIFY(f.device.isConnected());
            // This call falls within the second after the failed initialisation, so it returns
            // false without a new attempt.
            QVERIFY(!f.device.setConstantForce(0.5f));
            QCOMPARE(f.backend.log(Call::SetCooperativeLevel).last().flags,
                     quint32(rigvane::CooperativeLevel::NonExclusive | rigvane::CooperativeLevel::Background));
        }
    }

    // A failed initialisation goes through many device calls and writes a log line, while forces
    // may be set many times a second. The limit counts from the last attempt, whether or not it
    // worked.
    void failedInitialisation_isRetriedAtMostOncePerSecond()
    {
        cadreltest::WarningCapture warnings;
        Fixture f;
        QVERIFY(f.open());
        f.backend.failCall(Call::CreateEffect, Results::Fail);
        QVERIFY(!f.device.setConstantForce(0.5f));
        QCOMPARE(warnings.take().size(), 1);

        f.backend.clearLog();
        // One millisecond short of the limit; the next step of 1 ms reaches exactly 1000, which is
        // already enough.
        f.backend.advanceMs(999);
        QVERIFY(!f.device.setConstantForce(0.5f));
        QVERIFY(f.backend.log().isEmpty()); // the device was not touched
        QVERIFY(warnings.lines().isEmpty());

        f.backend.advanceMs(1);
        QVERIFY(!f.device.setConstantForce(0.5f));
        QVERIFY(!f.backend.log(Call::CreateEffect).isEmpty());
        QCOMPARE(warnings.take().size(), 1);

        // Removing the cause does not shorten the wait. The last attempt was at 1000 ms, so the
        // call at 1500 ms is still turned away and the one at 2000 ms succeeds.
        f.backend.clearFailures();
        f.backend.advanceMs(500);
        QVERIFY(!f.device.setConstantForce(0.5f));
        f.backend.advanceMs(500);
        QVERIFY(f.device.setConstantForce(0.5f));
        QCOMPARE(warnings.take(), QStringList{QStringLiteral("[FFB] Test Wheel ") + HappyDiagnostics});
    }

    // A failing update is tried once more after re-acquiring the device, and both outcomes share
    // one log line. The device remembers the last code it logged and stays silent while that code
    // repeats, so a broken wheel does not fill the log.
    void failingUpdates_warnOncePerCode()
    {
        cadreltest::WarningCapture warnings;
        Fixture f;
        QVERIFY(f.open());
        QVERIFY(f.device.setConstantForce(0.0f));
        warnings.take();

        // Replaces the scripted failure instead of adding to it. With times 1 the first try fails
        // and the retry succeeds; with -1 each try fails until the failures are cleared.
        auto failUpdates = [&](rigvane::InputResult code, int times) {
            f.backend.clearFailures();
            f.backend.failCall(Call::SetParameters, code, times);
        };
        const QString prefix = QStringLiteral("[FFB] Test Wheel force update failed ");

        // Ten calls with a failing retry each leave one line, since the code stays the same.
        failUpdates(Results::Fail, -1);
        for (int i = 0; i < 10; ++i)
            QVERIFY(!f.device.setConstantForce(0.2f));
        QCOMPARE(warnings.take(), QStringList{prefix + "0x80004005, still failing 0x80004005"});

        // A different code is news and is logged once, although no good update came between.
        failUpdates(Results::InputLost, -1);
        QVERIFY(!f.device.setConstantForce(0.2f));
        QVERIFY(!f.device.setConstantForce(0.2f));
        QCOMPARE(warnings.take(), QStringList{prefix + "0x8007001e, still failing 0x8007001e"});

        // The retry after re-acquiring brings the force back; that is not a good update.
        failUpdates(Results::Fail, 1);
        QVERIFY(f.device.setConstantForce(0.2f));
        QCOMPARE(warnings.take(), QStringList{prefix + "0x80004005, recovered"});
        // Recovered again with the code already on record, so nothing is written.
        failUpdates(Results::Fail, 1);
        QVERIFY(f.device.setConstantForce(0.2f));
        QVERIFY(warnings.lines().isEmpty());

        // A good first try resets the record, so the same code is logged again.
        f.backend.clearFailures();
        QVERIFY(f.device.setConstantForce(0.2f));
        failUpdates(Results::Fail, 1);
        QVERIFY(f.device.setConstantForce(0.2f));
        QCOMPARE(warnings.take(), QStringList{prefix + "0x80004005, recovered"});
    }

    // When the retry fails too, the effect is released and built anew, but not within a second of
    // the last initialisation. The first initialisation counts towards this limit as well.
    void failingUpdates_recreateTheEffectAtMostOncePerSecond()
    {
        cadreltest::WarningCapture warnings;
        Fixture f;
        QVERIFY(f.open());
        QVERIFY(f.device.setConstantForce(0.0f));
        QCOMPARE(f.createdConstantForces(), 1);
        f.backend.failCall(Call::SetParameters, Results::Fail, -1);

        // Within the second of the first initialisation: only the re-acquire retry.
        QVERIFY(!f.device.setConstantForce(0.3f));
        QCOMPARE(f.createdConstantForces(), 1);
        // Three updates: the good one that set force 0, then the failing try and its retry.
        QCOMPARE(f.effectCalls(Call::SetParameters, EffectType::ConstantForce).size(), 3);

        // The clock has now reached the limit, so the effect is made again. The call still returns
        // false because updates to the new effect fail as well.
        f.backend.advanceMs(1000);
        QVERIFY(!f.device.setConstantForce(0.3f));
        QCOMPARE(f.createdConstantForces(), 2);
        QVERIFY(f.backend.effects()[0].released); // the old effect went first
        f.backend.advanceMs(999);
        QVERIFY(!f.device.setConstantForce(0.3f));
        QCOMPARE(f.createdConstantForces(), 2);
        f.backend.advanceMs(1);
        QVERIFY(!f.device.setConstantForce(0.3f));
        QCOMPARE(f.createdConstantForces(), 3);
        const auto created = f.effectCalls(Call::CreateEffect, EffectType::ConstantForce);
        QCOMPARE(created[2].timeMs - created[1].timeMs, quint64(1000));

        // The code on record outlives the re-creation, so three failing rounds with the same code
        // give one failure line. Each successful creation writes its own line: the first one and
        // two re-creations.
        QCOMPARE(linesContaining(warnings.lines(), QStringLiteral("force update failed")).size(), 1);
        QCOMPARE(linesContaining(warnings.lines(), QStringLiteral("OK via")).size(), 3);

        // A re-creation that fails leaves no effect; the next calls wait for the second to pass.
        f.backend.failCall(Call::CreateEffect, Results::Fail, -1);
        // Makes one more re-creation due, so the scripted CreateEffect failure is actually
        // reached.
        f.backend.advanceMs(1000);
        QVERIFY(!f.device.setConstantForce(0.3f));
        f.backend.clearLog();
        QVERIFY(!f.device.setConstantForce(0.3f));
        QVERIFY(f.backend.log().isEmpty());
    }

    // The strength is limited to 0 to 1 and scaled by 10000, so 0.25 gives 2500. A spring of
    // strength 0 is still created and started, unlike the damper, which is stopped at 0.
    void spring_clampsItsStrength_data()
    {
        QTest::addColumn<float>("x");
        QTest::addColumn<int>("coefficient");
        QTest::newRow("above 1") << 2.0f << 10000;
        QTest::newRow("below 0 still starts") << -1.0f << 0;
        QTest::newRow("quarter") << 0.25f << 2500;
        QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << 0;
    }
    void spring_clampsItsStrength()
    {
        QFETCH(float, x);
        QFETCH(int, coefficient);
        Fixture f;
        QVERIFY(f.open());
        f.backend.clearLog();
        QVERIFY(f.device.setSpring(x));
        QCOMPARE(f.backend.log(Call::SetAutocenter).size(), 1); // off before the spring is made
        const auto update = f.effectCalls(Call::SetParameters, EffectType::Spring).last();
        // No Start flag here: the spring is started by a call of its own, checked below, while the
        // constant force starts with its update.
        QCOMPARE(update.flags, quint32(rigvane::EffectParameterFlags::Gain | rigvane::EffectParameterFlags::TypeSpecific));
        QCOMPARE(update.parameters.gain, 10000u);
        QCOMPARE(update.parameters.condition.positiveCoefficient, coefficient);
        QCOMPARE(update.parameters.condition.negativeCoefficient, coefficient);
        const auto starts = f.effectCalls(Call::Start, EffectType::Spring);
        QCOMPARE(starts.size(), 1);
        QCOMPARE(starts[0].parameters.duration, 1u); // one iteration
        QCOMPARE(starts[0].flags, 0u);

        // The device tracks whether the spring is running. The second stop must not reach the
        // backend, which the unchanged count shows.
        f.device.stopSpring();
        QCOMPARE(f.effectCalls(Call::Stop, EffectType::Spring).size(), 1);
        f.device.stopSpring(); // not running any more: nothing to stop
        QCOMPARE(f.effectCalls(Call::Stop, EffectType::Spring).size(), 1);
    }

    void damper_onClosedAndUnsupportedDevices()
    {
        cadreltest::WarningCapture warnings;
        Backend backend;
        InputDevice closed(&backend);
        // Strength 0 asks for no damper, which a closed device already fulfils, so it reports
        // success. Any real strength needs an open device and fails.
        QVERIFY(closed.setDamper(0.0f));
        QVERIFY(!closed.setDamper(0.3f));
        QVERIFY(!closed.setSpring(0.3f));
        QVERIFY(!closed.setConstantForce(0.3f));
        QVERIFY(!closed.initForceFeedback());
        // The stop calls and setAutocenter have no result to check; they only have to do nothing
        // without an open device.
        closed.stopSpring();
        closed.stopDamper();
        closed.stopConstantForce();
        closed.setAutocenter(1.0f);
        const rigvane::FfbStatus status = closed.ffbStatus();
        QVERIFY(!status.deviceOpen && !status.hasForceFeedback && !status.effectReady);

        Fixture f(wheelWith([](Backend::Device &d) { d.damperSupported = false; }));
        QVERIFY(f.open());
        QVERIFY(!f.device.setDamper(0.5f));
        // Comparing the whole list also shows that the calls on the closed device wrote nothing,
        // and that asking for a damper alone does not write an initialisation line.
        QCOMPARE(warnings.take(), QStringList{QStringLiteral("[FFB] Test Wheel damper effect not supported")});
        QVERIFY(f.device.setDamper(0.0f));
        // The constant force and the spring do not depend on the damper.
        QVERIFY(f.device.setConstantForce(0.1f));
        QVERIFY(f.device.setSpring(0.1f));
    }

    void damper_startsAndStops()
    {
        cadreltest::WarningCapture warnings;
        Fixture f;
        QVERIFY(f.open());
        QVERIFY(f.device.setDamper(0.3f));
        QCOMPARE(f.effectCalls(Call::SetParameters, EffectType::Damper).last().parameters.condition.positiveCoefficient, 3000);
        QCOMPARE(f.effectCalls(Call::Start, EffectType::Damper).size(), 1);
        QVERIFY(f.device.setDamper(0.0f));
        // Strength 0 stops the damper but keeps the effect, so a later strength needs no second
        // CreateEffect.
        QCOMPARE(f.effectCalls(Call::Stop, EffectType::Damper).size(), 1);

        // A damper strength set before the first force is applied by the initialisation.
        QVERIFY(f.device.setDamper(1.7f));
        QVERIFY(f.device.setConstantForce(0.0f));
        // 1.7 is limited to 1 and gives 10000.
        QCOMPARE(f.effectCalls(Call::SetParameters, EffectType::Damper).last().parameters.condition.positiveCoefficient, 10000);
        QCOMPARE(f.effectCalls(Call::CreateEffect, EffectType::Damper).size(), 1); // reused
    }

    void release_stopsAndReleasesEveryEffect()
    {
        cadreltest::WarningCapture warnings;
        Fixture f;
        QVERIFY(f.open());
        QVERIFY(f.device.setDamper(0.4f));
        QVERIFY(f.device.setConstantForce(0.3f));
        f.backend.clearLog();
        // The log was cleared just before, so the calls read below come from release alone.
        f.device.release();

        QStringList order;
        for (const auto &r : f.backend.log()) {
            // The type is looked up through effects(), which keeps its entries after an effect is
            // released, so the handles in the log stay usable.
            if (r.call == Call::Stop || r.call == Call::ReleaseEffect)
                order << Backend::callName(r.call) + QLatin1Char(' ')
                          + QString::number(int(f.backend.effects()[r.effect].type));
        }
        const QString spring = QString::number(int(EffectType::Spring));
        const QString constant = QString::number(int(EffectType::ConstantForce));
        const QString damper = QString::number(int(EffectType::Damper));
        // All three effects are stopped before the first is released. The comparison fixes the
        // exact order, so a reordering in release shows up here.
        QCOMPARE(order, (QStringList{"Stop " + spring, "Stop " + constant, "Stop " + damper, "ReleaseEffect " + spring,
                                     "ReleaseEffect " + damper, "ReleaseEffect " + constant}));
        for (const auto &e : f.backend.effects())
            QVERIFY(e.released && !e.running);
        QVERIFY(!f.device.hasForceFeedback());

        // Reopened: the last initialisation time outlives the release, so the new effect waits
        // for its second; the damper strength was reset, so only constant force and spring.
        QVERIFY(f.open());
        // No time has passed on the scripted clock since the first initialisation, so this attempt
        // comes too early.
        QVERIFY(!f.device.setConstantForce(0.3f));
        f.backend.advanceMs(1000);
        QVERIFY(f.device.setConstantForce(0.3f));
        // The log still begins at the release, so this count covers the reopened device and leaves
        // out the damper created before it.
        QCOMPARE(f.effectCalls(Call::CreateEffect, EffectType::Damper).size(), 0);
    }

    // Autocenter is a switch, not a strength: 0.5 turns it on with flag 1, while 0 and negative
    // values turn it off. Each call reaches the backend, even when the state does not change.
    void autocenter_followsTheValue()
    {
        Fixture f;
        QVERIFY(f.open());
        f.backend.clearLog();
        f.device.setAutocenter(0.5f);
        f.device.setAutocenter(0.0f);
        f.device.setAutocenter(-1.0f);
        const auto calls = f.backend.log(Call::SetAutocenter);
        QCOMPARE(calls.size(), 3);
        QCOMPARE(calls[0].flags, 1u);
        QCOMPARE(calls[1].flags, 0u);
        QCOMPARE(calls[2].flags, 0u);
    }

    // The same InputDevice opens a wheel and then pedals without a close in between, so the
    // exclusive access and force-feedback state of the first must not carry over to the second.
    void deviceWithoutForceFeedback_isNeverExclusive()
    {
        cadreltest::WarningCapture warnings;
        Backend backend;
        backend.addDevice(cadreltest::scriptedDevice(WheelName, 1, true));
        backend.addDevice(cadreltest::scriptedDevice(QStringLiteral("Plain Pedals"), 2, false));
        InputDevice device(&backend);
        QVERIFY(device.open(0));
        QVERIFY(device.ffbStatus().exclusive);
        QVERIFY(device.open(1));
        const rigvane::FfbStatus status = device.ffbStatus();
        QVERIFY(status.deviceOpen);
        QVERIFY(!status.hasForceFeedback);
        QVERIFY(!status.exclusive);
        QVERIFY(!status.effectReady);
        QVERIFY(!device.setConstantForce(0.5f));
        QVERIFY(!device.setSpring(0.5f));
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the generated moc file has to be included here,
// after the class definition.
CADREL_TEST_GUILESS_MAIN(TestInputDeviceFfb)
#include "tst_inputdeviceffb.moc"
