#include "profiles/axismapping.h"

#include "testmain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using rigvane::AxisMapping;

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
};

static QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

void TestDeviceConnections::axisMapping_roundTrip_data()
{
    QTest::addColumn<AxisMapping>("mapping");
    QTest::newRow("default") << AxisMapping();
    AxisMapping custom;
    custom.map = {{5, -1, 7, 0}};
    custom.inverted = {{true, false, true, true}};
    custom.presetName = QStringLiteral("Logitech (PS3/PS4)");
    custom.combinedPedals = true;
    custom.combinedPedalsCenter = 0.35f;
    QTest::newRow("every field") << custom;
    AxisMapping negativeCentre;
    negativeCentre.combinedPedalsCenter = -0.1f;
    QTest::newRow("negative centre without combined flag") << negativeCentre;
}

void TestDeviceConnections::axisMapping_roundTrip()
{
    QFETCH(AxisMapping, mapping);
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
    QTest::newRow("short map keeps the rest")
        << QByteArray(R"({"map":[1,0]})") << QList<int>{1, 0, 2, 3}
        << QList<bool>{false, false, false, false} << QString() << false << 0.0f;
    QTest::newRow("long arrays use the first four")
        << QByteArray(R"({"map":[7,6,5,4,3],"inverted":[true,true,true,true,false]})")
        << QList<int>{7, 6, 5, 4} << QList<bool>{true, true, true, true} << QString() << false
        << 0.0f;
    QTest::newRow("non-integer entries keep their default")
        << QByteArray(R"({"map":[2.5,"x",null,-1],"inverted":[1,true,"true",false]})")
        << QList<int>{0, 1, 2, -1} << QList<bool>{false, true, false, false} << QString()
        << false << 0.0f;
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
    QCOMPARE((QList<int>{m.map[0], m.map[1], m.map[2], m.map[3]}), map);
    QCOMPARE((QList<bool>{m.inverted[0], m.inverted[1], m.inverted[2], m.inverted[3]}), inverted);
    QCOMPARE(m.presetName, presetName);
    QCOMPARE(m.combinedPedals, combined);
    QCOMPARE(m.combinedPedalsCenter, centre);
}

void TestDeviceConnections::axisMapping_defaultWritesOnlyAlwaysKeys()
{
    const QJsonObject o = AxisMapping().toJson();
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
    QVERIFY(QJsonDocument(full).toJson().contains("0.3499999940395355"));
}

CADREL_TEST_GUILESS_MAIN(TestDeviceConnections)
#include "tst_deviceconnections.moc"
