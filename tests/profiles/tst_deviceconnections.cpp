/*
 * Checks how the serial port settings, the wheel base, pedals and shifter identities and their
 * axis and shifter mappings are written to JSON and read back. Round-trip rows build a value,
 * write it and expect an equal one; read rows feed hand-written JSON and compare with defaults
 * plus a small edit. Further tests pin down which keys are written at all, since empty devices and
 * unset fields are left out and the reader must supply the same defaults for them. A change to a
 * default or to a rule for leaving something out therefore affects both directions.
 */
#include "profiles/axismapping.h"
#include "profiles/deviceconnections.h"
#include "profiles/deviceidentity.h"
#include "profiles/shiftermapping.h"

#include "jsontext.h"

#include "testmain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <functional>

using rigvane::AxisMapping;
using rigvane::DeviceConnections;
using rigvane::DeviceIdentity;
using rigvane::ShifterMapping;
using jsontext::compact;
using jsontext::throughText;

// Applied to a default DeviceConnections, so each row states only what differs and everything else
// is checked against the defaults.
typedef std::function<void(DeviceConnections &)> ConnectionsEdit;

// Device identities, axis and shifter mappings through their real JSON writer and reader.
class TestDeviceConnections : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void axisMapping_roundTrip_data();
    void axisMapping_roundTrip();
    void axisMapping_read_data();
    void axisMapping_read();
    void axisMapping_defaultWritesOnlyAlwaysKeys();

    void connections_roundTrip_data();
    void connections_roundTrip();
    void connections_read_data();
    void connections_read();
    void connections_leaveOutEmpty_data();
    void connections_leaveOutEmpty();
    void identity_writesOnlySetKeys();
};

// Text that does not parse, or whose top level is not an object, gives an empty object, which
// reads as all defaults. A row that expects defaults therefore needs valid JSON to prove anything.
static QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

void TestDeviceConnections::axisMapping_roundTrip_data()
{
    QTest::addColumn<AxisMapping>("mapping");
    QTest::newRow("default") << AxisMapping();
    AxisMapping custom;
    // The -1 has to come back unchanged; the reader does not treat it as a bad entry.
    custom.map = {{5, -1, 7, 0}};
    custom.inverted = {{true, false, true, true}};
    custom.presetName = QStringLiteral("Logitech (PS3/PS4)");
    custom.combinedPedals = true;
    custom.combinedPedalsCenter = 0.35f;
    QTest::newRow("every field") << custom;
    // The centre is not the default here while the flag is off, so the writer must decide on the
    // two keys separately. Tying the centre to the flag would lose -0.1.
    AxisMapping negativeCentre;
    negativeCentre.combinedPedalsCenter = -0.1f;
    QTest::newRow("negative centre without combined flag") << negativeCentre;
}

void TestDeviceConnections::axisMapping_roundTrip()
{
    QFETCH(AxisMapping, mapping);
    // Goes through real text and not just a QJsonObject, so number formatting is tested too: the
    // float centre must come back exactly equal after being printed and parsed.
    const QByteArray text = QJsonDocument(mapping.toJson()).toJson();
    const AxisMapping back = AxisMapping::fromJson(QJsonDocument::fromJson(text).object());
    QCOMPARE(back.map, mapping.map);
    QCOMPARE(back.inverted, mapping.inverted);
    QCOMPARE(back.presetName, mapping.presetName);
    QCOMPARE(back.combinedPedals, mapping.combinedPedals);
    QCOMPARE(back.combinedPedalsCenter, mapping.combinedPedalsCenter);
}

