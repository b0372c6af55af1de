/*
 * Runs the driver check on a connected, transmitting rig and looks at both directions of its
 * traffic. Time is the rig's nowMs, which the tests step by hand before calling onTick(), so write
 * and read periods come out as exact tick times. Outgoing frames are collected at the scripted
 * transmitter, and a test settles the link before it reads them. Incoming answers either travel
 * through the transmitter and the telemetry signal or are handed straight to the check. Results
 * are read from the check, the controller's race hold, the settings and the captured log.
 */
#include "../../core/controllerrig.h"
#include "core/telemetrystate.h"
#include "logcapture.h"
#include "testmain.h"

#include "core/crsfprotocol.h"
#include "core/racehold.h"
#include "race/station/loungedrivercheck.h"

#include <QSettings>
#include <QSignalSpy>

#include <memory>

using cadreltest::ControllerRig;
using rigvane::LoungeDriverCheck;

namespace {

// A parameter entry frame's payload as the car sends it: destination, origin, field, chunks
// left, parent, type, the zero-ended name and the zero-ended value text.
QByteArray entryPayload(quint8 field, const QByteArray &text, quint8 origin = 0xC8)
{
    // Appending "race" leaves out its terminator, so the zero bytes that end the name and the
    // value are added by hand. The text thus starts at byte 11: six header bytes, four letters and
    // a zero.
    QByteArray p;
    p.append(char(0xEF));
    p.append(char(origin));
    p.append(char(field));
    p.append(char(0));
    p.append(char(0));
    p.append(char(0x0A));
    p.append("race");
    p.append('\0');
    p.append(text);
    p.append('\0');
    return p;
}

} // namespace

// The driver check against the scripted transmitter of a transmitting rig, on the rig's
// stepped clock.
class TstLoungeDriverCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void idsDifferWithinRange();
    void carReply_data();
    void carReply();
    void askedCheckWritesAndReads();
    void offWritesThenIdlePeriod_data();
    void offWritesThenIdlePeriod();
    void racePitLimiterWritesAtTheNextTick();
    void noTrafficWithoutTransmission_data();
    void noTrafficWithoutTransmission();
    void readyRestoredOnlyWhileManaged_data();
    void readyRestoredOnlyWhileManaged();
    void diagnostics_data();
    void diagnostics();
    void noControlWatch();

private:
    // The rig keeps ownership, so the pointer is good only until cleanup() resets m_rig.
    rigvane::RigvaneController *controller() const { return m_rig->controller.get(); }
    // The 0xF2 frames the transmitter has received: writes (0x2D) and reads (0x2C).
    QList<QByteArray> checkFrames(quint8 type) const
    {
        // Byte 2 follows destination and origin and holds the field number in writes and reads
        // alike. The size test has to come before at(2), which must not index past a shorter
        // payload.
        QList<QByteArray> found;
        for (const auto &frame : m_rig->transmitter.frames()) {
            if (frame.type == type && frame.payload.size() >= 3 && quint8(frame.payload.at(2)) == 0xF2)
                found.append(frame.payload);
        }
        return found;
    }
    bool settleWrites()
    {
        // A ping is sent as a marker behind everything already written. Once it is the last frame
        // received, the earlier ones have arrived too, so a missing frame was not sent rather than
        // still on its way. Growth alone would not prove this, since earlier frames may still be
        // coming in; hence the type test as well.
        const auto before = m_rig->transmitter.frames().size();
        controller()->serialWrite(rigvane::CrsfProtocol::buildDevicePing(0x00, 0xEA));
        return m_rig->transmitter.waitFor([&] {
            const auto frames = m_rig->transmitter.frames();
            return frames.size() > before && frames.last().type == 0x28;
        });
    }
    // Ticks every 200 ms until the given time has passed; the rig's write count after each.
    QList<int> tickFor(int ms)
    {
        // Entry i is the count after (i + 1) * 200 ms, which offWritesThenIdlePeriod() uses to
        // turn a position back into a time. The clock moves before the tick, so the first tick
        // already sees 200 ms gone.
        QList<int> writes;
        for (int t = 200; t <= ms; t += 200) {
            m_rig->nowMs += 200;
            m_check->onTick();
            writes.append(m_rig->writes());
        }
        return writes;
    }
    void reply(const QByteArray &text, quint8 field = 0xF2)
    {
        // Skips the transmitter, so the check has handled the text when this returns and the
        // caller need not wait for a signal.
        m_check->onCrsfFrame(0x2B, entryPayload(field, text));
    }

    // Declared before the check so that it is destroyed after it: the check was given the rig's
    // controller and a clock that reads m_rig.
    std::unique_ptr<ControllerRig> m_rig;
    std::unique_ptr<LoungeDriverCheck> m_check;
};

