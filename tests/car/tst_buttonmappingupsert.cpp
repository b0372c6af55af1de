/*
 * Pins down how upsert() merges one mapping into a set: the primary input alone is the key, a
 * match is replaced at its position, and anything else goes to the end. The replace and append
 * cases start from threeMappings(), whose run-time tables are filled as well, so an upsert that
 * touched them would show. Names, channels and extra inputs collide in the append rows, as none of
 * them may count as a match.
 */
#include "profiles/buttonmappingset.h"
#include "testmain.h"

#include <QTest>

using rigvane::ButtonCode;
using rigvane::ButtonMapping;
using rigvane::ButtonMappingSet;
using rigvane::ButtonMode;

namespace {

ButtonMapping mapping(const QString &name, ButtonCode primary, int channel)
{
    ButtonMapping m;
    m.name = name;
    m.buttonIndex = primary;
    m.channel = channel;
    return m;
}

ButtonMappingSet threeMappings()
{
    ButtonMappingSet set;
    set.mappings = {mapping(QStringLiteral("Horn"), 3, 4), mapping(QStringLiteral("Lights"), 5, 5),
                    mapping(QStringLiteral("Gear"), 7, 6)};
    // Input 9 is an extra of Lights here; otherPrimary_appends_data() uses it as a primary to show
    // that the two do not match.
    set.mappings[1].extraButtons = {9};
    set.rampValues.insert(6, 500.0);
    set.toggleStates.insert(5, true);
    set.switchPositions.insert(4, 1000);
    set.lastPressed.insert(5, true);
    return set;
}

} // namespace

// Adding a mapping replaces the one with the same primary input, in its place.
class TestButtonMappingUpsert : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void samePrimary_replacesEveryFieldInPlace()
    {
        ButtonMappingSet set = threeMappings();
        ButtonMapping replacement = mapping(QStringLiteral("Beam"), 5, 9);
        // The fields get values that differ from those of Lights, so one left over from the old
        // mapping breaks the comparison below.
        replacement.extraButtons = {130, 144};
        replacement.mode = ButtonMode::HoldToLower;
        replacement.outputValue = 1;
        replacement.rateUnitsPerSec = 2;
        replacement.minValue = 3;
        replacement.maxValue = 4;
        replacement.startValue = 5;
        replacement.activatesPitLimiter = true;
        set.upsert(replacement);
        QCOMPARE(set.mappings.size(), 3);
        QCOMPARE(set.mappings.at(0).name, QStringLiteral("Horn"));
        QVERIFY(set.mappings.at(1) == replacement);
        QCOMPARE(set.mappings.at(2).name, QStringLiteral("Gear"));
        // The run-time tables are the controller's business.
        QCOMPARE(set.rampValues.value(6), 500.0);
        QCOMPARE(set.toggleStates.value(5), true);
        QCOMPARE(set.switchPositions.value(4), 1000);
        QCOMPARE(set.lastPressed.value(5), true);
    }

    void otherPrimary_appends_data()
    {
        QTest::addColumn<ButtonMapping>("added");
        ButtonMapping sharesExtra = mapping(QStringLiteral("Flash"), 9, 5);
        QTest::newRow("primary equals another's extra input") << sharesExtra;
        ButtonMapping sameChannelAndName = mapping(QStringLiteral("Horn"), 11, 4);
        QTest::newRow("same name and channel") << sameChannelAndName;
        ButtonMapping extraIsPrimary = mapping(QStringLiteral("Pair"), 12, 2);
        extraIsPrimary.extraButtons = {3};
        QTest::newRow("extra input equals another's primary") << extraIsPrimary;
    }

    void otherPrimary_appends()
    {
        QFETCH(ButtonMapping, added);
        ButtonMappingSet set = threeMappings();
        // QList is implicitly shared, so this copy keeps the old content once upsert() changes the
        // set.
        const QList<ButtonMapping> before = set.mappings;
        set.upsert(added);
        QCOMPARE(set.mappings.size(), 4);
        QVERIFY(set.mappings.mid(0, 3) == before);
        QVERIFY(set.mappings.at(3) == added);
    }

    void duplicatePrimaries_onlyTheFirstIsReplaced()
    {
        ButtonMappingSet set;
        // Assigning the list directly allows two mappings with primary 2; upsert() replaces the
        // first and neither merges nor drops the second.
        set.mappings = {mapping(QStringLiteral("A"), 2, 3), mapping(QStringLiteral("B"), 2, 4)};
        set.upsert(mapping(QStringLiteral("C"), 2, 5));
        QCOMPARE(set.mappings.size(), 2);
        QCOMPARE(set.mappings.at(0).name, QStringLiteral("C"));
        QCOMPARE(set.mappings.at(1).name, QStringLiteral("B"));
    }

    void emptySet_appends()
    {
        ButtonMappingSet set;
        // Input 0 is a valid primary and must not be taken for an unassigned one.
        set.upsert(mapping(QStringLiteral("Horn"), 0, 3));
        QCOMPARE(set.mappings.size(), 1);
        QCOMPARE(set.mappings.at(0).buttonIndex, 0);
    }
};

CADREL_TEST_GUILESS_MAIN(TestButtonMappingUpsert)
#include "tst_buttonmappingupsert.moc"