void TestDeviceConnections::axisMapping_read_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QList<int>>("map");
    QTest::addColumn<QList<bool>>("inverted");
    QTest::addColumn<QString>("presetName");
    QTest::addColumn<bool>("combined");
    QTest::addColumn<float>("centre");

    QTest::newRow("empty object gives defaults")
        << QByteArray("{}") << QList<int>{0, 1, 2, 3} << QList<bool>{false, false, false, false}
        << QString() << false << 0.0f;
    // Entries are replaced one by one: [1,0] changes the first two and leaves 2 and 3 at their
    // defaults.
    QTest::newRow("short map keeps the rest")
        << QByteArray(R"({"map":[1,0]})") << QList<int>{1, 0, 2, 3}
        << QList<bool>{false, false, false, false} << QString() << false << 0.0f;
    QTest::newRow("long arrays use the first four")
        << QByteArray(R"({"map":[7,6,5,4,3],"inverted":[true,true,true,true,false]})")
        << QList<int>{7, 6, 5, 4} << QList<bool>{true, true, true, true} << QString() << false
        << 0.0f;
    // A rejected entry falls back to the default of its own position, so 2.5, "x" and null give 0,
    // 1 and 2, while -1 is a valid integer and is kept. For the flags, neither the number 1 nor
    // the string "true" counts as true.
    QTest::newRow("non-integer entries keep their default")
        << QByteArray(R"({"map":[2.5,"x",null,-1],"inverted":[1,true,"true",false]})")
        << QList<int>{0, 1, 2, -1} << QList<bool>{false, true, false, false} << QString()
        << false << 0.0f;
    // 3000000000 is above the largest 32-bit int, 2147483647. Such a number counts as no integer
    // at all and is neither cut off nor wrapped.
    QTest::newRow("out of int range keeps default")
        << QByteArray(R"({"map":[3000000000,-3000000000]})") << QList<int>{0, 1, 2, 3}
        << QList<bool>{false, false, false, false} << QString() << false << 0.0f;
    QTest::newRow("wrong types fall back")
        << QByteArray(R"({"map":5,"inverted":{},"presetName":3,"combinedPedals":"yes","combinedPedalsCenter":"0.5"})")
        << QList<int>{0, 1, 2, 3} << QList<bool>{false, false, false, false} << QString()
        << false << 0.0f;
    QTest::newRow("all fields")
        << QByteArray(R"({"map":[3,2,1,0],"inverted":[false,true],"presetName":"Custom","combinedPedals":true,"combinedPedalsCenter":-0.25})")
        << QList<int>{3, 2, 1, 0} << QList<bool>{false, true, false, false}
        << QStringLiteral("Custom") << true << -0.25f;
}

void TestDeviceConnections::axisMapping_read()
{
    QFETCH(QByteArray, json);
    QFETCH(QList<int>, map);
    QFETCH(QList<bool>, inverted);
    QFETCH(QString, presetName);
    QFETCH(bool, combined);
    QFETCH(float, centre);
    const AxisMapping m = AxisMapping::fromJson(parse(json.constData()));
    // The arrays are copied into QLists because the data columns hold QLists.
    QCOMPARE((QList<int>{m.map[0], m.map[1], m.map[2], m.map[3]}), map);
    QCOMPARE((QList<bool>{m.inverted[0], m.inverted[1], m.inverted[2], m.inverted[3]}), inverted);
    QCOMPARE(m.presetName, presetName);
    QCOMPARE(m.combinedPedals, combined);
    QCOMPARE(m.combinedPedalsCenter, centre);
}

void TestDeviceConnections::axisMapping_defaultWritesOnlyAlwaysKeys()
{
    const QJsonObject o = AxisMapping().toJson();
    // QJsonObject returns its keys sorted, so the expected list is alphabetical and says nothing
    // about the order of writing. The two combined-pedals keys are missing because they are at
    // their defaults, false and 0.
    QCOMPARE(o.keys(), (QStringList{"inverted", "map", "presetName"}));
    QCOMPARE(o.value("map").toArray(), (QJsonArray{0, 1, 2, 3}));
    QCOMPARE(o.value("inverted").toArray(), (QJsonArray{false, false, false, false}));

    AxisMapping m;
    m.combinedPedals = true;
    m.combinedPedalsCenter = 0.35f;
    const QJsonObject full = m.toJson();
    QCOMPARE(full.value("combinedPedals").toBool(), true);
    // The float's exact double, not the decimal the user typed.
    QCOMPARE(full.value("combinedPedalsCenter").toDouble(), double(0.35f));
    // 0.35 has no exact float; the nearest one, widened to double, prints as 0.3499999940395355.
    // Narrowing that number on reading gives the same float again.
    QVERIFY(QJsonDocument(full).toJson().contains("0.3499999940395355"));
}

