/*
 * Checks two searches for a pressed button: one takes the next new press on a named device, the
 * other the button that belongs to a numbered shifter gear. Button states are scripted in the
 * backend, pass through the device's debounce when it is polled, and reach the detector, which
 * ends its search with a single finished signal carrying the button or a failure. Detectors fetch
 * their device through a callback, so the device can vanish or change during a search. Two tests
 * wait on the real timer; the others call poll() and onTimeout() by hand where they need them.
 */
#include "core/buttondetector.h"
#include "core/inputdevice.h"
#include "core/scriptedinputbackend.h"
#include "core/shifterdetector.h"

#include "scriptedwheel.h"
#include "testmain.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using rigvane::ButtonDetector;
using rigvane::InputDevice;
using rigvane::ShifterDetector;

namespace {

// A wheel base and a shifter on a scripted backend; buttons are set by number.
class Bench
{
public:
    // Indices follow the order of adding: 0 is the wheel, 1 the shifter. The chain stops at the
    // first failure and m_ok keeps the outcome, which tests read through isReady() before they go
    // on.
    Bench()
    {
        backend.addDevice(cadreltest::scriptedDevice(QStringLiteral("Bench Wheel"), 1, false));
        backend.addDevice(cadreltest::scriptedDevice(QStringLiteral("Bench Shifter"), 2, false));
        wheel = std::make_unique<InputDevice>(&backend);
        shifter = std::make_unique<InputDevice>(&backend);
        m_ok = wheel->ensureDirectInput() && wheel->open(0) && shifter->ensureDirectInput()
            && shifter->open(1);
    }

    bool isReady() const { return m_ok; }

    // Replaces the whole state, so buttons not listed are up and an empty list releases
    // everything. Any device other than the wheel is taken for the shifter. The device notices at
    // its next poll.
    void hold(InputDevice *device, QList<int> buttons)
    {
        rigvane::RawJoystickState s = cadreltest::stateWithAxes(32767);
        // Numbers must lie within the button array. The high bit marks a button as pressed, as in
        // DirectInput.
        for (int b : buttons)
            s.buttons[std::size_t(b)] = 0x80;
        backend.setState(device == wheel.get() ? cadreltest::guid(1) : cadreltest::guid(2), s);
    }

    // Polls past the device's button debounce so the held buttons read as they are.
    static void settle(InputDevice *device)
    {
        // A button changes after four equal polls in a row, so six leave a margin.
        for (int i = 0; i < 6; ++i)
            device->poll();
    }

    // The lookup given to ButtonDetector: names must match exactly, and others give null. A
    // released device is still returned, so the detector has to find out for itself that it isn't
    // connected.
    InputDevice *byName(const QString &name) const
    {
        if (name == QLatin1String("wheelbase"))
            return wheel.get();
        if (name == QLatin1String("shifter"))
            return shifter.get();
        return nullptr;
    }

    // Declared before the devices and so destroyed after them, as both hold a pointer to it.
    rigvane::ScriptedInputBackend backend;
    std::unique_ptr<InputDevice> wheel;
    std::unique_ptr<InputDevice> shifter;

private:
    bool m_ok = false;
};

// Polls the detector up to `polls` times; true when it finished meanwhile.
template<typename Detector>
bool pollUntilFinished(Detector &detector, QSignalSpy &finished, int polls)
{
    // Stops at the first result; if the spy already holds one, it returns true without polling at
    // all.
    for (int i = 0; i < polls && finished.isEmpty(); ++i)
        detector.poll();
    return !finished.isEmpty();
}

} // namespace

