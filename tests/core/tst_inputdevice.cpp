/*
 * Drives an input device through a scripted backend: raw states, failing calls and unplugging go
 * in at the backend, and normalised axes, debounced buttons, hat angles, pedal values and signals
 * are read at the device. The backend's call log shows what the device asked of it and whether it
 * released what it created. A new state counts only once the device is polled, and debounce, rest
 * detection and the combined-pedal check each count polls, so the number of polls in a test
 * matters. Opening picks an axis preset from the product name, which in turn decides which axes
 * the movement gate may hold at -1.
 */
#include "core/inputbackend.h"
#include "core/inputdevice.h"
#include "core/scriptedinputbackend.h"
#include "scriptedwheel.h"
#include "testmain.h"
#include "warningcapture.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>

using rigvane::AxisMapping;
using rigvane::InputDevice;
using rigvane::RawJoystickState;
using Backend = rigvane::ScriptedInputBackend;
using Call = rigvane::ScriptedInputBackend::Call;

class TestInputDevice : public QObject
{
    Q_OBJECT

private:
    // A backend with one plain device (no force feedback) named "Test Pedals", opened.
    struct Fixture
    {
        // The order matters: device takes the address of backend, and as members are destroyed in
        // reverse, the backend is still there when the device lets go of its hardware.
        Backend backend;
        InputDevice device{&backend};
        QUuid id = cadreltest::guid(1);

        // The name also serves as the product name, from which open() picks the preset. "Test
        // Pedals" matches no known maker and gets the Generic one.
        explicit Fixture(const QString &name = QStringLiteral("Test Pedals"))
        {
            backend.addDevice(cadreltest::scriptedDevice(name, 1, false));
            // The middle of 0 to 65535 is 32767.5, so 32767 puts every axis at rest.
            backend.setState(id, cadreltest::stateWithAxes(32767));
        }
        bool open() { return device.open(0); }
        // The state stays in the backend, so plain poll() calls afterwards read the same values
        // again.
        void pollWith(const RawJoystickState &state)
        {
            backend.setState(id, state);
            device.poll();
        }
    };

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void enumeration_reportsDevicesInOrderWithTheirCounts()
    {
        Backend backend;
        backend.addDevice(cadreltest::scriptedDevice(QStringLiteral("Wheel"), 1, true));
        auto pedals = cadreltest::scriptedDevice(QStringLiteral("Pedals"), 2, false);
        pedals.axes = 3;
        pedals.buttons = 0;
        pedals.povs = 0;
        backend.addDevice(pedals);
        backend.addDevice(cadreltest::scriptedDevice(QStringLiteral("Unreadable"), 3, false));
        // A count of -1 makes the failure permanent, and the guid confines it to the third device.
        backend.failCall(Call::GetCapabilities, rigvane::InputResults::Fail, -1, cadreltest::guid(3));

        const QList<rigvane::InputDeviceInfo> list = InputDevice::enumerateDevices(&backend);
        QCOMPARE(list.size(), 3);
        QCOMPARE(list[0].index, 0);
        QCOMPARE(list[0].instanceName, QStringLiteral("Wheel"));
        QCOMPARE(list[0].instanceGuid, cadreltest::guid(1));
        QCOMPARE(list[0].productGuid, cadreltest::guid(101));
        QVERIFY(list[0].hasForceFeedback);
        QCOMPARE(list[1].index, 1);
        QCOMPARE(list[1].axes, 3);
        QCOMPARE(list[1].buttons, 0);
        QVERIFY(!list[1].hasForceFeedback);
        // Capabilities that cannot be read leave zero counts; the device is listed all the same.
        QCOMPARE(list[2].index, 2);
        QCOMPARE(list[2].axes, 0);
        QCOMPARE(list[2].productName, QStringLiteral("Unreadable"));

        // An index is only a position in the current list: with the middle device gone,
        // "Unreadable" moves from 2 to 1. The instance guid is what stays with a device.
        backend.unplug(cadreltest::guid(2));
        const QList<rigvane::InputDeviceInfo> after = InputDevice::enumerateDevices(&backend);
        QCOMPARE(after.size(), 2);
        QCOMPARE(after[1].instanceName, QStringLiteral("Unreadable"));
        QCOMPARE(after[1].index, 1);
    }