void TestDeviceConnections::connections_roundTrip_data()
{
    QTest::addColumn<ConnectionsEdit>("edit");
    QTest::newRow("default") << ConnectionsEdit([](DeviceConnections &) {});
    // The baud rate differs from the default 115200 and survives because a port name is set with
    // it; without the name it would not be written.
    QTest::newRow("port only") << ConnectionsEdit([](DeviceConnections &c) {
        c.portName = QStringLiteral("COM5");
        c.baudRate = 921600;
    });
    QTest::newRow("every device field") << ConnectionsEdit([](DeviceConnections &c) {
        c.portName = QStringLiteral("/dev/ttyACM0");
        c.wheelBase.productName = QStringLiteral("Wheel Base");
        c.wheelBase.instanceGuid = QStringLiteral("{6F1D2B61-D5A0-11CF-BFC7-444553540000}");
        // The literal stands for a path with real backslashes, which JSON has to escape once more,
        // so this field also tests the escaping.
        c.wheelBase.devicePath = QStringLiteral("\\\\?\\hid#vid_346e&pid_0006");
        c.wheelBase.uniqId = QStringLiteral("abc-1");
        c.wheelBase.vendorId = 0x346E;
        // The largest value that fits the 16 bits an id keeps.
        c.wheelBase.productId = 0xFFFF;
        c.wheelBase.hasCustomAxisMapping = true;
        c.wheelBase.axisMapping.map = {{3, 5, -1, 7}};
        c.wheelBase.axisMapping.inverted = {{false, true, false, true}};
        c.wheelBase.axisMapping.presetName = QStringLiteral("Custom");
        c.wheelBase.axisMapping.combinedPedals = true;
        c.wheelBase.axisMapping.combinedPedalsCenter = 0.15f;
        c.pedals.productName = QStringLiteral("Pedals");
        // The unique id is what makes the shifter count as a device. A custom mapping alone would
        // not, and the shifter would be left out together with its mapping.
        c.shifter.uniqId = QStringLiteral("shifter-9");
        c.shifter.hasCustomShifterMapping = true;
        c.shifter.shifterMapping.buttonIndex = {{8, 9, 10, 11, 12, 13, 14, 15, -1}};
    });
    // The product id does not work this way: a device with nothing else set is dropped, as
    // connections_leaveOutEmpty_data() shows.
    QTest::newRow("vendor alone keeps a device") << ConnectionsEdit([](DeviceConnections &c) {
        c.pedals.vendorId = 1;
    });
}

void TestDeviceConnections::connections_roundTrip()
{
    QFETCH(ConnectionsEdit, edit);
    DeviceConnections c;
    edit(c);
    const DeviceConnections back = DeviceConnections::fromJson(throughText(c.toJson()));
    QVERIFY2(back == c, compact(back.toJson()).constData());
}

