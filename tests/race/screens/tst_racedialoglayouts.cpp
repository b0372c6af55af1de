// The race dialogs filled the way a venue fills them, laid out at the smallest screen users
// have: no widget on top of another, nothing clipped, no label smaller than its text. Built
// twice, once per theme (the theme is installed once per process).
#include "testmain.h"
#include "testtheme.h"

#include "fakenetworkinterfacelister.h"
#include "layoutprobe.h"
#include "../control/racemanagerrig.h"

#include "cadrelui/dialogchrome.h"
#include "cadrelui/theme/theme.h"
#include "race/screens/lapbridgeconnectdialog.h"
#include "race/screens/lapbridgedialog.h"
#include "race/screens/racelistdialog.h"
#include "race/screens/racestationsdialog.h"
#include "race/screens/racetagdialog.h"

#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <memory>

using cadreltest::RaceManagerRig;

// Each data row gets its own rig from init(), opens one dialog on it and ends in the same
// overlapProblems() check, whose findings are joined into the failure message.
class TstRaceDialogLayouts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        cadreltest::installTestTheme();
    }

    // Runs before every data row, so races added or passes recorded by one row never reach the
    // next. Station 3 moves to the first added race, while the second added race gets no station
    // here.
    void init()
    {
        // Created before the rig and the timer, and released after both in cleanup(), so the fake
        // interfaces are in place for as long as those two exist.
        m_interfaces = std::make_unique<cadreltest::FakeNetworkInterfaceLister>();
        m_interfaces->setLoopbackOnly();
        m_rig = std::make_unique<RaceManagerRig>();
        QVERIFY(m_rig->startStations(4));
        m_rig->build();
        const QString second = m_rig->manager()->addRace();
        m_rig->manager()->addRace();
        m_rig->manager()->moveStation(RaceManagerRig::id(3), second);
        // A long name puts pressure on the width of whatever shows it, which short default names
        // would not do.
        m_rig->control()->renameStation(RaceManagerRig::id(1), QStringLiteral("Simulator bay with a long name"));
        m_rig->control()->setIncluded(RaceManagerRig::id(2), false);
        // These numbers match passes recorded in build(): 4711 belongs to station 0 and 8 to
        // station 1.
        m_rig->manager()->setTransponder(RaceManagerRig::id(0), 4711);
        m_rig->manager()->setTransponder(RaceManagerRig::id(1), 8);
        m_timer = std::make_unique<rigvane::LapTimer>(QStringLiteral("layout"));
    }

    void cleanup()
    {
        // Objects waiting on deleteLater() go first, while the manager and timer they may point to
        // still exist. The resets then run in the reverse order of init().
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_timer.reset();
        m_rig.reset();
        m_interfaces.reset();
    }

    void dialog_laysOutWithoutOverlap_data()
    {
        // The number selects the case in build(). Rows 3 and 4 build the same dialog and differ
        // only in whether the test hands it found bridges.
        QTest::addColumn<int>("which");
        QTest::newRow("stations with scan results") << 0;
        QTest::newRow("races") << 1;
        QTest::newRow("transponder with crossings") << 2;
        QTest::newRow("lap bridge choice") << 3;
        QTest::newRow("lap bridge not found") << 4;
        QTest::newRow("lap bridge settings") << 5;
    }

    void dialog_laysOutWithoutOverlap()
    {
        QFETCH(int, which);
        // The test owns the dialog, and it is destroyed when this function returns, before
        // cleanup() resets the manager and timer it was built on.
        std::unique_ptr<QDialog> dialog(build(which));
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        if (auto *connect = qobject_cast<rigvane::LapBridgeConnectDialog *>(dialog.get())) {
            // Its own search (nothing to sweep here) ends first; then the list is shown.
            QTRY_COMPARE(connect->findChild<QLabel *>("bridgeSearchStatus")->text(), QStringLiteral("Not showing up?"));
            // Row 4 skips this and keeps the state the search ended in. The second bridge carries
            // only an address, so an entry without its other two texts is laid out as well.
            if (which == 3)
                connect->showFound({{QStringLiteral("10.0.0.20"), QStringLiteral("Main straight bridge"),
                                     QStringLiteral("B-12")},
                                    {QStringLiteral("10.0.0.21"), QString(), QString()}});
        }
        // Widgets replaced during filling may still be children until their deferred delete is
        // delivered, and would then be measured along with the new ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QSize screen(1280, 720);
        cadrel::fitDialogToArea(dialog.get(), screen);
        // Forces pending geometry changes through now, so the size and overlap checks don't read
        // stale positions.
        if (QLayout *layout = dialog->layout())
            layout->activate();
        QCoreApplication::processEvents();
        QVERIFY2(dialog->width() <= screen.width() && dialog->height() <= screen.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(dialog->width()).arg(dialog->height())));
        const QStringList problems = cadreltest::overlapProblems(dialog.get());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // Races added while the dialog is open: it grows to fit them, up to its screen, and past
    // that its rows scroll; they never sit on top of each other.
    void races_growWhileOpen_data()
    {
        // One and three are small steps in growth; thirty is meant to reach the screen limit and
        // so the scrolling branch below.
        QTest::addColumn<int>("added");
        QTest::newRow("one") << 1;
        QTest::newRow("three") << 3;
        QTest::newRow("more than the screen holds") << 30;
    }
    void races_growWhileOpen()
    {
        QFETCH(int, added);
        rigvane::RaceListDialog dialog(m_rig->manager());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Taken once the window is exposed, so the later comparison measures growth from the added
        // races and not from the first show.
        const int before = dialog.height();
        for (int i = 0; i < added; ++i)
            m_rig->manager()->addRace();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dialog.layout()->activate();
        QCoreApplication::processEvents();
        QVERIFY(dialog.height() > before);
        const QRect area = dialog.screen()->availableGeometry();
        // Compares position as well as size: a dialog that is short enough but has grown past the
        // lower edge of the screen fails too.
        QVERIFY2(area.contains(dialog.geometry()),
                 qPrintable(QStringLiteral("%1x%2").arg(dialog.width()).arg(dialog.height())));
        // Short of the screen, every row is in view; at it, the rows scroll.
        auto *rows = dialog.findChild<QScrollArea *>();
        QVERIFY(rows);
        // With an area 720 high, a dialog of 500 must give the rows their full size hint. A dialog
        // of 720 must instead have a scroll range above zero, meaning the content is taller than
        // the view.
        if (dialog.height() < area.height())
            QVERIFY(rows->height() >= rows->sizeHint().height());
        else
            QVERIFY(rows->verticalScrollBar()->maximum() > 0);
        const QStringList problems = cadreltest::overlapProblems(&dialog);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

private:
    // Returns a new dialog without a parent, so the caller must take ownership. Its content is
    // filled in before it is shown.
    QDialog *build(int which)
    {
        rigvane::RaceManager *manager = m_rig->manager();
        switch (which) {
        case 0: {
            auto *dialog = new rigvane::RaceStationsDialog(m_rig->control());
            dialog->findChild<QLineEdit *>("stationAddress")->setText(QStringLiteral("192.168.1.24"));
            // Each result is an address and a further text split by a bar; the second one has
            // nothing after the bar, so both forms get a row.
            dialog->showScanResults({QStringLiteral("192.168.1.30|2.4.1"), QStringLiteral("192.168.1.31|")});
            return dialog;
        }
        case 1:
            return new rigvane::RaceListDialog(manager);
        case 2: {
            // The passes go in before the dialog is built, so they already exist when it opens.
            // 4711 is this station's own number, 8 is station 1's, and 1234567 was given to no
            // station in init(). The latest pass is the one for 8, at 2000 before the rig's wall
            // value.
            rigvane::LapTimer *timer = manager->lapTimer(manager->races().first().id);
            timer->recordPass(4711, 100, m_rig->wall - 12000);
            timer->recordPass(8, 100, m_rig->wall - 2000);
            timer->recordPass(1234567, 100, m_rig->wall - 400000);
            return new rigvane::RaceTagDialog(manager, RaceManagerRig::id(0));
        }
        case 3:
        case 4:
            return new rigvane::LapBridgeConnectDialog(m_timer.get());
        // Row 5 lands here, as would any row added without a case of its own.
        default:
            return new rigvane::LapBridgeDialog(m_timer.get());
        }
    }

    std::unique_ptr<cadreltest::FakeNetworkInterfaceLister> m_interfaces;
    std::unique_ptr<RaceManagerRig> m_rig;
    std::unique_ptr<rigvane::LapTimer> m_timer;
};

CADREL_TEST_MAIN(TstRaceDialogLayouts)
#include "tst_racedialoglayouts.moc"
