/*
 * Checks how per-axis settings and the section that holds them survive being written to JSON and
 * read back. Each data row carries a small edit function which the test runs on a default-built
 * object, so a row states just what differs from the defaults. Round-trip tests push the written
 * object through text and compare the result with the original. Read tests feed hand-written JSON
 * and compare with an expected object built the same way. The two "writes" tests inspect the
 * produced object directly, because a round trip alone can't show a key that is missing while its
 * field holds the default.
 */
#include "profiles/axisconfig.h"
#include "profiles/axissettings.h"

#include "jsontext.h"
#include "testmain.h"

#include <QTest>

#include <functional>

using rigvane::AxisConfig;
using rigvane::AxisSettings;
using jsontext::compact;
using jsontext::parse;
using jsontext::throughText;

// Rows wrap their lambdas in this type explicitly, because Qt Test stores a column value under its
// exact type and QFETCH asks for the same one. A bare lambda has a type of its own and would not
// match the column.
typedef std::function<void(AxisConfig &)> ConfigEdit;
typedef std::function<void(AxisSettings &)> SettingsEdit;

// The per-axis settings and the "axisSettings" section through their real writer and reader.
class TestAxisSettings : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs a slot with this name before each test function and again before each data row,
    // so the warning check is set up afresh for every row.
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    // Qt Test pairs a slot with its "_data" twin by name, so renaming one without the other leaves
    // the test without its rows.
    void axisConfig_roundTrip_data();
    void axisConfig_roundTrip();
    void axisConfig_read_data();
    void axisConfig_read();
    void axisConfig_writesEveryKeyAndExactFloats();

    void settings_roundTrip_data();
    void settings_roundTrip();
    void settings_read_data();
    void settings_read();
    void settings_writesEveryKey();
};

void TestAxisSettings::axisConfig_roundTrip_data()
{
    QTest::addColumn<ConfigEdit>("edit");
    QTest::newRow("default") << ConfigEdit([](AxisConfig &) {});
    // The values are chosen away from the defaults. A field left at its default would compare
    // equal after reading even if its key had been lost on the way. The non-ASCII name also covers
    // text encoding.
    QTest::newRow("every field") << ConfigEdit([](AxisConfig &c) {
        c.name = QStringLiteral("Roll ünicode");
        c.inverted = true;
        c.deadzone = 0.15f;
        c.minOutput = 0.1f;
        c.maxOutput = 0.95f;
        c.curve = 2;
        c.curveExponent = 3.3f;
        c.expo = 0.35f;
        c.inputMin = -0.87f;
        c.inputMax = 0.91f;
        c.inputCenter = 0.013f;
        c.useCalibration = true;
    });
    // This level does no range checking: a curve number of -7 or a deadzone above 1 comes back
    // exactly as it was stored. Coping with such values is left to the shaping code.
    QTest::newRow("odd values kept") << ConfigEdit([](AxisConfig &c) {
        c.curve = -7;
        c.deadzone = 1.7f;
        c.curveExponent = 1e-7f;
        c.minOutput = -3.0f;
    });
}

void TestAxisSettings::axisConfig_roundTrip()
{
    QFETCH(ConfigEdit, edit);
    AxisConfig c;
    edit(c);
    // This reader is static and builds a new object, so there are no earlier values it could keep.
    // Anything it can't read therefore ends up at the default.
    const AxisConfig back = AxisConfig::fromJson(throughText(c.toJson()));
    QVERIFY2(back == c, compact(back.toJson()).constData());
}

void TestAxisSettings::axisConfig_read_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<ConfigEdit>("expected");

    QTest::newRow("empty object gives defaults") << QByteArray("{}") << ConfigEdit([](AxisConfig &) {});
    // All twelve keys are present, each with a wrong type. No conversion is tried: the string
    // "0.2" is not parsed as a number and 1 is not taken as true.
    QTest::newRow("wrong types fall back")
        << QByteArray(R"({"name":5,"inverted":1,"deadzone":"0.2","minOutput":true,"maxOutput":null,
                         "curve":"1","curveExponent":[3],"expo":{},"inputMin":"x","inputMax":false,
                         "inputCenter":"0.1","useCalibration":"true"})")
        << ConfigEdit([](AxisConfig &) {});
    // A fraction is neither rounded nor cut to 1; the whole value is dropped for the default. The
    // later row with 2.0 is accepted, since JSON makes no difference between 2 and 2.0.
    QTest::newRow("curve not a whole number") << QByteArray(R"({"curve":1.5})")
                                              << ConfigEdit([](AxisConfig &) {});
    // 4294967296 is 2 to the power 32, just too wide for a 32-bit int. It has to give the default
    // rather than a wrapped number.
    QTest::newRow("curve out of int range") << QByteArray(R"({"curve":4294967296})")
                                            << ConfigEdit([](AxisConfig &) {});
    QTest::newRow("curve as whole double") << QByteArray(R"({"curve":2.0})")
                                           << ConfigEdit([](AxisConfig &c) { c.curve = 2; });
    // JSON numbers arrive as doubles. Narrowing the double 0.1 must land on the same float as the
    // literal 0.1f, or the comparison fails.
    QTest::newRow("numbers narrowed to float")
        << QByteArray(R"({"deadzone":0.1,"expo":0.35,"inputCenter":-0.02})")
        << ConfigEdit([](AxisConfig &c) {
               c.deadzone = 0.1f;
               c.expo = 0.35f;
               c.inputCenter = -0.02f;
           });
    // 1e300 is a valid double but far beyond the float maximum of about 3.4e38. The reader lets
    // the infinity through, so code that uses the limits must be ready for it.
    QTest::newRow("huge number narrows to infinity") << QByteArray(R"({"inputMax":1e300})")
                                                     << ConfigEdit([](AxisConfig &c) {
                                                            c.inputMax = qInf();
                                                        });
}