void TestDeviceConnections::connections_read_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<ConnectionsEdit>("expected");

    QTest::newRow("empty object") << QByteArray("{}") << ConnectionsEdit([](DeviceConnections &) {});
    QTest::newRow("port without baud rate")
        << QByteArray(R"({"rigvane":{"portName":"COM7"}})")
        << ConnectionsEdit([](DeviceConnections &c) { c.portName = QStringLiteral("COM7"); });
    // The port name reads as empty and the baud rate stays at 115200; the string "9600" is not
    // parsed as a number.
    QTest::newRow("port of wrong types")
        << QByteArray(R"({"rigvane":{"portName":7,"baudRate":"9600"}})")
        << ConnectionsEdit([](DeviceConnections &) {});
    QTest::newRow("port section not an object") << QByteArray(R"({"rigvane":"COM3"})")
                                                << ConnectionsEdit([](DeviceConnections &) {});
    QTest::newRow("custom flag without mapping gives default mapping")
        << QByteArray(R"({"wheelBase":{"productName":"W","hasCustomAxisMapping":true}})")
        << ConnectionsEdit([](DeviceConnections &c) {
               c.wheelBase.productName = QStringLiteral("W");
               c.wheelBase.hasCustomAxisMapping = true;
           });
    // The flag decides, not the presence of the mapping object: without it the stored 3, 2, 1, 0
    // is skipped and the default mapping stays.
    QTest::newRow("mapping without custom flag ignored")
        << QByteArray(R"({"wheelBase":{"productName":"W","axisMapping":{"map":[3,2,1,0]}}})")
        << ConnectionsEdit([](DeviceConnections &c) { c.wheelBase.productName = QStringLiteral("W"); });
    QTest::newRow("mapping with custom flag false ignored")
        << QByteArray(R"({"wheelBase":{"axisMapping":{"map":[3]},"hasCustomAxisMapping":false,
                          "shifterMapping":{"buttonIndex":[1]},"hasCustomShifterMapping":false}})")
        << ConnectionsEdit([](DeviceConnections &) {});
    // The defaults are -1, 7, 0, 1, 2, 3, 4, 5, 6. Only the first two are replaced, so the other
    // seven remain.
    QTest::newRow("short shifter array keeps defaults")
        << QByteArray(R"({"shifter":{"shifterMapping":{"buttonIndex":[3,4]},"hasCustomShifterMapping":true}})")
        << ConnectionsEdit([](DeviceConnections &c) {
               c.shifter.hasCustomShifterMapping = true;
               c.shifter.shifterMapping.buttonIndex = {{3, 4, 0, 1, 2, 3, 4, 5, 6}};
           });
    // The fallback goes by position: 2.5 leaves -1, "x" leaves 7, and the valid 9 replaces the
    // default 0 in third place.
    QTest::newRow("shifter element no whole number keeps default")
        << QByteArray(R"({"shifter":{"shifterMapping":{"buttonIndex":[2.5,"x",9]},"hasCustomShifterMapping":true}})")
        << ConnectionsEdit([](DeviceConnections &c) {
               c.shifter.hasCustomShifterMapping = true;
               c.shifter.shifterMapping.buttonIndex = {{-1, 7, 9, 1, 2, 3, 4, 5, 6}};
           });
    QTest::newRow("shifter mapping without buttonIndex gives defaults")
        << QByteArray(R"({"shifter":{"shifterMapping":{},"hasCustomShifterMapping":true}})")
        << ConnectionsEdit([](DeviceConnections &c) { c.shifter.hasCustomShifterMapping = true; });
    // 70000 - 65536 = 4464, and -1 has all 16 low bits set, which is 0xFFFF. Out-of-range ids are
    // thus cut down, unlike axis map entries, which fall back to their default.
    QTest::newRow("ids keep their low 16 bits")
        << QByteArray(R"({"pedals":{"vendorId":70000,"productId":-1}})")
        << ConnectionsEdit([](DeviceConnections &c) {
               c.pedals.vendorId = 4464;
               c.pedals.productId = 0xFFFF;
           });
    // The vendor id given as the string "1" is not converted either, so the pedals stay an empty
    // device.
    QTest::newRow("device texts of wrong type read empty")
        << QByteArray(R"({"pedals":{"productName":5,"instanceGuid":null,"uniqId":[],"vendorId":"1"}})")
        << ConnectionsEdit([](DeviceConnections &) {});
    QTest::newRow("device section not an object") << QByteArray(R"({"wheelBase":[1,2]})")
                                                  << ConnectionsEdit([](DeviceConnections &) {});
}

