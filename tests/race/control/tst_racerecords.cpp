/*
 * Checks how race configurations and race results turn into JSON and back. The table-driven test
 * feeds raw JSON to configFromJson and compares the fields that come out, so it covers defaults,
 * limits and mistyped values; the round-trip tests go the other way and show which fields are
 * written at all. The two readers follow different rules: the configuration reader pulls numbers
 * into a range, while the result reader keeps minutes as given. The last test checks that a
 * RaceResult can travel inside a QVariant, which the session tests rely on when they read one from
 * a signal spy.
 */
#include "race/control/raceconfig.h"
#include "race/control/raceresult.h"

#include "testmain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using rigvane::RaceResult;
namespace race = rigvane::race;

class TstRaceRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function, and again before each data row of
    // configFromJson.
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void configFromJson_data();
    void configFromJson();
    void configRoundTrip();
    void resultRoundTripLosesOnlyInMemoryFields();
    void resultReadsOutOfRangeNumbersAsDefaults();
    void resultTravelsAsAMetaType();
};

void TstRaceRecords::configFromJson_data()
{
    // The values in each row below must follow the order and the types of these columns. The enums
    // travel as int: the rows show type 0 for practice, 1 for qualifying and 2 for race, and
    // format 0 for time and 1 for laps.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("laps");
    QTest::addColumn<bool>("standingStart");
    QTest::addColumn<int>("countdown");
    QTest::addColumn<bool>("untimed");
    QTest::addColumn<bool>("lapRace");

    // The default format is laps, yet lapRace is false, because the default type is practice and a
    // lap race needs both type race and format laps.
    QTest::newRow("empty gives the defaults") << QByteArray("{}") << 0 << 1 << 10 << 10 << true << 3 << false << false;
    // A number outside the range goes to the nearest limit, not to the default: minutes 0 becomes
    // 1 and 601 becomes 600, where the default would be 10.
    QTest::newRow("minutes 0 reads 1") << QByteArray(R"({"minutes":0})") << 0 << 1 << 1 << 10 << true << 3 << false
                                       << false;
    QTest::newRow("minutes 601 reads 600") << QByteArray(R"({"minutes":601})") << 0 << 1 << 600 << 10 << true << 3
                                           << false << false;
    QTest::newRow("laps 300 reads 255") << QByteArray(R"({"type":"race","laps":300})") << 2 << 1 << 10 << 255 << true
                                        << 3 << false << true;
    QTest::newRow("countdown 0 reads 1") << QByteArray(R"({"countdownSeconds":0})") << 0 << 1 << 10 << 10 << true << 1
                                         << false << false;
    QTest::newRow("countdown 45 reads 30") << QByteArray(R"({"countdownSeconds":45})") << 0 << 1 << 10 << 10 << true
                                           << 30 << false << false;
    // Words are matched case by case. An unknown format falls back to laps, so this race silently
    // becomes a lap race.
    QTest::newRow("Time in the wrong case is Laps") << QByteArray(R"({"type":"race","format":"Time"})") << 2 << 1 << 10
                                                    << 10 << true << 3 << false << true;
    QTest::newRow("race timed") << QByteArray(R"({"type":"race","format":"time"})") << 2 << 0 << 10 << 10 << true << 3
                                << false << false;
    QTest::newRow("Race in the wrong case is practice") << QByteArray(R"({"type":"Race"})") << 0 << 1 << 10 << 10
                                                        << true << 3 << false << false;
    QTest::newRow("qualifying") << QByteArray(R"({"type":"qualifying","standingStart":false})") << 1 << 1 << 10 << 10
                                << false << 3 << false << false;
    // The setting is stored as a word, so a JSON bool is a wrong type here and counts as not set.
    QTest::newRow("untimed true as a bool reads false") << QByteArray(R"({"untimed":true})") << 0 << 1 << 10 << 10
                                                        << true << 3 << false << false;
    QTest::newRow("untimed free") << QByteArray(R"({"untimed":"free"})") << 0 << 1 << 10 << 10 << true << 3 << true
                                  << false;
    QTest::newRow("practice with format laps is no lap race") << QByteArray(R"({"type":"practice","format":"laps"})")
                                                              << 0 << 1 << 10 << 10 << true << 3 << false << false;
    // A string or null gives the default, so minutes "20" reads 10. The countdown is a real
    // number, though, so 1e300 is limited to 30 and does not become the default 3.
    QTest::newRow("wrong types give the defaults")
        << QByteArray(R"({"minutes":"20","laps":null,"standingStart":"no","countdownSeconds":1e300})") << 0 << 1 << 10
        << 10 << true << 30 << false << false;
}

void TstRaceRecords::configFromJson()
{
    QFETCH(QByteArray, json);
    const race::RaceConfig config = race::configFromJson(QJsonDocument::fromJson(json).object());
    QTEST(int(config.type), "type");
    QTEST(int(config.format), "format");
    QTEST(config.minutes, "minutes");
    QTEST(config.laps, "laps");
    QTEST(config.standingStart, "standingStart");
    QTEST(config.countdownSeconds, "countdown");
    QTEST(config.untimed, "untimed");
    QTEST(config.isLapRace(), "lapRace");
}

