/*
 * Checks how a button mapping and a list of them are written to JSON and read back. The data rows
 * hold small edit functions that are applied to a default ButtonMapping, and the result is
 * compared as a whole, so a field the edit leaves alone must still have its default. The set tests
 * separate what is stored, the ordered mappings, from the run-time tables, which stay out of the
 * JSON but travel with a copy.
 */
#include "profiles/buttonmapping.h"
#include "profiles/buttonmappingset.h"

#include "jsontext.h"
#include "testmain.h"

#include <QTest>

#include <functional>

using rigvane::ButtonMapping;
using rigvane::ButtonMappingSet;
using rigvane::ButtonMode;
using jsontext::compact;

// Turns a default mapping into the one a row means, so a row names only the fields that differ
// from the defaults.
typedef std::function<void(ButtonMapping &)> MappingEdit;

// Button mappings and their list through the real writer and reader.
class TestButtonMappings : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void mapping_roundTrip_data();
    void mapping_roundTrip();
    void mapping_read_data();
    void mapping_read();
    void mapping_extraButtonsWrittenOnlyWhenSet();
    void set_roundTripKeepsOrderAndLeavesTablesOut();
    void set_readReplacesMappingsAndDropsRamps();
};

void TestButtonMappings::mapping_roundTrip_data()
{
    QTest::addColumn<MappingEdit>("edit");
    QTest::newRow("default") << MappingEdit([](ButtonMapping &) {});
    QTest::newRow("every field") << MappingEdit([](ButtonMapping &m) {
        m.name = QStringLiteral("Horn");
        m.buttonIndex = 131;
        m.extraButtons = {0, 145, 127};
        m.channel = 11;
        m.mode = ButtonMode::SwitchPosition;
        m.outputValue = 1500;
        m.rateUnitsPerSec = 300;
        m.minValue = 172;
        m.maxValue = 1811;
        m.startValue = 992;
        m.activatesPitLimiter = true;
    });
    QTest::newRow("helicopter codes") << MappingEdit([](ButtonMapping &m) {
        m.buttonIndex = 163;
        m.extraButtons = {466, 320};
    });
    // Values outside the usual ranges must survive, even a minimum of 3000 above a maximum of -5:
    // neither writer nor reader clamps or reorders them.
    QTest::newRow("unknown mode and channel kept") << MappingEdit([](ButtonMapping &m) {
        m.mode = ButtonMode(7);
        m.channel = 20;
        m.minValue = 3000;
        m.maxValue = -5;
    });
}

void TestButtonMappings::mapping_roundTrip()
{
    QFETCH(MappingEdit, edit);
    ButtonMapping m;
    edit(m);
    const ButtonMapping back = ButtonMapping::fromJson(jsontext::throughText(m.toJson()));
    // On a mismatch the message shows the mapping that was read back, as JSON.
    QVERIFY2(back == m, compact(back.toJson()).constData());
}

void TestButtonMappings::mapping_read_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<MappingEdit>("expected");

    QTest::newRow("only name and button")
        << QByteArray(R"({"name":"Lights","buttonIndex":4})") << MappingEdit([](ButtonMapping &m) {
               m.name = QStringLiteral("Lights");
               m.buttonIndex = 4;
           });
    // A bad element keeps its place instead of being dropped, so four elements in give four codes
    // out: 130, 0, 145, 0.
    QTest::newRow("extra element that is no integer becomes button 0")
        << QByteArray(R"({"extraButtons":[130,"x",145,2.5]})")
        << MappingEdit([](ButtonMapping &m) { m.extraButtons = {130, 0, 145, 0}; });
    QTest::newRow("extra buttons not an array") << QByteArray(R"({"extraButtons":5})")
                                                << MappingEdit([](ButtonMapping &) {});
    // Nothing is converted between types: the string "3" is not read as 3, 2.5 is not rounded to a
    // channel, and the number 1 is not taken as true. Each such field keeps its default.
    QTest::newRow("wrong types fall back")
        << QByteArray(R"({"name":1,"buttonIndex":"3","channel":2.5,"mode":"1","outputValue":null,
                         "rateUnitsPerSec":[],"minValue":{},"maxValue":true,"startValue":"0",
                         "activatesPitLimiter":1})")
        << MappingEdit([](ButtonMapping &) {});
    QTest::newRow("no range limits")
        << QByteArray(R"({"mode":7,"channel":20,"outputValue":-100})")
        << MappingEdit([](ButtonMapping &m) {
               m.mode = ButtonMode(7);
               m.channel = 20;
               m.outputValue = -100;
           });
}

