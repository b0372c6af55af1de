/*
 * Feeds JSON race states to LoungeRaceData and checks the bytes that arrive at the rig's scripted
 * transmitter. Test time passes when a test moves m_rig->nowMs and then calls onDueTimer() or
 * onFeedTick() itself, so delays are exact to the millisecond. Writes reach the transmitter a
 * little later: a test that expects an entry waits with waitForEntries(), and one that expects
 * none, or an exact number, first calls settleWrites(). The records are read by fixed byte
 * offsets, so a change of layout has to be made in these tables too.
 */
#include "../../core/controllerrig.h"
#include "testmain.h"

#include "core/crsfprotocol.h"
#include "race/station/loungeracedata.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <memory>

using cadreltest::ControllerRig;
using rigvane::LoungeRaceData;

namespace {

// Text that does not parse, or is not an object, gives an empty object rather than an error, so a
// typo in a row shows up only as a failed check later.
QJsonObject json(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// Reads the bytes as an unsigned number, so a negative 16-bit field comes back as its two's
// complement: -500 reads as 65036. The caller makes sure offset + size lies within the bytes.
qint64 bigEndian(const QByteArray &bytes, int offset, int size)
{
    qint64 v = 0;
    // Without the quint8 cast a byte of 0x80 or more would be sign-extended and overwrite the
    // higher bytes already gathered.
    for (int i = 0; i < size; ++i)
        v = (v << 8) | quint8(bytes.at(offset + i));
    return v;
}

// Row 0 carries the total and the later rows gaps of 150 per place; row 1 is marked "fl" and row 2
// "you", so each mark can be told apart in the records. The summary leaves out a total time on
// purpose of the missing-value check.
QJsonObject results(int rows)
{
    QJsonArray list;
    for (int i = 0; i < rows; ++i)
        list.append(QJsonObject {{"pos", i + 1}, {"kind", i == 0 ? "total" : "gap"},
                                 {"value", i == 0 ? 61234 : i * 150}, {"bestCs", 2900 + i},
                                 {"fl", i == 1}, {"you", i == 2},
                                 {"name", QStringLiteral("Driver %1 Longname").arg(i)}});
    return QJsonObject {{"place", 3}, {"cars", 8}, {"laps", 12}, {"bestCs", 2902}, {"rows", list}};
}

} // namespace

// The car's race display as the transmitter receives it: the entries this station writes,
// decoded byte by byte at the scripted transmitter, on the rig's stepped clock.
class TstLoungeRaceData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void raceStateFields_data();
    void raceStateFields();
    void sequenceSkips45AndWraps();
    void driverNameCutToTwelveLatin1Bytes_data();
    void driverNameCutToTwelveLatin1Bytes();
    void resultRecordsAtQuarterSeconds();
    void newerStateCancelsPendingRecords();
    void nothingWrittenWhileNotTransmitting();
    void feedEveryTwoSecondsNameEveryTenUntilSilence();

private:
    // The values of every write of that entry the transmitter has received.
    QList<QByteArray> entries(quint8 entry) const
    {
        QList<QByteArray> found;
        for (const auto &frame : m_rig->transmitter.frames()) {
            // The size test comes first because the three at() calls need those bytes. The three
            // leading bytes are then dropped, so offsets in the tests count from the start of the
            // entry's value.
            if (frame.type == 0x2D && frame.payload.size() >= 3 && quint8(frame.payload.at(0)) == 0xC8
                && quint8(frame.payload.at(1)) == 0xEF && quint8(frame.payload.at(2)) == entry)
                found.append(frame.payload.mid(3));
        }
        return found;
    }
    bool waitForEntries(quint8 entry, int count)
    {
        // At least count, not exactly: surplus writes pass here and must be caught by a comparison
        // of the size.
        return m_rig->transmitter.waitFor([&] { return entries(entry).size() >= count; });
    }
    // Every write made so far has reached the transmitter once this marker has.
    bool settleWrites()
    {
        // Counted before the marker is written, since the last frame may already be the marker of
        // an earlier call. The size check also keeps last() from being called on an empty list.
        const auto before = m_rig->transmitter.frames().size();
        m_rig->controller->serialWrite(rigvane::CrsfProtocol::buildParameterRead(0x01, 0, 0xC8, 0xEF));
        return m_rig->transmitter.waitFor([&] {
            const auto frames = m_rig->transmitter.frames();
            return frames.size() > before && frames.last().type == 0x2C;
        });
    }
    // The clock moves before the due work runs, so work due exactly at the new time is included.
    void step(int ms)
    {
        m_rig->nowMs += ms;
        m_data->onDueTimer();
    }

