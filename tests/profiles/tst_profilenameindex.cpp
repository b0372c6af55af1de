/*
 * Checks the names ProfileNameIndex hands out against a changing set of held names. Each data row
 * fills a fresh index, removes some names, then asks for one name from a base. The rows pin the
 * rule: the base itself if nobody holds it, otherwise the base with the lowest free number from 2
 * up, compared without regard to case. The last test feeds results back in, so each answer depends
 * on the one before.
 */
#include "profiles/profilenameindex.h"

#include "testmain.h"

#include <QObject>
#include <QTest>

using rigvane::ProfileNameIndex;

// The index against the unique-name rule as profiles come and go.
class TstProfileNameIndex : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void uniqueName_data()
    {
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("expected");
        QTest::newRow("free") << QStringList{"B"} << QStringList{} << "A" << "A";
        QTest::newRow("taken ignoring case") << QStringList{"a"} << QStringList{} << "A" << "A (2)";
        QTest::newRow("first gap") << QStringList{"A", "A (2)", "a (3)", "A (5)"} << QStringList{} << "A" << "A (4)";
        QTest::newRow("a deleted number is free again")
            << QStringList{"A", "A (2)", "A (3)"} << QStringList{"a (2)"} << "A" << "A (2)";
        QTest::newRow("base deleted, numbers kept") << QStringList{"A", "A (2)"} << QStringList{"A"} << "A" << "A";
        // "A (2)" and "a (2)" are one name ignoring case, held twice. Removing one leaves a
        // holder, so 2 stays taken and 3 comes next.
        QTest::newRow("a name held twice stays taken")
            << QStringList{"A", "A (2)", "a (2)"} << QStringList{"A (2)"} << "A" << "A (3)";
        QTest::newRow("removing a name not held changes nothing")
            << QStringList{"A", "A (2)"} << QStringList{"A (3)", "C"} << "A" << "A (3)";
        // None of these spellings blocks "A (2)", and "A (1)" is no obstacle because numbering
        // starts at 2.
        QTest::newRow("only the written form of a number")
            << QStringList{"A", "A (02)", "A (+2)", "A ( 2)", "A (1)", "A (2)x"} << QStringList{} << "A" << "A (2)";
        QTest::newRow("numbered base") << QStringList{"A (2)", "A (2) (2)", "A (3)"} << QStringList{} << "A (2)"
                                       << "A (2) (3)";
        // Twenty nines exceed a 64-bit integer; such a name must not disturb the search for 2.
        QTest::newRow("number too long for the index")
            << QStringList{"A", "A (99999999999999999999)"} << QStringList{} << "A" << "A (2)";
    }

    void uniqueName()
    {
        QFETCH(QStringList, added);
        QFETCH(QStringList, removed);
        QFETCH(QString, base);
        QFETCH(QString, expected);
        ProfileNameIndex index;
        for (const QString &name : added)
            index.add(name);
        for (const QString &name : removed)
            index.remove(name);
        QCOMPARE(index.uniqueName(base), expected);
    }

    // The rule applied 3,000 times in a row, each result added: always the next number.
    void manyCreates_eachTakesTheNextNumber()
    {
        ProfileNameIndex index;
        index.add(QStringLiteral("Car"));
        for (int n = 2; n <= 3000; ++n) {
            const QString name = index.uniqueName(QStringLiteral("Car"));
            QCOMPARE(name, QStringLiteral("Car (%1)").arg(n));
            index.add(name);
        }
        // With 2 to 3000 all held, this opens exactly one gap. The answer keeps the caller's
        // spelling, "CAR", although the held names say "Car".
        index.remove(QStringLiteral("Car (1234)"));
        QCOMPARE(index.uniqueName(QStringLiteral("CAR")), QStringLiteral("CAR (1234)"));
    }
};

CADREL_TEST_GUILESS_MAIN(TstProfileNameIndex)
#include "tst_profilenameindex.moc"
