/*
 * Checks how force-feedback settings, receiver settings and receiver capabilities are turned into
 * JSON and back. The data functions supply rows holding an edit function, which changes a
 * default-constructed object. Round-trip tests write that object, send it through text and compare
 * what is read back; read tests parse literal JSON and compare the result with the edited default.
 * Since a row names just the fields it changes, the comparison also shows that the other fields
 * kept their defaults. The remaining tests call rounding, fallback, writing and version logic
 * directly.
 */
#include "profiles/ffbfeel.h"
#include "profiles/receivercaps.h"
#include "profiles/receiversettings.h"
#include "profiles/wheelffbsettings.h"

#include "jsontext.h"
#include "testmain.h"

#include <QTest>

#include <functional>

using rigvane::FfbFeel;
using rigvane::ReceiverCaps;
using rigvane::ReceiverSettings;
using rigvane::WheelFfbSettings;
using jsontext::compact;
using jsontext::parse;
using jsontext::throughText;

// Rows wrap their lambdas in these types because Qt Test matches a value to its column by exact
// type, and a bare lambda has a type of its own.
typedef std::function<void(WheelFfbSettings &)> FfbEdit;
typedef std::function<void(ReceiverSettings &)> ReceiverEdit;
typedef std::function<void(ReceiverCaps &)> CapsEdit;

// Force-feedback, receiver settings and receiver capability sections through their real
// writer and reader.
class TestFfbReceiver : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and, for a data-driven test, before each row,
    // so the tests need not repeat it.
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void ffb_roundTrip_data();
    void ffb_roundTrip();
    void ffb_read_data();
    void ffb_read();
    void feel_usesCallerFallbacks();

    void receiver_roundTrip_data();
    void receiver_roundTrip();
    void receiver_read_data();
    void receiver_read();
    void receiver_forcedFieldsWrittenAsInMemory();
    void hudRounding_data();
    void hudRounding();

    void caps_roundTrip_data();
    void caps_roundTrip();
    void caps_writesOnlyReported();
    void caps_isV4OrNewer_data();
    void caps_isV4OrNewer();
};

void TestFfbReceiver::ffb_roundTrip_data()
{
    QTest::addColumn<FfbEdit>("edit");
    QTest::newRow("default") << FfbEdit([](WheelFfbSettings &) {});
    // The numbers sit inside the ranges that the reader clamps to, some right on a limit: damping
    // 1.0, minForce 0.25, cornering 2.0 and bumps 0.0. A value outside a range would come back
    // changed and fail the comparison.
    QTest::newRow("every field") << FfbEdit([](WheelFfbSettings &s) {
        s.strength = 0.77f;
        s.centering = 0.0f;
        s.nativeCentering = 0.3f;
        s.damping = 1.0f;
        s.minForce = 0.25f;
        s.autoEngage = true;
        s.feel.cornering = 2.0f;
        s.feel.weight = 0.1f;
        s.feel.bumps = 0.0f;
        s.feel.smoothing = 0.95f;
        s.feel.slide = 1.3f;
    });
}

void TestFfbReceiver::ffb_roundTrip()
{
    QFETCH(FfbEdit, edit);
    WheelFfbSettings s;
    edit(s);
    const WheelFfbSettings back = WheelFfbSettings::fromJson(throughText(s.toJson()));
    // On failure the message shows the object as it was read back, since the comparison alone
    // would not tell which field differs.
    QVERIFY2(back == s, compact(back.toJson()).constData());
}

// Each expected function starts from defaults, so an empty one means that the JSON in that row
// must have no effect.
void TestFfbReceiver::ffb_read_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<FfbEdit>("expected");
    QTest::newRow("empty") << QByteArray("{}") << FfbEdit([](WheelFfbSettings &) {});
    QTest::newRow("damping clamped") << QByteArray(R"({"damping":1.5})")
                                     << FfbEdit([](WheelFfbSettings &s) { s.damping = 1.0f; });
    QTest::newRow("min force clamped high") << QByteArray(R"({"minForce":0.5})")
                                            << FfbEdit([](WheelFfbSettings &s) { s.minForce = 0.25f; });
    QTest::newRow("min force clamped low") << QByteArray(R"({"minForce":-0.1})")
                                           << FfbEdit([](WheelFfbSettings &s) { s.minForce = 0.0f; });
    // strength has no upper limit at 3, unlike damping, which stops at 1, and minForce, which
    // stops at 0.25.
    QTest::newRow("strength not clamped") << QByteArray(R"({"strength":3})")
                                          << FfbEdit([](WheelFfbSettings &s) { s.strength = 3.0f; });
    // The limits belong to the single gain: cornering 5 comes down to 2, smoothing 2 comes down to
    // 1, and bumps -1 comes up to 0.
    QTest::newRow("feel clamped per gain")
        << QByteArray(R"({"feel":{"cornering":5,"smoothing":2,"bumps":-1}})")
        << FfbEdit([](WheelFfbSettings &s) {
               s.feel.cornering = 2.0f;
               s.feel.smoothing = 1.0f;
               s.feel.bumps = 0.0f;
           });
    QTest::newRow("feel not an object gives its defaults") << QByteArray(R"({"feel":3})")
                                                           << FfbEdit([](WheelFfbSettings &) {});
    // Values are not converted between JSON types. The string "1" is no number, true is no number
    // and 1 is no boolean, so these keys act as if they were absent, also inside feel.
    QTest::newRow("wrong types fall back")
        << QByteArray(R"({"strength":"1","damping":true,"autoEngage":1,"feel":{"weight":"2"}})")
        << FfbEdit([](WheelFfbSettings &) {});
}

