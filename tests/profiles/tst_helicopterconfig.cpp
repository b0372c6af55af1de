/*
 * Checks the helicopter configuration's JSON form, from whole records down to the arm, dual-rate
 * and curve readers. Rows carry a function that edits a default record; one test writes and
 * rereads the edited record, another compares it with the result of parsing literal JSON. Much of
 * the read table separates a group that is absent, which leaves the record's defaults, from a
 * group that is present but incomplete, which can use other fallbacks. The last two tests look at
 * the written keys and at the nested readers on their own.
 */
#include "profiles/helicopterconfig.h"

#include "jsontext.h"
#include "testmain.h"

#include <QTest>

#include <functional>

using rigvane::HeliArmSettings;
using rigvane::HeliCurve;
using rigvane::HeliDualRates;
using rigvane::HelicopterConfig;
using jsontext::compact;
using jsontext::parse;

// Changes a default record, so a row spells out just the differences and everything else is
// compared against the defaults.
typedef std::function<void(HelicopterConfig &)> HeliEdit;

// The helicopter section through its real writer and reader.
class TestHelicopterConfig : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void roundTrip_data();
    void roundTrip();
    void read_data();
    void read();
    void defaultWritesEveryGroup();
    void armReader_fallbacks();
};

void TestHelicopterConfig::roundTrip_data()
{
    QTest::addColumn<HeliEdit>("edit");
    QTest::newRow("default") << HeliEdit([](HelicopterConfig &) {});
    QTest::newRow("every field") << HeliEdit([](HelicopterConfig &c) {
        c.joystickDevice.productName = QStringLiteral("Stick");
        c.joystickDevice.instanceGuid = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
        c.joystickXAxis = 1;
        // An axis of -1 has to survive as it is; the reader must not take it for a missing value.
        c.joystickYAxis = -1;
        c.throttleDevice.vendorId = 0x044F;
        c.throttleAxis = 6;
        c.pedalsDevice.uniqId = QStringLiteral("p");
        c.pedalsAxis = 2;
        c.pedalsAxis2 = 7;
        c.pedalsDifferential = true;
        c.calibration[HelicopterConfig::Pitch].deadzone = 0.05f;
        c.calibration[HelicopterConfig::Pitch].name = QStringLiteral("Cyclic pitch");
        c.calibration[HelicopterConfig::Collective].useCalibration = true;
        c.calibration[HelicopterConfig::Collective].inputMin = -0.9f;
        // The array order is roll, pitch, throttle, rudder, and each position is stored under its
        // own key. The reversed numbers would expose two swapped keys.
        c.channels = {{3, 2, 1, 0}};
        c.armAtIdle = false;
        c.softStart = true;
        c.softStartSec = 9;
        c.arm.enabled = true;
        c.arm.channel = 7;
        c.arm.onUs = 1900;
        c.arm.offUs = 1100;
        c.dualRates.enabled = false;
        c.dualRates.beginnerPct = 30;
        c.dualRates.sportPct = 70;
        c.dualRates.threeDPct = 90;
        c.dualRates.activeMode = 2;
        c.pitchCurve.enabled = true;
        c.pitchCurve.points = {{0.1f, 0.2f, 0.35f, 0.7f, 0.9f}};
        c.throttleCurve.enabled = true;
        // Points outside 0 to 1 come back unchanged because curve points are not limited when
        // read.
        c.throttleCurve.points = {{2.0f, -1.0f, 0.5f, 0.5f, 0.5f}};
        c.motorChannel = 15;
        c.invertPitch = true;
        c.invertRoll = true;
        c.invertYaw = true;
    });
}

// Writes the edited record, passes the JSON through text and reads it again. A field that the
// writer or reader forgets shows up as a mismatch in the rows that change it.
void TestHelicopterConfig::roundTrip()
{
    QFETCH(HeliEdit, edit);
    HelicopterConfig c;
    edit(c);
    const HelicopterConfig back = HelicopterConfig::fromJson(jsontext::throughText(c.toJson()));
    QVERIFY2(back == c, compact(back.toJson()).constData());
}