void TestAxisSettings::axisConfig_read()
{
    QFETCH(QByteArray, json);
    QFETCH(ConfigEdit, expected);
    AxisConfig want;
    expected(want);
    const AxisConfig got = AxisConfig::fromJson(parse(json));
    QVERIFY2(got == want, compact(got.toJson()).constData());
}

void TestAxisSettings::axisConfig_writesEveryKeyAndExactFloats()
{
    AxisConfig c;
    c.deadzone = 0.35f;
    const QJsonObject o = c.toJson();
    // QJsonObject returns its keys sorted, which is why the list is alphabetical and not in field
    // order. A new field must be added here at its sorted place.
    QCOMPARE(o.keys(),
             (QStringList{"curve", "curveExponent", "deadzone", "expo", "inputCenter", "inputMax",
                          "inputMin", "inverted", "maxOutput", "minOutput", "name",
                          "useCalibration"}));
    // 0.35f widened to double prints as 0.3499999940395355, so this proves that the float is
    // written unrounded. The space after the colon comes from the indented output that toJson()
    // uses by default.
    QVERIFY(QJsonDocument(o).toJson().contains("\"deadzone\": 0.3499999940395355"));
    // These two fields were not touched, so finding -1 and 2 shows that defaults are written out
    // too and not skipped.
    QCOMPARE(o.value("inputMin").toDouble(), -1.0);
    QCOMPARE(o.value("curveExponent").toDouble(), 2.0);
}

void TestAxisSettings::settings_roundTrip_data()
{
    QTest::addColumn<SettingsEdit>("edit");
    QTest::newRow("default") << SettingsEdit([](AxisSettings &) {});
    // When a field is added to the settings, give it a non-default value here as well, otherwise
    // losing it would go unnoticed. The seven gear values all differ, so swapped entries show up.
    QTest::newRow("every field") << SettingsEdit([](AxisSettings &s) {
        s.axes[AxisSettings::Steering].deadzone = 0.05f;
        s.axes[AxisSettings::Steering].expo = 0.4f;
        s.axes[AxisSettings::Throttle].curve = 1;
        s.axes[AxisSettings::Throttle].useCalibration = true;
        s.axes[AxisSettings::Brake].inverted = true;
        s.axes[AxisSettings::Clutch].maxOutput = 0.5f;
        s.escMode = 2;
        s.escPresetId = QStringLiteral("2b8f6c9e-1c55-4a3e-9a43-0f1d7a9d1e11");
        s.escNeutral = 1000;
        s.escFullForward = 1700;
        s.escFullReverse = 300;
        s.steeringLeft = 200;
        s.steeringCenter = 1000;
        s.steeringRight = 1800;
        s.wheelRotationDeg = 1080;
        s.steeringAngleDeg = 540;
        s.smoothDeceleration = true;
        s.decelRate = 55;
        s.pitLimiterEnabled = true;
        s.pitLimiterValue = 1100;
        s.gearThrottleLimitEnabled = true;
        s.gearThrottleLimitPercent = {{10, 20, 30, 40, 50, 60, 70}};
        s.reverseEnabled = true;
        s.reverseButtonIndex = 146;
        s.reverseMaxPercent = 40;
        s.softStartEnabled = false;
        s.softStartDurationSec = 12;
        s.softStartFloorPercent = 25;
        s.stuckThrottleDetectionEnabled = false;
        s.throttleSpikeRejectionEnabled = false;
    });
    // 90 and 2520 are the limits the reader clamps to, and both must pass unchanged. The pair also
    // shows that the angle is not held to the rotation: 2520 survives beside 90.
    QTest::newRow("rotation at both ends") << SettingsEdit([](AxisSettings &s) {
        s.wheelRotationDeg = 90;
        s.steeringAngleDeg = 2520;
    });
}

