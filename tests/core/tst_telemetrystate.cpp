/*
 * Sends telemetry frames to a TelemetryState and checks its sensor table, link state, motion and
 * attitude signals, GPS fix and what it stores in the profile. Rig joins the state to a real
 * profile manager in a temporary folder and a real motion sender, and all of them read one clock
 * that tests step by hand. Most tests hand payloads straight to the state; the first runs them
 * through a pty, the serial port and the codec. Time limits take effect when a test moves the
 * clock and then calls checkTelemetryFreshness, while the delayed store runs on a real timer.
 */
#include "core/crsfprotocol.h"
#include "core/rigvaneserialport.h"
#include "core/telemetrystate.h"
#include "faketransmitter.h"
#include "motion/motiontelemetrysender.h"
#include "profiles/profile.h"
#include "profiles/profilemanager.h"
#include "telemetryframes.h"
#include "testmain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace cadreltest;
using rigvane::CrsfProtocol;
using rigvane::GpsFix;
using rigvane::MotionTelemetrySender;
using rigvane::ProfileManager;
using rigvane::TelemetryField;
using rigvane::TelemetryState;

namespace {

// Added to the stepped clock to form wall time. A stamp such as EpochBase + 50 shows that the wall
// clock was used for it, not the clock used for ages.
constexpr qint64 EpochBase = 1700000000000;

// A telemetry state on a real profiles folder and a real motion sender, with one stepped clock.
struct Rig
{
    QTemporaryDir dir;
    qint64 now = 0;
    std::unique_ptr<ProfileManager> profiles;
    std::unique_ptr<MotionTelemetrySender> motion;
    std::unique_ptr<TelemetryState> state;
    int batteryMode = 1;

    Rig()
    {
        profiles = std::make_unique<ProfileManager>(dir.path(), nullptr);
        // The sender shares the stepped clock, so its sample ages agree with those of the state.
        motion = std::make_unique<MotionTelemetrySender>([this] { return now; }, nullptr);
        makeState();
    }

    void makeState()
    {
        state = std::make_unique<TelemetryState>(profiles.get(), motion.get());
        // The first clock measures ages and timeouts, the second gives the updatedMs stamps of the
        // sensors.
        state->setClocks([this] { return now; }, [this] { return EpochBase + now; });
        // The mode is read through the rig at each call, so a test can change batteryMode between
        // two frames.
        state->setBatteryFrameModeProvider([this] { return batteryMode; });
    }

    void frame(uint8_t type, const QByteArray &payload) { state->onCrsfTelemetryFrame(type, payload); }
    // As the codec does: the frame first, then its decoded statistics.
    void link(quint8 quality)
    {
        // Tests that need only the ten link sensors send this payload through frame() and leave
        // out the decoded statistics.
        const QByteArray payload = linkStatisticsPayload(quality);
        frame(0x14, payload);
        state->onLinkStatisticsReceived(CrsfProtocol::parseLinkStatistics(payload));
    }

    // Keys in table order, which is the order of discovery; several tests rely on it.
    QStringList keys() const
    {
        QStringList k;
        for (const TelemetryField &f : state->telemetrySensors())
            k << f.key;
        return k;
    }
    // An unknown key gives a default field, so a missing sensor shows up as a failed comparison.
    TelemetryField sensor(const QString &key) const
    {
        for (const TelemetryField &f : state->telemetrySensors()) {
            if (f.key == key)
                return f;
        }
        return {};
    }
    // Reads the active profile from disk on each call, so it shows what was really written and not
    // what the manager holds in memory. A file that can't be opened gives an empty object, and
    // storedSensorIds then an empty list.
    QJsonObject profileFile() const
    {
        QFile f(profiles->profileFilePath(profiles->activeProfileId()));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    QStringList storedSensorIds() const
    {
        QStringList ids;
        for (const QJsonValue &v : profileFile().value(QStringLiteral("telemetrySensors")).toArray())
            ids << v.toObject().value(QStringLiteral("id")).toString();
        return ids;
    }
};

// Every signal of the state in arrival order, with its arguments where they matter.
struct SignalOrder
{
    // One list for several signals keeps their relative order, which separate spies could not
    // show.
    QStringList entries;
    // Receiver of the connections: they end when it is destroyed, so no lambda runs on a dead
    // recorder.
    QObject context;

