// The drive loop as the application runs it, on a thread of its own (the machine's clock), and
// its snapshot handover on the stepped clock: settings reach the next frame, one writer keeps
// text and frames whole, the safety stops and the race watchdog act inside the loop's tick,
// and a GUI thread that stops answering neither stops the frames nor gets them replayed. A
// transmitter that stops reading gets the newest frame when it reads again, and every line;
// what it sends back is read beside the loop and reaches the GUI thread whole.
#include "blockguithread.h"
#include "controllerrig.h"
#include "core/driveloop.h"
#include "core/periodictick.h"
#include "core/portwriter.h"
#include "core/racehold.h"
#include "core/telemetrystate.h"
#include "core/threadpriority.h"
#include "motion/motiontelemetrysender.h"
#include "scriptedwheel.h"
#include "testmain.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QObject>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

using cadreltest::blockGuiThread;

using cadreltest::ControllerRig;
using rigvane::AxisSettings;
using rigvane::RigvaneController;

namespace {

constexpr int kNeutral = 992;

// No soft start, no spike rejection: the ESC channel follows the throttle.
AxisSettings plainSettings()
{
    AxisSettings s;
    s.softStartEnabled = false;
    s.throttleSpikeRejectionEnabled = false;
    return s;
}

// A car on the machine's clock, transmitting, with a few frames already at the transmitter.
bool startMachineCar(ControllerRig &rig, const AxisSettings &settings)
{
    if (!rig.connectCar())
        return false;
    rig.controller->setAxisSettings(settings);
    rig.settle();
    rig.controller->startTransmission();
    return rig.controller->isRunning() && rig.transmitter.waitForRcFrames(5, 3000);
}

// A pseudo-terminal keeps no output queue that the port could see: the writer looks at the
// transmitter's end instead.
void useTransmitterQueue(ControllerRig &rig)
{
    rigvane::DriveLoop *loop = rig.controller->driveLoop();
    const int master = rig.transmitter.masterFd();
    loop->setKernelQueue(rigvane::PortWriter::pseudoTerminalPeer(master));
}

QByteArray textLine(const char *tag, int i)
{
    return QByteArray(tag) + ' ' + QByteArray::number(i) + ' ' + QByteArray(40, 'y') + '\n';
}

// Each line in order, whole, somewhere in bytes.
bool containsInOrder(const QByteArray &bytes, const char *tag, int count)
{
    qsizetype at = 0;
    for (int i = 0; i < count; ++i) {
        at = bytes.indexOf(textLine(tag, i), at);
        if (at < 0)
            return false;
    }
    return true;
}

} // namespace