void TstRaceRecords::configRoundTrip()
{
    race::RaceConfig config;
    config.type = race::Race;
    config.format = race::Time;
    config.minutes = 25;
    config.laps = 40;
    config.standingStart = false;
    config.countdownSeconds = 7;
    config.stopAtFinish = true;
    config.entrants = {QStringLiteral("station-1"), QStringLiteral("station-2")};
    config.untimed = true;
    const QJsonObject json = race::configToJson(config);
    // One key for each of the nine fields set above. A new key changes this count, a reminder to
    // set and check the new field here too.
    QCOMPARE(json.size(), 9);
    QCOMPARE(json.value(QLatin1String("untimed")).toString(), QStringLiteral("free"));
    QCOMPARE(json.value(QLatin1String("format")).toString(), QStringLiteral("time"));
    const race::RaceConfig back = race::configFromJson(json);
    // Comparing the JSON of both sides covers all nine keys at once, without comparing the structs
    // field by field.
    QCOMPARE(race::configToJson(back), json);
    QCOMPARE(back.entrants, config.entrants);
    QCOMPARE(race::configToJson(race::RaceConfig()).value(QLatin1String("untimed")).toString(), QStringLiteral("timed"));
}

void TstRaceRecords::resultRoundTripLosesOnlyInMemoryFields()
{
    RaceResult result;
    // Needs more than 32 bits, as does lastPass below, so narrowing to int on the way would show.
    result.id = 1'766'800'000'123;
    result.track = QStringLiteral("Hall B");
    result.type = race::Qualifying;
    result.format = race::Time;
    result.minutes = 5;
    result.laps = 12;
    RaceResult::Row row;
    row.transponder = 4021;
    row.name = QStringLiteral("Ana");
    row.car = QStringLiteral("Blue car");
    row.laps = 6;
    row.last = 1234;
    row.best = 1190;
    row.lastPass = 4'000'000'000;
    row.firstPass = 3'999'000'000;
    row.startOffset = 420;
    row.finished = true;
    // The second row stays untouched to show that the -1 marks for "no value" survive the trip.
    result.rows = {row, RaceResult::Row()};

    const QJsonObject json = result.toJson();
    // Ten fields are set in the row but eight are written: firstPass and startOffset exist in
    // memory only and read back as -1 below.
    QCOMPARE(json.value(QLatin1String("rows")).toArray().at(0).toObject().size(), 8);
    // Goes through real JSON text and not just the QJsonObject, so the printing and parsing of
    // large numbers is tested too.
    const RaceResult back = RaceResult::fromJson(QJsonDocument::fromJson(QJsonDocument(json).toJson()).object());
    QCOMPARE(back.id, result.id);
    QCOMPARE(back.track, result.track);
    QCOMPARE(back.type, result.type);
    QCOMPARE(back.format, result.format);
    QCOMPARE(back.minutes, 5);
    QCOMPARE(back.laps, 12);
    QCOMPARE(back.rows.size(), 2);
    const RaceResult::Row &read = back.rows.at(0);
    QCOMPARE(read.transponder, 4021);
    QCOMPARE(read.name, row.name);
    QCOMPARE(read.car, row.car);
    QCOMPARE(read.laps, 6);
    QCOMPARE(read.last, 1234);
    QCOMPARE(read.best, 1190);
    QCOMPARE(read.lastPass, row.lastPass);
    QCOMPARE(read.finished, true);
    QCOMPARE(read.firstPass, qint64(-1));
    QCOMPARE(read.startOffset, -1);
    QCOMPARE(back.rows.at(1).lastPass, qint64(-1));
    QCOMPARE(back.rows.at(1).best, -1);
}

void TstRaceRecords::resultReadsOutOfRangeNumbersAsDefaults()
{
    // Numbers that do not fit 64 bits fall back to the field's default: 0 for id, -1 for lastPass.
    // An entry that is no object still yields a default row, so the row count stays 2.
    const RaceResult result = RaceResult::fromJson(QJsonDocument::fromJson(
        R"({"id":1e30,"minutes":900,"rows":[{"lastPass":-1e300,"transponder":7},"junk"]})").object());
    QCOMPARE(result.id, qint64(0));
    QCOMPARE(result.minutes, 900); // not clamped
    QCOMPARE(result.rows.size(), 2);
    QCOMPARE(result.rows.at(0).lastPass, qint64(-1));
    QCOMPARE(result.rows.at(0).transponder, 7);
    QCOMPARE(result.rows.at(1).transponder, 0);
    // A fraction is cut off, not rounded: 12.9 reads 12.
    QCOMPARE(RaceResult::fromJson(QJsonDocument::fromJson(R"({"id":12.9})").object()).id, qint64(12));
}

void TstRaceRecords::resultTravelsAsAMetaType()
{
    qRegisterMetaType<RaceResult>("rigvane::RaceResult");
    QCOMPARE(QMetaType::fromName("rigvane::RaceResult"), QMetaType::fromType<RaceResult>());
    RaceResult result;
    result.track = QStringLiteral("T");
    const QVariant value = QVariant::fromValue(result);
    QCOMPARE(value.value<RaceResult>().track, QStringLiteral("T"));
}

// The moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file.
CADREL_TEST_GUILESS_MAIN(TstRaceRecords)
#include "tst_racerecords.moc"