    // Recording begins here; signals sent before the construction are not in the list.
    explicit SignalOrder(TelemetryState *s)
    {
        QObject::connect(s, &TelemetryState::telemetrySensorsUpdated, &context, [this] { entries << "sensors"; });
        QObject::connect(s, &TelemetryState::carMotionReceived, &context, [this](float a, float b, float c) {
            entries << QStringLiteral("motion %1 %2 %3").arg(a).arg(b).arg(c);
        });
        QObject::connect(s, &TelemetryState::carAttitudeReceived, &context, [this](float a, float b, float c) {
            entries << QStringLiteral("attitude %1 %2 %3").arg(a).arg(b).arg(c);
        });
        QObject::connect(s, &TelemetryState::carLinkChanged, &context,
                         [this](bool on) { entries << QStringLiteral("link %1").arg(on); });
    }
};

} // namespace

class TestTelemetryState : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    // The whole path: telemetry frames written by a scripted transmitter on a pty, read by the
    // serial port, cut by the codec, dispatched by the state.
    void framesFromTransmitter_linkUpAndValuesShown()
    {
        FakeTransmitter tx;
        // Without a pseudo terminal the path can't be tested, so the test is skipped and does not
        // fail.
        if (!tx.open())
            QSKIP(qPrintable(QStringLiteral("no pty: ") + tx.errorString()));
        rigvane::RigvaneSerialPort port;
        QVERIFY(port.open(tx.portName(), 420000));
        CrsfProtocol codec;
        Rig rig;
        // The bytes pass from port to codec to state through signals, so the results arrive only
        // while the event loop runs. That is why the checks on counts below start with
        // QTRY_COMPARE.
        connect(&port, &rigvane::RigvaneSerialPort::dataReceived, &codec, &CrsfProtocol::processData);
        connect(&codec, &CrsfProtocol::frameReceived, rig.state.get(), &TelemetryState::onCrsfTelemetryFrame);
        connect(&codec, &CrsfProtocol::linkStatisticsReceived, rig.state.get(),
                &TelemetryState::onLinkStatisticsReceived);
        QSignalSpy linked(rig.state.get(), &TelemetryState::carLinkChanged);
        QSignalSpy stats(rig.state.get(), &TelemetryState::linkStatisticsUpdated);
        QSignalSpy gps(rig.state.get(), &TelemetryState::gpsUpdated);
        QSignalSpy frames(rig.state.get(), &TelemetryState::crsfFrameReceived);

        // A quality of 0 is a valid frame: its statistics are passed on, but the car does not
        // count as linked.
        QVERIFY(tx.injectFrame(0x14, linkStatisticsPayload(0)));
        QTRY_COMPARE(stats.size(), 1);
        QCOMPARE(linked.size(), 0);
        QVERIFY(!rig.state->isCarLinked());

        QVERIFY(tx.injectFrame(0x14, linkStatisticsPayload(100, 71)));
        QVERIFY(tx.injectFrame(0x02, gpsPayload(48.1372, 11.5756, 9)));
        QVERIFY(tx.injectFrame(0x14, linkStatisticsPayload(98, 72)));
        QTRY_COMPARE(stats.size(), 3);
        QTRY_COMPARE(gps.size(), 1);
        // Two frames with a good quality arrived, but the link came up only once.
        QCOMPARE(linked.size(), 1);
        QCOMPARE(linked.at(0).at(0).toBool(), true);
        QCOMPARE(rig.state->linkStatistics().linkQuality, quint8(98));
        // Three link frames and one GPS frame in the order they were sent, which puts the GPS
        // frame at index 2.
        QCOMPARE(frames.size(), 4);
        QCOMPARE(frames.at(2).at(0).value<uint8_t>(), uint8_t(0x02));

        const GpsFix fix = gps.at(0).at(0).value<GpsFix>();
        QVERIFY(fix.valid);
        QCOMPARE(fix.satellites, 9);
        QCOMPARE(rig.sensor(QStringLiteral("RQly")).value, QStringLiteral("98 %"));
        // The signal strength is sent as a positive 72 and shown with a minus sign.
        QCOMPARE(rig.sensor(QStringLiteral("1RSS")).value, QStringLiteral("-72 dBm"));
        QCOMPARE(rig.sensor(QStringLiteral("GPS")).value, QStringLiteral("48.137200, 11.575600"));
        // The rig's clock was never moved, so the stamp is the bare base.
        QCOMPARE(rig.sensor(QStringLiteral("RQly")).updatedMs, EpochBase);
        QCOMPARE(rig.keys().first(), QStringLiteral("1RSS"));
        QCOMPARE(rig.state->gpsSearchingSatellites(), 9);
    }