void TestButtonMappings::mapping_read()
{
    QFETCH(QByteArray, json);
    QFETCH(MappingEdit, expected);
    ButtonMapping want;
    expected(want);
    const ButtonMapping got = ButtonMapping::fromJson(jsontext::parse(json));
    QVERIFY2(got == want, compact(got.toJson()).constData());
}

void TestButtonMappings::mapping_extraButtonsWrittenOnlyWhenSet()
{
    ButtonMapping m;
    QJsonObject o = m.toJson();
    QVERIFY(!o.contains("extraButtons"));
    // The ten keys are all fields except extraButtons, which adds an eleventh once the list is not
    // empty. A new field that is always written changes this count and the one in the set test.
    QCOMPARE(o.size(), 10);
    QCOMPARE(o.value("channel").toInt(), 3);
    QCOMPARE(o.value("mode").toInt(), 0);
    m.extraButtons = {5};
    o = m.toJson();
    QCOMPARE(o.value("extraButtons").toArray(), QJsonArray{5});
}

void TestButtonMappings::set_roundTripKeepsOrderAndLeavesTablesOut()
{
    ButtonMappingSet set;
    for (int i = 0; i < 4; ++i) {
        ButtonMapping m;
        m.name = QStringLiteral("m%1").arg(i);
        // Button codes fall from 10 to 7 while the list grows, so sorting by code anywhere on the
        // way would show up as a changed order.
        m.buttonIndex = 10 - i;
        set.mappings.append(m);
    }
    set.rampValues.insert(4, 512.0);
    set.toggleStates.insert(5, true);
    set.switchPositions.insert(6, 2);
    set.lastPressed.insert(3, true);

    const QJsonArray array = jsontext::throughText(set.toJson());
    QCOMPARE(array.size(), 4);
    for (const QJsonValue &element : array)
        QCOMPARE(element.toObject().size(), 10); // mapping keys only, no run-time table

    ButtonMappingSet back;
    back.readJson(array);
    QCOMPARE(back.mappings, set.mappings);
    QVERIFY(back.rampValues.isEmpty());
    QVERIFY(back.toggleStates.isEmpty());

    // Copies carry the run-time tables.
    const ButtonMappingSet copy = set;
    QCOMPARE(copy.rampValues, set.rampValues);
    QCOMPARE(copy.lastPressed, set.lastPressed);
}

void TestButtonMappings::set_readReplacesMappingsAndDropsRamps()
{
    ButtonMappingSet set;
    set.mappings.append(ButtonMapping());
    set.mappings.append(ButtonMapping());
    set.rampValues.insert(4, 512.0);
    set.toggleStates.insert(5, true);
    set.switchPositions.insert(6, 2);
    set.lastPressed.insert(3, true);

    // Two mappings were there before and two are read, so a size of 2 and not 4 proves that the
    // old ones are replaced. The 42 still takes a place in the list, which keeps later mappings at
    // their positions.
    set.readJson(QJsonDocument::fromJson(R"([42, {"name":"Gimbal","buttonIndex":145}])").array());
    QCOMPARE(set.mappings.size(), 2);
    QCOMPARE(set.mappings[0], ButtonMapping()); // a number gives an unassigned mapping
    QCOMPARE(set.mappings[0].buttonIndex, -1);
    QCOMPARE(set.mappings[1].name, QStringLiteral("Gimbal"));
    QCOMPARE(set.mappings[1].buttonIndex, 145);
    // Reading drops only the ramp values; toggles, switch positions and last presses stay as they
    // were. A caller that wants those cleared as well has to use
    // ButtonMappingEngine::resetState().
    QVERIFY(set.rampValues.isEmpty());
    QCOMPARE(set.toggleStates.value(5), true);
    QCOMPARE(set.switchPositions.value(6), 2);
    QCOMPARE(set.lastPressed.value(3), true);
}

CADREL_TEST_GUILESS_MAIN(TestButtonMappings)
#include "tst_buttonmappings.moc"