    void inputSystemUnavailable_enumeratesNothingAndCannotOpen()
    {
        Backend backend;
        // A device is present, so the empty list below is due to the failed input system alone.
        backend.addDevice(cadreltest::scriptedDevice(QStringLiteral("Wheel"), 1, true));
        backend.failCall(Call::CreateSystem, rigvane::InputResults::Fail);
        InputDevice device(&backend);
        QVERIFY(InputDevice::enumerateDevices(&backend).isEmpty());
        QVERIFY(!device.ensureDirectInput());
        QVERIFY(!device.open(0));
        QVERIFY(!device.isConnected());
    }

    void installedBackend_isUsedByDevicesWithoutOne()
    {
        Backend backend;
        backend.addDevice(cadreltest::scriptedDevice(QStringLiteral("Installed"), 1, false));
        // The installed backend is shared by the whole process and this one is local, so the
        // previous one is kept to be put back.
        rigvane::InputBackend *previous = rigvane::InputBackend::install(&backend);
        QCOMPARE(rigvane::InputBackend::current(), &backend);
        InputDevice device;
        // Results go into locals and are checked after the old backend is back. A failing QVERIFY
        // returns at once and would leave a pointer to a destroyed backend installed.
        const bool opened = device.open(0);
        const QString name = device.deviceName();
        // Shut down while the backend it was opened on is still installed.
        device.shutdown();
        rigvane::InputBackend::install(previous);
        QVERIFY(opened);
        QCOMPARE(name, QStringLiteral("Installed"));
        QVERIFY(rigvane::InputBackend::current() != &backend);
    }

    void open_setsNamesRangesAndSignals()
    {
        Fixture f(QStringLiteral("Some Wheel"));
        // The spies are attached before open(), so they also catch the signals of the release that
        // open() begins with.
        QSignalSpy connected(&f.device, &InputDevice::connectedChanged);
        QSignalSpy named(&f.device, &InputDevice::deviceNameChanged);
        QVERIFY(f.open());
        QVERIFY(f.device.isConnected());
        QCOMPARE(f.device.deviceName(), QStringLiteral("Some Wheel"));
        QCOMPARE(f.device.info().instanceGuid, f.id);
        QCOMPARE(f.device.info().buttons, 16);
        // release of whatever was open (false, empty), then the open itself.
        QCOMPARE(connected.size(), 2);
        QCOMPARE(connected.last().at(0).toBool(), true);
        QCOMPARE(named.last().at(0).toString(), QStringLiteral("Some Wheel"));

        // Every axis object asked for 0..65535.
        const auto ranges = f.backend.log(Call::SetAxisRange);
        QCOMPARE(ranges.size(), 8);
        for (const auto &r : ranges)
            QCOMPARE(r.parameters.axes, (std::array<quint32, 2>{{0, 65535}}));
        const auto levels = f.backend.log(Call::SetCooperativeLevel);
        QCOMPARE(levels.size(), 1); // no force feedback: never asked exclusively
        QCOMPARE(levels[0].flags, quint32(rigvane::CooperativeLevel::NonExclusive | rigvane::CooperativeLevel::Background));
    }

    void open_outOfRange_leavesOpenDeviceOpen()
    {
        Fixture f;
        QVERIFY(f.open());
        QSignalSpy connected(&f.device, &InputDevice::connectedChanged);
        // With one device only index 0 is valid, and -1 and 1 lie just outside. The index has to
        // be checked before the release, or the silent spy below would have caught a disconnect.
        QVERIFY(!f.device.open(-1));
        QVERIFY(!f.device.open(1));
        QVERIFY(f.device.isConnected());
        QCOMPARE(connected.size(), 0);
    }

