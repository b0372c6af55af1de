/*
 * Checks the record of restrictions that race control puts on a station: limits, stop, watchdog
 * and managed state. Calls on a RaceHold change its LoungeState, are written to the "lounge"
 * settings group where they must survive a restart, and are announced by stateChanged. A release
 * also sends stopReleased, ahead of stateChanged. Most tests step a fake clock and call the tick
 * and time-out handlers themselves, so they need no real waiting. The settings are shared by the
 * whole program, so they are cleared before each test.
 */
#include "core/racehold.h"
#include "logcapture.h"
#include "testmain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QSettings>
#include <QSignalSpy>

#include <memory>

using rigvane::LoungeState;
using rigvane::RaceHold;

namespace {

// A hold on a clock the test steps, with spies on both signals.
struct Station
{
    // The order of the members matters: the clock reads nowMs, and the spies need a living hold
    // when they are made. They are destroyed in reverse, so the spies go first. The clock keeps a
    // pointer to this Station, which must therefore stay where it was built.
    qint64 nowMs = 100000;
    std::unique_ptr<RaceHold> hold{new RaceHold([this] { return nowMs; })};
    QSignalSpy changed{hold.get(), &RaceHold::stateChanged};
    QSignalSpy released{hold.get(), &RaceHold::stopReleased};

    // This refers to the hold's own record, so a test that keeps the reference sees later changes
    // without asking again.
    const LoungeState &state() const { return hold->state(); }
    // Lets time pass with the watchdog's 250 ms ticks, as its timer would.
    void runWatchdog(qint64 ms)
    {
        // The clock moves before the tick, so the tick sees the new time. Time passes in whole
        // ticks, rounded up: 2000 ms are 8 ticks, while 2100 ms would be 9 and move the clock by
        // 2250.
        for (qint64 t = 0; t < ms; t += RaceHold::WatchdogIntervalMs) {
            nowMs += RaceHold::WatchdogIntervalMs;
            hold->onWatchdogTick();
        }
    }
};

// Reads through a fresh settings object, past the hold's own record. A key that was never written
// gives an invalid value, which converts to false, 0 or empty text.
QVariant stored(const QString &key)
{
    return QSettings().value(QStringLiteral("lounge/") + key);
}

} // namespace

