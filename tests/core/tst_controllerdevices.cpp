/*
 * Exercises a controller's device handling against a scripted input backend and transmitter:
 * connecting by list index, saving identities to the profile, reconnecting from them, and reacting
 * to unplugged or deliberately closed devices. Each test builds a fresh rig whose wheel, pedals
 * and shifter sit at indices 0, 1 and 2, so the first device a test adds gets index 3. Tests
 * usually prepare the profile or backend state first, then connect, let the readings settle, and
 * compare signals, running state and stored data. Where persistence matters, a second profile
 * manager reads the same folder.
 */
#include "controllerrig.h"
#include "scriptedwheel.h"
#include "core/deviceidentitymatcher.h"
#include "profiles/deviceconnections.h"
#include "profiles/helicopterconfig.h"
#include "profiles/profilemanager.h"
#include "profiles/shiftermapping.h"
#include "testmain.h"

#include <QSignalSpy>

#include <functional>

using cadreltest::ControllerRig;
using rigvane::AxisMapping;
using rigvane::DeviceConnections;
using rigvane::DeviceIdentity;
using rigvane::DeviceIdentityMatcher;
using rigvane::InputDevice;
using rigvane::RigvaneController;
using rigvane::ScriptedInputBackend;
using rigvane::ShifterMapping;

namespace {

// Takes the first argument of each recorded emission, in order. Comparing the result with a
// one-element list checks the wording and also that exactly one message was sent. It suits only
// signals with at least one argument, since at(0) needs one.
QStringList texts(const QSignalSpy &spy)
{
    QStringList out;
    for (const QList<QVariant> &args : spy)
        out << args.at(0).toString();
    return out;
}

AxisMapping customMapping()
{
    AxisMapping m;
    // These values have to differ from the preset of the rig's wheel, otherwise a restored mapping
    // and a fallback to the preset would look the same.
    m.map = {{4, 5, 6, 7}};
    m.inverted = {{true, false, true, false}};
    m.presetName = QStringLiteral("Mine");
    return m;
}

// A saved identity with every field a profile may hold, the custom mapping among them.
DeviceIdentity savedIdentity(const QString &product)
{
    DeviceIdentity d;
    d.productName = product;
    d.instanceGuid = QStringLiteral("{00000000-1111-2222-3333-444444444444}");
    d.devicePath = QStringLiteral("/dev/input/event3");
    d.uniqId = QStringLiteral("0123");
    d.vendorId = 0x346e;
    d.productId = 0x0004;
    d.axisMapping = customMapping();
    d.hasCustomAxisMapping = true;
    // Button 0 in the last slot is a real assignment; an unmapped gear is written as -1, as the
    // stick test below does.
    d.shifterMapping.buttonIndex = {{8, 9, 10, 11, 12, 13, 14, 15, 0}};
    d.hasCustomShifterMapping = true;
    return d;
}

// The profile as a fresh manager reads it from the profiles folder.
DeviceConnections savedOnDisk(RigvaneController *controller)
{
    // The reader starts without the controller's in-memory state, so a change that was never
    // written shows up as a difference. There is no wait here: the write must be finished by the
    // time the connecting call returns.
    rigvane::ProfileManager reader(controller->profileManager()->profilesFolder(), nullptr);
    return reader.deviceConnections();
}

} // namespace

// The connect methods in the failure table share this signature, so one test body can call each of
// them through a pointer. The metatype declaration lets the pointer travel as a test data column.
typedef bool (RigvaneController::*ConnectSlot)(int);
Q_DECLARE_METATYPE(ConnectSlot)