void TstLoungeDriverCheck::init()
{
    // The check id and the ready mark are kept in this group and picked up by a newly built check,
    // so it has to be emptied before m_check is made.
    QSettings().remove(QStringLiteral("lounge"));
    m_rig = std::make_unique<ControllerRig>();
    QVERIFY(m_rig->connectCar());
    m_rig->settle();
    m_rig->start();
    QVERIFY(controller()->isRunning());
    m_check = std::make_unique<LoungeDriverCheck>(controller(), nullptr);
    m_check->setClock([this] { return m_rig->nowMs; });
}

void TstLoungeDriverCheck::cleanup()
{
    // The check goes first because it works on the controller that the rig owns.
    m_check.reset();
    m_rig.reset();
}

void TstLoungeDriverCheck::idsDifferWithinRange()
{
    int previous = m_check->checkId();
    // 300 starts are more than the 255 possible ids, so some id must come round again. The rule is
    // therefore only that neighbouring checks differ.
    for (int i = 0; i < 300; ++i) {
        m_check->startCheck();
        QVERIFY(m_check->checkId() >= 1 && m_check->checkId() <= 255);
        QVERIFY(m_check->checkId() != previous);
        previous = m_check->checkId();
    }
    QCOMPARE(QSettings().value("lounge/checkId").toInt(), previous);
    QVERIFY(controller()->isDriverCheckAsked());
}

void TstLoungeDriverCheck::carReply_data()
{
    QTest::addColumn<QByteArray>("text");   // %1 the check id, %2 another id
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("passThrough");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("logged");

    // The third and fourth integers are expected back as done and step, here 2 and 3, and the
    // sixth as the pedal percentage in the log. carReply() first brings the check to done 1, step
    // 2, so a row expecting those two shows that its own numbers were not taken.
    QTest::newRow("car holds its motor") << QByteArray("%1 1 2 3 0 42") << 2 << 3 << true
                                         << int(LoungeDriverCheck::Asked)
                                         << "Driver check: step 3 done 2 car sees pedal 42 %";
    // Same numbers as the row above plus a seventh. Done and step are still taken, but the hold's
    // driver check must close.
    QTest::newRow("seventh integer 0: pedals stay here") << QByteArray("%1 1 2 3 0 42 0") << 2 << 3
                                                          << false << int(LoungeDriverCheck::Asked) << "";
    QTest::newRow("finished: ready") << QByteArray("%1 1 15 5 1") << 15 << 5 << false
                                     << int(LoungeDriverCheck::Ready) << "Driver check: ready id";
    // The 4 and 4 of a foreign id are not taken over, yet the pass-through still ends.
    QTest::newRow("another check's answer ends the hold") << QByteArray("%2 1 4 4 0") << 1 << 2 << false
                                                           << int(LoungeDriverCheck::Asked) << "";
    // Unlike a foreign id, a reply that is too short or does not parse leaves the pass-through
    // open.
    QTest::newRow("short reply ignored") << QByteArray("%1 0 8") << 1 << 2 << true
                                         << int(LoungeDriverCheck::Asked) << "";
    QTest::newRow("garbled reply ignored") << QByteArray("%1 0 x 9 0") << 1 << 2 << true
                                           << int(LoungeDriverCheck::Asked) << "";
}

