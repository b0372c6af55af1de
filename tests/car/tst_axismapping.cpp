/*
 * Drives the axis mapping page of the axis dialog with the devices of a test rig, and checks what
 * reaches the rows, the device's AxisMapping and the saved connections. Devices are connected, and
 * given a mapping of their own where a test needs one, before the dialog opens, because the page
 * takes the mapping over when it opens or changes its device tab. Edits go from the page's working
 * mapping straight to the device, without waiting for the dialog to be accepted. Axis detection is
 * mostly stepped by hand through its poll and time-out handlers, and it shares one timer with the
 * shifter panel's gear detection.
 */
#include "axisdialogrig.h"
#include "car/axismappingrow.h"
#include "car/shiftergearpanel.h"
#include "core/shifterdetector.h"
#include "cadrelui/components/meter.h"
#include "cadrelui/dialogchrome.h"
#include "modalanswerer.h"
#include "testmain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using cadreltest::AxisDialogRig;
using cadreltest::ControllerRig;
using rigvane::AxisMapping;
using rigvane::AxisMappingPage;
using rigvane::RigvaneController;

namespace {

// Sets only the name, so the axes, inversions and shared-pedal fields are those of a default
// AxisMapping. Tests compare the whole struct with what the page applies, so a change of those
// defaults shows up here too.
AxisMapping mozaPreset()
{
    AxisMapping m;
    m.presetName = QStringLiteral("MOZA / Fanatec");
    return m;
}

// Starts a detection on the row, moves what move() moves, polls and lets the time run out.
template<typename Move>
void detect(AxisDialogRig &r, int logicalIndex, Move move)
{
    // The order matters: travel counts from where the axes stood when detection began, so move()
    // has to run after this call, and the device has to be polled before the page samples it.
    // Calling the time-out handler directly spares the test the three-second wait.
    r.mapping()->onDetectAxis(logicalIndex);
    move();
    r.poll();
    r.mapping()->pollAxisDetection();
    r.mapping()->onDetectAxisTimeout(logicalIndex);
}

} // namespace

