/*
 * Checks how LED strip settings are stored, read and edited. Table rows edit a default object,
 * which is then either sent through JSON and back or compared with the result of reading literal
 * JSON. The read rows show a lenient reader: unusable values become defaults, and odd but
 * well-formed lists are kept as they are. Separate tests cover the mode names, the configuration
 * state names, the fields left out of the file, and how a colour is set for one LED.
 */
#include "profiles/ledconfigstate.h"
#include "profiles/ledmode.h"
#include "profiles/ledsettings.h"
#include "profiles/rgbcolor.h"

#include "jsontext.h"
#include "testmain.h"

#include <QTest>

#include <functional>

using rigvane::LedColorEntry;
using rigvane::LedConfigState;
using rigvane::LedMode;
using rigvane::LedRangeZone;
using rigvane::LedSettings;
using rigvane::RgbColor;
using jsontext::compact;

// A row's change to the default settings; fields it does not touch must come back with their
// defaults.
typedef std::function<void(LedSettings &)> LedEdit;

namespace {

// Takes ints so that the rows can use plain literals. The casts keep the low 8 bits, so callers
// should pass 0 to 255 to get the colour they wrote.
RgbColor rgb(int r, int g, int b)
{
    RgbColor c;
    c.r = quint8(r);
    c.g = quint8(g);
    c.b = quint8(b);
    return c;
}

} // namespace

// The LED strip section through its real writer and reader.
class TestLedSettings : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void roundTrip_data();
    void roundTrip();
    void read_data();
    void read();
    void modeFromString_data();
    void modeFromString();
    void write_modeNamesAndNoRunTimeFields();
    void configStateNames();
    void setLedColor_replacesTheFirstEntryOrAppends();
};

void TestLedSettings::roundTrip_data()
{
    QTest::addColumn<LedEdit>("edit");
    QTest::newRow("default") << LedEdit([](LedSettings &) {});
    // Includes LED 3 twice and LED 999 on a strip of 300. Neither the writer nor the reader may
    // merge duplicates, drop indexes beyond the strip or change the order.
    QTest::newRow("per LED") << LedEdit([](LedSettings &s) {
        s.ledCount = 300;
        s.brightness = 0;
        s.activePercentage = 55;
        s.powerOn = false;
        s.powerButtonIndex = 130;
        s.mode = LedMode::PerLed;
        s.globalColor = rgb(1, 2, 3);
        s.selectedLedIndex = 7;
        s.ledColors = {LedColorEntry{3, rgb(255, 0, 0)}, LedColorEntry{3, rgb(0, 0, 255)},
                       LedColorEntry{999, rgb(10, 20, 30)}};
    });
    // The second zone runs from 80 to 20; its ends must not be swapped.
    QTest::newRow("range") << LedEdit([](LedSettings &s) {
        s.mode = LedMode::Range;
        s.selectedZoneIndex = 1;
        s.rangeZones = {LedRangeZone{0, 50, rgb(255, 255, 255)}, LedRangeZone{80, 20, rgb(0, 0, 0)}};
    });
}

void TestLedSettings::roundTrip()
{
    QFETCH(LedEdit, edit);
    LedSettings s;
    edit(s);
    const LedSettings back = LedSettings::fromJson(jsontext::throughText(s.toJson()));
    QVERIFY2(back == s, compact(back.toJson()).constData());
}

void TestLedSettings::read_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<LedEdit>("expected");

    QTest::newRow("missing section gives defaults") << QByteArray("{}") << LedEdit([](LedSettings &) {});
    // Mode names must match exactly, including case; other text gives the global mode.
    QTest::newRow("mode in capitals is global") << QByteArray(R"({"mode":"PER_LED"})")
                                                << LedEdit([](LedSettings &) {});
    // The number 1 is not accepted as a mode, although it is the numeric value of per_led. The
    // file format uses names.
    QTest::newRow("mode as number is global") << QByteArray(R"({"mode":1})")
                                              << LedEdit([](LedSettings &) {});
    QTest::newRow("range mode") << QByteArray(R"({"mode":"range"})")
                                << LedEdit([](LedSettings &s) { s.mode = LedMode::Range; });
    QTest::newRow("entry without colour is green")
        << QByteArray(R"({"ledColors":[{"index":3}]})")
        << LedEdit([](LedSettings &s) { s.ledColors = {LedColorEntry{3, rgb(0, 255, 0)}}; });
    // Missing channels are filled from the default green (0, 255, 0), so giving r as 255 alone
    // results in yellow (255, 255, 0).
    QTest::newRow("entry without index is LED 0")
        << QByteArray(R"({"ledColors":[{"color":{"r":255}}]})")
        << LedEdit([](LedSettings &s) { s.ledColors = {LedColorEntry{0, rgb(255, 255, 0)}}; });
    // An array element that is no object is not skipped. It becomes an entry with all defaults:
    // LED 0 in green.
    QTest::newRow("entry that is no object")
        << QByteArray(R"({"ledColors":[5]})")
        << LedEdit([](LedSettings &s) { s.ledColors = {LedColorEntry{0, rgb(0, 255, 0)}}; });
    QTest::newRow("empty zone is 0..100 green")
        << QByteArray(R"({"rangeZones":[{}]})")
        << LedEdit([](LedSettings &s) { s.rangeZones = {LedRangeZone{0, 100, rgb(0, 255, 0)}}; });
    // Channels are neither clamped nor rejected: 300 is 256 + 44 and leaves 44, and -1 becomes
    // 255. The missing b takes green's 0.
    QTest::newRow("colour keeps low 8 bits")
        << QByteArray(R"({"globalColor":{"r":300,"g":-1}})")
        << LedEdit([](LedSettings &s) { s.globalColor = rgb(44, 255, 0); });
    QTest::newRow("colour that is no object is green")
        << QByteArray(R"({"globalColor":"red"})") << LedEdit([](LedSettings &) {});
    QTest::newRow("duplicates and backward zones kept as read")
        << QByteArray(R"({"ledColors":[{"index":1},{"index":1}],"rangeZones":[{"startPercent":90,"endPercent":10}]})")
        << LedEdit([](LedSettings &s) {
               s.ledColors = {LedColorEntry{1, rgb(0, 255, 0)}, LedColorEntry{1, rgb(0, 255, 0)}};
               s.rangeZones = {LedRangeZone{90, 10, rgb(0, 255, 0)}};
           });
    // A brightness of 5.5 is no whole number and is dropped instead of rounded, and 0 does not
    // count as false for powerOn. Lists of the wrong type stay empty.
    QTest::newRow("wrong types fall back")
        << QByteArray(R"({"ledCount":"8","brightness":5.5,"powerOn":0,"powerButtonIndex":null,
                         "ledColors":{},"rangeZones":"x"})")
        << LedEdit([](LedSettings &) {});
}