    void open_refusedFormatOrLevel_releasesTheNewDevice_data()
    {
        QTest::addColumn<int>("call");
        // How many calls in a row fail before the backend works again.
        QTest::addColumn<int>("times");
        QTest::newRow("data format") << int(Call::SetDataFormat) << 1;
        QTest::newRow("cooperative level") << int(Call::SetCooperativeLevel) << 1;
        // The enumeration inside open creates the device once to count, then open creates it.
        QTest::newRow("create device") << int(Call::CreateDevice) << 2;
    }
    void open_refusedFormatOrLevel_releasesTheNewDevice()
    {
        QFETCH(int, call);
        QFETCH(int, times);
        Fixture f;
        f.backend.failCall(Call(call), rigvane::InputResults::Fail, times);
        // Leaves only the calls of the failing open() in the log, so that creations and releases
        // can be set against each other.
        f.backend.clearLog();
        QVERIFY(!f.open());
        QVERIFY(!f.device.isConnected());
        QCOMPARE(f.device.deviceName(), QString());
        // Every device that was created has been released again.
        int created = 0;
        // Only successful creations count. In the "create device" row both attempts fail, so
        // created is 0 and no release may be logged either.
        for (const auto &r : f.backend.log(Call::CreateDevice))
            created += rigvane::inputSucceeded(r.result) ? 1 : 0;
        QCOMPARE(f.backend.log(Call::ReleaseDevice).size(), created);
        QVERIFY(f.open()); // the failure was scripted for those calls only
    }

    void cooperativeWindow_fallsBackToConsoleThenDesktop()
    {
        Fixture f;
        // The first of the two windows is preferred, and 0 means there is none, so the second is
        // used once the first is gone. A handle set on InputDevice goes before both.
        f.backend.setWindows(0x111, 0x222);
        QVERIFY(f.open());
        QCOMPARE(f.backend.log(Call::SetCooperativeLevel).last().window, quintptr(0x111));
        f.backend.setWindows(0, 0x222);
        // Opening again sets the cooperative level again, so the last log entry belongs to this
        // call.
        QVERIFY(f.open());
        QCOMPARE(f.backend.log(Call::SetCooperativeLevel).last().window, quintptr(0x222));
        InputDevice::setWindowHandle(0x333);
        QVERIFY(f.open());
        // The handle is static and would outlive this test, so it is reset before the check that
        // might return early.
        InputDevice::setWindowHandle(0);
        QCOMPARE(f.backend.log(Call::SetCooperativeLevel).last().window, quintptr(0x333));
    }

    void release_onClosedDevice_stillEmitsBothSignals()
    {
        Backend backend;
        InputDevice device(&backend);
        QSignalSpy connected(&device, &InputDevice::connectedChanged);
        QSignalSpy named(&device, &InputDevice::deviceNameChanged);
        // Nothing was open, yet both signals come, carrying false and an empty name. This is also
        // why a first open() emits connectedChanged twice.
        device.release();
        QCOMPARE(connected.size(), 1);
        QCOMPARE(connected[0].at(0).toBool(), false);
        QCOMPARE(named.size(), 1);
        QCOMPARE(named[0].at(0).toString(), QString());
    }

    void destruction_emitsNothing()
    {
        // The controller is the parent and is half destroyed when its children go.
        Fixture f;
        auto *device = new InputDevice(&f.backend);
        QVERIFY(device->open(0));
        int emitted = 0;
        // Connected after open(), so nothing but the destructor can raise the counter.
        connect(device, &InputDevice::connectedChanged, this, [&] { ++emitted; });
        connect(device, &InputDevice::deviceNameChanged, this, [&] { ++emitted; });
        delete device;
        QCOMPARE(emitted, 0);
        // Silent, but not without its duties: each device created, including the one made while
        // enumerating, is released.
        QCOMPARE(f.backend.log(Call::ReleaseDevice).size(), f.backend.log(Call::CreateDevice).size());
    }

    void outOfRangeAccessors_readNeutral()
    {
        Fixture f;
        QVERIFY(f.open());
        // Every real axis would now read 1, so a 0 from a bad index can't be a neighbouring axis
        // at rest. The indices tried lie one past either end: 8 axes, 128 buttons, 4 hats.
        f.pollWith(cadreltest::stateWithAxes(65535));
        QCOMPARE(f.device.rawAxis(8), 0.0f);
        QCOMPARE(f.device.rawAxis(-1), 0.0f);
        QCOMPARE(f.device.rawButton(128), false);
        QCOMPARE(f.device.povAngle(4), -1);
        QCOMPARE(f.device.mappedAxis(8), 0.0f);
        QCOMPARE(f.device.mappedAxis(-1), 0.0f);
        QCOMPARE(f.device.axisMoved(8), false);
        QCOMPARE(f.device.axisCentred(8), false);
    }