    void silence_losesLinkZeroesValuesAndMotion()
    {
        Rig rig;
        rig.motion->acquirePreview();
        // The car link is up from time 0, and the frames that follow fill GPS, motion and attitude
        // at the same moment.
        rig.link(100);
        rig.frame(0x02, gpsPayload(48.1, 11.5, 7, 450));
        rig.frame(0x23, carMotionPayload(1, 0, 1000, 0));
        rig.frame(0x1E, attitudePayload(1745, 0, 0));
        QCOMPARE(rig.sensor(QStringLiteral("GAlt")).value, QStringLiteral("450 m"));
        QVERIFY(!rig.motion->previewSnapshot().gFresh); // no sample reaches it from here
        const qint64 updated = rig.sensor(QStringLiteral("GAlt")).updatedMs;

        rig.now = 1000;
        rig.link(0); // heard by the transmitter only: does not keep the car link alive
        // The first check reports the stale count going from -1 to 0. Doing it before the recorder
        // is attached keeps that "sensors" signal out of the list.
        rig.state->checkTelemetryFreshness();
        SignalOrder order(rig.state.get());
        // Exactly 1500 ms after the last sign of the car is still in time; one millisecond more
        // loses the link. If the quality 0 frame at 1000 counted, the link would last until 2500.
        rig.now = 1500;
        rig.state->checkTelemetryFreshness();
        QVERIFY(rig.state->isCarLinked());
        QVERIFY(order.entries.isEmpty());

        rig.now = 1501;
        rig.state->checkTelemetryFreshness();
        QVERIFY(!rig.state->isCarLinked());
        // The zeroed values, motion and attitude are announced before the link signal, so a
        // receiver of carLinkChanged already finds them at zero. The sensors are not stale yet at
        // this age, so the first entry comes from the zeroing.
        QCOMPARE(order.entries,
                 QStringList({"sensors", "motion 0 0 0", "attitude 0 0 0", "link 0"}));
        // Values show "nothing" while their stamps stay, so they go stale as usual.
        QCOMPARE(rig.sensor(QStringLiteral("GPS")).value, QStringLiteral("No fix"));
        // CRSF sends the altitude with an offset of 1000 m, so 450 m travels as 1450 and a zeroed
        // field reads as -1000 m.
        QCOMPARE(rig.sensor(QStringLiteral("GAlt")).value, QStringLiteral("-1000 m"));
        QCOMPARE(rig.sensor(QStringLiteral("1RSS")).value, QStringLiteral("0 dBm"));
        QCOMPARE(rig.sensor(QStringLiteral("GLat")).value, QStringLiteral("0.00 g"));
        QCOMPARE(rig.sensor(QStringLiteral("GAlt")).updatedMs, updated);
        QVERIFY(rig.sensor(QStringLiteral("GAlt")).label.startsWith(QStringLiteral("GAlt")));
        // The motion output got fresh zero accelerations and attitude at the loss.
        QCOMPARE(rig.motion->telemetryAgeMs(), 0);
        QVERIFY(rig.motion->previewSnapshot().gFresh);
        QVERIFY(rig.motion->previewSnapshot().attitudeFresh);

        rig.state->checkTelemetryFreshness();
        // A check on a link that is already lost does not report the loss again.
        QCOMPARE(order.entries.count(QStringLiteral("link 0")), 1);
        // The last GPS frame is only 1501 ms old, so it is the lost link that ends the satellite
        // count here.
        QCOMPARE(rig.state->gpsSearchingSatellites(), -1);
    }

    void staleSensors_reportedWhenTheCountChanges()
    {
        Rig rig;
        rig.frame(0x14, linkStatisticsPayload(100)); // ten sensors
        // Attached after the frame, so the frame's own signal is not in the counts below.
        QSignalSpy updated(rig.state.get(), &TelemetryState::telemetrySensorsUpdated);
        rig.now = 2000;
        rig.state->checkTelemetryFreshness();
        // An age of 2000 ms is still fresh; at 2001 all ten sensors turn stale together.
        QCOMPARE(rig.state->staleSensorCount(), 0);
        QCOMPARE(updated.size(), 1); // from -1 to 0
        rig.state->checkTelemetryFreshness();
        // A check that finds the same count stays silent, so regular checks do not flood the
        // receivers.
        QCOMPARE(updated.size(), 1);
        rig.now = 2001;
        rig.state->checkTelemetryFreshness();
        QCOMPARE(rig.state->staleSensorCount(), 10);
        QCOMPARE(updated.size(), 2);
    }

