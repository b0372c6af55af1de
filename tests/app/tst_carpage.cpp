/*
 * Drives the car page and its cards from the outside, with scripted devices in place of hardware.
 * A test builds a PageRig, acts through the choosers, buttons and slots a user would reach, and
 * then reads the widgets, the controller's state and the lines the scripted transmitter received.
 * Modal dialogs block their caller, so an answer is registered before the action that opens one.
 * Pages keep their fold states and tab in QSettings, which is emptied before each test. Several
 * tests build one card in full and one lazily, give both the same data and expect the same result.
 */
#include "testmain.h"

#include "core/inputbackend.h"

#include "freeport.h"
#include "gpsfixat.h"
#include "layoutrequestcounter.h"
#include "modalanswerer.h"
#include "paintspy.h"

#include "../core/controllerrig.h"

#include "app/carpage.h"
#include "app/channelactivitycard.h"
#include "app/configurecard.h"
#include "app/debugconsolecard.h"
#include "app/devicescard.h"
#include "app/dialoglauncher.h"
#include "app/dialogtable.h"
#include "app/livecontrolcard.h"
#include "app/locationcard.h"
#include "app/telemetrycard.h"
#include "app/transmissioncard.h"
#include "car/ledconfigdialog.h"
#include "car/pedalverificationdialog.h"
#include "car/steeringgaugewidget.h"
#include "cadrelui/components/busybutton.h"
#include "cadrelui/components/channelcell.h"
#include "cadrelui/components/devicerow.h"
#include "cadrelui/components/listrow.h"
#include "cadrelui/mapview.h"
#include "cadrelui/components/meter.h"
#include "cadrelui/components/pill.h"
#include "cadrelui/components/segmented.h"
#include "cadrelui/components/toast.h"
#include "cadrelui/components/toggle.h"
#include "cadrelui/components/txbutton.h"
#include "core/linkstatistics.h"
#include "core/rigvanecontroller.h"
#include "core/steeringmonitor.h"
#include "motion/motiontelemetrysender.h"
#include "profiles/axissettings.h"
#include "profiles/profilemanager.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>

#include <memory>

using cadreltest::ControllerRig;
using rigvane::CarPage;
using rigvane::DevicesCard;

namespace {

// A car page on the bench rig: the rig's scripted devices and transmitter, the page on the
// rig's controller.
struct PageRig
{
    // The transmitter is opened before the page is built, so the page's first fill of the chooser
    // can already list its port. With false the page starts without a serial port. The result is
    // kept in `listed`, so a test that depends on the port can check that first.
    explicit PageRig(bool transmitterListed = true)
    {
        if (transmitterListed)
            listed = rig.openTransmitter();
        page = std::make_unique<CarPage>(rig.controller.get());
        page->resize(1300, 900);
    }

    rigvane::RigvaneController *controller() const { return rig.controller.get(); }
    // The page's dialog requests run, as in the window, by a launcher over the page.
    void launchDialogs()
    {
        // Kept out of the constructor on purpose of use: without a launcher a dialog request
        // reaches only the test's signal spies, so a test can click through the dialog rows
        // without a modal dialog stopping it. Tests that need the real dialog call this first.
        launcher = std::make_unique<rigvane::DialogLauncher>(controller(), page.get());
        QObject::connect(page.get(), &CarPage::dialogRequested, launcher.get(),
                         &rigvane::DialogLauncher::open);
    }
    cadrel::DeviceRow *row(int which) const { return page->devicesCard()->row(which); }
    QComboBox *combo(int which) const { return row(which)->combo(); }
    QString toast() const
    {
        // Gives an empty string when no toast has been created yet, so the tests for "no toast"
        // need no case for the missing widget.
        auto *toast = page->findChild<cadrel::Toast *>();
        return toast ? toast->text() : QString();
    }
    QStringList comboTexts(int which) const
    {
        QStringList texts;
        for (int i = 0; i < combo(which)->count(); ++i)
            texts << combo(which)->itemText(i);
        return texts;
    }
    // Chooses entry `item` of the row's chooser and clicks its button.
    void clickRow(int which, int item)
    {
        // Entry 0 is the placeholder, so the first device is entry 1. The click acts on the entry
        // just chosen, which is why the chooser is set first.
        combo(which)->setCurrentIndex(item);
        row(which)->button()->click();
    }
    bool connectCarByRows()
    {
        // The input choosers share one list after their placeholder: wheel, pedals, shifter. The
        // wheel is therefore entry 1 and the pedals are entry 2. The result covers the three
        // required devices; the shifter is left alone because it is optional.
        clickRow(DevicesCard::Transmitter, 1);
        clickRow(DevicesCard::WheelBase, 1);
        clickRow(DevicesCard::Pedals, 2);
        return controller()->isSerialConnected() && controller()->isWheelBaseConnected()
            && controller()->isPedalsConnected();
    }
    // Moves the scripted devices past their first-movement gates, the way the controller's
    // monitor does: the loop polls them and reads the controls the screens show.
    void settle() { rig.settle(); }
    QString hint() const { return page->transmissionCard()->hintLabel()->text(); }
    int buttonState() const { return page->transmissionCard()->startStopButton()->state(); }
    // Searches the lines received so far, not just the last one. A line takes some time to cross
    // the serial link, so tests that expect one poll this with QTRY_VERIFY.
    bool transmitterGot(const QByteArray &line) const
    {
        return rig.transmitter.linesReceived().contains(line);
    }

    // Members are destroyed from the last to the first: the launcher, then the page it was made
    // over, then the rig that owns the controller given to both. Declared after them, the rig
    // would take the controller away while they still exist.
    ControllerRig rig;
    bool listed = false;
    std::unique_ptr<CarPage> page;
    std::unique_ptr<rigvane::DialogLauncher> launcher;
};

// Answers the pedal check once it is up: ticks the box and starts, or cancels. `during` runs
// while the check is open.
void answerPedalCheck(cadreltest::ModalAnswerer &answerer, bool accept,
                      std::function<void()> during = {})
{
    // This only registers the answer, so it has to run before the click that opens the check. The
    // lambda runs later, after this function has returned, which is why it copies `accept` and
    // `during` instead of referring to them.
    answerer.when<rigvane::PedalVerificationDialog>([accept, during](rigvane::PedalVerificationDialog *dialog) {
        // The default is an empty function, and calling an empty std::function throws. A given one
        // runs before the check is answered, so what it changes is already in force when the start
        // is accepted.
        if (during)
            during();
        if (accept) {
            dialog->confirmBox()->setChecked(true);
            dialog->startButton()->click();
        } else {
            dialog->reject();
        }
    });
}

// Releases the pedals and starts through the pedal check, as a driver does.
bool startReleased(PageRig &r)
{
    // Pedal positions run from -1, released, to 1, fully pressed. settle() has to follow, since
    // the controller sees a new position only once the scripted devices have been polled.
    r.rig.setPedals(-1.0f, -1.0f);
    r.settle();
    // Has to outlive onStartStop(), during which the check opens and gets its answer.
    cadreltest::ModalAnswerer answerer;
    answerPedalCheck(answerer, true);
    r.page->onStartStop();
    return r.controller()->isRunning();
}

} // namespace

