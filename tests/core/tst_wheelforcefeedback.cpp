/*
 * Drives WheelForceFeedback through simulated time and checks what reaches the wheel, the level
 * signal, the telemetry statistics and the settings. Car motion enters either as a telemetry frame
 * or directly through onCarMotion(), the test moves the clock, and a tick then turns the latest
 * sample into a level and, if the wheel is handed over, a constant force. The scripted backend
 * logs the calls made to the wheel, and the tests read that log back. Order matters: the clock has
 * to move before a tick for time to pass, and an expected warning has to be announced before the
 * step that writes it.
 */
#include "core/crsfprotocol.h"
#include "core/inputdevice.h"
#include "core/receiverffbdetector.h"
#include "core/scriptedinputbackend.h"
#include "core/telemetrystate.h"
#include "core/wheelforcefeedback.h"
#include "motion/motiontelemetrysender.h"
#include "scriptedwheel.h"
#include "telemetryframes.h"
#include "testmain.h"

#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <memory>

using rigvane::CarMotionFreshness;
using rigvane::EffectType;
using rigvane::InputDevice;
using rigvane::ReceiverFfbState;
using rigvane::TelemetryState;
using rigvane::WheelForceFeedback;
using Backend = rigvane::ScriptedInputBackend;
using Call = rigvane::ScriptedInputBackend::Call;

namespace {

const QString WheelName = QStringLiteral("Test Wheel");

// The force-feedback driver with a scripted wheel, the telemetry state it reads, a motion
// sender, and one clock the test steps.
struct Rig
{
    // The single source of time, in nanoseconds so that steps below a millisecond survive. The
    // clock lambdas read it through this, so the rig has to stay at one address.
    qint64 nowNs = 0;
    Backend backend;
    InputDevice wheel{&backend};
    TelemetryState telemetry{nullptr, nullptr};
    rigvane::MotionTelemetrySender motion{[this] { return nowNs / 1000000; }, nullptr};
    // Declared after the backend, wheel, telemetry and motion sender it points to, so it is
    // destroyed before them.
    std::unique_ptr<WheelForceFeedback> ffb;
    QList<qint64> sendTimesMs; // when the tick sent a constant force

    explicit Rig(const QString &name = WheelName, bool forceFeedback = true)
    {
        backend.addDevice(cadreltest::scriptedDevice(name, 1, forceFeedback));
        telemetry.setClocks([this] { return nowNs / 1000000; }, [this] { return nowNs / 1000000; });
        makeFfb();
    }

    // Builds a driver on the same wheel, telemetry and clock. Called again, it replaces the old
    // driver, which stands for a restart of the program with the wheel still open. The new driver
    // is constructed before the old one is destroyed.
    void makeFfb()
    {
        ffb = std::make_unique<WheelForceFeedback>(&telemetry, &wheel, &motion);
        ffb->setClock([this] { return nowNs; });
    }

    qint64 nowMs() const { return nowNs / 1000000; }
    // Rounds to whole nanoseconds, so 0.2 ms becomes 200000 ns, while nowMs() cuts that down to 0.
    void advanceMs(double ms) { nowNs += qint64(std::llround(ms * 1e6)); }
    bool openWheel() { return wheel.open(0); }
    // Hands the wheel over for the first time. An announced message that never comes fails the
    // test, so this fits only where the constant force is still to be created; a second enabling
    // calls enableWheelFfb() directly.
    bool enable()
    {
        // Creating the constant force reports how the wheel's motor was found.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[FFB\\] .* OK via ")));
        return ffb->enableWheelFfb();
    }

    // Rebuilds the list of constant forces from the backend log, oldest first, and scales the
    // device range of ±10000 to ±1. Other effect types set parameters too and are skipped.
    // Clearing the backend log also clears this history.
    QVector<float> wheelForces() const
    {
        QVector<float> forces;
        for (const Backend::Record &r : backend.log(Call::SetParameters)) {
            if (r.effectType == EffectType::ConstantForce)
                forces.append(float(r.parameters.constantMagnitude) / 10000.0f);
        }
        return forces;
    }
    // One tick, noting whether it sent a force to the wheel.
    void tick()
    {
        // A send is noticed by the log growing during the tick, so forces sent by enabling or by a
        // test pulse leave no time in sendTimesMs.
        const int before = int(wheelForces().size());
        ffb->onFfbTick();
        if (wheelForces().size() > before)
            sendTimesMs.append(nowMs());
    }
    // Ticks every 5 ms for the given time, a sample of lateral G every sampleMs (0: none).
    void drive(int ms, float latG, int sampleMs)
    {
        // The sample comes first, then the clock moves, then the tick runs, so a new sample is 5
        // ms old at its first tick. sampleMs should be a multiple of 5: t only takes such values.
        // With 500 ms and a sample every 100 ms, samples fall at 0 to 400 and the last one is 100
        // ms old at the end.
        for (int t = 0; t < ms; t += 5) {
            if (sampleMs > 0 && t % sampleMs == 0)
                ffb->onCarMotion(0.0f, latG, 0.0f);
            advanceMs(5);
            tick();
        }
    }
    // Finds the detector's timer as its QObject child, so the tests can inspect or shorten the
    // check; null if there is no such child.
    QTimer *receiverTimer() const { return ffb->receiverDetector()->findChild<QTimer *>(); }
};

} // namespace