void TestHelicopterConfig::read_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<HeliEdit>("expected");
    const HeliEdit none = [](HelicopterConfig &) {};

    QTest::newRow("empty object is the default record") << QByteArray("{}") << none;
    // Once the joystick group exists, a missing yAxis reads as 1. This fallback belongs to the
    // group and applies even though xAxis is the only key given.
    QTest::newRow("joystick group without y axis")
        << QByteArray(R"({"inputs":{"joystick":{"xAxis":2}}})") << HeliEdit([](HelicopterConfig &c) {
               c.joystickXAxis = 2;
               c.joystickYAxis = 1;
           });
    // An empty group still counts as present, so the throttle axis takes the group's fallback of
    // 2.
    QTest::newRow("empty throttle group")
        << QByteArray(R"({"inputs":{"throttle":{}}})")
        << HeliEdit([](HelicopterConfig &c) { c.throttleAxis = 2; });
    QTest::newRow("pedals group")
        << QByteArray(R"({"inputs":{"pedals":{"device":{"productName":"P"},"axis2":4,"differential":true}}})")
        << HeliEdit([](HelicopterConfig &c) {
               c.pedalsDevice.productName = QStringLiteral("P");
               c.pedalsAxis2 = 4;
               c.pedalsDifferential = true;
           });
    // Unlike deadzone and the other keys, a missing name does not keep the default: the entry
    // exists, so its name becomes empty. Axes with no entry keep their names.
    QTest::newRow("calibration without name reads empty name")
        << QByteArray(R"({"calibration":{"pitch":{"deadzone":0.1}}})")
        << HeliEdit([](HelicopterConfig &c) {
               c.calibration[HelicopterConfig::Pitch].name = QString();
               c.calibration[HelicopterConfig::Pitch].deadzone = 0.1f;
           });
    QTest::newRow("calibration with name keeps it")
        << QByteArray(R"({"calibration":{"pitch":{"name":"Pitch"}}})") << none;
    // Points are replaced by position. Two values fill the first two places, and the last three
    // stay at the default 0.5, 0.75 and 1.0.
    QTest::newRow("short curve keeps later points")
        << QByteArray(R"({"fly":{"pitchCurve":{"enabled":true,"points":[0.1,0.2]}}})")
        << HeliEdit([](HelicopterConfig &c) {
               c.pitchCurve.enabled = true;
               c.pitchCurve.points = {{0.1f, 0.2f, 0.5f, 0.75f, 1.0f}};
           });
    // The curve holds five points, so the sixth value, 9, is ignored, while 2 and -1 are kept as
    // given.
    QTest::newRow("curve points not clamped")
        << QByteArray(R"({"fly":{"throttleCurve":{"points":[2,-1,0.5,0.5,0.5,9]}}})")
        << HeliEdit([](HelicopterConfig &c) { c.throttleCurve.points = {{2.0f, -1.0f, 0.5f, 0.5f, 0.5f}}; });
    // An unusable entry still takes up its place: "x" and null leave 0.0 and 0.25 alone, and 0.4
    // goes to the third point instead of moving forward.
    QTest::newRow("curve point of wrong type keeps default")
        << QByteArray(R"({"fly":{"pitchCurve":{"points":["x",null,0.4]}}})")
        << HeliEdit([](HelicopterConfig &c) { c.pitchCurve.points = {{0.0f, 0.25f, 0.4f, 0.75f, 1.0f}}; });
    QTest::newRow("empty fly group") << QByteArray(R"({"fly":{}})") << none;
    // Nested groups may be partial as well; arm and dualRates keep their defaults for the keys not
    // given here.
    QTest::newRow("fly values")
        << QByteArray(R"({"fly":{"armAtIdle":false,"softStartSec":5,"arm":{"enabled":true},
                                "dualRates":{"activeMode":1},"motorChannel":9}})")
        << HeliEdit([](HelicopterConfig &c) {
               c.armAtIdle = false;
               c.softStartSec = 5;
               c.arm.enabled = true;
               c.dualRates.activeMode = 1;
               c.motorChannel = 9;
           });
    // Only positions 0 and 3 change, for roll and rudder; pitch and throttle stay on 1 and 2.
    QTest::newRow("channels and attitude")
        << QByteArray(R"({"channels":{"roll":5,"rudder":-1},"attitude":{"invertYaw":true}})")
        << HeliEdit([](HelicopterConfig &c) {
               c.channels = {{5, 1, 2, -1}};
               c.invertYaw = true;
           });
    // A top-level group of the wrong type acts as if it were absent, so no group fallbacks apply.
    QTest::newRow("groups of wrong type")
        << QByteArray(R"({"inputs":[],"calibration":5,"channels":"x","fly":true,"attitude":null})")
        << none;
    // One level further down the key's presence decides. The 7 is treated as an empty joystick
    // group, so yAxis becomes 1, as it does for a group without that key.
    QTest::newRow("joystick group of wrong type is read as empty")
        << QByteArray(R"({"inputs":{"joystick":7}})")
        << HeliEdit([](HelicopterConfig &c) { c.joystickYAxis = 1; });
}

