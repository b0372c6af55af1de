/*
 * Drives a telemetry sender by hand and checks both what it stores and what it puts on the wire.
 * Samples and a fake clock go in, sendPacket plays the part of one timer tick, and results come
 * back through a loopback socket, buildPacket or previewSnapshot. Tests step the clock before a
 * tick when elapsed time matters, because the sender takes its time from that clock alone.
 * Smoothing advances once per tick, even while output is off, whereas buildPacket and
 * previewSnapshot read the state without advancing it. Settings are shared by the whole process,
 * so init clears them before each test.
 */
#include "freeport.h"
#include "testmain.h"

#include "motion/motiontelemetrysender.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

using Sender = rigvane::MotionTelemetrySender;
using Packet = rigvane::MotionTelemetrySender::Packet;

namespace {

// A clock the test steps by hand; ticks are driven by calling sendPacket.
struct ManualClock
{
    // Starts above zero so that a time counted from zero instead of from the sender's start shows
    // up as one extra second.
    qint64 ms = 1000;
    Sender::Clock source()
    {
        // Captures this, not the value, so later changes to ms are seen by the sender. The clock
        // object must therefore outlive the sender and stay at the same address.
        return [this] { return ms; };
    }
};

// Reads the wire form back independently of the sender's own encoder.
QVector<float> floatsOf(const QByteArray &datagram)
{
    // Bytes after the last whole group of four are ignored, so a datagram of the wrong length can
    // still decode. That is why callers check the size of 264 separately.
    QVector<float> out;
    for (int offset = 0; offset + 4 <= datagram.size(); offset += 4) {
        const quint32 bits = qFromLittleEndian<quint32>(datagram.constData() + offset);
        float f;
        // Copying the bits turns the integer into a float without breaking the aliasing rules that
        // a pointer cast would.
        std::memcpy(&f, &bits, sizeof f);
        out.append(f);
    }
    return out;
}

// Receives what the sender puts on 127.0.0.1, the way motion software would.
struct Receiver
{
    QUdpSocket socket;
    quint16 port = 0;

    // Returns false both when no port was found, which is signalled by 0, and when the bind fails.
    // It has to succeed before a sender targets the port, or the datagrams have nowhere to queue.
    bool open()
    {
        port = cadreltest::freeUdpPort();
        return port != 0 && socket.bind(QHostAddress::LocalHost, port);
    }
    // Waits on the socket alone, so no sender timer ticks in between.
    QByteArray take(int timeoutMs = 2000)
    {
        // A datagram already queued is returned at once. After a timeout the result is an empty
        // array, so a missing packet fails the caller's size check instead of hanging the test.
        if (!socket.hasPendingDatagrams())
            socket.waitForReadyRead(timeoutMs);
        return socket.hasPendingDatagrams() ? socket.receiveDatagram().data() : QByteArray();
    }
    void drain()
    {
        while (socket.hasPendingDatagrams())
            socket.receiveDatagram();
    }
};

// Finds the timer through the object tree, so it relies on the timer being a direct child of the
// sender, and gives null if there is none. The pointer dies with the sender.
QTimer *tickTimerOf(Sender &sender)
{
    return sender.findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
}

// Advances the hand clock tick by tick until it reaches the given time.
void tickUntil(Sender &sender, ManualClock &clock, qint64 untilMs, int stepMs = 16)
{
    while (clock.ms + stepMs <= untilMs) {
        clock.ms += stepMs;
        sender.sendPacket();
    }
}

// Maps an angle into -180 to 180, for example 270 to -90. Both ends can occur, since halves round
// to the even turn: 180 stays 180 but 540 becomes -180.
float wrappedDeg(float deg)
{
    return std::remainder(deg, 360.0f);
}

} // namespace

class TestMotionTelemetrySender : public QObject
{
    Q_OBJECT

private:
    // Shared by the senders of a test, and as a member it outlives them, which the captured
    // pointer in source() needs.
    ManualClock m_clock;