    // The data object is given the controller as a raw pointer and its clock reads m_rig, so the
    // rig has to outlive it; cleanup() resets them in that order.
    std::unique_ptr<ControllerRig> m_rig;
    std::unique_ptr<LoungeRaceData> m_data;
};

// Qt Test runs this before each test function and again for each data row, so sequence numbers,
// pending records and received frames start afresh every time.
void TstLoungeRaceData::init()
{
    m_rig = std::make_unique<ControllerRig>();
    QVERIFY(m_rig->connectCar());
    m_rig->settle();
    m_rig->start();
    QVERIFY(m_rig->controller->isRunning());
    m_data = std::make_unique<LoungeRaceData>(m_rig->controller.get(), nullptr);
    // The lambda reads nowMs on each call, so a test's change to it takes effect at once. It is
    // set before the first state is parsed, so no time is taken from another clock.
    m_data->setClock([this] { return m_rig->nowMs; });
}

void TstLoungeRaceData::cleanup()
{
    m_data.reset();
    m_rig.reset();
}

// Offsets into the 20-byte value: 0 version, 1 sequence, 2 phase and flags, 3 position, 4 lap, 5
// total laps, 6 time left in seconds, 8 last lap, 11 best lap, 14 gap, 16 crossing age in
// hundredths of a second, 18 the armed field. Lap times take three bytes, the fields from 14 on
// two each.
void TstLoungeRaceData::raceStateFields_data()
{
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("size");
    QTest::addColumn<qint64>("expected");

    // Time left is rounded up to whole seconds, so 1 ms still shows as 1 and only a time of 0
    // reads 0.
    QTest::newRow("time left 1 ms") << QByteArray(R"({"phase":"green","timeLeftMs":1})") << 6 << 2 << qint64(1);
    QTest::newRow("time left 1000 ms") << QByteArray(R"({"phase":"green","timeLeftMs":1000})") << 6 << 2 << qint64(1);
    QTest::newRow("time left 1001 ms") << QByteArray(R"({"phase":"green","timeLeftMs":1001})") << 6 << 2 << qint64(2);
    QTest::newRow("time left 0") << QByteArray(R"({"phase":"green","timeLeftMs":0})") << 6 << 2 << qint64(0);
    // 65535 means no time, which is why a real but huge time stops at 65534. 1e12 ms is a billion
    // seconds and is capped; 1e300 does not fit a 64-bit integer and counts as none.
    QTest::newRow("negative time left is none") << QByteArray(R"({"phase":"green","timeLeftMs":-400})") << 6 << 2 << qint64(65535);
    QTest::newRow("time left null") << QByteArray(R"({"phase":"green","timeLeftMs":null})") << 6 << 2 << qint64(65535);
    QTest::newRow("time left huge") << QByteArray(R"({"phase":"green","timeLeftMs":1e12})") << 6 << 2 << qint64(65534);
    QTest::newRow("time left beyond 64 bits") << QByteArray(R"({"phase":"green","timeLeftMs":1e300})") << 6 << 2 << qint64(65535);
    // The gap is signed and clamped at both ends: -40000 becomes -32768, sent as 0x8000, and 70000
    // becomes 32767.
    QTest::newRow("gap below -32768 cs") << QByteArray(R"({"phase":"green","gapCs":-40000})") << 14 << 2 << qint64(0x8000);
    QTest::newRow("gap above 32767 laps") << QByteArray(R"({"phase":"green","gapLaps":70000})") << 14 << 2 << qint64(0x7FFF);
    // With both gaps given, laps win and 0x20 is set beside the phase in the low bits. A null
    // gapLaps counts as absent, so the next row falls back to gapCs.
    QTest::newRow("gap in laps flag") << QByteArray(R"({"phase":"green","gapLaps":2,"gapCs":500})") << 2 << 1 << qint64(0x22);
    QTest::newRow("null gap in laps reads the centiseconds") << QByteArray(R"({"phase":"green","gapLaps":null,"gapCs":-500})") << 14 << 2 << qint64(0x10000 - 500);
    QTest::newRow("flags") << QByteArray(R"({"phase":"flag","lapRace":true,"noTimer":true,"finished":true})") << 2 << 1 << qint64(0x03 | 0x08 | 0x10 | 0x40);
    // One-byte counts are clamped to 0..255, and a number that is not whole reads as 0 instead of
    // being rounded.
    QTest::newRow("position over 255") << QByteArray(R"({"phase":"green","position":300})") << 3 << 1 << qint64(255);
    QTest::newRow("lap negative") << QByteArray(R"({"phase":"green","lap":-3})") << 4 << 1 << qint64(0);
    QTest::newRow("total laps not whole") << QByteArray(R"({"phase":"green","totalLaps":2.5})") << 5 << 1 << qint64(0);
    // 0xFFFFFF is kept for a missing lap time, so 20000000 is capped one below it, at 16777214. A
    // value that is present but not whole gives 0, not the missing mark.
    QTest::newRow("last lap capped") << QByteArray(R"({"phase":"green","lastCs":20000000})") << 8 << 3 << qint64(0xFFFFFE);
    QTest::newRow("last lap missing") << QByteArray(R"({"phase":"green"})") << 8 << 3 << qint64(0xFFFFFF);
    QTest::newRow("best lap not whole") << QByteArray(R"({"phase":"green","bestCs":1.5})") << 11 << 3 << qint64(0);
    QTest::newRow("best lap") << QByteArray(R"({"phase":"green","bestCs":3456})") << 11 << 3 << qint64(3456);
    // Unlike time left, the age is cut down: 1234 ms gives 123 hundredths. 9000000 ms would give
    // 900000 and is capped at 65534, because 65535 means no crossing.
    QTest::newRow("crossing age") << QByteArray(R"({"phase":"green","crossingAgeMs":1234})") << 16 << 2 << qint64(123);
    QTest::newRow("crossing age none") << QByteArray(R"({"phase":"green"})") << 16 << 2 << qint64(65535);
    QTest::newRow("crossing age capped") << QByteArray(R"({"phase":"green","crossingAgeMs":9000000})") << 16 << 2 << qint64(65534);
    QTest::newRow("nothing armed") << QByteArray(R"({"phase":"countdown"})") << 18 << 2 << qint64(65535);
    QTest::newRow("version") << QByteArray(R"({"phase":"idle"})") << 0 << 1 << qint64(1);
}