void TestFfbReceiver::ffb_read()
{
    QFETCH(QByteArray, json);
    QFETCH(FfbEdit, expected);
    WheelFfbSettings want;
    expected(want);
    const WheelFfbSettings got = WheelFfbSettings::fromJson(parse(json));
    QVERIFY2(got == want, compact(got.toJson()).constData());
}

// Passes fallbacks that differ from one another, so a field filled from the wrong fallback would
// show. Only weight is in the JSON; the other four gains come from the caller's object, and bumps
// 3.0 is limited to 2.0 on the way.
void TestFfbReceiver::feel_usesCallerFallbacks()
{
    FfbFeel fallback;
    fallback.cornering = 0.4f;
    fallback.weight = 0.6f;
    fallback.bumps = 3.0f; // a fallback is clamped like a read value
    fallback.smoothing = 0.2f;
    fallback.slide = 0.9f;
    const FfbFeel f = FfbFeel::fromJson(parse(R"({"weight":1.5})"), fallback);
    QCOMPARE(f.cornering, 0.4f);
    QCOMPARE(f.weight, 1.5f);
    QCOMPARE(f.bumps, 2.0f);
    QCOMPARE(f.smoothing, 0.2f);
    QCOMPARE(f.slide, 0.9f);
    // The search text depends on the indented JSON format, which puts a space after the colon.
    QVERIFY(QJsonDocument(FfbFeel().toJson()).toJson().contains("\"smoothing\": 0.5"));
    // The float nearest to 0.35 becomes 0.3499999940395355 when widened to double. Finding these
    // digits shows that the writer stores the widened value without rounding it to a shorter
    // decimal.
    QVERIFY(QJsonDocument(WheelFfbSettings().toJson()).toJson().contains("0.3499999940395355"));
}

void TestFfbReceiver::receiver_roundTrip_data()
{
    QTest::addColumn<ReceiverEdit>("edit");
    QTest::newRow("default") << ReceiverEdit([](ReceiverSettings &) {});
    // These values survive reading unchanged: both rates are accepted ones, and the HUD numbers
    // already lie on their rounding steps and within their limits. imuTelem, motionQuick and
    // motionCompact are left out because the reader sets them regardless of what was saved.
    QTest::newRow("saved fields") << ReceiverEdit([](ReceiverSettings &s) {
        s.initialized = true;
        s.gpsEnabled = false;
        s.gpsRateHz = 10;
        s.gpsTelem = false;
        s.motionRateHz = 25;
        s.osdEnabled = true;
        s.hudTopKmh = 150;
        s.hudAccelKmhS = 5;
        s.hudBrakeKmhS = 200;
    });
}

void TestFfbReceiver::receiver_roundTrip()
{
    QFETCH(ReceiverEdit, edit);
    ReceiverSettings s;
    edit(s);
    const ReceiverSettings back = ReceiverSettings::fromJson(throughText(s.toJson()));
    QVERIFY2(back == s, compact(back.toJson()).constData());
}

