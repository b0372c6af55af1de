/*
 * Checks preview mode of the race control page from a user's side: the page looks fully usable,
 * yet nothing reaches a station. The one test builds a rig with a single station, looks for
 * enabled controls and a hidden gate, then clicks the activation button. The control must stay
 * inactive and the station must count no clients.
 */
#include "testmain.h"

#include "racepagerig.h"

#include "race/rcui/pill.h"

#include <QPushButton>
#include <QStackedWidget>

using cadreltest::RacePageRig;
using namespace rigvane;

// The preview variable is read once per process: this executable sets it before any page.
class TstRaceControlPreview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qputenv("VEQCADREL_RACE_PREVIEW", ""); }

    void preview_enablesEverythingAndSendsNothing()
    {
        cadreltest::failOnUnexpectedWarnings();
        RacePageRig rig;
        QVERIFY(rig.startStations(1));
        rig.build();
        rig.manager()->addRace();
        RaceControlPage *page = rig.makePage();
        page->show();
        QVERIFY(!rig.control()->isActive());
        QVERIFY(!page->gate()->isVisible());
        QVERIFY(page->activationButton()->isVisible());
        for (cadrel::race::Pill *pill : {page->allRacesPill(), page->historyPill(), page->addRacePill(),
                                 page->settingsPill(), page->tvPill()})
            QVERIFY(pill->isEnabled());
        QVERIFY(page->racePills().first().second->isEnabled());
        QVERIFY(page->secondBar()->isEnabled());
        QVERIFY(page->stack()->isEnabled());
        QVERIFY(page->bottomBar()->isEnabled());
        QCOMPARE(page->activationButton()->text(), QStringLiteral("Deactivate"));
        // The button already reads "Deactivate" although the control was never active, so the
        // click must leave that state alone.
        page->activationButton()->click();
        QVERIFY(!rig.control()->isActive());
        // Unset later, it still holds: looked up once.
        qunsetenv("VEQCADREL_RACE_PREVIEW");
        page->refresh();
        QVERIFY(!page->gate()->isVisible());
        // Settling comes before the count, so that work queued by the click or the refresh can
        // still show up as a client.
        RacePageRig::settle();
        QCOMPARE(rig.station(0).clientCount(), 0);
        QVERIFY(!rig.control()->isActive());
    }
};

CADREL_TEST_MAIN(TstRaceControlPreview)
#include "tst_racecontrolpreview.moc"
