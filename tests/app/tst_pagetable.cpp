/*
 * Pins the page table down as plain data: for an index and a DOF, pageEntry() must return the
 * expected key, title, back text, sidebar item and pills. Rows cover the pages 0 to 7 and one
 * index beyond each end. No widget is involved, so the program runs with the guiless main.
 */
#include "testmain.h"

#include "app/pagetable.h"

using rigvane::HeaderPills;

class TestPageTable : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void entry_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("motionDof");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("back");
        QTest::addColumn<int>("sidebar");
        QTest::addColumn<int>("pills");

        // The pills are bit flags, joined with | where a page shows several, as the car page does
        // with tx, web and prof.
        const int tx = rigvane::TransmitterPill, web = rigvane::WebPill,
                  ctl = rigvane::ControllerPill, prof = rigvane::ProfilePill;
        QTest::newRow("0 dashboard") << 0 << 0 << "dashboard" << "Dashboard" << "" << 0 << 0;
        QTest::newRow("1 car") << 1 << 0 << "rc-car" << "RC Car" << "Rigvane" << 2 << (tx | web | prof);
        // The -1 differs from the items 0 to 3 that the other rows expect, so this page does not
        // share one with them.
        QTest::newRow("2 info") << 2 << 0 << "info" << "Info" << "" << -1 << 0;
        QTest::newRow("3 vehicles") << 3 << 0 << "vehicles" << "Rigvane" << "" << 2 << (tx | web);
        QTest::newRow("4 helicopter") << 4 << 0 << "rc-heli" << "RC Helicopter" << "Rigvane" << 2
                                      << (tx | web | prof);
        QTest::newRow("5 motion chooser") << 5 << 0 << "motion-chooser" << "VEQ Motion System" << ""
                                          << 1 << ctl;
        // A DOF of 0 leaves the title without a prefix, while 5 turns it into "5DOF VEQ Motion
        // System". The other fields stay the same in all three rows for page 6.
        QTest::newRow("6 motion panel, no page") << 6 << 0 << "motion-panel" << "VEQ Motion System"
                                                 << "Motion System" << 1 << ctl;
        QTest::newRow("6 motion panel, 5 dof") << 6 << 5 << "motion-panel" << "5DOF VEQ Motion System"
                                               << "Motion System" << 1 << ctl;
        QTest::newRow("6 motion panel, 2 dof") << 6 << 2 << "motion-panel" << "2DOF VEQ Motion System"
                                               << "Motion System" << 1 << ctl;
        QTest::newRow("7 race control") << 7 << 0 << "race-control" << "Race control" << "" << 3 << 0;
        // An index outside the table gives an entry with empty texts and zeros. Its sidebar item 0
        // is also the dashboard's, so the empty key is what tells the two apart.
        QTest::newRow("past the end") << 8 << 0 << "" << "" << "" << 0 << 0;
        QTest::newRow("negative") << -1 << 0 << "" << "" << "" << 0 << 0;
    }
    void entry()
    {
        QFETCH(int, index);
        QFETCH(int, motionDof);
        QFETCH(QString, key);
        QFETCH(QString, title);
        QFETCH(QString, back);
        QFETCH(int, sidebar);
        QFETCH(int, pills);

        const rigvane::PageEntry e = rigvane::pageEntry(index, motionDof);
        QCOMPARE(e.key, key);
        QCOMPARE(e.title, title);
        QCOMPARE(e.backText, back);
        QCOMPARE(e.sidebarItem, sidebar);
        // QCOMPARE wants the same type on both sides, hence the conversion of the flags to int.
        QCOMPARE(int(e.pills), pills);
    }
};

CADREL_TEST_GUILESS_MAIN(TestPageTable)
#include "tst_pagetable.moc"