// Qt Test runs each private slot as a test of its own, apart from init(), which runs before each
// test and each data row, and the slots ending in _data, which fill the table for the test of the
// same name.
class TestCarPage : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
        // A page reads its fold states and its tab from the settings when it is built, so values
        // left by one test or data row would change what the next one starts from.
        QSettings().clear();
    }

    // The controller rows name the input layer in use: here the rig's scripted one; on Linux
    // without a rig, evdev.
    void deviceRows_nameTheInputLayerInUse()
    {
        // The transmitter is not an input device, so its row names the serial link whichever input
        // layer is in use. The other three take the name of the rig's layer, and the shifter adds
        // that it is optional.
        PageRig r;
        QCOMPARE(r.row(DevicesCard::Transmitter)->subtitleLabel()->text(), QStringLiteral("Serial"));
        QCOMPARE(r.row(DevicesCard::WheelBase)->subtitleLabel()->text(), QStringLiteral("scripted"));
        QCOMPARE(r.row(DevicesCard::Pedals)->subtitleLabel()->text(), QStringLiteral("scripted"));
        QCOMPARE(r.row(DevicesCard::Shifter)->subtitleLabel()->text(),
                 QStringLiteral("scripted · optional"));
#ifdef Q_OS_LINUX
        // Asked of the platform directly, because the page above runs on the rig's scripted layer
        // and cannot show the default.
        QCOMPARE(rigvane::InputBackend::platformDefault()->layerName(), QStringLiteral("evdev"));
#endif
    }

    void page_carriesItsObjectNamesAndHiddenParts()
    {
        PageRig r;
        for (const char *name :
             {"refreshDevicesBtn", "transmitterCombo", "wheelBaseCombo", "pedalsCombo",
              "shifterCombo", "connectTransmitterBtn", "connectWheelBaseBtn", "connectPedalsBtn",
              "connectShifterBtn", "startStopBtn", "autoStartBtn", "clearConsoleBtn"}) {
            QVERIFY2(r.page->findChild<QWidget *>(QLatin1String(name)), name);
        }
        // The collapsed Configure body and the hidden console are built when first reached.
        QVERIFY(!r.page->findChild<QWidget *>(QStringLiteral("toggleDebugBtn")));
        // Calling row() is what builds the collapsed body. The search before it must come up empty
        // and the one after it must find the row, so the order of these lines is the test itself.
        // The console is checked the same way below, with console() as the call that builds it.
        QWidget *debugRow = r.page->configureCard()->row(rigvane::ConfigureCard::DebugConsole);
        QCOMPARE(r.page->findChild<QWidget *>(QStringLiteral("toggleDebugBtn")), debugRow);
        QVERIFY(!r.page->findChild<QWidget *>(QStringLiteral("consoleOutput")));
        QWidget *view = r.page->debugConsoleCard()->console();
        QCOMPARE(r.page->findChild<QWidget *>(QStringLiteral("consoleOutput")), view);
        for (const char *name : {"rssiLabel", "lqLabel", "snrLabel", "rfModeLabel"})
            QVERIFY2(r.page->findChild<QWidget *>(QLatin1String(name)), name);
        // isHidden() is used and not isVisible(), because the page is never shown in this test:
        // isVisible() would be false for each card whatever its own state. Reaching the console
        // above has built it, yet its card must still be hidden.
        QVERIFY(r.page->debugConsoleCard()->isHidden());
        QVERIFY(r.page->telemetryCard()->tileArea()->isHidden());
        QVERIFY(r.page->transmissionCard()->autoStartButton()->isHidden());
        QVERIFY(r.page->transmissionCard()->wheelHealthBox()->isHidden());
        QCOMPARE(r.page->content()->maximumWidth(), 1336);
        QCOMPARE(r.page->channelActivityCard()->cells().size(), 16);

        // The debug console row shows and hides the console card.
        r.page->configureCard()->row(rigvane::ConfigureCard::DebugConsole)->click();
        QVERIFY(!r.page->debugConsoleCard()->isHidden());
        r.page->debugConsoleCard()->console()->setPlainText(QStringLiteral("line"));
        r.page->debugConsoleCard()->clearButton()->click();
        QVERIFY(r.page->debugConsoleCard()->console()->toPlainText().isEmpty());
        r.page->configureCard()->row(rigvane::ConfigureCard::DebugConsole)->click();
        QVERIFY(r.page->debugConsoleCard()->isHidden());
    }

    void columns_stackWhenNarrowAndContentStaysAtMostItsWidth_data()
    {
        // 1900 px is well past the 1336 px the content may take, so that row also covers the empty
        // room beside it. 1100 px still gives two columns, and 760 px has to stack them.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("stacked");
        QTest::newRow("wide") << 1900 << false;
        QTest::newRow("two columns") << 1100 << false;
        QTest::newRow("narrow") << 760 << true;
    }

    void columns_stackWhenNarrowAndContentStaysAtMostItsWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, stacked);
        PageRig r;
        r.page->resize(width, 900);
        r.page->show();
        QVERIFY(QTest::qWaitForWindowExposed(r.page.get()));
        // The columns are arranged by events that may still be queued once the window is exposed,
        // so they are run before the geometry is read.
        QApplication::processEvents();
        // bottom() and right() of a QRect are the last pixel inside it, so a strictly greater top
        // or left means the two cards do not share a single row or column of pixels.
        const QRect live = r.page->liveControlCard()->geometry();
        const QRect transmission = r.page->transmissionCard()->geometry();
        if (stacked)
            QVERIFY(transmission.top() > live.bottom());
        else
            QVERIFY(transmission.left() > live.right());
        QVERIFY(r.page->content()->width() <= 1336);
        // On a window wider than that the content keeps to the left, the room beside it empty.
        QCOMPARE(r.page->content()->x(), 0);
    }

    void collapse_defaultsAndStoredState()
    {
        {
            // The inner scope destroys the first page before the second is built, so the second
            // can know the fold states only from the settings. The devices start open and
            // Configure starts closed; one click on each reverses both, and the second page has to
            // come up that way round.
            PageRig r;
            QVERIFY(!r.page->devicesCard()->body()->isHidden());
            QVERIFY(r.page->configureCard()->body()->isHidden());
            r.page->devicesCard()->collapseButton()->click();
            r.page->configureCard()->collapseButton()->click();
            QCOMPARE(QSettings().value("ui/carDevicesOpen").toBool(), false);
            QCOMPARE(QSettings().value("ui/carConfigureOpen").toBool(), true);
        }
        PageRig again;
        QVERIFY(again.page->devicesCard()->body()->isHidden());
        QVERIFY(!again.page->configureCard()->body()->isHidden());
    }

    // The collapsed body is built when first opened (or reached), and then shows exactly what a
    // card built whole from the start shows, with what was pushed into it before.
    void configure_bodyBuiltWhenFirstShown_showsWhatWasPushedBefore_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::newRow("transmitter missing") << false;
        QTest::newRow("transmitter connected") << true;
    }

    void configure_bodyBuiltWhenFirstShown_showsWhatWasPushedBefore()
    {
        QFETCH(bool, connected);
        // Tab 2 and not the default 0, so a body built late has to restore the stored tab to pass.
        QSettings().setValue("ui/carConfigureTab", 2);
        const auto push = [connected](rigvane::ConfigureCard &card) {
            // The opposite state is pushed first, so both data rows go through a change and the
            // last push has to win. A card that kept the first value would show the wrong dimming
            // and note.
            card.setTransmitterConnected(!connected);
            card.setTransmitterConnected(connected);
            card.setRowSubtitle(rigvane::ConfigureCard::ForceFeedback, QStringLiteral("Needs a V4"));
            card.setRowTitle(rigvane::ConfigureCard::DebugConsole, QStringLiteral("Hide debug console"));
        };
        rigvane::ConfigureCard built;
        // tabs() forces the body to be built while the card is still collapsed. This card
        // therefore gets each push on live widgets and serves as the model for the lazy one, which
        // must remember the pushes instead.
        built.tabs();
        QVERIFY(built.isBodyBuilt());
        push(built);

        rigvane::ConfigureCard lazy;
        push(lazy);
        QVERIFY(!lazy.isBodyBuilt());
        QVERIFY(lazy.findChildren<cadrel::ListRow *>().isEmpty());

        for (rigvane::ConfigureCard *card : {&built, &lazy}) {
            card->resize(900, 400);
            card->show();
            QVERIFY(QTest::qWaitForWindowExposed(card));
            // Being shown must not build a body that is still collapsed. On the second pass the
            // lazy card is already on screen at this point, and only the click that follows may
            // build it.
            QVERIFY(!lazy.isBodyBuilt());
            card->collapseButton()->click();
        }
        QVERIFY(lazy.isBodyBuilt());
        // Laid out and shown with the body at once, not a turn of the loop later.
        QVERIFY(lazy.tabs()->isVisible() && lazy.stack()->isVisible());
        QCOMPARE(lazy.stack()->width(), lazy.body()->width());
        // Handling one layout request can post another to the parent, so a single pass may leave a
        // card half arranged. Both cards have to be settled before their pictures are compared.
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }

        QCOMPARE(lazy.tabs()->currentIndex(), 2);
        QCOMPARE(lazy.stack()->currentIndex(), 2);
        QCOMPARE(lazy.firmwareNote()->text(), built.firmwareNote()->text());
        for (int action = 0; action < rigvane::ConfigureCard::ActionCount; ++action) {
            cadrel::ListRow *row = lazy.row(action);
            cadrel::ListRow *twin = built.row(action);
            QCOMPARE(row->text(), twin->text());
            QCOMPARE(row->subtitle(), twin->subtitle());
            QCOMPARE(row->toolTip(), twin->toolTip());
            // The two cards own separate effect objects, so the pointers themselves would differ.
            // Only whether a row has an effect at all can be compared.
            QCOMPARE(bool(row->graphicsEffect()), bool(twin->graphicsEffect()));
        }
        QCOMPARE(lazy.row(rigvane::ConfigureCard::DebugConsole)->text(),
                 QStringLiteral("Hide debug console"));
        QCOMPARE(lazy.row(rigvane::ConfigureCard::ForceFeedback)->subtitle(),
                 QStringLiteral("Needs a V4"));
        QCOMPARE(bool(lazy.transmitterRows().first()->graphicsEffect()), !connected);
        // Comes last as the widest check: a spacing, colour or order that differs between the two
        // cards escapes the getters above but not a comparison of the pixels.
        QCOMPARE(lazy.grab().toImage(), built.grab().toImage());
    }

    // The hidden console card is built when first shown (or reached), and then shows what a
    // card built whole from the start shows, with the statistics pushed before.
    void debugConsole_builtWhenFirstShown_showsWhatWasPushedBefore()
    {
        const auto push = [](rigvane::DebugConsoleCard &card) {
            card.setLinkTexts(QStringLiteral("RSSI: -67/-- dBm"), QStringLiteral("LQ: 98%"),
                              QStringLiteral("SNR: -5 dB"), QStringLiteral("RF Mode: 4"));
        };
        rigvane::DebugConsoleCard built;
        // console() builds the view before anything is pushed, so this card takes the texts
        // directly into its labels and can serve as the model.
        built.console();
        QVERIFY(built.isBodyBuilt());
        push(built);

        rigvane::DebugConsoleCard lazy;
        // Attached before the push, so a build set off by pushing the texts would already be
        // counted. The count has to reach 1 when the card is shown and stay there.
        QSignalSpy builtSpy(&lazy, &rigvane::DebugConsoleCard::built);
        push(lazy);
        QVERIFY(!lazy.isBodyBuilt());
        QVERIFY(!lazy.findChild<QTextEdit *>());

        for (rigvane::DebugConsoleCard *card : {&built, &lazy}) {
            card->resize(700, 320);
            card->show();
            QVERIFY(QTest::qWaitForWindowExposed(card));
        }
        QCOMPARE(builtSpy.count(), 1);
        QVERIFY(lazy.isBodyBuilt());
        // The loop runs over pointers to the getters, so the same getter is called on both cards
        // and a label cannot be compared with the wrong partner.
        for (auto label : {&rigvane::DebugConsoleCard::rssiLabel, &rigvane::DebugConsoleCard::lqLabel,
                           &rigvane::DebugConsoleCard::snrLabel, &rigvane::DebugConsoleCard::rfModeLabel})
            QCOMPARE((lazy.*label)()->text(), (built.*label)()->text());
        QCOMPARE(lazy.rfModeLabel()->text(), QStringLiteral("RF Mode: 4"));
        QCOMPARE(lazy.grab().toImage(), built.grab().toImage());

        // Clear empties the view it built.
        lazy.console()->setPlainText(QStringLiteral("line"));
        lazy.clearButton()->click();
        QVERIFY(lazy.console()->toPlainText().isEmpty());
        // Clearing must work on the view that exists. A second built signal would mean that it was
        // made anew.
        QCOMPARE(builtSpy.count(), 1);
    }

    // The location card (shown only with a GPS receiver) builds its tiles and map when first
    // shown or reached, and then shows what a card built whole shows after the same pushes: the
    // tiles' texts, the map's visibility, and the map's whole track and last position.
    void location_builtWhenFirstShown_showsWhatWasPushedBefore_data()
    {
        QTest::addColumn<bool>("mapShown");
        QTest::newRow("map shown") << true;
        QTest::newRow("GPS off") << false;
    }

    void location_builtWhenFirstShown_showsWhatWasPushedBefore()
    {
        QFETCH(bool, mapShown);
        const auto fix = [](double latitude, double longitude, float speed, float heading) {
            return cadreltest::gpsFixAt(latitude, longitude, speed, 0, heading);
        };
        const auto push = [&](rigvane::LocationCard &card) {
            // The first two fixes share one position and the last has no latitude. Four fixes
            // therefore leave a track of two points, 48.1/11.5 and 48.2/11.6, while the last fix
            // received is still the one without a latitude. Replaying only the newest fix, or
            // counting each one, would give another track.
            card.onGpsUpdated(fix(48.1, 11.5, 3.0f, 10.0f));
            card.onGpsUpdated(fix(48.1, 11.5, 4.0f, 20.0f));
            card.onGpsUpdated(fix(48.2, 11.6, 12.0f, 90.0f));
            card.onGpsUpdated(fix(qQNaN(), 11.6, 12.0f, 45.0f));
            card.setTileTexts(QStringLiteral("12.3 km/h"), QStringLiteral("9"));
            card.setMapShown(mapShown);
        };
        rigvane::LocationCard built;
        built.mapView();
        QVERIFY(built.isBodyBuilt());
        push(built);

        rigvane::LocationCard lazy;
        // Hidden explicitly before the pushes, as the card is without a GPS receiver. What is
        // pushed now has to be kept without building the tiles or the map.
        lazy.hide();
        push(lazy);
        QVERIFY(!lazy.isBodyBuilt());
        QVERIFY(!lazy.findChild<cadrel::MapView *>());

        for (rigvane::LocationCard *card : {&built, &lazy}) {
            card->resize(420, 560);
            card->show();
            QVERIFY(QTest::qWaitForWindowExposed(card));
        }
        QVERIFY(lazy.isBodyBuilt());
        QCOMPARE(lazy.speedValue()->text(), QStringLiteral("12.3 km/h"));
        QCOMPARE(lazy.satellitesValue()->text(), built.satellitesValue()->text());
        QCOMPARE(lazy.mapView()->isHidden(), !mapShown);
        QCOMPARE(lazy.mapView()->hasFix(), built.mapView()->hasFix());
        QCOMPARE(lazy.mapView()->track(), built.mapView()->track());
        // The comparison above would also pass with two empty tracks, so the expected length is
        // checked on its own.
        QCOMPARE(lazy.mapView()->track().size(), 2);
        QCOMPARE(lazy.mapView()->centre(), built.mapView()->centre());
        QCOMPARE(lazy.mapView()->zoom(), built.mapView()->zoom());
        QCOMPARE(lazy.mapView()->isFollowing(), built.mapView()->isFollowing());
        // NaN is not equal to itself, so the missing latitude is tested with qIsNaN(). It shows
        // that a fix the track leaves out is still kept as the last one.
        QVERIFY(qIsNaN(lazy.lastFix().latitude));
        if (!mapShown)
            QCOMPARE(lazy.grab().toImage(), built.grab().toImage());
    }

    void configureTab_restoresTheStoredTab_data()
    {
        // The column is a QVariant so that a row can hold a missing value, a number or a text.
        // With three tabs, -3 comes out as 0 and 9 as 2, the nearest ends of the range, while a
        // text that is no number gives the first tab.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("tab");
        QTest::newRow("absent") << QVariant() << 0;
        QTest::newRow("below range") << QVariant(-3) << 0;
        QTest::newRow("extras") << QVariant(1) << 1;
        QTest::newRow("above range") << QVariant(9) << 2;
        QTest::newRow("not a number") << QVariant(QStringLiteral("firmware")) << 0;
    }

    void configureTab_restoresTheStoredTab()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, tab);
        // An invalid variant marks the row where nothing is stored. Writing it would create the
        // key, and the row would no longer test a missing one.
        if (stored.isValid())
            QSettings().setValue("ui/carConfigureTab", stored);
        PageRig r;
        QCOMPARE(r.page->configureCard()->tabs()->currentIndex(), tab);
        QCOMPARE(r.page->configureCard()->stack()->currentIndex(), tab);
    }

    void configureTab_changeIsStoredAndOnlyTheVisibleTabTakesHeight()
    {
        PageRig r;
        rigvane::ConfigureCard *card = r.page->configureCard();
        card->tabs()->setCurrentIndex(2, false);
        QCOMPARE(QSettings().value("ui/carConfigureTab").toInt(), 2);
        QCOMPARE(card->stack()->currentIndex(), 2);
        // A stacked widget takes its size from all of its pages, not just the current one. The
        // pages out of sight therefore need a vertical policy of Ignored; without it the tallest
        // tab would set the height of the others and leave an empty band below them.
        for (int i = 0; i < card->stack()->count(); ++i) {
            const QSizePolicy policy = card->stack()->widget(i)->sizePolicy();
            QCOMPARE(policy.horizontalPolicy(), QSizePolicy::Preferred);
            QCOMPARE(policy.verticalPolicy(), i == 2 ? QSizePolicy::Preferred : QSizePolicy::Ignored);
        }
        // The count is checked first because the loop after it would pass without testing anything
        // on an empty list.
        QCOMPARE(card->transmitterRows().size(), 3);
        for (cadrel::ListRow *row : card->transmitterRows())
            QCOMPARE(row->trailingText(), QStringLiteral("Update"));
    }

    // A tab shown for the first time is laid out at the card's width at once, not in the
    // narrow columns of its own size hint until something else relays it.
    void configureTab_firstShownAtTheCardsWidth()
    {
        PageRig r;
        r.page->show();
        QVERIFY(QTest::qWaitForWindowExposed(r.page.get()));
        rigvane::ConfigureCard *card = r.page->configureCard();
        // Configure starts collapsed, and a hidden body has no useful width. The test opens it
        // only if it is closed, since a click on an open card would fold it.
        if (card->body()->isHidden())
            card->collapseButton()->click();
        QTRY_VERIFY(card->body()->isVisible() && card->stack()->width() > 0);
        QStackedWidget *stack = card->stack();
        const int width = stack->width();
        // Guards the test itself: in a very narrow stack the rows would be narrow for a good
        // reason, and the checks below would say nothing about the first layout.
        QVERIFY(width > 600);
        // Tab 0 is already on screen, as nothing is stored, so only tabs 1 and 2 are shown here
        // for the first time. One pass of events follows each change, so a page that gets its
        // width only through some later layout is caught.
        for (int tab : {1, 2}) {
            card->tabs()->setCurrentIndex(tab, false);
            QCoreApplication::processEvents();
            QCOMPARE(stack->width(), width);
            QWidget *page = stack->currentWidget();
            QCOMPARE(page->width(), width);
            for (cadrel::ListRow *row : page->findChildren<cadrel::ListRow *>()) {
                // Visibility is asked relative to the page, because a row hidden inside it takes
                // no part in the layout and its width means nothing.
                if (row->isVisibleTo(page))
                    QVERIFY2(row->width() > 260, qPrintable(QString::number(row->width())));
            }
        }
    }

    // The expanded card is as tall as the tab it shows at its width: no empty band below the
    // last row, however many columns the width gives.
    void configureTab_noEmptyBandBelowTheRows_data()
    {
        // 1000 px lies below the content's limit of 1336 px and 1640 px above it, which gives the
        // rows different widths to fill. Each is combined with the three tabs, so the table has
        // six rows.
        QTest::addColumn<int>("pageWidth");
        QTest::addColumn<int>("tab");
        for (const int width : {1000, 1640}) {
            for (int tab = 0; tab < 3; ++tab)
                QTest::addRow("page %d px, tab %d", width, tab) << width << tab;
        }
    }

    void configureTab_noEmptyBandBelowTheRows()
    {
        QFETCH(int, pageWidth);
        QFETCH(int, tab);
        PageRig r;
        r.page->resize(pageWidth, 900);
        r.page->show();
        QVERIFY(QTest::qWaitForWindowExposed(r.page.get()));
        rigvane::ConfigureCard *card = r.page->configureCard();
        if (card->body()->isHidden())
            card->collapseButton()->click();
        card->tabs()->setCurrentIndex(tab, false);
        QTRY_VERIFY(card->body()->isVisible() && card->stack()->width() > 0);
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
        QWidget *page = card->stack()->currentWidget();
        // Finds the lowest edge of anything visible on the tab. Nested widgets report positions
        // relative to their own parent, so each bottom edge is mapped into the page's coordinates
        // before the largest is taken.
        int lastBottom = 0;
        for (QWidget *child : page->findChildren<QWidget *>()) {
            if (child->isVisibleTo(page))
                lastBottom = std::max(lastBottom, child->mapTo(page, QPoint(0, child->height())).y());
        }
        // In a stack 300 px high whose last row ends at 290, the band is 10 px and passes; ending
        // at 285 it is 15 px and fails. The message gives the measured sizes, since the rows'
        // arrangement depends on the width.
        const int band = card->stack()->height() - lastBottom;
        QVERIFY2(band <= 12, qPrintable(QStringLiteral("%1 px empty below the rows (stack %2 px, %3 px wide)")
                                            .arg(band)
                                            .arg(card->stack()->height())
                                            .arg(card->stack()->width())));
    }

    void combos_listEveryPortAndController()
    {
        PageRig r;
        QVERIFY(r.listed);
        const QString port = r.rig.transmitter.portName();
        QCOMPARE(r.comboTexts(DevicesCard::Transmitter),
                 QStringList({QStringLiteral("Choose VEQ Transmitter"),
                              port + QStringLiteral(" - VEQ Transmitter")}));
        // The entry's text is for the reader, while its data holds the bare port name. Code that
        // needs the port can take it from there without cutting the text apart.
        QCOMPARE(r.combo(DevicesCard::Transmitter)->itemData(1).toString(), port);
        const QStringList devices = {QStringLiteral("Rig Wheel (8 axes, 16 btn)"),
                                     QStringLiteral("Rig Pedals (8 axes, 0 btn)"),
                                     QStringLiteral("Rig Shifter (8 axes, 16 btn)")};
        QCOMPARE(r.comboTexts(DevicesCard::WheelBase),
                 QStringList{QStringLiteral("Choose wheel base")} + devices);
        QCOMPARE(r.comboTexts(DevicesCard::Pedals), QStringList{QStringLiteral("Choose pedals")} + devices);
        QCOMPARE(r.comboTexts(DevicesCard::Shifter),
                 QStringList{QStringLiteral("Choose shifter")} + devices);
        // The placeholder carries -1 and the devices are counted from 0, so the data is always one
        // less than the entry's place: entry 3, the shifter, holds 2.
        QCOMPARE(r.combo(DevicesCard::Pedals)->itemData(0).toInt(), -1);
        QCOMPARE(r.combo(DevicesCard::Pedals)->itemData(3).toInt(), 2);
        // The scripted devices have no force feedback, so the [FFB] ending is checked on a device
        // description written out here.
        QCOMPARE(rigvane::DevicesCard::inputDeviceLabel(
                     {0, QStringLiteral("Base"), QString(), 4, 12, 1, true, {}, {}}),
                 QStringLiteral("Base (4 axes, 12 btn) [FFB]"));
    }

    void noSerialPort_rowAsksForAChoiceAndConnectsNothing()
    {
        PageRig r(false);
        QCOMPARE(r.comboTexts(DevicesCard::Transmitter),
                 QStringList{QStringLiteral("Choose VEQ Transmitter")});
        // Watches the row's own signal: with the placeholder chosen the click has to end inside
        // the row, with a toast and no request to connect.
        QSignalSpy requests(r.row(DevicesCard::Transmitter), &cadrel::DeviceRow::connectRequested);
        r.row(DevicesCard::Transmitter)->button()->click();
        QCOMPARE(requests.size(), 0);
        QCOMPARE(r.toast(), QStringLiteral("Choose a device first"));
        QVERIFY(!r.controller()->isSerialConnected());
    }

    // Every port reads "name - description", one the system describes with nothing too.
    void transmitterList_portWithoutDescriptionKeepsTheDash()
    {
        PageRig r;
        // Added after the page was built, so it can appear in the chooser only through the refresh
        // that follows. The entry is then looked up by its port name, which works wherever in the
        // list it is placed.
        r.rig.ports.addPort(QStringLiteral("/dev/ttyS0"), QString());
        r.page->devicesCard()->refreshButton()->click();
        QComboBox *combo = r.combo(DevicesCard::Transmitter);
        // The scan finishes some time after the click, so the entry is waited for. Reading its
        // text straight away could ask for entry -1.
        QTRY_VERIFY(combo->findData(QStringLiteral("/dev/ttyS0")) >= 0);
        QCOMPARE(combo->itemText(combo->findData(QStringLiteral("/dev/ttyS0"))), QStringLiteral("/dev/ttyS0 - "));
    }

    void refresh_busyThenToast_andConnectedChoosersStay()
    {
        PageRig r;
        r.clickRow(DevicesCard::Transmitter, 1);
        r.clickRow(DevicesCard::WheelBase, 1);
        QVERIFY(r.controller()->isSerialConnected());
        QVERIFY(r.controller()->isWheelBaseConnected());
        // A new port gives the scan something to find. The connected transmitter's chooser must
        // still hold two entries, its placeholder and its own port, because refilling it would
        // lose the choice that is in use.
        r.rig.ports.addPort(QStringLiteral("/dev/ttyUSB7"), QStringLiteral("Other"));
        // Chosen but not connected, which is the case a refill does reset: the chooser goes back
        // to entry 0, and its four entries are the placeholder and the three scripted devices.
        r.combo(DevicesCard::Pedals)->setCurrentIndex(2);

        cadrel::BusyButton *refresh = r.page->devicesCard()->refreshButton();
        refresh->click();
        QVERIFY(refresh->isBusy());
        QCOMPARE(refresh->text().trimmed(), QStringLiteral("Scanning…"));
        // The connected transmitter and wheel base keep their lists and choices.
        QCOMPARE(r.combo(DevicesCard::Transmitter)->count(), 2);
        QCOMPARE(r.combo(DevicesCard::Transmitter)->currentIndex(), 1);
        QCOMPARE(r.combo(DevicesCard::WheelBase)->currentIndex(), 1);
        // A refill ends on the placeholder.
        QCOMPARE(r.combo(DevicesCard::Pedals)->currentIndex(), 0);
        QCOMPARE(r.combo(DevicesCard::Pedals)->count(), 4);
        QVERIFY(!r.row(DevicesCard::Pedals)->button()->property("primary").toBool());

        // The toast announces the end of the scan, so it must not be there while the button is
        // still busy.
        QVERIFY(r.toast().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(r.toast(), QStringLiteral("Device list updated"), 3000);
        QTRY_VERIFY(!refresh->isBusy());
    }

    void connectSlot_withNothingChosenWarnsAndConnectsNothing_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("message");
        // The enumerator is turned into an int because the column was declared as int, and a table
        // cell must have exactly its column's type.
        QTest::newRow("transmitter") << int(DevicesCard::Transmitter)
                                     << QStringLiteral("Please select a VEQ Transmitter");
        QTest::newRow("wheel base") << int(DevicesCard::WheelBase)
                                    << QStringLiteral("Please select a wheel base");
        QTest::newRow("pedals") << int(DevicesCard::Pedals) << QStringLiteral("Please select pedals");
        QTest::newRow("shifter") << int(DevicesCard::Shifter)
                                 << QStringLiteral("Please select a shifter");
    }

    void connectSlot_withNothingChosenWarnsAndConnectsNothing()
    {
        QFETCH(int, row);
        QFETCH(QString, message);
        PageRig r;
        QCOMPARE(r.combo(row)->currentIndex(), 0);
        cadreltest::ModalAnswerer answerer;
        // The message box blocks the slot that opens it, so the answer has to be waiting before
        // the slot is called.
        answerer.answer(QMessageBox::Ok);
        // The slots are called directly, past the rows' buttons. With nothing chosen a button
        // stops the click itself and shows a toast, so the page's own check would never be reached
        // that way.
        switch (row) {
        case DevicesCard::Transmitter: r.page->onConnectTransmitter(); break;
        case DevicesCard::WheelBase: r.page->onConnectWheelBase(); break;
        case DevicesCard::Pedals: r.page->onConnectPedals(); break;
        default: r.page->onConnectShifter(); break;
        }
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.last().title, QStringLiteral("Error"));
        QCOMPARE(answerer.last().text, message);
        QVERIFY(!r.controller()->isSerialConnected());
        QVERIFY(!r.controller()->isWheelBaseConnected());
        QVERIFY(!r.controller()->isPedalsConnected());
        QVERIFY(!r.controller()->isShifterConnected());
    }

    void profileSwitch_reconnectsSavedDevicesExceptInSnapshotMode_data()
    {
        QTest::addColumn<bool>("snapshot");
        QTest::newRow("normal") << false;
        QTest::newRow("snapshot mode") << true;
    }

    void profileSwitch_reconnectsSavedDevicesExceptInSnapshotMode()
    {
        QFETCH(bool, snapshot);
        PageRig r;
        rigvane::ProfileManager *profiles = r.controller()->profileManager();
        const QString first = profiles->activeProfileId();
        const QString saved = profiles->createProfile(QStringLiteral("Saved transmitter"));
        // The connection is saved into whichever profile is active, so the new one is made active,
        // filled and left again. The later switch back to it is the step under test, and the check
        // in between shows that nothing has connected yet.
        QVERIFY(profiles->setActiveProfile(saved));
        profiles->setTransmitterConnection(r.rig.transmitter.portName(), 115200);
        if (!first.isEmpty())
            QVERIFY(profiles->setActiveProfile(first));
        QVERIFY(!r.controller()->isSerialConnected());

        // The variable is set around the switch alone and removed before anything is checked. A
        // failing check returns from the test at once, and would otherwise leave snapshot mode on
        // for the tests that run after it.
        if (snapshot)
            qputenv("VEQCADREL_SNAPSHOT_DIR", QDir::tempPath().toUtf8());
        const bool switched = profiles->setActiveProfile(saved);
        qunsetenv("VEQCADREL_SNAPSHOT_DIR");
        QVERIFY(switched);
        QCOMPARE(r.controller()->isSerialConnected(), !snapshot);
        // The states are refreshed either way.
        QCOMPARE(r.row(DevicesCard::Transmitter)->state(),
                 snapshot ? int(cadrel::DeviceRow::NotConnected) : int(cadrel::DeviceRow::Connected));
    }

    void connectByRow_connectsAndDisconnects()
    {
        PageRig r;
        r.clickRow(DevicesCard::Transmitter, 1);
        QVERIFY(r.controller()->isSerialConnected());
        QCOMPARE(r.row(DevicesCard::Transmitter)->state(), int(cadrel::DeviceRow::Connected));
        QCOMPARE(r.row(DevicesCard::Transmitter)->button()->text(), QStringLiteral("Disconnect"));

        r.clickRow(DevicesCard::WheelBase, 1);
        QVERIFY(r.controller()->isWheelBaseConnected());
        QCOMPARE(r.row(DevicesCard::WheelBase)->state(), int(cadrel::DeviceRow::Connected));
        // The chooser keeps showing the device that is in use, so the row names what its
        // Disconnect button will act on.
        QCOMPARE(r.combo(DevicesCard::WheelBase)->currentText(),
                 QStringLiteral("Rig Wheel (8 axes, 16 btn)"));
        // The transmitter and the wheel base make two of the three; only the pedals are still
        // missing. The transmission card has to agree, with its wheel base line ticked and its
        // pedals line without an icon.
        QCOMPARE(r.page->devicesCard()->subtitleLabel()->text(),
                 QStringLiteral("2 of 3 required devices connected"));
        QCOMPARE(r.page->transmissionCard()->lineText(1)->text(), QStringLiteral("Connected"));
        QCOMPARE(r.page->transmissionCard()->lineIcon(1)->text(), QStringLiteral("✓"));
        QCOMPARE(r.page->transmissionCard()->lineText(2)->text(), QStringLiteral("Not connected"));
        QVERIFY(r.page->transmissionCard()->lineIcon(2)->text().isEmpty());

        // The same button disconnects now. It is clicked directly and not through clickRow(),
        // which would touch the chooser of a connected device as well.
        r.row(DevicesCard::WheelBase)->button()->click();
        QVERIFY(!r.controller()->isWheelBaseConnected());
        QCOMPARE(r.row(DevicesCard::WheelBase)->state(), int(cadrel::DeviceRow::NotConnected));
        r.row(DevicesCard::Transmitter)->button()->click();
        QVERIFY(!r.controller()->isSerialConnected());
        QCOMPARE(r.row(DevicesCard::Transmitter)->button()->text(), QStringLiteral("Connect"));
    }

    void deviceStatus_shifterIsOptionalAndFirmwareRowsNeedTheTransmitter()
    {
        PageRig r;
        cadrel::DeviceRow *shifter = r.row(DevicesCard::Shifter);
        QCOMPARE(shifter->pill()->text(), QStringLiteral("Optional"));
        QCOMPARE(shifter->pill()->tone(), 0);
        QCOMPARE(r.page->devicesCard()->subtitleLabel()->text(),
                 QStringLiteral("0 of 3 required devices connected"));
        QCOMPARE(r.page->liveControlCard()->hintLabel()->text(),
                 QStringLiteral("Connect devices to see live input"));
        for (cadrel::ListRow *row : r.page->configureCard()->transmitterRows()) {
            // The rows are dimmed by an opacity effect and explain themselves in a tool tip. Once
            // the transmitter is connected, the effect has to be gone altogether, not merely
            // raised to full opacity.
            auto *effect = qobject_cast<QGraphicsOpacityEffect *>(row->graphicsEffect());
            QVERIFY(effect);
            QCOMPARE(effect->opacity(), 0.45);
            QCOMPARE(row->toolTip(), QStringLiteral("Connect the VEQ Transmitter to update"));
        }
        QCOMPARE(r.page->configureCard()->firmwareNote()->text(),
                 QStringLiteral("Connect the VEQ Transmitter to update it"));

        // The shifter is entry 3 of the shared list. It changes its own pill and the live card's
        // hint, since there is now something to read, but the count stays at 0 of 3 because only
        // the required devices are counted.
        r.clickRow(DevicesCard::Shifter, 3);
        QCOMPARE(shifter->pill()->text(), QStringLiteral("Connected"));
        QCOMPARE(r.page->devicesCard()->subtitleLabel()->text(),
                 QStringLiteral("0 of 3 required devices connected"));
        QCOMPARE(r.page->liveControlCard()->hintLabel()->text(),
                 QStringLiteral("Reading connected devices"));

        r.clickRow(DevicesCard::Transmitter, 1);
        for (cadrel::ListRow *row : r.page->configureCard()->transmitterRows()) {
            // Connecting has to undo both marks. A row that kept its tool tip would go on asking
            // for a transmitter that is already there.
            QVERIFY(!row->graphicsEffect());
            QVERIFY(row->toolTip().isEmpty());
        }
        QCOMPARE(r.page->configureCard()->firmwareNote()->text(),
                 QStringLiteral("Update VEQ hardware over USB"));
    }

    void deviceStatus_pedalsInTheWheelBase()
    {
        PageRig r;
        r.clickRow(DevicesCard::Transmitter, 1);
        r.clickRow(DevicesCard::WheelBase, 1);
        // The mapping is read, changed in one field and written back whole, so the wheel's other
        // assignments stay as they were.
        rigvane::AxisMapping mapping = r.controller()->wheelBaseDevice()->axisMapping();
        mapping.combinedPedals = true;
        r.controller()->setWheelBaseAxisMapping(mapping);
        // Makes the page read the controller again at once, so the checks below depend on no
        // timer.
        r.page->updateDeviceStatus();

        cadrel::DeviceRow *pedals = r.row(DevicesCard::Pedals);
        QCOMPARE(pedals->pill()->text(), QStringLiteral("In wheel base"));
        QCOMPARE(pedals->pill()->tone(), 1);
        QCOMPARE(r.page->transmissionCard()->lineText(2)->text(), QStringLiteral("In wheel base"));
        QCOMPARE(r.page->transmissionCard()->lineIcon(2)->text(), QStringLiteral("✓"));
        QCOMPARE(r.page->devicesCard()->subtitleLabel()->text(),
                 QStringLiteral("All required devices connected"));
        // Two connected devices are enough here: with the pedals reported by the wheel base all
        // three requirements are met, although the pedals row itself has nothing connected.
        QCOMPARE(r.buttonState(), int(cadrel::TxButton::Ready));
        QCOMPARE(r.hint(), QStringLiteral("Everything is connected"));
    }

    void deviceStatus_configurationModeLocksTheStart()
    {
        PageRig r;
        r.clickRow(DevicesCard::Transmitter, 1);
        r.controller()->startConfigMode();
        QVERIFY(r.controller()->isConfigMode());
        // Two things stand in the way at this point, and the card shows both: the hint asks for
        // the missing devices first, while the tool tip already names the configuration mode.
        QCOMPARE(r.buttonState(), int(cadrel::TxButton::Locked));
        QCOMPARE(r.hint(), QStringLiteral("Connect the three devices above to start"));
        QCOMPARE(r.page->transmissionCard()->startStopButton()->toolTip(),
                 QStringLiteral("Stop configuring first"));

        r.clickRow(DevicesCard::WheelBase, 1);
        r.clickRow(DevicesCard::Pedals, 2);
        // With the devices in place the configuration mode is the only obstacle left, so the
        // button stays locked and the hint now moves on to it.
        QCOMPARE(r.buttonState(), int(cadrel::TxButton::Locked));
        QCOMPARE(r.hint(), QStringLiteral("Stop configuring the transmitter first"));
        QCOMPARE(r.page->transmissionCard()->startStopButton()->toolTip(),
                 QStringLiteral("Stop configuring first"));

        r.controller()->stopConfigMode();
        // Leaving the mode is enough to unlock the start; no device is touched in between. The
        // tool tip must be emptied too, or it would go on giving a reason that no longer holds.
        QCOMPARE(r.buttonState(), int(cadrel::TxButton::Ready));
        QVERIFY(r.page->transmissionCard()->startStopButton()->toolTip().isEmpty());
    }

    void start_cancelledPedalCheckSendsNothing()
    {
        PageRig r;
        QVERIFY(r.connectCarByRows());
        r.settle();
        cadreltest::ModalAnswerer answerer;
        // Registered before the click, with false so that the dialog is rejected instead of
        // started.
        answerPedalCheck(answerer, false);
        r.page->transmissionCard()->startStopButton()->click();
        QVERIFY(!r.controller()->isRunning());
        // The absence of a line cannot be waited for. The pause gives a START sent by mistake the
        // time to arrive before the test looks for it.
        QTest::qWait(50);
        QVERIFY(!r.transmitterGot("START"));
        QVERIFY(r.toast().isEmpty());
        QCOMPARE(r.buttonState(), int(cadrel::TxButton::Ready));
    }

    void start_acceptedPedalCheckStartsAndStopStops()
    {
        PageRig r;
        QVERIFY(r.connectCarByRows());
        r.settle();
        cadreltest::ModalAnswerer answerer;
        answerPedalCheck(answerer, true);
        r.page->transmissionCard()->startStopButton()->click();
        QVERIFY(r.controller()->isRunning());
        // The controller counts as running before the line has crossed the serial link, so the
        // flag is checked at once and the line is polled for.
        QTRY_VERIFY(r.transmitterGot("START"));
        QCOMPARE(r.toast(), QStringLiteral("Transmission started"));
        QCOMPARE(r.buttonState(), int(cadrel::TxButton::Transmitting));
        QCOMPARE(r.hint(), QStringLiteral("Sending 16 channels to the receiver"));

        // Stopping asks nothing.
        r.page->transmissionCard()->startStopButton()->click();
        // The answerer has no second answer registered, so a check that opened here would find
        // nobody to close it.
        QVERIFY(!r.controller()->isRunning());
        QTRY_VERIFY(r.transmitterGot("STOP"));
        QCOMPARE(r.toast(), QStringLiteral("Transmission stopped"));
        QCOMPARE(r.buttonState(), int(cadrel::TxButton::Ready));
    }

    void start_refusedByTheControllerShowsItsReasonAndNoToast()
    {
        PageRig r;
        QVERIFY(r.connectCarByRows());
        r.settle();
        QSignalSpy errors(r.controller(), &rigvane::RigvaneController::errorOccurred);
        // Configuration mode comes on (say from the phone app) while the check is open.
        cadreltest::ModalAnswerer answerer;
        // The mode is switched on while the check is already open, so the page has passed its own
        // tests and the refusal has to come from the controller. The lambda may hold the rig by
        // reference, because the check is answered while this function is still running.
        answerPedalCheck(answerer, true, [&r] { r.controller()->startConfigMode(); });
        r.page->transmissionCard()->startStopButton()->click();
        QVERIFY(!r.controller()->isRunning());
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().first().toString(),
                 QStringLiteral("Stop configuring before starting transmission"));
        // The toast reports a start that took place. After a refusal the controller's error is the
        // only message, and it must come exactly once.
        QVERIFY(r.toast().isEmpty());
        QVERIFY(!r.transmitterGot("START"));
        QCOMPARE(r.hint(), QStringLiteral("Stop configuring the transmitter first"));
    }

    void liveInput_pedalBarsGearAndChannels()
    {
        PageRig r;
        QVERIFY(r.connectCarByRows());
        r.settle();
        // The first pedal is fully pressed and the second released. From the range -1 to 1 the
        // card has to show 100% with a full bar for the first and 0% for the second.
        r.rig.setPedals(1.0f, -1.0f);
        r.settle();
        // Called directly because the page is not on screen here, and a hidden page skips the
        // refresh that the controller's signal sets off.
        r.page->updateLiveInput();
        rigvane::LiveControlCard *live = r.page->liveControlCard();
        QCOMPARE(live->valueLabel(0)->text(), QStringLiteral("100%"));
        QCOMPARE(live->meter(0)->value(), 1.0);
        QCOMPARE(live->valueLabel(1)->text(), QStringLiteral("0%"));
        QCOMPARE(live->valueLabel(2)->text(), QStringLiteral("0%"));
        QCOMPARE(live->gearLabel()->text(), QStringLiteral("N"));

        // Stopped: idle dashes, untouched by the live refresh.
        const cadrel::ChannelCell *first = r.page->channelActivityCard()->cells().first();
        // Kept as text for the last check of this test: after a stop the cells must return to
        // exactly this, not stay on the last values sent.
        const QString idle = first->valueText();
        QVERIFY(!idle.at(0).isDigit());
        QCOMPARE(r.page->channelActivityCard()->subtitleLabel()->text(),
                 QStringLiteral("Start transmission to see output"));

        QVERIFY(startReleased(r));
        r.page->updateLiveInput();
        // The cells must show the controller's own channel values, one for each of the 16
        // channels, so the expected numbers are read from it and not worked out from the pedals.
        for (int j = 0; j < 16; ++j) {
            QCOMPARE(r.page->channelActivityCard()->cells().at(j)->valueText(),
                     QString::number(r.controller()->channelValue(j)));
        }
        r.page->onStartStop();
        QCOMPARE(first->valueText(), idle);
    }

    // The 16 ms refresh reads nothing for a hidden page or a minimised window, and showing it
    // brings it up to date.
    void liveInput_hiddenPageWaitsUntilShown()
    {
        PageRig r;
        QVERIFY(r.connectCarByRows());
        r.rig.setPedals(1.0f, -1.0f);
        r.settle();
        rigvane::LiveControlCard *live = r.page->liveControlCard();
        // Stands in for the regular refresh. The pedal is already pressed, so the 0% that follows
        // shows that the hidden page let the signal pass without reading anything.
        emit r.controller()->inputChanged();
        QCOMPARE(live->valueLabel(0)->text(), QStringLiteral("0%"));
        // No signal is sent between showing the page and the check: being shown has to bring the
        // values up to date by itself.
        r.page->show();
        QCOMPARE(live->valueLabel(0)->text(), QStringLiteral("100%"));
        r.rig.setPedals(-1.0f, 1.0f);
        r.settle();
        emit r.controller()->inputChanged();
        QCOMPARE(live->valueLabel(0)->text(), QStringLiteral("0%"));
        QCOMPARE(live->valueLabel(1)->text(), QStringLiteral("100%"));

        // A minimised page counts as out of sight as well, so the label must keep the 0% from
        // before although the pedal is pressed again.
        r.page->showMinimized();
        r.rig.setPedals(1.0f, -1.0f);
        r.settle();
        emit r.controller()->inputChanged();
        QCOMPARE(live->valueLabel(0)->text(), QStringLiteral("0%"));
        r.page->showNormal();
        // The return from the minimised state is checked with one more refresh, unlike the first
        // showing above, so nothing is said here about the moment between the two.
        emit r.controller()->inputChanged();
        QCOMPARE(live->valueLabel(0)->text(), QStringLiteral("100%"));
    }

    // A card scrolled out of sight is not fed by the 16 ms refresh (its channel cells keep
    // what they showed); scrolled back, the next refresh brings it up to date.
    void liveInput_cardOutOfSightWaitsUntilScrolledBack()
    {
        PageRig r;
        // Only 420 px high, so the channel card starts below the visible part while the live card
        // at the top stays in view. The check on the scroll bar further down makes sure that there
        // is anything to scroll.
        r.page->resize(1300, 420);
        r.page->show();
        QVERIFY(QTest::qWaitForWindowExposed(r.page.get()));
        QVERIFY(r.connectCarByRows());
        QVERIFY(startReleased(r));
        const cadrel::ChannelCell *first = r.page->channelActivityCard()->cells().first();
        const QString idle = first->valueText();
        rigvane::LiveControlCard *live = r.page->liveControlCard();
        QScrollBar *bar = r.page->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);

        // Transmitting, the controls shown are those of the last frame sent.
        r.rig.setPedals(1.0f, -1.0f);
        r.settle();
        // Sends the next frame. While transmitting, the screens show the controls of the last
        // frame, so without this the new pedal position would not be there to display.
        r.rig.tick();
        emit r.controller()->inputChanged();
        // The channel card is still below the visible part and keeps its idle text although
        // channels are being sent. In the same refresh the live card, which is in view, has moved
        // to 100%.
        QCOMPARE(first->valueText(), idle);
        QCOMPARE(live->valueLabel(0)->text(), QStringLiteral("100%"));

        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        r.rig.setPedals(-1.0f, -1.0f);
        r.settle();
        r.rig.tick();
        emit r.controller()->inputChanged();
        QCOMPARE(first->valueText(), QString::number(r.controller()->channelValue(0)));
        // Now the roles are reversed: the pedal has been released, but the live card is scrolled
        // out of sight and keeps its 100% while the channel cells follow.
        QCOMPARE(live->valueLabel(0)->text(), QStringLiteral("100%"));

        bar->setValue(0);
        QCoreApplication::processEvents();
        emit r.controller()->inputChanged();
        // Scrolling back is not enough by itself in this test; the value catches up with the
        // refresh sent just before.
        QCOMPARE(live->valueLabel(0)->text(), QStringLiteral("0%"));
        r.page->onStartStop();
    }

    // The gauge, bars and values fill their rectangles: a new input repaints them alone, not
    // the card (and so nothing under it down to the backdrop).
    void liveValues_repaintStopsAtTheValues()
    {
        rigvane::LiveControlCard card;
        card.resize(760, 260);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        // Paints the card in full before the filter is installed, so the first picture is not
        // mistaken for a repaint caused by the new value.
        card.repaint();
        // Notes which widgets get a paint event. It needs no Q_OBJECT, since it only overrides a
        // virtual function, and it returns false so that each event still reaches its widget.
        struct Paints : QObject
        {
            QList<QObject *> painted;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                if (event->type() == QEvent::Paint)
                    painted.append(watched);
                return false;
            }
        } paints;
        card.installEventFilter(&paints);
        for (QWidget *child : card.findChildren<QWidget *>())
            child->installEventFilter(&paints);
        card.showFfbLevel(-0.4f);
        // The repaint comes with a later turn of the event loop, so it is waited for. One more
        // round of events follows, so a paint of the card that is still queued would be recorded
        // before its absence is checked.
        QTRY_VERIFY(paints.painted.contains(card.meter(3)));
        QCoreApplication::processEvents();
        QVERIFY(paints.painted.contains(card.valueLabel(3)));
        QVERIFY(!paints.painted.contains(&card));
    }

    // The page refreshes the status lines several times a second: the same state leaves the
    // icon's style and picture alone; a new state restyles it.
    void statusLine_sameStateRestylesNothing()
    {
        rigvane::TransmissionCard card;
        card.setLine(rigvane::TransmissionCard::WheelBaseLine, true, QStringLiteral("Connected"));
        // The first showing styles and paints the icon. The spy is made only after that has
        // settled, so its counts start with the repeated call.
        QVERIFY(cadreltest::PaintSpy::showSettled(&card));
        QLabel *icon = card.lineIcon(rigvane::TransmissionCard::WheelBaseLine);
        cadreltest::PaintSpy spy;
        spy.watch(icon);
        card.setLine(rigvane::TransmissionCard::WheelBaseLine, true, QStringLiteral("Connected"));
        // Style and paint events may be queued, so they are delivered before counting. Otherwise a
        // count of zero could just mean that they had not arrived yet.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(spy.styleChanges(icon), 0);
        QCOMPARE(spy.paints(icon), 0);
        QCOMPARE(icon->text(), QStringLiteral("✓"));

        card.setLine(rigvane::TransmissionCard::WheelBaseLine, false, QStringLiteral("Not connected"));
        QTRY_VERIFY(spy.paints(icon) > 0);
        QVERIFY(spy.styleChanges(icon) > 0);
        QVERIFY(icon->text().isEmpty());
        // With the line no longer met, the tick is gone and the icon's style has to change with
        // it. Text alone would leave the old colour behind an empty label.
        QVERIFY(icon->styleSheet().contains(QStringLiteral("transparent")));
        QCOMPARE(card.lineText(rigvane::TransmissionCard::WheelBaseLine)->text(), QStringLiteral("Not connected"));
    }

    // The live values, the gear and the link tiles keep their size through every value they
    // show: a new value repaints the label and asks no layout for room, and the text fits.
    void liveValues_newValueRunsNoLayout()
    {
        PageRig r;
        QVERIFY(r.connectCarByRows());
        r.page->show();
        QVERIFY(QTest::qWaitForWindowExposed(r.page.get()));
        r.settle();
        QCoreApplication::sendPostedEvents();
        rigvane::LiveControlCard *live = r.page->liveControlCard();
        rigvane::TelemetryCard *telemetry = r.page->telemetryCard();
        const QList<QLabel *> labels{live->valueLabel(0), live->valueLabel(1), live->valueLabel(3),
                                     live->gearLabel(), telemetry->signalValue(),
                                     telemetry->linkQualityValue()};
        // The counters are held by pointer, so a growing vector moves the pointers and leaves each
        // counter where it is, attached to its label.
        std::vector<std::unique_ptr<cadreltest::LayoutRequestCounter>> counters;
        for (QLabel *label : labels)
            counters.push_back(std::make_unique<cadreltest::LayoutRequestCounter>(label));
        // Adds up the requests of all watched labels. Only the difference between two calls
        // matters, as the earlier layouts have left their own counts behind.
        const auto requests = [&counters] {
            int sum = 0;
            for (const auto &counter : counters)
                sum += counter->requests();
            return sum;
        };
        // A label that never asks for more room could simply cut its text off, so the width the
        // text needs is compared with the width the label has.
        const auto fits = [&labels] {
            for (QLabel *label : labels) {
                if (label->fontMetrics().horizontalAdvance(label->text()) > label->width())
                    return false;
            }
            return true;
        };
        // The steps jump between both ends and to values just beside zero, so the texts change
        // their length and sign from one step to the next: -100%, +100%, 0%, -35% for the force
        // feedback.
        const float pedals[][2] = {{1.0f, -1.0f}, {-1.0f, 1.0f}, {0.0f, 0.02f}, {-1.0f, -1.0f}};
        const float levels[] = {-1.0f, 1.0f, 0.004f, -0.35f};
        for (int i = 0; i < 4; ++i) {
            r.rig.setPedals(pedals[i][0], pedals[i][1]);
            r.settle();
            // A layout request handled posts the next one up the tree: what the settling asked
            // for is all done after a few rounds, and only what the new values ask for counts.
            for (int round = 0; round < 8; ++round)
                QCoreApplication::sendPostedEvents();
            const int before = requests();
            r.page->updateLiveInput();
            live->showFfbLevel(levels[i]);
            rigvane::LinkStatistics stats;
            // Even steps use 42 and 7, odd steps 128 and 100, so both tiles switch between shorter
            // and longer numbers. The strength is given without its sign: 128 is shown as -128
            // dBm.
            stats.uplinkRssi1 = i % 2 ? 128 : 42;
            stats.linkQuality = i % 2 ? 100 : 7;
            telemetry->showLinkStatistics(stats, i != 2);
            QCoreApplication::sendPostedEvents();
            QCOMPARE(requests() - before, 0);
            QVERIFY2(fits(), qPrintable(QString::number(i)));
        }
        // These are the texts of the last step, i = 3: the pedal at -1 gives 0%, the level -0.35
        // gives -35%, and the odd step's 128 gives -128 dBm. They show that the values really went
        // through and the labels did not just stand still.
        QCOMPARE(live->valueLabel(0)->text(), QStringLiteral("0%"));
        QCOMPARE(live->valueLabel(3)->text(), QStringLiteral("-35%"));
        QCOMPARE(telemetry->signalValue()->text(), QStringLiteral("-128 dBm"));
    }

    void liveInput_gaugeReachesItsEndAtHalfTheSteeringAngle_data()
    {
        // The wheel is held at 0.6 of its travel, which for a rotation of 900° is 0.6 × 450 = 270°
        // from the centre. With a steering angle of 540° the end lies at 270°, so the gauge is
        // full. With 0, or with the full 900°, the end lies at 450° and the gauge shows 270 / 450
        // = 0.6.
        QTest::addColumn<int>("rotation");
        QTest::addColumn<int>("steeringAngle");
        QTest::addColumn<float>("expected");
        QTest::addColumn<QString>("text");
        QTest::newRow("540 of 900: full at 270") << 900 << 540 << 1.0f << QStringLiteral("270°");
        QTest::newRow("whole wheel") << 900 << 0 << 0.6f << QStringLiteral("270°");
        QTest::newRow("angle equal to the rotation") << 900 << 900 << 0.6f << QStringLiteral("270°");
        // No rotation at all must not divide by zero and throw the gauge to full lock.
        QTest::newRow("no rotation") << 0 << 0 << 0.0f << QStringLiteral("0°");
    }

    void liveInput_gaugeReachesItsEndAtHalfTheSteeringAngle()
    {
        QFETCH(int, rotation);
        QFETCH(int, steeringAngle);
        QFETCH(float, expected);
        PageRig r;
        QVERIFY(r.rig.connect(ControllerRig::Wheel));
        rigvane::AxisSettings axes = r.controller()->axisSettings();
        // The settings are copied, changed in two fields and written back, so the other axis
        // settings keep the controller's values.
        axes.wheelRotationDeg = rotation;
        axes.steeringAngleDeg = steeringAngle;
        r.controller()->setAxisSettings(axes);
        r.rig.setSteering(0.6f);
        r.settle();
        r.page->updateLiveInput();
        rigvane::SteeringGaugeWidget *gauge = r.page->liveControlCard()->gauge();
        // The position has passed through the scripted device and the settings as a float, so the
        // gauge is compared with a tolerance. The angle text is rounded to whole degrees and has
        // to match exactly.
        QVERIFY2(qAbs(gauge->value() - expected) < 0.01f, qPrintable(QString::number(gauge->value())));
        QTEST(gauge->angleText(), "text");
    }

    // The 16 ms refresh with a reading the card already shows touches none of its widgets;
    // a changed steering angle moves the gauge though the wheel stands still.
    void liveInput_sameReadingTouchesNothingAndASettingChangeShows()
    {
        PageRig r;
        QVERIFY(r.rig.connect(ControllerRig::Wheel));
        rigvane::AxisSettings axes = r.controller()->axisSettings();
        // A rotation of 900° with no steering angle set lets the gauge follow the whole wheel, so
        // it starts at 0.6. The later change to 540° then has something to move.
        axes.wheelRotationDeg = 900;
        axes.steeringAngleDeg = 0;
        r.controller()->setAxisSettings(axes);
        r.rig.setSteering(0.6f);
        r.settle();
        rigvane::LiveControlCard *live = r.page->liveControlCard();
        live->showInputs(*r.controller());
        rigvane::SteeringGaugeWidget *gauge = live->gauge();
        QVERIFY2(qAbs(gauge->value() - 0.6f) < 0.01f, qPrintable(QString::number(gauge->value())));

        // Marked by hand: the same reading again leaves the marks where they are.
        gauge->setValue(-0.25f);
        live->meter(0)->setValue(0.5);
        live->showInputs(*r.controller());
        QCOMPARE(gauge->value(), -0.25f);
        QCOMPARE(live->meter(0)->value(), 0.5);

        // The wheel is still at 270°, but its end moves from 450° to 270°, so the gauge must go
        // from 0.6 to 1.0. A card that compared only the wheel's position would skip this and
        // leave the mark of -0.25 in place.
        axes.steeringAngleDeg = 540;
        r.controller()->setAxisSettings(axes);
        r.settle();
        live->showInputs(*r.controller());
        QVERIFY2(qAbs(gauge->value() - 1.0f) < 0.01f, qPrintable(QString::number(gauge->value())));
        QCOMPARE(gauge->angleText(), QStringLiteral("270°"));
    }

    void ffbLevel_text_data()
    {
        // Levels are fractions, and the text is in whole percent with a plus sign for positive
        // ones. 0.004 is 0.4%, which rounds to zero; there the sign has to go as well, so that
        // neither +0% nor -0% appears.
        QTest::addColumn<float>("level");
        QTest::addColumn<QString>("text");
        QTest::newRow("positive") << 0.35f << QStringLiteral("+35%");
        QTest::newRow("negative") << -0.2f << QStringLiteral("-20%");
        QTest::newRow("tiny positive") << 0.004f << QStringLiteral("0%");
        QTest::newRow("tiny negative") << -0.004f << QStringLiteral("0%");
        QTest::newRow("full") << 1.0f << QStringLiteral("+100%");
    }

    void ffbLevel_text()
    {
        QFETCH(float, level);
        QFETCH(QString, text);
        rigvane::LiveControlCard card;
        card.showFfbLevel(level);
        QCOMPARE(card.valueLabel(3)->text(), text);
        QVERIFY(card.meter(3)->isBipolar());
        // The bar keeps the exact level while the text is rounded: at 0.004 the text reads 0% and
        // the bar still holds 0.004. The float is widened to qreal before comparing, so both sides
        // carry the same value.
        QCOMPARE(card.meter(3)->value(), qreal(level));
    }

    void wheelHealth_reconnectsAStillWheelAndOtherwiseAsksForTheDriveSettings()
    {
        PageRig r;
        QSignalSpy driveSettings(r.page.get(), &CarPage::dialogRequested);
        QPushButton *action = r.page->transmissionCard()->wheelHealthButton();
        // Nothing is wrong with the wheel yet, so the button asks for the drive settings. This
        // first click sets the count of 1 that the last line compares with.
        action->click();
        QCOMPARE(driveSettings.size(), 1);
        QCOMPARE(driveSettings.at(0).at(0).toString(), QStringLiteral("drive"));

        // The pedals move for three windows while the wheel never does: no input.
        rigvane::SteeringMonitor *monitor = r.controller()->steeringMonitor();
        const auto stillWheel = [monitor] {
            for (int i = 0; i < 3; ++i) {
                // Between the two calls of a pass only the third argument changes, from -1 to 1,
                // and the rest is held. Three passes therefore feed six readings in which a pedal
                // moves and the wheel does not.
                monitor->update(0.0f, 1024, -1.0f, -1.0f, 0, 1024, 2047, 750);
                monitor->update(0.0f, 1024, 1.0f, -1.0f, 0, 1024, 2047, 750);
            }
            return monitor->health() == rigvane::SteeringHealth::NoInput;
        };
        QVERIFY(stillWheel());
        // No wheel saved in the profile yet.
        action->click();
        QCOMPARE(r.toast(), QStringLiteral("Couldn't find the wheel base. Check its USB cable and power."));

        r.clickRow(DevicesCard::WheelBase, 1);
        QVERIFY(r.controller()->isWheelBaseConnected());
        // The fault is produced anew once the wheel is connected, so the next click takes the path
        // for a still wheel, this time with a device that can be found again.
        QVERIFY(stillWheel());
        action->click();
        QCOMPARE(r.toast(), QStringLiteral("Wheel base reconnected — start again when ready"));
        QVERIFY(r.controller()->isWheelBaseConnected());
        // Still the one request from the start: with a still wheel the button tried to reconnect
        // both times, whether or not it succeeded, and did not ask for the drive settings.
        QCOMPARE(driveSettings.size(), 1);
    }

    void rigSwitches_showWhatTheControllerDid()
    {
        PageRig r;
        cadrel::Toggle *ffb = r.page->transmissionCard()->ffbToggle();
        // A click flips the switch before the page has asked the controller. When force feedback
        // is refused, the page must therefore set the switch back, or it would show something the
        // controller did not do.
        ffb->click();
        QCOMPARE(r.toast(), QStringLiteral("Connect a wheel base with force feedback first."));
        QVERIFY(!ffb->isChecked());
        QVERIFY(!r.controller()->isWheelFfbEnabled());

        // The scripted wheel has no force feedback either.
        r.clickRow(DevicesCard::WheelBase, 1);
        ffb->click();
        QCOMPARE(r.toast(), QStringLiteral("Connect a wheel base with force feedback first."));
        QVERIFY(!ffb->isChecked());

        rigvane::MotionTelemetrySender *sender = r.controller()->motionTelemetrySender();
        QVERIFY(sender);
        // Never toward the fixed motion port other tests may hold.
        sender->setTarget(QStringLiteral("127.0.0.1"), cadreltest::freeUdpPort());
        cadrel::Toggle *motion = r.page->transmissionCard()->motionToggle();
        QCOMPARE(motion->isChecked(), sender->isEnabled());
        // The switch is tested from whatever state the sender starts in. Two clicks cover both
        // directions and end where they began.
        const bool before = sender->isEnabled();
        motion->click();
        QCOMPARE(sender->isEnabled(), !before);
        QCOMPARE(motion->isChecked(), !before);
        motion->click();
        QCOMPARE(sender->isEnabled(), before);
    }

    void ledRow_onlyAnAcceptedCopyReachesTheController_data()
    {
        // The button is named by its visible text, which the test uses to find it in the dialog.
        // The strip starts at 8 LEDs and the dialog changes that to 12, so saving must give 12 and
        // cancelling must leave 8.
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("count");
        QTest::newRow("saved") << QStringLiteral("Save Settings") << 12;
        QTest::newRow("cancelled") << QStringLiteral("Cancel") << 8;
    }

    void ledRow_onlyAnAcceptedCopyReachesTheController()
    {
        QFETCH(QString, button);
        PageRig r;
        // Needed here, because the page itself only asks for a dialog and the launcher opens it.
        r.launchDialogs();
        QCOMPARE(r.controller()->ledSettings().ledCount, 8);
        cadreltest::ModalAnswerer answerer;
        answerer.when<rigvane::LedConfigDialog>([button](rigvane::LedConfigDialog *dialog) {
            QCOMPARE(dialog->config().ledCount, 8);
            dialog->onLedCountChanged(12);
            for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
                if (b->text() == button) {
                    b->click();
                    return;
                }
            }
            // Reached when no button carries the wanted text. Closing the dialog lets the blocked
            // click below return, so the test can go on to its check.
            dialog->reject();
        });
        r.page->configureCard()->row(rigvane::ConfigureCard::LedStrip)->click();
        QTEST(r.controller()->ledSettings().ledCount, "count");
    }

    // The rows with a dialog ask for it by its name in the dialog table; the others report their
    // action, the debug console's excepted (the page toggles it).
    void configureRows_askForTheirDialogByTableName()
    {
        PageRig r;
        // No launcher is attached in this test, so the requests end in this spy and no dialog
        // opens while the rows are clicked one after another.
        QSignalSpy dialogs(r.page.get(), &CarPage::dialogRequested);
        QSignalSpy actions(r.page.get(), &CarPage::configureActionRequested);
        QStringList asked;
        QList<int> reported;
        for (int action = 0; action < rigvane::ConfigureCard::ActionCount; ++action) {
            r.page->configureCard()->row(action)->click();
            // A longer spy than list means that the click just made sent this signal. The names
            // and actions are thus collected in row order, without knowing beforehand which row
            // does which.
            if (dialogs.size() > asked.size())
                asked << dialogs.last().at(0).toString();
            if (actions.size() > reported.size())
                reported << actions.last().at(0).toInt();
        }
        QCOMPARE(asked, QStringList({"axis", "drive", "buttons", "ffb", "led", "motion-output"}));
        for (const QString &name : asked) {
            // The page and the table share nothing but the name, so each name asked for must be
            // found there and have a factory. A misspelt one would otherwise show up only when a
            // user clicks the row.
            const rigvane::DialogEntry *entry = rigvane::findDialog(name);
            QVERIFY2(entry && entry->factory, qPrintable(name));
        }
        // Each row sends one signal and the debug console none, so both spies together hold one
        // less than the number of actions. A row that reported twice or not at all would break the
        // sum.
        QCOMPARE(dialogs.size() + actions.size(), int(rigvane::ConfigureCard::ActionCount) - 1);
        QVERIFY(!reported.contains(rigvane::ConfigureCard::DebugConsole));
        QVERIFY(reported.contains(rigvane::ConfigureCard::SetupGuide));
    }

    void forceFeedbackRows_openTheWheelDialog()
    {
        PageRig r;
        r.launchDialogs();
        QSignalSpy rigRefresh(r.page.get(), &CarPage::rigCardsRefreshRequested);
        cadreltest::ModalAnswerer answerer;
        answerer.reject();
        r.page->configureCard()->row(rigvane::ConfigureCard::ForceFeedback)->click();
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.last().title, QStringLiteral("Wheel Force Feedback"));
        // From the Configure card the dialog opens without a refresh of the rig cards. The setup
        // button on the transmission card opens the same dialog and asks for that refresh once,
        // even though the dialog is rejected.
        QCOMPARE(rigRefresh.size(), 0);

        // An answer is used up by the dialog it closes, so the second opening needs one of its
        // own.
        answerer.reject();
        r.page->transmissionCard()->ffbSetupButton()->click();
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.last().title, QStringLiteral("Wheel Force Feedback"));
        QCOMPARE(rigRefresh.size(), 1);
    }

    void autoStart_followsTheControllerFlag()
    {
        PageRig r;
        QPushButton *button = r.page->transmissionCard()->autoStartButton();
        QVERIFY(!button->isChecked());
        // The flag is tested in both directions: set on the controller it must check the button,
        // and the unchecked button must clear it again. The two do not chase each other, because
        // setChecked() with the state a button already has sends no signal.
        r.controller()->setAutoStartEnabled(true);
        QVERIFY(button->isChecked());
        QVERIFY(r.controller()->isAutoStartEnabled());
        // setChecked() sends toggled() but not clicked(), so the page has to listen to the former
        // for this change to reach the controller.
        button->setChecked(false);
        QVERIFY(!r.controller()->isAutoStartEnabled());
    }
};

// The include after this line brings in the meta-object code for the test class, which has to be
// included by hand when a Q_OBJECT class is defined in a .cpp file.
CADREL_TEST_MAIN(TestCarPage)
#include "tst_carpage.moc"