    void newSensorBurst_oneStoreASecondAfterTheLast()
    {
        Rig rig;
        // Real timers here: the store waits on the state's own single-shot timer.
        QElapsedTimer clock;
        clock.start();
        QSignalSpy listChanged(rig.state.get(), &TelemetryState::telemetrySensorListChanged);
        rig.frame(0x14, linkStatisticsPayload(100));
        rig.frame(0x14, linkStatisticsPayload(90)); // known sensors only
        // The second frame changed values but brought no new key, so the list was announced only
        // once.
        QCOMPARE(listChanged.size(), 1);
        QVERIFY(rig.state->isSensorStorePending());
        // Long enough to tell a restarted timer from one that kept running: without the restart
        // the store would come about 600 ms after the GPS frame.
        QTest::qWait(400);
        rig.frame(0x02, gpsPayload(1.0, 2.0, 5));
        const qint64 lastDiscovery = clock.elapsed();
        QCOMPARE(listChanged.size(), 2);
        // Nothing is in the file while the store is pending.
        QVERIFY(rig.storedSensorIds().isEmpty());

        QTRY_VERIFY_WITH_TIMEOUT(!rig.storedSensorIds().isEmpty(), 5000);
        // The limit is 950 and not 1000 because coarse Qt timers may fire up to 5 % early.
        QVERIFY2(clock.elapsed() - lastDiscovery >= 950, "the store waits for the last discovery");
        QVERIFY(!rig.state->isSensorStorePending());
        QStringList expected = rig.keys();
        QCOMPARE(rig.storedSensorIds(), expected);
        // Ten sensors from the link frame and five from the GPS frame; the later ones are
        // appended, so GPS is at index 10.
        QCOMPARE(expected.size(), 15);
        QCOMPARE(expected.mid(10, 1), QStringList{QStringLiteral("GPS")});
        // Values are never stored, only identity, label and name.
        const QJsonObject first = rig.profileFile().value(QStringLiteral("telemetrySensors")).toArray().at(0).toObject();
        QVERIFY(!first.contains(QStringLiteral("value")));
        QCOMPARE(first.value(QStringLiteral("label")).toString(), rig.sensor(QStringLiteral("1RSS")).label);
    }

    void profileSwitch_keepsDiscoveriesWithTheirProfile()
    {
        Rig rig;
        const QString first = rig.profiles->activeProfileId();
        rig.frame(0x14, linkStatisticsPayload(100));
        QVERIFY(rig.state->isSensorStorePending());
        // The switch happens while the discoveries of the first profile are still waiting for the
        // timer.
        const QString second = rig.profiles->createProfile(QStringLiteral("Second"));
        QVERIFY(rig.profiles->setActiveProfile(second));
        rig.state->loadSensors(); // what the controller does on the switch
        // Loading has to settle the pending store first. The manager already has the second
        // profile active by now, so the ten sensors must go to the profile they were found under,
        // not to the active one.
        QVERIFY(!rig.state->isSensorStorePending());
        QVERIFY(rig.keys().isEmpty());
        QCOMPARE(rig.profiles->profileById(first)->telemetrySensors.size(), 10);
        // profileFile reads the active profile, so the first one has to be active again before its
        // file can be checked.
        QVERIFY(rig.profiles->setActiveProfile(first));
        QCOMPARE(rig.storedSensorIds().size(), 10); // on disk, too
        rig.state->loadSensors();
        QCOMPARE(rig.keys().size(), 10);
    }

    void discoveryOff_updatesKnownSensorsOnly()
    {
        Rig rig;
        rig.frame(0x14, linkStatisticsPayload(100));
        // Writes the ten sensors now, so a store that is pending at the end could only come from a
        // new discovery.
        rig.state->storeTelemetrySensors();
        rig.state->setTelemetryDiscover(false);
        QVERIFY(!rig.state->isTelemetryDiscoverEnabled());
        QSignalSpy listChanged(rig.state.get(), &TelemetryState::telemetrySensorListChanged);
        rig.now = 50;
        rig.frame(0x14, linkStatisticsPayload(42));
        // All GPS keys are unknown, so with discovery off the frame adds no row and starts no
        // store.
        rig.frame(0x02, gpsPayload(1.0, 2.0, 5));
        QCOMPARE(rig.sensor(QStringLiteral("RQly")).value, QStringLiteral("42 %"));
        QCOMPARE(rig.sensor(QStringLiteral("RQly")).updatedMs, EpochBase + 50);
        QVERIFY(!rig.keys().contains(QStringLiteral("GPS")));
        QCOMPARE(listChanged.size(), 0);
        QVERIFY(!rig.state->isSensorStorePending());
        // The default of true makes a missing key fail the comparison, so this proves that the
        // setting was written.
        QCOMPARE(rig.profileFile().value(QStringLiteral("telemetryDiscover")).toBool(true), false);
    }

    void wrappedMotion_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("innerType");

