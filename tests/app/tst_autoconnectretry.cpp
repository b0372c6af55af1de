/*
 * Checks the retry loop that waits for a missing device, mostly by calling tick() by hand so that
 * no test sits through real seconds. Each loop gets two callbacks, one that tries to reconnect and
 * one that tells whether the device is there, and start() comes before the ticks. The callbacks'
 * own counters, the remaining budget and the finished signal then show how the loop ended: device
 * found, budget used up, or stopped from outside.
 */
#include "testmain.h"

#include "app/autoconnectretry.h"

#include <QSignalSpy>

class TestAutoConnectRetry : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void missingDevice_retriesFifteenTimesThenStops()
    {
        int reconnects = 0;
        rigvane::AutoConnectRetry retry([&] { ++reconnects; }, [] { return false; });
        QSignalSpy finished(&retry, &rigvane::AutoConnectRetry::finished);
        retry.start();
        QCOMPARE(retry.intervalMs(), 1000);
        // Fourteen of the fifteen ticks, so an end that comes one tick early is caught while one
        // try is still left.
        for (int i = 0; i < 14; ++i)
            retry.tick();
        QVERIFY(retry.isActive());
        QCOMPARE(finished.count(), 0);
        retry.tick();
        QCOMPARE(reconnects, 15);
        QVERIFY(!retry.isActive());
        QCOMPARE(finished.count(), 1);
        // A tick that still arrives after the end does nothing.
        retry.tick();
        QCOMPARE(reconnects, 15);
    }

    // The device turns up inside the fourth reconnect. The check therefore has to follow the
    // reconnect within the same tick: made before it, the loop would still be active after four
    // ticks.
    void deviceAppears_stopsAtThatTick()
    {
        int reconnects = 0;
        bool plugged = false;
        rigvane::AutoConnectRetry retry([&] {
            ++reconnects;
            if (reconnects == 4)
                plugged = true;
        }, [&] { return plugged; });
        QSignalSpy finished(&retry, &rigvane::AutoConnectRetry::finished);
        retry.start();
        for (int i = 0; i < 4; ++i)
            retry.tick();
        QVERIFY(!retry.isActive());
        QCOMPARE(reconnects, 4);
        QCOMPARE(finished.count(), 1);
    }

    // Snapshot mode: no reconnect is tried, but the budget still runs out.
    void withoutReconnect_stillRunsItsCourse()
    {
        int checks = 0;
        rigvane::AutoConnectRetry retry(nullptr, [&] { ++checks; return false; });
        retry.start();
        for (int i = 0; i < 15; ++i)
            retry.tick();
        QCOMPARE(checks, 15);
        QVERIFY(!retry.isActive());
    }

    // A reconnect that waits in a local event loop lets the timer fire again; that tick must
    // not start a second reconnect inside the first nor use up the budget.
    void tickDuringReconnect_isSkipped()
    {
        int depth = 0;
        int maxDepth = 0;
        int reconnects = 0;
        // The callback needs the object it is handed to, so it reaches it through a pointer that
        // is set after construction and before the first tick.
        rigvane::AutoConnectRetry *self = nullptr;
        rigvane::AutoConnectRetry retry([&] {
            ++reconnects;
            maxDepth = qMax(maxDepth, ++depth);
            self->tick();
            self->tick();
            --depth;
        }, [] { return false; });
        self = &retry;
        retry.start();
        retry.tick();
        QCOMPARE(maxDepth, 1);
        QCOMPARE(reconnects, 1);
        QCOMPARE(retry.remaining(), 14);
    }

    void realTimer_ticksOnItsOwn()
    {
        int reconnects = 0;
        rigvane::AutoConnectRetry retry([&] { ++reconnects; }, [&] { return reconnects >= 1; });
        QSignalSpy finished(&retry, &rigvane::AutoConnectRetry::finished);
        retry.start();
        // The interval is 1000 ms, so three seconds leave room for a slow first tick.
        QVERIFY(finished.wait(3000));
        QCOMPARE(reconnects, 1);
    }

    // A tick whose reconnect stops the loop is not charged: the budget reads 15 and not 14, and no
    // finished signal is sent.
    void stoppedDuringReconnect_staysStopped()
    {
        rigvane::AutoConnectRetry *self = nullptr;
        rigvane::AutoConnectRetry retry([&] { self->stop(); }, [] { return false; });
        self = &retry;
        QSignalSpy finished(&retry, &rigvane::AutoConnectRetry::finished);
        retry.start();
        retry.tick();
        QVERIFY(!retry.isActive());
        QCOMPARE(retry.remaining(), 15);
        QCOMPARE(finished.count(), 0);
    }
};

CADREL_TEST_GUILESS_MAIN(TestAutoConnectRetry)
#include "tst_autoconnectretry.moc"
