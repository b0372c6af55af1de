/*
 * Feeds wheel, pedal and CH1 readings to a steering monitor and checks when its verdict changes.
 * The monitor collects readings in windows of 1500 ms: a window in which the wheel turned but CH1
 * stayed put gives NotReachingChannel, and three windows of pumped pedals with a still wheel give
 * NoInput. End points that lie too close together are reported at once, without waiting for a
 * window. Drive produces the usual input patterns, and QSignalSpy confirms that healthChanged
 * comes once per change. Since time enters only through the millisecond argument of update, the
 * tests need no waiting.
 */
#include "testmain.h"

#include "core/steeringmonitor.h"

#include <QSignalSpy>

using rigvane::SteeringHealth;
using rigvane::SteeringMonitor;

namespace {

constexpr int kTickMs = 7;
constexpr int kTicksPerWindow = 215; // 215 × 7 ms = 1505 ms, the first sum to reach 1500

// The defaults are valid end points, so a sweep is judged unless the caller passes others.
struct EndPoints
{
    int left = 0;
    int center = 1024;
    int right = 2047;
};

// Drives the monitor the way the transmit tick does, one 7 ms update per call.
class Drive
{
public:
    explicit Drive(SteeringMonitor &monitor)
        : m_monitor(monitor)
    {
    }

    // Wheel swept linearly from `from` to `to` over n ticks, CH1 following it with `channelGain`
    // ticks per unit of wheel travel, pedals at rest.
    void sweep(int n, float from, float to, float channelGain, EndPoints ends = {})
    {
        for (int i = 0; i < n; ++i) {
            // A single tick leaves no interval to divide by, so n == 1 sends `to` itself. The
            // one-tick sweeps that close a window depend on this.
            const float wheel = n > 1 ? from + (to - from) * float(i) / float(n - 1) : to;
            // The cast cuts toward zero: wheel 0.5 with gain 1000 gives 1524. With gain 0 CH1
            // stays at 1024 however far the wheel turns.
            m_monitor.update(wheel, 1024 + int(wheel * channelGain), 0.0f, 0.0f, ends.left, ends.center, ends.right,
                             kTickMs);
        }
    }

    // Wheel held still while one pedal is pumped between 0 and 1.
    void pumpPedal(int n, float wheel, bool brake = false)
    {
        for (int i = 0; i < n; ++i) {
            // A ramp of 50 ticks (350 ms) from 0 to 1 that then drops back to 0, so each full
            // window sees the whole pedal travel. The phase starts again at 0 with each call.
            const float pedal = float(i % 50) / 49.0f;
            m_monitor.update(wheel, 1024, brake ? 0.0f : pedal, brake ? pedal : 0.0f, 0, 1024, 2047, kTickMs);
        }
    }

private:
    SteeringMonitor &m_monitor;
};

} // namespace