void TstLoungeDriverCheck::carReply()
{
    QFETCH(QByteArray, text);
    QFETCH(int, done);
    QFETCH(int, step);
    QFETCH(bool, passThrough);
    QFETCH(int, state);
    QFETCH(QString, logged);

    m_check->startCheck();
    const QByteArray id = QByteArray::number(m_check->checkId());
    // Stays within 1 to 255 and differs from the id for every value: 7 gives 8, 254 gives 255 and
    // 255 gives 1.
    const QByteArray other = QByteArray::number(m_check->checkId() % 255 + 1);
    // First the car takes the check and the pedals, through the transmitter.
    QSignalSpy frames(controller()->telemetryState(), &rigvane::TelemetryState::crsfFrameReceived);
    QVERIFY(m_rig->transmitter.injectFrame(0x2B, entryPayload(0xF2, id + " 1 1 2 0 30")));
    // The injected frame arrives through the event loop. Waiting for the signal keeps the next
    // tick from running before the reply is there.
    QTRY_COMPARE(frames.count(), 1);
    m_rig->nowMs += 200;
    m_check->onTick();
    QVERIFY(m_check->isCarHolding());
    QVERIFY(controller()->raceHold()->isDriverCheckOpen());

    // Log and spy start after the first reply, so they record what the row's own reply causes.
    cadreltest::LogCapture log;
    QSignalSpy changed(m_check.get(), &LoungeDriverCheck::changed);
    QByteArray sent = text;
    sent.replace("%1", id).replace("%2", other);
    QVERIFY(m_rig->transmitter.injectFrame(0x2B, entryPayload(0xF2, sent)));
    QTRY_COMPARE(frames.count(), 2);
    m_rig->nowMs += 200;
    m_check->onTick();

    QCOMPARE(m_check->done(), done);
    QCOMPARE(m_check->step(), step);
    QCOMPARE(int(m_check->state()), state);
    QCOMPARE(controller()->raceHold()->isDriverCheckOpen(), passThrough);
    // Holds for ignored replies too, because the first reply already counted as an answer.
    QCOMPARE(m_check->checkJson().value("answered").toBool(), true);
    QCOMPARE(QSettings().value("lounge/checkReady").toBool(), state == LoungeDriverCheck::Ready);
    if (!logged.isEmpty())
        QVERIFY2(!log.matching(logged).isEmpty(), qPrintable(logged));
    // The starting point is done 1 and Asked, so changed() is expected just when one of these
    // moved. The foreign id ends the hold without it.
    QCOMPARE(!changed.isEmpty(), done != 1 || state != LoungeDriverCheck::Asked);
}

void TstLoungeDriverCheck::askedCheckWritesAndReads()
{
    m_check->startCheck();
    tickFor(2000);
    QVERIFY(settleWrites());
    const QList<QByteArray> writes = checkFrames(0x2D);
    // A write opens each 1000 ms round and reads follow 200 and 600 ms after it, which puts two
    // writes and four reads into ten ticks.
    QCOMPARE(writes.size(), 2);   // at 200 and 1200 ms
    // Byte 4 is 1 while the check is asked and 0 once it is off, byte 5 is the check id, and byte
    // 6 is 0 here but 2 with the race pit limiter set.
    QCOMPARE(writes.first(), QByteArray("\xC8\xEF\xF2\x01\x01", 5) + char(m_check->checkId()) + char(0));
    const QList<QByteArray> reads = checkFrames(0x2C);
    QCOMPARE(reads.size(), 4);    // at 400, 800, 1400 and 1800 ms
    // The explicit length keeps the closing zero byte, at which a plain C string would end.
    QCOMPARE(reads.first(), QByteArray("\xC8\xEF\xF2\x00", 4));
}

void TstLoungeDriverCheck::offWritesThenIdlePeriod_data()
{
    QTest::addColumn<bool>("managed");
    QTest::newRow("managed") << true;
    QTest::newRow("not managed") << false;
}

void TstLoungeDriverCheck::offWritesThenIdlePeriod()
{
    QFETCH(bool, managed);
    if (managed)
        controller()->raceHold()->enter();
    m_check->startCheck();
    // Switched off before any tick, so no asking write goes out: all the writes compared below
    // must carry 0 in byte 4, and there are no reads.
    m_check->switchOff();
    const int before = m_rig->writes();
    const QList<int> writes = tickFor(12000);
    QList<int> writtenAt;
    int last = before;
    for (int i = 0; i < writes.size(); ++i) {
        if (writes.at(i) != last)
            writtenAt.append((i + 1) * 200);
        last = writes.at(i);
    }
    // Five writes come 1000 ms apart. A managed car then gets one every 2000 ms, at 6200, 8200 and
    // 10200; the next would fall at 12200, after the 12000 ms of ticks.
    QList<int> expected {200, 1200, 2200, 3200, 4200};
    if (managed)
        expected << 6200 << 8200 << 10200;
    QCOMPARE(writtenAt, expected);
    QVERIFY(settleWrites());
    for (const QByteArray &frame : checkFrames(0x2D).mid(0, expected.size()))
        QCOMPARE(quint8(frame.at(4)), quint8(0));
    QVERIFY(checkFrames(0x2C).isEmpty());
}