void TestFfbReceiver::receiver_read_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<ReceiverEdit>("expected");
    // Shared by the rows whose JSON must leave the settings at their defaults.
    const ReceiverEdit none = [](ReceiverSettings &) {};
    QTest::newRow("empty") << QByteArray("{}") << none;
    // A rate that is not offered gives the default rate, not the nearest offered one.
    QTest::newRow("gps rate 3 not offered") << QByteArray(R"({"gpsRateHz":3})") << none;
    QTest::newRow("gps rate 10 kept") << QByteArray(R"({"gpsRateHz":10})")
                                      << ReceiverEdit([](ReceiverSettings &s) { s.gpsRateHz = 10; });
    QTest::newRow("gps rate -1 not offered") << QByteArray(R"({"gpsRateHz":-1})") << none;
    QTest::newRow("motion rate 15 not offered") << QByteArray(R"({"motionRateHz":15})") << none;
    QTest::newRow("motion rate 25 kept")
        << QByteArray(R"({"motionRateHz":25})")
        << ReceiverEdit([](ReceiverSettings &s) { s.motionRateHz = 25; });
    // These keys hold valid booleans, yet the result equals the defaults, so the reader does not
    // take them from the file.
    QTest::newRow("forced telemetry and options")
        << QByteArray(R"({"imuTelem":false,"motionTelem":false,"motionSensors":true,
                         "motionQuick":true,"motionCompact":false})")
        << none;
    // Reading applies the HUD rounding too: 63 becomes 65, 8 becomes 10, and 15, halfway between
    // two steps of 10, goes up to 20.
    QTest::newRow("hud values rounded")
        << QByteArray(R"({"hudTopKmh":63,"hudAccelKmhS":8,"hudBrakeKmhS":15})")
        << ReceiverEdit([](ReceiverSettings &s) {
               s.hudTopKmh = 65;
               s.hudAccelKmhS = 10;
               s.hudBrakeKmhS = 20;
           });
    // The smallest and largest int must end at the limits. Adding half a step before limiting
    // would overflow at 2147483647, so the order of those two operations matters in the rounding.
    QTest::newRow("extreme hud values")
        << QByteArray(R"({"hudTopKmh":-2147483648,"hudAccelKmhS":2147483647,"hudBrakeKmhS":-2147483648})")
        << ReceiverEdit([](ReceiverSettings &s) {
               s.hudTopKmh = 10;
               s.hudAccelKmhS = 100;
               s.hudBrakeKmhS = 10;
           });
    QTest::newRow("wrong types fall back")
        << QByteArray(R"({"initialized":1,"gpsEnabled":"no","hudTopKmh":"90","osdEnabled":null})")
        << none;
}

void TestFfbReceiver::receiver_read()
{
    QFETCH(QByteArray, json);
    QFETCH(ReceiverEdit, expected);
    ReceiverSettings want;
    expected(want);
    const ReceiverSettings got = ReceiverSettings::fromJson(parse(json));
    QVERIFY2(got == want, compact(got.toJson()).constData());
}

// Writer and reader treat the forced fields differently. The writer stores imuTelem and
// motionQuick as they are in memory and leaves motionCompact out; the reader then returns true,
// false and true for the three, whatever was written.
void TestFfbReceiver::receiver_forcedFieldsWrittenAsInMemory()
{
    ReceiverSettings s;
    s.imuTelem = false;
    s.motionQuick = true;
    s.motionCompact = false;
    const QJsonObject o = s.toJson();
    // The default passed to toBool is the opposite of the expected value, so a missing key fails
    // here. The next check gets the same effect from toBool's own default of false.
    QCOMPARE(o.value("imuTelem").toBool(true), false);
    QCOMPARE(o.value("motionQuick").toBool(), true);
    QVERIFY(!o.contains("motionCompact"));
    // Pins the number of keys, so adding or dropping a written field requires a change here.
    QCOMPARE(o.size(), 13);
    const ReceiverSettings back = ReceiverSettings::fromJson(o);
    QCOMPARE(back.imuTelem, true);
    QCOMPARE(back.motionQuick, false);
    QCOMPARE(back.motionCompact, true);
}

// Top speed and acceleration move in steps of 5, braking in steps of 10. The ranges are 10 to 150,
// 5 to 100 and 10 to 200.
void TestFfbReceiver::hudRounding_data()
{
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("accel");
    QTest::addColumn<int>("brake");
    QTest::addColumn<int>("topOut");
    QTest::addColumn<int>("accelOut");
    QTest::addColumn<int>("brakeOut");
    QTest::newRow("down") << 62 << 7 << 14 << 60 << 5 << 10;
    // Together with the row above this marks the turning points: 62 goes down to 60 but 63 up to
    // 65, 7 down to 5 but 8 up to 10, and 14 down to 10 but 15 up to 20.
    QTest::newRow("up") << 63 << 8 << 15 << 65 << 10 << 20;
    // The nearest step to 7 is 5, which is below the lowest top speed, so the result must still be
    // raised to 10.
    QTest::newRow("below range") << 7 << 0 << 0 << 10 << 5 << 10;
    QTest::newRow("above range") << 500 << 101 << 300 << 150 << 100 << 200;
    QTest::newRow("on grid") << 150 << 100 << 200 << 150 << 100 << 200;
    QTest::newRow("negative") << -50 << -50 << -50 << 10 << 5 << 10;
}

