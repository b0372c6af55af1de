/*
 * Checks how a Profile becomes a JSON object and is read back: which keys a default one writes,
 * what missing or mistyped values fall back to, and which entries are renamed, dropped or kept.
 * Most tests hand an object to Profile::fromJson, compare fields, and often call toJson on the
 * result so that both directions are covered. Profile().toJson() stands for "everything at its
 * default" in these comparisons. The tests share no data; init() only sets up the warning check
 * before each of them.
 */
#include "profiles/profile.h"

#include "jsontext.h"
#include "testmain.h"

#include <QTest>

using rigvane::Profile;
using rigvane::TelemetrySensor;
using jsontext::parse;
using jsontext::throughText;

// The profile document: every section under its key, through the real writer and reader.
class TestProfile : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and again for each data row, so the check is in
    // place for every case.
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void defaultProfile_writesTheBaseDocument();
    void emptyObject_readsDefaults();
    void everySection_roundTrips();
    void dashboardIds_renamed();
    void sensors_withoutIdDropped();
    void helicopterSection_followsVehicleType_data();
    void helicopterSection_followsVehicleType();
    void dates_data();
    void dates();
    void sectionsOfWrongType_readAsEmpty();
    void create_givesFreshIdAndStamps();
};

void TestProfile::defaultProfile_writesTheBaseDocument()
{
    // keys() comes back sorted, so the list is alphabetical and has to match exactly: a key added
    // to toJson() must be added here too. helicopterConfig is absent because the default type is
    // rc_car.
    const QJsonObject o = Profile().toJson();
    QCOMPARE(o.keys(), (QStringList{"autoStartEnabled", "axisSettings", "buttonMappings",
                                    "createdAt", "deviceConnections", "id", "ledSettings",
                                    "modifiedAt", "name", "receiverCaps", "receiverSettings",
                                    "telemetryDashboard", "telemetryDiscover", "telemetrySensors",
                                    "vehicleType", "version", "wheelFfb"}));
    QCOMPARE(o.value("version").toInt(), 2);
    QCOMPARE(o.value("vehicleType").toString(), QStringLiteral("rc_car"));
    // toString() also gives an empty string for a missing key or a non-string, so the type is
    // checked first. Together the two lines show that an unset date is written as "" and not as
    // null.
    QVERIFY(o.value("createdAt").isString());
    QCOMPARE(o.value("createdAt").toString(), QString());
    QCOMPARE(o.value("modifiedAt").toString(), QString());
    QCOMPARE(o.value("buttonMappings").toArray(), QJsonArray());
    // Checked before toObject(), which would turn a missing or mistyped value into an empty object
    // as well.
    QVERIFY(o.value("deviceConnections").isObject());
    QCOMPARE(o.value("deviceConnections").toObject(), QJsonObject());
    QCOMPARE(o.value("telemetryDiscover").toBool(), true);
}

void TestProfile::emptyObject_readsDefaults()
{
    const Profile p = Profile::fromJson(QJsonObject());
    QVERIFY(p.id.isEmpty());
    QVERIFY(p.name.isEmpty());
    QCOMPARE(p.vehicleType, QStringLiteral("rc_car"));
    QVERIFY(!p.createdAt.isValid());
    QCOMPARE(p.autoStartEnabled, false);
    QCOMPARE(p.telemetryDiscover, true);
    // Compares the whole document, which covers the sections not looked at one by one above.
    QCOMPARE(p.toJson(), Profile().toJson());
}

