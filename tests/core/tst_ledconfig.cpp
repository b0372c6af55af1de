/*
 * Checks the path of an LED strip configuration in three parts: settings turned into command
 * lines, the bytes of those lines pushed out with a wait for a reply, and a state walk kept inside
 * the settings themselves. The command and progress rows carry a function that edits default
 * settings, so a row states only what differs from them. The push gets its write function, reply
 * lines and timeout straight from the test, so neither a device nor real waiting is involved. The
 * progress test likewise counts step calls instead of measuring time.
 */
#include "core/ledconfigcommands.h"
#include "core/ledconfigprogress.h"
#include "core/ledconfigpush.h"
#include "profiles/ledsettings.h"

#include "testmain.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

using rigvane::LedConfigCommands;
using rigvane::LedConfigProgress;
using rigvane::LedConfigPush;
using rigvane::LedConfigState;
using rigvane::LedMode;
using rigvane::LedSettings;
using rigvane::RgbColor;

typedef std::function<void(LedSettings &)> LedEdit;
// Qt Test passes column values through QMetaType, so a type used in addColumn and QFETCH has to be
// known there. The typedef gives the macro a plain name to register.
Q_DECLARE_METATYPE(LedEdit)
Q_DECLARE_METATYPE(rigvane::RgbColor)

namespace {

// Each channel is narrowed to eight bits, so an argument outside 0 to 255 would wrap instead of
// being limited.
RgbColor rgb(int r, int g, int b)
{
    RgbColor c;
    c.r = quint8(r);
    c.g = quint8(g);
    c.b = quint8(b);
    return c;
}

// The percentages go in unchecked, which lets rows build reversed zones and positions far outside
// 0 to 100.
rigvane::LedRangeZone zone(int start, int end, RgbColor color)
{
    rigvane::LedRangeZone z;
    z.startPercent = start;
    z.endPercent = end;
    z.color = color;
    return z;
}

QStringList lines(std::initializer_list<const char *> texts)
{
    QStringList out;
    for (const char *t : texts)
        out << QString::fromLatin1(t);
    return out;
}

} // namespace