void TestAxisSettings::settings_roundTrip()
{
    QFETCH(SettingsEdit, edit);
    AxisSettings s;
    edit(s);
    AxisSettings back;
    // Reading is a member call that updates an existing object, unlike the static reader for a
    // single axis. What a missing key does therefore depends on the field, which the read rows
    // below spell out.
    back.fromJson(throughText(s.toJson()));
    QVERIFY2(back == s, compact(back.toJson()).constData());
}

void TestAxisSettings::settings_read_data()
{
    // Holds the state before reading. It is needed to tell "keeps the current value" from "goes
    // back to the default", which look alike when the object starts out with defaults.
    QTest::addColumn<SettingsEdit>("start");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<SettingsEdit>("expected");

    const SettingsEdit none = [](AxisSettings &) {};
    QTest::newRow("empty object keeps defaults") << none << QByteArray("{}") << none;
    // Mode 1 is the one value shown to be remapped. Modes 2 and 5 in the next rows stay, so there
    // is no general upper limit at 5.
    QTest::newRow("esc mode 1 reads as 0") << none << QByteArray(R"({"escMode":1})") << none;
    QTest::newRow("esc mode 2 stays") << none << QByteArray(R"({"escMode":2})")
                                      << SettingsEdit([](AxisSettings &s) { s.escMode = 2; });
    QTest::newRow("esc mode 5 stays") << none << QByteArray(R"({"escMode":5})")
                                      << SettingsEdit([](AxisSettings &s) { s.escMode = 5; });
    QTest::newRow("rotation 45 raised to 90")
        << none << QByteArray(R"({"wheelRotationDeg":45})")
        << SettingsEdit([](AxisSettings &s) { s.wheelRotationDeg = 90; });
    QTest::newRow("rotation 3600 lowered to 2520")
        << none << QByteArray(R"({"wheelRotationDeg":3600})")
        << SettingsEdit([](AxisSettings &s) { s.wheelRotationDeg = 2520; });
    QTest::newRow("rotation 1080 kept") << none << QByteArray(R"({"wheelRotationDeg":1080})")
                                        << SettingsEdit([](AxisSettings &s) { s.wheelRotationDeg = 1080; });
    // Starting from 360 proves that a missing key resets the rotation instead of keeping it. The
    // gear array and the axis slots below behave the other way round.
    QTest::newRow("rotation missing gives 900")
        << SettingsEdit([](AxisSettings &s) { s.wheelRotationDeg = 360; }) << QByteArray("{}")
        << none;
    QTest::newRow("rotation of wrong type gives 900, clamped")
        << none << QByteArray(R"({"wheelRotationDeg":"1080"})") << none;
    // The expected state is the plain default, so the default angle is 0 as well.
    QTest::newRow("negative steering angle reads 0")
        << none << QByteArray(R"({"steeringAngleDeg":-30})") << none;
    QTest::newRow("steering angle above rotation kept")
        << none << QByteArray(R"({"steeringAngleDeg":540,"wheelRotationDeg":360})")
        << SettingsEdit([](AxisSettings &s) {
               s.steeringAngleDeg = 540;
               s.wheelRotationDeg = 360;
           });
    QTest::newRow("short gear array changes the first gears")
        << none << QByteArray(R"({"gearThrottleLimitPercent":[50,60]})")
        << SettingsEdit([](AxisSettings &s) { s.gearThrottleLimitPercent = {{50, 60, 100, 100, 100, 100, 100}}; });
    // Entries are replaced by position: 50 and 60 overwrite gears one and two, and 3 to 7 stay
    // from the earlier state. The array is not cleared first.
    QTest::newRow("short gear array keeps current later gears")
        << SettingsEdit([](AxisSettings &s) { s.gearThrottleLimitPercent = {{1, 2, 3, 4, 5, 6, 7}}; })
        << QByteArray(R"({"gearThrottleLimitPercent":[50,60]})")
        << SettingsEdit([](AxisSettings &s) { s.gearThrottleLimitPercent = {{50, 60, 3, 4, 5, 6, 7}}; });
    QTest::newRow("missing gear array keeps current gears")
        << SettingsEdit([](AxisSettings &s) { s.gearThrottleLimitPercent = {{1, 2, 3, 4, 5, 6, 7}}; })
        << QByteArray("{}")
        << SettingsEdit([](AxisSettings &s) { s.gearThrottleLimitPercent = {{1, 2, 3, 4, 5, 6, 7}}; });
    QTest::newRow("nine gears use the first seven")
        << none << QByteArray(R"({"gearThrottleLimitPercent":[1,2,3,4,5,6,7,8,9]})")
        << SettingsEdit([](AxisSettings &s) { s.gearThrottleLimitPercent = {{1, 2, 3, 4, 5, 6, 7}}; });
    // A bad entry does not count as missing. 2.5 and "x" overwrite gears one and two with 100, 30
    // is taken, and gears four to seven, which have no entry, keep their values.
    QTest::newRow("gear that is no whole number reads 100")
        << SettingsEdit([](AxisSettings &s) { s.gearThrottleLimitPercent = {{1, 2, 3, 4, 5, 6, 7}}; })
        << QByteArray(R"({"gearThrottleLimitPercent":[2.5,"x",30]})")
        << SettingsEdit([](AxisSettings &s) { s.gearThrottleLimitPercent = {{100, 100, 30, 4, 5, 6, 7}}; });
    // The slot is chosen by the outer key. The inner "name" has no effect, so the expected state
    // differs from the defaults in the deadzone alone.
    QTest::newRow("axis name inside object never moves the slot")
        << none << QByteArray(R"({"Steering":{"name":"Wheel","deadzone":0.25}})")
        << SettingsEdit([](AxisSettings &s) { s.axes[AxisSettings::Steering].deadzone = 0.25f; });
    QTest::newRow("missing axis key keeps the slot")
        << SettingsEdit([](AxisSettings &s) { s.axes[AxisSettings::Clutch].deadzone = 0.3f; })
        << QByteArray(R"({"Throttle":{"inverted":true}})")
        << SettingsEdit([](AxisSettings &s) {
               s.axes[AxisSettings::Clutch].deadzone = 0.3f;
               s.axes[AxisSettings::Throttle].inverted = true;
           });
    // A present key with an unusable value is treated like an empty object, so the 0.3 deadzone is
    // lost. With the key absent, as in the row above, it would have stayed.
    QTest::newRow("axis that is no object resets the slot")
        << SettingsEdit([](AxisSettings &s) { s.axes[AxisSettings::Clutch].deadzone = 0.3f; })
        << QByteArray(R"({"Clutch":7})") << none;
    QTest::newRow("axis keys are case-sensitive")
        << none << QByteArray(R"({"steering":{"deadzone":0.5}})") << none;
    // The object starts with changed values so that a reader which simply kept them would fail.
    // Each of these fields must return to its default when its key is absent.
    QTest::newRow("missing flags take their own fallbacks")
        << SettingsEdit([](AxisSettings &s) {
               s.softStartEnabled = false;
               s.smoothDeceleration = true;
               s.stuckThrottleDetectionEnabled = false;
               s.throttleSpikeRejectionEnabled = false;
               s.escPresetId = QStringLiteral("old");
           })
        << QByteArray("{}") << none;
    QTest::newRow("wrong types fall back")
        << none
        << QByteArray(R"({"escNeutral":"1000","steeringLeft":true,"softStartEnabled":0,
                         "decelRate":20.5,"reverseButtonIndex":null,"escPresetId":12})")
        << none;
}