// Detecting the next button on a device and the button of one shifter gear.
class TestInputDetectors : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void button_heldAtStart_ignoredUntilReleasedAndPressedAgain()
    {
        Bench bench;
        QVERIFY(bench.isReady());
        // Pressed and debounced before start(), so the detector finds button 3 already down when
        // it begins.
        bench.hold(bench.wheel.get(), {3});
        Bench::settle(bench.wheel.get());
        ButtonDetector detector([&](const QString &n) { return bench.byName(n); });
        QSignalSpy started(&detector, &ButtonDetector::started);
        QSignalSpy finished(&detector, &ButtonDetector::finished);
        detector.start(QStringLiteral("wheelbase"));
        QCOMPARE(started.size(), 1);
        QCOMPARE(started.at(0).at(0).toString(), QStringLiteral("wheelbase"));
        QVERIFY(detector.isPolling());
        QCOMPARE(detector.pollIntervalMs(), 25);
        QCOMPARE(detector.timeoutMs(), 10000);

        // Ten polls are more than the four the debounce needs, so silence here means the held
        // button is ignored and not merely late.
        QVERIFY(!pollUntilFinished(detector, finished, 10));   // still held
        // The release needs polls of its own. Without them the next press of 3 would look like one
        // unbroken hold.
        bench.hold(bench.wheel.get(), {});
        QVERIFY(!pollUntilFinished(detector, finished, 10));   // released
        bench.hold(bench.wheel.get(), {3});
        QVERIFY(pollUntilFinished(detector, finished, 10));
        QCOMPARE(finished.at(0), (QVariantList{3, true}));
        QVERIFY(!detector.isDetecting());
        QVERIFY(!detector.isPolling());
    }

    void button_anotherButtonWhileTheFirstIsHeld_isReported()
    {
        Bench bench;
        QVERIFY(bench.isReady());
        bench.hold(bench.wheel.get(), {3});
        Bench::settle(bench.wheel.get());
        ButtonDetector detector([&](const QString &n) { return bench.byName(n); });
        QSignalSpy finished(&detector, &ButtonDetector::finished);
        detector.start(QStringLiteral("wheelbase"));
        // 3 was down at the start and is no candidate, while 9 and 5 become pressed at the same
        // poll.
        bench.hold(bench.wheel.get(), {3, 9, 5});
        QVERIFY(pollUntilFinished(detector, finished, 10));
        // The lowest new one wins when two arrive together.
        QCOMPARE(finished.at(0), (QVariantList{5, true}));
    }

    void button_refusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("connected");
        QTest::newRow("unknown name") << "steering" << true;
        QTest::newRow("names are case-sensitive") << "WheelBase" << true;
        QTest::newRow("device not connected") << "wheelbase" << false;
    }

    void button_refusals()
    {
        QFETCH(QString, name);
        QFETCH(bool, connected);
        Bench bench;
        QVERIFY(bench.isReady());
        // Closes the device but keeps the object, so the lookup still succeeds and only the
        // connection is missing.
        if (!connected)
            bench.wheel->release();
        ButtonDetector detector([&](const QString &n) { return bench.byName(n); });
        QSignalSpy started(&detector, &ButtonDetector::started);
        QSignalSpy finished(&detector, &ButtonDetector::finished);
        // A valid search runs first, to show that a refused start() neither stops nor replaces it.
        detector.start(QStringLiteral("shifter"));
        QCOMPARE(started.size(), 1);

        detector.start(name);
        // A refusal is answered at once, with button -1 and false, and without a started signal.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0), (QVariantList{-1, false}));
        QCOMPARE(started.size(), 1);
        // The detection under way is left running.
        QVERIFY(detector.isDetecting());
        QCOMPARE(detector.deviceName(), QStringLiteral("shifter"));
    }

    void button_timeoutAndUnplug_reportFailure_data()
    {
        QTest::addColumn<bool>("unplug");
        QTest::newRow("no press until the timeout") << false;
        QTest::newRow("device unplugged meanwhile") << true;
    }

    void button_timeoutAndUnplug_reportFailure()
    {
        QFETCH(bool, unplug);
        Bench bench;
        QVERIFY(bench.isReady());
        ButtonDetector detector([&](const QString &n) { return bench.byName(n); });
        QSignalSpy finished(&detector, &ButtonDetector::finished);
        detector.start(QStringLiteral("wheelbase"));
        if (unplug) {
            // One poll is enough: a lost device ends the search without waiting for the timeout.
            bench.backend.unplug(cadreltest::guid(1));
            detector.poll();
        } else {
            QVERIFY(!pollUntilFinished(detector, finished, 5));
            detector.onTimeout();
        }
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0), (QVariantList{-1, false}));
        QVERIFY(!detector.isDetecting());
        QVERIFY(!detector.isPolling());
        // Calls that come after the end must do nothing; a second finished would pass for the
        // result of another search.
        detector.onTimeout();
        detector.poll();
        QCOMPARE(finished.size(), 1);
    }

    void button_realTimer_findsAPress()
    {
        Bench bench;
        QVERIFY(bench.isReady());
        ButtonDetector detector([&](const QString &n) { return bench.byName(n); });
        QSignalSpy finished(&detector, &ButtonDetector::finished);
        detector.start(QStringLiteral("shifter"));
        // Pressed after start(), so 12 isn't taken for a button held from before. Four polls at 25
        // ms make about 100 ms, far below the 2000 allowed.
        bench.hold(bench.shifter.get(), {12});
        QVERIFY(finished.wait(2000));
        QCOMPARE(finished.at(0), (QVariantList{12, true}));
    }

    void shifter_stickAlreadyInGear_answersAtTheFirstPoll()
    {
        Bench bench;
        QVERIFY(bench.isReady());
        // Unlike the button search, a button already down counts here, since a stick left in gear
        // keeps its button pressed. Of 6 and 2 the lower is the answer.
        bench.hold(bench.shifter.get(), {6, 2});
        Bench::settle(bench.shifter.get());
        ShifterDetector detector([&] { return bench.shifter.get(); });
        QSignalSpy started(&detector, &ShifterDetector::started);
        QSignalSpy finished(&detector, &ShifterDetector::finished);
        detector.start(4);
        QCOMPARE(started.size(), 1);
        QCOMPARE(started.at(0).at(0).toInt(), 4);
        QCOMPARE(detector.slot(), 4);
        QCOMPARE(detector.pollIntervalMs(), 33);
        QCOMPARE(detector.timeoutMs(), 5000);
        QVERIFY(detector.isPolling());
        detector.poll();
        QCOMPARE(finished.size(), 1);
        // The arguments are slot, button and success; afterwards slot() falls back to -1, its idle
        // value.
        QCOMPARE(finished.at(0), (QVariantList{4, 2, true}));
        QCOMPARE(detector.slot(), -1);
        QVERIFY(!detector.isPolling());
    }

    void shifter_slotOutOfRange_emitsNothing_data()
    {
        QTest::addColumn<int>("slot");
        QTest::newRow("-1") << -1;
        QTest::newRow("9") << 9;
    }

    void shifter_slotOutOfRange_emitsNothing()
    {
        QFETCH(int, slot);
        Bench bench;
        QVERIFY(bench.isReady());
        bench.shifter->release();   // not even the missing-shifter answer
        ShifterDetector detector([&] { return bench.shifter.get(); });
        QSignalSpy started(&detector, &ShifterDetector::started);
        QSignalSpy finished(&detector, &ShifterDetector::finished);
        // A slot within range would be answered even without a shifter, as {slot, -1, false}.
        // Silence shows that the range is checked before the shifter.
        detector.start(slot);
        QVERIFY(started.isEmpty());
        QVERIFY(finished.isEmpty());
        QCOMPARE(detector.slot(), -1);
    }

    void shifter_failures_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QVariantList>("result");
        // Only the timeout still names the slot; when the shifter is lost, the slot in the answer
        // is -1 as well.
        QTest::newRow("no press until the timeout") << "timeout" << QVariantList{3, -1, false};
        QTest::newRow("shifter unplugged meanwhile") << "unplug" << QVariantList{-1, -1, false};
        QTest::newRow("shifter released meanwhile") << "release" << QVariantList{-1, -1, false};
    }

    void shifter_failures()
    {
        QFETCH(QString, how);
        QFETCH(QVariantList, result);
        Bench bench;
        QVERIFY(bench.isReady());
        ShifterDetector detector([&] { return bench.shifter.get(); });
        QSignalSpy finished(&detector, &ShifterDetector::finished);
        detector.start(3);
        // A poll with the shifter present and no button pressed must leave the search open, so the
        // failure comes from the next step alone.
        detector.poll();
        QVERIFY(finished.isEmpty());
        if (how == QLatin1String("timeout")) {
            detector.onTimeout();
        } else {
            if (how == QLatin1String("unplug"))
                bench.backend.unplug(cadreltest::guid(2));
            else
                bench.shifter->release();
            detector.poll();
        }
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0), result);
        QCOMPARE(detector.slot(), -1);
        QVERIFY(!detector.isPolling());
    }

    void shifter_withoutShifter_keepsADetectionUnderWay()
    {
        Bench bench;
        QVERIFY(bench.isReady());
        InputDevice *current = bench.shifter.get();
        // Captured by reference, so setting current to null later changes what the detector gets
        // from its callback.
        ShifterDetector detector([&] { return current; });
        QSignalSpy finished(&detector, &ShifterDetector::finished);
        detector.start(2);
        current = nullptr;
        detector.start(5);
        QCOMPARE(finished.size(), 1);
        // The answer names slot 5, the one just asked for, while the search for slot 2 keeps
        // running.
        QCOMPARE(finished.at(0), (QVariantList{5, -1, false}));
        QCOMPARE(detector.slot(), 2);
        QVERIFY(detector.isPolling());
    }

    void shifter_realTimer_findsTheGear()
    {
        Bench bench;
        QVERIFY(bench.isReady());
        ShifterDetector detector([&] { return bench.shifter.get(); });
        QSignalSpy finished(&detector, &ShifterDetector::finished);
        detector.start(1);
        // Seen at the timer's own polls: four at 33 ms take about 130 ms.
        bench.hold(bench.shifter.get(), {7});
        QVERIFY(finished.wait(2000));
        QCOMPARE(finished.at(0), (QVariantList{1, 7, true}));
    }
};

CADREL_TEST_GUILESS_MAIN(TestInputDetectors)
#include "tst_inputdetectors.moc"