void TestLedSettings::read()
{
    QFETCH(QByteArray, json);
    QFETCH(LedEdit, expected);
    LedSettings want;
    expected(want);
    const LedSettings got = LedSettings::fromJson(jsontext::parse(json));
    QVERIFY2(got == want, compact(got.toJson()).constData());
}

// The expected column also fixes the numeric values of the modes: 0, 1 and 2. Unknown text gives
// 0, and so does a known name with a trailing space, because the text is not trimmed.
void TestLedSettings::modeFromString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("mode");
    QTest::newRow("global") << "global" << 0;
    QTest::newRow("per_led") << "per_led" << 1;
    QTest::newRow("range") << "range" << 2;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("other case") << "Range" << 0;
    QTest::newRow("with space") << "range " << 0;
}

void TestLedSettings::modeFromString()
{
    QFETCH(QString, text);
    QFETCH(int, mode);
    QCOMPARE(int(rigvane::ledModeFromString(text)), mode);
}

// Writes settings that hold a mode outside the enum and an active configuration state. The mode is
// stored as "global", and the three configuration fields do not reach the file, so a reread object
// starts with them at 0, false and 0.
void TestLedSettings::write_modeNamesAndNoRunTimeFields()
{
    LedSettings s;
    // 7 matches no named mode, which makes the writer use its fallback name.
    s.mode = LedMode(7);
    s.configState = LedConfigState::SendingColor;
    s.configPending = true;
    s.configLedIndex = 5;
    const QJsonObject o = s.toJson();
    QCOMPARE(o.value("mode").toString(), QStringLiteral("global"));
    // The complete key list, in the sorted order that QJsonObject returns. A new field that gets
    // written must be added here.
    QCOMPARE(o.keys(), (QStringList{"activePercentage", "brightness", "globalColor", "ledColors",
                                    "ledCount", "mode", "powerButtonIndex", "powerOn",
                                    "rangeZones", "selectedLedIndex", "selectedZoneIndex"}));
    QCOMPARE(o.value("globalColor").toObject(), (QJsonObject{{"r", 0}, {"g", 255}, {"b", 0}}));

    const LedSettings back = LedSettings::fromJson(o);
    QCOMPARE(int(back.configState), 0);
    QCOMPARE(back.configPending, false);
    QCOMPARE(back.configLedIndex, 0);

    s.mode = LedMode::PerLed;
    QCOMPARE(s.toJson().value("mode").toString(), QStringLiteral("per_led"));
}

// The list position is used as the enum value, so the names must stay in enum order: 0 is "idle"
// and 9 is "complete". A state inserted in the middle would shift the later names and fail here.
void TestLedSettings::configStateNames()
{
    const QStringList names{"idle", "waiting", "sending_led_count", "sending_brightness",
                            "sending_mode", "sending_payload_count", "sending_color",
                            "sending_range_start", "sending_range_end", "complete"};
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(rigvane::ledConfigStateName(LedConfigState(i)), names[i]);
}

void TestLedSettings::setLedColor_replacesTheFirstEntryOrAppends()
{
    LedSettings s;
    s.ledCount = 4;
    // The third call finds LED 2 again and recolours its entry in place, so the order stays 2, 0
    // and no second entry appears.
    s.setLedColor(2, rgb(255, 0, 0));
    s.setLedColor(0, rgb(0, 0, 255));
    s.setLedColor(2, rgb(36, 73, 170));
    // An index beyond the strip is kept as given, appended after the others, unsorted.
    s.setLedColor(9, rgb(1, 2, 3));
    const QList<LedColorEntry> expected{{2, rgb(36, 73, 170)}, {0, rgb(0, 0, 255)},
                                        {9, rgb(1, 2, 3)}};
    QCOMPARE(s.ledColors, expected);

    // With duplicates already stored (a hand-edited file), only the first one changes.
    s.ledColors.append({0, rgb(9, 9, 9)});
    s.setLedColor(0, rgb(255, 255, 255));
    // The list now holds LEDs 2, 0, 9 and 0. Position 1 is the first entry for LED 0 and takes the
    // new colour; position 3 keeps its old one.
    QCOMPARE(s.ledColors.at(1).color, rgb(255, 255, 255));
    QCOMPARE(s.ledColors.at(3).color, rgb(9, 9, 9));
    QCOMPARE(s.ledColors.size(), 4);
}

// The include after this line brings in the moc output for the class above, which its Q_OBJECT
// macro requires.
CADREL_TEST_GUILESS_MAIN(TestLedSettings)
#include "tst_ledsettings.moc"