// Opening and closing the game controllers, remembering them in the profile, finding them again
// and what an unplug does.
class TestControllerDevices : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before each test function and again for each data row, so every row
    // runs under the warning check.
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void connectWheelBase_restoresACustomMappingOnlyForTheSameProduct_data()
    {
        QTest::addColumn<QString>("savedProduct");
        QTest::addColumn<bool>("restored");
        QTest::newRow("same product") << "Moza R9 Base" << true;
        // The product name is compared exactly, so a difference in letter case alone is enough to
        // lose the custom mapping.
        QTest::newRow("same product in other letter case") << "MOZA R9 BASE" << false;
        QTest::newRow("another product") << "Fanatec CSL DD" << false;
    }

    void connectWheelBase_restoresACustomMappingOnlyForTheSameProduct()
    {
        QFETCH(QString, savedProduct);
        QFETCH(bool, restored);
        ControllerRig rig;
        // The saved identity must be in the profile before the connect call, which looks there for
        // a mapping to restore and then overwrites the entry.
        rig.controller->profileManager()->setWheelBaseDevice(savedIdentity(savedProduct));
        QSignalSpy connected(rig.controller.get(), &RigvaneController::wheelBaseConnectedChanged);

        QVERIFY(rig.controller->connectWheelBase(0));
        QVERIFY(!connected.isEmpty());
        QCOMPARE(connected.last().at(0).toBool(), true);
        // For the matching row the user's mapping is expected; the other two rows fall back to the
        // preset chosen by the connected wheel's product name.
        const AxisMapping expected =
            restored ? customMapping() : InputDevice::presetForProductName(QStringLiteral("Moza R9 Base"));
        QCOMPARE(rig.controller->wheelBaseDevice()->axisMapping(), expected);

        // The whole identity is replaced: path, unique id and USB ids are dropped.
        DeviceIdentity identity;
        identity.productName = QStringLiteral("Moza R9 Base");
        identity.instanceGuid = DeviceIdentityMatcher::guidText(rig.guid(ControllerRig::Wheel));
        identity.axisMapping = expected;
        identity.hasCustomAxisMapping = restored;
        QCOMPARE(rig.controller->profileManager()->deviceConnections().wheelBase, identity);
        // The file keeps a mapping only when it is the user's own.
        if (!restored)
            identity.axisMapping = AxisMapping();
        QCOMPARE(savedOnDisk(rig.controller.get()).wheelBase, identity);
        // The name shown to the user is not the product name: the identity above keeps "Moza R9
        // Base" for the same device.
        QCOMPARE(rig.controller->wheelBaseDeviceName(), QStringLiteral("Rig Wheel"));
    }

    void connectWheelBase_autoStartJudgesTheRestoredMapping()
    {
        ControllerRig rig;
        RigvaneController *c = rig.controller.get();
        // A wheel whose preset reads throttle and brake from one combined axis (at rest), while
        // the user's own mapping for it reads the throttle from Rx, pressed half way.
        ScriptedInputBackend::Device wheel;
        wheel.instanceName = QStringLiteral("Console Wheel");
        wheel.productName = QStringLiteral("Logitech G29 PS3");
        wheel.instanceGuid = QUuid::createUuid();
        wheel.axes = 8;
        wheel.buttons = 16;
        rig.backend.addDevice(wheel);
        rigvane::RawJoystickState state;
        // Steering and the combined pedal axis are centred, which on a combined axis means neither
        // pedal is pressed. The separate pedal axes below are set apart from that: Rx half
        // pressed, Ry and Rz fully released.
        state.x = state.y = ControllerRig::raw(0.0f);
        state.rx = ControllerRig::raw(0.5f);
        state.ry = state.rz = ControllerRig::raw(-1.0f);
        rig.backend.setState(wheel.instanceGuid, state);
        // Guards the premise of the test. If this preset stopped combining the pedals, the checks
        // below would pass without showing which mapping was judged.
        QVERIFY(InputDevice::presetForProductName(wheel.productName).combinedPedals);
        DeviceIdentity saved;
        saved.productName = wheel.productName;
        saved.hasCustomAxisMapping = true;   // the default mapping: separate pedal axes
        c->profileManager()->setWheelBaseDevice(saved);

        QVERIFY(rig.connectTransmitter());
        // Switched on before the wheel is connected, since connecting the wheel base is what
        // triggers the start; enabling the option starts nothing by itself.
        c->setAutoStartEnabled(true);
        QVERIFY(!c->isRunning());
        // Index 3 is the wheel added above, behind the rig's own three devices.
        QVERIFY(c->connectWheelBase(3));
        // The restored mapping must be in place before readiness is judged. Under the preset, the
        // resting combined axis would count as released pedals and transmission could begin while
        // the user's throttle axis is half pressed.
        QCOMPARE(c->wheelBaseDevice()->axisMapping(), AxisMapping());
        // Without pedals and without combined pedals the car is not ready: no start.
        QVERIFY(!c->isRunning());
        // Checks the transmitter's side as well: a START line sent by mistake would show here even
        // if the controller did not report itself as running.
        QVERIFY(rig.transmitter.linesReceived().count("START") == 0);

        // With released pedals it is ready: connecting the wheel base starts by itself.
        QVERIFY(c->connectPedals(1));
        rig.settle();
        // Connecting pedals makes the car ready but does not start it. Only the following connect
        // of the wheel base, which is already open, triggers the automatic start.
        QVERIFY(!c->isRunning());
        QVERIFY(c->connectWheelBase(3));
        QVERIFY(c->isRunning());
    }

    void connectPedals_restoresTheirMapping()
    {
        ControllerRig rig;
        rig.controller->profileManager()->setPedalsDevice(savedIdentity(QStringLiteral("Moza SRP Pedals")));
        QVERIFY(rig.controller->connectPedals(1));
        QCOMPARE(rig.controller->pedalsDevice()->axisMapping(), customMapping());
        const DeviceIdentity stored = savedOnDisk(rig.controller.get()).pedals;
        // The saved GUID differs from that of the attached pedals, yet the mapping came back, so
        // the product name decides. The new GUID then replaces the old one in the profile.
        QCOMPARE(stored.instanceGuid, DeviceIdentityMatcher::guidText(rig.guid(ControllerRig::Pedals)));
        QVERIFY(stored.hasCustomAxisMapping);
        QCOMPARE(stored.axisMapping, customMapping());
        // The saved path does not survive the reconnect: as with the wheel base, only the mapping
        // is carried over into the new identity.
        QVERIFY(stored.devicePath.isEmpty());
    }

    void connectShifter_restoresTheGearsOnlyForTheSameProduct_data()
    {
        QTest::addColumn<QString>("savedProduct");
        QTest::addColumn<bool>("restored");
        QTest::newRow("same product") << "Moza HGP Shifter" << true;
        QTest::newRow("same product in other letter case") << "moza hgp shifter" << false;
    }

    void connectShifter_restoresTheGearsOnlyForTheSameProduct()
    {
        QFETCH(QString, savedProduct);
        QFETCH(bool, restored);
        ControllerRig rig;
        const DeviceIdentity saved = savedIdentity(savedProduct);
        rig.controller->profileManager()->setShifterDevice(saved);
        QVERIFY(rig.controller->connectShifter(2));
        // Without an exact product match the gears return to the default mapping, and that default
        // is also what the file is expected to hold.
        const ShifterMapping gears = restored ? saved.shifterMapping : ShifterMapping();
        QCOMPARE(rig.controller->shifterMapping(), gears);
        const DeviceIdentity stored = savedOnDisk(rig.controller.get()).shifter;
        QCOMPARE(stored.shifterMapping, gears);
        QCOMPARE(stored.hasCustomShifterMapping, restored);
        // The shifter's axis mapping is not remembered.
        QCOMPARE(stored.axisMapping, AxisMapping());
        QVERIFY(!stored.hasCustomAxisMapping);
    }

    void connectFailures_reportAndLeaveTheProfileAlone_data()
    {
        QTest::addColumn<ConnectSlot>("connectSlot");
        QTest::addColumn<bool>("noInputSystem");   // else: an index nothing sits at
        QTest::addColumn<QString>("message");
        // The parameter types match the column types, which Qt Test requires of each value
        // streamed into a row. The text is converted to QString here for the same reason.
        const auto add = [](const char *row, ConnectSlot slot, bool noSystem, const char *text) {
            QTest::newRow(row) << slot << noSystem << QString::fromLatin1(text);
        };
        add("wheel base, bad index", &RigvaneController::connectWheelBase, false,
            "Failed to open wheel base device");
        add("pedals, bad index", &RigvaneController::connectPedals, false,
            "Failed to open pedals device");
        add("shifter, bad index", &RigvaneController::connectShifter, false,
            "Failed to open shifter device");
        add("joystick, bad index", &RigvaneController::connectHeliJoystick, false,
            "Failed to open joystick device");
        add("throttle, bad index", &RigvaneController::connectHeliThrottle, false,
            "Failed to open throttle device");
        add("helicopter pedals, bad index", &RigvaneController::connectHeliPedals, false,
            "Failed to open pedals device");
        add("wheel base, no input system", &RigvaneController::connectWheelBase, true,
            "Failed to initialize input system for wheel base");
        add("shifter, no input system", &RigvaneController::connectShifter, true,
            "Failed to initialize input system for shifter");
        add("joystick, no input system", &RigvaneController::connectHeliJoystick, true,
            "Failed to initialize input system for joystick");
        add("helicopter pedals, no input system", &RigvaneController::connectHeliPedals, true,
            "Failed to initialize input system for pedals");
    }

    void connectFailures_reportAndLeaveTheProfileAlone()
    {
        QFETCH(ConnectSlot, connectSlot);
        QFETCH(bool, noInputSystem);
        QFETCH(QString, message);
        ControllerRig rig;
        // Gives the profile an entry that a failed connect could wrongly clear or overwrite. With
        // an empty profile the comparison at the end would prove much less.
        rig.controller->profileManager()->setWheelBaseDevice(savedIdentity(QStringLiteral("Old")));
        const DeviceConnections before = rig.controller->profileManager()->deviceConnections();
        const auto heliBefore = rig.controller->profileManager()->helicopterConfig();
        // Applied after the rig is built, so that only the input system creation requested by the
        // connect call fails.
        if (noInputSystem)
            rig.backend.failCall(ScriptedInputBackend::Call::CreateSystem, rigvane::InputResults::Fail);
        QSignalSpy errors(rig.controller.get(), &RigvaneController::errorOccurred);
        // With a failing input system, index 0 is used, where a device does exist, so the index
        // cannot be the cause of the error. The other rows use 99, far beyond the rig's three
        // devices. Calling through a member pointer needs the plain pointer from get().
        QVERIFY(!(rig.controller.get()->*connectSlot)(noInputSystem ? 0 : 99));
        // One message and no more: a failed connect must not report the same problem twice.
        QCOMPARE(texts(errors), QStringList{message});
        QCOMPARE(rig.controller->profileManager()->deviceConnections(), before);
        QVERIFY(rig.controller->profileManager()->helicopterConfig() == heliBefore);
    }

    void connectHeliDevices_storeWholeIdentitiesInTheHelicopterConfig()
    {
        ControllerRig rig;
        // Only a helicopter profile writes its helicopter configuration to its file.
        rig.controller->profileManager()->ensureProfileForVehicle(QStringLiteral("rc_helicopter"),
                                                                  QStringLiteral("Heli"));
        // The configuration is fetched as a copy, so the edited joystick entry takes effect only
        // when the whole object is set again.
        rigvane::HelicopterConfig config = rig.controller->profileManager()->helicopterConfig();
        config.joystickDevice = savedIdentity(QStringLiteral("Rig Stick"));
        rig.controller->profileManager()->setHelicopterConfig(config);
        QSignalSpy joystick(rig.controller.get(), &RigvaneController::heliJoystickConnectedChanged);
        // The index alone chooses the device, whatever its kind. The rig's wheel, pedals and
        // shifter therefore serve as joystick, throttle and helicopter pedals, which is why the
        // throttle's name below is "Rig Pedals".
        QVERIFY(rig.controller->connectHeliJoystick(0));
        QVERIFY(rig.controller->connectHeliThrottle(1));
        QVERIFY(rig.controller->connectHeliPedals(2));
        QVERIFY(!joystick.isEmpty());
        QCOMPARE(joystick.last().at(0).toBool(), true);
        QVERIFY(rig.controller->isHeliJoystickConnected());
        QCOMPARE(rig.controller->heliThrottleDeviceName(), QStringLiteral("Rig Pedals"));

        rigvane::ProfileManager reader(rig.controller->profileManager()->profilesFolder(), nullptr);
        const rigvane::HelicopterConfig stored = reader.helicopterConfig();
        // Builds the expected identity from product name and GUID alone, so any other field left
        // over from the saved joystick would make the comparison fail.
        const auto identity = [&](ControllerRig::Device d, const char *product) {
            return DeviceIdentityMatcher::identityOf(QString::fromLatin1(product), rig.guid(d));
        };
        // Default mappings, custom flags cleared, nothing restored.
        QCOMPARE(stored.joystickDevice, identity(ControllerRig::Wheel, "Moza R9 Base"));
        QCOMPARE(stored.throttleDevice, identity(ControllerRig::Pedals, "Moza SRP Pedals"));
        QCOMPARE(stored.pedalsDevice, identity(ControllerRig::Shifter, "Moza HGP Shifter"));
        // Helicopter devices are kept apart from the car's: opening the rig's wheel as a joystick
        // must not enter it as the saved wheel base.
        QCOMPARE(rig.controller->profileManager()->deviceConnections().wheelBase, DeviceIdentity());
    }

    void reconnectSavedDevices_reopensWhatIsSavedAndMissing()
    {
        ControllerRig rig;
        QVERIFY(rig.connectTransmitter());
        RigvaneController *c = rig.controller.get();
        QVERIFY(c->connectWheelBase(0));
        QVERIFY(c->connectPedals(1));
        QVERIFY(c->connectShifter(2));
        // A deliberate disconnect closes the device but keeps its profile entry. The reconnect
        // below depends on that, for it has nothing else to go by.
        c->disconnectWheelBase();
        c->disconnectPedals();
        c->disconnectShifter();
        c->disconnectTransmitter();
        QVERIFY(!c->isWheelBaseConnected() && !c->isPedalsConnected() && !c->isShifterConnected());
        QVERIFY(!c->isSerialConnected());
        QVERIFY(c->wheelBaseDeviceName().isEmpty());

        QSignalSpy errors(c, &RigvaneController::errorOccurred);
        c->reconnectSavedDevices();
        // The transmitter is reopened along with the input devices, although it was closed by its
        // own call.
        QVERIFY(c->isSerialConnected());
        QVERIFY(c->isWheelBaseConnected() && c->isPedalsConnected() && c->isShifterConnected());
        QCOMPARE(c->shifterDeviceName(), QStringLiteral("Rig Shifter"));

        // Everything connected: nothing is opened again.
        QSignalSpy wheel(c, &RigvaneController::wheelBaseConnectedChanged);
        QSignalSpy port(c, &RigvaneController::serialConnectedChanged);
        c->reconnectSavedDevices();
        // Closing and reopening a device would emit the changed signal, so an empty spy shows that
        // the open wheel was left alone; the port spy shows the same for the transmitter.
        QVERIFY(wheel.isEmpty());
        QVERIFY(port.isEmpty());
        QVERIFY(errors.isEmpty());
    }

    void reconnectSavedDevices_quietForADeviceNoLongerAttached()
    {
        ControllerRig rig;
        RigvaneController *c = rig.controller.get();
        QVERIFY(c->connectWheelBase(0));
        QVERIFY(c->connectPedals(1));
        c->disconnectWheelBase();
        c->disconnectPedals();
        // Removed only after being disconnected, so no unplug is reported; the pedals are first
        // missed when the reconnect looks for them.
        rig.unplug(ControllerRig::Pedals);
        QSignalSpy errors(c, &RigvaneController::errorOccurred);
        c->reconnectSavedDevices();
        // One missing device must not keep the others from being reopened, and it raises no error
        // either.
        QVERIFY(c->isWheelBaseConnected());
        QVERIFY(!c->isPedalsConnected());
        QVERIFY(errors.isEmpty());
        // The saved pedals stay in the profile for their next return.
        QCOMPARE(c->profileManager()->deviceConnections().pedals.productName,
                 QStringLiteral("Moza SRP Pedals"));
    }

    void reconnectWheelBase_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("attached");
        QTest::addColumn<bool>("result");
        QTest::newRow("saved and attached") << true << true << true;
        QTest::newRow("saved, no longer attached") << true << false << false;
        QTest::newRow("nothing saved") << false << true << false;
    }

    void reconnectWheelBase()
    {
        QFETCH(bool, saved);
        QFETCH(bool, attached);
        QFETCH(bool, result);
        ControllerRig rig;
        RigvaneController *c = rig.controller.get();
        QVERIFY(rig.connectTransmitter());
        // Both branches leave the wheel open. The rig's own connect is used for the "nothing
        // saved" row because it puts no wheel in the profile, whereas the controller's connect
        // call does.
        QVERIFY(saved ? c->connectWheelBase(0) : rig.connect(ControllerRig::Wheel));
        QVERIFY(c->connectPedals(1));
        rig.settle();
        rig.start();
        rig.tick();
        if (!attached) {
            // Gone from the list without a poll noticing: the recovery finds nothing.
            rig.unplug(ControllerRig::Wheel);
        }
        // The result is true only when a saved wheel is found and opened again. The three rows
        // cover success, a saved wheel that has vanished, and an empty profile.
        QCOMPARE(c->reconnectWheelBase(), result);
        // With nothing saved nothing at all happens.
        QCOMPARE(c->isRunning(), !saved);
        // In the "nothing saved" row the wheel was never closed and remains connected. In the
        // unplugged row the recovery leaves it disconnected.
        QCOMPARE(c->isWheelBaseConnected(), attached);
    }

    void findDeviceIndexByIdentity_prefersTheSavedOfTwoIdenticalWheels()
    {
        ControllerRig rig;
        ScriptedInputBackend::Device twin;
        twin.instanceName = QStringLiteral("Twin Wheel");
        twin.productName = QStringLiteral("Moza R9 Base");
        twin.instanceGuid = QUuid::createUuid();
        twin.axes = 8;
        twin.buttons = 16;
        rig.backend.addDevice(twin);
        DeviceIdentity identity;
        identity.productName = QStringLiteral("Moza R9 Base");
        identity.instanceGuid = DeviceIdentityMatcher::guidText(twin.instanceGuid);
        // Both wheels share a product name, so the GUID has to settle it: the twin at index 3 wins
        // over the rig's wheel at index 0.
        QCOMPARE(rig.controller->findDeviceIndexByIdentity(identity), 3);
        identity.instanceGuid.clear();
        // With no GUID to go by, the product name decides and the first match in the list is
        // returned.
        QCOMPARE(rig.controller->findDeviceIndexByIdentity(identity), 0);
        QCOMPARE(rig.controller->availableInputDevices().size(), 4);
    }

    void unplugged_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("keepsRunning");
        QTest::addColumn<QString>("message");
        QTest::newRow("wheel base while running")
            << int(ControllerRig::Wheel) << true << false << "Wheel base disconnected";
        // The wording depends on whether transmission was actually stopped: the longer message
        // belongs to the running case, the short one to the stopped case.
        QTest::newRow("pedals while running")
            << int(ControllerRig::Pedals) << true << false
            << "Pedals disconnected. Transmission stopped for safety.";
        QTest::newRow("pedals while stopped")
            << int(ControllerRig::Pedals) << false << false << "Pedals disconnected";
        // The shifter is the one device here whose loss does not end transmission, since the car
        // can still be steered and braked without it.
        QTest::newRow("shifter while running")
            << int(ControllerRig::Shifter) << true << true << "Shifter disconnected";
    }

    void unplugged()
    {
        QFETCH(int, device);
        QFETCH(bool, running);
        QFETCH(bool, keepsRunning);
        QFETCH(QString, message);
        ControllerRig rig;
        QVERIFY(rig.connectTransmitter());
        QVERIFY(rig.controller->connectWheelBase(0));
        QVERIFY(rig.controller->connectPedals(1));
        QVERIFY(rig.controller->connectShifter(2));
        rig.settle();
        if (running) {
            rig.start();
            rig.tick();
            QVERIFY(rig.controller->isRunning());
        }
        QSignalSpy errors(rig.controller.get(), &RigvaneController::errorOccurred);
        rig.unplug(ControllerRig::Device(device));
        // While running, a tick is enough to notice the loss. When stopped, the devices are polled
        // directly instead.
        if (running)
            rig.tick();
        else
            rig.controller->pollInputDevices();
        QCOMPARE(texts(errors), QStringList{message});
        QCOMPARE(rig.controller->isRunning(), keepsRunning);
        if (keepsRunning) {
            // Running must mean more than a flag: two further ticks have to write exactly two more
            // frames. The gear must read 0, neutral, rather than keep a value from the missing
            // shifter.
            const qsizetype frames = rig.framesWritten;
            rig.tick(2);
            QCOMPARE(rig.framesWritten, frames + 2);
            QCOMPARE(rig.controller->gear(), 0);
        }
    }

    void shifterStick_neutralUntilItReportsAPosition()
    {
        ControllerRig rig;
        // A stick with no gear buttons mapped, fresh from the box: it has reported nothing yet.
        const rigvane::ScriptedInputBackend::Device stick =
            cadreltest::scriptedDevice(QStringLiteral("H-Pattern Stick"), 50, false);
        rig.backend.addDevice(stick);
        rigvane::ShifterMapping stickOnly;
        // With -1 in each slot no button can select a gear, so the gears seen below can come only
        // from the stick's position.
        stickOnly.buttonIndex.fill(-1);
        rig.controller->setShifterMapping(stickOnly);
        // Resting in its neutral gate, so it never passes the first-movement gate.
        rigvane::RawJoystickState state;
        state.y = ControllerRig::raw(0.0f);
        rig.backend.setState(stick.instanceGuid, state);
        QVERIFY(rig.controller->connectShifter(3));
        rig.settle();
        // A centred stick must read as neutral even before it has moved. Treating the lack of a
        // first movement as some other position would put the car in gear on connecting.
        QCOMPARE(rig.controller->gear(), 0);

        state.y = ControllerRig::raw(-0.9f);
        rig.backend.setState(stick.instanceGuid, state);
        rig.settle();
        // Pushing Y to -0.9 with X untouched selects first gear; centring Y again, below, must
        // return to neutral instead of holding the last gear.
        QCOMPARE(rig.controller->gear(), 1);
        state.y = ControllerRig::raw(0.0f);
        rig.backend.setState(stick.instanceGuid, state);
        rig.settle();
        QCOMPARE(rig.controller->gear(), 0);
    }

    void pedalsUnplugged_inARunningHelicopter_onlySaysSo()
    {
        ControllerRig rig;
        RigvaneController *c = rig.controller.get();
        c->profileManager()->ensureProfileForVehicle(QStringLiteral("rc_helicopter"),
                                                     QStringLiteral("Heli"));
        QVERIFY(c->isHelicopterProfile());
        QVERIFY(rig.connectTransmitter());
        QVERIFY(c->connectHeliJoystick(0));
        // These are the car's pedals, opened with connectPedals() and not with
        // connectHeliPedals(). A running helicopter does not depend on them.
        QVERIFY(c->connectPedals(1));
        rig.settle();
        rig.start();
        QVERIFY(c->isRunning());
        QSignalSpy errors(c, &RigvaneController::errorOccurred);
        rig.unplug(ControllerRig::Pedals);
        c->pollInputDevices();
        // The same unplug stops a running car and gives the longer message. Here the short one is
        // expected, because transmission goes on.
        QCOMPARE(texts(errors), QStringList{QStringLiteral("Pedals disconnected")});
        QVERIFY(c->isRunning());
    }

    void disconnect_stopsTransmissionExceptForTheShifter_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("keepsRunning");
        QTest::newRow("shifter") << "shifter" << true;
        QTest::newRow("pedals") << "pedals" << false;
        QTest::newRow("wheel base") << "wheel" << false;
    }

    void disconnect_stopsTransmissionExceptForTheShifter()
    {
        QFETCH(QString, device);
        QFETCH(bool, keepsRunning);
        ControllerRig rig;
        RigvaneController *c = rig.controller.get();
        QVERIFY(rig.connectTransmitter());
        QVERIFY(c->connectWheelBase(0));
        QVERIFY(c->connectPedals(1));
        QVERIFY(c->connectShifter(2));
        rig.settle();
        rig.start();
        rig.tick();
        QSignalSpy errors(c, &RigvaneController::errorOccurred);
        if (device == QLatin1String("shifter"))
            c->disconnectShifter();
        else if (device == QLatin1String("pedals"))
            c->disconnectPedals();
        else
            c->disconnectWheelBase();
        QCOMPARE(c->isRunning(), keepsRunning);
        // Closing a device on request is no fault, so no error is reported even where transmission
        // stops, in contrast to the unplug cases above.
        QVERIFY(errors.isEmpty());
        // The stop has to reach the transmitter as a STOP line; a cleared running flag alone would
        // not show that.
        if (!keepsRunning)
            QVERIFY(rig.transmitter.waitForLine("STOP"));
    }

    void channelValue_setByThePhoneAppWithinTheRange_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("stored");   // -1: nothing changes
        // Values are clamped to 0 through 2047 rather than rejected: 5000 is stored as 2047 and
        // -10 as 0. Channels run from 0 to 15, so 16 and -1 fall just outside.
        QTest::newRow("above the range") << 15 << 5000 << 2047;
        QTest::newRow("below the range") << 3 << -10 << 0;
        QTest::newRow("in range") << 7 << 1500 << 1500;
        QTest::newRow("channel 16") << 16 << 100 << -1;
        QTest::newRow("channel -1") << -1 << 100 << -1;
    }

    void channelValue_setByThePhoneAppWithinTheRange()
    {
        QFETCH(int, channel);
        QFETCH(int, value);
        QFETCH(int, stored);
        ControllerRig rig;
        rig.controller->setChannelValue(channel, value);
        if (stored >= 0) {
            QCOMPARE(rig.controller->channelValue(channel), stored);
            return;
        }
        // Reading an invalid channel yields 1024, which is neither the 100 that was passed in nor
        // the 0 of an untouched channel. The loop then confirms that the write did not land in one
        // of the sixteen real channels.
        QCOMPARE(rig.controller->channelValue(channel), 1024);
        for (int i = 0; i < 16; ++i)
            QCOMPARE(rig.controller->channelValue(i), 0);
    }

    void readings_clutchAndForceFeedbackFollowTheConnectedDevices()
    {
        ControllerRig rig;
        RigvaneController *c = rig.controller.get();
        // With nothing connected, pedals read -1, fully released, and steering reads 0, centred. A
        // clutch or throttle of 0 would already mean a half-travelled pedal.
        QCOMPARE(c->clutch(), -1.0f);
        QCOMPARE(c->throttle(), -1.0f);
        QCOMPARE(c->steering(), 0.0f);
        QVERIFY(!c->wheelBaseHasForceFeedback());
        QVERIFY(c->wheelBaseDeviceName().isEmpty());

        // The wheel's clutch axis (Rz with the rig's preset) pressed half way, the pedals' released.
        QVERIFY(c->connectWheelBase(0));
        rigvane::RawJoystickState wheel;
        wheel.x = ControllerRig::raw(0.0f);
        wheel.rz = ControllerRig::raw(0.5f);
        rig.backend.setState(rig.guid(ControllerRig::Wheel), wheel);
        rig.settle();
        // Compared within 0.02 because the position passes through a raw axis value on its way to
        // the reading.
        QVERIFY(qAbs(c->clutch() - 0.5f) < 0.02f);
        QVERIFY(c->connectPedals(1));
        rig.settle();
        // Once pedals are connected they supply the clutch. The wheel's Rz axis is still at 0.5,
        // so a reading of -1 can only come from the released pedals.
        QCOMPARE(c->clutch(), -1.0f);
        QVERIFY(!c->wheelBaseHasForceFeedback());   // the rig's wheel has none
    }
};

CADREL_TEST_MAIN(TestControllerDevices)
#include "tst_controllerdevices.moc"