class TestSteeringMonitor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The spies keep the signal argument in a QVariant, from which the tests read it back as
        // SteeringHealth.
        qRegisterMetaType<SteeringHealth>();
    }

    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
    }

    void endPoints_data()
    {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("center");
        QTest::addColumn<int>("right");
        QTest::addColumn<bool>("invalid");

        // Only the distance between left and right counts: 560 - 500 = 60 is too little, although
        // the centre at 1024 lies far outside both.
        QTest::newRow("span of 60") << 500 << 1024 << 560 << true;
        QTest::newRow("span of 99") << 1000 << 1024 << 1099 << true;
        // The smallest span that is accepted; the row before it misses it by one.
        QTest::newRow("span of 100") << 1000 << 1024 << 1100 << false;
        // The distance is taken without its sign: 520 - 600 = -80 counts as 80, so reversed end
        // points follow the same limit.
        QTest::newRow("reversed, span of 80") << 600 << 1024 << 520 << true;
        QTest::newRow("reversed full range") << 2047 << 1024 << 0 << false;
        QTest::newRow("all zero") << 0 << 0 << 0 << true;
        QTest::newRow("defaults") << 0 << 1024 << 2047 << false;
        QTest::newRow("wide, centre moved") << 0 << 1000 << 2047 << false;
    }

    void endPoints()
    {
        QFETCH(int, left);
        QFETCH(int, center);
        QFETCH(int, right);
        QFETCH(bool, invalid);

        SteeringMonitor monitor;
        QSignalSpy spy(&monitor, &SteeringMonitor::healthChanged);
        monitor.update(0.0f, 1024, 0.0f, 0.0f, left, center, right, kTickMs);
        // One tick of 7 ms is enough for this verdict, unlike those that need a full window.
        QCOMPARE(monitor.health(), invalid ? SteeringHealth::CalibrationInvalid : SteeringHealth::Ok);
        QCOMPARE(spy.count(), invalid ? 1 : 0);

        // Further updates with the same end points do not repeat the signal; valid ones clear it.
        monitor.update(0.0f, 1024, 0.0f, 0.0f, left, center, right, kTickMs);
        QCOMPARE(spy.count(), invalid ? 1 : 0);
        monitor.update(0.0f, 1024, 0.0f, 0.0f, 0, 1024, 2047, kTickMs);
        QCOMPARE(monitor.health(), SteeringHealth::Ok);
        // An invalid row has signalled twice by now, once on entering the state and once on
        // leaving it; a valid row has never signalled.
        QCOMPARE(spy.count(), invalid ? 2 : 0);
        if (invalid)
            QCOMPARE(spy.at(1).at(0).value<SteeringHealth>(), SteeringHealth::Ok);
    }

    void invalidEndPoints_recordNothing()
    {
        SteeringMonitor monitor;
        Drive drive(monitor);
        // A whole window of turning with CH1 stuck, but under invalid end points: not judged.
        drive.sweep(kTicksPerWindow * 2, -0.5f, 0.5f, 0.0f, EndPoints{500, 1024, 560});
        QCOMPARE(monitor.health(), SteeringHealth::CalibrationInvalid);
        // The first valid tick clears the calibration verdict and opens a fresh window. Had the
        // 430 ticks before it been counted, a verdict on the stuck channel would come before these
        // 214 ticks are over.
        drive.sweep(kTicksPerWindow - 1, -0.5f, 0.5f, 0.0f);
        QCOMPARE(monitor.health(), SteeringHealth::Ok);
        // Tick 215 brings the new window to 1505 ms and closes it.
        drive.sweep(1, 0.5f, 0.5f, 0.0f);
        QCOMPARE(monitor.health(), SteeringHealth::NotReachingChannel);
    }

    void turnedWheel_channelStill_notReaching()
    {
        SteeringMonitor monitor;
        QSignalSpy spy(&monitor, &SteeringMonitor::healthChanged);
        Drive drive(monitor);

        drive.sweep(kTicksPerWindow - 1, -0.5f, 0.5f, 0.0f);
        QCOMPARE(monitor.health(), SteeringHealth::Ok); // 1498 ms: the window is still open
        drive.sweep(1, 0.5f, 0.5f, 0.0f);
        QCOMPARE(monitor.health(), SteeringHealth::NotReachingChannel);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<SteeringHealth>(), SteeringHealth::NotReachingChannel);

        drive.sweep(kTicksPerWindow, 0.5f, -0.5f, 0.0f);
        QCOMPARE(spy.count(), 1); // unchanged verdict, no signal

        // CH1 now follows from 524 to 1524, so one good window is enough to take the verdict back.
        drive.sweep(kTicksPerWindow, -0.5f, 0.5f, 1000.0f);
        QCOMPARE(monitor.health(), SteeringHealth::Ok);
        QCOMPARE(spy.count(), 2);
    }

    void windowVerdict_data()
    {
        QTest::addColumn<float>("wheelTravel");
        QTest::addColumn<int>("channelTravel");
        QTest::addColumn<SteeringHealth>("expected");

        // A pair around the channel limit: with the wheel turned a full unit, 15 ticks of CH1
        // travel count as not moving and 16 as moving.
        QTest::newRow("CH1 moved 15 ticks") << 1.0f << 15 << SteeringHealth::NotReachingChannel;
        QTest::newRow("CH1 moved 16 ticks") << 1.0f << 16 << SteeringHealth::Ok;
        // A pair around the wheel limit: travel has to exceed 0.25 before a still CH1 is held
        // against it.
        QTest::newRow("wheel moved only 0.25") << 0.25f << 0 << SteeringHealth::Ok;
        QTest::newRow("wheel moved 0.26") << 0.26f << 0 << SteeringHealth::NotReachingChannel;
    }

    void windowVerdict()
    {
        QFETCH(float, wheelTravel);
        QFETCH(int, channelTravel);
        QFETCH(SteeringHealth, expected);

        SteeringMonitor monitor;
        for (int i = 0; i < kTicksPerWindow; ++i) {
            // All movement falls on the last tick, so the row also shows that the closing sample
            // is taken into the window before the verdict is made.
            const bool end = i == kTicksPerWindow - 1;
            monitor.update(end ? wheelTravel : 0.0f, end ? 1024 + channelTravel : 1024, 0.0f, 0.0f, 0, 1024, 2047,
                           kTickMs);
        }
        QCOMPARE(monitor.health(), expected);
    }

    void windowCloses_whenTheTicksReach1500ms()
    {
        SteeringMonitor monitor;
        monitor.update(-0.5f, 1024, 0.0f, 0.0f, 0, 1024, 2047, 700);
        // 700 + 799 = 1499 ms leaves the window open; the single millisecond below makes it
        // exactly 1500, which closes it. The length is a sum of elapsed time, not a number of
        // updates.
        monitor.update(0.5f, 1024, 0.0f, 0.0f, 0, 1024, 2047, 799);
        QCOMPARE(monitor.health(), SteeringHealth::Ok);
        monitor.update(0.5f, 1024, 0.0f, 0.0f, 0, 1024, 2047, 1);
        QCOMPARE(monitor.health(), SteeringHealth::NotReachingChannel);
    }

    void stillWheel_pumpedPedal_noInputAfterThreeWindows_data()
    {
        QTest::addColumn<bool>("brake");
        QTest::newRow("throttle") << false;
        QTest::newRow("brake") << true;
    }

    void stillWheel_pumpedPedal_noInputAfterThreeWindows()
    {
        QFETCH(bool, brake);

        SteeringMonitor monitor;
        QSignalSpy spy(&monitor, &SteeringMonitor::healthChanged);
        Drive drive(monitor);

        // 644 ticks, one short of three full windows. The first reading of 0.1 is the reference,
        // so a wheel resting off centre still counts as still.
        drive.pumpPedal(3 * kTicksPerWindow - 1, 0.1f, brake);
        QCOMPARE(monitor.health(), SteeringHealth::Ok);
        drive.pumpPedal(1, 0.1f, brake);
        QCOMPARE(monitor.health(), SteeringHealth::NoInput);
        QCOMPARE(spy.count(), 1);

        // A small turn of the wheel ends it on that very update.
        monitor.update(0.12f, 1024, 0.0f, 0.0f, 0, 1024, 2047, kTickMs);
        // The wheel went 0.02 away from its reference, which counts as input without waiting for
        // the window to close.
        QCOMPARE(monitor.health(), SteeringHealth::Ok);
        QCOMPARE(spy.count(), 2);

        // Once the wheel has moved it is not suspected again until a reset.
        drive.pumpPedal(4 * kTicksPerWindow, 0.12f, brake);
        QCOMPARE(monitor.health(), SteeringHealth::Ok);
    }

    void stillWheel_stillPedals_staysOk()
    {
        SteeringMonitor monitor;
        // About 15 s with the throttle held at 0.3. A pedal that is pressed but not moving gives
        // no reason to expect steering, so ten windows pass without a complaint.
        for (int i = 0; i < 10 * kTicksPerWindow; ++i)
            monitor.update(0.0f, 1024, 0.3f, 0.0f, 0, 1024, 2047, kTickMs);
        QCOMPARE(monitor.health(), SteeringHealth::Ok);
    }

    void wheelMovingBelowThreshold_stillCountsAsStill()
    {
        // Jitter of 0.01 around the first reading is not steering input.
        SteeringMonitor monitor;
        for (int i = 0; i < 3 * kTicksPerWindow; ++i) {
            const float pedal = float(i % 50) / 49.0f;
            // The readings alternate between 0.2 and 0.205. These steps of 0.005 stay below what
            // ends the suspicion, while the 0.02 step in the pumped pedal test is enough.
            monitor.update((i % 2) ? 0.205f : 0.2f, 1024, pedal, 0.0f, 0, 1024, 2047, kTickMs);
        }
        QCOMPARE(monitor.health(), SteeringHealth::NoInput);
    }

    void reset_startsOver()
    {
        SteeringMonitor monitor;
        QSignalSpy spy(&monitor, &SteeringMonitor::healthChanged);
        Drive drive(monitor);

        monitor.reset();
        QCOMPARE(spy.count(), 0); // already Ok

        drive.pumpPedal(3 * kTicksPerWindow, 0.1f);
        QCOMPARE(monitor.health(), SteeringHealth::NoInput);
        monitor.reset();
        QCOMPARE(monitor.health(), SteeringHealth::Ok);
        // One signal for NoInput and one for the reset back to Ok.
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.last().at(0).value<SteeringHealth>(), SteeringHealth::Ok);

        // The first reading after the reset is the new reference and the count starts from zero.
        drive.pumpPedal(3 * kTicksPerWindow - 1, 0.6f);
        // Going from 0.1 to 0.6 across the reset is not taken as a wheel movement; otherwise the
        // suspicion would be over and NoInput could not follow on the next tick.
        QCOMPARE(monitor.health(), SteeringHealth::Ok);
        drive.pumpPedal(1, 0.6f);
        QCOMPARE(monitor.health(), SteeringHealth::NoInput);

        // A reset in the middle of a window discards what that window had seen.
        monitor.reset();
        // 100 ticks of wide travel with a still CH1, which would be enough for NotReachingChannel
        // if they stayed in the window.
        drive.sweep(100, -0.5f, 0.5f, 0.0f);
        monitor.reset();
        drive.sweep(kTicksPerWindow - 1, 0.0f, 0.0f, 0.0f);
        // The new window closes with a wheel travel of only 0.1, under the 0.25 limit, so the
        // verdict stays Ok.
        drive.sweep(1, 0.1f, 0.1f, 0.0f);
        QCOMPARE(monitor.health(), SteeringHealth::Ok);
    }

    void codesAndMessages_data()
    {
        // Held as int so that rows can pass values outside the enumeration and pin the number
        // behind each verdict.
        QTest::addColumn<int>("health");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");

        QTest::newRow("ok") << 0 << "ok" << QString();
        QTest::newRow("calibration") << 1 << "calibration_invalid"
                                     << "Steering calibration is invalid (left and right are almost the same), so "
                                        "the car's steering can't move. Recalibrate the steering.";
        QTest::newRow("not reaching") << 2 << "not_reaching_channel"
                                      << "The wheel is turning but the car's steering channel (CH1) isn't moving. "
                                         "Check the steering calibration and settings.";
        QTest::newRow("no input") << 3 << "no_input"
                                  << "No steering input from the wheel. Turn the wheel; if nothing changes, "
                                     "reconnect the wheel base.";
        // Numbers without a verdict of their own, above or below the range, read as "ok" with an
        // empty message.
        QTest::newRow("out of range") << 7 << "ok" << QString();
        QTest::newRow("negative") << -1 << "ok" << QString();
    }

    void codesAndMessages()
    {
        QFETCH(int, health);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QCOMPARE(SteeringMonitor::healthCode(SteeringHealth(health)), code);
        QCOMPARE(SteeringMonitor::healthMessage(SteeringHealth(health)), message);
    }
};

CADREL_TEST_GUILESS_MAIN(TestSteeringMonitor)
#include "tst_steeringmonitor.moc"