    void normalisation_data()
    {
        QTest::addColumn<int>("raw");
        QTest::addColumn<float>("expected");
        QTest::newRow("0 is -1") << 0 << -1.0f;
        QTest::newRow("65535 is +1") << 65535 << 1.0f;
        // The midpoint falls between 32767 and 32768, so neither is exactly 0 by itself; the
        // deadzone of 0.02 brings both there.
        QTest::newRow("32767 in deadzone") << 32767 << 0.0f;
        QTest::newRow("32768 in deadzone") << 32768 << 0.0f;
        // 33422 is 654.5 above the midpoint, and 654.5 / 32767.5 is 0.01997, just inside the
        // deadzone.
        QTest::newRow("655 above mid in deadzone") << 32767 + 655 << 0.0f;
        QTest::newRow("655 below mid in deadzone") << 32768 - 655 << 0.0f;
        // 16383.5 / 32767.5 is 0.5; less 0.02 and divided by 0.98 that gives 0.4898. The division
        // lets the output start from 0 at the edge of the deadzone and still reach 1 at full
        // travel.
        QTest::newRow("49151 rescaled") << 49151 << float((((49151 - 32767.5) / 32767.5) - 0.02) / 0.98);
        QTest::newRow("16384 rescaled") << 16384 << float(-((32767.5 - 16384) / 32767.5 - 0.02) / 0.98);
        QTest::newRow("out of range clamps") << 70000 << 1.0f;
    }
    void normalisation()
    {
        QFETCH(int, raw);
        QFETCH(float, expected);
        Fixture f;
        QVERIFY(f.open());
        // Axis 0 is the steering axis of every preset, exempt from the movement gate.
        RawJoystickState s;
        s.x = raw;
        f.pollWith(s);
        QVERIFY(std::fabs(f.device.rawAxis(0) - expected) < 1e-5f);
        // steering() goes through the mapping and must agree with the raw axis, as the preset maps
        // it to axis 0 without inverting it.
        QVERIFY(std::fabs(f.device.steering() - expected) < 1e-5f);
    }

    void movementGate_data()
    {
        // Axis Z (5) with the generic preset: not the steering axis, so it is gated.
        QTest::addColumn<QVector<int>>("raws");
        QTest::addColumn<float>("expected");
        QTest::addColumn<bool>("moved");
        const int small = 32767 + 2500; // v about 0.076, rescaled below 0.1 as well
        // A gated axis reads -1, the released end, until it first goes beyond 0.1. A pedal that
        // reports mid-scale before it is touched therefore doesn't look half pressed.
        QTest::newRow("mid-scale reads released") << QVector<int>{32767} << -1.0f << false;
        QTest::newRow("small movement still gated") << QVector<int>{32767, small} << -1.0f << false;
        QTest::newRow("beyond 0.1 passes unchanged") << QVector<int>{32767, 49151} << 0.4898f << true;
        // 49151 reads as 0.49 and opens the gate for good, so the mid-scale value after it comes
        // through as 0 instead of -1.
        QTest::newRow("after the first movement mid reads 0") << QVector<int>{49151, 32767} << 0.0f << true;
        // Raw 0 reads -1 with the gate open or shut, so only the moved flag tells the two apart.
        QTest::newRow("full travel down arms too") << QVector<int>{0} << -1.0f << true;
    }
    void movementGate()
    {
        QFETCH(QVector<int>, raws);
        QFETCH(float, expected);
        QFETCH(bool, moved);
        Fixture f;
        QVERIFY(f.open());
        QCOMPARE(f.device.axisMapping().presetName, QStringLiteral("Generic"));
        for (int raw : raws) {
            // The other axes stay at mid-scale, so whatever opens the gate of axis 5 comes from Z.
            RawJoystickState s = cadreltest::stateWithAxes(32767);
            s.z = raw;
            f.pollWith(s);
        }
        QVERIFY2(std::fabs(f.device.rawAxis(5) - expected) < 1e-3f, qPrintable(QString::number(f.device.rawAxis(5))));
        QCOMPARE(f.device.axisMoved(5), moved);
        // The steering axis is never held at -1.
        QCOMPARE(f.device.rawAxis(0), 0.0f);
        QVERIFY(f.device.axisMoved(0));
    }

