/*
 * Checks how an InputDevice maps buttons, hat directions and axis halves to one range of button
 * codes. Each test builds its own Stick, opens the device at index 0, then hands raw joystick
 * states to the scripted backend and polls before asking which codes are active. The number of
 * polls matters: hats answer after one, while buttons must pass a debounce and axes have to be
 * seen at rest.
 */
#include "core/inputdevice.h"
#include "core/scriptedinputbackend.h"
#include "testmain.h"

#include <QObject>
#include <QUuid>

using rigvane::InputDevice;
using rigvane::RawJoystickState;
using rigvane::ScriptedInputBackend;

namespace {

struct Stick
{
    Stick()
    {
        ScriptedInputBackend::Device d;
        d.instanceName = QStringLiteral("Stick");
        d.productName = QStringLiteral("Test Stick");
        d.instanceGuid = guid;
        d.productGuid = QUuid::createUuid();
        d.axes = 8;
        d.buttons = 32;
        d.povs = 2;
        backend.addDevice(d);
        device = std::make_unique<InputDevice>(&backend, nullptr);
    }

    void poll(const RawJoystickState &state, int times = 1)
    {
        backend.setState(guid, state);
        for (int i = 0; i < times; ++i)
            device->poll();
    }

    // Order matters here: the constructor body uses guid and backend, and device, which was given
    // a pointer to backend, is destroyed first because it is declared last.
    QUuid guid = QUuid::createUuid();
    ScriptedInputBackend backend;
    std::unique_ptr<InputDevice> device;
};

} // namespace

class TestButtonCodes : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void hats_data()
    {
        QTest::addColumn<int>("hat");
        QTest::addColumn<int>("centiDegrees");   // -1: centred
        QTest::addColumn<QList<int>>("active");  // directions 0 up, 1 right, 2 down, 3 left
        QTest::newRow("up") << 0 << 0 << QList<int>{0};
        QTest::newRow("45 counts for up and right") << 0 << 4500 << QList<int>{0, 1};
        QTest::newRow("right") << 0 << 9000 << QList<int>{1};
        QTest::newRow("135 right and down") << 0 << 13500 << QList<int>{1, 2};
        QTest::newRow("down") << 0 << 18000 << QList<int>{2};
        QTest::newRow("225 down and left") << 0 << 22500 << QList<int>{2, 3};
        QTest::newRow("left") << 0 << 27000 << QList<int>{3};
        QTest::newRow("315 left and up") << 0 << 31500 << QList<int>{0, 3};
        QTest::newRow("centred") << 0 << -1 << QList<int>{};
        QTest::newRow("second hat right") << 1 << 9000 << QList<int>{1};
    }

    void hats()
    {
        QFETCH(int, hat);
        QFETCH(int, centiDegrees);
        QFETCH(QList<int>, active);
        Stick stick;
        QVERIFY(stick.device->ensureDirectInput() && stick.device->open(0));
        RawJoystickState state;
        // Hat positions are hundredths of a degree clockwise from up, and all bits set means
        // centred. The other hat keeps its default, and both are checked so that one cannot light
        // the other's codes.
        state.pov[std::size_t(hat)] = centiDegrees < 0 ? 0xFFFFFFFFu : quint32(centiDegrees);
        stick.poll(state);
        for (int h = 0; h < 2; ++h) {
            for (int dir = 0; dir < 4; ++dir) {
                const bool expected = h == hat && active.contains(dir);
                // Hat codes start at 128 with four to a hat, so right on the second hat is 128 + 1
                // * 4 + 1 = 133.
                QCOMPARE(stick.device->isButtonCodeActive(128 + h * 4 + dir), expected);
            }
        }
    }

    void buttonsAndOutOfRange()
    {
        Stick stick;
        QVERIFY(stick.device->ensureDirectInput() && stick.device->open(0));
        RawJoystickState state;
        state.buttons[3] = 0x80;
        stick.poll(state, 6);   // past the debounce
        QVERIFY(stick.device->isButtonCodeActive(3));
        QVERIFY(!stick.device->isButtonCodeActive(4));
        QVERIFY(!stick.device->isButtonCodeActive(-1));
        QVERIFY(!stick.device->isButtonCodeActive(160));
        QVERIFY(!stick.device->isButtonCodeActive(400));
    }

    void axisHalves_needAMovedAxisThatRestedAtItsCentre()
    {
        Stick stick;
        QVERIFY(stick.device->ensureDirectInput() && stick.device->open(0));
        RawJoystickState state;
        state.x = 32767;
        stick.poll(state, 20);
        RawJoystickState moved = state;
        moved.x = 5000;
        // One poll well off centre, about -0.85, makes the axis count as moved; the twenty polls
        // after it let it come to rest again.
        stick.poll(moved);
        state.x = 32767;
        stick.poll(state, 20);   // resting at the centre
        state.x = 55000;         // about +0.68
        stick.poll(state);
        QVERIFY(stick.device->isButtonCodeActive(144));
        QVERIFY(!stick.device->isButtonCodeActive(145));
        state.x = 10000;         // about -0.69
        stick.poll(state);
        QVERIFY(!stick.device->isButtonCodeActive(144));
        QVERIFY(stick.device->isButtonCodeActive(145));
        // About -0.08 is off the centre but too small for either half to count as pressed.
        state.x = 30000;
        stick.poll(state);
        QVERIFY(!stick.device->isButtonCodeActive(144) && !stick.device->isButtonCodeActive(145));
        // An axis that comes to rest far out (a throttle lever parked at full) is no button.
        state.x = 65535;
        // The first poll at the end stop counts as a press; after twenty more at the same value
        // the far end is taken as the resting place and the code goes off.
        stick.poll(state);
        QVERIFY(stick.device->isButtonCodeActive(144));
        stick.poll(state, 20);
        QVERIFY(!stick.device->isButtonCodeActive(144));
    }
};

CADREL_TEST_GUILESS_MAIN(TestButtonCodes)
#include "tst_buttoncodes.moc"