class TestAxisMapping : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    // Connected pedals decide the tab, with or without a wheel. Without them the page falls back
    // to the wheel base, even when nothing is connected, and only then is the preset chooser
    // disabled.
    void opening_showsThePedalsWhenTheyAreConnected_data()
    {
        QTest::addColumn<bool>("wheel");
        QTest::addColumn<bool>("pedals");
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("presetEnabled");
        QTest::newRow("pedals and wheel") << true << true << int(AxisMappingPage::Pedals) << true;
        QTest::newRow("pedals alone") << false << true << int(AxisMappingPage::Pedals) << true;
        QTest::newRow("wheel alone") << true << false << int(AxisMappingPage::WheelBase) << true;
        QTest::newRow("nothing") << false << false << int(AxisMappingPage::WheelBase) << false;
    }

    void opening_showsThePedalsWhenTheyAreConnected()
    {
        QFETCH(bool, wheel);
        QFETCH(bool, pedals);
        QFETCH(int, tab);
        QFETCH(bool, presetEnabled);
        AxisDialogRig r;
        if (wheel)
            QVERIFY(r.connect(ControllerRig::Wheel));
        if (pedals) {
            QVERIFY(r.connect(ControllerRig::Pedals));
            AxisMapping own = mozaPreset();
            // Axis 5 for the throttle differs from the default axis 1, so the row's label tells
            // which mapping was loaded: "lZ" for the pedals' own, "lRx" for the default.
            own.map = {{0, 5, 3, 6}};
            own.presetName = QStringLiteral("Custom");
            // Has to happen before the dialog opens, since the check is that opening picks up the
            // device's mapping.
            r.rig.controller->pedalsDevice()->setAxisMapping(own);
        }
        rigvane::AxisConfigDialog *dialog = r.openDialog();
        QCOMPARE(dialog->pages()->currentIndex(), 0);
        QCOMPARE(r.mapping()->deviceTabs()->currentIndex(), tab);
        QCOMPARE(r.mapping()->mappingDevice(), tab);
        QCOMPARE(r.mapping()->presetCombo()->isEnabled(), presetEnabled);
        const QString throttleLabel = r.mapping()->row(1)->rawLabel()->text();
        QCOMPARE(throttleLabel, pedals ? QStringLiteral("lZ") : QStringLiteral("lRx"));
        if (pedals)
            QCOMPARE(r.mapping()->presetCombo()->currentData().toString(), QStringLiteral("Custom"));
    }

    // The pages sit in a tab widget whose own bar is hidden (the page chooser stands in for
    // it), straight in the dialog's column with the presets and buttons below and no stretch
    // under the presets. Where the screen has the room, each page shows whole and nothing
    // scrolls; on a short screen the pages scroll rather than crush their rows.
    void pages_areTabsThatScrollOnlyWhenShort_data()
    {
        QTest::addColumn<int>("screenHeight");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("1920x1200") << 1200 << false;
        QTest::newRow("1280x720") << 720 << true;
    }

    void pages_areTabsThatScrollOnlyWhenShort()
    {
        QFETCH(int, screenHeight);
        QFETCH(bool, scrolls);
        AxisDialogRig r;
        rigvane::AxisConfigDialog *dialog = r.openDialog();
        QTabWidget *pages = dialog->pages();
        // isVisibleTo() answers whether the bar would show if the dialog did, so the check works
        // before show().
        QVERIFY(!pages->tabBar()->isVisibleTo(dialog));
        QCOMPARE(pages->count(), 2);
        auto *column = qobject_cast<QVBoxLayout *>(pages->parentWidget()->layout());
        QVERIFY(column);
        // Both addStretch() and addSpacing() put spacer items into a box layout, so neither may
        // have been used. The message gives the index of the offending item.
        for (int i = 0; i < column->count(); ++i)
            QVERIFY2(!column->itemAt(i)->spacerItem(), qPrintable(QString::number(i)));
        // Comparing meta-objects asks for a plain QTabWidget; a qobject_cast would let a subclass
        // through.
        QCOMPARE(r.mapping()->deviceTabs()->metaObject(), &QTabWidget::staticMetaObject);

        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // Stands in for a screen of the wanted height, so the result does not hang on the machine
        // running the test. For 720 the area is 720 * 16 / 9 = 1280 wide.
        cadrel::fitDialogToArea(dialog, QSize(screenHeight * 16 / 9, screenHeight));
        // Applies the pending layout now. The scroll range below follows from the final geometry,
        // so the page change and the queued layout events are also worked off before it is read.
        dialog->layout()->activate();
        pages->setCurrentIndex(1);
        QCoreApplication::processEvents();
        auto *area = qobject_cast<QScrollArea *>(pages->currentWidget());
        QVERIFY(area);
        QVERIFY(dialog->height() <= screenHeight);
        // The maximum is the part of the page that does not fit the view, so it is 0 when the page
        // shows whole.
        QCOMPARE(area->verticalScrollBar()->maximum() > 0, scrolls);
        // The page is never squeezed below what it needs.
        QVERIFY(area->widget()->height() >= area->widget()->minimumSizeHint().height());
    }

    // Follows one detection through its stages: the row while listening, two samples with
    // different axes ahead, the result on the page, then the device and the saved connections
    // after Cancel, and at last the row's return to its plain look.
    void detection_appliesTheLargestMovementAtOnceAndOutlivesCancel()
    {
        AxisDialogRig r;
        QVERIFY(r.connect(ControllerRig::Pedals));
        r.openDialog();
        AxisMappingPage *page = r.mapping();
        rigvane::AxisMappingRow *throttle = page->row(1);

        page->onDetectAxis(1);
        QCOMPARE(page->detectAxisIndex(), 1);
        QCOMPARE(throttle->detectButton()->text(), QStringLiteral("Listening…"));
        QVERIFY(!throttle->detectButton()->isEnabled());
        QCOMPARE(throttle->rawLabel()->text(), QStringLiteral("Listening…"));
        QCOMPARE(throttle->property("listening").toBool(), true);
        // 33 ms is about thirty samples a second over the 3000 ms of listening. The timers are
        // only inspected here; the handlers are called by hand below, so the result does not
        // depend on timing.
        QCOMPARE(page->axisPollTimer()->interval(), 33);
        QVERIFY(page->axisPollTimer()->isActive());
        QCOMPARE(page->detectTimeoutTimer()->interval(), 3000);
        QVERIFY(page->detectTimeoutTimer()->isSingleShot());

        // Slider 0 wobbles a little, Z goes all the way.
        r.setAxis(ControllerRig::Pedals, 6, -0.8f);
        r.poll();
        page->pollAxisDetection();
        r.setAxis(ControllerRig::Pedals, 5, 1.0f);
        r.setAxis(ControllerRig::Pedals, 6, -1.0f);
        // Axis 6 moved first, but only by a few tenths, while axis 5 now goes to its end. The
        // time-out therefore has to pick 5, not the first axis that stirred.
        r.poll();
        page->pollAxisDetection();
        page->onDetectAxisTimeout(1);

        // -1 stands for no detection running.
        QCOMPARE(page->detectAxisIndex(), -1);
        QVERIFY(!page->axisPollTimer()->isActive());
        QCOMPARE(page->workingMapping().map[1], 5);
        QCOMPARE(throttle->rawLabel()->text(), QStringLiteral("lZ"));
        QCOMPARE(throttle->detectButton()->text(), QStringLiteral("Detected!"));
        QVERIFY(throttle->detectButton()->isEnabled());
        QCOMPARE(throttle->property("listening").toBool(), false);
        QCOMPARE(page->presetCombo()->currentData().toString(), QStringLiteral("Custom"));

        // Cancel comes after the result was applied. The mapping must already be on the device and
        // in the saved connections, and rejecting the dialog must not take it back.
        r.dialog->reject();
        const AxisMapping applied = r.rig.controller->pedalsDevice()->axisMapping();
        // Only entry 1 differs from the default 0, 1, 2, 3; the other rows keep their axes.
        QCOMPARE(applied.map, (std::array<int, 4>{{0, 5, 2, 3}}));
        QCOMPARE(applied.presetName, QStringLiteral("Custom"));
        const rigvane::DeviceConnections saved = r.savedConnections();
        QCOMPARE(saved.pedals.axisMapping.map[1], 5);
        QVERIFY(saved.pedals.hasCustomAxisMapping);

        // The result's look lasts a moment, then the row is plain again with its new axis.
        QTRY_COMPARE_WITH_TIMEOUT(throttle->detectButton()->text(), QStringLiteral("Detect"), 3000);
        QCOMPARE(throttle->rawLabel()->text(), QStringLiteral("lZ"));
        QVERIFY(throttle->rawLabel()->styleSheet().contains(QLatin1String("#F3F5F8")));
    }

    // A new mapping changes what the pedals' readings mean while the car is being driven with
    // them, so applying one stops the controller. The user gets a single error that names the
    // pedals mapping as the cause.
    void detection_whileTransmitting_stopsTheCarWithTheDevicesReason()
    {
        AxisDialogRig r;
        QVERIFY(r.rig.connectCar());
        r.rig.settle();
        r.rig.start();
        QVERIFY(r.rig.controller->isRunning());
        r.openDialog();
        QCOMPARE(r.mapping()->mappingDevice(), int(AxisMappingPage::Pedals));
        // Created after the start, so that only errors raised by the detection are counted.
        QSignalSpy errors(r.rig.controller.get(), &RigvaneController::errorOccurred);

        // Row 2 reads axis 2 by default, so axis 7 is a real change of the mapping and not the
        // same value applied again.
        detect(r, 2, [&] { r.setAxis(ControllerRig::Pedals, 7, 1.0f); });

        QVERIFY(!r.rig.controller->isRunning());
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.at(0).at(0).toString().contains(QLatin1String("pedals mapping changed")));
        QCOMPARE(r.rig.controller->pedalsDevice()->axisMapping().map[2], 7);
    }

    void detection_withoutEnoughMovement_keepsTheMappingAndSaysSo()
    {
        AxisDialogRig r;
        QVERIFY(r.connect(ControllerRig::Wheel));
        r.openDialog();
        QCOMPARE(r.mapping()->mappingDevice(), int(AxisMappingPage::WheelBase));
        // Copied before the detection, to be compared as a whole afterwards. Steering already
        // reads axis 0, the axis that is moved below, so the map alone could look the same after a
        // wrongly accepted result; the preset name would then give it away by turning to "Custom".
        const AxisMapping before = r.rig.controller->wheelBaseDevice()->axisMapping();
        QSignalSpy errors(r.rig.controller.get(), &RigvaneController::errorOccurred);

        cadreltest::ModalAnswerer answerer;
        // The answer has to be lined up before the detection: the message box is modal, so the
        // time-out handler does not come back until someone closes it.
        answerer.answer(QMessageBox::Ok);
        // A small twitch of the wheel, well under 15 % of the travel.
        detect(r, 0, [&] { r.setAxis(ControllerRig::Wheel, 0, 0.1f); });
        QVERIFY(answerer.waitAllAnswered());

        QCOMPARE(answerer.last().title, QStringLiteral("No Movement Detected"));
        QCOMPARE(answerer.last().text,
                 QStringLiteral("No significant axis movement was detected. Try again and move the "
                                "input further."));
        rigvane::AxisMappingRow *steering = r.mapping()->row(0);
        QCOMPARE(steering->rawLabel()->text(), QStringLiteral("lX"));
        QCOMPARE(steering->detectButton()->text(), QStringLiteral("Detect"));
        QVERIFY(steering->detectButton()->isEnabled());
        QCOMPARE(r.rig.controller->wheelBaseDevice()->axisMapping(), before);
        QCOMPARE(r.mapping()->presetCombo()->currentData().toString(), before.presetName);
    }

    // Losing the device must end like a detection without movement, with the same message and no
    // change to the page or the device.
    void detection_ofADeviceReleasedWhileListening_changesNothing()
    {
        AxisDialogRig r;
        QVERIFY(r.connect(ControllerRig::Pedals));
        r.openDialog();
        const AxisMapping before = r.rig.controller->pedalsDevice()->axisMapping();
        r.mapping()->onDetectAxis(1);
        // Released elsewhere (the phone app can disconnect devices): every axis now reads 0.
        r.rig.controller->disconnectPedals();
        QVERIFY(!r.rig.controller->isPedalsConnected());

        cadreltest::ModalAnswerer answerer;
        answerer.answer(QMessageBox::Ok);
        // An axis that rested at -1 and now reads 0 seems to have travelled 1.0, far over the
        // threshold. The sample must not count this as movement, or releasing the pedals would map
        // some axis to the throttle.
        r.mapping()->pollAxisDetection();
        r.mapping()->onDetectAxisTimeout(1);
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.last().title, QStringLiteral("No Movement Detected"));
        QCOMPARE(r.mapping()->workingMapping(), before);
        QCOMPARE(r.rig.controller->pedalsDevice()->axisMapping(), before);
    }

    void detection_withoutController_warnsAndDoesNotListen()
    {
        // Built without the rig, because a null controller is the case under test. The request is
        // refused at once with a message, so no row is left listening.
        rigvane::AxisConfigDialog dialog(nullptr);
        cadreltest::ModalAnswerer answerer;
        answerer.answer(QMessageBox::Ok);
        dialog.mappingPage()->onDetectAxis(0);
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.last().title, QStringLiteral("No Device"));
        QCOMPARE(answerer.last().text,
                 QStringLiteral("No input device is connected. Connect a device first."));
        QCOMPARE(dialog.mappingPage()->detectAxisIndex(), -1);
        QCOMPARE(dialog.mappingPage()->row(0)->detectButton()->text(), QStringLiteral("Detect"));
    }

    // Covers two kinds of overlap. A second axis detection replaces the first, while an axis and a
    // gear detection run side by side and only compete for the shared timer.
    void detection_replacedByAnother_returnsTheFirstRowToNormal()
    {
        AxisDialogRig r;
        QVERIFY(r.connect(ControllerRig::Pedals));
        r.connect(ControllerRig::Shifter);
        r.openDialog();
        AxisMappingPage *page = r.mapping();

        page->onDetectAxis(1);
        // Starts while row 1 is still listening. Only one axis detection can run, so row 1 has to
        // get back its button, its label and its "listening" property.
        page->onDetectAxis(3);
        rigvane::AxisMappingRow *first = page->row(1);
        QCOMPARE(first->detectButton()->text(), QStringLiteral("Detect"));
        QVERIFY(first->detectButton()->isEnabled());
        QCOMPARE(first->rawLabel()->text(), QStringLiteral("lRx"));
        QCOMPARE(first->property("listening").toBool(), false);
        QCOMPARE(page->row(3)->detectButton()->text(), QStringLiteral("Listening…"));

        // The replaced row's own time-out changes nothing; the live one still decides.
        r.setAxis(ControllerRig::Pedals, 4, 1.0f);
        r.poll();
        page->pollAxisDetection();
        page->onDetectAxisTimeout(1);
        QCOMPARE(page->detectAxisIndex(), 3);
        // Row 1 keeps its axis 1 although axis 4 has moved and been sampled; that movement belongs
        // to row 3, which receives it at its own time-out.
        QCOMPARE(page->workingMapping().map[1], 1);
        page->onDetectAxisTimeout(3);
        QCOMPARE(page->workingMapping().map[3], 4);

        // A gear detection and an axis detection do not end each other: they share the one
        // time-out, which the detection started last owns.
        QTimer *timeout = page->detectTimeoutTimer();
        rigvane::ShifterGearPanel *gears = page->shifterPanel();
        // The same QTimer object, not merely an equal interval. That is why the interval can tell
        // the owner below: 3000 ms for an axis, 5000 ms for a gear.
        QCOMPARE(gears->detectTimeoutTimer(), timeout);
        page->onDetectAxis(2);
        QCOMPARE(timeout->interval(), 3000);
        gears->onDetectShifterGear(3);
        QCOMPARE(page->detectAxisIndex(), 2);
        QCOMPARE(page->row(2)->detectButton()->text(), QStringLiteral("Listening…"));
        QCOMPARE(gears->detectGearIndex(), 3);
        QVERIFY(timeout->isActive());
        QCOMPARE(timeout->interval(), 5000);
        {
            // The time-out now belongs to the gear: it ends the gear's wait, not the axis's.
            cadreltest::ModalAnswerer answerer;
            answerer.answer(QMessageBox::Ok);
            // Makes the shared timer fire after 1 ms, so the gear's handler runs through the real
            // connection. start(1) also overwrites the interval, which the next detection
            // therefore has to set again.
            timeout->start(1);
            QVERIFY(answerer.waitAllAnswered());
            QCOMPARE(answerer.last().title, QStringLiteral("No Button Detected"));
        }
        QCOMPARE(gears->detectGearIndex(), -1);
        // The axis detection has lost its time-out but still listens; it ends only when another
        // axis is chosen or a time-out is started for it.
        QCOMPARE(page->detectAxisIndex(), 2);

        // The other way round: the axis takes the time-out, the gear goes on polling.
        gears->onDetectShifterGear(3);
        // Replaces the detection on row 2 and takes the timer back from the gear. Axis 4 is still
        // at 1.0 from before, but that position is now part of the starting point and counts as no
        // travel.
        page->onDetectAxis(1);
        QCOMPARE(gears->detectGearIndex(), 3);
        QCOMPARE(gears->detectButton(3)->text(), QStringLiteral("Press gear..."));
        QCOMPARE(timeout->interval(), 3000);
        r.setButton(ControllerRig::Shifter, 6, true);
        // A press is seen only after several polls. The loop stops as soon as the gear is found,
        // and its limit of ten turns a press that is never seen into a failed check instead of a
        // hang.
        for (int i = 0; i < 10 && gears->detectGearIndex() >= 0; ++i)
            gears->shifterDetector()->poll();
        QCOMPARE(gears->detectGearIndex(), -1);
        // Gear 3 gets button 6 although the timer was no longer its own: a found button ends the
        // gear detection without any time-out.
        QCOMPARE(gears->workingShifterMapping().buttonIndex[3], 6);
        // Finding the gear must not end the axis detection or stop the timer it is waiting for.
        QCOMPARE(page->detectAxisIndex(), 1);
        r.setAxis(ControllerRig::Pedals, 7, 1.0f);
        r.poll();
        page->pollAxisDetection();
        // Ends the detection through the timer and not by a direct call, which shows that the
        // time-out is connected to the axis again.
        timeout->start(1);
        QTRY_COMPARE(page->detectAxisIndex(), -1);
        QCOMPARE(page->workingMapping().map[1], 7);
    }

    // Rows belong to whichever device tab is shown, so a result arriving after a change of tab
    // would go to the wrong device. Changing the tab therefore drops the detection.
    void detection_endsWhenAnotherDeviceTabIsChosen()
    {
        AxisDialogRig r;
        QVERIFY(r.connect(ControllerRig::Wheel));
        QVERIFY(r.connect(ControllerRig::Pedals));
        r.openDialog();
        AxisMappingPage *page = r.mapping();
        const AxisMapping pedals = r.rig.controller->pedalsDevice()->axisMapping();
        const AxisMapping wheel = r.rig.controller->wheelBaseDevice()->axisMapping();

        page->onDetectAxis(1);
        r.setAxis(ControllerRig::Pedals, 5, 1.0f);
        r.poll();
        // A winning movement has been sampled before the tab changes, so a detection that lived on
        // would have a result to apply.
        page->pollAxisDetection();
        page->deviceTabs()->setCurrentIndex(AxisMappingPage::WheelBase);
        QCOMPARE(page->mappingDevice(), int(AxisMappingPage::WheelBase));
        QCOMPARE(page->detectAxisIndex(), -1);
        // A time-out that arrives late for the dropped detection has to be ignored.
        page->onDetectAxisTimeout(1);

        // The pedals' movement lands on neither device.
        QCOMPARE(r.rig.controller->pedalsDevice()->axisMapping(), pedals);
        QCOMPARE(r.rig.controller->wheelBaseDevice()->axisMapping(), wheel);
        QCOMPARE(page->row(1)->detectButton()->text(), QStringLiteral("Detect"));
    }

    void presets_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QList<bool>>("inverted");
        QTest::addColumn<bool>("combined");
        // Rows 1 and 2 share lY, which is why this is the one preset with combined pedals, and the
        // last row has no axis.
        QTest::newRow("Logitech (PS3/PS4)")
            << "Logitech (PS3/PS4)" << QStringList{"lX", "lY", "lY", "Unknown"}
            << QList<bool>{false, false, false, false} << true;
        QTest::newRow("Logitech") << "Logitech" << QStringList{"lX", "lZ", "lRz", "lY"}
                                  << QList<bool>{false, true, true, true} << false;
        QTest::newRow("Thrustmaster") << "Thrustmaster" << QStringList{"lX", "lY", "lRz", "Slider0"}
                                      << QList<bool>{false, true, true, true} << false;
        // Has the same axes and inversions as "Logitech", so only the preset name checked in
        // presets() tells the two apart.
        QTest::newRow("Generic") << "Generic" << QStringList{"lX", "lZ", "lRz", "lY"}
                                 << QList<bool>{false, true, true, true} << false;
        QTest::newRow("MOZA / Fanatec") << "MOZA / Fanatec" << QStringList{"lX", "lRx", "lRy", "lRz"}
                                        << QList<bool>{false, false, false, false} << false;
    }

    void presets()
    {
        QFETCH(QString, preset);
        QFETCH(QStringList, labels);
        QFETCH(QList<bool>, inverted);
        QFETCH(bool, combined);
        AxisDialogRig r;
        QVERIFY(r.connect(ControllerRig::Pedals));
        r.openDialog();
        AxisMappingPage *page = r.mapping();
        // Start from a hand-made mapping so every preset changes something.
        page->onAxisInversionChanged(0, true);

        // Looks the preset up by the item's data and not by its position in the list; findData()
        // gives -1 for an unknown name.
        const int index = page->presetCombo()->findData(preset);
        QVERIFY(index >= 0);
        // The combo box signals a choice only when its index changes. The inversion above has
        // moved it to "Custom", so even the preset the pedals began with is a real choice here.
        page->presetCombo()->setCurrentIndex(index);

        QCOMPARE(page->workingMapping().presetName, preset);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(page->row(i)->rawLabel()->text(), labels.at(i));
            QCOMPARE(page->row(i)->invertBox()->isChecked(), inverted.at(i));
        }
        QCOMPARE(page->combinedPedalsBox()->isChecked(), combined);
        const AxisMapping applied = r.rig.controller->pedalsDevice()->axisMapping();
        QCOMPARE(applied, page->workingMapping());
        // Holds for the combined preset too: it starts with the split in the middle.
        QCOMPARE(applied.combinedPedalsCenter, 0.0f);
    }

    void customEdits_turnThePresetToCustomWithoutApplyingOne()
    {
        AxisDialogRig r;
        QVERIFY(r.connect(ControllerRig::Pedals));
        r.openDialog();
        AxisMappingPage *page = r.mapping();
        QCOMPARE(page->presetCombo()->currentData().toString(), QStringLiteral("MOZA / Fanatec"));

        // Toggling the box signals the page just as a click does. The device must end up with this
        // one inversion and the name "Custom", and nothing else changed.
        page->row(2)->invertBox()->setChecked(true);
        QCOMPARE(page->presetCombo()->currentData().toString(), QStringLiteral("Custom"));
        AxisMapping expected = mozaPreset();
        expected.inverted[2] = true;
        expected.presetName = QStringLiteral("Custom");
        QCOMPARE(r.rig.controller->pedalsDevice()->axisMapping(), expected);

        // Choosing "Custom" by hand changes no mapping.
        page->presetCombo()->setCurrentIndex(0);
        // Index 0 is the MOZA preset, which the line before has just applied, so this is a real
        // change of the chooser. Only the page's working copy takes the name "Custom"; the device
        // keeps the preset it was given.
        page->presetCombo()->setCurrentIndex(page->presetCombo()->findData(QStringLiteral("Custom")));
        QCOMPARE(page->workingMapping().presetName, QStringLiteral("Custom"));
        QCOMPARE(page->workingMapping().map, mozaPreset().map);
        QCOMPARE(r.rig.controller->pedalsDevice()->axisMapping().presetName,
                 QStringLiteral("MOZA / Fanatec"));
    }

    void combinedPedals_untickedClearsTheSplitPoint()
    {
        AxisDialogRig r;
        QVERIFY(r.connect(ControllerRig::Pedals));
        AxisMapping shared = mozaPreset();
        // Rows 1 and 2 share axis 4 and the last row has none. The split point of 0.25 is off
        // centre, so that clearing it to 0 can be seen.
        shared.map = {{0, 4, 4, -1}};
        shared.combinedPedals = true;
        shared.combinedPedalsCenter = 0.25f;
        // Set before the dialog opens, so the ticked box below comes from the device's mapping and
        // not from an edit.
        r.rig.controller->pedalsDevice()->setAxisMapping(shared);
        r.openDialog();
        AxisMappingPage *page = r.mapping();
        QVERIFY(page->combinedPedalsBox()->isChecked());

        page->combinedPedalsBox()->setChecked(false);
        AxisMapping applied = r.rig.controller->pedalsDevice()->axisMapping();
        QVERIFY(!applied.combinedPedals);
        QCOMPARE(applied.combinedPedalsCenter, 0.0f);
        QCOMPARE(applied.presetName, QStringLiteral("Custom"));
        QCOMPARE(page->presetCombo()->currentData().toString(), QStringLiteral("Custom"));

        // Ticked again: shared, still with the split in the middle.
        page->combinedPedalsBox()->setChecked(true);
        // applied is a copy, so it has to be read again after the change. The earlier 0.25 must
        // not come back.
        applied = r.rig.controller->pedalsDevice()->axisMapping();
        QVERIFY(applied.combinedPedals);
        QCOMPARE(applied.combinedPedalsCenter, 0.0f);
    }

    void resetToPreset_takesTheDevicesOwnPreset()
    {
        AxisDialogRig r;
        QVERIFY(r.connect(ControllerRig::Pedals));
        r.openDialog();
        AxisMappingPage *page = r.mapping();
        // Moves the pedals away from their own preset first, so the reset has something to undo.
        page->presetCombo()->setCurrentIndex(page->presetCombo()->findData(QStringLiteral("Logitech")));
        QCOMPARE(r.rig.controller->pedalsDevice()->axisMapping().presetName, QStringLiteral("Logitech"));

        page->onResetAxisMapping();
        // "Moza SRP Pedals" is a MOZA device.
        QCOMPARE(page->workingMapping(), mozaPreset());
        QCOMPARE(r.rig.controller->pedalsDevice()->axisMapping(), mozaPreset());
        QCOMPARE(page->row(1)->rawLabel()->text(), QStringLiteral("lRx"));
    }

    void disconnectedDevice_showsTheDefaultMappingAndReadsNothing()
    {
        AxisDialogRig r;
        QVERIFY(r.connect(ControllerRig::Pedals));
        AxisMapping own = mozaPreset();
        // Four axes that all differ from the defaults 0 to 3, so the page cannot pass by showing
        // the default mapping for the pedals.
        own.map = {{3, 5, 6, 7}};
        r.rig.controller->pedalsDevice()->setAxisMapping(own);
        r.openDialog();
        AxisMappingPage *page = r.mapping();
        r.setAxis(ControllerRig::Pedals, 5, 1.0f);
        r.poll();
        page->updateMeters();
        // Row 1 reads axis 5, which is at its upper end, so its meter is full. Row 2 reads axis 6,
        // which has not moved, so its meter stays empty.
        QCOMPARE(page->row(1)->meter()->value(), 1.0);
        QCOMPARE(page->row(2)->meter()->value(), 0.0);

        // The wheel base is not connected.
        page->deviceTabs()->setCurrentIndex(AxisMappingPage::WheelBase);
        QCOMPARE(page->workingMapping(), AxisMapping());
        QVERIFY(!page->presetCombo()->isEnabled());
        QCOMPARE(page->row(0)->rawLabel()->text(), QStringLiteral("lX"));
        QCOMPARE(page->row(1)->rawLabel()->text(), QStringLiteral("lRx"));
        page->updateMeters();
        for (int i = 0; i < 4; ++i)
            QCOMPARE(page->row(i)->meter()->value(), 0.0);
        // Without a device there is no preset to go back to, so a reset leaves the default mapping
        // as it is.
        page->onResetAxisMapping();
        QCOMPARE(page->workingMapping(), AxisMapping());

        // Back on the pedals: their own mapping again.
        page->deviceTabs()->setCurrentIndex(AxisMappingPage::Pedals);
        // The pedals' mapping has survived the visit to the other tab: neither the default shown
        // there nor the reset was written to them.
        QCOMPARE(page->workingMapping().map, own.map);
        QVERIFY(page->presetCombo()->isEnabled());
    }
};

// Takes the variant with a GUI application, since these tests create and show real widgets.
CADREL_TEST_MAIN(TestAxisMapping)
#include "tst_axismapping.moc"
