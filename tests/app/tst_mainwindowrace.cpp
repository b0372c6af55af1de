/*
 * Exercises race control inside a whole MainWindow: its restoring from the settings, its effect on
 * the car of this PC, the question asked on leaving, the first show of the race page and the
 * shutdown. Stations and flags that a test needs at start go into QSettings before the window is
 * built. Results are read from raceControl() and from the controller's lounge state. Tests that
 * need a live link run a ScriptedStation on a loopback address and wait for it with QTRY checks,
 * since the connection is made in the event loop.
 */
#include "testmain.h"

#include "modalanswerer.h"
#include "scriptedstation.h"

#include "app/mainwindow.h"
#include "app/statusdisplays.h"
#include "core/loungestate.h"
#include "core/racehold.h"
#include "core/rigvanecontroller.h"
#include "profiles/profilemanager.h"
#include "race/control/racecontrol.h"
#include "race/screens/racecontrolpage.h"
#include "race/control/racetvboard.h"
#include "app/pagetable.h"
#include "cadrelui/pagestack.h"
#include "race/stationprotocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <memory>

namespace sp = rigvane::stationprotocol;

namespace {

// Stores a list of exactly one station, replacing the list that was there. The id is fixed, so a
// test can look the station up by it later. Call this before the window is built, which is when
// the tests expect the list to be read.
void storeStation(const QString &host, int port = 12345)
{
    const QJsonObject record {{"id", "0e5a1b2c"}, {"name", "Bay"}, {"host", host}, {"port", port}};
    QSettings().setValue(QStringLiteral("raceControl/stations"),
                         QJsonDocument(QJsonArray {record}).toJson(QJsonDocument::Compact));
}

} // namespace