    void movementGate_survivesReopen()
    {
        Fixture f;
        QVERIFY(f.open());
        RawJoystickState s = cadreltest::stateWithAxes(32767);
        s.z = 60000;
        f.pollWith(s);
        // Closing the device doesn't forget which axes have moved. After the reopen Z reads its
        // true 0 at mid-scale, while Y, which stayed at rest throughout, is still held at -1.
        f.device.release();
        QVERIFY(f.open());
        f.pollWith(cadreltest::stateWithAxes(32767));
        QCOMPARE(f.device.rawAxis(5), 0.0f);
        QCOMPARE(f.device.rawAxis(4), -1.0f); // Y never moved
    }

    void debounce_data()
    {
        QTest::addColumn<QString>("raw");      // button 0 pressed per poll
        QTest::addColumn<QString>("expected"); // debounced state after each poll
        QTest::newRow("three polls change nothing") << "1110000" << "0000000";
        QTest::newRow("four polls change on the fourth") << "1111000" << "0001111";
        // The press is taken at the fourth poll. The raw value drops at the sixth, so the release
        // is taken at the ninth; the two pressed polls at the end are too few to change it back.
        QTest::newRow("release needs four too") << "11111000011" << "00011111000";
        // Two pressed polls are wiped out by the third, so the count starts over at the fourth and
        // reaches four at the seventh.
        QTest::newRow("an interruption restarts the count") << "1101111" << "0000001";
    }
    void debounce()
    {
        QFETCH(QString, raw);
        QFETCH(QString, expected);
        Fixture f;
        QVERIFY(f.open());
        QString seen;
        for (QChar c : raw) {
            RawJoystickState s;
            s.buttons[0] = c == QLatin1Char('1') ? 0x80 : 0x00;
            s.buttons[1] = c == QLatin1Char('1') ? 0x7F : 0x00; // only the high bit counts
            f.pollWith(s);
            seen += f.device.rawButton(0) ? QLatin1Char('1') : QLatin1Char('0');
            QVERIFY(!f.device.rawButton(1));
        }
        QCOMPARE(seen, expected);
    }

    void povDecoding_data()
    {
        QTest::addColumn<quint32>("value");
        QTest::addColumn<int>("angle");
        QTest::newRow("up") << quint32(0) << 0;
        QTest::newRow("45 degrees") << quint32(4500) << 45;
        // Hats report hundredths of a degree, and whole-number division turns 35999 into 359
        // rather than rounding up to 360.
        QTest::newRow("truncated") << quint32(35999) << 359;
        QTest::newRow("centred") << quint32(0xFFFF) << -1;
        // Only the low 16 bits decide: when they are 0xFFFF the hat is centred, whatever stands
        // above them.
        QTest::newRow("centred whatever the upper bits") << quint32(0x1234FFFF) << -1;
        QTest::newRow("all bits set") << quint32(0xFFFFFFFF) << -1;
    }
    void povDecoding()
    {
        QFETCH(quint32, value);
        QFETCH(int, angle);
        Fixture f;
        QVERIFY(f.open());
        // Before the first poll a hat reads -1. A default of 0 would mean "up".
        QCOMPARE(f.device.povAngle(0), -1);
        RawJoystickState s;
        // Only hat 3 is set, so hat 0 must still read centred after the same poll.
        s.pov[3] = value;
        f.pollWith(s);
        QCOMPARE(f.device.povAngle(3), angle);
        QCOMPARE(f.device.povAngle(0), -1);
    }