// Both records start from the same defaults, so a key that wrongly affects another field fails the
// comparison too.
void TestHelicopterConfig::read()
{
    QFETCH(QByteArray, json);
    QFETCH(HeliEdit, expected);
    HelicopterConfig want;
    expected(want);
    const HelicopterConfig got = HelicopterConfig::fromJson(parse(json));
    QVERIFY2(got == want, compact(got.toJson()).constData());
}

// Pins the layout written for an untouched record: all five groups are there, even though nothing
// was configured.
void TestHelicopterConfig::defaultWritesEveryGroup()
{
    const QJsonObject o = HelicopterConfig().toJson();
    QCOMPARE(o.keys(), (QStringList{"attitude", "calibration", "channels", "fly", "inputs"}));
    const QJsonObject inputs = o.value("inputs").toObject();
    QCOMPARE(inputs.value("joystick").toObject().value("device").toObject(), QJsonObject());
    QCOMPARE(inputs.value("throttle").toObject().value("device").toObject(), QJsonObject());
    QCOMPARE(inputs.value("pedals").toObject().value("device").toObject(), QJsonObject());
    // toObject returns an empty object for a missing key as well, so the comparisons above cannot
    // tell the two apart. This check proves that the device key is really written.
    QVERIFY(inputs.value("pedals").toObject().value("device").isObject());
    QCOMPARE(o.value("channels").toObject(),
             (QJsonObject{{"roll", 0}, {"pitch", 1}, {"throttle", 2}, {"rudder", 3}}));
    QCOMPARE(o.value("fly").toObject().value("motorChannel").toInt(), 5);
    QCOMPARE(o.value("calibration").toObject().value("throttle").toObject().value("name").toString(),
             QStringLiteral("Throttle"));
    QCOMPARE(o.value("fly").toObject().value("pitchCurve").toObject().value("points").toArray().size(), 5);
}

// Calls the nested readers without the surrounding record. A channel given as a string is not
// converted, dual rates fill in the keys not given, and points must be an array: an object with
// the key "0" leaves the default curve.
void TestHelicopterConfig::armReader_fallbacks()
{
    QCOMPARE(HeliArmSettings::fromJson(parse(R"({"channel":"6"})")), HeliArmSettings());
    const HeliDualRates r = HeliDualRates::fromJson(parse(R"({"sportPct":85})"));
    QCOMPARE(r.sportPct, 85);
    QCOMPARE(r.enabled, true);
    QCOMPARE(r.threeDPct, 100);
    QCOMPARE(HeliCurve::fromJson(parse(R"({"points":{"0":1}})")), HeliCurve());
}

// The moc include has to follow the class, since Q_OBJECT is used in a source file here.
CADREL_TEST_GUILESS_MAIN(TestHelicopterConfig)
#include "tst_helicopterconfig.moc"
