/*
 * Checks the evdev input path on hand-built data, with no real device behind it. A capability set
 * goes through EvdevLayout::fromCapabilities, which picks axes, hats and buttons. The translator
 * takes that layout plus the same capabilities, collects events and shows them in state() once a
 * report arrives. The remaining tests call the backend's static helpers for GUIDs and kernel
 * effects, and enumerate a temporary directory. Translator state builds up between feeds, so tests
 * create their own translator and the order of feeds within a test matters.
 */
#include "core/evdevinputbackend.h"
#include "core/evdevlayout.h"
#include "core/evdevstatetranslator.h"
#include "core/inputbackend.h"
#include "core/inputdevice.h"
#include "testmain.h"

#include <QFile>
#include <QTemporaryDir>

#include <QRegularExpression>
#include <QTest>

#include <initializer_list>

using rigvane::EvdevCapabilities;
using rigvane::EvdevLayout;
using rigvane::EvdevStateTranslator;

namespace {

input_event ev(quint16 type, quint16 code, qint32 value)
{
    // Value-initialisation clears the timestamp as well, so two events with equal arguments are
    // identical.
    input_event e{};
    e.type = type;
    e.code = code;
    e.value = value;
    return e;
}

input_event syn() { return ev(EV_SYN, SYN_REPORT, 0); }

// Sets the event type bit, the axis bit and the axis range together, so a capability set stays
// consistent. The value becomes the axis position before the first event. The code indexes
// fixed-size tables directly, so it must be a valid ABS_ code.
void addAbs(EvdevCapabilities &caps, int code, qint32 minimum, qint32 maximum, qint32 value = 0)
{
    caps.events.set(EV_ABS);
    caps.abs.set(size_t(code));
    caps.absInfo[size_t(code)].minimum = minimum;
    caps.absInfo[size_t(code)].maximum = maximum;
    caps.absInfo[size_t(code)].value = value;
}

// The order of the list is lost, because the keys end up as bits in a set. Button numbers
// therefore come from the layout's own ordering and not from the order written in a test.
void addKeys(EvdevCapabilities &caps, std::initializer_list<int> codes)
{
    caps.events.set(EV_KEY);
    for (int code : codes)
        caps.keys.set(size_t(code));
}

// A wheel base as its driver reports it: a wide signed steering axis, three pedals on
// 0..1023, one hat, paddle and face buttons, and force feedback.
EvdevCapabilities wheelCapabilities()
{
    EvdevCapabilities caps;
    addAbs(caps, ABS_X, -32768, 32767);
    // This axis starts at its maximum while the others start at 0, so
    // initialValues_comeFromTheAbsInfo can tell a value read from absInfo from a plain zero.
    addAbs(caps, ABS_Y, 0, 1023, 1023);
    addAbs(caps, ABS_Z, 0, 1023);
    addAbs(caps, ABS_RZ, 0, 1023);
    addAbs(caps, ABS_HAT0X, -1, 1);
    addAbs(caps, ABS_HAT0Y, -1, 1);
    // With no other keys present these become buttons 0 to 3 in this order. The checks on
    // buttons[1] to buttons[3] further down depend on it.
    addKeys(caps, {BTN_TRIGGER, BTN_THUMB, BTN_BASE6, BTN_TRIGGER_HAPPY1});
    caps.events.set(EV_FF);
    caps.ff.set(FF_CONSTANT);
    caps.ff.set(FF_SPRING);
    caps.ff.set(FF_GAIN);
    caps.ff.set(FF_AUTOCENTER);
    return caps;
}

// A translator for the wheel above, built fresh in each test that needs one, so no axis or button
// position leaks from one data row to the next.
struct Wheel
{
    EvdevCapabilities caps = wheelCapabilities();
    // Reads caps twice, so caps must stay declared above it: members are initialised in
    // declaration order, and swapping them would read an unconstructed set.
    EvdevStateTranslator translator{EvdevLayout::fromCapabilities(caps), caps};

    // Passes the events on exactly as given and adds no report. A caller that wants to see the
    // result in state() must end the list with syn().
    void feed(std::initializer_list<input_event> events)
    {
        for (const input_event &e : events)
            translator.feed(e);
    }
};

} // namespace