// normalizeHud changes the object in place. QTEST compares each field with the value of the named
// column in the current row.
void TestFfbReceiver::hudRounding()
{
    QFETCH(int, top);
    QFETCH(int, accel);
    QFETCH(int, brake);
    ReceiverSettings s;
    s.hudTopKmh = top;
    s.hudAccelKmhS = accel;
    s.hudBrakeKmhS = brake;
    s.normalizeHud();
    QTEST(s.hudTopKmh, "topOut");
    QTEST(s.hudAccelKmhS, "accelOut");
    QTEST(s.hudBrakeKmhS, "brakeOut");
}

void TestFfbReceiver::caps_roundTrip_data()
{
    QTest::addColumn<CapsEdit>("edit");
    QTest::newRow("default") << CapsEdit([](ReceiverCaps &) {});
    QTest::newRow("every field") << CapsEdit([](ReceiverCaps &c) {
        c.imu = true;
        c.gps = true;
        c.firmware = QStringLiteral("4.1.2");
        c.osdOnBoard = 1;
        c.hudTopOnBoard = 80;
        c.hudAccelOnBoard = 20;
        c.hudBrakeOnBoard = 40;
    });
    // Zero must stay distinct from a value that was not reported. If the writer skipped zeros,
    // these fields would come back as their defaults, which are not zero.
    QTest::newRow("zero values are reports") << CapsEdit([](ReceiverCaps &c) {
        c.osdOnBoard = 0;
        c.hudTopOnBoard = 0;
    });
}

void TestFfbReceiver::caps_roundTrip()
{
    QFETCH(CapsEdit, edit);
    ReceiverCaps c;
    edit(c);
    const ReceiverCaps back = ReceiverCaps::fromJson(throughText(c.toJson()));
    QVERIFY2(back == c, compact(back.toJson()).constData());
}

// imu and gps are written even when false, while the on-board numbers are written from zero
// upwards. A negative number such as -5 counts as not reported and leaves no key.
void TestFfbReceiver::caps_writesOnlyReported()
{
    // The parentheses around the braced list keep the preprocessor from splitting the macro
    // argument at its commas.
    QCOMPARE(ReceiverCaps().toJson(), (QJsonObject{{"imu", false}, {"gps", false}}));
    ReceiverCaps c;
    c.osdOnBoard = 0;
    c.hudBrakeOnBoard = -5;
    // QJsonObject returns its keys sorted, so the expected list is alphabetical and does not
    // follow the order of assignment.
    QCOMPARE(c.toJson().keys(), (QStringList{"gps", "imu", "osdOnBoard"}));
    QCOMPARE(ReceiverCaps::fromJson(parse(R"({"osdOnBoard":"1","imu":"true"})")), ReceiverCaps());
}

// Either sensor flag is enough by itself, even with firmware "3.0" or an empty string. Without a
// flag the firmware text decides.
void TestFfbReceiver::caps_isV4OrNewer_data()
{
    QTest::addColumn<bool>("imu");
    QTest::addColumn<bool>("gps");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<bool>("v4");
    QTest::newRow("4.0.1") << false << false << "4.0.1" << true;
    QTest::newRow("3.9") << false << false << "3.9" << false;
    // The text must begin with the number; a leading letter is not skipped, so "v4.0" does not
    // count.
    QTest::newRow("letter first") << false << false << "v4.0" << false;
    QTest::newRow("empty") << false << false << "" << false;
    // The leading number is compared as a whole: 10 passes, although its first digit is below 4.
    QTest::newRow("no dot") << false << false << "10" << true;
    QTest::newRow("imu reported") << true << false << "3.0" << true;
    QTest::newRow("gps reported") << false << true << "" << true;
}

void TestFfbReceiver::caps_isV4OrNewer()
{
    QFETCH(bool, imu);
    QFETCH(bool, gps);
    QFETCH(QString, firmware);
    ReceiverCaps c;
    c.imu = imu;
    c.gps = gps;
    c.firmware = firmware;
    QTEST(c.isV4OrNewer(), "v4");
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it; without it the meta-object code would be missing at link time.
CADREL_TEST_GUILESS_MAIN(TestFfbReceiver)
#include "tst_ffbreceiver.moc"
