// The receiver settings panel (every section open), the calibration dialog and the Telemetry
// window laid out at the screen sizes users have, in the theme this build installs: nothing on
// top of another, nothing clipped.
#include "receiverbench.h"
#include "layoutprobe.h"
#include "testmain.h"
#include "testtheme.h"

#include "cadrelui/dialogchrome.h"
#include "cadrelui/theme/theme.h"
#include "receiver/motioncalibrationdialog.h"
#include "receiver/receiversettingspanel.h"
#include "receiver/rfsettingstab.h"
#include "receiver/transmissionview.h"

#include <QComboBox>
#include <QTabWidget>
#include <QTimer>

#include <QHBoxLayout>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSettings>

using cadreltest::ReceiverBench;

// Each test shows its widget, waits until it is exposed, activates the layout and handles pending
// events before it measures, since geometry read earlier may not be final. overlapProblems returns
// one text per problem and an empty list passes.
class TestReceiverLayouts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Done once, before any widget exists, so that every test measures with the same fonts and
        // paddings.
        cadreltest::installTestTheme();
    }

    void panel_laysOutWithoutOverlap_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1280") << 1280;
        QTest::newRow("narrow tab") << 640;
    }
    void panel_laysOutWithoutOverlap()
    {
        QFETCH(int, width);
        // Both settings are written before the panel is built, so they are in place whenever it
        // reads them.
        QSettings().setValue(QStringLiteral("ui/receiverAdvanced"), true);
        QSettings().setValue(QStringLiteral("ui/receiverDev"), true);
        ReceiverBench b;
        b.setCaps(true, true, QStringLiteral("4.4.3"));
        rigvane::ReceiverSettingsPanel panel(b.rig.controller.get());
        // Takes the height from the size hint and forces just the width, so a problem in the 640
        // row comes from the narrow width.
        panel.resize(width, panel.sizeHint().height());
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.layout()->activate();
        QCoreApplication::processEvents();
        const QStringList problems = cadreltest::overlapProblems(&panel);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        // The small buttons (Refresh beside Connect among them) keep their own padding.
        auto *refresh = panel.findChild<QPushButton *>(QStringLiteral("refreshPortsButton"));
        QVERIFY(refresh);
        // Compares the full style sheet text, so any change to these buttons' padding or font size
        // has to be made here as well.
        QCOMPARE(refresh->styleSheet(), QStringLiteral("QPushButton { padding: 5px 12px; font-size: 9pt; }"));
    }

    void calibrationDialog_laysOutWithoutOverlap_data()
    {
        QTest::addColumn<int>("step");
        // The row names are built at run time; newRow copies the text, so the temporary string may
        // go afterwards.
        for (int step : {0, 2, 4})
            QTest::newRow(qPrintable(QStringLiteral("step %1").arg(step))) << step;
    }
    void calibrationDialog_laysOutWithoutOverlap()
    {
        QFETCH(int, step);
        ReceiverBench b;
        rigvane::MotionCalibrationDialog dialog(b.rig.controller.get());
        dialog.setStep(step);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Fitted after it is shown. The size is checked again after the layout has run, because a
        // layout whose minimum is larger than the area would push the dialog beyond 1280 x 720.
        cadrel::fitDialogToArea(&dialog, QSize(1280, 720));
        dialog.layout()->activate();
        QCoreApplication::processEvents();
        QVERIFY(dialog.width() <= 1280 && dialog.height() <= 720);
        const QStringList problems = cadreltest::overlapProblems(&dialog);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // The Telemetry window on each tab, its RF settings as the module's tree and as the manual
    // table.
    void telemetryWindow_laysOutWithoutOverlap_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("rfState");
        // An rfState of -1 leaves config mode off; the other rows drive the RF tab into the named
        // state before the window is shown.
        QTest::newRow("telemetry") << 0 << -1;
        QTest::newRow("rf idle") << 1 << -1;
        QTest::newRow("rf editable") << 1 << int(rigvane::RfSettingsTab::Editable);
        QTest::newRow("rf manual") << 1 << int(rigvane::RfSettingsTab::Manual);
        QTest::newRow("receiver") << 2 << -1;
    }
    void telemetryWindow_laysOutWithoutOverlap()
    {
        QFETCH(int, tab);
        QFETCH(int, rfState);
        ReceiverBench b;
        QVERIFY(b.rig.connectTransmitter());
        // Registered before config mode starts, so the fake transmitter can answer as soon as the
        // fields are asked for.
        b.rig.transmitter.setReply("WALKRF", {"WALK: starting",
                                              "FIELD 1: 00 0B 47 65 6E 65 72 61 6C 00",
                                              "FIELD 2: 01 09 50 61 63 6B 65 74 20 52 61 74 65 00 35 30 48 7A 3B "
                                              "32 35 30 48 7A 00 01 00 01 00 00",
                                              "WALK: done"});
        rigvane::TransmissionView view(b.rig.controller.get());
        view.tabs()->setCurrentIndex(tab);
        rigvane::RfSettingsTab *rf = view.rfTab();
        if (rfState >= 0)
            b.rig.controller->startConfigMode();
        if (rfState == rigvane::RfSettingsTab::Editable) {
            // The timer is stopped before its slot is called by hand, so the wait is skipped and
            // the slot cannot run a second time later. The reply still arrives through the event
            // loop, which is why the state is awaited.
            rf->engageTimer()->stop();
            rf->onEngageTimeout();
            QTRY_COMPARE(rf->rfState(), rigvane::RfSettingsTab::Editable);
            // Changes a value so that the layout is measured with an edit made, as the manual
            // branch does with its first row.
            rf->onComboActivated(QStringLiteral("Packet Rate"), 0);
        } else if (rfState == rigvane::RfSettingsTab::Manual) {
            rf->engageTimer()->stop();
            rf->onUseManualClicked();
            QCOMPARE(rf->rfState(), rigvane::RfSettingsTab::Manual);
            rf->manualRows().at(0).combo->setCurrentIndex(1);
        }
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        cadrel::fitDialogToArea(&view, QSize(1280, 720));
        view.layout()->activate();
        QCoreApplication::processEvents();
        QVERIFY(view.width() <= 1280 && view.height() <= 720);
        const QStringList problems = cadreltest::overlapProblems(&view);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // At the window's own size the Telemetry tab shows its cards down to the frame log's Pause
    // and Clear, also with the receiver's Advanced and Dev sections open on its own tab; the
    // rest scrolls, and the scroll bar goes once the window has room for it all.
    void telemetryWindow_scrollsOnlyWhenNeeded()
    {
        QSettings().setValue(QStringLiteral("ui/receiverAdvanced"), true);
        QSettings().setValue(QStringLiteral("ui/receiverDev"), true);
        ReceiverBench b;
        rigvane::TransmissionView view(b.rig.controller.get());
        view.showReceiverTab();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *scroll = view.findChild<QScrollArea *>();
        QVERIFY(scroll);
        // Measured on the receiver's tab, with its long sections open, to compare with the
        // Telemetry tab: the scrolled content has to shrink when the tab changes and not keep the
        // height of the tallest one.
        const int receiverHeight = scroll->widget()->height();
        view.tabs()->setCurrentIndex(0);
        QTRY_VERIFY(scroll->widget()->height() < receiverHeight);
        QCoreApplication::processEvents();
        QWidget *viewport = scroll->viewport();
        int found = 0;
        for (QPushButton *button : scroll->widget()->findChildren<QPushButton *>()) {
            if (button->text() != QLatin1String("Pause") && button->text() != QLatin1String("Clear"))
                continue;
            ++found;
            // Maps the button into the viewport's coordinates. contains() needs the whole
            // rectangle inside, so a button cut by the lower edge fails too.
            const QRect at(button->mapTo(viewport, QPoint(0, 0)), button->size());
            QVERIFY2(viewport->rect().contains(at), qPrintable(button->text()));
        }
        // Without this count the loop would pass if the buttons were renamed or gone.
        QCOMPARE(found, 2);

        QScrollBar *bar = scroll->verticalScrollBar();
        QVERIFY(bar->isVisible());
        // The bar's maximum is the height that does not fit. With 800 pixels of content in a 600
        // pixel viewport it is 200, and a window 200 pixels taller has no need to scroll.
        view.resize(view.width(), view.height() + bar->maximum());
        QTRY_VERIFY(!bar->isVisible());
        // Back on the receiver's tab, its sections scroll again.
        view.tabs()->setCurrentIndex(2);
        QTRY_VERIFY(bar->isVisible());
    }
};

CADREL_TEST_MAIN(TestReceiverLayouts)
#include "tst_receiverlayouts.moc"