void TstLoungeRaceData::raceStateFields()
{
    QFETCH(QByteArray, state);
    QFETCH(int, offset);
    QFETCH(int, size);
    QFETCH(qint64, expected);

    // The clock is not stepped here, so the write comes from the parse itself and the times in it
    // have not aged.
    QVERIFY(m_data->parseRaceState(json(state)));
    QVERIFY(waitForEntries(LoungeRaceData::RaceStateEntry, 1));
    const QByteArray value = entries(LoungeRaceData::RaceStateEntry).first();
    QCOMPARE(value.size(), 20);
    QCOMPARE(bigEndian(value, offset, size), expected);
}

void TstLoungeRaceData::sequenceSkips45AndWraps()
{
    // The states are identical, so this also shows that an unchanged state is written again each
    // time.
    for (int i = 0; i < 300; ++i)
        QVERIFY(m_data->parseRaceState({{"phase", "green"}, {"lapRace", true}}));
    QVERIFY(waitForEntries(LoungeRaceData::RaceStateEntry, 300));
    QList<int> sequence;
    for (const QByteArray &value : entries(LoungeRaceData::RaceStateEntry))
        sequence.append(quint8(value.at(1)));
    // Numbering starts at 1, so index 43 holds 44 and index 44 already holds 46. After 255 comes
    // 0, at index 254. The second round reaches the gap at the very end: index 298 holds 44 and
    // index 299 holds 46, so fewer than 300 states would not test the skip twice.
    QCOMPARE(sequence.mid(42, 4), QList<int>({43, 44, 46, 47}));
    QVERIFY(!sequence.contains(45));
    QCOMPARE(sequence.mid(252, 4), QList<int>({254, 255, 0, 1}));
}

void TstLoungeRaceData::driverNameCutToTwelveLatin1Bytes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("sent");
    // The first twelve characters end at the "m" of the second word. Each accented letter goes out
    // as one question mark, so twelve characters stay twelve bytes.
    QTest::newRow("accented letters and a long name")
        << QStringLiteral("Zo\u00eb \u00c5ngstr\u00f6m Smith") << QByteArray("Zo? ?ngstr?m");
    QTest::newRow("outside Latin-1") << QStringLiteral("\u0141ukasz") << QByteArray("?ukasz");
    // An empty name is still written, as a single zero byte.
    QTest::newRow("empty") << QString() << QByteArray(1, '\0');
}

