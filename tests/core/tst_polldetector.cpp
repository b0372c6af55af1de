/*
 * Steps a PollDetector through scripted orders of start, poll, time-out and cancel, then lets its
 * real timers drive one run. A row of the table gives the calls and the answers of the poll step.
 * The test compares how often the step ran, which signals came out and what state is left. Rows
 * call poll() and timeOut() by hand, so their outcome does not hang on timing. The last test
 * starts a second run from inside the done signal.
 */
#include "core/polldetector.h"

#include "testmain.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using rigvane::PollDetector;

// A QTest column holds its values by meta type, so the list of steps has to be known to that
// system.
Q_DECLARE_METATYPE(QList<PollDetector::Step>)

// The poll-until-timeout run under every device detection: a run ends once, by its poll step or
// by its time-out, and a cancelled or finished run stays quiet.
class TestPollDetector : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    // events: s start, p poll, t time-out, c cancel. answers: what the step says, poll by poll.
    void run_data()
    {
        using S = PollDetector::Step;
        QTest::addColumn<QString>("events");
        QTest::addColumn<QList<PollDetector::Step>>("answers");
        QTest::addColumn<int>("verdict"); // -1: none set
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("dones");
        QTest::addColumn<int>("failures");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("timedOut");

        QTest::newRow("done before the time-out")
            << "spppt" << QList<S>{S::Pending, S::Pending, S::Done} << -1 << 3 << 1 << 0 << false << false;
        QTest::newRow("failed by a poll, the time-out after it ignored")
            << "sppt" << QList<S>{S::Pending, S::Failed} << -1 << 2 << 0 << 1 << false << false;
        // Without a verdict the time-out counts as a failure. The last p must not reach the step,
        // so steps stays at 2.
        QTest::newRow("time-out fails, later polls ignored")
            << "spptp" << QList<S>{S::Pending, S::Pending} << -1 << 2 << 0 << 1 << false << true;
        // The verdict turns the time-out into a done, yet timedOut() still reports how the run
        // ended.
        QTest::newRow("time-out with a verdict of done")
            << "spt" << QList<S>{S::Pending} << int(S::Done) << 1 << 1 << 0 << false << true;
        QTest::newRow("a pending verdict still ends the run")
            << "st" << QList<S>{} << int(S::Pending) << 0 << 0 << 1 << false << true;
        QTest::newRow("cancel ends without a result")
            << "spcpt" << QList<S>{S::Pending} << -1 << 1 << 0 << 0 << false << false;
        // The time-out gives the one failure, then the second start lets the next poll take the
        // second answer, Done. timedOut() is false at the end, so a new start clears it.
        QTest::newRow("restart after a time-out runs again")
            << "sptsp" << QList<S>{S::Pending, S::Done} << -1 << 2 << 1 << 1 << false << false;
        QTest::newRow("restart while running keeps one run")
            << "spsp" << QList<S>{S::Pending, S::Pending} << -1 << 2 << 0 << 0 << true << false;
        QTest::newRow("never started")
            << "ptc" << QList<S>{S::Done} << -1 << 0 << 0 << 0 << false << false;
    }

    void run()
    {
        QFETCH(QString, events);
        QFETCH(QList<PollDetector::Step>, answers);
        QFETCH(int, verdict);
        QFETCH(int, steps);
        QFETCH(int, dones);
        QFETCH(int, failures);
        QFETCH(bool, running);
        QFETCH(bool, timedOut);

        // Polls every 25 ms for at most 10 s. The test runs no event loop of its own between the
        // calls, so the script sets the pace.
        PollDetector run(25, 10000);
        int stepped = 0;
        // Polls past the end of the answers get Pending, so a poll too many shows up as a wrong
        // step count instead of an index out of range.
        run.setPollStep([&] {
            ++stepped;
            return stepped <= answers.size() ? answers.at(stepped - 1) : PollDetector::Pending;
        });
        if (verdict >= 0)
            run.setTimeoutVerdict([verdict] { return PollDetector::Step(verdict); });
        QSignalSpy done(&run, &PollDetector::done);
        QSignalSpy failed(&run, &PollDetector::failed);
        for (const QChar event : events) {
            switch (event.toLatin1()) {
            case 's': run.start(); break;
            case 'p': run.poll(); break;
            case 't': run.timeOut(); break;
            case 'c': run.cancel(); break;
            }
        }
        QCOMPARE(stepped, steps);
        QCOMPARE(done.size(), dones);
        QCOMPARE(failed.size(), failures);
        QCOMPARE(run.isRunning(), running);
        QCOMPARE(run.timedOut(), timedOut);
        // A run that was never started has no timer to ask, as in the row "ptc".
        if (!running && run.timeoutTimer())
            QVERIFY(!run.timeoutTimer()->isActive());
    }

    void timers_madeOnStartAndDriveTheRun()
    {
        PollDetector run(1, 40);
        QVERIFY(!run.pollTimer());
        QVERIFY(!run.timeoutTimer());
        QCOMPARE(run.intervalMs(), 1);
        QCOMPARE(run.timeoutMs(), 40);

        int stepped = 0;
        run.setPollStep([&] { ++stepped; return PollDetector::Pending; });
        QSignalSpy failed(&run, &PollDetector::failed);
        run.start();
        QVERIFY(run.pollTimer() && run.timeoutTimer());
        QCOMPARE(run.pollTimer()->interval(), 1);
        QVERIFY(!run.pollTimer()->isSingleShot());
        QCOMPARE(run.timeoutTimer()->interval(), 40);
        QVERIFY(run.timeoutTimer()->isSingleShot());
        QVERIFY(run.timeoutTimer()->isActive());

        // Returns as soon as failed arrives, about 40 ms after the start; the 5 s only bound a
        // slow machine.
        QVERIFY(failed.wait(5000));
        QVERIFY(stepped > 0);
        QVERIFY(run.timedOut());
        QVERIFY(!run.isRunning());
    }

    // The handler runs inside poll(), so the finished run must be closed before done goes out, and
    // nothing after the signal may undo the new start.
    void finishedHandler_canStartTheNextRun()
    {
        PollDetector run(25, 10000);
        run.setPollStep([] { return PollDetector::Done; });
        int dones = 0;
        connect(&run, &PollDetector::done, this, [&] {
            // Only the first done restarts, so the second poll leaves the detector idle with a
            // count of 2.
            if (++dones == 1)
                run.start();
        });
        run.start();
        run.poll();
        QVERIFY(run.isRunning());
        QVERIFY(run.timeoutTimer()->isActive());
        run.poll();
        QCOMPARE(dones, 2);
        QVERIFY(!run.isRunning());
    }
};

CADREL_TEST_GUILESS_MAIN(TestPollDetector)
#include "tst_polldetector.moc"
