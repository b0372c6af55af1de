/*
 * Tests the main window as a whole: moving between its eight pages, building them late, the terms
 * gate before the vehicle sections, the theme switch with its restart, and connecting saved
 * devices. Most tests build a MainWindow, drive it through its methods, signals emitted on its
 * children or synthetic mouse events, and read the outcome through Shell. Device tests create a
 * ControllerRig before the window, because saved devices are tried during construction. Dialogs
 * block the call that opens them, so a ModalAnswerer gets its answers beforehand. Settings and the
 * profile folder outlive a window, so init() clears both before each test.
 */
#include "testmain.h"

#include "../core/controllerrig.h"
#include "modalanswerer.h"

#include "app/dashboardpage.h"
#include "app/mainwindow.h"
#include "app/motionchooserpage.h"
#include "app/vehiclechooserpage.h"
#include "app/pagetable.h"
#include "app/snapshotrunner.h"
#include "cadrelui/components/card.h"
#include "cadrelui/components/monogram.h"
#include "cadrelui/components/pill.h"
#include "cadrelui/components/toast.h"
#include "cadrelui/pageheader.h"
#include "cadrelui/pagestack.h"
#include "cadrelui/sidebar.h"
#include "cadrelui/theme/theme.h"
#include "cadrelui/titlebar.h"
#include "cadrelui/winbutton.h"
#include "core/rigvanecontroller.h"
#include "heli/helicoptersetupwidget.h"
#include "motion/motionsystemwidget.h"
#include "race/screens/racecontrolpage.h"
#include "profiles/helicopterconfig.h"
#include "app/autoconnectretry.h"
#include "core/deviceidentitymatcher.h"
#include "profiles/deviceidentity.h"
#include "profiles/profilemanager.h"
#include "cadrelui/messagebox.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QSettings>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <memory>

using cadreltest::ControllerRig;

namespace {
using rigvane::Page;

// Looks up the window's parts once so tests can read them briefly. The pointers belong to the
// window, so a Shell is created after it and must not be used once the window is gone.
struct Shell
{
    explicit Shell(MainWindow &w)
        : header(w.findChild<cadrel::PageHeader *>())
        , stack(w.findChild<cadrel::PageStack *>(QStringLiteral("contentStack")))
        , sidebar(w.findChild<cadrel::Sidebar *>())
    {
        // The order has to match the short names in visiblePills(), which pairs the two lists by
        // index.
        for (const char *name : {"transmitterPill", "webPill", "controllerPill", "profilePill"})
            pills << w.findChild<cadrel::Pill *>(QLatin1String(name));
    }

    QString title() const { return header->titleLabel()->text(); }
    // The back link's section name, empty while it is hidden.
    QString back() const
    {
        // isHidden() reports an explicit hide, so it also works in tests that never show the
        // window, where isVisible() would be false for everything. The last space-separated word
        // is kept: a link ending in "Motion System" reads as "System".
        return header->backButton()->isHidden() ? QString()
                                                : header->backButton()->text().section(QLatin1Char(' '), -1);
    }
    // "tx web ctl prof" with the visible pills.
    QString visiblePills() const
    {
        static const char *names[] = {"tx", "web", "ctl", "prof"};
        QStringList out;
        // Asks isHidden() for the same reason as back(): in a window that was not shown, no pill
        // counts as visible.
        for (int i = 0; i < pills.size(); ++i)
            if (!pills[i]->isHidden())
                out << QLatin1String(names[i]);
        return out.join(QLatin1Char(' '));
    }