void TstLoungeRaceData::driverNameCutToTwelveLatin1Bytes()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, sent);
    QVERIFY(m_data->parseRaceState({{"phase", "idle"}, {"name", name}}));
    // The cut is made while parsing, but the stored name keeps its accents; question marks appear
    // only in the bytes sent.
    QCOMPARE(m_data->raceState().name, name.left(12));
    // 119 ms and then 1 ms pin the name's delay at 120 ms. Without settling first, the empty check
    // could pass while a write was still on its way.
    step(119);
    QVERIFY(settleWrites());
    QVERIFY(entries(LoungeRaceData::DriverNameEntry).isEmpty());
    step(1);
    QVERIFY(waitForEntries(LoungeRaceData::DriverNameEntry, 1));
    QCOMPARE(entries(LoungeRaceData::DriverNameEntry).first(), sent);
}

void TstLoungeRaceData::resultRecordsAtQuarterSeconds()
{
    QJsonObject state {{"phase", "finished"}, {"finished", true}, {"results", results(8)}};
    // Qt's JSON values are copies, so the changed row has to be put back into the array, the array
    // into the results and the results into the state.
    QJsonObject r = state.value("results").toObject();
    QJsonArray rows = r.value("rows").toArray();
    QJsonObject row3 = rows.at(3).toObject();
    row3.insert("value", -5);
    row3.insert("kind", "laps");
    rows.replace(3, row3);
    r.insert("rows", rows);
    state.insert("results", r);
    QVERIFY(m_data->parseRaceState(state));

    // One record per quarter second: the summary at 250 ms, the six rows up to 1750 ms.
    QList<quint8> order;
    // At k = 1 only the summary is out, at k = 2 one row, at k = 7 six. The eighth round shows
    // that nothing follows, although the state holds eight rows.
    for (int k = 1; k <= 8; ++k) {
        step(249);
        step(1);
        QVERIFY(settleWrites());
        const auto summaries = entries(LoungeRaceData::ResultSummaryEntry).size();
        const auto rowsSent = entries(LoungeRaceData::ResultRowEntry).size();
        QCOMPARE(summaries, qsizetype(1));
        QCOMPARE(rowsSent, qsizetype(std::min(k - 1, 6)));
    }
    const QByteArray summary = entries(LoungeRaceData::ResultSummaryEntry).first();
    QCOMPARE(summary.size(), 10);
    QCOMPARE(quint8(summary.at(1)), quint8(3));
    QCOMPARE(quint8(summary.at(2)), quint8(8));
    QCOMPARE(quint8(summary.at(3)), quint8(12));
    QCOMPARE(bigEndian(summary, 4, 3), qint64(0xFFFFFF));   // no total given
    QCOMPARE(bigEndian(summary, 7, 3), qint64(2902));

    const QList<QByteArray> sent = entries(LoungeRaceData::ResultRowEntry);
    for (int i = 0; i < 6; ++i) {
        // A row record holds its index at 1, the number of rows sent at 2 (6, not the 8 supplied),
        // the position at 3, kind and marks at 4, the value at 5, the best lap at 8 and the name
        // from 11, cut to eight characters.
        QCOMPARE(quint8(sent.at(i).at(1)), quint8(i));
        QCOMPARE(quint8(sent.at(i).at(2)), quint8(6));
        QCOMPARE(quint8(sent.at(i).at(3)), quint8(i + 1));
        QCOMPARE(sent.at(i).mid(11), QByteArray("Driver ") + QByteArray::number(i));
    }
    // The low bits of this byte give the kind: 0 total, 1 gap, 2 laps. 0x04 marks "fl" and 0x08
    // "you".
    QCOMPARE(quint8(sent.at(0).at(4)), quint8(0));
    QCOMPARE(quint8(sent.at(1).at(4)), quint8(1 | 0x04));
    QCOMPARE(quint8(sent.at(2).at(4)), quint8(1 | 0x08));
    QCOMPARE(quint8(sent.at(3).at(4)), quint8(2));
    QCOMPARE(bigEndian(sent.at(0), 5, 3), qint64(61234));
    // The -5 put into row 3 is sent as 0, as the field has no negative values.
    QCOMPARE(bigEndian(sent.at(3), 5, 3), qint64(0));
    QCOMPARE(bigEndian(sent.at(2), 8, 3), qint64(2902));
}