class TestRaceHold : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
        // Removes the whole group. A stop or limit stored by one test would otherwise be loaded by
        // the next and make its station managed.
        QSettings().remove(QStringLiteral("lounge"));
    }

    void construction_unrestricted()
    {
        Station s;
        const LoungeState &st = s.state();
        QVERIFY(!st.managed && !st.optedOut && !st.stopped && st.stopReason.isEmpty());
        QVERIFY(!st.pitLimiter && !st.speedCap && !st.watchdog);
        QCOMPARE(st.pitLimiterPercent, 30);
        QCOMPARE(st.speedCapPercent, 60);
        QVERIFY(st.reverseAllowed);
        QCOMPARE(st.watchdogTimeoutMs, 2000);
        QVERIFY(!s.hold->isWatchdogRunning());
        QVERIFY(!s.hold->isDriverCheckOpen());
        // With nothing stored, loading leaves the station unmanaged, so there is no start-up
        // time-out to wait for.
        s.hold->load();
        QVERIFY(!s.hold->isStartupTimeoutPending());
    }

    void limits_clampedSavedAndEmittedEveryCall_data()
    {
        QTest::addColumn<QString>("limit");
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("expected");
        QTest::newRow("pit limiter 150") << "pitLimiter" << 150 << 100;
        QTest::newRow("pit limiter -5") << "pitLimiter" << -5 << 0;
        QTest::newRow("pit limiter 45") << "pitLimiter" << 45 << 45;
        QTest::newRow("speed cap 150") << "speedCap" << 150 << 100;
        QTest::newRow("speed cap -5") << "speedCap" << -5 << 0;
        // Zero is a value in its own right: the cap stays switched on at 0 percent and is not
        // taken for off.
        QTest::newRow("speed cap 0") << "speedCap" << 0 << 0;
    }

    // Runs one body for both limits. Percentages are held to 0 to 100 before they reach the record
    // and the settings, so 150 is kept and stored as 100, and -5 as 0.
    void limits_clampedSavedAndEmittedEveryCall()
    {
        QFETCH(QString, limit);
        QFETCH(int, percent);
        QFETCH(int, expected);
        Station s;
        const bool pit = limit == QLatin1String("pitLimiter");
        const auto set = [&](bool on, int p) {
            if (pit)
                s.hold->setPitLimiter(on, p);
            else
                s.hold->setSpeedCap(on, p);
        };
        set(true, percent);
        const LoungeState &st = s.state();
        QCOMPARE(pit ? st.pitLimiter : st.speedCap, true);
        QCOMPARE(pit ? st.pitLimiterPercent : st.speedCapPercent, expected);
        QCOMPARE(stored(limit).toBool(), true);
        QCOMPARE(stored(limit + QStringLiteral("Percent")).toInt(), expected);
        // The other limit is untouched.
        QCOMPARE(pit ? st.speedCap : st.pitLimiter, false);
        // No comparison with the old values: the same call again saves and emits again.
        set(true, percent);
        QCOMPARE(s.changed.count(), 2);
        set(false, percent);
        QCOMPARE(pit ? st.pitLimiter : st.speedCap, false);
        QCOMPARE(stored(limit).toBool(), false);
        // One signal per call: two identical calls to switch on and one to switch off make three.
        QCOMPARE(s.changed.count(), 3);
    }

    void reverse_savedAndEmitted()
    {
        Station s;
        s.hold->setReverseAllowed(false);
        QVERIFY(!s.state().reverseAllowed);
        QCOMPARE(stored(QStringLiteral("reverseAllowed")).toBool(), false);
        s.hold->setReverseAllowed(false);
        QCOMPARE(s.changed.count(), 2);
    }

    // The time-out is held to 500 to 30000 ms, so 100 becomes 500 and 60000 becomes 30000, while
    // 2500 passes unchanged.
    void watchdog_timeoutClampedNotSaved_data()
    {
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("expected");
        QTest::newRow("100") << 100 << 500;
        QTest::newRow("60000") << 60000 << 30000;
        QTest::newRow("2500") << 2500 << 2500;
    }

    void watchdog_timeoutClampedNotSaved()
    {
        QFETCH(int, timeoutMs);
        QFETCH(int, expected);
        Station s;
        s.hold->setWatchdog(true, timeoutMs);
        QVERIFY(s.state().watchdog);
        QCOMPARE(s.state().watchdogTimeoutMs, expected);
        QVERIFY(s.hold->isWatchdogRunning());
        QCOMPARE(s.changed.count(), 1);
        // The watchdog lives only as long as the program. Switching it on must not store a managed
        // flag either, or the next start would load the station as managed.
        QVERIFY(!QSettings().contains(QStringLiteral("lounge/watchdog")));
        QVERIFY(!QSettings().contains(QStringLiteral("lounge/watchdogTimeoutMs")));
        QVERIFY(!QSettings().contains(QStringLiteral("lounge/managed")));
        s.hold->setWatchdog(false, timeoutMs);
        QVERIFY(!s.state().watchdog);
        QVERIFY(!s.hold->isWatchdogRunning());
        QCOMPARE(s.changed.count(), 2);
    }

    void watchdog_stopsBetweenTimeoutAndOneTickAfterLastHeartbeat_data()
    {
        QTest::addColumn<int>("phaseMs"); // of the heartbeats against the watchdog's ticks
        QTest::newRow("on a tick") << 0;
        QTest::newRow("just after a tick") << 1;
        QTest::newRow("mid-way") << 125;
        QTest::newRow("just before a tick") << 249;
    }

    // Ticks come every 250 ms, so a silence over 2000 ms is noticed up to one tick late. The rows
    // shift the heartbeats against the ticks to cover both ends of that span.
    void watchdog_stopsBetweenTimeoutAndOneTickAfterLastHeartbeat()
    {
        QFETCH(int, phaseMs);
        Station s;
        cadreltest::LogCapture log;
        s.hold->setWatchdog(true, 2000);
        // Heartbeats every second for ten seconds keep the car running.
        qint64 lastHeartbeat = 0;
        qint64 tick = s.nowMs;
        for (int beat = 0; beat < 10; ++beat) {
            // Four ticks of 250 ms make up the second between two heartbeats.
            for (int i = 0; i < 4; ++i) {
                tick += RaceHold::WatchdogIntervalMs;
                if (i == 0) {
                    // Sets the clock back to the previous tick plus the phase for the heartbeat,
                    // then on to the tick itself. With phase 125 the heartbeat comes 125 ms before
                    // its tick.
                    s.nowMs = tick - RaceHold::WatchdogIntervalMs + phaseMs;
                    s.hold->apply({rigvane::LoungeRequest::Heartbeat});
                    lastHeartbeat = s.nowMs;
                }
                s.nowMs = tick;
                s.hold->onWatchdogTick();
            }
        }
        QVERIFY(!s.state().stopped);
        // The one signal is from switching the watchdog on; ten heartbeats announce nothing.
        QCOMPARE(s.changed.count(), 1);

        // Then silence: the first tick past 2000 ms stops the car.
        while (!s.state().stopped && s.nowMs - lastHeartbeat < 5000) {
            s.nowMs += RaceHold::WatchdogIntervalMs;
            s.hold->onWatchdogTick();
        }
        const qint64 silence = s.nowMs - lastHeartbeat;
        // With phase 0 the tick at exactly 2000 ms does not stop the car, and the next one does at
        // 2250. With phase 249 the silence is 1751 ms at one tick and 2001 at the next, which
        // stops it. Both ends of the range are thus reached.
        QVERIFY2(silence > 2000 && silence <= 2250, qPrintable(QString::number(silence)));
        QVERIFY(s.state().stopped);
        // A stop makes the station managed even when the watchdog gives it, though nobody entered
        // it before.
        QVERIFY(s.state().managed);
        QCOMPARE(s.state().stopReason, QStringLiteral("connection_lost"));
        QCOMPARE(stored(QStringLiteral("stopReason")).toString(), QStringLiteral("connection_lost"));
        QCOMPARE(log.matching(QStringLiteral("Race control: STOP (")),
                 QStringList{QStringLiteral("Race control: STOP ( \"connection_lost\" )")});
        QCOMPARE(s.changed.count(), 2);

        // The timer keeps running; a stopped car is not stopped again.
        s.runWatchdog(5000);
        QVERIFY(s.hold->isWatchdogRunning());
        QCOMPARE(s.changed.count(), 2);
    }

    void watchdog_offOrReleasedCountsAfresh()
    {
        Station s;
        s.hold->setWatchdog(true, 500);
        s.hold->setWatchdog(false, 500);
        // The ticks are called directly, so this shows that a tick does nothing while the watchdog
        // is off, even after ten times its time-out.
        s.runWatchdog(5000);
        QVERIFY(!s.state().stopped);

        // Switching it on restarts the silence; so does a release.
        s.hold->setWatchdog(true, 2000);
        // The 5000 ms that passed while it was off do not count. A silence of exactly 2000 ms is
        // still allowed.
        s.runWatchdog(2000);
        QVERIFY(!s.state().stopped);
        s.hold->stop(QStringLiteral("flag"));
        // Ticks during a stop must not replace its reason with connection_lost.
        s.runWatchdog(10000);
        QCOMPARE(s.state().stopReason, QStringLiteral("flag"));
        s.hold->release();
        // The 10 s spent stopped are forgotten on release. Without that the first tick would stop
        // the car again; instead it takes the ninth, at 2250 ms.
        s.runWatchdog(2000);
        QVERIFY(!s.state().stopped);
        s.runWatchdog(250);
        QCOMPARE(s.state().stopReason, QStringLiteral("connection_lost"));
    }

    void watchdog_realTimer()
    {
        // An empty clock leaves the hold to real time, and its own timer makes the ticks.
        RaceHold hold(RaceHold::Clock{});
        QSignalSpy changed(&hold, &RaceHold::stateChanged);
        QElapsedTimer elapsed;
        elapsed.start();
        hold.setWatchdog(true, 500);
        // The signal for switching on has already come, so the wait below can only end on the
        // stop.
        QCOMPARE(changed.count(), 1);
        QVERIFY(changed.wait(3000));
        const qint64 ms = elapsed.elapsed();
        // The stop is due on the first tick past 500 ms; the upper bound leaves room for a slow
        // machine.
        QVERIFY2(ms >= 500 && ms < 1500, qPrintable(QString::number(ms)));
        QCOMPARE(hold.state().stopReason, QStringLiteral("connection_lost"));
    }

    // A second stop is ignored as a whole: it changes no reason, sends no signal and logs no line.
    void stop_firstReasonStays()
    {
        Station s;
        cadreltest::LogCapture log;
        s.hold->stop(QStringLiteral("red flag"));
        QVERIFY(s.state().managed && s.state().stopped);
        s.hold->stop(QStringLiteral("other"));
        QCOMPARE(s.state().stopReason, QStringLiteral("red flag"));
        QCOMPARE(s.changed.count(), 1);
        QCOMPARE(log.matching(QStringLiteral("Race control:")),
                 QStringList{QStringLiteral("Race control: STOP ( \"red flag\" )")});
    }

    void release_clearsStopAndRestartsProtections()
    {
        Station s;
        // Releasing a station that is not stopped sends neither signal.
        s.hold->release();
        QCOMPARE(s.changed.count(), 0);
        QCOMPARE(s.released.count(), 0);

        s.hold->stop(QStringLiteral("flag"));
        // Capturing starts after the stop, so the log should hold the release line alone.
        cadreltest::LogCapture log;
        // The protections restart before anyone hears of the new state.
        connect(s.hold.get(), &RaceHold::stateChanged, this,
                [&] { QCOMPARE(s.released.count(), 1); });
        s.hold->release();
        QVERIFY(!s.state().stopped);
        QVERIFY(s.state().stopReason.isEmpty());
        QVERIFY(s.state().managed);
        QCOMPARE(s.released.count(), 1);
        // One signal came from the stop and one from the release.
        QCOMPARE(s.changed.count(), 2);
        QCOMPARE(stored(QStringLiteral("stopped")).toBool(), false);
        QCOMPARE(log.matching(QStringLiteral("Race control:")),
                 QStringList{QStringLiteral("Race control: released")});
    }

    // Leaving with an opt-out is announced even from an unmanaged station. Entering lifts the
    // opt-out, and entering again changes nothing, so the count stays at 2.
    void enter_managesOptedOutStationOnlyOnce()
    {
        Station s;
        cadreltest::LogCapture log;
        s.hold->leave(true);
        QVERIFY(s.state().optedOut);
        s.hold->enter();
        QVERIFY(s.state().managed);
        QVERIFY(!s.state().optedOut);
        QCOMPARE(stored(QStringLiteral("managed")).toBool(), true);
        QCOMPARE(s.changed.count(), 2);
        s.hold->enter();
        QCOMPARE(s.changed.count(), 2);
        QCOMPARE(log.matching(QStringLiteral("now managed")),
                 QStringList{QStringLiteral("Race control: this station is now managed")});
    }

    void leave_clearsLimitsKeepsOptOutReleasesStop()
    {
        Station s;
        s.hold->enter();
        s.hold->setPitLimiter(true, 20);
        s.hold->setSpeedCap(true, 40);
        s.hold->setReverseAllowed(false);
        s.hold->setWatchdog(true, 3000);
        s.hold->stop(QStringLiteral("flag"));
        // Forgets the signals of the set-up calls, so the count below belongs to leave() alone.
        s.changed.clear();
        cadreltest::LogCapture log;

        s.hold->leave(true);
        const LoungeState &st = s.state();
        QVERIFY(!st.managed && st.optedOut && !st.stopped && st.stopReason.isEmpty());
        QVERIFY(!st.pitLimiter && !st.speedCap && st.reverseAllowed && !st.watchdog);
        // The percentages stay as race control set them.
        QCOMPARE(st.pitLimiterPercent, 20);
        QCOMPARE(st.speedCapPercent, 40);
        QVERIFY(!s.hold->isWatchdogRunning());
        // However many fields leave() resets, listeners hear of it once, with the record already
        // complete.
        QCOMPARE(s.changed.count(), 1);
        QCOMPARE(s.released.count(), 1);
        // The list needs its own parentheses, since the comma between its entries would otherwise
        // split the macro's argument. The order is checked too: left first, then released.
        QCOMPARE(log.matching(QStringLiteral("Race control:")),
                 (QStringList{QStringLiteral("Race control: left, this station is plain driving again"),
                              QStringLiteral("Race control: released")}));
        QCOMPARE(stored(QStringLiteral("managed")).toBool(), false);
        QCOMPARE(stored(QStringLiteral("stopped")).toBool(), false);

        // Leaving again without opting out keeps the earlier opt-out.
        s.hold->leave(false);
        QVERIFY(s.state().optedOut);
        // The stop was already gone at the second leave, so no further release is sent.
        QCOMPARE(s.released.count(), 1);
    }

    void restart_keepsStopAndLimits()
    {
        {
            Station before;
            before.hold->setWatchdog(true, 5000);
            before.hold->setPitLimiter(true, 40);
            before.hold->setReverseAllowed(false);
            before.hold->stop(QStringLiteral("red flag"));
            // On disk at once, while the hold still lives: a killed program keeps the stop.
            QFile file(QSettings().fileName());
            // Reads the file itself, because another settings object in this program could answer
            // from shared memory before anything is on disk.
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray text = file.readAll();
            // These checks need the settings kept as INI text, with the group as a section and one
            // key per line.
            QVERIFY(text.contains("[lounge]"));
            QVERIFY(text.contains("stopped=true"));
            QVERIFY(text.contains("stopReason=red flag"));
        }
        Station after;
        after.hold->load();
        const LoungeState &st = after.state();
        QVERIFY(st.managed && st.stopped);
        QCOMPARE(st.stopReason, QStringLiteral("red flag"));
        QVERIFY(st.pitLimiter);
        QCOMPARE(st.pitLimiterPercent, 40);
        QVERIFY(!st.speedCap);
        QCOMPARE(st.speedCapPercent, 60);
        QVERIFY(!st.reverseAllowed);
        // Never stored: the watchdog is off at its default and the station not opted out.
        QVERIFY(!st.watchdog && !st.optedOut);
        QCOMPARE(st.watchdogTimeoutMs, 2000);
        // A station that loads as managed waits for race control to speak; if it stays silent, the
        // time-out frees the station.
        QVERIFY(after.hold->isStartupTimeoutPending());
        // Loading is silent, so whoever needs the loaded state has to read it after load().
        QCOMPARE(after.changed.count(), 0);
    }

    // Without a stored managed flag, a switched-on restriction or a forbidden reverse makes the
    // station managed. A percentage alone restricts nothing. A stored flag decides by itself, so
    // false wins even over a stored stop.
    void load_managedFollowsStoredRestrictions_data()
    {
        QTest::addColumn<QVariantMap>("keys");
        QTest::addColumn<bool>("managed");
        QTest::newRow("nothing stored") << QVariantMap{} << false;
        QTest::newRow("stopped") << QVariantMap{{"stopped", true}} << true;
        QTest::newRow("pit limiter") << QVariantMap{{"pitLimiter", true}} << true;
        QTest::newRow("speed cap") << QVariantMap{{"speedCap", true}} << true;
        QTest::newRow("no reverse") << QVariantMap{{"reverseAllowed", false}} << true;
        QTest::newRow("percent alone") << QVariantMap{{"speedCapPercent", 10}} << false;
        QTest::newRow("managed key wins")
            << QVariantMap{{"managed", false}, {"stopped", true}} << false;
        QTest::newRow("managed without restriction") << QVariantMap{{"managed", true}} << true;
    }

    void load_managedFollowsStoredRestrictions()
    {
        QFETCH(QVariantMap, keys);
        QFETCH(bool, managed);
        QSettings settings;
        for (auto it = keys.cbegin(); it != keys.cend(); ++it)
            settings.setValue(QStringLiteral("lounge/") + it.key(), it.value());
        settings.sync();
        Station s;
        s.hold->load();
        QCOMPARE(s.state().managed, managed);
        // The start-up time-out is armed for managed stations only, so both must agree in each
        // row.
        QCOMPARE(s.hold->isStartupTimeoutPending(), managed);
    }

    void load_badPercentsRead_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("expected");
        // Text that is no number falls back to the default of 60. Read as 0 it would leave a
        // station without speed once the cap is on.
        QTest::newRow("text") << QVariant(QStringLiteral("fast")) << 60;
        // Stored numbers are held to the same 0 to 100 as those set by a call, so an edited file
        // cannot bring in 500.
        QTest::newRow("above range") << QVariant(500) << 100;
        QTest::newRow("below range") << QVariant(-3) << 0;
        QTest::newRow("number as text") << QVariant(QStringLiteral("45")) << 45;
    }

    void load_badPercentsRead()
    {
        QFETCH(QVariant, value);
        QFETCH(int, expected);
        QSettings().setValue(QStringLiteral("lounge/speedCapPercent"), value);
        Station s;
        s.hold->load();
        QCOMPARE(s.state().speedCapPercent, expected);
    }

    void startupTimeout_freesStoppedStationRaceControlNeverSpokeTo()
    {
        // Only the stop and its reason are stored, so the managed state has to be derived while
        // loading.
        QSettings().setValue(QStringLiteral("lounge/stopped"), true);
        QSettings().setValue(QStringLiteral("lounge/stopReason"), QStringLiteral("red flag"));
        Station s;
        s.hold->load();
        QVERIFY(s.state().managed && s.state().stopped);
        QVERIFY(s.hold->isStartupTimeoutPending());

        cadreltest::LogCapture log;
        // Calls the handler directly instead of waiting for the timer. It goes through the same
        // leaving as leave(), which the log lines below show, but without an opt-out.
        s.hold->onStartupTimeout();
        QVERIFY(!s.state().managed && !s.state().stopped && !s.state().optedOut);
        QCOMPARE(s.released.count(), 1);
        QCOMPARE(s.changed.count(), 1);
        QCOMPARE(log.matching(QStringLiteral("Race control:")),
                 (QStringList{QStringLiteral("Race control: not heard from since start-up"),
                              QStringLiteral("Race control: left, this station is plain driving again"),
                              QStringLiteral("Race control: released")}));

        // Freed for good: the next start is unmanaged.
        Station next;
        next.hold->load();
        QVERIFY(!next.state().managed && !next.state().stopped);
        QVERIFY(!next.hold->isStartupTimeoutPending());
    }

    void startupTimeout_cancelledOrUnmanagedDoesNothing()
    {
        QSettings().setValue(QStringLiteral("lounge/pitLimiter"), true);
        Station s;
        s.hold->load();
        // Cancelling ends only the wait; the loaded limit stays in force.
        s.hold->cancelStartupTimeout();
        QVERIFY(!s.hold->isStartupTimeoutPending());
        QVERIFY(s.state().pitLimiter);

        Station other;
        other.hold->load();
        // The stored limit made this station managed, and leaving undoes that. A time-out arriving
        // afterwards finds nothing to free and must not log or signal.
        other.hold->leave(false);
        other.changed.clear();
        cadreltest::LogCapture log;
        other.hold->onStartupTimeout();
        QCOMPARE(other.changed.count(), 0);
        QVERIFY(log.matching(QStringLiteral("Race control:")).isEmpty());
    }

    void driverCheck_windowOf600ms()
    {
        Station s;
        s.hold->setDriverCheckPassThrough(true);
        QVERIFY(s.hold->isDriverCheckOpen());
        // The window is open up to but not including 600 ms: open at 599, closed at 600.
        s.nowMs += 599;
        QVERIFY(s.hold->isDriverCheckOpen());
        s.nowMs += 1;
        QVERIFY(!s.hold->isDriverCheckOpen());
        // Renewed by calling again; closed at once by false.
        s.hold->setDriverCheckPassThrough(true);
        s.nowMs += 300;
        s.hold->setDriverCheckPassThrough(true);
        // This is 800 ms after the first call but 500 after the second, so the window counts from
        // the latest one.
        s.nowMs += 500;
        QVERIFY(s.hold->isDriverCheckOpen());
        s.hold->setDriverCheckPassThrough(false);
        QVERIFY(!s.hold->isDriverCheckOpen());
        // The window is no part of the record.
        QCOMPARE(s.changed.count(), 0);
    }
};

CADREL_TEST_GUILESS_MAIN(TestRaceHold)
#include "tst_racehold.moc"