    void restDetector_stickCentresPedalDoesNot()
    {
        Fixture f;
        QVERIFY(f.open());
        QSignalSpy changed(&f.device, &InputDevice::stateChanged);
        RawJoystickState s = cadreltest::stateWithAxes(32767);
        // Both axes have to move first, since a gated axis would be held at -1 and could never be
        // seen resting near the centre.
        s.z = 65535; // arms Z, then it rests near the centre like a stick
        s.y = 0;     // arms Y, then it rests at its end like a pedal
        f.pollWith(s);
        // 2999.5 / 32767.5 is 0.092, which the deadzone and its rescaling bring down to 0.073.
        s.z = 32767 + 3000; // |v| about 0.07
        s.y = 0;
        // The first poll after the move is a change; 15 still polls follow.
        for (int i = 0; i < 16; ++i) {
            f.pollWith(s);
            // The poll at i = 0 carries the jump from 65535. Those at i = 1 to 15 are the fifteen
            // still ones, so the mark appears at i = 15 and not a poll sooner.
            QCOMPARE(f.device.axisCentred(5), i >= 15);
        }
        // Y has been still for just as long, but at -1: being still isn't enough, the axis must
        // also rest near the centre.
        QVERIFY(!f.device.axisCentred(4));
        // A jump resets the count, so the mark holds until the axis is still again.
        s.z = 0;
        f.pollWith(s);
        QVERIFY(f.device.axisCentred(5));
        // After the jump to 0, fifteen still polls complete a new count, now at the far end, and
        // the mark is taken back.
        for (int i = 0; i < 15; ++i)
            f.pollWith(s);
        QVERIFY(!f.device.axisCentred(5));
        // One signal per poll, whether or not a value changed: 1 + 16 + 1 + 15 = 33.
        QCOMPARE(changed.size(), 33);
    }

    void unplug_reportsDisconnectOnce()
    {
        Fixture f;
        QVERIFY(f.open());
        QSignalSpy lost(&f.device, &InputDevice::deviceDisconnected);
        // A poll with the device still plugged in, so the loss counted below can only come from
        // the unplugging.
        f.device.poll();
        QVERIFY(f.device.isConnected());
        f.backend.unplug(f.id);
        f.device.poll();
        QCOMPARE(lost.size(), 1);
        QVERIFY(!f.device.isConnected());
    }

    void lostInput_reacquiresOrGivesUp_data()
    {
        QTest::addColumn<int>("lostAcquires");
        QTest::addColumn<bool>("connected");
        QTest::newRow("comes back after two tries") << 2 << true;
        QTest::newRow("input lost forever does not hang") << -1 << false;
    }
    void lostInput_reacquiresOrGivesUp()
    {
        QFETCH(int, lostAcquires);
        QFETCH(bool, connected);
        Fixture f;
        QVERIFY(f.open());
        QSignalSpy lost(&f.device, &InputDevice::deviceDisconnected);
        // One lost poll sends the device into its attempts to acquire again; how many of those
        // fail then decides between recovery and disconnect.
        f.backend.failCall(Call::Poll, rigvane::InputResults::InputLost, 1);
        f.backend.failCall(Call::Acquire, rigvane::InputResults::InputLost, lostAcquires);
        // Drops what open() logged, so the Acquire calls counted below are those of this one poll.
        f.backend.clearLog();
        f.device.poll();
        // Two failed tries and a good one make three Acquire calls. When every try fails, poll()
        // has to give up after a limited number, or it would never return to its caller.
        QCOMPARE(f.device.isConnected(), connected);
        QCOMPARE(lost.size(), connected ? 0 : 1);
        if (connected)
            QCOMPARE(f.backend.log(Call::Acquire).size(), 3);
        else
            QVERIFY(f.backend.log(Call::Acquire).size() < 20);
    }

    void stateReadFailure_disconnects()
    {
        Fixture f;
        QVERIFY(f.open());
        QSignalSpy lost(&f.device, &InputDevice::deviceDisconnected);
        // Here polling works and only reading the state fails. A single plain failure disconnects,
        // with no attempt at getting the device back.
        f.backend.failCall(Call::GetDeviceState, rigvane::InputResults::Fail, 1);
        f.device.poll();
        QCOMPARE(lost.size(), 1);
        QVERIFY(!f.device.isConnected());
        // The next poll that reads works again marks it valid (callers only poll connected ones).
        f.device.poll();
        QVERIFY(f.device.isConnected());
    }