void TstLoungeRaceData::newerStateCancelsPendingRecords()
{
    QVERIFY(m_data->parseRaceState({{"phase", "finished"}, {"results", results(8)}}));
    step(250);
    step(250);
    QVERIFY(m_data->parseRaceState({{"phase", "finished"}, {"results", results(1)}}));
    // Eight steps cover 2000 ms, longer than the five rows left from the first state would have
    // needed, so any that survived would show in the counts.
    for (int i = 0; i < 8; ++i)
        step(250);
    QVERIFY(settleWrites());
    // Two from the first state, then the newer summary and its one row; the old rows died.
    QCOMPARE(entries(LoungeRaceData::ResultSummaryEntry).size(), qsizetype(2));
    const QList<QByteArray> rows = entries(LoungeRaceData::ResultRowEntry);
    QCOMPARE(rows.size(), qsizetype(2));
    // The row count inside each record tells which state it came from: 6 for the first, 1 for the
    // newer.
    QCOMPARE(quint8(rows.at(0).at(2)), quint8(6));
    QCOMPARE(quint8(rows.at(1).at(2)), quint8(1));
}

void TstLoungeRaceData::nothingWrittenWhileNotTransmitting()
{
    m_rig->controller->stopTransmission();
    QVERIFY(m_data->parseRaceState({{"phase", "finished"}, {"name", "Ann"}, {"results", results(3)}}));
    // 2500 ms is past the name's 120 ms and past the summary and three rows, which would end at
    // 1000 ms. The feed tick below then tries the repeated write as well.
    for (int i = 0; i < 10; ++i)
        step(250);
    m_rig->nowMs += 2000;
    m_data->onFeedTick();
    step(250);
    // The marker is written straight through the controller, so it arrives even with transmission
    // stopped and proves that the line itself works.
    QVERIFY(settleWrites());
    for (quint8 entry : {LoungeRaceData::RaceStateEntry, LoungeRaceData::DriverNameEntry,
                         LoungeRaceData::ResultSummaryEntry, LoungeRaceData::ResultRowEntry})
        QVERIFY(entries(entry).isEmpty());
}

void TstLoungeRaceData::feedEveryTwoSecondsNameEveryTenUntilSilence()
{
    auto *feed = m_data->findChild<QTimer *>(QStringLiteral("raceDataFeedTimer"));
    QVERIFY(feed);
    QVERIFY(m_data->parseRaceState({{"phase", "green"}, {"name", "Ann"}, {"timeLeftMs", 60000},
                                    {"crossingAgeMs", 1000}}));
    QVERIFY(feed->isActive());
    QCOMPARE(feed->interval(), 2000);
    step(120);
    QVERIFY(waitForEntries(LoungeRaceData::DriverNameEntry, 1));
    // Takes the 120 ms back so that the ticks fall on exact multiples of two seconds after the
    // parse.
    m_rig->nowMs -= 120;

    // Nothing more is heard from race control: ticks at 2, 4, ..., 12 s still write.
    for (int s = 2; s <= 12; s += 2) {
        m_rig->nowMs += 2000;
        m_data->onFeedTick();
        QVERIFY(feed->isActive());
        // The name repeated at 10 s also goes out 120 ms after its tick, so the clock is moved on
        // for it and then set back.
        if (s == 10) {
            step(120);
            m_rig->nowMs -= 120;
        }
    }
    // One write from the parse and six from the ticks.
    QVERIFY(waitForEntries(LoungeRaceData::RaceStateEntry, 7));
    const QList<QByteArray> states = entries(LoungeRaceData::RaceStateEntry);
    // The station's clock keeps the race moving between states.
    QCOMPARE(bigEndian(states.at(1), 6, 2), qint64(58));
    // At 2 s the crossing is 1000 + 2000 ms old, sent as 300 hundredths; by the tick at 12 s the
    // 60 seconds left have become 48.
    QCOMPARE(bigEndian(states.at(1), 16, 2), qint64(300));
    QCOMPARE(bigEndian(states.at(6), 6, 2), qint64(48));
    QVERIFY(waitForEntries(LoungeRaceData::DriverNameEntry, 2));

    // At 14 s without word from race control the tick stops the timer itself and writes nothing,
    // so the counts stay at seven and two.
    m_rig->nowMs += 2000;
    m_data->onFeedTick();
    QVERIFY(!feed->isActive());
    QVERIFY(settleWrites());
    QCOMPARE(entries(LoungeRaceData::RaceStateEntry).size(), qsizetype(7));
    QCOMPARE(entries(LoungeRaceData::DriverNameEntry).size(), qsizetype(2));

    // Heard again (a heartbeat counts) with a new state: fresh again.
    m_data->noteRaceControlHeard();
    QVERIFY(m_data->parseRaceState({{"phase", "green"}, {"name", "Ann"}}));
    QVERIFY(feed->isActive());
}

CADREL_TEST_MAIN(TstLoungeRaceData)
#include "tst_loungeracedata.moc"