class TstMainWindowRace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
        // Settings outlast a test, and the window writes to them as well. An active flag or
        // station left by one test would otherwise be restored in the next.
        QSettings().clear();
    }

    void raceControlRestoredFromTheSettings()
    {
        storeStation(QStringLiteral("198.51.100.9"));
        QSettings().setValue(QStringLiteral("raceControl/active"), true);
        MainWindow window;
        rigvane::RaceControl *control = window.raceControl();
        QVERIFY(control);
        QCOMPARE(control->parent(), &window);
        QVERIFY(control->isActive());
        // The stored record has no field about inclusion, yet its station must come up included.
        QCOMPARE(control->included(), QStringList({"0e5a1b2c"}));
        // Links wait for the race page.
        QVERIFY(control->links().isEmpty());
    }

    void activeHere_managesOwnCar_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("vehicle");
        QTest::addColumn<bool>("managed");
        // Managed needs both a host that is this PC and a car as the vehicle. The two false rows
        // each change just one of these.
        QTest::newRow("this PC, car") << "127.0.0.1" << "rc_car" << true;
        QTest::newRow("this PC by name") << "localhost" << "rc_car" << true;
        QTest::newRow("another PC") << "198.51.100.9" << "rc_car" << false;
        QTest::newRow("this PC, helicopter") << "127.0.0.1" << "rc_helicopter" << false;
    }

    void activeHere_managesOwnCar()
    {
        QFETCH(QString, host);
        QFETCH(QString, vehicle);
        QFETCH(bool, managed);
        // The test starts no station, so the outcome cannot depend on an answer from one.
        storeStation(host, 1);
        MainWindow window;
        window.controller()->profileManager()->ensureProfileForVehicle(vehicle, QStringLiteral("Mine"));
        // Checked before the switch, so that a true further down has to come from setActive(true).
        QVERIFY(!window.controller()->loungeState().managed);

        window.raceControl()->setActive(true);
        QCOMPARE(window.controller()->loungeState().managed, managed);
        // Nothing happens on the way out.
        window.raceControl()->setActive(false);
        // For "this PC, car" this is still true: switching race control off does not by itself
        // release the car.
        QCOMPARE(window.controller()->loungeState().managed, managed);
    }

    void leaveQuestion_data()
    {
        QTest::addColumn<bool>("raceControlHere");
        QTest::addColumn<QMessageBox::StandardButton>("button");
        QTest::addColumn<QString>("textStart");
        QTest::addColumn<bool>("activeAfter");
        QTest::addColumn<bool>("optedOutAfter");
        // Yes both switches race control off and opts the car out, while Cancel changes neither.
        // In the last row race control was off from the start, so the text and the opt-out are
        // what that row tests.
        QTest::newRow("race control here, yes")
            << true << QMessageBox::Yes << "This deactivates race control on this PC." << false << true;
        QTest::newRow("race control here, cancel")
            << true << QMessageBox::Cancel << "This deactivates race control on this PC." << true << false;
        QTest::newRow("race control elsewhere, yes")
            << false << QMessageBox::Yes << "Race control has this car." << false << true;
    }

    void leaveQuestion()
    {
        QFETCH(bool, raceControlHere);
        QFETCH(QMessageBox::StandardButton, button);
        QFETCH(QString, textStart);
        QFETCH(bool, activeAfter);
        QFETCH(bool, optedOutAfter);
        MainWindow window;
        window.raceControl()->setActive(raceControlHere);
        window.controller()->raceHold()->stop(QString(sp::StopOperator));

        cadreltest::ModalAnswerer answerer;
        // Queued before the call, so the box finds its answer even while the call is blocked by
        // it.
        answerer.answer(button);
        window.statusDisplays()->confirmLeaveRaceControl();
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.last().title, QStringLiteral("Leave race control"));
        QVERIFY2(answerer.last().text.startsWith(textStart), qPrintable(answerer.last().text));
        QVERIFY(answerer.last().text.contains(QLatin1String("\n\nOnly leave if nobody is running a race")));
        QCOMPARE(window.raceControl()->isActive(), activeAfter);
        QCOMPARE(window.controller()->loungeState().optedOut, optedOutAfter);
        // The outcome must reach the settings too, since the next start restores race control from
        // them. In the "elsewhere" row a missing key also passes, because an empty QVariant
        // converts to false.
        QCOMPARE(QSettings().value(QStringLiteral("raceControl/active")).toBool(), activeAfter);
    }

    void racePage_isPageSevenAndOpensTheLinksOnItsFirstShow_data()
    {
        QTest::addColumn<bool>("snapshot");
        QTest::newRow("running") << false;
        QTest::newRow("snapshot mode") << true;
    }

    void racePage_isPageSevenAndOpensTheLinksOnItsFirstShow()
    {
        QFETCH(bool, snapshot);
        cadreltest::ScriptedStation station;
        // The station has to listen before it is stored, because the record needs the port it
        // ended up with.
        QVERIFY(station.listen(QHostAddress(QStringLiteral("127.0.0.2"))));
        station.setReply(QString(sp::GetLoungeState), {{"deviceId", "TX1"}, {"supported", true}});
        storeStation(QStringLiteral("127.0.0.2"), station.port());
        QSettings().setValue(QStringLiteral("raceControl/active"), true);
        QTemporaryDir snapshots;
        if (snapshot)
            qputenv("VEQCADREL_SNAPSHOT_DIR", snapshots.path().toUtf8());
        // The guard also runs when a failed check returns early; otherwise the variable would leak
        // into later tests. It is declared before the window and so fires after the window is
        // gone, keeping the mode the same for the window's whole life.
        auto unset = qScopeGuard([] { qunsetenv("VEQCADREL_SNAPSHOT_DIR"); });
        MainWindow window;
        auto *stack = window.findChild<cadrel::PageStack *>(QStringLiteral("contentStack"));
        QVERIFY(stack);
        QVERIFY(window.raceControlPage());
        QCOMPARE(stack->widget(rigvane::Page::RaceControl), window.raceControlPage());
        QCOMPARE(window.raceControlPage()->tvBoard()->parent(), window.raceControlPage());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        rigvane::RaceControl *control = window.raceControl();
        // Showing the window is not enough to open links; it takes the race page itself.
        QVERIFY(control->links().isEmpty());
        window.goToPage(rigvane::Page::RaceControl);
        QTRY_VERIFY(window.raceControlPage()->isVisible());
        if (snapshot) {
            // That something does not happen cannot be polled for, so a link gets 200 ms to appear
            // before the checks that none did.
            QTest::qWait(200);
            QVERIFY(control->links().isEmpty());
            QCOMPARE(station.clientCount(), 0);
        } else {
            // Both ends are checked: the station counts one client, and the window's own view of
            // the station turns Online.
            QTRY_COMPARE(station.clientCount(), 1);
            QTRY_COMPARE(control->station(QStringLiteral("0e5a1b2c"))->state, rigvane::RaceStation::Online);
        }
    }

    void closingWindow_switchesStationWatchdogsOffFirst()
    {
        cadreltest::ScriptedStation station;
        QVERIFY(station.listen(QHostAddress(QStringLiteral("127.0.0.2"))));
        station.setReply(QString(sp::GetLoungeState), {{"deviceId", "TX1"}, {"supported", true}});
        storeStation(QStringLiteral("127.0.0.2"), station.port());
        QSettings().setValue(QStringLiteral("raceControl/watchdog"), true);
        {
            // The inner scope destroys the window while the station lives on, so the messages and
            // the close can be examined afterwards.
            MainWindow window;
            rigvane::RaceControl *control = window.raceControl();
            control->setActive(true);
            // This window is not shown, so the step that the race page's first show would trigger
            // is called directly.
            control->openLinksOnFirstShow();
            // The link must be up before the scope ends, or there would be no connection to send
            // the switch-off on.
            QTRY_COMPARE(control->station(QStringLiteral("0e5a1b2c"))->state, rigvane::RaceStation::Online);
        }
        QTRY_COMPARE(station.closes().size(), 1);
        QCOMPARE(station.closes().first().code, 1000);
        const QList<cadreltest::ScriptedStation::Received> received = station.received();
        // Guards the last() calls below, which must not be made on an empty list.
        QVERIFY(!received.isEmpty());
        // The switch-off has to be the very last message: the link may close only after it, and
        // nothing may follow that could undo it.
        QCOMPARE(received.last().object.value(sp::KeyEvent).toString(), QString(sp::SetLoungeWatchdog));
        QCOMPARE(received.last().object.value(sp::KeyData).toObject(), (QJsonObject {{"enabled", false}}));
    }
};

CADREL_TEST_MAIN(TstMainWindowRace)
#include "tst_mainwindowrace.moc"
