// The drive loop as the application runs it, on a thread of its own (the machine's clock), and
// its snapshot handover on the stepped clock: settings reach the next frame, one writer keeps
// text and frames whole, the safety stops and the race watchdog act inside the loop's tick,
// and a GUI thread that stops answering neither stops the frames nor gets them replayed.
#include "blockguithread.h"
#include "controllerrig.h"
#include "core/driveloop.h"
#include "core/racehold.h"
#include "testmain.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSettings>
#include <QSignalSpy>
#include <QThread>

#include <functional>
#include <thread>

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
            rig.controller->setRaceSpeedCap(true, 30);
        } else {
            rig.controller->raceStop(QStringLiteral("marshal"));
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
        rig.controller->setRaceSpeedCap(true, 30);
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
        rig.controller->enterRaceControl();
        rig.controller->setRaceWatchdog(true, rigvane::RaceHold::MinWatchdogTimeoutMs);
        rig.controller->noteRaceControlHeartbeat();
        rig.setPedals(1.0f, -1.0f);
        QTRY_VERIFY(rig.transmitter.rcFrames().last().channels[1] > 1700);
        const qsizetype before = rig.transmitter.rcFrames().size();
        rig.controller->noteRaceControlHeartbeat();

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
        QSignalSpy frames(rig.controller.get(), &RigvaneController::frameSent);
        const quint64 startFrames = loop->framesWritten();

        // The driver turns the wheel from another thread while the GUI thread is blocked.
        std::thread driver;
        blockGuiThread(2000, [&] { driver = std::thread([&rig] { rig.setSteering(1.0f); }); });
        driver.join();
        const quint64 blockFrames = loop->framesWritten() - startFrames;
        // 2000 / 7 = 285 periods; a busy machine may cost a few.
        QVERIFY2(blockFrames >= 250, qPrintable(QString::number(blockFrames)));

        QCoreApplication::processEvents();
        QVERIFY2(frames.size() <= 1, qPrintable(QString::number(frames.size())));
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
};

CADREL_TEST_GUILESS_MAIN(TestDriveLoop)
#include "tst_driveloop.moc"