void TstLoungeDriverCheck::racePitLimiterWritesAtTheNextTick()
{
    controller()->raceHold()->enter();
    tickFor(400);
    // Counted after two ticks, so the one extra write is owed to the pit limiter and not to
    // entering the hold.
    const int before = m_rig->writes();
    controller()->raceHold()->setPitLimiter(true, 30);
    tickFor(200);
    QCOMPARE(m_rig->writes(), before + 1);
    QVERIFY(settleWrites());
    QCOMPARE(quint8(checkFrames(0x2D).last().at(6)), quint8(0x02));
}

void TstLoungeDriverCheck::noTrafficWithoutTransmission_data()
{
    QTest::addColumn<bool>("helicopter");
    QTest::newRow("transmission stopped") << false;
    QTest::newRow("helicopter profile") << true;
}

void TstLoungeDriverCheck::noTrafficWithoutTransmission()
{
    QFETCH(bool, helicopter);
    if (helicopter)
        controller()->profileManager()->ensureProfileForVehicle(QStringLiteral("rc_helicopter"),
                                                                QStringLiteral("Heli"));
    else
        controller()->stopTransmission();
    // Both the hold and an asked check lead to writes in the other tests, so the silence over 3000
    // ms must come from the stopped transmission or the helicopter profile.
    controller()->raceHold()->enter();
    m_check->startCheck();
    tickFor(3000);
    QVERIFY(settleWrites());
    QVERIFY(checkFrames(0x2D).isEmpty());
    QVERIFY(checkFrames(0x2C).isEmpty());
}

void TstLoungeDriverCheck::readyRestoredOnlyWhileManaged_data()
{
    QTest::addColumn<bool>("managed");
    QTest::newRow("managed") << true;
    QTest::newRow("plain driving") << false;
}

void TstLoungeDriverCheck::readyRestoredOnlyWhileManaged()
{
    QFETCH(bool, managed);
    if (managed)
        controller()->raceHold()->enter();
    m_check->startCheck();
    m_check->markReady();
    const int id = m_check->checkId();
    // A second check on the same controller stands in for a new program run. It takes the id from
    // the settings in both rows, but the ready mark only while the hold is entered.
    LoungeDriverCheck again(controller(), nullptr);
    QCOMPARE(again.checkId(), id);
    QCOMPARE(again.state(), managed ? LoungeDriverCheck::Ready : LoungeDriverCheck::Off);
}

void TstLoungeDriverCheck::diagnostics_data()
{
    QTest::addColumn<QStringList>("reports");     // 1500 ms apart
    QTest::addColumn<QStringList>("restarts");    // the restart warnings, in order

    // In a report, b is the start number, the letter after it the cause and u the uptime in
    // seconds. A first report with cause P gives no warning, while W, p and an unknown letter do.
    QTest::newRow("first report after a power-on is silent") << QStringList {"b1 P u5"} << QStringList();
    QTest::newRow("first report after a watchdog reset is logged")
        << QStringList {"b1 W u5 f120"}
        << QStringList {"*** CAR RECEIVER RESTARTED: start 1 cause WATCHDOG (the receiver's loop hung) | b1 W u5 f120"};
    QTest::newRow("uptime moving on") << QStringList {"b5 W u118", "b5 W u120"}
                                      << QStringList {"*** CAR RECEIVER RESTARTED: start 5 cause WATCHDOG (the receiver's loop hung) | b5 W u118"};
    // The start number is unchanged, so the fall from 300 to 2 alone reveals the restart. The 1.5
    // s of silence is the clock step between two reports.
    QTest::newRow("uptime went back")
        << QStringList {"b5 P u300", "b5 P u2"}
        << QStringList {"*** CAR RECEIVER RESTARTED: start 5 cause POWER-ON (its supply was lost completely, or it was switched off and on) | it had run 300 s and was silent for 1.5 s | b5 P u2"};
    // A fall from 9950 to 50 under the same start number counts as the counter running over,
    // unlike the fall from 300 to 2 above.
    QTest::newRow("uptime counter wrapped") << QStringList {"b5 P u9950", "b5 P u50"} << QStringList();
    // The first warning has no earlier report to compare with, so it lacks the run time and
    // silence that the second one states.
    QTest::newRow("new start number")
        << QStringList {"b5 p u100", "b6 p u1"}
        << QStringList {"*** CAR RECEIVER RESTARTED: start 5 cause POWER CUT (a supply dip, or switched off and on quickly) | b5 p u100",
                        "*** CAR RECEIVER RESTARTED: start 6 cause POWER CUT (a supply dip, or switched off and on quickly) | it had run 100 s and was silent for 1.5 s | b6 p u1"};
    QTest::newRow("unknown cause") << QStringList {"b2 X"}
                                   << QStringList {"*** CAR RECEIVER RESTARTED: start 2 cause unknown | b2 X"};
    QTest::newRow("not a report") << QStringList {"x2 P u4", "b2"} << QStringList();
}