    cadrel::PageHeader *header;
    cadrel::PageStack *stack;
    cadrel::Sidebar *sidebar;
    QList<cadrel::Pill *> pills;
};

// One call of the process starter, recorded in place of launching a program. transmittingAtStart
// holds the controller's state at the moment of that call, which shows whether transmission
// stopped before or after it.
struct Restart
{
    QString program;
    QStringList arguments;
    bool transmittingAtStart = false;
};

// Saves a wheel base identity in the active car profile before the window starts.
void saveWheel(ControllerRig &rig, const QUuid &guid, const QString &productName)
{
    // This is the rig's controller, not the window's; the window finds the identity when it is
    // constructed later. The car profile is made active first because the device is stored in
    // whichever profile is active.
    rigvane::ProfileManager *profiles = rig.controller->profileManager();
    profiles->ensureProfileForVehicle(QStringLiteral("rc_car"), QStringLiteral("Car"));
    profiles->setWheelBaseDevice(rigvane::DeviceIdentityMatcher::identityOf(productName, guid));
}

// Adds a device to the rig's scripted backend while a test is running. Its product GUID is new on
// each call, so a match with the saved identity has to rest on the name and the instance GUID.
void plugWheel(ControllerRig &rig, const QUuid &guid, const QString &productName)
{
    rigvane::ScriptedInputBackend::Device d;
    d.instanceName = productName;
    d.productName = productName;
    d.instanceGuid = guid;
    d.productGuid = QUuid::createUuid();
    d.axes = 8;
    d.buttons = 16;
    rig.backend.addDevice(d);
}

QString toastText(MainWindow &w)
{
    // Gives an empty string when no toast exists, so a test can compare with QString() to show
    // that nothing was announced.
    auto *toast = w.findChild<cadrel::Toast *>();
    return toast ? toast->text() : QString();
}

// Connects the window's own controller to the rig's transmitter, wheel and pedals and starts
// transmission.
bool startTransmitting(MainWindow &w, ControllerRig &rig)
{
    rigvane::RigvaneController *c = w.controller();
    // The rig's end has to be open before the controller connects to its port name; the short
    // circuit skips the connection if opening fails.
    if (!rig.openTransmitter() || !c->connectTransmitter(rig.transmitter.portName(), 115200))
        return false;
    // Each slot needs its input backend before it can open a device. The wheel slot takes the
    // rig's wheel and the other one its pedals; the first failure ends the setup.
    for (rigvane::InputDevice *slot : {c->wheelBaseDevice(), c->pedalsDevice()}) {
        if (!slot->ensureDirectInput()
            || !slot->open(slot == c->wheelBaseDevice() ? ControllerRig::Wheel : ControllerRig::Pedals))
            return false;
    }
    for (int i = 0; i < 6; ++i)
        c->pollInputDevices();
    c->startTransmission();
    // isRunning() tells what the controller believes, while the START line shows that the command
    // came through the port. Tests that later wait for STOP therefore begin from a transmission
    // that really started.
    return c->isRunning() && rig.transmitter.waitForLine("START");
}
} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
        // Accepted terms and a chosen theme are kept in QSettings. Left over from an earlier test,
        // an acceptance would skip the terms dialog and leave a queued answer unused.
        QSettings().clear();
        // Removes profiles saved by earlier tests, so a window starts without their devices or
        // vehicle types.
        QDir(rigvane::ProfileManager::defaultProfilesFolder()).removeRecursively();
    }

    void construction_showsDashboard()
    {
        MainWindow w;
        Shell shell(w);
        QCOMPARE(w.windowTitle(), QStringLiteral("Quennel Cadrel"));
        QVERIFY(w.windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(w.minimumSize(), QSize(1000, 680));
        QCOMPARE(shell.stack->count(), 8);
        QCOMPARE(w.currentPage(), 0);
        QCOMPARE(shell.title(), QStringLiteral("Dashboard"));
        // Empty strings here mean a hidden back link and no visible pill, which is how Shell
        // reports both.
        QCOMPARE(shell.back(), QString());
        QCOMPARE(shell.visiblePills(), QString());
        QCOMPARE(shell.sidebar->currentIndex(), 0);
    }

    // The window is built with the dashboard only; every other page has a stand-in until it
    // is first shown (by its opener, or by the snapshot runner, which goes through goToPage
    // too) or asked for by its accessor, and is built once.
    void pages_builtWhenFirstShownOrAskedFor()
    {
        MainWindow w;
        Shell shell(w);
        const QList<int> later = {Page::RcCar,         Page::Info,        Page::VehicleChooser,
                                  Page::RcHelicopter,  Page::MotionChooser, Page::MotionPanel,
                                  Page::RaceControl};
        QVERIFY(w.isPageBuilt(Page::Dashboard));
        // Passes the page number as the message, since the loop would otherwise not tell which
        // page was built too early.
        for (int index : later)
            QVERIFY2(!w.isPageBuilt(index), qPrintable(QString::number(index)));
        QCOMPARE(shell.stack->count(), int(Page::Count));

        // From its opener: the sidebar's race control item.
        emit shell.sidebar->navigate(3);
        QVERIFY(w.isPageBuilt(Page::RaceControl));
        rigvane::RaceControlPage *race = w.raceControlPage();
        QVERIFY(race);
        QCOMPARE(shell.stack->currentWidget(), race);
        QCOMPARE(shell.stack->indexOf(race), int(Page::RaceControl));
        QCOMPARE(shell.stack->count(), int(Page::Count));
        // Asked for without being shown: the motion page and its controller, which the motion
        // pill follows from then on.
        QVERIFY(!w.isPageBuilt(Page::MotionPanel));
        // Asking for the controller is enough to build the motion page; the check just before
        // shows it did not exist yet.
        QVERIFY(w.motionController());
        QWidget *motion = w.motionPage();
        // isAncestorOf() is false for the widget itself, so the stack entry here is a container
        // around the motion page, unlike race control, which is the entry itself. The current page
        // must not change, because asking is not showing.
        QVERIFY(shell.stack->widget(Page::MotionPanel)->isAncestorOf(motion));
        QCOMPARE(w.currentPage(), int(Page::RaceControl));
        QVERIFY(shell.stack->widget(Page::RcHelicopter)->findChildren<QWidget *>().isEmpty());
        QWidget *helicopter = w.helicopterPage();
        QVERIFY(shell.stack->widget(Page::RcHelicopter)->isAncestorOf(helicopter));

        // Every page in the snapshot runner's order: each shows itself, not a stand-in, and a
        // second visit finds the same page.
        QList<QWidget *> shown;
        for (int index : rigvane::SnapshotRunner::pageSchedule()) {
            w.goToPage(index);
            QVERIFY(w.isPageBuilt(index));
            QVERIFY2(!shell.stack->currentWidget()->findChildren<QWidget *>().isEmpty(),
                     qPrintable(QString::number(index)));
            shown << shell.stack->currentWidget();
        }
        w.goToPage(Page::RaceControl);
        QCOMPARE(shell.stack->currentWidget(), race);
        QCOMPARE(shell.stack->count(), int(Page::Count));
        // The set drops duplicates, so its size equals Page::Count when the schedule reaches all
        // the pages and no two of them share a widget.
        QCOMPARE(QSet<QWidget *>(shown.cbegin(), shown.cend()).size(), int(Page::Count));
    }

    void goToPage_setsHeaderSidebarAndPills_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("back");
        // The sidebar column holds the selected item, with -1 for none, as on the Info page, which
        // belongs to no section.
        QTest::addColumn<int>("sidebar");
        QTest::addColumn<QString>("pills");
        QTest::newRow("0") << 0 << "Dashboard" << "" << 0 << "";
        QTest::newRow("1") << 1 << "RC Car" << "Rigvane" << 2 << "tx web prof";
        QTest::newRow("2") << 2 << "Info" << "" << -1 << "";
        QTest::newRow("3") << 3 << "Rigvane" << "" << 2 << "tx web";
        QTest::newRow("4") << 4 << "RC Helicopter" << "Rigvane" << 2 << "tx web prof";
        QTest::newRow("5") << 5 << "VEQ Motion System" << "" << 1 << "ctl";
        QTest::newRow("6") << 6 << "5DOF VEQ Motion System" << "System" << 1 << "ctl";
        QTest::newRow("7") << 7 << "Race control" << "" << 3 << "";
        // Index 9 lies past the last page, 7. The window still reports it as current, but the
        // title is empty, the back link and pills are hidden and the sidebar falls back to item 0.
        QTest::newRow("outside") << 9 << "" << "" << 0 << "";
    }
    void goToPage_setsHeaderSidebarAndPills()
    {
        QFETCH(int, index);
        QFETCH(QString, title);
        QFETCH(QString, back);
        QFETCH(int, sidebar);
        QFETCH(QString, pills);

        MainWindow w;
        Shell shell(w);
        // Start elsewhere, so every field has to change.
        w.goToPage(index == 4 ? 5 : 4);
        w.goToPage(index);
        QCOMPARE(w.currentPage(), index);
        // The stack has no entry for index 9, so its current index is compared for real pages
        // alone.
        if (index < shell.stack->count())
            QCOMPARE(shell.stack->currentIndex(), index);
        QCOMPARE(shell.title(), title);
        QCOMPARE(shell.back(), back);
        // Any negative index counts as "nothing selected", so the test does not depend on which
        // negative value the sidebar uses.
        QCOMPARE(shell.sidebar->currentIndex() < 0 ? -1 : shell.sidebar->currentIndex(), sidebar);
        QCOMPARE(shell.visiblePills(), pills);
    }

    void sidebar_navigatesToItsSections_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("page");
        QTest::newRow("dashboard") << 0 << 0;
        QTest::newRow("motion system") << 1 << 5;
        QTest::newRow("rigvane") << 2 << 3;
        QTest::newRow("race control") << 3 << 7;
        // The expected page is 2 because the test starts there; an ignored item leaves the window
        // where it was.
        QTest::newRow("unknown item is ignored") << 4 << 2;
        QTest::newRow("negative item is ignored") << -1 << 2;
    }
    void sidebar_navigatesToItsSections()
    {
        QFETCH(int, item);
        QFETCH(int, page);
        MainWindow w;
        Shell shell(w);
        // Starts on Info because no sidebar item leads to it. Starting on the Dashboard would let
        // item 0 pass even if its signal did nothing.
        emit shell.sidebar->infoRequested();
        QCOMPARE(w.currentPage(), 2);
        emit shell.sidebar->navigate(item);
        QCOMPARE(w.currentPage(), page);
    }

    void backLink_leadsToTheSectionChooser_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        // The car and helicopter pages, 1 and 4, go back to the vehicle chooser, 3; the motion
        // panel, 6, goes back to the motion chooser, 5. The way the user came plays no part, as
        // goToPage() jumps straight there.
        QTest::newRow("car") << 1 << 3;
        QTest::newRow("helicopter") << 4 << 3;
        QTest::newRow("motion panel") << 6 << 5;
    }
    void backLink_leadsToTheSectionChooser()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        MainWindow w;
        Shell shell(w);
        w.goToPage(from);
        emit shell.header->backClicked();
        QCOMPARE(w.currentPage(), to);
    }

    void cards_openTheirSections()
    {
        MainWindow w;
        w.show();
        Shell shell(w);
        // A failed QVERIFY2 in a lambda returns from the lambda alone. The failure is recorded and
        // the click skipped, but the test body goes on to its next comparison.
        const auto click = [&](const QString &name) {
            auto *card = w.findChild<cadrel::Card *>(name);
            QVERIFY2(card, qPrintable(name));
            QTest::mouseClick(card, Qt::LeftButton);
        };
        // The product cards are told apart by their order in the dashboard: the first opens the
        // vehicle chooser, page 3, and the second the motion chooser, page 5.
        const QList<cadrel::Card *> products = shell.stack->widget(0)->findChildren<cadrel::Card *>();
        QCOMPARE(products.size(), 2);
        QTest::mouseClick(products.at(1), Qt::LeftButton);
        QCOMPARE(w.currentPage(), 5);
        click(QStringLiteral("motionCard_motion_5dof"));
        QCOMPARE(w.currentPage(), 6);
        QCOMPARE(shell.back(), QStringLiteral("System"));

        // QTest sends the click to the card itself, so it arrives although the dashboard is no
        // longer the page in front.
        QTest::mouseClick(products.at(0), Qt::LeftButton);
        QCOMPARE(w.currentPage(), 3);
        // The airplane is not supported yet: its card takes no click.
        click(QStringLiteral("vehicleCard_rc_airplane"));
        QCOMPARE(w.currentPage(), 3);
        QCOMPARE(toastText(w), QString());
    }

    // On a screen wider than the content's 1336 px the chooser content keeps to the left.
    void choosers_contentKeepsToTheLeftWhenWide()
    {
        const QList<std::function<rigvane::ChooserPage *()>> makers = {
            [] { return new rigvane::DashboardPage; },
            [] { return new rigvane::VehicleChooserPage; },
            [] { return new rigvane::MotionChooserPage; },
        };
        for (const auto &make : makers) {
            // The makers return pages without a parent, so the unique_ptr owns them and closes one
            // before the next is made.
            std::unique_ptr<rigvane::ChooserPage> page(make());
            // At 1900 px wide, 564 px are left beside the 1336 px content. Centred content would
            // start at x = 282, so x = 0 tells the two layouts apart clearly.
            page->resize(1900, 900);
            page->show();
            QVERIFY(QTest::qWaitForWindowExposed(page.get()));
            // Lets layout work still queued after the exposure finish before the geometry is read.
            QApplication::processEvents();
            QCOMPARE(page->content()->width(), 1336);
            QCOMPARE(page->content()->x(), 0);
        }
    }

    // Each product card's arrow badge sits beside the titles, centred on the row's height like
    // the monogram, not at its top.
    void productCards_arrowBadgeCentredInItsRow()
    {
        MainWindow w;
        w.show();
        Shell shell(w);
        const QList<cadrel::Card *> products = shell.stack->widget(0)->findChildren<cadrel::Card *>();
        QCOMPARE(products.size(), 2);
        for (cadrel::Card *card : products) {
            QLabel *badge = nullptr;
            // The badge is recognised by its arrow text, so changing that character in the card
            // means changing it here too.
            for (QLabel *label : card->findChildren<QLabel *>()) {
                if (label->text() == QStringLiteral("→"))
                    badge = label;
            }
            auto *monogram = card->findChild<cadrel::Monogram *>();
            QVERIFY(badge && monogram);
            // Retries until the layout has placed both widgets; the checks that follow rely on
            // that settled geometry.
            QTRY_VERIFY(badge->geometry().center().x() > monogram->geometry().right());
            QCOMPARE(badge->size(), QSize(36, 36));
            // QRect::center() uses whole pixels, so two items of odd and even height centred on
            // the same line can differ by one.
            QVERIFY(qAbs(badge->geometry().center().y() - monogram->geometry().center().y()) <= 1);
        }
    }

    // The resize band along the frameless window's edges shows the resize cursors; the press
    // there is handed to the window system, which the offscreen platform does not have.
    void edgeBand_showsResizeCursors_data()
    {
        QTest::addColumn<QPoint>("offsetFromCentre");
        QTest::addColumn<int>("shape");
        // The offsets are far larger than any window, so the clamp in the test turns them into an
        // edge whatever size the window gets; a zero keeps that axis in the middle.
        QTest::newRow("left edge") << QPoint(-10000, 0) << int(Qt::SizeHorCursor);
        QTest::newRow("right edge") << QPoint(10000, 0) << int(Qt::SizeHorCursor);
        QTest::newRow("bottom edge") << QPoint(0, 10000) << int(Qt::SizeVerCursor);
        QTest::newRow("top edge over the title bar") << QPoint(0, -10000) << int(Qt::SizeVerCursor);
        QTest::newRow("bottom-right corner") << QPoint(10000, 10000) << int(Qt::SizeFDiagCursor);
        QTest::newRow("top-right corner") << QPoint(10000, -10000) << int(Qt::SizeBDiagCursor);
    }
    void edgeBand_showsResizeCursors()
    {
        QFETCH(QPoint, offsetFromCentre);
        QFETCH(int, shape);
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // With a width of 1000, r runs from 0 to 999 and its centre is 499. An offset of -10000
        // gives -9501, clamped to 1, and +10000 is clamped to 998, so both points lie one pixel
        // inside the edge.
        const QRect r = w.rect();
        // Clamp into the outermost pixel row or column the offset points at.
        const QPoint p(qBound(r.left() + 1, r.center().x() + offsetFromCentre.x(), r.right() - 1),
                       qBound(r.top() + 1, r.center().y() + offsetFromCentre.y(), r.bottom() - 1));
        // The moves go to the window's handle rather than to a chosen widget, so they land on
        // whatever lies under the point, such as the title bar at the top edge.
        QWindow *handle = w.windowHandle();
        // The band shows its cursor as the application's override cursor. -1 stands for no
        // override, a value that no Qt cursor shape has, so it cannot be mistaken for the arrow,
        // which is 0.
        const auto bandCursor = [] {
            const QCursor *c = QGuiApplication::overrideCursor();
            return c ? int(c->shape()) : -1;
        };
        QTest::mouseMove(handle, p);
        QCOMPARE(bandCursor(), shape);
        // Back inside, the widgets' own cursors apply again.
        QTest::mouseMove(handle, r.center());
        QCOMPARE(bandCursor(), -1);

        // A maximised window has no band.
        w.showMaximized();
        QTRY_VERIFY(w.isMaximized());
        // The same kind of point, one pixel in from the left at mid height, gives the horizontal
        // resize cursor in a normal window.
        QTest::mouseMove(handle, QPoint(1, w.height() / 2));
        QCOMPARE(bandCursor(), -1);
    }

    // The title bar's buttons act on the window, and the maximise button follows the state it
    // leaves the window in.
    void titleBarButtons_actOnTheWindow()
    {
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *bar = w.findChild<cadrel::TitleBar *>();
        QVERIFY(bar);
        // Taken by position: the maximise button is the second in the bar's list, so a new order
        // of the buttons breaks this test.
        cadrel::WinButton *maximise = bar->buttons().at(1);

        // One signal serves both directions: it maximises a normal window and restores a maximised
        // one. The checks retry because a window state change may arrive later through the event
        // loop.
        emit bar->maximizeRequested();
        QTRY_VERIFY(w.isMaximized());
        QTRY_VERIFY(maximise->isMaximized());
        QCOMPARE(maximise->toolTip(), QStringLiteral("Restore"));
        emit bar->maximizeRequested();
        QTRY_VERIFY(!w.isMaximized());
        QTRY_VERIFY(!maximise->isMaximized());
        QCOMPARE(maximise->toolTip(), QStringLiteral("Maximize"));

        emit bar->minimizeRequested();
        QTRY_VERIFY(w.isMinimized());
        w.showNormal();
        emit bar->closeRequested();
        QTRY_VERIFY(!w.isVisible());
    }

    void unknownKeys_areIgnoredOrAnnounced()
    {
        MainWindow w;
        // Starts away from the Dashboard, so staying put cannot be confused with falling back to
        // page 0.
        w.goToPage(5);
        w.selectMotionPlatform(QStringLiteral("motion_4dof"));
        w.selectProduct(QStringLiteral("motion_7dof"));
        QCOMPARE(w.currentPage(), 5);
        // Unlike the two keys before it, rc_airplane is known but has no page yet, so it gets a
        // toast while the page still stays the same.
        w.selectProduct(QStringLiteral("rc_airplane"));
        QCOMPARE(w.currentPage(), 5);
        QCOMPARE(toastText(w), QStringLiteral("RC Airplane support is coming soon"));
    }

    void carSection_declinedTermsKeepUserOut()
    {
        MainWindow w;
        QSignalSpy onboarding(&w, &MainWindow::onboardingRequested);
        w.goToPage(3);
        cadreltest::ModalAnswerer answerer;
        // Queued before selectProduct(), which opens the terms dialog and does not return until it
        // is answered.
        answerer.answer(QStringLiteral("Decline"));
        w.selectProduct(QStringLiteral("rc_car"));
        QCOMPARE(answerer.last().title, QStringLiteral("VEQ Rigvane — Terms of Use"));
        QCOMPARE(w.currentPage(), 3);
        // A refusal is not stored, so the next visit asks again.
        QVERIFY(!QSettings().contains(QStringLiteral("disclaimer/accepted")));
        // The profile was made a car profile before the gate.
        QCOMPARE(w.controller()->profileManager()->activeVehicleType(), QStringLiteral("rc_car"));
        QVERIFY(!w.controller()->profileManager()->activeProfileId().isEmpty());
        // The onboarding signal is sent on a later turn of the event loop, so the events have to
        // run before a count of 0 means anything.
        QCoreApplication::processEvents();
        QCOMPARE(onboarding.count(), 0);
    }

    void carSection_firstAcceptanceOpensOnboardingOnce()
    {
        MainWindow w;
        QSignalSpy onboarding(&w, &MainWindow::onboardingRequested);
        w.goToPage(3);
        cadreltest::ModalAnswerer answerer;
        answerer.answer(QStringLiteral("I Agree"));
        w.selectProduct(QStringLiteral("rc_car"));
        QCOMPARE(w.currentPage(), 1);
        QCOMPARE(QSettings().value(QStringLiteral("disclaimer/accepted")), QVariant(true));
        // On the next turn of the event loop, after page 1 is shown.
        QCOMPARE(onboarding.count(), 0);
        // The wizard opens when the event loop next runs, inside the QTRY below, so its answer has
        // to be queued now.
        answerer.reject();
        QTRY_COMPARE(onboarding.count(), 1);
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.last().className, QStringLiteral("rigvane::OnboardingWizard"));

        // Later visits show neither the terms nor the guide.
        w.goToPage(3);
        // This answer is bait: no dialog should take it. It is still pending afterwards, which
        // proves that neither the terms nor the wizard opened.
        answerer.reject();
        w.selectProduct(QStringLiteral("rc_car"));
        QCOMPARE(w.currentPage(), 1);
        QCOMPARE(answerer.pending(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(onboarding.count(), 1);
    }

    void helicopterSection_passesTheSameGate()
    {
        MainWindow w;
        QSignalSpy onboarding(&w, &MainWindow::onboardingRequested);
        rigvane::ProfileManager *profiles = w.controller()->profileManager();
        // Kept to show that a refusal leaves the very same profile active, not just another one of
        // the same vehicle type.
        const QString profileBefore = profiles->activeProfileId();
        w.goToPage(3);
        cadreltest::ModalAnswerer answerer;
        // Dismisses the dialog without pressing a button, which has to count as a refusal just as
        // "Decline" does.
        answerer.reject();
        w.selectProduct(QStringLiteral("rc_helicopter"));
        QCOMPARE(w.currentPage(), 3);
        // Declined before the profile switch: nothing changed.
        QCOMPARE(profiles->activeProfileId(), profileBefore);
        QCOMPARE(profiles->activeVehicleType(), QStringLiteral("rc_car"));

        answerer.answer(QStringLiteral("I Agree"));
        w.selectProduct(QStringLiteral("rc_helicopter"));
        QCOMPARE(w.currentPage(), 4);
        QCOMPARE(profiles->activeVehicleType(), QStringLiteral("rc_helicopter"));
        // Accepting on the way to the helicopter must not start onboarding, which the first
        // acceptance for the car does; the events run first so that a deferred signal would be
        // counted.
        QCoreApplication::processEvents();
        QCOMPARE(onboarding.count(), 0);
    }

    // A profile folder that cannot be written: choosing the helicopter keeps the car profile
    // and the chooser, and the save error is shown.
    void helicopterChosen_profileCannotBeSaved_staysAndSaysWhy()
    {
        MainWindow w;
        rigvane::ProfileManager *profiles = w.controller()->profileManager();
        const QString profileBefore = profiles->activeProfileId();
        QCOMPARE(profiles->activeVehicleType(), QStringLiteral("rc_car"));
        // The folder turns into a plain file: nothing can be written into it, root or not.
        const QString folder = profiles->profilesFolder();
        // Moving the folder aside keeps the existing profiles intact, and they can be put back at
        // the end.
        QVERIFY(QDir().rename(folder, folder + QStringLiteral(".away")));
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        w.goToPage(3);

        cadreltest::ModalAnswerer answerer;
        // The terms are accepted, so the failed save is what keeps the window on page 3 and not
        // the gate.
        answerer.answer(QStringLiteral("I Agree"));
        w.selectProduct(QStringLiteral("rc_helicopter"));
        QCOMPARE(w.currentPage(), 3);
        QCOMPARE(profiles->activeProfileId(), profileBefore);
        QCOMPARE(profiles->activeVehicleType(), QStringLiteral("rc_car"));
        cadrel::MessageBox *box = nullptr;
        // The error box is not one of the answerer's modal dialogs. It may appear after
        // selectProduct() has returned, so the test looks for it among the window's children until
        // it is there.
        QTRY_VERIFY((box = w.findChild<cadrel::MessageBox *>()) != nullptr);
        QVERIFY2(box->text().startsWith(QLatin1String("Failed to save profile: ")), qPrintable(box->text()));
        delete box;
        // The blocking file has to go first, because QDir::rename() does not replace an existing
        // path.
        QFile::remove(folder);
        QDir().rename(folder + QStringLiteral(".away"), folder);
    }

    // Page 4 scrolls the helicopter page, which reloads the helicopter profile when the
    // helicopter is chosen (it follows no profile switch of its own).
    void helicopterPage_reloadedWhenChosen()
    {
        MainWindow w;
        rigvane::ProfileManager *profiles = w.controller()->profileManager();
        profiles->ensureProfileForVehicle(QStringLiteral("rc_helicopter"), QStringLiteral("Heli"));
        rigvane::HelicopterConfig config = w.controller()->helicopterConfig();
        // Changes one setting from its default and saves it in the helicopter profile, then makes
        // a car profile active again. The inverted roll now exists on disk but not in the active
        // profile.
        config.invertRoll = true;
        profiles->setHelicopterConfig(config);
        QVERIFY(profiles->saveActiveProfile());
        profiles->ensureProfileForVehicle(QStringLiteral("rc_car"), QStringLiteral("Default"));

        rigvane::HelicopterSetupWidget *page = w.helicopterPage();
        QVERIFY(page);
        // The stack entry for page 4 is the scroll area itself; the helicopter page sits somewhere
        // inside the area's content.
        auto *scroll = qobject_cast<QScrollArea *>(w.findChild<cadrel::PageStack *>()->widget(4));
        QVERIFY(scroll);
        QVERIFY(scroll->widgetResizable());
        QCOMPARE(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(scroll->widget()->isAncestorOf(page));
        // The page was built while a car profile was active, so it does not show the saved value
        // yet. This makes the same check after the selection meaningful.
        QVERIFY(!page->config().invertRoll);

        cadreltest::ModalAnswerer answerer;
        answerer.answer(QStringLiteral("I Agree"));
        w.selectProduct(QStringLiteral("rc_helicopter"));
        QCOMPARE(w.currentPage(), 4);
        QVERIFY(page->config().invertRoll);
    }

    void themeSwitch_answers_data()
    {
        QTest::addColumn<QString>("answer");
        // An invalid QVariant is what QSettings returns for a missing key, so those rows require
        // that no theme was saved at all.
        QTest::addColumn<QVariant>("savedTheme");
        QTest::addColumn<bool>("restarted");
        QTest::addColumn<QString>("toast");
        QTest::newRow("Cancel") << "Cancel" << QVariant() << false << "";
        // An empty answer stands for closing the dialog without a button and has to act like
        // "Cancel".
        QTest::newRow("closed") << "" << QVariant() << false << "";
        QTest::newRow("Next time") << "Next time" << QVariant(QStringLiteral("dark")) << false
                                   << "Dark mode from the next start";
        QTest::newRow("Restart now") << "Restart now" << QVariant(QStringLiteral("dark")) << true << "";
    }
    void themeSwitch_answers()
    {
        QFETCH(QString, answer);
        QFETCH(QVariant, savedTheme);
        QFETCH(bool, restarted);
        QFETCH(QString, toast);

        MainWindow w;
        QList<Restart> restarts;
        // Replaces the real launch, so no second program starts during the test. Returning true
        // reports that the new instance started.
        w.setProcessStarter([&](const QString &program, const QStringList &arguments) {
            restarts.append({program, arguments, w.controller()->isRunning()});
            return true;
        });
        cadreltest::ModalAnswerer answerer;
        if (answer.isEmpty())
            answerer.reject();
        else
            answerer.answer(answer);
        // Goes through the sidebar's signal to cover its connection too; other theme tests call
        // toggleTheme() directly.
        emit w.findChild<cadrel::Sidebar *>()->themeToggleRequested();
        QVERIFY(answerer.waitAllAnswered());

        const auto seen = answerer.last();
        QCOMPARE(seen.title, QStringLiteral("Switch to dark mode"));
        QCOMPARE(seen.text, QStringLiteral("The Cadrel restarts to change its colours."));
        QCOMPARE(seen.buttons.size(), 3);
        for (const char *b : {"Restart now", "Next time", "Cancel"})
            QVERIFY2(seen.buttons.contains(QLatin1String(b)), b);
        QCOMPARE(QSettings().value(QStringLiteral("ui/theme")), savedTheme);
        QCOMPARE(toastText(w), toast);
        QCOMPARE(restarts.size(), restarted ? 1 : 0);
        if (restarted) {
            QCOMPARE(restarts.first().program, QCoreApplication::applicationFilePath());
            // The first entry of arguments() is the program's own name, which is passed
            // separately, so the new instance gets the list from the second entry on.
            QCOMPARE(restarts.first().arguments, QCoreApplication::arguments().mid(1));
        }
    }

    void themeSwitch_whileTransmittingStopsBeforeRestart()
    {
        // Declared before the window so that it is destroyed after it: the transmitter's far end
        // is still there while the window's controller shuts down.
        ControllerRig rig;
        MainWindow w;
        QVERIFY(startTransmitting(w, rig));
        QList<Restart> restarts;
        // isRunning() is read inside the starter, so the record shows the state at the launch
        // itself. Read after toggleTheme(), it could not tell whether the stop came first.
        w.setProcessStarter([&](const QString &program, const QStringList &arguments) {
            restarts.append({program, arguments, w.controller()->isRunning()});
            return true;
        });
        cadreltest::ModalAnswerer answerer;
        answerer.answer(QStringLiteral("Restart now"));
        w.toggleTheme();
        QCOMPARE(answerer.last().text, QStringLiteral("The Cadrel restarts to change its colours.\n\n"
                                                      "Transmission is running and will stop."));
        QCOMPARE(restarts.size(), 1);
        QVERIFY(!restarts.first().transmittingAtStart);
        // The controller's flag alone would not prove that the car was told, so the line itself
        // has to reach the transmitter.
        QVERIFY(rig.transmitter.waitForLine("STOP"));
    }

    // The instance a restart starts opens on the Dashboard, as every start does, whatever page
    // the user left.
    void themeSwitch_restartOpensOnTheDashboard_data()
    {
        QTest::addColumn<bool>("started");
        QTest::newRow("restarted") << true;
        QTest::newRow("restart failed") << false;
    }
    void themeSwitch_restartOpensOnTheDashboard()
    {
        QFETCH(bool, started);
        {
            // The inner scope destroys this window before the next one is built, so anything it
            // saves on closing is already in the settings that the next window reads.
            MainWindow w;
            w.show();
            w.goToPage(Page::MotionChooser);
            w.setProcessStarter([started](const QString &, const QStringList &) { return started; });
            cadreltest::ModalAnswerer answerer;
            answerer.answer(QStringLiteral("Restart now"));
            // A failed start brings up a second dialog, the warning, which needs its own answer.
            if (!started)
                answerer.answer(QMessageBox::Ok);
            w.toggleTheme();
            QVERIFY(answerer.waitAllAnswered());
        }
        MainWindow next;
        QCOMPARE(next.currentPage(), int(Page::Dashboard));
        QVERIFY(!QSettings().contains(QStringLiteral("ui/restartPage")));
    }

    void themeSwitch_failedRestartWarnsAndKeepsRunning()
    {
        MainWindow w;
        w.show();
        // Returning false reports that the new instance could not be started.
        w.setProcessStarter([](const QString &, const QStringList &) { return false; });
        cadreltest::ModalAnswerer answerer;
        answerer.answer(QStringLiteral("Restart now"));
        answerer.answer(QMessageBox::Ok);
        w.toggleTheme();
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.last().title, QStringLiteral("Restart failed"));
        // The theme is saved even though the restart failed, so the choice takes effect at the
        // next start.
        QCOMPARE(QSettings().value(QStringLiteral("ui/theme")), QVariant(QStringLiteral("dark")));
        QVERIFY(w.isVisible());
    }

    void allDevicesConnected_countsOnlySavedDevices()
    {
        ControllerRig rig;
        MainWindow w;
        rigvane::ProfileManager *profiles = w.controller()->profileManager();
        profiles->ensureProfileForVehicle(QStringLiteral("rc_car"), QStringLiteral("Car"));
        // With no device saved there is nothing left to connect, so the answer is true.
        QVERIFY(w.allDevicesConnected());

        QVERIFY(rig.openTransmitter());
        profiles->setTransmitterConnection(rig.transmitter.portName(), 115200);
        rigvane::DeviceIdentity pedals;
        pedals.devicePath = QStringLiteral("/dev/input/event7");
        profiles->setPedalsDevice(pedals);   // a path alone identifies nothing
        QVERIFY(!w.allDevicesConnected());
        QVERIFY(w.controller()->connectTransmitter(rig.transmitter.portName(), 115200));
        // True with the transmitter alone connected: the pedals saved with just a path are not
        // waited for.
        QVERIFY(w.allDevicesConnected());

        rigvane::DeviceIdentity wheel;
        // A vendor id is already enough to make the wheel count as saved, and as it is not
        // connected the answer turns false again.
        wheel.vendorId = 0x346e;
        profiles->setWheelBaseDevice(wheel);
        QVERIFY(!w.allDevicesConnected());
    }

    void noSavedDevices_noRetry()
    {
        ControllerRig rig;
        MainWindow w;
        QVERIFY(w.allDevicesConnected());
        // The retry object exists only while a saved device is missing at start, so here the
        // accessor returns null.
        QVERIFY(!w.autoConnectRetry());
    }

    void savedDevicesPresent_connectAtStartWithoutRetry()
    {
        ControllerRig rig;
        saveWheel(rig, rig.guid(ControllerRig::Wheel), QStringLiteral("Moza R9 Base"));
        MainWindow w;
        // Checked straight after construction with no event loop in between, so the connection was
        // made by the constructor itself.
        QVERIFY(w.controller()->isWheelBaseConnected());
        QVERIFY(!w.autoConnectRetry());
    }

    // A saved wheel base that is unplugged: one attempt a second for 15 s, then silence;
    // plugged in meanwhile, it connects at the next tick and the retry ends.
    void savedWheelMissing_retriesUntilPluggedOrBudgetSpent_data()
    {
        QTest::addColumn<int>("plugInAtTick");
        // 0 stands for never, since the ticks are counted from 1; 15 is the last attempt before
        // the budget is spent.
        QTest::newRow("never plugged") << 0;
        QTest::newRow("plugged before tick 4") << 4;
        QTest::newRow("plugged before the last tick") << 15;
    }
    void savedWheelMissing_retriesUntilPluggedOrBudgetSpent()
    {
        QFETCH(int, plugInAtTick);
        ControllerRig rig;
        const QUuid later = QUuid::createUuid();
        saveWheel(rig, later, QStringLiteral("Late Wheel"));
        MainWindow w;
        // The retry object deletes itself when done. QPointer turns null at that moment, where a
        // plain pointer would be left dangling.
        QPointer<rigvane::AutoConnectRetry> retry = w.autoConnectRetry();
        QVERIFY(retry);
        QVERIFY(retry->isActive());
        QCOMPARE(retry->intervalMs(), 1000);
        // The attempts are made by calling tick() directly, so fifteen seconds of retries take no
        // real time. The event loop does not run in this loop, so the object's own timer adds no
        // attempts.
        for (int tick = 1; tick <= 15; ++tick) {
            QVERIFY2(retry && retry->isActive(), qPrintable(QString::number(tick)));
            // Plugged in before the tick, so that this same tick has to find the wheel.
            if (tick == plugInAtTick)
                plugWheel(rig, later, QStringLiteral("Late Wheel"));
            retry->tick();
            // For a wheel plugged in at 4 this expects false at ticks 1 to 3 and true at 4; for 0
            // it expects false throughout.
            QCOMPARE(w.controller()->isWheelBaseConnected(), plugInAtTick && tick >= plugInAtTick);
            if (tick == plugInAtTick)
                break;
        }
        // Inactive but not yet deleted: the retry ends inside the tick, while its deletion waits
        // for the event loop, which the next check runs.
        QVERIFY(!retry->isActive());
        // Done with, it goes away.
        QTRY_VERIFY(!retry);
        QVERIFY(!w.autoConnectRetry());
    }

    void snapshotMode_leavesDevicesAloneButStillRetries()
    {
        ControllerRig rig;
        saveWheel(rig, rig.guid(ControllerRig::Wheel), QStringLiteral("Moza R9 Base"));
        // Set around the constructor alone, as that is where the window reads it; unset right
        // after so that later tests start in normal mode.
        qputenv("VEQCADREL_SNAPSHOT_DIR", QDir::tempPath().toLocal8Bit());
        MainWindow w;
        qunsetenv("VEQCADREL_SNAPSHOT_DIR");
        QVERIFY(!w.controller()->isWheelBaseConnected());
        rigvane::AutoConnectRetry *retry = w.autoConnectRetry();
        QVERIFY(retry && retry->isActive());
        // The wheel is plugged in throughout, so the fifteen attempts could connect it; that they
        // do not shows that snapshot mode holds devices back on retries as well as at start.
        for (int tick = 0; tick < 15; ++tick)
            retry->tick();
        QVERIFY(!w.controller()->isWheelBaseConnected());
        QVERIFY(!retry->isActive());
    }

    void closingWhileTransmitting_stopsTheCarBeforeThePortCloses()
    {
        ControllerRig rig;
        // Held by pointer so that the test can choose when the window is destroyed and look at the
        // rig afterwards.
        auto w = std::make_unique<MainWindow>();
        QVERIFY(startTransmitting(*w, rig));
        // Drops what was recorded during the start, so the STOP found below belongs to the
        // closing.
        rig.transmitter.clearEvents();
        w.reset();
        // Written before the port closed, or it could not have arrived.
        QVERIFY(rig.transmitter.waitForLine("STOP"));
        // Closing has several steps that could each stop the transmission; the car must be told
        // exactly once.
        QCOMPARE(rig.linesReceived("STOP"), 1);
    }

    // Building and showing every page makes no combo box's popup (nine widgets each): not
    // when a page's tree is built and then moved to its place, not at the first polish. Under
    // the application's style sheet, which makes both; last, as the theme stays installed.
    void pages_comboBoxesMakeTheirPopupsOnlyWhenOpened()
    {
        cadrel::installTheme(*qApp);
        MainWindow w;
        Shell shell(w);
        for (int index : rigvane::SnapshotRunner::pageSchedule()) {
            w.goToPage(index);
            QCoreApplication::processEvents();
        }
        const QList<QComboBox *> combos = w.findChildren<QComboBox *>();
        // Without a minimum the loop below would pass on an empty list and prove nothing.
        QVERIFY(combos.size() >= 10);
        for (QComboBox *combo : combos) {
            const QList<QWidget *> children = combo->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
            // A combo box's popup container is a direct child that is a window of its own, so
            // finding such a child means the popup has been made.
            const bool popup = std::any_of(children.begin(), children.end(),
                                           [](QWidget *child) { return child->isWindow(); });
            QVERIFY2(!popup, qPrintable(combo->objectName() + QLatin1Char(' ')
                                        + QString::fromLatin1(combo->parent()->metaObject()->className())));
        }
    }
};

CADREL_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