class TestWheelForceFeedback : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
        // The reverse flag is written to QSettings at once, so without this a flag set in one test
        // would show up in the next.
        QSettings().clear();
    }

    void carMotion_startsTheTickAndFeedsTheMotionOutput()
    {
        Rig rig;
        QSignalSpy motion(rig.ffb.get(), &WheelForceFeedback::carMotionReceived);
        QSignalSpy receiver(rig.ffb.get(), &WheelForceFeedback::receiverFfbStateChanged);
        QVERIFY(!rig.ffb->isTicking());
        // -1 stands for no sample yet, as distinct from 0 for one that has just arrived.
        QCOMPARE(rig.motion.telemetryAgeMs(), -1);

        // Through the telemetry dispatch, as a car-motion frame arrives.
        rig.telemetry.onCrsfTelemetryFrame(0x23, cadreltest::carMotionPayload(1, 250, -500, 1000));
        QVERIFY(rig.ffb->isTicking());
        QVERIFY(rig.ffb->hasCarMotion());
        QCOMPARE(rig.ffb->carLatG(), -0.5f);
        QCOMPARE(motion.size(), 1);
        QCOMPARE(motion.at(0).at(0).toFloat(), 0.25f);
        QCOMPARE(rig.motion.telemetryAgeMs(), 0);
        QCOMPARE(receiver.size(), 1);
        QCOMPARE(rig.ffb->receiverFfbState(), ReceiverFfbState::Detected);

        rig.telemetry.onCrsfTelemetryFrame(0x23, cadreltest::carMotionPayload(2, 0, 0, 0));
        // The receiver is already detected, so a second frame passes its motion on without another
        // state signal.
        QCOMPARE(receiver.size(), 1);
        QCOMPARE(motion.size(), 2);

        // The car link lost: the stored sample becomes zero motion, the stream stays known.
        rig.ffb->onCarMotion(0.1f, 0.8f, 1.0f);
        rig.telemetry.onLinkStatisticsReceived(rigvane::CrsfProtocol::parseLinkStatistics(
            cadreltest::linkStatisticsPayload(100)));
        rig.telemetry.setCarLinked(false);
        QCOMPARE(rig.ffb->carLatG(), 0.0f);
        QCOMPARE(rig.ffb->carVertG(), 0.0f);
        QVERIFY(rig.ffb->hasCarMotion());
    }

    void tickInterval_data()
    {
        QTest::addColumn<double>("gapMs");
        QTest::addColumn<float>("filtered");
        // After a first tick of 5 ms (0.0952 of the way), the second tick's interval counts.
        QTest::newRow("5 ms") << 5.0 << 0.0952f + 0.9048f * 0.0952f;
        QTest::newRow("200 ms clamps to 50 ms") << 200.0 << 0.0952f + 0.9048f * 0.6321f;
        QTest::newRow("0.2 ms clamps to 1 ms") << 0.2 << 0.0952f + 0.9048f * 0.0198f;
    }

    void tickInterval()
    {
        QFETCH(double, gapMs);
        QFETCH(float, filtered);
        Rig rig;
        rig.ffb->onCarMotion(0.0f, 1.0f, 0.0f);
        // No time has passed and there is no earlier tick to measure from, so the first tick takes
        // 5 ms as its interval.
        rig.ffb->onFfbTick();
        QVERIFY(std::fabs(rig.ffb->roadFeel().latFiltered() - 0.0952f) < 1e-4f);
        rig.advanceMs(gapMs);
        // A new sample keeps the motion fresh, so after the 200 ms gap the result depends on the
        // clamped interval alone.
        rig.ffb->onCarMotion(0.0f, 1.0f, 0.0f);
        rig.ffb->onFfbTick();
        QVERIFY2(std::fabs(rig.ffb->roadFeel().latFiltered() - filtered) < 2e-4f,
                 qPrintable(QString::number(rig.ffb->roadFeel().latFiltered())));
    }

    void freshness_data()
    {
        QTest::addColumn<bool>("transmitting");
        QTest::newRow("transmitting") << true;
        QTest::newRow("stopped") << false;
    }

    // Walks one stream through fresh, late, fresh, late, lost and fresh again. Both rows see the
    // same states, but gaps and fades are counted, and warnings written, only while transmitting.
    void freshness()
    {
        QFETCH(bool, transmitting);
        Rig rig;
        rig.telemetry.onLinkStatisticsReceived(rigvane::CrsfProtocol::parseLinkStatistics(
            cadreltest::linkStatisticsPayload(87)));
        if (transmitting)
            rig.ffb->onTransmissionStarted();

        rig.drive(500, 0.5f, 100);
        QCOMPARE(rig.ffb->freshness(), CarMotionFreshness::Fresh);

        // A sample 200 ms late: late between 150 and 200 ms, one short gap while transmitting.
        rig.ffb->onCarMotion(0.0f, 0.5f, 0.0f);
        // The last tick finds the sample exactly 150 ms old, which still counts as fresh; the next
        // one, at 155 ms, is late.
        rig.drive(150, 0.5f, 0);
        QCOMPARE(rig.ffb->freshness(), CarMotionFreshness::Fresh);
        rig.drive(5, 0.5f, 0);
        QCOMPARE(rig.ffb->freshness(), CarMotionFreshness::Late);
        // Brings the gap to 200 ms. The sample then arrives before the force is lost, so it ends
        // as one short gap and not as a fade.
        rig.drive(45, 0.5f, 0);
        rig.ffb->onCarMotion(0.0f, 0.5f, 0.0f);
        rig.tick();
        QCOMPARE(rig.ffb->freshness(), CarMotionFreshness::Fresh);
        QCOMPARE(rig.ffb->shortGapCount(), transmitting ? 1 : 0);

        // Silence: the sample above is now 0 ms old; ticks at 1, 6, ... ms after the next one.
        rig.advanceMs(4);
        rig.ffb->onCarMotion(0.0f, 0.5f, 0.0f);
        rig.advanceMs(1);
        // 70 ticks see ages from 1 to 346 ms, all short of the loss. The clock then stands at 351
        // ms for the tick below, which is the first to report it. The offset of 1 ms is why the
        // message says 351.
        for (int i = 0; i < 70; ++i) {
            rig.tick();
            rig.advanceMs(5);
        }
        QCOMPARE(rig.ffb->freshness(), CarMotionFreshness::Late);
        if (transmitting)
            QTest::ignoreMessage(QtWarningMsg,
                                 "[FFB] force fading: no car motion for 351 ms | 0 lost in a row before the "
                                 "last frame, LQ 87%");
        rig.tick();
        QCOMPARE(rig.ffb->freshness(), CarMotionFreshness::Lost);
        QCOMPARE(rig.ffb->fadeCount(), transmitting ? 1 : 0);
        QCOMPARE(rig.ffb->fadeText(), transmitting ? QStringLiteral("no car motion for 351 ms") : QString());

        // The fade began at a sample age of 351 ms. This step of 120 ms and the 5 ms before the
        // next tick make the 125 ms of the message, which counts from the fade and not from the
        // last sample.
        rig.advanceMs(120);
        rig.tick();
        rig.ffb->onCarMotion(0.0f, 0.5f, 0.0f);
        if (transmitting)
            QTest::ignoreMessage(QtWarningMsg, "[FFB] force back after 125 ms | 0 lost in a row, LQ 87%");
        rig.advanceMs(5);
        rig.tick();
        QCOMPARE(rig.ffb->freshness(), CarMotionFreshness::Fresh);
        // Coming back does not count as another fade.
        QCOMPARE(rig.ffb->fadeCount(), transmitting ? 1 : 0);
    }

    // The warning follows a change of state and not each tick. One announcement covers one
    // message, so the second tick after each change would fail the test if it repeated the
    // warning.
    void lowLinkQuality_warnsOnChangeWhileTransmitting()
    {
        Rig rig;
        const auto link = [&rig](quint8 q) {
            rig.telemetry.onLinkStatisticsReceived(rigvane::CrsfProtocol::parseLinkStatistics(
                cadreltest::linkStatisticsPayload(q)));
        };
        link(12);
        rig.ffb->onCarMotion(0.0f, 0.5f, 0.0f);
        rig.tick(); // stopped: never low
        rig.ffb->onTransmissionStarted();
        QTest::ignoreMessage(QtWarningMsg, "[FFB] link quality low (12%), force kept while frames arrive");
        rig.tick();
        rig.tick();
        link(80);
        QTest::ignoreMessage(QtWarningMsg, "[FFB] link quality back (80%)");
        rig.tick();
        rig.tick();
    }

    void steadyLateral_wheelGetsTheShapedForce_data()
    {
        QTest::addColumn<bool>("reversed");
        QTest::newRow("normal") << false;
        QTest::newRow("reversed") << true;
    }

    void steadyLateral_wheelGetsTheShapedForce()
    {
        QFETCH(bool, reversed);
        Rig rig;
        QVERIFY(rig.openWheel());
        QVERIFY(rig.enable());
        rig.ffb->setReverse(reversed);
        QSignalSpy level(rig.ffb.get(), &WheelForceFeedback::ffbLevelReceived);
        rig.ffb->onTransmissionStarted();
        // 2000 ms is 40 time constants of the lateral filter, so the force has settled on its
        // final value.
        rig.drive(2000, 1.0f, 20);
        QVERIFY(!level.isEmpty());
        // The level keeps its sign; strength 0.35 and minimum 0.08 give 0.6 × 0.35 × 0.92 + 0.08.
        QVERIFY(std::fabs(level.last().at(0).toFloat() + 0.6f) < 0.003f);
        const float sent = rig.wheelForces().last();
        QVERIFY2(std::fabs(sent - (reversed ? 0.2732f : -0.2732f)) < 0.004f, qPrintable(QString::number(sent)));
        QVERIFY(std::fabs(rig.ffb->lastWheelForce() - sent) < 2e-4f); // the wheel takes 1/10000 steps
        // Published at most every 20 ms.
        QVERIFY(level.size() <= 2000 / 20 + 1);
    }

    // Checks the pace of wheel updates in four phases that follow each other on one rig: a
    // changing level, a steady one, the glide to zero and the rest at zero. Each phase starts from
    // the state the one before left behind.
    void wheelUpdates_betweenTenAndFiveHundredMs()
    {
        Rig rig;
        QVERIFY(rig.openWheel());
        QVERIFY(rig.enable());
        rig.ffb->onTransmissionStarted();
        QList<qint64> publishedMs;
        connect(rig.ffb.get(), &WheelForceFeedback::ffbLevelReceived, this,
                [&rig, &publishedMs] { publishedMs.append(rig.nowMs()); });
        // A level that changes at every tick: one update per 10 ms, no more, and one
        // publication per 20 ms.
        for (int i = 0; i < 60; ++i) {
            rig.ffb->onCarMotion(0.0f, 0.5f + 0.02f * float(i), 0.0f);
            rig.advanceMs(5);
            rig.tick();
        }
        // 60 ticks of 5 ms make 300 ms, hence 30 sends 10 ms apart and 15 publications 20 ms
        // apart. The lateral value rises at each tick so that there is always a new force to send.
        QCOMPARE(rig.sendTimesMs.size(), 30);
        for (int i = 1; i < rig.sendTimesMs.size(); ++i)
            QCOMPARE(rig.sendTimesMs.at(i) - rig.sendTimesMs.at(i - 1), 10);
        QCOMPARE(publishedMs.size(), 15);
        for (int i = 1; i < publishedMs.size(); ++i)
            QCOMPARE(publishedMs.at(i) - publishedMs.at(i - 1), 20);
        // The lambda holds references to local variables, and publishedMs is destroyed before rig,
        // so the connection must not outlast this phase.
        disconnect(rig.ffb.get(), &WheelForceFeedback::ffbLevelReceived, this, nullptr);

        // A steady level: nothing new to say, so the wheel hears from us every 500 ms.
        rig.drive(1000, 1.0f, 20);
        // The first second lets the level settle. Only then does the count start, and 1500 ms hold
        // three refreshes wherever in the 500 ms cycle it begins.
        rig.sendTimesMs.clear();
        rig.drive(1500, 1.0f, 20);
        QCOMPARE(rig.sendTimesMs.size(), 3);
        QCOMPARE(rig.sendTimesMs.at(1) - rig.sendTimesMs.at(0), 500);
        QCOMPARE(rig.sendTimesMs.at(2) - rig.sendTimesMs.at(1), 500);

        // Samples stop: the force glides out and the return to zero is sent at once.
        QSignalSpy level(rig.ffb.get(), &WheelForceFeedback::ffbLevelReceived);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[FFB\\] force fading: ")));
        int zeroTick = -1;
        // Stops at the first published level of exactly 0. The limit of 1000 ticks, 5 seconds,
        // ends the loop if the level never gets there, and zeroTick then stays at -1 and fails the
        // check below.
        for (int i = 0; i < 1000 && zeroTick < 0; ++i) {
            rig.advanceMs(5);
            rig.tick();
            if (!level.isEmpty() && level.last().at(0).toFloat() == 0.0f)
                zeroTick = i;
        }
        QVERIFY(zeroTick > 0);
        QVERIFY(rig.wheelForces().last() == 0.0f);
        // The last send carries the current time, so the zero went out in the very tick that
        // published it and did not wait for the 500 ms refresh.
        QCOMPARE(rig.sendTimesMs.last(), rig.nowMs());
        // Transmitting: the tick goes on at level 0 and sends nothing more until the refresh.
        QVERIFY(rig.ffb->isTicking());
        const int sends = int(rig.sendTimesMs.size());
        // The zero was sent at the current time, so 495 ms later the refresh is still one tick
        // away, and the next 5 ms complete the 500.
        rig.drive(495, 0.0f, 0);
        QCOMPARE(rig.sendTimesMs.size(), sends);
        rig.drive(5, 0.0f, 0);
        QCOMPARE(rig.sendTimesMs.size(), sends + 1);
    }

    // Switching the wheel off and on keeps the filtered road feel, since the motion itself did not
    // stop. Filters starting from zero would cover only 0.0952 of the lateral way in the single 5
    // ms tick at the end.
    void reEnable_resumesTheRoadFeelAtOnce()
    {
        Rig rig;
        QVERIFY(rig.openWheel());
        QVERIFY(rig.enable());
        rig.ffb->onTransmissionStarted();
        rig.drive(1000, 1.0f, 20);
        const float steady = rig.wheelForces().last();
        QVERIFY(steady < -0.2f);
        rig.ffb->disableWheelFfb();
        // Called directly because no motor report comes this time, and announcing one would fail
        // the test.
        QVERIFY(rig.ffb->enableWheelFfb()); // the wheel is at zero again
        QVERIFY(rig.wheelForces().last() == 0.0f);
        rig.drive(5, 1.0f, 20);
        QCOMPARE(rig.wheelForces().last(), steady);
    }

    // An open wheel alone is not enough: until enableWheelFfb() hands it over, ticks compute and
    // publish the level but send no constant force.
    void wheelNotDriven_unlessHandedOver()
    {
        Rig rig;
        QVERIFY(rig.openWheel());
        QSignalSpy level(rig.ffb.get(), &WheelForceFeedback::ffbLevelReceived);
        rig.drive(200, 1.0f, 20);
        QVERIFY(!level.isEmpty()); // published for the screens all the same
        QVERIFY(rig.wheelForces().isEmpty());
    }

    void idle_stopsTheTickOnlyWhileStopped()
    {
        Rig rig;
        rig.telemetry.onCrsfTelemetryFrame(0x23, cadreltest::carMotionPayload(1, 0, 800, 0));
        // The sequence jumps from 1 to 4, so frames 2 and 3 count as lost.
        rig.telemetry.onCrsfTelemetryFrame(0x23, cadreltest::carMotionPayload(4, 0, 800, 0));
        QCOMPARE(rig.telemetry.lostMotionFrames(), 2);
        int ticks = 0;
        // Without new samples the tick ends itself once the level is at rest. The limit of 2000
        // ticks, 10 seconds, keeps a tick that never stops from hanging the test.
        while (rig.ffb->isTicking() && ticks < 2000) {
            rig.advanceMs(5);
            rig.tick();
            ++ticks;
        }
        QVERIFY(!rig.ffb->isTicking());
        // More than 60 ticks means more than 300 ms between the last sample and the stop.
        QVERIFY(ticks > 60); // the level glided out first
        // Going idle clears what belongs to the finished stream: freshness, filter, lost frames
        // and the statistics window. That car motion was once received stays known.
        QCOMPARE(rig.ffb->freshness(), CarMotionFreshness::None);
        QCOMPARE(rig.ffb->roadFeel().latFiltered(), 0.0f);
        QCOMPARE(rig.telemetry.lostMotionFrames(), 0);
        QVERIFY(!rig.ffb->motionStats().isWindowRunning());
        QVERIFY(rig.ffb->hasCarMotion());

        // The next sample starts it again, and its first tick uses 5 ms.
        rig.advanceMs(3000);
        rig.ffb->onCarMotion(0.0f, 1.0f, 0.0f);
        QVERIFY(rig.ffb->isTicking());
        rig.ffb->onFfbTick();
        QVERIFY(std::fabs(rig.ffb->roadFeel().latFiltered() - 0.0952f) < 1e-4f);

        // While transmitting it keeps ticking at level 0 once the samples stop.
        rig.ffb->onTransmissionStarted();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[FFB\\] force fading: ")));
        rig.drive(3000, 0.0f, 0);
        QVERIFY(rig.ffb->isTicking());
        QVERIFY(rig.ffb->roadFeel().wasIdle());
        // Stopping the transmission does not end the tick by itself here; the next tick finds the
        // level at rest and stops.
        rig.ffb->onTransmissionStopped();
        rig.drive(5, 0.0f, 0);
        QVERIFY(!rig.ffb->isTicking());
    }

    // Plays one second at a frame every 20 ms. The 50 slots less the two left out give 48 frames,
    // so the rate is 48 per second and the loss 2 / (48 + 2) = 4 %.
    void motionStats_overOneSecond()
    {
        Rig rig;
        int seq = 0;
        for (int t = 0; t < 1000; t += 20) {
            // Two frames lost after the one at 400 ms: a 60 ms gap and a sequence jump of 3.
            if (t != 420 && t != 440) {
                // The frame at 460 ms takes the number it would have had without the loss, so the
                // jump of 3 reveals two missing frames.
                seq += (t == 460) ? 3 : 1;
                rig.telemetry.onCrsfTelemetryFrame(0x23, cadreltest::carMotionPayload(seq & 0xFF, 0, 100, 0));
            }
            // Four ticks of 5 ms bring the clock to the next value of t. The last of them reaches
            // 1000 ms and closes the window.
            for (int k = 0; k < 4; ++k) {
                rig.advanceMs(5);
                rig.tick();
            }
        }
        QCOMPARE(rig.telemetry.lostMotionFrames(), 0); // the window closed and took them
        const auto &stats = rig.ffb->motionStats();
        QCOMPARE(stats.longestGapMs(), 60);
        QVERIFY2(std::fabs(stats.lossPercent() - 2.0f * 100.0f / (48.0f + 2.0f)) < 0.01f,
                 qPrintable(QString::number(stats.lossPercent())));
        QVERIFY(std::fabs(stats.frameRate() - 48.0f) < 0.01f);
    }

    void setters_clampApplyAndAskForASave()
    {
        Rig rig;
        QVERIFY(rig.openWheel());
        QSignalSpy edited(rig.ffb.get(), &WheelForceFeedback::settingsEdited);
        // Out-of-range values are pulled to the nearest limit: a minimum force of 0.5 becomes 0.25
        // and a strength of -1 becomes 0.
        rig.ffb->setMinForce(0.5f);
        QCOMPARE(rig.ffb->settings().minForce, 0.25f);
        rig.ffb->setStrength(-1.0f);
        QCOMPARE(rig.ffb->settings().strength, 0.0f);
        // NaN fails ordinary range comparisons, so it needs its own check; the stored strength has
        // to remain a number.
        rig.ffb->setStrength(std::nanf(""));
        QCOMPARE(rig.ffb->settings().strength, 0.0f);
        rig.backend.clearLog();
        rig.ffb->setNativeCentering(0.0f); // the wheel's own autocenter, while not handed over
        QCOMPARE(rig.backend.log(Call::SetAutocenter).size(), 1);
        QCOMPARE(rig.backend.log(Call::SetAutocenter).last().flags, 0u);
        rigvane::FfbFeel feel;
        feel.smoothing = 7.0f;
        rig.ffb->setFeel(feel);
        QVERIFY(rig.ffb->settings().feel.smoothing <= 1.0f);
        rig.ffb->setAutoEngage(true);
        // Six setter calls ask for six saves, including the NaN call that left strength at 0.
        // Reversing asks for none because it is stored separately, under a key for each wheel.
        QCOMPARE(edited.size(), 6);
        rig.ffb->setReverse(true);
        QCOMPARE(edited.size(), 6);

        QVERIFY(rig.enable());
        rig.backend.clearLog();
        rig.ffb->setCentering(1.5f);
        QCOMPARE(rig.ffb->settings().centering, 1.0f);
        // Centering 1.5 is clamped to 1.0, which is the full coefficient of 10000 on the device.
        // Released effects are skipped, as they no longer act on the wheel.
        bool springAtFull = false;
        for (const Backend::Effect &e : rig.backend.effects()) {
            if (e.type == EffectType::Spring && !e.released)
                springAtFull = e.parameters.condition.positiveCoefficient == 10000;
        }
        QVERIFY(springAtFull);
        rig.ffb->setDamping(0.0f);
        // A damping of 0 stops the damper effect instead of leaving it running without force.
        QCOMPARE(rig.backend.log(Call::Stop).size(), 1);
        rig.ffb->setNativeCentering(1.0f); // handed over: the autocenter stays off
        QCOMPARE(rig.backend.log(Call::SetAutocenter).size(), 0);
    }

    // Loading clamps as the setters do, 1.5 to 1.0 and 0.4 to 0.25, but must not emit
    // settingsEdited, or reading the settings would ask for them to be written again. The setter
    // at the end shows that the signal still works afterwards.
    void loadSettings_clampsAndAsksForNoSave()
    {
        Rig rig;
        QVERIFY(rig.openWheel());
        QSignalSpy edited(rig.ffb.get(), &WheelForceFeedback::settingsEdited);
        rigvane::WheelFfbSettings stored;
        stored.strength = 1.5f;
        stored.minForce = 0.4f;
        stored.nativeCentering = 0.0f;
        stored.autoEngage = true;
        stored.feel.bumps = 0.25f;
        rig.backend.clearLog();
        rig.ffb->loadSettings(stored);
        QCOMPARE(rig.ffb->settings().strength, 1.0f);
        QCOMPARE(rig.ffb->settings().minForce, 0.25f);
        QCOMPARE(rig.ffb->settings().feel.bumps, 0.25f);
        QVERIFY(rig.ffb->settings().autoEngage);
        QCOMPARE(edited.size(), 0);
        // The wheel's own centering follows the loaded value at once.
        QCOMPARE(rig.backend.log(Call::SetAutocenter).size(), 1);
        QCOMPARE(rig.backend.log(Call::SetAutocenter).last().flags, 0u);
        rig.ffb->setMinForce(0.1f);
        QCOMPARE(edited.size(), 1);
    }

    // Enabling fails without an open wheel or without force feedback, and the state then stays
    // off. On success the driver's own spring replaces the wheel's autocenter, and disabling gives
    // that back. The signal reports changes only, so repeated calls add none.
    void enableAndDisable()
    {
        Rig noFfb(WheelName, false);
        QVERIFY(noFfb.openWheel());
        QVERIFY(!noFfb.ffb->enableWheelFfb());
        QVERIFY(!noFfb.ffb->isWheelFfbEnabled());
        Rig unplugged;
        QVERIFY(!unplugged.ffb->enableWheelFfb());

        Rig rig;
        QVERIFY(rig.openWheel());
        QSignalSpy enabled(rig.ffb.get(), &WheelForceFeedback::wheelFfbEnabledChanged);
        QVERIFY(rig.enable());
        QCOMPARE(enabled.size(), 1);
        QCOMPARE(rig.backend.log(Call::SetAutocenter).last().flags, 0u);
        int running = 0;
        for (const Backend::Effect &e : rig.backend.effects())
            running += e.running ? 1 : 0;
        QCOMPARE(running, 3); // constant force, spring 0.5, damper 0.15
        rig.backend.clearLog();
        QVERIFY(rig.ffb->enableWheelFfb()); // again: the wheel's own autocenter goes off anyway
        QCOMPARE(enabled.size(), 1);
        QCOMPARE(rig.backend.log(Call::SetAutocenter).size(), 1);
        QCOMPARE(rig.backend.log(Call::SetAutocenter).last().flags, 0u);

        rig.ffb->disableWheelFfb();
        QCOMPARE(enabled.size(), 2);
        QCOMPARE(enabled.last().at(0).toBool(), false);
        running = 0;
        for (const Backend::Effect &e : rig.backend.effects())
            running += e.running ? 1 : 0;
        QCOMPARE(running, 0);
        // The wheel's own centering is back at full, its value before the handover.
        QCOMPARE(rig.backend.log(Call::SetAutocenter).last().flags, 1u);
        rig.ffb->disableWheelFfb();
        QCOMPARE(enabled.size(), 2);
    }

    // A test pulse needs an open wheel with force feedback but no handover. Its force is clamped
    // to 1 and follows the reverse flag: 0.5, 2.0 and a reversed 0.5 arrive as 0.5, 1.0 and -0.5.
    void testPulse()
    {
        Rig rig;
        QVERIFY(!rig.ffb->testForce(0.5f)); // no wheel open
        QVERIFY(rig.openWheel());
        // Announced once only: the first pulse creates the constant force and the later ones reuse
        // it.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[FFB\\] .* OK via ")));
        QVERIFY(rig.ffb->testForce(0.5f));
        QVERIFY(!rig.ffb->isWheelFfbEnabled());
        rig.ffb->setStrength(0.1f); // strength and minimum force do not apply
        QVERIFY(rig.ffb->testForce(2.0f));
        rig.ffb->setReverse(true);
        QVERIFY(rig.ffb->testForce(0.5f));
        QCOMPARE(rig.wheelForces(), QVector<float>({0.5f, 1.0f, -0.5f}));

        Rig noFfb(WheelName, false);
        QVERIFY(noFfb.openWheel());
        QVERIFY(!noFfb.ffb->testForce(0.5f));
        QVERIFY(noFfb.wheelForces().isEmpty());
    }

    void reverseSettingsKey_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("key");
        // Outer blanks are trimmed, and both kinds of slash become underscores, because QSettings
        // reads a slash in a key as a group separator. Blanks inside a name stay.
        QTest::newRow("slashes and blanks") << QStringLiteral("  Wheel/Base\\2 \t") << QStringLiteral("wheelFfbReverse/Wheel_Base_2");
        QTest::newRow("plain") << QStringLiteral("DD Pro") << QStringLiteral("wheelFfbReverse/DD Pro");
        QTest::newRow("empty") << QString() << QStringLiteral("wheelFfbReverse/_unknown");
        QTest::newRow("blank") << QStringLiteral("   ") << QStringLiteral("wheelFfbReverse/_unknown");
        // The test for an empty name looks at the trimmed text, so a lone slash is a name of its
        // own and does not share the "_unknown" key.
        QTest::newRow("only a slash") << QStringLiteral("/") << QStringLiteral("wheelFfbReverse/_");
    }

    void reverseSettingsKey()
    {
        QFETCH(QString, product);
        QFETCH(QString, key);
        QCOMPARE(WheelForceFeedback::reverseSettingsKey(product), key);
    }

    void reverseFlag_keptPerWheelInTheSettings()
    {
        Rig rig(QStringLiteral(" Wheel/Base\\2 "));
        QVERIFY(!rig.ffb->isReversed());
        rig.ffb->setReverse(true); // no wheel connected: filed under "_unknown"
        QCOMPARE(QSettings().value(QStringLiteral("wheelFfbReverse/_unknown")).toBool(), true);
        QVERIFY(rig.openWheel());
        // Opening the wheel switches to the flag filed under its own name, so the value set before
        // it was connected does not carry over.
        QVERIFY(!rig.ffb->isReversed()); // another product
        rig.ffb->setReverse(true);
        QCOMPARE(QSettings().value(QStringLiteral("wheelFfbReverse/Wheel_Base_2")).toBool(), true);

        rig.makeFfb(); // a fresh start reads it back
        QVERIFY(rig.ffb->isReversed());
    }

    // Walks the receiver state through a transmission: a start begins the check, car motion
    // settles it as detected, and silence until the timeout settles it as missing. The timeout is
    // called directly to save the five seconds.
    void receiverDetection()
    {
        Rig rig;
        QSignalSpy states(rig.ffb.get(), &WheelForceFeedback::receiverFfbStateChanged);
        QTimer *check = rig.receiverTimer();
        QVERIFY(check);
        QCOMPARE(check->interval(), 5000);
        QVERIFY(check->isSingleShot());

        rig.ffb->onTransmissionStarted();
        QCOMPARE(rig.ffb->receiverFfbState(), ReceiverFfbState::Checking);
        QVERIFY(check->isActive());
        rig.ffb->onTransmissionStarted(); // restarts the check without a second signal
        QCOMPARE(states.size(), 1);
        // Five seconds without car motion.
        rig.ffb->receiverDetector()->onCheckTimeout();
        QCOMPARE(rig.ffb->receiverFfbState(), ReceiverFfbState::Missing);
        // Zero motion counts as well: it is the arrival of a sample that proves the receiver, not
        // its value.
        rig.ffb->onCarMotion(0.0f, 0.0f, 0.0f);
        QCOMPARE(rig.ffb->receiverFfbState(), ReceiverFfbState::Detected);
        rig.ffb->onTransmissionStopped();
        QCOMPARE(rig.ffb->receiverFfbState(), ReceiverFfbState::Detected);

        rig.ffb->onTransmissionStarted();
        // A stop during an unfinished check leaves nothing proven, so the state returns to unknown
        // and the timer stops, while a detected receiver above stayed detected.
        rig.ffb->onTransmissionStopped();
        QCOMPARE(rig.ffb->receiverFfbState(), ReceiverFfbState::Unknown);
        QVERIFY(!check->isActive());

        rig.ffb->onCarMotion(0.0f, 0.0f, 0.0f);
        rig.ffb->receiverDetector()->onTransmitterConnectedChanged(true);
        QCOMPARE(rig.ffb->receiverFfbState(), ReceiverFfbState::Detected);
        const int before = int(states.size());
        rig.ffb->receiverDetector()->onTransmitterConnectedChanged(false);
        // The second disconnect changes nothing and must not signal again, hence just one more
        // state below.
        rig.ffb->receiverDetector()->onTransmitterConnectedChanged(false);
        QCOMPARE(rig.ffb->receiverFfbState(), ReceiverFfbState::Unknown);
        QCOMPARE(states.size(), before + 1);

        QCOMPARE(rigvane::ReceiverFfbDetector::stateText(ReceiverFfbState::Missing), QStringLiteral("missing"));
        // Values outside the enum fall back to a neutral text, here and for the freshness below.
        QCOMPARE(rigvane::ReceiverFfbDetector::stateText(ReceiverFfbState(9)), QStringLiteral("unknown"));
        QCOMPARE(WheelForceFeedback::freshnessText(CarMotionFreshness::Late), QStringLiteral("late"));
        QCOMPARE(WheelForceFeedback::freshnessText(CarMotionFreshness(7)), QStringLiteral("none"));
    }

    // The check timer itself ends the check (its interval shortened for the test).
    void receiverDetection_missingWhenTheCheckTimerRunsOut()
    {
        Rig rig;
        QSignalSpy states(rig.ffb.get(), &WheelForceFeedback::receiverFfbStateChanged);
        // Set before the start, and effective only because the detector starts the timer with its
        // stored interval. The wait of up to 2 seconds leaves room for a slow machine and returns
        // as soon as the signal comes.
        rig.receiverTimer()->setInterval(30);
        rig.ffb->onTransmissionStarted();
        QCOMPARE(states.size(), 1);
        QVERIFY(states.wait(2000));
        QCOMPARE(rig.ffb->receiverFfbState(), ReceiverFfbState::Missing);
    }
};

CADREL_TEST_GUILESS_MAIN(TestWheelForceFeedback)
#include "tst_wheelforcefeedback.moc"