void TstLoungeDriverCheck::diagnostics()
{
    QFETCH(QStringList, reports);
    QFETCH(QStringList, restarts);
    cadreltest::LogCapture log;
    for (const QString &report : reports) {
        m_rig->nowMs += 1500;
        reply(report.toLatin1(), 0xF5);
    }
    QCOMPARE(log.matching("*** CAR RECEIVER RESTARTED"), restarts);
    // The first report decides for the whole row. In "not a report" the second text does begin
    // with b, but b2 alone is not taken either, so diag stays empty.
    const bool taken = reports.first().startsWith('b');
    QCOMPARE(m_check->checkJson().value("diag").toString(), taken ? reports.last() : QString());
    if (taken)
        QCOMPARE(log.matching("Car diag:").last(), "Car diag: " + reports.last());
}

void TstLoungeDriverCheck::noControlWatch()
{
    // Sent before the log capture starts, so finding it in the log later shows that the warning
    // itself lists recent writes.
    controller()->serialWrite(rigvane::CrsfProtocol::buildParameterWrite(0x07, QByteArray(1, '\x03'), 0xEE, 0xEF));
    cadreltest::LogCapture log;
    QSignalSpy changed(m_check.get(), &LoungeDriverCheck::changed);

    // A receiver still starting up is not watched.
    reply("b1 P u2 f0", 0xF5);
    // Uptimes 4, 5 and 6 without control frames are not yet enough for the warning.
    for (int i = 0; i < 3; ++i)
        reply("b1 P u" + QByteArray::number(4 + i) + " s3 f0", 0xF5);
    QVERIFY(!m_check->isNoControl());
    reply("b1 P u8 f0", 0xF5);
    QVERIFY(m_check->isNoControl());
    QCOMPARE(m_check->checkJson().value("noControl").toBool(), true);
    QCOMPARE(changed.count(), 1);
    const QStringList warned = log.matching("*** CAR LINKED BUT GETS NO CONTROL");
    QCOMPARE(warned.size(), 1);
    // The 4 s are uptime 8 less uptime 4, the first watched report. The clock is not stepped here,
    // so the span comes from the receiver's own count.
    QVERIFY(warned.first().contains("for 4 s it has had no control frames"));
    const QStringList writes = log.matching("      ");
    QVERIFY(!writes.isEmpty());
    // The length byte 06 covers the type, four payload bytes and the checksum, which the compared
    // text leaves out.
    QVERIFY2(writes.last().contains("c8 06 2d ee ef 07 03"), qPrintable(writes.join('\n')));

    // A report with control frames ends the state at once and brings the second changed(); the
    // repeated f0 reports brought just one between them.
    reply("b1 P u9 f60", 0xF5);
    QVERIFY(!m_check->isNoControl());
    QCOMPARE(changed.count(), 2);
    QCOMPARE(log.matching("*** CAR GETS CONTROL AGAIN after").size(), 1);
}

CADREL_TEST_MAIN(TstLoungeDriverCheck)
#include "tst_loungedrivercheck.moc"