void TestProfile::everySection_roundTrips()
{
    // A section left at its defaults could get lost on the way and still compare equal, so values
    // are set throughout. The type has to be rc_helicopter, or helicopterConfig would not be
    // written at all.
    Profile p;
    p.id = QStringLiteral("5b0c4f0e-8f52-4d7e-9a51-3f2a1c0b9e77");
    p.name = QStringLiteral("Trophy truck");
    p.vehicleType = QStringLiteral("rc_helicopter");
    p.createdAt = QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30));
    p.modifiedAt = QDateTime(QDate(2024, 6, 2), QTime(8, 0, 1));
    p.axisSettings.axes[rigvane::AxisSettings::Throttle].deadzone = 0.35f;
    p.axisSettings.escMode = 2;
    p.helicopterConfig.motorChannel = 9;
    p.helicopterConfig.pitchCurve.points[2] = 0.6f;
    rigvane::ButtonMapping horn;
    horn.name = QStringLiteral("Horn");
    horn.buttonIndex = 3;
    // The default-constructed second mapping shows that an entry with nothing set keeps its place
    // in the list.
    p.buttonMappings.mappings = {horn, rigvane::ButtonMapping()};
    p.deviceConnections.portName = QStringLiteral("COM5");
    p.deviceConnections.wheelBase.productName = QStringLiteral("Wheel");
    p.ledSettings.ledCount = 42;
    p.autoStartEnabled = true;
    // The empty id and the repeated GLon must both survive: the list is neither filtered nor freed
    // of duplicates.
    p.telemetryDashboard = {QStringLiteral("GLon"), QString(), QStringLiteral("GLon")};
    // The second sensor has an empty name, which the writer leaves out, so the reader has to
    // restore it as empty.
    p.telemetrySensors = {TelemetrySensor{QStringLiteral("RQly"), QStringLiteral("Link"), QStringLiteral("Quality")},
                          TelemetrySensor{QStringLiteral("GSpd"), QStringLiteral("Speed"), QString()}};
    p.telemetryDiscover = false;
    p.receiverSettings.osdEnabled = true;
    p.receiverCaps.firmware = QStringLiteral("4.0.1");
    p.wheelFfb.strength = 0.9f;

    const Profile back = Profile::fromJson(throughText(p.toJson()));
    // Equal documents alone would not reveal a field that toJson() leaves out, so the fields are
    // compared as well.
    QCOMPARE(back.toJson(), p.toJson());
    QCOMPARE(back.id, p.id);
    QCOMPARE(back.createdAt, p.createdAt);
    QVERIFY(back.axisSettings == p.axisSettings);
    QVERIFY(back.helicopterConfig == p.helicopterConfig);
    QCOMPARE(back.buttonMappings.mappings, p.buttonMappings.mappings);
    QVERIFY(back.deviceConnections == p.deviceConnections);
    QVERIFY(back.ledSettings == p.ledSettings);
    QCOMPARE(back.telemetryDashboard, p.telemetryDashboard);
    QCOMPARE(back.telemetrySensors, p.telemetrySensors);
    QCOMPARE(back.telemetryDiscover, false);
    QVERIFY(back.receiverSettings == p.receiverSettings);
    QVERIFY(back.receiverCaps == p.receiverCaps);
    QVERIFY(back.wheelFfb == p.wheelFfb);
}

void TestProfile::dashboardIds_renamed()
{
    // LonG, LatG and VrtG become GLon, GLat and GVrt. The match is case-sensitive, so "long"
    // stays. The number 7 turns into an empty id instead of vanishing: seven entries in, seven
    // out, each at its old position.
    const Profile p = Profile::fromJson(
        parse(R"({"telemetryDashboard":["LonG","RQly","LatG","VrtG","long",7,"LonG"]})"));
    QCOMPARE(p.telemetryDashboard,
             (QStringList{"GLon", "RQly", "GLat", "GVrt", "long", "", "GLon"}));
}

void TestProfile::sensors_withoutIdDropped()
{
    // Two of the five entries survive. The one without an id, the bare number 5 and the one with
    // an empty id are dropped, unlike in the dashboard list, where a bad entry keeps its place.
    const Profile p = Profile::fromJson(
        parse(R"({"telemetrySensors":[{"label":"x"},{"id":"RQly"},5,{"id":"","name":"n"},{"id":"GSpd","label":"Speed","name":"Mine"}]})"));
    QCOMPARE(p.telemetrySensors.size(), 2);
    QCOMPARE(p.telemetrySensors[0], (TelemetrySensor{"RQly", "", ""}));
    QCOMPARE(p.telemetrySensors[1], (TelemetrySensor{"GSpd", "Speed", "Mine"}));
    const QJsonArray written = p.toJson().value("telemetrySensors").toArray();
    // An empty label is still written, while an empty name is left out of the object.
    QCOMPARE(written.at(0).toObject(), (QJsonObject{{"id", "RQly"}, {"label", ""}}));
    QCOMPARE(written.at(1).toObject().value("name").toString(), QStringLiteral("Mine"));
}