    void presets_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QVector<int>>("map");
        QTest::addColumn<bool>("pedalsInverted");
        QTest::addColumn<bool>("combined");
        // The position in the list is the control and the number its axis. Steering comes first
        // and the clutch last; -1 means the control has no axis.
        const QVector<int> straight{0, 1, 2, 3};
        const QVector<int> logitech{0, 5, 3, 4};
        // Both middle entries name axis 4, because throttle and brake share it.
        const QVector<int> ps3{0, 4, 4, -1};
        const QVector<int> thrustmaster{0, 4, 3, 6};
        QTest::newRow("MOZA") << "MOZA R9 Base" << "MOZA / Fanatec" << straight << false << false;
        QTest::newRow("FANATEC upper case") << "FANATEC CSL DD" << "MOZA / Fanatec" << straight << false << false;
        QTest::newRow("G29") << "Logitech G29 Driving Force Racing Wheel" << "Logitech" << logitech << true << false;
        // This name also contains the text of a plain G29, so the PS3 case has to be looked for
        // before the general Logitech one.
        QTest::newRow("G29 PS3") << "G29 Driving Force Racing Wheel PS3" << "Logitech (PS3/PS4)" << ps3 << false << true;
        QTest::newRow("DFGT") << "DFGT" << "Logitech" << logitech << true << false;
        QTest::newRow("T300RS") << "T300RS Racing Wheel" << "Thrustmaster" << thrustmaster << true << false;
        QTest::newRow("T-GT") << "T-GT II" << "Thrustmaster" << thrustmaster << true << false;
        QTest::newRow("TX with blank") << "TX Racing Wheel" << "Thrustmaster" << thrustmaster << true << false;
        // Generic uses the same map and inversion as Logitech, so here the preset name is what
        // shows that no maker was matched.
        QTest::newRow("TX without blank") << "TXRacing" << "Generic" << logitech << true << false;
        QTest::newRow("MOZA group wins over Logitech") << "Fanatec for Logitech" << "MOZA / Fanatec" << straight << false << false;
        QTest::newRow("empty") << "" << "Generic" << logitech << true << false;
    }
    void presets()
    {
        QFETCH(QString, product);
        QFETCH(QString, preset);
        QFETCH(QVector<int>, map);
        QFETCH(bool, pedalsInverted);
        QFETCH(bool, combined);
        const AxisMapping m = InputDevice::presetForProductName(product);
        QCOMPARE(m.presetName, preset);
        QCOMPARE(QVector<int>(m.map.begin(), m.map.end()), map);
        QCOMPARE(m.inverted[0], false);
        // Entry 0, the steering, is inverted by none of these presets; the three pedals are
        // inverted together or not at all.
        QCOMPARE(m.inverted[1], pedalsInverted);
        QCOMPARE(m.inverted[2], pedalsInverted);
        QCOMPARE(m.inverted[3], pedalsInverted);
        QCOMPARE(m.combinedPedals, combined);
        QCOMPARE(m.combinedPedalsCenter, 0.0f);

        // open applies the preset of the device's product name.
        Fixture f(product);
        QVERIFY(f.open());
        QCOMPARE(f.device.axisMapping(), m);
    }

    void combinedPedals_data()
    {
        QTest::addColumn<float>("centre");
        QTest::addColumn<bool>("inverted");
        QTest::addColumn<int>("raw");
        QTest::addColumn<float>("throttle");
        QTest::addColumn<float>("brake");
        // The shared axis is split at the centre and each side is stretched to the full -1 to 1 of
        // its own pedal, while the other pedal reads -1. With centre 0 and the axis at -1, the
        // brake is 1 / 1 * 2 - 1 = 1.
        QTest::newRow("at centre both released") << 0.0f << false << 32767 << -1.0f << -1.0f;
        QTest::newRow("up is throttle") << 0.0f << false << 65535 << 1.0f << -1.0f;
        QTest::newRow("down is brake") << 0.0f << false << 0 << -1.0f << 1.0f;
        QTest::newRow("inverted swaps sides") << 0.0f << true << 65535 << -1.0f << 1.0f;
        QTest::newRow("inverted down is throttle") << 0.0f << true << 0 << 1.0f << -1.0f;
        // 0.99 counts as 0.95: the brake half is 1.95 wide, so mid-scale reads 0.95/1.95*2-1.
        QTest::newRow("centre clamped to 0.95") << 0.99f << false << 32767 << -1.0f << float(0.95 / 1.95 * 2 - 1);
        // The throttle side is then only 0.05 wide, but full travel still has to give 1.
        QTest::newRow("centre clamped, full throttle") << 0.99f << false << 65535 << 1.0f << -1.0f;
    }
    void combinedPedals()
    {
        QFETCH(float, centre);
        QFETCH(bool, inverted);
        QFETCH(int, raw);
        QFETCH(float, throttle);
        QFETCH(float, brake);
        Fixture f;
        QVERIFY(f.open());
        AxisMapping m;
        m.map = {{0, 4, 4, -1}};
        // Only entry 1 is flipped, and in combined mode that alone swaps the sides; entry 2 stays
        // false in every row.
        m.inverted = {{false, inverted, false, false}};
        m.combinedPedals = true;
        m.combinedPedalsCenter = centre;
        // Set after open(), which applies the preset of the product name and would replace this
        // mapping.
        f.device.setAxisMapping(m);
        QVERIFY(f.device.axisMoved(4)); // the shared axis is exempt from the gate
        RawJoystickState s;
        s.y = raw;
        f.pollWith(s);
        QVERIFY2(std::fabs(f.device.throttle() - throttle) < 1e-4f, qPrintable(QString::number(f.device.throttle())));
        QVERIFY2(std::fabs(f.device.brake() - brake) < 1e-4f, qPrintable(QString::number(f.device.brake())));
        QCOMPARE(f.device.mappedAxis(3), 0.0f); // clutch: no axis
    }

    void combinedPedalsCheck_switchesOffAMisappliedPreset()
    {
        // This test brings about a warning on purpose, so it is collected here to compare its text
        // and how often it comes.
        cadreltest::WarningCapture warnings;
        Fixture f(QStringLiteral("Logitech G29 Driving Force Racing Wheel PS3"));
        QVERIFY(f.open());
        QVERIFY(f.device.axisMapping().combinedPedals);
        RawJoystickState s;
        s.y = 0; // axis 4 rests at -1, far from the declared centre 0
        // The check decides at the thirtieth poll: 29 leave the preset on, and the single poll
        // further down switches it off.
        for (int i = 0; i < 29; ++i)
            f.pollWith(s);
        QVERIFY(f.device.axisMapping().combinedPedals);
        // Taken as a shared axis, a resting -1 lies at the far end of the brake side, so an
        // untouched pedal reads as full brake.
        QCOMPARE(f.device.throttle(), -1.0f);
        QCOMPARE(f.device.brake(), 1.0f);
        f.pollWith(s);
        QVERIFY(!f.device.axisMapping().combinedPedals);
        QCOMPARE(warnings.lines(),
                 QStringList{QStringLiteral("InputDevice: combinedPedals disabled \u2014 axis 4 rests at -1 but preset "
                                            "declares center 0 (preset likely misapplied)")});
        // Throttle and brake now read axis 4 directly.
        QCOMPARE(f.device.throttle(), -1.0f);
        // Read directly, the same -1 means released, so the brake that nobody pressed is gone.
        QCOMPARE(f.device.brake(), -1.0f);
        // Long enough for another thirty polls to pass, which must neither run the check again nor
        // repeat the warning.
        for (int i = 0; i < 40; ++i)
            f.pollWith(s);
        QCOMPARE(warnings.lines().size(), 1);
    }

    void combinedPedalsCheck_keepsAPresetThatRestsAtItsCentre()
    {
        cadreltest::WarningCapture warnings;
        Fixture f(QStringLiteral("G29 PS3"));
        QVERIFY(f.open());
        // Goes past the thirtieth poll with the shared axis at 0, its declared centre. Being
        // exempt from the movement gate matters here: held at -1, the axis would look like a
        // misapplied preset.
        for (int i = 0; i < 40; ++i)
            f.pollWith(cadreltest::stateWithAxes(32767));
        QVERIFY(f.device.axisMapping().combinedPedals);
        QVERIFY(warnings.lines().isEmpty());
    }
};

CADREL_TEST_GUILESS_MAIN(TestInputDevice)
#include "tst_inputdevice.moc"