        const QByteArray motion = carMotionPayload(5, 100, -200, 1000);
        const QByteArray compact = compactMotionPayload(5, 5, -10, 50, 4, -6, 20, 7);
        // The wrapper puts two bytes in front of the inner payload: 2 + 7 = 9 for full motion and
        // 2 + 8 = 10 for compact motion. The short rows below cut one byte off these lengths.
        QTest::newRow("0x50 unwraps to 0x23") << 0x50 << wrapped(motion) << 0x23;
        QTest::newRow("0x51 unwraps to 0x24") << 0x51 << wrapped(compact) << 0x24;
        QTest::newRow("0x50 wrong origin") << 0x50 << wrapped(motion, 0xC8) << -1;
        QTest::newRow("0x51 wrong origin") << 0x51 << wrapped(compact, 0xEE) << -1;
        QTest::newRow("0x50 one byte short") << 0x50 << wrapped(motion).left(8) << -1;
        QTest::newRow("0x51 one byte short") << 0x51 << wrapped(compact).left(9) << -1;
    }

    void wrappedMotion()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, payload);
        QFETCH(int, innerType);
        Rig rig;
        QSignalSpy frames(rig.state.get(), &TelemetryState::crsfFrameReceived);
        QSignalSpy samples(rig.state.get(), &TelemetryState::carMotionSampled);
        QSignalSpy sensors(rig.state.get(), &TelemetryState::telemetrySensorsUpdated);
        rig.frame(uint8_t(type), payload);
        // A rejected wrapper leaves no trace: no signal is sent, and the sequence keeps its start
        // value of -1.
        if (innerType < 0) {
            QCOMPARE(frames.size(), 0);
            QCOMPARE(samples.size(), 0);
            QCOMPARE(sensors.size(), 0);
            QCOMPARE(rig.state->lastMotionSequence(), -1);
            return;
        }
        QCOMPARE(frames.size(), 1);
        QCOMPARE(frames.at(0).at(0).value<uint8_t>(), uint8_t(innerType));
        // Only the inner frame is announced, with its own type and without the two leading bytes;
        // the wrapper is not passed on.
        QCOMPARE(frames.at(0).at(1).toByteArray(), payload.mid(2));
        QCOMPARE(samples.size(), 1);
        QCOMPARE(rig.state->lastMotionSequence(), 5);
        QCOMPARE(rig.state->motionHasAttitude(), innerType == 0x24);
        if (innerType == 0x23) {
            // The packed values are thousandths of g: 100 becomes 0.1 and -200 becomes -0.2.
            QCOMPARE(samples.at(0).at(0).toFloat(), 0.1f);
            QCOMPARE(samples.at(0).at(1).toFloat(), -0.2f);
            QCOMPARE(samples.at(0).at(2).toFloat(), 1.0f);
        } else {
            QCOMPARE(rig.state->lastYawRateDps(), 80.0f);
            QCOMPARE(rig.state->lastBumpG(), 0.14f);
            // Taking the flag also clears it, so the second call returns false until another
            // compact frame arrives.
            QVERIFY(rig.state->takeNewCompactData());
            QVERIFY(!rig.state->takeNewCompactData());
            QVERIFY(rig.motion->previewSnapshot().attitudeFresh);
        }
    }

    void motionSequence_data()
    {
        QTest::addColumn<QList<int>>("sequences");
        QTest::addColumn<int>("lost");
        QTest::addColumn<int>("lastGap");

        QTest::newRow("in order") << QList<int>{1, 2, 3} << 0 << 0;
        // 12 and 13 are missing, which makes two lost frames.
        QTest::newRow("10 11 14") << QList<int>{10, 11, 14} << 2 << 2;
        // The total keeps the two lost frames, while the last gap returns to 0 with the first
        // frame in order.
        QTest::newRow("gap then in order") << QList<int>{10, 13, 14} << 2 << 0;
        // The number wraps after 255: missing are 251 to 255 and 0 to 2, eight frames.
        QTest::newRow("wrap 250 3") << QList<int>{250, 3} << 8 << 8;
        // Counted modulo 256, a step from 10 to 9 would be 254 missing frames. Gaps of 50 or more
        // are taken as a restart of the sender and add nothing to the loss.
        QTest::newRow("backwards is a restart") << QList<int>{10, 9} << 0 << 0;
        QTest::newRow("gap of 49 counts") << QList<int>{0, 50} << 49 << 49;
        QTest::newRow("gap of 50 is a restart") << QList<int>{0, 51} << 0 << 0;
        // The same number again would be a gap of 255 and falls under the same rule.
        QTest::newRow("duplicate is a restart") << QList<int>{7, 7} << 0 << 0;
    }

    void motionSequence()
    {
        QFETCH(QList<int>, sequences);
        QFETCH(int, lost);
        QFETCH(int, lastGap);
        Rig rig;
        // Full and compact frames share one sequence.
        bool compact = false;
        for (int seq : sequences) {
            if (compact)
                rig.frame(0x24, compactMotionPayload(seq, 0, 0, 0, 0, 0, 0, 0));
            else
                rig.frame(0x23, carMotionPayload(seq, 0, 0, 0));
            // Every second frame is compact, so a sequence kept separately for each type would
            // give other gaps.
            compact = !compact;
        }
        QCOMPARE(rig.state->lostMotionFrames(), lost);
        QCOMPARE(rig.state->lastSequenceGap(), lastGap);
        QCOMPARE(rig.state->lastMotionSequence(), sequences.last());
    }

    void motionSequence_resetStartsANewCount()
    {
        Rig rig;
        rig.frame(0x23, carMotionPayload(10, 0, 0, 0));
        // Without the reset, the step from 10 to 30 would count 19 lost frames.
        rig.state->resetMotionSequence();
        rig.frame(0x23, carMotionPayload(30, 0, 0, 0));
        QCOMPARE(rig.state->lostMotionFrames(), 0);
        QCOMPARE(rig.state->lastSequenceGap(), 0);
        // Going from 30 to 2 would be a gap of 227, so the count simply goes on from the new
        // number.
        rig.frame(0x23, carMotionPayload(2, 0, 0, 0));
        QCOMPARE(rig.state->lastMotionSequence(), 2);
        rig.frame(0x23, carMotionPayload(9, 0, 0, 0).left(6)); // too short to be car motion
        // The shortened frame carried 9, but it is dropped before its sequence is read.
        QCOMPARE(rig.state->lastMotionSequence(), 2);
    }

    void batteryFrame_carMotionOnlyInMode0_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("motion");
        QTest::newRow("mode 0: car motion") << 0 << true;
        QTest::newRow("mode 1: battery") << 1 << false;
        QTest::newRow("mode 2: G copies") << 2 << false;
    }

    void batteryFrame_carMotionOnlyInMode0()
    {
        QFETCH(int, mode);
        QFETCH(bool, motion);
        Rig rig;
        rig.batteryMode = mode;
        // A compact frame first turns motionHasAttitude on. Car motion from a battery frame has to
        // turn it off again, while a frame read as a battery leaves it alone.
        rig.frame(0x24, compactMotionPayload(1, 0, 0, 0, 0, 0, 10, 0));
        QSignalSpy samples(rig.state.get(), &TelemetryState::carMotionSampled);
        QByteArray p;
        appendBigEndian16(p, 981); // 9.81 m/s² to the left
        appendBigEndian16(p, -150); // -1.5 rad/s
        appendBigEndian16(p, 0);
        // Completes the eight bytes of a CRSF battery frame, whose last byte is the remaining
        // charge. The same bytes are therefore valid in both readings, and only the mode decides.
        p.append(char(0)).append(char(50));
        rig.frame(0x08, p);
        QCOMPARE(samples.size(), motion ? 1 : 0);
        // Car motion from this frame carries no attitude, so only the modes that ignore it as
        // motion keep the flag of the compact frame.
        QCOMPARE(rig.state->motionHasAttitude(), !motion);
        if (motion) {
            QCOMPARE(samples.at(0).at(0).toFloat(), 0.0f);
            // 981 is 9.81 m/s², divided by 9.80665 about 1.0003 g. The sign is turned, so an
            // acceleration to the left comes out negative.
            QCOMPARE(samples.at(0).at(1).toFloat(), -(9.81f / 9.80665f));
            QCOMPARE(samples.at(0).at(2).toFloat(), 0.0f);
            QCOMPARE(rig.sensor(QStringLiteral("yawR")).value, QStringLiteral("-1.50 rad/s"));
        } else {
            QVERIFY(rig.keys().contains(QStringLiteral("Bat%")));
        }
    }

    // The same bytes again say the same: each frame still stamps its sensors and announces
    // them; a value the lost link zeroed comes back with the next frame though its bytes are
    // not new; new bytes, or the same bytes read in another battery mode, are described anew.
    void repeatedFrame_stampsAndAnnouncesEachTime()
    {
        Rig rig;
        QSignalSpy updated(rig.state.get(), &TelemetryState::telemetrySensorsUpdated);
        rig.link(100);
        QCOMPARE(rig.sensor(QStringLiteral("RQly")).value, QStringLiteral("100 %"));
        // The later check is relative to this count, so it doesn't depend on how many signals the
        // first frame caused.
        const int first = updated.size();
        rig.now = 400;
        rig.link(100);
        QCOMPARE(updated.size(), first + 1);
        QCOMPARE(rig.sensor(QStringLiteral("RQly")).updatedMs, EpochBase + 400);

        // Drops the link directly, without moving the clock past the timeout.
        rig.state->setCarLinked(false);
        QCOMPARE(rig.sensor(QStringLiteral("RQly")).value, QStringLiteral("0 %"));
        rig.now = 800;
        // The payload equals the previous one, so skipping it for that reason alone would leave
        // the sensor at 0 %.
        rig.link(100);
        QCOMPARE(rig.sensor(QStringLiteral("RQly")).value, QStringLiteral("100 %"));
        QCOMPARE(rig.sensor(QStringLiteral("RQly")).updatedMs, EpochBase + 800);
        rig.link(98);
        QCOMPARE(rig.sensor(QStringLiteral("RQly")).value, QStringLiteral("98 %"));

        QByteArray battery;
        appendBigEndian16(battery, 981);
        appendBigEndian16(battery, -150);
        appendBigEndian16(battery, 0);
        battery.append(char(0)).append(char(50));
        rig.batteryMode = 1;
        rig.frame(0x08, battery);
        QVERIFY(rig.keys().contains(QStringLiteral("Bat%")));
        QVERIFY(!rig.keys().contains(QStringLiteral("yawR")));
        // Only the mode changes, not the bytes. A result kept from the last frame must not be used
        // again here, or yawR would never appear.
        rig.batteryMode = 0;
        rig.frame(0x08, battery);
        QCOMPARE(rig.sensor(QStringLiteral("yawR")).value, QStringLiteral("-1.50 rad/s"));
    }

    void gps_invalidFrameKeepsTheLastFix()
    {
        Rig rig;
        rig.link(100);
        QSignalSpy gps(rig.state.get(), &TelemetryState::gpsUpdated);
        // Position 0, 0 is not accepted as a fix. The signal is sent all the same, so receivers
        // learn that GPS data arrives.
        rig.frame(0x02, gpsPayload(0.0, 0.0, 3));
        QCOMPARE(gps.size(), 1);
        QVERIFY(!gps.at(0).at(0).value<GpsFix>().valid);
        // -1 stands for no fix so far.
        QCOMPARE(rig.state->gpsFixAgeMs(), -1);
        QCOMPARE(rig.state->gpsSearchingSatellites(), 3);

        rig.now = 100;
        rig.frame(0x02, gpsPayload(-33.86, 151.2, 8));
        rig.now = 600;
        // No position again, half a second after a good one.
        rig.frame(0x02, gpsPayload(0.0, 0.0, 2));
        QCOMPARE(gps.size(), 3);
        const GpsFix kept = gps.at(2).at(0).value<GpsFix>();
        QVERIFY(kept.valid);
        QCOMPARE(kept.latitude, -33.86);
        // The fix keeps the 8 satellites it was made with, while the search count below follows
        // the newest frame and its 2.
        QCOMPARE(kept.satellites, 8);
        // Measured from the good frame: 600 - 100 = 500.
        QCOMPARE(rig.state->gpsFixAgeMs(), 500);
        QCOMPARE(rig.state->gpsSearchingSatellites(), 2);
        rig.now = 3599;
        // Keeps the car link up, so the -1 that follows can only come from the age of the GPS
        // data.
        rig.link(100);
        QCOMPARE(rig.state->gpsSearchingSatellites(), 2);
        rig.now = 3600;
        // 3600 - 600 = 3000 ms since the last GPS frame, which ends the search count; at 2999 ms
        // it was still shown.
        QCOMPARE(rig.state->gpsSearchingSatellites(), -1);

        // Cut by one byte, the payload is no longer a GPS frame and does not even send the signal.
        rig.frame(0x02, gpsPayload(10.0, 10.0, 9).left(14));
        QCOMPARE(gps.size(), 3);
    }

    void attitude_inversionsApplyToTheHelicopterOnly()
    {
        Rig rig;
        // Written to the profile after the state was built, so the state has to read the
        // inversions when a frame arrives.
        rig.profiles->activeProfile()->helicopterConfig.invertPitch = true;
        rig.profiles->activeProfile()->helicopterConfig.invertYaw = true;
        QSignalSpy heli(rig.state.get(), &TelemetryState::heliAttitudeReceived);
        QSignalSpy car(rig.state.get(), &TelemetryState::carAttitudeReceived);
        // The angles are in units of 0.0001 rad: 1745 is 0.1745 rad or about 10°, -3491 about -20°
        // and 100 about 0.573°.
        rig.frame(0x1E, attitudePayload(1745, -3491, 100));
        QCOMPARE(heli.size(), 1);
        QCOMPARE(car.size(), 1);
        QVERIFY(qAbs(heli.at(0).at(0).toFloat() + 10.0f) < 0.01f);
        // Roll has no inversion set, so it keeps its sign while pitch and yaw on either side of it
        // are turned.
        QVERIFY(qAbs(heli.at(0).at(1).toFloat() + 20.0f) < 0.01f);
        QVERIFY(qAbs(heli.at(0).at(2).toFloat() + 0.573f) < 0.001f);
        // The car signal of the same frame carries the angles as received.
        QVERIFY(qAbs(car.at(0).at(0).toFloat() - 10.0f) < 0.01f);
        QVERIFY(qAbs(car.at(0).at(2).toFloat() - 0.573f) < 0.001f);
        QVERIFY(rig.state->isHeliAttitudeValid());
        QCOMPARE(rig.state->heliPitchDeg(), heli.at(0).at(0).toFloat());
        QVERIFY(rig.motion->previewSnapshot().attitudeFresh);

        // Five of the six bytes are not enough for three angles, so the frame is ignored.
        rig.frame(0x1E, attitudePayload(1, 2, 3).left(5));
        QCOMPARE(heli.size(), 1);
    }

    void sensorTable_renameRemoveClear()
    {
        Rig rig;
        rig.frame(0x14, linkStatisticsPayload(100));
        // Set before the spies are attached, so the counts below contain only what rename, remove
        // and clear cause.
        rig.state->setTelemetryDashboard({QStringLiteral("RQly"), QStringLiteral("1RSS")});
        QSignalSpy list(rig.state.get(), &TelemetryState::telemetrySensorListChanged);
        QSignalSpy dashboard(rig.state.get(), &TelemetryState::telemetryDashboardChanged);
        QSignalSpy values(rig.state.get(), &TelemetryState::telemetrySensorsUpdated);

        rig.state->renameTelemetrySensor(QStringLiteral("RQly"), QStringLiteral("  Quality "));
        // Blanks around the name are removed before it is stored.
        QCOMPARE(rig.sensor(QStringLiteral("RQly")).name, QStringLiteral("Quality"));
        QCOMPARE(list.size(), 1);
        QCOMPARE(dashboard.size(), 1);
        // Once trimmed, this is the name the sensor already has, so nothing changes and no signal
        // is sent. An unknown key is ignored in the same way.
        rig.state->renameTelemetrySensor(QStringLiteral("RQly"), QStringLiteral("\tQuality  "));
        rig.state->renameTelemetrySensor(QStringLiteral("nope"), QStringLiteral("x"));
        QCOMPARE(list.size(), 1);
        QCOMPARE(dashboard.size(), 1);
        // Read back at once: a rename is written directly and does not wait for the timer that
        // delays discoveries.
        const QJsonArray stored = rig.profileFile().value(QStringLiteral("telemetrySensors")).toArray();
        QCOMPARE(stored.size(), 10);
        QCOMPARE(stored.at(2).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Quality"));

        rig.state->removeTelemetrySensor(QStringLiteral("1RSS"));
        QCOMPARE(rig.keys().size(), 9);
        QVERIFY(!rig.keys().contains(QStringLiteral("1RSS")));
        // A removed sensor leaves the dashboard too, so no key there points to a missing row.
        QCOMPARE(rig.state->telemetryDashboard(), QStringList{QStringLiteral("RQly")});
        QCOMPARE(dashboard.size(), 2);
        QCOMPARE(list.size(), 2);
        // The rename did not announce values; only the removal did.
        QCOMPARE(values.size(), 1);
        QCOMPARE(rig.storedSensorIds().size(), 9);
        QCOMPARE(rig.profileFile().value(QStringLiteral("telemetryDashboard")).toArray().size(), 1);
        // The key is already gone, so a second removal has no effect.
        rig.state->removeTelemetrySensor(QStringLiteral("1RSS"));
        QCOMPARE(list.size(), 2);

        rig.state->clearTelemetrySensors();
        QVERIFY(rig.keys().isEmpty());
        QVERIFY(rig.storedSensorIds().isEmpty());
        QCOMPARE(list.size(), 3);
    }

    void loadSensors_skipsDuplicatesAndFillsEmptyLabels()
    {
        Rig rig;
        rig.profiles->activeProfile()->telemetrySensors = {
            {QStringLiteral("RQly"), QStringLiteral("RQly · Up link quality"), QStringLiteral("Link")},
            {QStringLiteral("GSpd"), QString(), QString()},
            {QStringLiteral("RQly"), QStringLiteral("again"), QString()},
        };
        QSignalSpy list(rig.state.get(), &TelemetryState::telemetrySensorListChanged);
        rig.state->loadSensors();
        QCOMPARE(list.size(), 1);
        // The first entry of a repeated id wins, so RQly keeps the name "Link" and the entry
        // labelled "again" is dropped.
        QCOMPARE(rig.keys(), QStringList({"RQly", "GSpd"}));
        // An empty label is filled with the key, so the row always has something to show.
        QCOMPARE(rig.sensor(QStringLiteral("GSpd")).label, QStringLiteral("GSpd"));
        QCOMPARE(rig.sensor(QStringLiteral("RQly")).name, QStringLiteral("Link"));
        // A loaded sensor has received no value yet, which a stamp of 0 expresses.
        QCOMPARE(rig.sensor(QStringLiteral("RQly")).updatedMs, 0);
        rig.state->checkTelemetryFreshness();
        // Both rows count as stale although the clock stands at 0, because neither has had a
        // frame.
        QCOMPARE(rig.state->staleSensorCount(), 2);
    }
};

CADREL_TEST_GUILESS_MAIN(TestTelemetryState)
#include "tst_telemetrystate.moc"