void TestAxisSettings::settings_read()
{
    QFETCH(SettingsEdit, start);
    QFETCH(QByteArray, json);
    QFETCH(SettingsEdit, expected);
    AxisSettings got;
    start(got);
    got.fromJson(parse(json));
    AxisSettings want;
    expected(want);
    QVERIFY2(got == want, compact(got.toJson()).constData());
}

void TestAxisSettings::settings_writesEveryKey()
{
    AxisSettings s;
    s.axes[AxisSettings::Brake].deadzone = 0.2f;
    const QJsonObject o = s.toJson();
    // The 28 keys are the four axes plus the 24 other settings that the "every field" row sets.
    // The loop below samples names; this count is what catches an added or dropped key.
    QCOMPARE(o.size(), 28);
    for (const char *key : {"Steering", "Throttle", "Brake", "Clutch", "escMode", "escPresetId",
                            "softStartFloorPercent", "throttleSpikeRejectionEnabled"})
        QVERIFY2(o.contains(QLatin1String(key)), key);
    QCOMPARE(o.value("Brake").toObject().value("name").toString(), QStringLiteral("Brake"));
    // double(0.2f) is about 0.20000000298. Comparing with the double 0.2 would fail, because the
    // gap is larger than the tolerance of QCOMPARE for doubles.
    QCOMPARE(o.value("Brake").toObject().value("deadzone").toDouble(), double(0.2f));
    QCOMPARE(o.value("gearThrottleLimitPercent").toArray(), (QJsonArray{100, 100, 100, 100, 100, 100, 100}));
}

CADREL_TEST_GUILESS_MAIN(TestAxisSettings)
#include "tst_axissettings.moc"
