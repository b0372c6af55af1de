/*
 * Checks that a click on a platform card opens the motion panel set up for that platform. Each
 * data row starts a fresh window on page 5, clicks its card and expects page 6. The same DOF must
 * then show up in the page, in the controller and in the header title.
 */
#include "testmain.h"

#include "app/mainwindow.h"
#include "cadrelui/components/card.h"
#include "cadrelui/components/segmented.h"
#include "cadrelui/pageheader.h"
#include "motion/motionsystemcontroller.h"
#include "motion/motionsystemwidget.h"
#include "motion/motiontestcard.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

class TestMainWindowMotion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void platformCard_setsDofAndTitle_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("dof");
        QTest::addColumn<QString>("firstTarget");
        // The first target is Pitch for 3 and Surge for 2 and 5, so a selector that ignored the
        // platform would fail at least one row.
        QTest::newRow("2") << "motion_2dof" << 2 << "Surge";
        QTest::newRow("3") << "motion_3dof" << 3 << "Pitch";
        QTest::newRow("5") << "motion_5dof" << 5 << "Surge";
    }
    void platformCard_setsDofAndTitle()
    {
        QFETCH(QString, key);
        QFETCH(int, dof);
        QFETCH(QString, firstTarget);
        MainWindow w;
        w.show();
        w.goToPage(5);
        // The row's key completes the object name, as in "motionCard_motion_3dof".
        auto *card = w.findChild<cadrel::Card *>(QStringLiteral("motionCard_") + key);
        QVERIFY(card);
        QTest::mouseClick(card, Qt::LeftButton);
        QCOMPARE(w.currentPage(), 6);
        rigvane::MotionSystemWidget *page = w.motionPage();
        QVERIFY(page);
        QCOMPARE(page->platformDof(), dof);
        QCOMPARE(w.motionController()->platformDof(), dof);
        QCOMPARE(w.findChild<cadrel::PageHeader *>()->titleLabel()->text(),
                 QStringLiteral("%1DOF VEQ Motion System").arg(dof));
        QCOMPARE(page->testCard()->targetSelector()->items().first(), firstTarget);

        // A QScrollArea holds its widget inside a viewport, so the page's parent is the viewport
        // and its grandparent the area. Another layer in between would make the cast give null.
        auto *scroll = qobject_cast<QScrollArea *>(page->parentWidget()->parentWidget());
        QVERIFY(scroll);
        QVERIFY(scroll->widgetResizable());
        QCOMPARE(scroll->frameShape(), QFrame::NoFrame);
        // With no horizontal bar, the page has to follow the area's width, which widgetResizable
        // provides.
        QCOMPARE(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }
};

CADREL_TEST_MAIN(TestMainWindowMotion)
#include "tst_mainwindowmotion.moc"