class TestEvdevTranslation : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void layout_mapsAxesHatsAndButtons()
    {
        EvdevCapabilities caps;
        for (int code : {ABS_X, ABS_Y, ABS_Z, ABS_RX, ABS_RY, ABS_RZ})
            addAbs(caps, code, 0, 255);
        // Of the pedal-like axes the first two present become the sliders.
        addAbs(caps, ABS_RUDDER, 0, 255);
        // Third and second in line for two sliders: rudder takes Slider0 and gas takes Slider1
        // because their codes are lower, and the brake below is left without a field.
        addAbs(caps, ABS_GAS, 0, 255);
        addAbs(caps, ABS_BRAKE, 0, 255);
        // Hat 1 is present without hat 0, which shows that POV numbers count the hats found and do
        // not copy the evdev hat number.
        addAbs(caps, ABS_HAT1X, -1, 1);
        addAbs(caps, ABS_HAT1Y, -1, 1);
        // Listed out of button order on purpose of the check: a layout that simply walked the
        // codes upwards would put KEY_A first, whereas the expected order puts it last.
        addKeys(caps, {KEY_A, BTN_0, BTN_TRIGGER, BTN_SOUTH, BTN_TRIGGER_HAPPY3});
        const EvdevLayout layout = EvdevLayout::fromCapabilities(caps);

        QVERIFY(layout.joystick);
        QCOMPARE(layout.absForField[EvdevLayout::X], ABS_X);
        QCOMPARE(layout.absForField[EvdevLayout::Y], ABS_Y);
        QCOMPARE(layout.absForField[EvdevLayout::Z], ABS_Z);
        QCOMPARE(layout.absForField[EvdevLayout::Rx], ABS_RX);
        QCOMPARE(layout.absForField[EvdevLayout::Ry], ABS_RY);
        QCOMPARE(layout.absForField[EvdevLayout::Rz], ABS_RZ);
        QCOMPARE(layout.absForField[EvdevLayout::Slider0], ABS_RUDDER);
        QCOMPARE(layout.absForField[EvdevLayout::Slider1], ABS_GAS);
        // Six stick axes plus two sliders. The brake, which found no slider, and the two hat axes
        // are not counted.
        QCOMPARE(layout.axisCount, 8);
        // The first hat present is POV 0.
        QCOMPARE(layout.hatCount, 1);
        QCOMPARE(layout.hatXCode[0], ABS_HAT1X);
        // Joystick and gamepad buttons first, then other buttons, then keys.
        QCOMPARE(layout.buttonCount, 5);
        QCOMPARE(layout.keyForButton[0], BTN_TRIGGER);
        QCOMPARE(layout.keyForButton[1], BTN_SOUTH);
        QCOMPARE(layout.keyForButton[2], BTN_TRIGGER_HAPPY3);
        QCOMPARE(layout.keyForButton[3], BTN_0);
        QCOMPARE(layout.keyForButton[4], KEY_A);
        QVERIFY(!layout.hasForceFeedback());
        // With no force feedback bits set there is no axis to drive, and -1 stands for that. The
        // wheel case in forceFeedbackCapabilities gives X instead.
        QCOMPARE(layout.forceFeedbackField(), -1);
    }

    // Offers 140 codes for 128 places. The 40 trigger-happy buttons go first and take 0 to 39,
    // which leaves 88 places for keys: KEY_1 + 87 gets button 127, and KEY_1 + 88 is the first one
    // left out with -1.
    void layout_keepsAtMost128Buttons()
    {
        EvdevCapabilities caps;
        addAbs(caps, ABS_X, 0, 255);
        caps.events.set(EV_KEY);
        for (int code = BTN_TRIGGER_HAPPY1; code <= BTN_TRIGGER_HAPPY40; ++code)
            caps.keys.set(size_t(code));
        for (int code = KEY_1; code < KEY_1 + 100; ++code)
            caps.keys.set(size_t(code));
        const EvdevLayout layout = EvdevLayout::fromCapabilities(caps);
        QCOMPARE(layout.buttonCount, 128);
        QCOMPARE(layout.keyForButton[0], BTN_TRIGGER_HAPPY1);
        QCOMPARE(layout.buttonForKey[size_t(KEY_1 + 87)], 128 - 1);
        QCOMPARE(layout.buttonForKey[size_t(KEY_1 + 88)], -1);
    }

    void classification_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("joystick");
        QTest::newRow("wheel") << 0 << true;
        QTest::newRow("pedals: axes only") << 1 << true;
        QTest::newRow("touchpad") << 2 << false;
        QTest::newRow("absolute mouse") << 3 << false;
        QTest::newRow("motion sensor") << 4 << false;
        QTest::newRow("keyboard") << 5 << false;
    }
    // Builds one capability set per kind and checks the joystick flag alone. The kind numbers must
    // match those in the data function, since an unlisted number would leave the set empty.
    void classification()
    {
        QFETCH(int, kind);
        QFETCH(bool, joystick);
        EvdevCapabilities caps;
        switch (kind) {
        case 0:
            caps = wheelCapabilities();
            break;
        case 1:
            // Two axes and no key at all still count as a joystick, so buttons cannot be a
            // requirement.
            addAbs(caps, ABS_GAS, 0, 1023);
            addAbs(caps, ABS_BRAKE, 0, 1023);
            break;
        case 2:
            addAbs(caps, ABS_X, 0, 1000);
            addAbs(caps, ABS_Y, 0, 1000);
            addAbs(caps, ABS_MT_POSITION_X, 0, 1000);
            addKeys(caps, {BTN_LEFT, BTN_TOUCH, BTN_TOOL_FINGER});
            caps.properties.set(INPUT_PROP_POINTER);
            break;
        case 3:
            // Has the same X and Y axes a stick would have. What sets it apart here is that its
            // buttons are mouse buttons.
            addAbs(caps, ABS_X, 0, 32767);
            addAbs(caps, ABS_Y, 0, 32767);
            addKeys(caps, {BTN_LEFT, BTN_RIGHT});
            break;
        case 4:
            addAbs(caps, ABS_X, -32768, 32767);
            addAbs(caps, ABS_RX, -32768, 32767);
            // Like the pedals, this device has axes and no buttons, yet the expected answer is the
            // opposite. The accelerometer property marks it as a sensor.
            caps.properties.set(INPUT_PROP_ACCELEROMETER);
            break;
        case 5:
            addKeys(caps, {KEY_A, KEY_B});
            break;
        }
        QCOMPARE(EvdevLayout::fromCapabilities(caps).joystick, joystick);
    }

    // The expected value is (value - minimum) * 65535 / (maximum - minimum), rounded to nearest.
    // For the half pedal, 512 * 65535 / 1023 is about 32799.53 and gives 32800, where truncation
    // would give 32799. Values outside the reported range end at 0 or 65535.
    void axes_scaleFromTheirRangeToTheFullScale_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<qint32>("value");
        QTest::addColumn<int>("field");
        QTest::addColumn<qint32>("raw");
        QTest::newRow("signed minimum") << int(ABS_X) << -32768 << int(EvdevLayout::X) << 0;
        QTest::newRow("signed maximum") << int(ABS_X) << 32767 << int(EvdevLayout::X) << 65535;
        QTest::newRow("signed zero") << int(ABS_X) << 0 << int(EvdevLayout::X) << 32768;
        QTest::newRow("pedal released") << int(ABS_Y) << 0 << int(EvdevLayout::Y) << 0;
        QTest::newRow("pedal full") << int(ABS_Y) << 1023 << int(EvdevLayout::Y) << 65535;
        QTest::newRow("pedal half, rounded") << int(ABS_Y) << 512 << int(EvdevLayout::Y) << 32800;
        QTest::newRow("beyond the range clamps") << int(ABS_Z) << 5000 << int(EvdevLayout::Z) << 65535;
        QTest::newRow("below the range clamps") << int(ABS_RZ) << -7 << int(EvdevLayout::Rz) << 0;
    }
    void axes_scaleFromTheirRangeToTheFullScale()
    {
        QFETCH(int, code);
        QFETCH(qint32, value);
        QFETCH(int, field);
        QFETCH(qint32, raw);
        Wheel w;
        w.feed({ev(EV_ABS, quint16(code), value), syn()});
        const rigvane::RawJoystickState s = w.translator.state();
        // The order must follow the EvdevLayout field numbers from X to Slider1, because the field
        // column of the data rows is used as the index.
        const qint32 fields[] = {s.x, s.y, s.z, s.rx, s.ry, s.rz, s.slider[0], s.slider[1]};
        QCOMPARE(fields[field], raw);
    }

    void axes_missingReadZeroAndDegenerateRangeReadsMid()
    {
        EvdevCapabilities caps;
        // Minimum equals maximum, so scaling would divide by zero. Such an axis reads the middle,
        // 65535 / 2 cut to 32767, while an axis that does not exist reads 0 and a hat that does
        // not exist reads centred.
        addAbs(caps, ABS_X, 5, 5, 5);
        EvdevStateTranslator t(EvdevLayout::fromCapabilities(caps), caps);
        const rigvane::RawJoystickState s = t.state();
        QCOMPARE(s.x, 32767);
        QCOMPARE(s.y, 0);
        QCOMPARE(s.slider[1], 0);
        QCOMPARE(s.pov[0], 0xFFFFFFFFu);
    }

    void axes_followTheRangeTheDeviceLayerSets()
    {
        Wheel w;
        // Takes the layout's field, not the evdev code, and sets the output range. The input range
        // still comes from absInfo, so 32767 now maps to 1000 and -32768 to -1000.
        w.translator.setFieldRange(EvdevLayout::X, -1000, 1000);
        w.feed({ev(EV_ABS, ABS_X, 32767), syn()});
        QCOMPARE(w.translator.state().x, 1000);
        w.feed({ev(EV_ABS, ABS_X, -32768), syn()});
        QCOMPARE(w.translator.state().x, -1000);
    }

    // No event and no report is fed: the constructor alone must make the starting positions
    // visible, or a pedal held at start would read wrong until it moves.
    void initialValues_comeFromTheAbsInfo()
    {
        Wheel w;
        QCOMPARE(w.translator.state().y, 65535); // the pedal's absinfo value is 1023
        QCOMPARE(w.translator.state().z, 0);
    }

    void events_takeEffectAtTheReport()
    {
        Wheel w;
        // No report at the end, so both changes stay pending. The axis still reads 32768, the
        // scaled form of its starting value 0, and the button still reads released.
        w.feed({ev(EV_ABS, ABS_X, 32767), ev(EV_KEY, BTN_THUMB, 1)});
        QCOMPARE(w.translator.state().x, 32768);
        QCOMPARE(w.translator.state().buttons[1], quint8(0));
        w.feed({syn()});
        QCOMPARE(w.translator.state().x, 65535);
        QCOMPARE(w.translator.state().buttons[1], quint8(0x80));
        // Auto-repeat keeps it held; release clears it.
        w.feed({ev(EV_KEY, BTN_THUMB, 2), syn()});
        QCOMPARE(w.translator.state().buttons[1], quint8(0x80));
        w.feed({ev(EV_KEY, BTN_THUMB, 0), syn()});
        QCOMPARE(w.translator.state().buttons[1], quint8(0));
        // Buttons keep the layout's order: BTN_TRIGGER_HAPPY1 follows the joystick buttons.
        w.feed({ev(EV_KEY, BTN_TRIGGER_HAPPY1, 1), syn()});
        // A pressed button is 0x80, not 1. Button 2 is BTN_BASE6, which was not touched and so
        // must stay 0.
        QCOMPARE(w.translator.state().buttons[3], quint8(0x80));
        QCOMPARE(w.translator.state().buttons[2], quint8(0));
    }

    void droppedEvents_areDiscardedUntilTheNextReport()
    {
        Wheel w;
        // The axis change before SYN_DROPPED was still pending and is lost along with the one
        // after it. The resync request is raised by the closing report, not by the drop itself.
        w.feed({ev(EV_ABS, ABS_Z, 1023), ev(EV_SYN, SYN_DROPPED, 0), ev(EV_ABS, ABS_RZ, 1023)});
        QVERIFY(!w.translator.needsResync());
        w.feed({syn()});
        QVERIFY(w.translator.needsResync());
        QCOMPARE(w.translator.state().z, 0);
        QCOMPARE(w.translator.state().rz, 0);
        // The owner reads the full state again, then events flow as before.
        w.translator.setAbsValue(ABS_RZ, 1023);
        // Publishes the values set by hand without waiting for another report, so RZ reads full
        // right away. Z was not set again and stays at 0 until its next event.
        w.translator.resynced();
        QCOMPARE(w.translator.state().rz, 65535);
        w.feed({ev(EV_ABS, ABS_Z, 1023), syn()});
        QVERIFY(!w.translator.needsResync());
        QCOMPARE(w.translator.state().z, 65535);
    }

    void unknownCodes_areIgnored()
    {
        Wheel w;
        const rigvane::RawJoystickState before = w.translator.state();
        // Covers two kinds of unknown code. ABS_MISC is a valid code the layout does not use,
        // while KEY_MAX + 1 and ABS_CNT + 3 lie past the ends of the code ranges and would index
        // outside a table sized for them.
        w.feed({ev(EV_ABS, ABS_MISC, 7), ev(EV_KEY, KEY_MAX + 1, 1), ev(EV_ABS, ABS_CNT + 3, 1), ev(EV_REL, REL_X, 5),
                ev(EV_MSC, MSC_SCAN, 99), syn()});
        const rigvane::RawJoystickState after = w.translator.state();
        QCOMPARE(after.x, before.x);
        QVERIFY(after.buttons == before.buttons);
        QVERIFY(after.pov == before.pov);
    }

    // Evdev hats count right and down as positive, so up is y = -1. The angle starts at up and
    // runs clockwise, with 4500 for each eighth of a turn. Centred has no angle and is 0xFFFFFFFF.
    void hats_becomeHundredthsOfADegree_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<quint32>("pov");
        QTest::newRow("centred") << 0 << 0 << 0xFFFFFFFFu;
        QTest::newRow("up") << 0 << -1 << 0u;
        QTest::newRow("up right") << 1 << -1 << 4500u;
        QTest::newRow("right") << 1 << 0 << 9000u;
        QTest::newRow("down right") << 1 << 1 << 13500u;
        QTest::newRow("down") << 0 << 1 << 18000u;
        QTest::newRow("down left") << -1 << 1 << 22500u;
        QTest::newRow("left") << -1 << 0 << 27000u;
        QTest::newRow("up left") << -1 << -1 << 31500u;
        // Both values are far outside the hat's -1..1 range. Only their signs count, so the result
        // is the same as for up right.
        QTest::newRow("wide range keeps the sign") << 127 << -127 << 4500u;
    }
    void hats_becomeHundredthsOfADegree()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(quint32, pov);
        Wheel w;
        w.feed({ev(EV_ABS, ABS_HAT0X, x), ev(EV_ABS, ABS_HAT0Y, y), syn()});
        QCOMPARE(w.translator.state().pov[0], pov);
        QCOMPARE(w.translator.state().pov[1], 0xFFFFFFFFu);
    }

    void forceFeedbackCapabilities()
    {
        const EvdevLayout layout = EvdevLayout::fromCapabilities(wheelCapabilities());
        QVERIFY(layout.hasForceFeedback());
        QVERIFY(layout.spring);
        // The wheel sets no FF_DAMPER bit, so this shows that the flags are read one by one and
        // not switched on together.
        QVERIFY(!layout.damper);
        QVERIFY(layout.gain);
        QVERIFY(layout.autocenter);
        QCOMPARE(layout.forceFeedbackField(), int(EvdevLayout::X));
    }

    void instanceGuid_isStableAndNamesThePort()
    {
        input_id id{};
        id.bustype = BUS_USB;
        id.vendor = 0x1234;
        id.product = 0x5678;
        const QString phys = QStringLiteral("usb-0000:00:14.0-2/input0");
        const QUuid a = rigvane::EvdevInputBackend::instanceGuidFor(phys, QString(), QStringLiteral("Wheel"), id);
        // The same port and id give the same GUID whatever the name or USB ids say.
        input_id other = id;
        other.product = 0x9999;
        // The name and product id both differ from the first call, so equality shows that neither
        // enters the GUID once a port is known.
        QCOMPARE(rigvane::EvdevInputBackend::instanceGuidFor(phys, QString(), QStringLiteral("Renamed"), other), a);
        QVERIFY(rigvane::EvdevInputBackend::instanceGuidFor(QStringLiteral("usb-0000:00:14.0-3/input0"), QString(),
                                                            QStringLiteral("Wheel"), id) != a);
        // Same port, but a unique id is now present, and that must change the GUID.
        QVERIFY(rigvane::EvdevInputBackend::instanceGuidFor(phys, QStringLiteral("SN1"), QStringLiteral("Wheel"), id) != a);
        // Nodes without port or unique id fall back to name and USB ids.
        const QUuid bare = rigvane::EvdevInputBackend::instanceGuidFor(QString(), QString(), QStringLiteral("Wheel"), id);
        QVERIFY(bare != rigvane::EvdevInputBackend::instanceGuidFor(QString(), QString(), QStringLiteral("Pedals"), id));
        // Version 5 GUIDs are hashes of a name, which is what makes the result repeatable between
        // runs. A random GUID would lose the link to saved profiles.
        QCOMPARE(a.version(), QUuid::Sha1);
        // Saved profiles hold the upper-case registry text form.
        const QString text = a.toString(QUuid::WithBraces).toUpper();
        QVERIFY(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"))
                    .match(text)
                    .hasMatch());
        QCOMPARE(QUuid::fromString(text), a);
        // The two ids differ in the product number alone, so the product GUID must depend on it,
        // unlike the instance GUID above.
        QVERIFY(rigvane::EvdevInputBackend::productGuidFor(id) != rigvane::EvdevInputBackend::productGuidFor(other));
    }

    void backend_listsOnlyInputNodes()
    {
        // The build machine has no input devices: regular files where event nodes would be
        // must be skipped (their ioctl fails), never listed or opened.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const char *name : {"event0", "event10", "mouse0"}) {
            QFile file(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not an input device");
        }
        rigvane::EvdevInputBackend backend(dir.path());
        QVERIFY(rigvane::InputDevice::enumerateDevices(&backend).isEmpty());
        rigvane::InputDevice device(&backend);
        // Succeeds although the list is empty: having no devices is not an initialisation error.
        // Opening index 0 must then fail.
        QVERIFY(device.ensureDirectInput());
        QVERIFY(!device.open(0));

        // A directory that does not exist gives an empty list, just like one without usable nodes.
        rigvane::EvdevInputBackend missing(dir.filePath(QStringLiteral("absent")));
        QVERIFY(rigvane::InputDevice::enumerateDevices(&missing).isEmpty());
        QVERIFY(dynamic_cast<rigvane::EvdevInputBackend *>(rigvane::InputBackend::platformDefault()));
    }

    // The level is magnitude times gain, both on a scale of 10000, brought to 0x7fff and cut
    // towards zero: half of 32767 is 16383.5 and becomes 16383. Full left is -0x7fff, so both
    // directions are equally strong. A magnitude of 30000 is limited to full.
    void kernelEffects_data()
    {
        QTest::addColumn<int>("magnitude");
        QTest::addColumn<quint32>("gain");
        QTest::addColumn<int>("level");
        QTest::newRow("full right") << 10000 << 10000u << 0x7fff;
        QTest::newRow("full left") << -10000 << 10000u << -0x7fff;
        QTest::newRow("half") << 5000 << 10000u << 16383;
        QTest::newRow("half gain") << 10000 << 5000u << 16383;
        QTest::newRow("zero") << 0 << 10000u << 0;
        QTest::newRow("out of scale clamps") << 30000 << 10000u << 0x7fff;
    }
    void kernelEffects()
    {
        QFETCH(int, magnitude);
        QFETCH(quint32, gain);
        QFETCH(int, level);
        rigvane::EffectParameters p;
        p.constantMagnitude = magnitude;
        p.gain = gain;
        const ff_effect e = rigvane::EvdevInputBackend::toKernelEffect(rigvane::EffectType::ConstantForce, p, -1);
        QCOMPARE(e.type, quint16(FF_CONSTANT));
        // The kernel takes an id of -1 as a request for a new effect slot, so it has to arrive
        // unchanged.
        QCOMPARE(e.id, qint16(-1));
        QCOMPARE(int(e.u.constant.level), level);
        QCOMPARE(e.replay.length, quint16(0)); // infinite
    }

    void kernelConditionEffects()
    {
        rigvane::EffectParameters p;
        p.condition.positiveCoefficient = 10000;
        p.condition.negativeCoefficient = 2500;
        p.condition.positiveSaturation = 10000;
        p.condition.negativeSaturation = 5000;
        const ff_effect spring = rigvane::EvdevInputBackend::toKernelEffect(rigvane::EffectType::Spring, p, 3);
        QCOMPARE(spring.type, quint16(FF_SPRING));
        QCOMPARE(spring.id, qint16(3));
        // A condition effect carries one block per axis, two in all, and both must be filled
        // alike. Positive values go to the right side and negative ones to the left: a coefficient
        // of 2500 gives 0x7fff / 4, and a saturation of 5000 gives 0xffff / 2, since saturation
        // uses the full unsigned range.
        for (const ff_condition_effect &c : spring.u.condition) {
            QCOMPARE(int(c.right_coeff), 0x7fff);
            QCOMPARE(int(c.left_coeff), 0x7fff / 4);
            QCOMPARE(int(c.right_saturation), 0xffff);
            QCOMPARE(int(c.left_saturation), 0xffff / 2);
            QCOMPARE(int(c.deadband), 0);
            QCOMPARE(int(c.center), 0);
        }
        QCOMPARE(rigvane::EvdevInputBackend::toKernelEffect(rigvane::EffectType::Damper, p, 3).type, quint16(FF_DAMPER));
    }
};

CADREL_TEST_GUILESS_MAIN(TestEvdevTranslation)
#include "tst_evdevtranslation.moc"