class TestDriveLoop : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
        // A race hold is stored across restarts; every case starts without one.
        QSettings().remove(QStringLiteral("lounge"));
    }

    void loopHasItsOwnThreadOnTheMachineClock()
    {
        ControllerRig stepped;
        QVERIFY(!stepped.controller->driveLoop()->hasOwnThread());
        ControllerRig machine(ControllerRig::Clock::Machine);
        QVERIFY(machine.controller->driveLoop()->hasOwnThread());
        QVERIFY(machine.controller->driveLoop()->thread() != QThread::currentThread());
    }

    // Where the loop runs is what its owner asks for, whichever clock it is given; the tick a
    // test holds comes with the caller's thread.
    void threadingIsTheOwnersChoice_whateverTheClock_data()
    {
        QTest::addColumn<bool>("steppedClock");
        QTest::addColumn<bool>("ownThread");
        QTest::newRow("stepped clock, own thread") << true << true;
        QTest::newRow("machine clock, caller's thread") << false << false;
    }
    void threadingIsTheOwnersChoice_whateverTheClock()
    {
        QFETCH(bool, steppedClock);
        QFETCH(bool, ownThread);
        std::atomic<qint64> stepped{0};
        QElapsedTimer machine;
        machine.start();
        rigvane::DriveLoop::Clock clock;
        if (steppedClock)
            clock = [&stepped] { return stepped.load(); };
        else
            clock = [&machine] { return machine.elapsed(); };
        rigvane::DriveLoop loop(clock, {}, nullptr, nullptr,
                                ownThread ? rigvane::DriveThreading::OwnThread
                                          : rigvane::DriveThreading::CallerThread);
        QCOMPARE(loop.hasOwnThread(), ownThread);
        QCOMPARE(loop.thread() != QThread::currentThread(), ownThread);
        QCOMPARE(loop.parent(), nullptr);
        if (!ownThread)
            QVERIFY(qobject_cast<rigvane::PreciseTimerTick *>(loop.tick()));
        // A command sent from here runs on the loop's own thread.
        QThread *ranOn = nullptr;
        loop.inspect([&ranOn] { ranOn = QThread::currentThread(); });
        QCOMPARE(ranOn == QThread::currentThread(), !ownThread);
    }

    // Idle, the loop reads the controls for the screens at every refresh, but it wakes the GUI
    // thread only for values it has not had yet: nothing moving costs that thread nothing, and
    // a pedal that moves is told at the next refresh.
    void idleRefresh_wakesTheGuiOnlyForNewValues()
    {
        ControllerRig rig(ControllerRig::Clock::Machine);
        QVERIFY(rig.connect(ControllerRig::Pedals));
        rig.settle();
        rigvane::DriveLoop *loop = rig.controller->driveLoop();
        QVERIFY(loop->hasOwnThread());
        int notices = 0;
        QObject receiver;
        connect(loop, &rigvane::DriveLoop::liveAvailable, &receiver, [&notices] { ++notices; });
        const auto refresh = [&] {
            loop->refreshIdle();
            loop->inspect([] {});
            // The notices cross to this thread as queued calls.
            QCoreApplication::processEvents();
        };
        refresh();
        notices = 0;
        for (int i = 0; i < 10; ++i)
            refresh();
        QCOMPARE(notices, 0);

        rig.setPedals(1.0f, -1.0f);
        refresh();
        QCOMPARE(notices, 1);
        QCOMPARE(rig.controller->motionTelemetrySender()->controlsProvider().throttle, 1.0f);
        refresh();
        QCOMPARE(notices, 1);
    }

    // With no device connected an idle refresh would read what it read last time: it does not
    // wake the loop's thread until a setting or a command changes what it reads, or a device
    // to poll is connected. The driver check's window, asked shut every 200 ms while it is
    // shut, changes nothing.
    void idleRefresh_withNothingToPoll_staysOffTheLoopsThread()
    {
        ControllerRig rig(ControllerRig::Clock::Machine);
        rig.settle();
        RigvaneController *c = rig.controller.get();
        rigvane::DriveLoop *loop = c->driveLoop();
        // The refreshes that ran of five sent after between.
        const auto refreshesAfter = [loop](const std::function<void()> &between) {
            const quint64 before = (loop->inspect([] {}), loop->idleRefreshesRun());
            loop->refreshIdle();   // after a command: it reads
            between();
            for (int i = 0; i < 5; ++i)
                loop->refreshIdle();
            loop->inspect([] {});
            return loop->idleRefreshesRun() - before - 1;
        };
        AxisSettings inverted = plainSettings();
        inverted.axes[AxisSettings::Throttle].inverted = true;
        QCOMPARE(refreshesAfter([] {}), quint64(0));
        QCOMPARE(refreshesAfter([c] { c->setDriverCheckPassThrough(false); }), quint64(0));
        const auto shapedThrottle = [c] {
            return c->motionTelemetrySender()->controlsProvider().throttle;
        };
        QCOMPARE(shapedThrottle(), 0.0f);
        // An inverted throttle at rest reads fully pressed, device or none.
        QCOMPARE(refreshesAfter([c, &inverted] { c->setAxisSettings(inverted); }), quint64(1));
        QTRY_COMPARE(shapedThrottle(), 1.0f);
        QCOMPARE(refreshesAfter([loop] { loop->setReverseToggled(false); }), quint64(1));

        QVERIFY(rig.connect(ControllerRig::Pedals));
        rig.settle();
        QCOMPARE(refreshesAfter([] {}), quint64(5));
    }

    // A setting changed between two ticks drives the very next frame.
    void settingChangedMidRun_drivesTheNextFrame_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("expected");   // -1: below the frame before it
        QTest::newRow("axis pit limiter") << "pitLimiter" << -1;
        QTest::newRow("race speed cap") << "speedCap" << -1;
        QTest::newRow("race stop") << "raceStop" << kNeutral;
    }

    void settingChangedMidRun_drivesTheNextFrame()
    {
        QFETCH(QString, change);
        QFETCH(int, expected);
        ControllerRig rig;
        QVERIFY(rig.connectCar());
        rig.controller->setAxisSettings(plainSettings());
        rig.settle();
        rig.start();
        rig.tick();
        rig.setPedals(1.0f, -1.0f);
        rig.settle();
        rig.tick(3);
        const int before = rig.lastChannels()[1];
        QVERIFY(before > 1700);

        if (change == QLatin1String("pitLimiter")) {
            AxisSettings s = plainSettings();
            s.pitLimiterEnabled = true;
            rig.controller->setAxisSettings(s);
        } else if (change == QLatin1String("speedCap")) {
            rig.controller->raceHold()->setSpeedCap(true, 30);
        } else {
            rig.controller->raceHold()->stop(QStringLiteral("marshal"));
        }
        rig.tick();
        const int after = rig.lastChannels()[1];
        if (expected >= 0)
            QCOMPARE(after, expected);
        else
            QVERIFY2(after < before, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
        QVERIFY(rig.controller->isRunning());
    }

    // The same handover across threads: once a frame carries the new setting, no later frame
    // goes back to the old one.
    void settingChangedWhileTheLoopRuns_holdsFromItsFirstFrame()
    {
        ControllerRig rig(ControllerRig::Clock::Machine);
        QVERIFY(startMachineCar(rig, plainSettings()));
        rig.setPedals(1.0f, -1.0f);
        QTRY_VERIFY(!rig.transmitter.rcFrames().isEmpty()
                    && rig.transmitter.rcFrames().last().channels[1] > 1700);
        const qsizetype changedAt = rig.transmitter.rcFrames().size();
        rig.controller->raceHold()->setSpeedCap(true, 30);
        const auto capped = [](const cadreltest::FakeTransmitter::RcFrame &f) {
            return f.channels[1] < 1400;
        };
        QTRY_VERIFY(capped(rig.transmitter.rcFrames().last()));
        QVERIFY(rig.transmitter.waitForRcFrames(int(rig.transmitter.rcFrames().size()) + 20, 3000));
        const auto frames = rig.transmitter.rcFrames();
        const auto first = std::find_if(frames.cbegin() + changedAt, frames.cend(), capped);
        QVERIFY(std::all_of(first, frames.cend(), capped));
        rig.controller->stopTransmission();
    }

    // The loop asks for its priority whatever the log lets through: with the loop's info
    // messages filtered its thread still runs at what the machine grants a thread that asks.
    void loopPriority_isRequestedWithInfoLoggingFiltered()
    {
        QString granted;
        std::thread([&granted] { granted = rigvane::ThreadPriority::raiseCurrentThread(); }).join();
        if (granted.startsWith(QLatin1String("normal")))
            QSKIP("this machine grants a thread neither real-time nor a raised priority");

        QLoggingCategory::setFilterRules(QStringLiteral("cadrel.core.loop.info=false"));
        const auto restore = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
        ControllerRig rig(ControllerRig::Clock::Machine);
        rigvane::DriveLoop *loop = rig.controller->driveLoop();
        int policy = -1;
        int nice = 0;
        loop->inspect([&] {
            policy = sched_getscheduler(0);
            nice = getpriority(PRIO_PROCESS, id_t(gettid()));
        });
        if (granted.startsWith(QLatin1String("real-time")))
            QCOMPARE(policy, SCHED_FIFO);
        else
            QCOMPARE(nice, rigvane::ThreadPriority::RaisedNice);
    }

    // The transmitter stops reading for a while (a USB hiccup, a busy module) and reads
    // again: the first frame it reads is the newest, not one from before the stall, and text
    // written meanwhile (more than the pseudo-terminal holds) arrives whole and in order.
    void transmitterStall_firstFrameReadIsTheNewest_data()
    {
        QTest::addColumn<int>("lines");
        QTest::newRow("frames only") << 0;
        QTest::newRow("text beyond the port's buffer") << 600;
    }

    void transmitterStall_firstFrameReadIsTheNewest()
    {
        QFETCH(int, lines);
        ControllerRig rig(ControllerRig::Clock::Machine);
        QVERIFY(startMachineCar(rig, plainSettings()));
        useTransmitterQueue(rig);
        cadreltest::FakeTransmitter &tx = rig.transmitter;
        const int centre = rig.lastChannels()[0];
        rig.setSteering(-1.0f);
        QTRY_VERIFY(tx.rcFrames().last().channels[0] < centre - 300);

        tx.setReading(false);
        const qsizetype before = tx.rcFrames().size();
        for (int i = 0; i < lines; ++i)
            QVERIFY(rig.controller->serialWrite(textLine("STALL", i)) > 0);
        QTest::qWait(400);
        // The car turns just before the transmitter reads again: every frame built during the
        // stall still points the other way.
        rig.setSteering(1.0f);
        QTRY_VERIFY(rig.controller->channelValue(0) > centre + 300);
        tx.setReading(true);

        QVERIFY(tx.waitForRcFrames(int(before) + 20, 3000));
        const auto frames = tx.rcFrames();
        for (qsizetype i = before; i < frames.size(); ++i)
            QVERIFY2(frames.at(i).channels[0] > centre + 300, qPrintable(QString::number(i - before)));
        QCOMPARE(tx.badFrameCount(), 0);
        QVERIFY(containsInOrder(tx.bytesReceived(), "STALL", lines));
        rig.controller->stopTransmission();
        QVERIFY(tx.waitForLine("STOP"));
    }

    // Closing the application while the transmitter is slow to read: the STOP still leaves
    // the port, behind everything written before it, and nothing follows it. One that does
    // not read at all holds the close up for the bound only, and that is logged.
    void quitWhileTransmitting_stopLeavesThePortFirst_data()
    {
        QTest::addColumn<bool>("reads");
        QTest::newRow("transmitter reads slowly") << true;
        QTest::newRow("transmitter does not read") << false;
    }

    void quitWhileTransmitting_stopLeavesThePortFirst()
    {
        QFETCH(bool, reads);
        ControllerRig rig(ControllerRig::Clock::Machine);
        QVERIFY(startMachineCar(rig, plainSettings()));
        useTransmitterQueue(rig);
        rig.transmitter.setReading(false);
        // More than the pseudo-terminal holds, so some of it still waits in the writer.
        constexpr int kLines = 480;
        for (int i = 0; i < kLines; ++i)
            QVERIFY(rig.controller->serialWrite(textLine("QUIT", i)) > 0);

        // 512 bytes every 2 ms: the last bytes take about a tenth of a second to be read.
        std::atomic<bool> done{false};
        QByteArray read;
        std::thread reader([&, master = rig.transmitter.masterFd()] {
            char buf[512];
            while (reads && !done.load()) {
                const ssize_t n = ::read(master, buf, sizeof buf);
                if (n > 0)
                    read.append(buf, qsizetype(n));
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        if (!reads) {
            QTest::ignoreMessage(QtWarningMsg,
                                 "The transmitter did not take the last commands within 200 ms; "
                                 "its port closes anyway");
        }
        QElapsedTimer closing;
        closing.start();
        rig.controller.reset();
        const qint64 closeMs = closing.elapsed();
        QTest::qWait(100);
        done.store(true);
        reader.join();

        const int bound = rigvane::RigvaneController::QuitDrainMs;
        QVERIFY2(closeMs < bound + 150, qPrintable(QString::number(closeMs)));
        if (!reads) {
            QVERIFY2(closeMs >= bound, qPrintable(QString::number(closeMs)));
            return;
        }
        QVERIFY2(read.endsWith(rigvane::TransmitterLink::StopLine),
                 read.right(40).toHex(' ').constData());
        QVERIFY(containsInOrder(read, "QUIT", kLines));
    }

    // The transmitter's telemetry is read and cut where the port lives: with the GUI thread
    // blocked the port is read all the same, and when the GUI returns every frame reaches it
    // once and in order, the ELRS parameter replies among them.
    void telemetry_readBesideTheLoop_reachesTheGuiInOrder()
    {
        ControllerRig rig(ControllerRig::Clock::Machine);
        QVERIFY(rig.connectTransmitter());
        QSignalSpy frames(rig.controller->telemetryState(), &rigvane::TelemetryState::crsfFrameReceived);
        QSignalSpy stats(rig.controller->telemetryState(), &rigvane::TelemetryState::linkStatisticsUpdated);
        struct Sent
        {
            quint8 type;
            QByteArray payload;
        };
        QVector<Sent> sent;
        for (int i = 0; i < 40; ++i) {
            const char n = char(i);
            sent.push_back({0x14, QByteArray::fromHex("3a3c64000a0201053c") + n});
            sent.push_back({0x08, QByteArray::fromHex("00a8001e0003e8") + n});
            sent.push_back({0x02, QByteArray::fromHex("1f4a1b8003b20c8001f4012c00b4") + n});
            sent.push_back({0x1E, QByteArray::fromHex("00640032ff") + n});
            sent.push_back({0x21, QByteArray("ACRO") + char('A' + i % 26) + '\0'});
            // A parameter entry, destination the handset, origin the transmitter module.
            sent.push_back({0x2B, QByteArray::fromHex("eaee") + n + QByteArray::fromHex("00000953")});
        }
        int unreadAtEnd = -1;
        blockGuiThread(600, [&] {
            for (const Sent &s : sent)
                rig.transmitter.injectFrame(s.type, s.payload);
            QElapsedTimer reading;
            reading.start();
            while (rig.transmitter.unreadByApplication() > 0 && reading.elapsed() < 250)
                QThread::usleep(500);
            unreadAtEnd = rig.transmitter.unreadByApplication();
        });
        QCOMPARE(unreadAtEnd, 0);
        QTRY_COMPARE(frames.size(), sent.size());
        for (qsizetype i = 0; i < sent.size(); ++i) {
            QCOMPARE(frames.at(i).at(0).value<uint8_t>(), sent.at(i).type);
            QCOMPARE(frames.at(i).at(1).toByteArray(), sent.at(i).payload);
        }
        QCOMPARE(stats.size(), 40);
    }

    // The port lives on the loop's thread: a transmitter that goes away there is closed at
    // once and reported on the GUI thread, the link reconnects, and on the new port the frames
    // flow and its telemetry is read and cut afresh.
    void transmitterLost_onTheLoopsThread_closesAndReconnects()
    {
        ControllerRig rig(ControllerRig::Clock::Machine);
        QVERIFY(startMachineCar(rig, plainSettings()));
        QSignalSpy connected(rig.controller.get(), &RigvaneController::serialConnectedChanged);
        QSignalSpy names(rig.controller.get(), &RigvaneController::serialPortNameChanged);
        rig.unplugTransmitter();
        QTRY_VERIFY(!rig.controller->isSerialConnected());
        QCOMPARE(connected.size(), 1);
        QCOMPARE(connected.at(0).at(0).toBool(), false);
        QCOMPARE(names.size(), 1);
        QVERIFY(names.at(0).at(0).toString().isEmpty());
        QVERIFY(rig.controller->transmitterLink()->isReconnecting());

        QVERIFY(rig.openTransmitter());
        rig.controller->reconnectTick();
        QVERIFY(rig.controller->isSerialConnected());
        QVERIFY(rig.transmitter.waitForRcFrames(5, 3000));
        QSignalSpy stats(rig.controller->telemetryState(), &rigvane::TelemetryState::linkStatisticsUpdated);
        rig.transmitter.injectFrame(0x14, QByteArray::fromHex("3a3c64000a0201053c07"));
        QTRY_COMPARE(stats.size(), 1);
        // Closed by the user, the port on the loop's thread goes quietly.
        rig.controller->disconnectTransmitter();
        QVERIFY(!rig.controller->isSerialConnected());
        QVERIFY(!rig.controller->transmitterLink()->isReconnecting());
    }

    // Text from the GUI thread and the loop's frames share the port: every frame and every
    // line arrives whole and in order.
    void textAndFrames_interleaveOnlyAtFrameBoundaries()
    {
        ControllerRig rig(ControllerRig::Clock::Machine);
        QVERIFY(startMachineCar(rig, plainSettings()));
        constexpr int kLines = 200;
        for (int i = 0; i < kLines; ++i) {
            QVERIFY(rig.controller->serialWrite(QByteArray("PING ") + QByteArray::number(i)
                                                + QByteArray(40, 'x') + '\n')
                    > 0);
            if (i % 20 == 19)
                QTest::qWait(15);
        }
        rig.controller->stopTransmission();
        QVERIFY(rig.transmitter.waitForLine("STOP"));
        const auto written = qsizetype(rig.controller->driveLoop()->framesWritten());
        QTRY_COMPARE(rig.transmitter.rcFrames().size(), written);
        QCOMPARE(rig.transmitter.badFrameCount(), 0);
        QStringList pings;
        for (const QByteArray &line : rig.transmitter.linesReceived()) {
            if (line.startsWith("PING "))
                pings << QString::fromLatin1(line);
        }
        QCOMPARE(pings.size(), kLines);
        for (int i = 0; i < kLines; ++i)
            QCOMPARE(pings.at(i), QStringLiteral("PING %1%2").arg(i).arg(QString(40, u'x')));
    }

    // Each stop fires in the loop's own tick: frames end and STOP goes out while the GUI thread
    // is still blocked; the GUI learns of it afterwards, once.
    void safetyStops_fireInsideTheLoop_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("message");
        QTest::newRow("wheel base lost") << "wheel" << "Wheel base disconnected";
        QTest::newRow("pedals lost") << "pedals"
                                     << "Pedals disconnected. Transmission stopped for safety.";
        QTest::newRow("throttle spike")
            << "spike"
            << "Transmission stopped for safety: impossible throttle spike detected. Verify the "
               "pedals and press Start Transmission again.";
    }

    void safetyStops_fireInsideTheLoop()
    {
        QFETCH(QString, cause);
        QFETCH(QString, message);
        ControllerRig rig(ControllerRig::Clock::Machine);
        AxisSettings settings = plainSettings();
        settings.throttleSpikeRejectionEnabled = cause == QLatin1String("spike");
        QVERIFY(startMachineCar(rig, settings));
        QSignalSpy errors(rig.controller.get(), &RigvaneController::errorOccurred);
        QSignalSpy running(rig.controller.get(), &RigvaneController::runningChanged);
        rigvane::DriveLoop *loop = rig.controller->driveLoop();

        if (cause == QLatin1String("wheel"))
            rig.unplug(ControllerRig::Wheel);
        else if (cause == QLatin1String("pedals"))
            rig.unplug(ControllerRig::Pedals);
        else
            rig.setPedals(1.0f, -1.0f);
        quint64 midway = 0;
        blockGuiThread(400, [&] { midway = loop->framesWritten(); });
        // Stopped well before the GUI thread came back.
        QCOMPARE(loop->framesWritten(), midway);
        QVERIFY(rig.controller->isRunning());   // not yet heard of

        QTRY_VERIFY(!rig.controller->isRunning());
        QVERIFY(rig.transmitter.waitForLine("STOP"));
        QTRY_COMPARE(rig.transmitter.rcFrames().size(), qsizetype(loop->framesWritten()));
        if (cause == QLatin1String("spike"))
            QCOMPARE(rig.transmitter.rcFrames().last().channels[1], kNeutral);
        QCoreApplication::processEvents();
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), message);
        QCOMPARE(running.size(), 1);
        QCOMPARE(rig.linesReceived("STOP"), 1);
    }

    // Race control's watchdog is checked by the loop: with the GUI thread blocked past the
    // timeout the car is held from the loop's own tick, and the record follows.
    void raceWatchdog_holdsTheCarWhileTheGuiIsBlocked()
    {
        ControllerRig rig(ControllerRig::Clock::Machine);
        QVERIFY(startMachineCar(rig, plainSettings()));
        rig.controller->raceHold()->enter();
        rig.controller->raceHold()->setWatchdog(true, rigvane::RaceHold::MinWatchdogTimeoutMs);
        rig.controller->raceHold()->apply({rigvane::LoungeRequest::Heartbeat});
        rig.setPedals(1.0f, -1.0f);
        QTRY_VERIFY(rig.transmitter.rcFrames().last().channels[1] > 1700);
        const qsizetype before = rig.transmitter.rcFrames().size();
        rig.controller->raceHold()->apply({rigvane::LoungeRequest::Heartbeat});

        quint64 endOfBlock = 0;
        blockGuiThread(1200);
        endOfBlock = rig.controller->driveLoop()->framesWritten();
        QTRY_VERIFY(qsizetype(endOfBlock) <= rig.transmitter.rcFrames().size());
        const auto frames = rig.transmitter.rcFrames();
        const auto held = [](const cadreltest::FakeTransmitter::RcFrame &f) {
            return f.channels[1] == kNeutral;
        };
        const auto first = std::find_if(frames.cbegin() + before, frames.cend(), held);
        QVERIFY(first != frames.cend());
        // Held within the frames written while the GUI thread was blocked, and from then on.
        QVERIFY(first - frames.cbegin() < qsizetype(endOfBlock));
        QVERIFY(std::all_of(first, frames.cbegin() + qsizetype(endOfBlock), held));
        QTRY_VERIFY(rig.controller->loungeState().stopped);
        QCOMPARE(rig.controller->loungeState().stopReason,
                 QString::fromLatin1(rigvane::RaceHold::ConnectionLostReason));
        QVERIFY(rig.controller->isRunning());
        rig.controller->stopTransmission();
    }

    // Two seconds without the GUI thread: the frames keep their rhythm, the wheel still
    // steers the car, and when the GUI returns the live values come once, not replayed.
    void guiBlockedTwoSeconds_keepsFramesAndLiveControl()
    {
        ControllerRig rig(ControllerRig::Clock::Machine);
        QVERIFY(startMachineCar(rig, plainSettings()));
        rigvane::DriveLoop *loop = rig.controller->driveLoop();
        const int centre = rig.lastChannels()[0];
        QCoreApplication::processEvents();
        QSignalSpy frames(rig.controller.get(), &RigvaneController::frameSent);
        QSignalSpy counts(rig.controller.get(), &RigvaneController::frameCountChanged);
        const quint64 startFrames = loop->framesWritten();

        // The driver turns the wheel from another thread while the GUI thread is blocked.
        std::thread driver;
        blockGuiThread(2000, [&] { driver = std::thread([&rig] { rig.setSteering(1.0f); }); });
        driver.join();
        const quint64 blockFrames = loop->framesWritten() - startFrames;
        // 2000 / 7 = 285 periods; a busy machine may cost a few.
        QVERIFY2(blockFrames >= 250, qPrintable(QString::number(blockFrames)));

        QCoreApplication::processEvents();
        // Every frame of the block is told now, in one burst, each once and in order; the
        // screens' count comes once for all of them.
        QVERIFY2(quint64(frames.size()) >= blockFrames, qPrintable(QString::number(frames.size())));
        for (qsizetype i = 1; i < frames.size(); ++i)
            QCOMPARE(frames.at(i).at(0).toUInt(), frames.at(i - 1).at(0).toUInt() + 1);
        QVERIFY2(counts.size() <= 2, qPrintable(QString::number(counts.size())));
        QVERIFY(rig.controller->isRunning());
        QTRY_VERIFY(rig.controller->channelValue(0) > centre + 300);

        rig.controller->stopTransmission();
        QVERIFY(rig.transmitter.waitForLine("STOP"));
        QTRY_COMPARE(rig.transmitter.rcFrames().size(), qsizetype(loop->framesWritten()));
        const auto all = rig.transmitter.rcFrames();
        // The turn reached the wire while the GUI thread was still blocked.
        const auto turned = std::find_if(all.cbegin(), all.cend(), [centre](const auto &f) {
            return f.channels[0] > centre + 300;
        });
        QVERIFY(turned != all.cend());
        QVERIFY(quint64(turned - all.cbegin()) < startFrames + blockFrames);
    }

    // A force upload that holds the wheel for as long as the wheel likes: the loop never waits
    // for the wheel's device lock, so frames go on reaching the wire while the upload holds it,
    // with the reading from before; the upload polls on its way out, so the wheel's new
    // position reaches the wire as soon as it lets go. (The rhythm under a slow wheel is
    // measured in bench_transmit.)
    void slowForceFeedbackUpload_framesGoOnWhileItHoldsTheWheel()
    {
        ControllerRig rig(ControllerRig::Clock::Machine);
        rig.backend.addDevice(cadreltest::scriptedDevice(QStringLiteral("FFB Wheel"), 7, true));
        rig.backend.setState(cadreltest::guid(7), cadreltest::stateWithAxes(ControllerRig::raw(0.0f)));
        QVERIFY(rig.connectTransmitter() && rig.connect(ControllerRig::Pedals));
        rigvane::InputDevice *wheel = rig.controller->wheelBaseDevice();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[FFB\\] FFB Wheel .* OK via")));
        QVERIFY(wheel->ensureDirectInput() && wheel->open(3));
        for (int i = 0; i < 3; ++i)
            wheel->poll();
        rig.controller->setAxisSettings(plainSettings());
        rig.controller->startTransmission();
        QVERIFY(rig.controller->isRunning() && rig.transmitter.waitForRcFrames(5, 3000));
        const int centre = rig.lastChannels()[0];
        rigvane::DriveLoop *loop = rig.controller->driveLoop();

        // The upload runs on this thread, as road feel's does, and stays in the wheel until the
        // watcher lets it go: once forty frames went out meanwhile, or after five seconds.
        constexpr quint64 wanted = 40;
        std::atomic<quint64> heldFrom{0};
        std::atomic<quint64> releasedAt{0};
        std::atomic<bool> sawTheUpload{false};
        std::thread watcher([&] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            const auto waitUntil = [&](const auto &done) {
                while (!done() && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return done();
            };
            sawTheUpload = waitUntil([&] { return rig.backend.effectCallsHeld() == 1; });
            heldFrom = loop->framesWritten();
            rigvane::RawJoystickState turned = cadreltest::stateWithAxes(ControllerRig::raw(0.0f));
            turned.x = ControllerRig::raw(1.0f);
            rig.backend.setState(cadreltest::guid(7), turned);
            (void)waitUntil([&] { return loop->framesWritten() >= heldFrom + wanted; });
            releasedAt = loop->framesWritten();
            rig.backend.holdEffectCalls(false);
        });
        rig.backend.holdEffectCalls(true);
        const bool uploaded = wheel->setConstantForce(0.3f);
        watcher.join();
        QVERIFY(sawTheUpload);
        QVERIFY(uploaded);
        QVERIFY2(releasedAt >= heldFrom + wanted,
                 qPrintable(QStringLiteral("%1 frames while the upload held the wheel").arg(releasedAt - heldFrom)));

        // Every frame written while the upload held the wheel carries the reading from before.
        QTRY_VERIFY(quint64(rig.transmitter.rcFrames().size()) >= releasedAt);
        const auto frames = rig.transmitter.rcFrames();
        for (quint64 i = 0; i < releasedAt; ++i)
            QVERIFY2(qAbs(frames.at(qsizetype(i)).channels[0] - centre) < 50, qPrintable(QString::number(i)));
        QTRY_VERIFY(rig.transmitter.rcFrames().last().channels[0] > centre + 300);
        rig.controller->stopTransmission();
    }

    // The wheel's LED power button pressed while the GUI thread is busy, and an LED settings
    // change (made from a copy that predates the press) applied in the same turn: the press
    // stands, and CH12 and the controller's settings agree.
    void ledPowerPress_survivesASettingsChangeInTheSameTurn()
    {
        ControllerRig rig(ControllerRig::Clock::Machine);
        QVERIFY(rig.connectCar());
        rig.controller->setAxisSettings(plainSettings());
        rigvane::LedSettings led = rig.controller->ledSettings();
        led.powerButtonIndex = 5;
        led.powerOn = false;
        rig.controller->setLedSettings(led);
        rig.settle();
        rig.controller->startTransmission();
        QVERIFY(rig.transmitter.waitForRcFrames(5, 3000));
        QCOMPARE(rig.transmitter.rcFrames().last().channels[11], 0);

        const rigvane::LedSettings dialogCopy = rig.controller->ledSettings();
        blockGuiThread(400, [&] { rig.setButton(ControllerRig::Wheel, 5, true); });
        // The loop has switched the power on; the GUI has not heard of it yet.
        QVERIFY(!rig.controller->ledSettings().powerOn);
        rigvane::LedSettings changed = dialogCopy;
        changed.brightness = dialogCopy.brightness == 50 ? 60 : 50;
        rig.controller->setLedSettings(changed);

        QTRY_VERIFY(rig.controller->ledSettings().powerOn);
        const qsizetype seen = rig.transmitter.rcFrames().size();
        QVERIFY(rig.transmitter.waitForRcFrames(int(seen) + 10, 3000));
        const auto frames = rig.transmitter.rcFrames();
        QVERIFY(std::all_of(frames.cbegin() + seen, frames.cend(),
                            [](const auto &f) { return f.channels[11] == 2047; }));
        QVERIFY(rig.controller->ledSettings().powerOn);
        rig.controller->stopTransmission();
    }

    // The screens and the motion output read the controls the loop made the last frame from,
    // not a reading of their own: a pedal pressed and polled between two ticks shows once a
    // frame carried it; once stopped, the loop still reads the controls for them.
    void screensReadWhatTheLastFrameWasMadeOf()
    {
        ControllerRig rig;
        QVERIFY(rig.connectCar());
        rig.controller->setAxisSettings(plainSettings());
        rig.settle();
        rig.start();
        rig.tick();
        const auto controls = [&rig] { return rig.controller->motionTelemetrySender()->controlsProvider(); };
        QCOMPARE(controls().throttle, 0.0f);

        rig.setPedals(1.0f, -1.0f);
        rig.settle();
        QCOMPARE(controls().throttle, 0.0f);
        QCOMPARE(rig.lastChannels()[1], kNeutral);
        rig.tick();
        QVERIFY(rig.lastChannels()[1] > 1700);
        QCOMPARE(controls().throttle, 1.0f);

        rig.controller->stopTransmission();
        rig.setPedals(-1.0f, 1.0f);
        rig.settle();
        QCOMPARE(controls().throttle, 0.0f);
        QCOMPARE(controls().brake, 1.0f);
        QCOMPARE(rig.controller->checkPedalsReleased(),
                 QStringLiteral("Release the brake pedal before starting transmission."));
    }
};

CADREL_TEST_GUILESS_MAIN(TestDriveLoop)
#include "tst_driveloop.moc"