void TestDeviceConnections::connections_read()
{
    QFETCH(QByteArray, json);
    QFETCH(ConnectionsEdit, expected);
    DeviceConnections want;
    expected(want);
    const DeviceConnections got = DeviceConnections::fromJson(jsontext::parse(json));
    QVERIFY2(got == want, compact(got.toJson()).constData());
}

void TestDeviceConnections::connections_leaveOutEmpty_data()
{
    QTest::addColumn<ConnectionsEdit>("edit");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("default writes nothing") << ConnectionsEdit([](DeviceConnections &) {})
                                            << QStringList();
    // The port section depends on the port name, so a changed baud rate without a name is lost
    // when stored.
    QTest::newRow("baud rate alone is not written")
        << ConnectionsEdit([](DeviceConnections &c) { c.baudRate = 9600; }) << QStringList();
    QTest::newRow("device path alone counts as empty")
        << ConnectionsEdit([](DeviceConnections &c) { c.wheelBase.devicePath = QStringLiteral("/x"); })
        << QStringList();
    QTest::newRow("product id alone counts as empty")
        << ConnectionsEdit([](DeviceConnections &c) { c.pedals.productId = 5; }) << QStringList();
    // The mapping belongs to an identified device. With no name, GUID, unique id or vendor id
    // beside it, the whole section is left out.
    QTest::newRow("custom mapping alone counts as empty")
        << ConnectionsEdit([](DeviceConnections &c) { c.shifter.hasCustomShifterMapping = true; })
        << QStringList();
    QTest::newRow("guid alone is a device")
        << ConnectionsEdit([](DeviceConnections &c) { c.shifter.instanceGuid = QStringLiteral("{A}"); })
        << QStringList{"shifter"};
    QTest::newRow("port and wheel")
        << ConnectionsEdit([](DeviceConnections &c) {
               c.portName = QStringLiteral("COM5");
               c.wheelBase.productName = QStringLiteral("W");
           })
        << QStringList{"rigvane", "wheelBase"};
}

void TestDeviceConnections::connections_leaveOutEmpty()
{
    QFETCH(ConnectionsEdit, edit);
    QFETCH(QStringList, keys);
    DeviceConnections c;
    edit(c);
    // Comparing the complete key list also catches a section that is written when it should not
    // be. As the keys come back sorted, rows with several keys must list them alphabetically.
    QCOMPARE(c.toJson().keys(), keys);
}

void TestDeviceConnections::identity_writesOnlySetKeys()
{
    DeviceIdentity d;
    d.productName = QStringLiteral("Only Name");
    // Ids that are zero, empty texts and flags that are false leave no key behind.
    QCOMPARE(d.toJson().keys(), QStringList{"productName"});

    d.hasCustomAxisMapping = true;
    d.hasCustomShifterMapping = true;
    const QJsonObject o = d.toJson();
    // Each flag brings its mapping along, so two flags add four keys. The mappings are written in
    // full even though they still hold their defaults.
    QCOMPARE(o.keys(), (QStringList{"axisMapping", "hasCustomAxisMapping",
                                    "hasCustomShifterMapping", "productName", "shifterMapping"}));
    QCOMPARE(o.value("hasCustomAxisMapping").toBool(), true);
    QCOMPARE(o.value("shifterMapping").toObject().value("buttonIndex").toArray(),
             (QJsonArray{-1, 7, 0, 1, 2, 3, 4, 5, 6}));

    DeviceConnections c;
    c.portName = QStringLiteral("COM5");
    // Once there is a port name the baud rate is written too, even at its default.
    QCOMPARE(c.toJson().value("rigvane").toObject(),
             (QJsonObject{{"portName", "COM5"}, {"baudRate", 115200}}));
}

CADREL_TEST_GUILESS_MAIN(TestDeviceConnections)
#include "tst_deviceconnections.moc"
