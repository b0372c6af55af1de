#include "controllerrig.h"
#include "core/periodictick.h"
#include "core/precisetimertick.h"
#include "testmain.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <memory>

using cadreltest::ControllerRig;
using rigvane::PeriodicTick;
using rigvane::PreciseTimerTick;

// The steady clock of the transmit tick: one tick per wake however late it comes, the skipped
// periods counted; the timerfd where the system has one and the precise timer where it has not.
class TestPeriodicTick : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void steppedWakes_countSkippedPeriods_data()
    {
        QTest::addColumn<QList<int>>("wakeAfterMs"); // clock steps before each wake
        QTest::addColumn<int>("overruns");

        QTest::newRow("on time") << QList<int>{7, 7, 7} << 0;
        QTest::newRow("three periods skipped") << QList<int>{7, 28} << 3;
        QTest::newRow("late by less than a period") << QList<int>{10, 4, 7} << 0;
        QTest::newRow("early by the timer's rounding") << QList<int>{6, 8, 7} << 0;
        QTest::newRow("late twice") << QList<int>{15, 20} << 3;
    }

    void steppedWakes_countSkippedPeriods()
    {
        QFETCH(QList<int>, wakeAfterMs);
        QFETCH(int, overruns);
        qint64 nowMs = 5000;
        PreciseTimerTick tick([&] { return nowMs; });
        QSignalSpy ticks(&tick, &PeriodicTick::ticked);
        tick.start(7);
        tick.timer()->stop();
        for (int step : wakeAfterMs) {
            nowMs += step;
            tick.onTimerTimeout();
        }
        QCOMPARE(ticks.size(), wakeAfterMs.size());
        QCOMPARE(tick.overruns(), quint64(overruns));

        // Stopped, a stray wake gives nothing; a new start measures from its own time.
        tick.stop();
        nowMs += 100;
        tick.onTimerTimeout();
        QCOMPARE(ticks.size(), wakeAfterMs.size());
        tick.start(7);
        tick.timer()->stop();
        nowMs += 7;
        tick.onTimerTimeout();
        QCOMPARE(tick.overruns(), quint64(overruns));
    }

    void controller_threeSkippedPeriods_oneFrameAndThreeOverruns()
    {
        ControllerRig rig;
        QVERIFY(rig.connectCar());
        rig.settle();
        rig.start();
        QVERIFY(rig.controller->isRunning());
        rig.tick(3);
        const int writes = rig.writes();
        const uint frames = rig.controller->frameCount();
        QCOMPARE(rig.controller->transmitTick()->overruns(), quint64(0));

        rig.nowMs += 21; // the tick below comes four periods after the last one
        rig.tick();
        QCOMPARE(rig.controller->frameCount(), frames + 1);
        QCOMPARE(rig.writes(), writes + 1);
        QCOMPARE(rig.controller->transmitTick()->overruns(), quint64(3));

        rig.tick(2);
        QCOMPARE(rig.controller->frameCount(), frames + 3);
        QCOMPARE(rig.controller->transmitTick()->overruns(), quint64(3));
    }

    void create_choosesTheClockTheSystemHas()
    {
        qint64 nowMs = 0;
        const auto clock = [&] { return nowMs; };
#ifdef Q_OS_LINUX
        std::unique_ptr<PeriodicTick> native(PeriodicTick::create(clock, nullptr));
        QCOMPARE(native->backendName(), QStringLiteral("timerfd"));
#endif
        // No timerfd: the precise timer runs the rhythm, for real.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("precise timer")));
        std::unique_ptr<PeriodicTick> fallback(PeriodicTick::create(clock, nullptr, [] {
            errno = ENOSYS;
            return -1;
        }));
        QVERIFY(qobject_cast<PreciseTimerTick *>(fallback.get()));
        QCOMPARE(fallback->backendName(), QStringLiteral("precise timer"));
        QCOMPARE(qobject_cast<PreciseTimerTick *>(fallback.get())->timer()->timerType(),
                 Qt::PreciseTimer);
        QSignalSpy ticks(fallback.get(), &PeriodicTick::ticked);
        fallback->start(7);
        QVERIFY(fallback->isActive());
        QVERIFY(ticks.wait(1000));
        fallback->stop();
        QVERIFY(!fallback->isActive());
    }

#ifdef Q_OS_LINUX
    void timerFd_lateRead_oneTickAndOverrunsCounted()
    {
        std::unique_ptr<PeriodicTick> tick(PeriodicTick::create([] { return qint64(0); }, nullptr));
        QSignalSpy ticks(tick.get(), &PeriodicTick::ticked);
        tick->start(7);
        // The thread is held past several expiries: the kernel counts them, one tick follows.
        QThread::msleep(40);
        QVERIFY(ticks.wait(1000));
        QCOMPARE(ticks.size(), 1);
        QVERIFY2(tick->overruns() >= 3, qPrintable(QString::number(tick->overruns())));

        // A restart after a stop ticks again.
        tick->stop();
        QVERIFY(!tick->isActive());
        tick->start(7);
        ticks.clear();
        QVERIFY(ticks.wait(1000));
    }
#endif
};

CADREL_TEST_GUILESS_MAIN(TestPeriodicTick)
#include "tst_periodictick.moc"