    // No parent is given, so the unique_ptr is the sole owner. The stored settings are read during
    // construction, so they have to be in place before this call.
    std::unique_ptr<Sender> makeSender() { return std::make_unique<Sender>(m_clock.source(), nullptr); }

private Q_SLOTS:
    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
        // Removes the whole group. A leftover enabled flag would make the next test's sender start
        // streaming by itself, and a leftover port would hide the default.
        QSettings().remove(QStringLiteral("motionTelemetry"));
        m_clock.ms = 1000;
    }

    void freshSettings_defaultsAndIdle()
    {
        auto sender = makeSender();
        QVERIFY(!sender->isEnabled());
        QCOMPARE(sender->host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(sender->port(), quint16(20777));
        QCOMPARE(sender->targetAddress(), QHostAddress(QHostAddress::LocalHost));
        QCOMPARE(sender->packetsSent(), qint64(0));
        // -1 means no sample has ever arrived, which differs from 0, a sample at this very moment.
        QCOMPARE(sender->telemetryAgeMs(), qint64(-1));
        QTimer *timer = tickTimerOf(*sender);
        QVERIFY(timer);
        QCOMPARE(timer->interval(), 16);
        QCOMPARE(timer->timerType(), Qt::PreciseTimer);
        QVERIFY(!timer->isActive());
    }

    void settings_savedUnderGroupKeysAndStreamOnNextStart()
    {
        Receiver rx;
        QVERIFY2(rx.open(), "no free UDP port on 127.0.0.1");
        {
            // The inner scope destroys the first sender before the second is built. With the drain
            // that follows, the datagram examined later can only come from the restarted one.
            auto sender = makeSender();
            QSignalSpy enabled(sender.get(), &Sender::enabledChanged);
            sender->setTarget(QStringLiteral("127.0.0.1"), rx.port);
            QSettings s;
            QCOMPARE(s.value(QStringLiteral("motionTelemetry/host")).toString(), QStringLiteral("127.0.0.1"));
            QCOMPARE(s.value(QStringLiteral("motionTelemetry/port")).toUInt(), uint(rx.port));
            QCOMPARE(s.value(QStringLiteral("motionTelemetry/enabled")).toBool(), false);
            QCOMPARE(enabled.count(), 0);

            sender->setEnabled(true);
            QCOMPARE(s.value(QStringLiteral("motionTelemetry/enabled")).toBool(), true);
            QCOMPARE(enabled.count(), 1);
            QCOMPARE(enabled.at(0).at(0).toBool(), true);
        }
        rx.drain();

        // Output that was on streams as soon as the sender exists, timed from its construction.
        m_clock.ms = 50000;
        // The event loop inside QTRY_VERIFY lets the real timer fire, but the hand clock stands
        // still at 50000. The time sent is thus exactly 0; measured from zero it would be 50
        // seconds.
        auto restarted = makeSender();
        QVERIFY(restarted->isEnabled());
        QCOMPARE(restarted->port(), rx.port);
        QVERIFY(tickTimerOf(*restarted)->isActive());
        QTRY_VERIFY(rx.socket.hasPendingDatagrams());
        const QByteArray datagram = rx.take();
        QCOMPARE(datagram.size(), 264);
        QCOMPARE(floatsOf(datagram).at(Packet::TotalTime), 0.0f);
    }

    void storedPort_outOfRangeFallsBackToDefault()
    {
        // 70000 does not fit in 16 bits, and a plain narrowing would yield 4464. Expecting the
        // default proves the range is checked before the conversion. The text "abc" covers a value
        // that is no number at all.
        QSettings().setValue(QStringLiteral("motionTelemetry/port"), 70000);
        QCOMPARE(makeSender()->port(), quint16(20777));
        QSettings().setValue(QStringLiteral("motionTelemetry/port"), QStringLiteral("abc"));
        QCOMPARE(makeSender()->port(), quint16(20777));
    }

    void target_hostText_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QHostAddress>("address");
        const QHostAddress local(QHostAddress::LocalHost);
        QTest::newRow("ipv4") << QStringLiteral("192.0.2.7") << QHostAddress(QStringLiteral("192.0.2.7"));
        QTest::newRow("ipv6") << QStringLiteral("::1") << QHostAddress(QHostAddress::LocalHostIPv6);
        QTest::newRow("host name") << QStringLiteral("rig-pc.local") << local;
        QTest::newRow("empty") << QString() << local;
        QTest::newRow("octet too big") << QStringLiteral("300.1.2.3") << local;
        QTest::newRow("garbage") << QStringLiteral("not an address!") << local;
    }

    // The text is kept and stored exactly as given, even when it is no numeric address; only
    // targetAddress falls back to loopback. The second sender repeats the check from the stored
    // text, so loading must follow the same rule as setTarget.
    void target_hostText()
    {
        QFETCH(QString, host);
        QFETCH(QHostAddress, address);
        auto sender = makeSender();
        QSignalSpy enabled(sender.get(), &Sender::enabledChanged);
        sender->setTarget(host, 30123);
        QCOMPARE(sender->host(), host);
        QCOMPARE(sender->port(), quint16(30123));
        QCOMPARE(sender->targetAddress(), address);
        QVERIFY(!sender->isEnabled());
        QCOMPARE(enabled.count(), 0);
        QCOMPARE(QSettings().value(QStringLiteral("motionTelemetry/host")).toString(), host);

        auto reloaded = makeSender();
        QCOMPARE(reloaded->host(), host);
        QCOMPARE(reloaded->targetAddress(), address);
    }

    void hostName_sendsToLocalHost()
    {
        Receiver rx;
        QVERIFY2(rx.open(), "no free UDP port on 127.0.0.1");
        auto sender = makeSender();
        // A name is not looked up, so sending to it must land on the loopback receiver while
        // host() still returns the name.
        sender->setTarget(QStringLiteral("motion-pc.invalid"), rx.port);
        sender->setEnabled(true);
        sender->sendPacket();
        QCOMPARE(rx.take().size(), 264);
        QCOMPARE(sender->host(), QStringLiteral("motion-pc.invalid"));
        QCOMPARE(sender->packetsSent(), qint64(1));
    }

    void noTelemetry_restPacketWithControls()
    {
        Receiver rx;
        QVERIFY2(rx.open(), "no free UDP port on 127.0.0.1");
        auto sender = makeSender();
        int providerCalls = 0;
        // The counter shows that the provider is asked once per packet. It captures a local by
        // reference, which holds because no tick runs after the test function returns.
        sender->controlsProvider = [&providerCalls] {
            ++providerCalls;
            Sender::Controls c;
            c.steer = -0.5f;
            c.throttle = 0.25f;
            c.brake = 0.75f;
            c.clutch = 0.125f;
            c.gear = 3;
            return c;
        };
        sender->setTarget(QStringLiteral("127.0.0.1"), rx.port);
        sender->setEnabled(true);
        m_clock.ms += 2500;
        sender->sendPacket();
        QCOMPARE(providerCalls, 1);
        QCOMPARE(sender->packetsSent(), qint64(1));
        QCOMPARE(sender->telemetryAgeMs(), qint64(-1));

        const QByteArray datagram = rx.take();
        QCOMPARE(datagram.size(), 264);
        // 800.0f little-endian at offset 252: the byte order motion software expects.
        QCOMPARE(datagram.mid(252, 4), QByteArray::fromHex("00004844"));

        // Plain indexes are used in place of the Packet names, so a reordered enum cannot pass
        // unnoticed: these positions are the wire layout. Slots not set below must be zero, and
        // the exact comparison works because each value chosen has an exact float form.
        QVector<float> expected(66, 0.0f);
        expected[0] = 2.5f;
        expected[1] = 2.5f;
        expected[11] = 1.0f; // roll vector (1, 0, 0): level, heading 0
        expected[16] = 1.0f; // pitch vector (0, 0, 1)
        expected[29] = 0.25f;
        expected[30] = -0.5f;
        expected[31] = 0.75f;
        expected[32] = 0.125f;
        expected[33] = 3.0f;
        expected[37] = 275.0f; // 100 + 700 * throttle
        expected[63] = 800.0f;
        expected[64] = 100.0f;
        expected[65] = 6.0f;
        const QVector<float> got = floatsOf(datagram);
        for (int i = 0; i < 66; ++i)
            QVERIFY2(got.at(i) == expected.at(i),
                     qPrintable(QStringLiteral("index %1: %2, expected %3").arg(i).arg(got.at(i)).arg(expected.at(i))));
    }

    // The engine rate is 100 + 700 * throttle, so 0.1 gives 170 and 0.5 gives 450, whatever the
    // gear. Reverse is -1 on the input side but 10 on the wire, and without a provider the
    // controls count as zero.
    void controls_gearAndEngineRate_data()
    {
        QTest::addColumn<bool>("withProvider");
        QTest::addColumn<int>("gear");
        QTest::addColumn<float>("throttle");
        QTest::addColumn<float>("sentGear");
        QTest::addColumn<float>("engineRate");
        QTest::newRow("reverse is 10") << true << -1 << 0.0f << 10.0f << 100.0f;
        QTest::newRow("neutral") << true << 0 << 0.5f << 0.0f << 450.0f;
        QTest::newRow("third") << true << 3 << 1.0f << 3.0f << 800.0f;
        QTest::newRow("seventh") << true << 7 << 0.1f << 7.0f << 170.0f;
        QTest::newRow("no provider") << false << 0 << 0.0f << 0.0f << 100.0f;
    }

    void controls_gearAndEngineRate()
    {
        QFETCH(bool, withProvider);
        QFETCH(int, gear);
        QFETCH(float, throttle);
        QFETCH(float, sentGear);
        QFETCH(float, engineRate);
        auto sender = makeSender();
        if (withProvider) {
            sender->controlsProvider = [gear, throttle] {
                Sender::Controls c;
                c.gear = gear;
                c.throttle = throttle;
                c.brake = 0.5f;
                return c;
            };
        }
        // No tick is run first: controls go into the packet directly, without the smoothing that
        // motion values get.
        const Packet p = sender->buildPacket();
        QCOMPARE(p.values[Packet::Gear], sentGear);
        // Compared with a relative tolerance because a throttle such as 0.1 has no exact float
        // form.
        QVERIFY(qFuzzyCompare(p.values[Packet::EngineRate], engineRate));
        QCOMPARE(p.values[Packet::Brake], withProvider ? 0.5f : 0.0f);
        QCOMPARE(p.values[Packet::MaxEngineRate], 800.0f);
        QCOMPARE(p.values[Packet::IdleEngineRate], 100.0f);
        // The gear count is a constant and stays 6 even in the row that sends seventh gear.
        QCOMPARE(p.values[Packet::GearCount], 6.0f);
    }

    void levelVectors_followAttitude_data()
    {
        QTest::addColumn<float>("pitch");
        QTest::addColumn<float>("roll");
        QTest::addColumn<float>("yaw");
        // roll x, y, z, pitch x, y, z
        QTest::addColumn<QVector<float>>("vectors");
        // With sin 30 = 0.5 and cos 30 = 0.866, nose up tilts only the pitch vector to (0, 0.5,
        // 0.866), and roll tilts only the roll vector to (0.866, -0.5, 0). A heading of 90 turns
        // both in the horizontal plane and leaves y at 0.
        QTest::newRow("level") << 0.0f << 0.0f << 0.0f << QVector<float>{1, 0, 0, 0, 0, 1};
        QTest::newRow("nose up 30") << 30.0f << 0.0f << 0.0f << QVector<float>{1, 0, 0, 0, 0.5f, 0.8660254f};
        QTest::newRow("roll 30") << 0.0f << 30.0f << 0.0f << QVector<float>{0.8660254f, -0.5f, 0, 0, 0, 1};
        QTest::newRow("heading 90") << 0.0f << 0.0f << 90.0f << QVector<float>{0, 0, -1, 1, 0, 0};
    }

    void levelVectors_followAttitude()
    {
        QFETCH(float, pitch);
        QFETCH(float, roll);
        QFETCH(float, yaw);
        QFETCH(QVector<float>, vectors);
        auto sender = makeSender();
        sender->updateAttitude(0, 0, 0); // the heading starts at the output's own heading
        // The output approaches its target a fraction per tick, so 300 ticks let it settle within
        // the tolerance of 1e-4. Feeding the sample again on each pass keeps it fresh; otherwise
        // the pose would fade back to level.
        for (int i = 0; i < 300; ++i) {
            sender->updateAttitude(pitch, roll, yaw);
            m_clock.ms += 16;
            sender->sendPacket();
        }
        const Packet p = sender->buildPacket();
        for (int i = 0; i < 6; ++i) {
            // Relies on the six components being consecutive in the packet, roll x, y, z and then
            // pitch x, y, z, in the order of the data rows.
            const float got = p.values[size_t(Packet::RollVectorX + i)];
            QVERIFY2(std::fabs(got - vectors.at(i)) < 1e-4f,
                     qPrintable(QStringLiteral("component %1: %2, expected %3").arg(i).arg(got).arg(vectors.at(i))));
        }
    }

    void realTime_about62DatagramsPerSecond()
    {
        Receiver rx;
        QVERIFY2(rx.open(), "no free UDP port on 127.0.0.1");
        Sender sender; // the real clock and the real 16 ms timer
        sender.setTarget(QStringLiteral("127.0.0.1"), rx.port);
        sender.setEnabled(true);
        // Waiting for the first datagram and then draining keeps startup delay out of the measured
        // window.
        QTRY_VERIFY(rx.socket.hasPendingDatagrams());
        rx.drain();

        QElapsedTimer window;
        window.start();
        QTest::qWait(1000);
        // Uses the measured length, since qWait may overrun 1000 ms and a fixed divisor would then
        // inflate the rate.
        const qint64 windowMs = window.elapsed();
        int count = 0;
        QVector<float> first, last;
        while (rx.socket.hasPendingDatagrams()) {
            const QByteArray d = rx.socket.receiveDatagram().data();
            QCOMPARE(d.size(), 264);
            last = floatsOf(d);
            if (first.isEmpty())
                first = last;
            ++count;
        }
        // 62.5 a second on a 16 ms timer; a loaded machine may drop a few ticks, never add any.
        const double perSecond = count * 1000.0 / double(windowMs);
        // This check also guards the code below: with no datagrams the rate is 0 and the test ends
        // here, before first and last are indexed while empty.
        QVERIFY2(perSecond >= 45.0 && perSecond <= 65.0, qPrintable(QString::number(perSecond)));
        // The sender's count may be higher because the packets drained before the window are
        // included in it.
        QVERIFY(sender.packetsSent() >= count);
        // The time fields advance with the real clock.
        const float span = last.at(Packet::TotalTime) - first.at(Packet::TotalTime);
        // The first and last packets both fall inside the window, so their distance can exceed it
        // by little more than a tick, hence the 0.02. The factor 0.7 leaves room for late or
        // missed ticks at either end.
        QVERIFY2(span > 0.7f * float(windowMs) / 1000.0f && span <= float(windowMs) / 1000.0f + 0.02f,
                 qPrintable(QString::number(span)));
    }

    void enable_switchingRestartsClockAndCount()
    {
        Receiver rx;
        QVERIFY2(rx.open(), "no free UDP port on 127.0.0.1");
        auto sender = makeSender();
        QSignalSpy enabled(sender.get(), &Sender::enabledChanged);
        sender->setTarget(QStringLiteral("127.0.0.1"), rx.port);
        sender->setEnabled(true);
        // The clock moves once and then stands still, so all three packets carry the time 5.0 and
        // it does not matter which of them is read.
        m_clock.ms += 5000;
        for (int i = 0; i < 3; ++i)
            sender->sendPacket();
        QCOMPARE(sender->packetsSent(), qint64(3));
        QCOMPARE(floatsOf(rx.take()).at(Packet::TotalTime), 5.0f);

        sender->setEnabled(true); // already on: nothing happens
        QCOMPARE(enabled.count(), 1);
        QCOMPARE(sender->packetsSent(), qint64(3));

        sender->setEnabled(false);
        QCOMPARE(enabled.count(), 2);
        QCOMPARE(enabled.last().at(0).toBool(), false);
        QVERIFY(!tickTimerOf(*sender)->isActive());
        QCOMPARE(sender->packetsSent(), qint64(3)); // switching off keeps the count
        sender->sendPacket();                       // a tick while off sends nothing
        QCOMPARE(sender->packetsSent(), qint64(3));
        // Removes the two packets still queued from the first run. One left behind would be taken
        // for the first packet after the restart and show 5.0 instead of 0.016.
        rx.take();
        rx.take();
        rx.drain();

        // Time spent off must not count. If the start were kept, the packet below would carry
        // 9.016 seconds instead of 0.016.
        m_clock.ms += 4000;
        sender->setEnabled(true);
        QCOMPARE(sender->packetsSent(), qint64(0));
        QVERIFY(tickTimerOf(*sender)->isActive());
        m_clock.ms += 16;
        sender->sendPacket();
        QCOMPARE(sender->packetsSent(), qint64(1));
        const QVector<float> f = floatsOf(rx.take());
        QCOMPARE(f.at(Packet::TotalTime), 0.016f);
        QCOMPARE(f.at(Packet::LapTime), 0.016f);
    }

    void preview_runsFiltersWithoutSending()
    {
        Receiver rx;
        QVERIFY2(rx.open(), "no free UDP port on 127.0.0.1");
        auto sender = makeSender();
        sender->setTarget(QStringLiteral("127.0.0.1"), rx.port);
        QTimer *timer = tickTimerOf(*sender);

        // Releases without a matching acquire must not push the count below zero, or the single
        // acquire that follows would fail to start the timer.
        sender->releasePreview(); // unmatched: the count stays at 0
        sender->releasePreview();
        QVERIFY(!timer->isActive());
        sender->acquirePreview();
        QVERIFY(timer->isActive());

        sender->updateGForces(0.0f, 1.0f, 0.0f);
        // Each tick closes a quarter of the gap to the sample: 0 + (1 - 0) / 4 = 0.25. The clock
        // has not moved, so the step depends on the tick and not on elapsed time.
        sender->sendPacket();
        QCOMPARE(sender->previewSnapshot().latG, 0.25f);
        QVERIFY(sender->previewSnapshot().gFresh);
        QCOMPARE(sender->packetsSent(), qint64(0));

        sender->releasePreview();
        QVERIFY(!timer->isActive());

        // The first datagram to arrive is the first one sent after switching on.
        sender->setEnabled(true);
        sender->sendPacket();
        // Switching on keeps the filter state: 0.25 + (1 - 0.25) / 4 = 0.4375. A value of 0.25
        // here would mean that the filter had been reset, or that the preview tick had been sent
        // after all.
        QCOMPARE(floatsOf(rx.take()).at(Packet::LateralG), 0.4375f);
    }

    void gForces_smoothedAndIntegratedIntoHeave()
    {
        auto sender = makeSender();
        sender->updateGForces(0.8f, -0.4f, 0.5f);
        m_clock.ms += 16;
        sender->sendPacket();
        // After one tick the vertical value is 0.5 / 4 = 0.125 g. Times 9.80665 and 0.016 s this
        // adds about 0.0196 m/s of heave velocity.
        const float heave1 = 0.125f * 9.80665f * 0.016f;
        m_clock.ms += 16;
        sender->sendPacket();
        // The second tick uses the newly smoothed 0.21875 and keeps 97 percent of the previous
        // velocity. This leak lets heave return to zero instead of drifting on a constant
        // acceleration.
        const float heave2 = 0.21875f * 9.80665f * 0.016f + heave1 * 0.97f;

        const Packet p = sender->buildPacket();
        // Two quarter steps cover 0.4375 of the input, so 0.8 gives 0.35 and -0.4 gives -0.175.
        // The buildPacket call itself must not advance the filter, or these would be third-tick
        // values.
        QVERIFY(qFuzzyCompare(p.values[Packet::LongitudinalG], 0.35f));
        QVERIFY(qFuzzyCompare(p.values[Packet::LateralG], -0.175f));
        QVERIFY(qFuzzyCompare(p.values[Packet::VerticalVelocity], heave2));
        const Sender::PreviewSnapshot s = sender->previewSnapshot();
        QVERIFY(qFuzzyCompare(s.vertG, 0.21875f));
        QVERIFY(s.gFresh);
        QCOMPARE(sender->telemetryAgeMs(), qint64(32));
    }

    void silence_fadesToRestAndHoldsHeading()
    {
        auto sender = makeSender();
        // Nothing in this test listens on the port. The packet count still rises, as it counts
        // sends and not deliveries.
        sender->setTarget(QStringLiteral("127.0.0.1"), cadreltest::freeUdpPort());
        sender->setEnabled(true);
        const qint64 start = m_clock.ms;
        sender->updateGForces(1.0f, 1.0f, 1.0f);
        // The first heading only sets the reference and leaves the output at 0; the second is
        // measured against it, 120 - 90 = 30.
        sender->updateAttitude(20.0f, -10.0f, 90.0f);
        sender->updateAttitude(20.0f, -10.0f, 120.0f); // turns the target by +30 degrees

        tickUntil(*sender, m_clock, start + 288);
        Sender::PreviewSnapshot s = sender->previewSnapshot();
        QVERIFY(s.gFresh && s.attitudeFresh);
        // After 18 ticks the gap left is 0.75 to the power of 18, about 0.006, so the value stands
        // near 0.994.
        QVERIFY(s.lonG > 0.99f);
        QVERIFY(s.pitchDeg > 10.0f);

        tickUntil(*sender, m_clock, start + 992);
        s = sender->previewSnapshot();
        // G-forces expire well before attitude, so at this point one group is already at rest
        // while the other still holds its pose.
        QVERIFY(!s.gFresh);
        QVERIFY(s.attitudeFresh);
        QVERIFY(s.lonG < 1e-3f && s.latG < 1e-3f);
        QVERIFY(s.pitchDeg > 19.0f); // attitude holds for a second
        QVERIFY(std::fabs(s.yawDeg - 30.0f) < 0.5f);

        tickUntil(*sender, m_clock, start + 2992);
        s = sender->previewSnapshot();
        QVERIFY(!s.attitudeFresh);
        QVERIFY(std::fabs(s.pitchDeg) < 0.01f && std::fabs(s.rollDeg) < 0.01f);
        // Heave loses only 3 percent per tick where the G filter loses 25, so it fades far more
        // slowly and gets a wider tolerance.
        QVERIFY2(std::fabs(s.heaveVelocity) < 0.05f, qPrintable(QString::number(s.heaveVelocity)));
        QVERIFY(std::fabs(s.yawDeg - 30.0f) < 0.5f); // the heading is held, not turned back
        QCOMPARE(sender->telemetryAgeMs(), qint64(2992));
        // The rig is told about the rest pose: packets kept flowing the whole time.
        QCOMPARE(sender->packetsSent(), qint64(2992 / 16));
        const Packet p = sender->buildPacket();
        QVERIFY(std::fabs(p.values[Packet::PitchVectorY]) < 1e-3f);
        QVERIFY(std::fabs(p.values[Packet::RollVectorY]) < 1e-3f);
    }

    void staleAccelerations_stopYawRateIntegration()
    {
        auto sender = makeSender();
        // The yaw rate has no freshness of its own here: it is integrated only while G-force
        // samples are recent. With none ever received, the heading must stay exactly 0.
        sender->setYawRate(1.0f); // no acceleration ever: the rate is not trusted
        tickUntil(*sender, m_clock, m_clock.ms + 160);
        QCOMPARE(sender->previewSnapshot().yawDeg, 0.0f);

        const qint64 start = m_clock.ms;
        sender->updateGForces(0.0f, 0.0f, 0.0f);
        sender->setYawRate(1.0f);
        tickUntil(*sender, m_clock, start + 288);
        const float turning = sender->previewSnapshot().yawDeg;
        // 1 radian per second is about 57.3 degrees per second, or 16.5 degrees in 288 ms. The
        // limit of 8 leaves room for the filter to catch up.
        QVERIFY2(turning > 8.0f, qPrintable(QString::number(turning)));

        tickUntil(*sender, m_clock, start + 2000);
        // Taken long after the last G-force sample, so the following second must add nothing. Had
        // the rate run on for the full 2000 ms, the heading would be near 115 degrees, far over
        // the limit of 30.
        const float settled = sender->previewSnapshot().yawDeg;
        tickUntil(*sender, m_clock, start + 3000);
        QVERIFY(std::fabs(sender->previewSnapshot().yawDeg - settled) < 1e-3f);
        QVERIFY(settled < 30.0f);
    }

    void absoluteYaw_crossing180_turnsTheShortWay()
    {
        auto sender = makeSender();
        sender->updateAttitude(0.0f, 0.0f, 179.0f);
        // From 179 to -179 is +2 degrees the short way and -358 the long way. Repeating the same
        // heading in the loop adds no further turn.
        sender->updateAttitude(0.0f, 0.0f, -179.0f);
        for (int i = 0; i < 200; ++i) {
            sender->updateAttitude(0.0f, 0.0f, -179.0f);
            m_clock.ms += 16;
            sender->sendPacket();
        }
        QVERIFY(std::fabs(sender->previewSnapshot().yawDeg - 2.0f) < 0.01f);
    }

    void absoluteYaw_spinningStaysWithinOneTurn()
    {
        auto sender = makeSender();
        float previous = 0.0f;
        for (float heading = 0.0f; heading <= 1000.0f; heading += 3.0f) {
            // Headings run from 0 to 999 but arrive wrapped, so the input jumps by almost 360 at
            // each seam while the real turn remains 3 degrees.
            sender->updateAttitude(0.0f, 0.0f, wrappedDeg(heading));
            m_clock.ms += 16;
            sender->sendPacket();
            const float yaw = sender->previewSnapshot().yawDeg;
            QVERIFY2(std::fabs(yaw) <= 180.0f, qPrintable(QString::number(yaw)));
            // The difference is wrapped too, because the output has its own seam: from 179 to -179
            // is -358 as plain numbers but +2 as a turn. The lower bound then catches any backward
            // motion.
            const float step = wrappedDeg(yaw - previous);
            QVERIFY2(step > -1e-3f && step < 10.0f, qPrintable(QStringLiteral("%1 at %2").arg(step).arg(heading)));
            previous = yaw;
        }
        for (int i = 0; i < 300; ++i) {
            sender->updateAttitude(0.0f, 0.0f, wrappedDeg(999.0f));
            m_clock.ms += 16;
            sender->sendPacket();
        }
        // 999 degrees round is -81: reached going forward, without unwinding any turn.
        QVERIFY(std::fabs(sender->previewSnapshot().yawDeg - -81.0f) < 0.05f);
    }

    void yawRate_longStall_staysWithinOneTurn()
    {
        auto sender = makeSender();
        for (int i = 0; i < 20; ++i) {
            sender->updateGForces(0.0f, 0.0f, 0.0f);
            sender->updateMotionAttitude(0.0f, 0.0f, 720.0f);
            m_clock.ms += 16;
            sender->sendPacket();
        }
        // At 720 degrees per second, 2000 ms would come to 1440 degrees, four full turns, so
        // taking off 360 once would not be enough to get back in range. Only the bound is checked,
        // not the angle reached.
        m_clock.ms += 2000; // the event loop stalled: one tick carries several turns
        sender->sendPacket();
        const float yaw = sender->previewSnapshot().yawDeg;
        QVERIFY2(std::fabs(yaw) <= 180.0f, qPrintable(QString::number(yaw)));
    }

    void firstHeading_startsAtCurrentOutput()
    {
        auto sender = makeSender();
        auto feedRate = [&](float degPerSec, int ticks) {
            for (int i = 0; i < ticks; ++i) {
                sender->updateGForces(0.0f, 0.0f, 0.0f);
                sender->updateMotionAttitude(0.0f, 0.0f, degPerSec);
                m_clock.ms += 16;
                sender->sendPacket();
            }
        };
        auto holdHeading = [&](float heading, int ticks) {
            for (int i = 0; i < ticks; ++i) {
                sender->updateAttitude(0.0f, 0.0f, heading);
                m_clock.ms += 16;
                sender->sendPacket();
            }
        };

        // 30 ticks last 480 ms, which at 90 degrees per second is 43.2 degrees at most; the check
        // for 20 allows for filter lag.
        feedRate(90.0f, 30);
        const float integrated = sender->previewSnapshot().yawDeg;
        QVERIFY2(integrated > 20.0f, qPrintable(QString::number(integrated)));
        // The first absolute heading is tied to the current output, so -120 causes no movement. It
        // also ends the integration of the earlier rate, which would otherwise carry the output
        // further while the G-force samples are still recent.
        holdHeading(-120.0f, 100);
        QVERIFY(std::fabs(sender->previewSnapshot().yawDeg - integrated) < 0.01f);

        // A yaw-rate frame drops the absolute start, so the next heading starts afresh.
        feedRate(-45.0f, 30);
        const float again = sender->previewSnapshot().yawDeg;
        QVERIFY(std::fabs(again - integrated) > 5.0f);
        // If the old reference of -120 were still in use, a heading of 45 would swing the output
        // by 165 degrees. It has to stay where the rate left it.
        holdHeading(45.0f, 100);
        QVERIFY(std::fabs(sender->previewSnapshot().yawDeg - again) < 0.01f);
    }

    void linkLoss_zeroUpdatesRestartAge()
    {
        auto sender = makeSender();
        sender->updateGForces(0.5f, 0.5f, 0.5f);
        m_clock.ms += 700;
        QCOMPARE(sender->telemetryAgeMs(), qint64(700));
        // Freshness follows the clock at the moment of the call; no tick is needed for it to
        // expire.
        QVERIFY(!sender->previewSnapshot().gFresh);
        // Zeros are real samples, not a sign of absence: they restart the age and make the data
        // fresh again.
        sender->updateGForces(0.0f, 0.0f, 0.0f);
        sender->updateAttitude(0.0f, 0.0f, 0.0f);
        QCOMPARE(sender->telemetryAgeMs(), qint64(0));
        QVERIFY(sender->previewSnapshot().gFresh);
        QVERIFY(sender->previewSnapshot().attitudeFresh);
        m_clock.ms += 250;
        QCOMPARE(sender->telemetryAgeMs(), qint64(250));
    }

    void nonFiniteSamples_areDropped_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("g-force NaN") << 0;
        QTest::newRow("g-force infinity") << 1;
        QTest::newRow("heading NaN") << 2;
        QTest::newRow("motion attitude infinity") << 3;
        QTest::newRow("yaw rate NaN") << 4;
    }

    void nonFiniteSamples_areDropped()
    {
        QFETCH(int, kind);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        // The same good samples go to both; only one also gets the bad sample.
        auto sender = makeSender();
        auto reference = makeSender();
        // Both senders get a pending turn of 20 degrees and nonzero G-forces, so a bad sample that
        // slipped through, even partly, would change the output.
        for (Sender *s : {sender.get(), reference.get()}) {
            s->updateGForces(0.5f, 0.5f, 0.5f);
            s->setYawRate(0.2f);
            s->updateAttitude(10.0f, 10.0f, 0.0f);
            s->updateAttitude(10.0f, 10.0f, 20.0f);
        }
        m_clock.ms += 100;
        // One bad component must discard the whole call. In case 2, for instance, the valid zeros
        // for pitch and roll would otherwise pull the pose to level. Case 3 could also drop the
        // absolute heading reference.
        switch (kind) {
        case 0: sender->updateGForces(nan, 0.0f, 0.0f); break;
        case 1: sender->updateGForces(0.0f, 0.0f, -inf); break;
        case 2: sender->updateAttitude(0.0f, 0.0f, nan); break;
        case 3: sender->updateMotionAttitude(0.0f, 0.0f, inf); break;
        case 4: sender->setYawRate(nan); break;
        }
        QCOMPARE(sender->telemetryAgeMs(), qint64(100)); // a dropped sample is no update
        // NaN that enters a recursive filter never leaves it, so the effect would persist over
        // these ticks. The clock moves once per pair, which keeps both senders at identical times
        // and their packets comparable.
        for (int i = 0; i < 50; ++i) {
            m_clock.ms += 16;
            sender->sendPacket();
            reference->sendPacket();
        }
        const Packet p = sender->buildPacket();
        const Packet expected = reference->buildPacket();
        for (int i = 0; i < Packet::FloatCount; ++i) {
            QVERIFY2(std::isfinite(p.values[size_t(i)]), qPrintable(QString::number(i)));
            QCOMPARE(p.values[size_t(i)], expected.values[size_t(i)]);
        }
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its moc output has to be included after it, or
// the meta-object code would be missing at link time.
CADREL_TEST_GUILESS_MAIN(TestMotionTelemetrySender)
#include "tst_motiontelemetrysender.moc"