// The LED strip's command lines, the push that waits for the receiver's confirmation, and the
// step-by-step progress the remote interface reports.
class TestLedConfig : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each data row too, not just once per test function.
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    // One byte holds a colour: the top three bits of red in bits 7 to 5, the top three of green in
    // bits 4 to 2 and the top two of blue in bits 1 and 0.
    void rgb332_data()
    {
        QTest::addColumn<RgbColor>("color");
        QTest::addColumn<int>("value");
        QTest::newRow("white") << rgb(255, 255, 255) << 255;
        QTest::newRow("red") << rgb(255, 0, 0) << 224;
        QTest::newRow("green") << rgb(0, 255, 0) << 28;
        QTest::newRow("blue") << rgb(0, 0, 255) << 3;
        // 0x1F is the largest value with its top three bits clear and 0x3F the largest with its
        // top two clear, so each channel sits just below its first visible step.
        QTest::newRow("low bits dropped") << rgb(0x1F, 0x1F, 0x3F) << 0;
        // Red 0xA0 stays in place, green 0x60 moves down three bits to 0x0C and blue 0x80 moves
        // down six bits to 2, which gives 0xAE, or 174.
        QTest::newRow("mixed") << rgb(0xA0, 0x60, 0x80) << (0xA0 | (0x60 >> 3) | 2);
    }

    void rgb332()
    {
        QFETCH(RgbColor, color);
        QFETCH(int, value);
        QCOMPARE(LedConfigCommands::rgb332(color), value);
    }

    void commands_defaultSettings_areEightLinesEachEndedByALineFeed()
    {
        const QStringList built = LedConfigCommands::build(LedSettings());
        QCOMPARE(built, lines({"LED_ENABLE=1", "LED_COUNT=8", "LED_BRIGHT=99", "LED_RENDER=200",
                               "LED_CLEAR_COLORS", "LED_CLEAR_ZONES", "LED_COLOR 0 28",
                               "LED_COMMIT"}));
        // The last line needs its line feed as well; joining the lines with a separator would
        // leave the commit unterminated.
        QCOMPARE(LedConfigCommands::toBytes(built),
                 QByteArray("LED_ENABLE=1\nLED_COUNT=8\nLED_BRIGHT=99\nLED_RENDER=200\n"
                            "LED_CLEAR_COLORS\nLED_CLEAR_ZONES\nLED_COLOR 0 28\nLED_COMMIT\n"));
    }

    // The lines after the two clear lines, without the commit.
    void commands_payload_data()
    {
        QTest::addColumn<LedEdit>("edit");
        QTest::addColumn<QString>("countLine");
        QTest::addColumn<QString>("brightLine");
        QTest::addColumn<QStringList>("payload");

        // A count of 150 is sent as 100 and a brightness of -5 as 0. The mode stays at its
        // default, so a single colour line with index 0 carries white as 255.
        QTest::newRow("count and brightness clamped")
            << LedEdit([](LedSettings &s) {
                   s.ledCount = 150;
                   s.brightness = -5;
                   s.globalColor = rgb(255, 255, 255);
               })
            << "LED_COUNT=100" << "LED_BRIGHT=0" << lines({"LED_COLOR 0 255"});
        QTest::newRow("per LED: LEDs without an entry get the global colour")
            << LedEdit([](LedSettings &s) {
                   s.mode = LedMode::PerLed;
                   s.ledCount = 3;
                   s.globalColor = rgb(0, 0, 255);
                   // LED 1 is listed twice and the first entry counts, so red (224) is expected
                   // and not white (255). LED 7 lies beyond the three LEDs and gets no line; LEDs
                   // 0 and 2 fall back to blue (3).
                   s.ledColors = {{1, rgb(255, 0, 0)}, {1, rgb(255, 255, 255)}, {7, rgb(0, 255, 0)}};
               })
            << "LED_COUNT=3" << "LED_BRIGHT=99"
            << lines({"LED_COLOR 0 3", "LED_COLOR 1 224", "LED_COLOR 2 3"});
        QTest::newRow("per LED with no LEDs sends no colour")
            << LedEdit([](LedSettings &s) {
                   s.mode = LedMode::PerLed;
                   s.ledCount = 0;
               })
            << "LED_COUNT=0" << "LED_BRIGHT=99" << QStringList();
        // Percentages become positions on the strip: 25 and 50 percent of 60 give 15 and 30. In
        // the second zone 80 percent gives 48, while its end at 20 percent would be 12, before the
        // start, so the end is raised to 48.
        QTest::newRow("range: zones in LEDs, a reversed zone collapses to its start")
            << LedEdit([](LedSettings &s) {
                   s.mode = LedMode::Range;
                   s.ledCount = 60;
                   s.rangeZones = {zone(25, 50, rgb(255, 0, 0)), zone(80, 20, rgb(0, 0, 255))};
               })
            << "LED_COUNT=60" << "LED_BRIGHT=99"
            << lines({"LED_ZONE_COUNT=2", "LED_ZONE 0 15 30 224", "LED_ZONE 1 48 48 3"});
        // The count line still reports 0, but zone positions are worked out as if there were one
        // LED. The range -40 to 250 is limited to 0 to 100 percent and gives 0 to 1; two billion
        // percent also ends at 1.
        QTest::newRow("range: positions limited to the strip, no LEDs counts as one")
            << LedEdit([](LedSettings &s) {
                   s.mode = LedMode::Range;
                   s.ledCount = 0;
                   s.rangeZones = {zone(-40, 250, rgb(0, 255, 0)),
                                   zone(2000000000, 2000000000, rgb(0, 255, 0))};
               })
            << "LED_COUNT=0" << "LED_BRIGHT=99"
            << lines({"LED_ZONE_COUNT=2", "LED_ZONE 0 0 1 28", "LED_ZONE 1 1 1 28"});
        // With 100 LEDs a percentage equals its position. The announced zone count is 8, matching
        // the zone lines that follow and not the ten zones in the settings.
        QTest::newRow("range: only eight of ten zones are sent")
            << LedEdit([](LedSettings &s) {
                   s.mode = LedMode::Range;
                   s.ledCount = 100;
                   for (int k = 0; k < 10; ++k)
                       s.rangeZones << zone(k * 10, k * 10 + 10, rgb(255, 255, 255));
               })
            << "LED_COUNT=100" << "LED_BRIGHT=99"
            << lines({"LED_ZONE_COUNT=8", "LED_ZONE 0 0 10 255", "LED_ZONE 1 10 20 255",
                      "LED_ZONE 2 20 30 255", "LED_ZONE 3 30 40 255", "LED_ZONE 4 40 50 255",
                      "LED_ZONE 5 50 60 255", "LED_ZONE 6 60 70 255", "LED_ZONE 7 70 80 255"});
    }

    void commands_payload()
    {
        QFETCH(LedEdit, edit);
        QFETCH(QString, countLine);
        QFETCH(QString, brightLine);
        QFETCH(QStringList, payload);
        LedSettings s;
        edit(s);
        const QStringList built = LedConfigCommands::build(s);
        // Seven lines are fixed: enable, count, brightness, render, two clears and the commit. The
        // size is checked first because a failed QCOMPARE returns, which keeps the indexed reads
        // below within the list.
        QCOMPARE(built.size(), 7 + payload.size());
        QCOMPARE(built.at(0), QStringLiteral("LED_ENABLE=1"));
        QCOMPARE(built.at(1), countLine);
        QCOMPARE(built.at(2), brightLine);
        // The expected render line follows from the mode the edit left behind, so rows need no
        // column for it.
        const QString render = s.mode == LedMode::PerLed ? QStringLiteral("LED_RENDER=201")
            : s.mode == LedMode::Range                   ? QStringLiteral("LED_RENDER=202")
                                                         : QStringLiteral("LED_RENDER=200");
        QCOMPARE(built.at(3), render);
        QCOMPARE(built.mid(4, 2), lines({"LED_CLEAR_COLORS", "LED_CLEAR_ZONES"}));
        QCOMPARE(built.mid(6, payload.size()), payload);
        QCOMPARE(built.last(), QStringLiteral("LED_COMMIT"));
    }

    // The reply must match as a whole line and in upper case; only blanks around it are ignored.
    void push_writesOnceAndWaitsForTheConfirmation_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("confirms");
        QTest::newRow("exact") << "LED_COMMIT_OK" << true;
        QTest::newRow("surrounding blanks") << "  LED_COMMIT_OK \t" << true;
        QTest::newRow("lower case") << "led_commit_ok" << false;
        QTest::newRow("another line") << "LED_COMMIT" << false;
        QTest::newRow("prefix of a longer word") << "LED_COMMIT_OKAY" << false;
    }

    void push_writesOnceAndWaitsForTheConfirmation()
    {
        QFETCH(QString, reply);
        QFETCH(bool, confirms);
        LedConfigPush push;
        QSignalSpy started(&push, &LedConfigPush::started);
        QSignalSpy finished(&push, &LedConfigPush::finished);
        QList<QByteArray> writes;
        // Starting at -1 tells a write that was never called apart from one called before the
        // started signal, which would record 0.
        qsizetype startedBeforeWrite = -1;
        QVERIFY(push.start(true, "LED_COMMIT\n", [&](const QByteArray &b) {
            startedBeforeWrite = started.size();
            writes << b;
            return qint64(b.size());
        }));
        QCOMPARE(writes, QList<QByteArray>{"LED_COMMIT\n"});
        // The push has announced itself before the first byte goes out.
        QCOMPARE(startedBeforeWrite, 1);
        QVERIFY(push.isInProgress());
        QCOMPARE(push.timeoutMs(), 10000);

        push.onLine(reply);
        // An unrelated line neither completes nor fails the push; it goes on waiting.
        if (!confirms) {
            QVERIFY(finished.isEmpty());
            QVERIFY(push.isInProgress());
            return;
        }
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(finished.at(0).at(1).toString(), QStringLiteral("LED configuration saved to receiver."));
        QVERIFY(!push.isInProgress());
        // Neither a late timeout nor a second confirmation finishes it again.
        push.onTimeout();
        push.onLine(QStringLiteral("LED_COMMIT_OK"));
        QCOMPARE(finished.size(), 1);
    }

    void push_timeoutFails_andASecondPushIsRefusedMeanwhile()
    {
        LedConfigPush push;
        QSignalSpy started(&push, &LedConfigPush::started);
        QSignalSpy finished(&push, &LedConfigPush::finished);
        int writes = 0;
        const auto write = [&](const QByteArray &) { return qint64(++writes); };
        QVERIFY(push.start(true, "x\n", write));
        // A refusal while busy shows only in the return value: no signal is emitted, nothing is
        // written, and the first push keeps waiting.
        QVERIFY(!push.start(true, "x\n", write));
        QCOMPARE(started.size(), 1);
        QCOMPARE(writes, 1);
        QVERIFY(finished.isEmpty());

        push.onTimeout();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QCOMPARE(finished.at(0).at(1).toString(),
                 QStringLiteral("Timed out waiting for the receiver to confirm. The strip may "
                                "still have been configured — check it, or try again."));
        // Waiting is over: a confirmation now means nothing, a new push may start.
        push.onLine(QStringLiteral("LED_COMMIT_OK"));
        QCOMPARE(finished.size(), 1);
        QVERIFY(push.start(true, "x\n", write));
    }

    // A write result of -1 does not end the push: start still returns true and no finished signal
    // comes at that point.
    void push_aFailedWriteStillWaitsForTheTimeout()
    {
        LedConfigPush push;
        QSignalSpy finished(&push, &LedConfigPush::finished);
        QVERIFY(push.start(true, "x\n", [](const QByteArray &) { return qint64(-1); }));
        QVERIFY(finished.isEmpty());
        QVERIFY(push.isInProgress());
    }

    // Unlike a refusal while busy, this one does emit finished, with false and a message, and no
    // started signal comes before it. A listener therefore can't count on the two signals coming
    // in pairs.
    void push_closedConsoleIsRefusedWithoutWriting()
    {
        LedConfigPush push;
        QSignalSpy started(&push, &LedConfigPush::started);
        QSignalSpy finished(&push, &LedConfigPush::finished);
        bool wrote = false;
        QVERIFY(!push.start(false, "x\n", [&](const QByteArray &) {
            wrote = true;
            return qint64(2);
        }));
        QVERIFY(!wrote);
        QVERIFY(started.isEmpty());
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QCOMPARE(finished.at(0).at(1).toString(),
                 QStringLiteral("Receiver is not connected over USB. Connect it in the Receiver "
                                "tab of the Telemetry window first."));
        QVERIFY(!push.isInProgress());
    }

    void progress_walksEveryStateForASecond_data()
    {
        QTest::addColumn<LedEdit>("edit");
        QTest::addColumn<QList<int>>("states");   // each state entered, in order, after the first
        typedef QList<int> States;
        // The numbers are LedConfigState values. The state set by begin is missing because it is
        // entered before the first step, and the closing 0 is Idle.
        QTest::newRow("global: one colour")
            << LedEdit([](LedSettings &) {}) << States{3, 4, 5, 6, 9, 0};
        QTest::newRow("per LED: one colour state per LED")
            << LedEdit([](LedSettings &s) {
                   s.mode = LedMode::PerLed;
                   s.ledCount = 2;
               })
            << States{3, 4, 5, 6, 6, 9, 0};
        QTest::newRow("range: start, end and colour per zone")
            << LedEdit([](LedSettings &s) {
                   s.mode = LedMode::Range;
                   s.rangeZones = {zone(0, 50, RgbColor()), zone(50, 100, RgbColor())};
               })
            << States{3, 4, 5, 7, 8, 6, 7, 8, 6, 9, 0};
    }

    void progress_walksEveryStateForASecond()
    {
        QFETCH(LedEdit, edit);
        QFETCH(QList<int>, states);
        LedSettings s;
        edit(s);
        LedConfigProgress progress;
        QVERIFY(!progress.begin(s));   // not pending
        s.configPending = true;
        s.configState = LedConfigState::Waiting;
        // Leftovers from an earlier run: begin has to reset both the state and the index, or the
        // walk would start in the middle.
        s.configLedIndex = 5;
        QVERIFY(progress.begin(s));
        QCOMPARE(s.configState, LedConfigState::SendingLedCount);
        QCOMPARE(s.configLedIndex, 0);

        QList<int> seen;
        int ticks = 0;
        int lastChangeTick = 0;
        bool running = true;
        // The limit stops a walk that never ends, and the check on running then fails. The longest
        // row needs 11 changes of 10 ticks, so 110.
        while (running && ticks < 1000) {
            const LedConfigState before = s.configState;
            const int ledBefore = s.configLedIndex;
            // The final step enters Idle and returns false in the same call, so the rest of the
            // loop body still records that last change.
            running = progress.step(s);
            ++ticks;
            // Per LED the state stays at the colour while the LED index moves on.
            if (s.configState != before || s.configLedIndex != ledBefore) {
                QCOMPARE(ticks - lastChangeTick, 10);   // a second at 100 ms a tick
                lastChangeTick = ticks;
                seen << int(s.configState);
            }
        }
        QVERIFY(!running);
        QCOMPARE(seen, states);
        // The walk clears the flag that begin asks for, so another run needs it set again.
        QVERIFY(!s.configPending);
        // Stopped: a further tick in the idle state changes nothing.
        QVERIFY(!progress.step(s));
        QCOMPARE(s.configState, LedConfigState::Idle);
    }
};

CADREL_TEST_GUILESS_MAIN(TestLedConfig)
#include "tst_ledconfig.moc"