void TestProfile::helicopterSection_followsVehicleType_data()
{
    // Reading takes the section whatever the type is; writing needs exactly "rc_helicopter". A
    // motorChannel of 5 is the default, seen in the rows that hold no section.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("vehicleType");
    QTest::addColumn<int>("motorChannel");
    QTest::addColumn<bool>("written");
    QTest::newRow("helicopter without section") << QByteArray(R"({"vehicleType":"rc_helicopter"})")
                                                << "rc_helicopter" << 5 << true;
    QTest::newRow("car holding a section reads it, writes none")
        << QByteArray(R"({"vehicleType":"rc_car","helicopterConfig":{"fly":{"motorChannel":8}}})")
        << "rc_car" << 8 << false;
    QTest::newRow("unknown vehicle type kept")
        << QByteArray(R"({"vehicleType":"rc_boat","helicopterConfig":{"fly":{"motorChannel":7}}})")
        << "rc_boat" << 7 << false;
    QTest::newRow("type compared case-sensitively")
        << QByteArray(R"({"vehicleType":"RC_HELICOPTER"})") << "RC_HELICOPTER" << 5 << false;
    QTest::newRow("type of wrong type is a car") << QByteArray(R"({"vehicleType":1})") << "rc_car"
                                                 << 5 << false;
}

void TestProfile::helicopterSection_followsVehicleType()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, vehicleType);
    QFETCH(int, motorChannel);
    QFETCH(bool, written);
    const Profile p = Profile::fromJson(parse(json));
    QCOMPARE(p.vehicleType, vehicleType);
    QCOMPARE(p.helicopterConfig.motorChannel, motorChannel);
    const QJsonObject out = p.toJson();
    // A car's section does not outlive a write: the second row reads channel 8, writes no section,
    // and reading that output again would give 5.
    QCOMPARE(out.contains("helicopterConfig"), written);
    QCOMPARE(out.value("vehicleType").toString(), vehicleType);
}

void TestProfile::dates_data()
{
    QTest::addColumn<QJsonValue>("stored");
    QTest::addColumn<QString>("written");
    // The text has no zone suffix, so it is taken as local time and written back in the same form.
    QTest::newRow("local date-time kept") << QJsonValue("2024-05-01T10:20:30") << "2024-05-01T10:20:30";
    QTest::newRow("not a date") << QJsonValue("yesterday") << "";
    QTest::newRow("not a string") << QJsonValue(20240501) << "";
    QTest::newRow("empty") << QJsonValue("") << "";
}

void TestProfile::dates()
{
    QFETCH(QJsonValue, stored);
    QFETCH(QString, written);
    // One stored value feeds both dates, so each row checks the reading of both keys.
    const Profile p = Profile::fromJson(QJsonObject{{"createdAt", stored}, {"modifiedAt", stored}});
    // An empty expected text doubles as the expectation that the date is invalid.
    QCOMPARE(p.createdAt.isValid(), !written.isEmpty());
    QCOMPARE(p.toJson().value("createdAt").toString(), written);
    QCOMPARE(p.toJson().value("modifiedAt").toString(), written);
}

void TestProfile::sectionsOfWrongType_readAsEmpty()
{
    // The keys are present but hold the wrong JSON type. Nothing is converted: telemetryDiscover
    // stays true although 0 is stored, and autoStartEnabled stays false in spite of "yes".
    const Profile p = Profile::fromJson(parse(
        R"({"axisSettings":5,"buttonMappings":{"a":1},"deviceConnections":[1],"ledSettings":"x",
            "telemetryDashboard":"GLon","telemetrySensors":{},"receiverSettings":true,
            "receiverCaps":null,"wheelFfb":[],"autoStartEnabled":"yes","telemetryDiscover":0})"));
    QCOMPARE(p.toJson(), Profile().toJson());
}

void TestProfile::create_givesFreshIdAndStamps()
{
    // Both get the same name, so a difference between the ids cannot come from it.
    const Profile a = Profile::create(QStringLiteral("A"));
    const Profile b = Profile::create(QStringLiteral("A"));
    QCOMPARE(a.name, QStringLiteral("A"));
    QVERIFY(a.id != b.id);
    // A UUID in text form without braces: 32 hex digits and 4 hyphens. QUuid's default text form
    // would add the braces and be 38 long.
    QCOMPARE(a.id.size(), 36);
    QCOMPARE(a.id, a.id.toLower());
    QVERIFY(!a.id.contains('{'));
    QVERIFY(a.createdAt.isValid());
    QCOMPARE(a.createdAt, a.modifiedAt);
    // With whole seconds the stamp fits the text form used in dates_data(), which has no fraction.
    QCOMPARE(a.createdAt.time().msec(), 0);
    QCOMPARE(a.vehicleType, QStringLiteral("rc_car"));
}

// The class with Q_OBJECT is declared in a source file, so its moc file has to be included after
// it.
CADREL_TEST_GUILESS_MAIN(TestProfile)
#include "tst_profile.moc"
