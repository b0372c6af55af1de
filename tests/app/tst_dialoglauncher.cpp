/*
 * Exercises the launcher that opens the setup dialogs by name, checking that an edit reaches the
 * controller and the profile file only when its dialog is accepted. The dialogs run modally, so a
 * test first queues its reaction with ModalAnswerer and then calls open(), during which the
 * reaction edits and closes the dialog. Many tests work on a Bench; those about error boxes, the
 * profile pill and the start button need a whole MainWindow. The table tests walk dialogTable()
 * and look up a RecordProbe by row name, so an editing row without a probe fails.
 */
#include "testmain.h"

#include "../core/controllerrig.h"
#include "modalanswerer.h"

#include "app/carpage.h"
#include "app/dialoglauncher.h"
#include "app/dialogtable.h"
#include "app/mainwindow.h"
#include "app/pagetable.h"
#include "cadrelui/components/pill.h"
#include "app/transmissioncard.h"
#include "cadrelui/components/txbutton.h"
#include "car/axisconfigdialog.h"
#include "car/buttonconfigdialog.h"
#include "car/escconfigdialog.h"
#include "car/ledconfigdialog.h"
#include "car/onboardingwizard.h"
#include "car/radiocalibrationdialog.h"
#include "core/rigvanecontroller.h"
#include "profiles/profile.h"
#include "profiles/profilemanager.h"
#include "cadrelui/messagebox.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using cadreltest::ControllerRig;
using rigvane::DialogLauncher;

namespace {

// Reads the raw bytes from disk, so a comparison covers what was really written and not just the
// manager's memory. A file that can't be opened gives an empty array, and two failed reads would
// compare equal; checking the first read for emptiness rules that out.
QByteArray profileFile(rigvane::ProfileManager *profiles)
{
    QFile file(profiles->profileFilePath(profiles->activeProfileId()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A launcher over a rig's controller, the car profile saved on disk.
struct Bench
{
    Bench()
        : launcher(rig.controller.get(), &window)
    {
        profiles()->ensureProfileForVehicle(QStringLiteral("rc_car"), QStringLiteral("Car"));
        // Puts a file on disk before the test starts, which gives profileFile() a baseline to
        // compare with.
        profiles()->saveActiveProfile();
    }
    rigvane::ProfileManager *profiles() const { return rig.controller->profileManager(); }
    rigvane::RigvaneController *controller() const { return rig.controller.get(); }

    // The order of these three members matters: the launcher is given pointers to the controller
    // and the window, so it has to be built after them and destroyed before them.
    ControllerRig rig;
    QWidget window;
    DialogLauncher launcher;
};

// One value of an editing row's record, as a test sets, reads and edits it.
struct RecordProbe
{
    std::function<void(rigvane::RigvaneController &, int)> store; // the controller's working record
    std::function<int(QDialog &)> shown;                          // the dialog's copy
    std::function<void(QDialog &, int)> edit;                     // changes the dialog's copy
    std::function<int(const rigvane::ProfileManager &)> saved;    // the active profile
    // The two values must differ, or reading back the edited one would prove nothing. The edited
    // value must also differ from what a fresh profile holds, because an accepted edit is expected
    // to change the file.
    int stored;                                                   // two values the record allows
    int edited;
};

// Gives the channel of the first mapping for button 3, or -1 when there is none, which can't be
// mistaken for the probe's channels 5 and 6.
int channelOfButton3(const rigvane::ButtonMappingSet &set)
{
    for (const rigvane::ButtonMapping &m : set.mappings)
        if (m.buttonIndex == 3)
            return m.channel;
    return -1;
}

// Works on its own copy of the set and returns it, so the caller's set stays as it was and
// mappings of other buttons are kept. The probe stores channel 5 and then edits to 6; since
// channelOfButton3() reads the first match, this only shows 6 if upsert() replaces the entry for
// button 3.
rigvane::ButtonMappingSet withButton3(rigvane::ButtonMappingSet set, int channel)
{
    rigvane::ButtonMapping mapping;
    mapping.buttonIndex = 3;
    mapping.channel = channel;
    set.upsert(mapping);
    return set;
}

// Every row of the dialog table with a write-back has its probe here.
const QHash<QString, RecordProbe> &probes()
{
    using rigvane::AxisSettings;
    // Built once, on first use. The keys are the row names of the dialog table, and the casts are
    // unchecked, so each key must stand with the dialog class that its row builds.
    static const QHash<QString, RecordProbe> table = {
        {QStringLiteral("axis"),
         {[](rigvane::RigvaneController &c, int v) {
              // Reads the whole record, changes one field and stores it back, so the other
              // settings keep their values. The other probes follow the same pattern.
              AxisSettings s = c.axisSettings();
              s.wheelRotationDeg = v;
              c.setAxisSettings(s);
          },
          [](QDialog &d) { return static_cast<rigvane::AxisConfigDialog &>(d).axisSettings().wheelRotationDeg; },
          [](QDialog &d, int v) {
              auto &dialog = static_cast<rigvane::AxisConfigDialog &>(d);
              AxisSettings s = dialog.axisSettings();
              s.wheelRotationDeg = v;
              dialog.setConfig(s);
          },
          [](const rigvane::ProfileManager &p) { return p.axisSettings().wheelRotationDeg; },
          720, 540}},
        {QStringLiteral("drive"),
         {[](rigvane::RigvaneController &c, int v) {
              // This row edits the same AxisSettings record as the axis row, so its probe watches
              // a different field, decelRate.
              AxisSettings s = c.axisSettings();
              s.decelRate = v;
              c.setAxisSettings(s);
          },
          [](QDialog &d) { return static_cast<rigvane::EscConfigDialog &>(d).config().decelRate; },
          [](QDialog &d, int v) {
              auto &dialog = static_cast<rigvane::EscConfigDialog &>(d);
              AxisSettings s = dialog.config();
              s.decelRate = v;
              dialog.setConfig(s);
          },
          [](const rigvane::ProfileManager &p) { return p.axisSettings().decelRate; },
          35, 55}},
        {QStringLiteral("buttons"),
         {[](rigvane::RigvaneController &c, int v) {
              c.setButtonMappings(withButton3(c.buttonMappings(), v));
          },
          [](QDialog &d) { return channelOfButton3(static_cast<rigvane::ButtonConfigDialog &>(d).mappings()); },
          [](QDialog &d, int v) {
              auto &dialog = static_cast<rigvane::ButtonConfigDialog &>(d);
              dialog.setMappings(withButton3(dialog.mappings(), v));
          },
          [](const rigvane::ProfileManager &p) { return channelOfButton3(p.buttonMappings()); },
          5, 6}},
        {QStringLiteral("led"),
         {[](rigvane::RigvaneController &c, int v) {
              rigvane::LedSettings s = c.ledSettings();
              s.brightness = v;
              c.setLedSettings(s);
          },
          [](QDialog &d) { return static_cast<rigvane::LedConfigDialog &>(d).config().brightness; },
          [](QDialog &d, int v) {
              auto &dialog = static_cast<rigvane::LedConfigDialog &>(d);
              rigvane::LedSettings s = dialog.config();
              s.brightness = v;
              dialog.setConfig(s);
          },
          [](const rigvane::ProfileManager &p) { return p.ledSettings().brightness; },
          30, 42}},
    };
    return table;
}

} // namespace

class TestDialogLauncher : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each of its data rows. A test that expects a
    // warning has to announce it with ignoreMessage().
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    // Each setup dialog, edited and then accepted or cancelled: only Accepted reaches the
    // controller and the profile's file.
    void setupDialog_onlyAcceptedEditsReachTheProfile_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("accept");
        // Four dialogs with two endings each give eight rows. These are labels of this test:
        // "axes" stands for the launcher's "axis", and the launcher itself knows no dialog called
        // "axes".
        for (const char *name : {"axes", "drive", "buttons", "led"}) {
            QTest::addRow("%s accepted", name) << QString::fromLatin1(name) << true;
            QTest::addRow("%s cancelled", name) << QString::fromLatin1(name) << false;
        }
    }
    void setupDialog_onlyAcceptedEditsReachTheProfile()
    {
        QFETCH(QString, dialog);
        QFETCH(bool, accept);
        cadreltest::ModalAnswerer answerer;
        Bench bench;
        // Only the button dialog needs the wheel base, but connecting it for every row keeps the
        // setup the same. It happens before the baseline is read, so the later comparison covers
        // the dialog alone.
        QVERIFY(bench.rig.connect(ControllerRig::Wheel));
        const QByteArray before = profileFile(bench.profiles());
        QVERIFY(!before.isEmpty());
        const auto finish = [accept](QDialog *d) { accept ? d->accept() : d->reject(); };

        if (dialog == QLatin1String("axes")) {
            // The reaction is tied to the dialog's class and has to be queued before open(), which
            // doesn't return until the dialog is closed.
            answerer.when<rigvane::AxisConfigDialog>([&](rigvane::AxisConfigDialog *d) {
                rigvane::AxisSettings edited = d->axisSettings();
                edited.wheelRotationDeg = 540;
                d->setConfig(edited);
                finish(d);
            });
            bench.launcher.open(QStringLiteral("axis"));
            // Comparing two booleans covers both endings: after accepting, the value must be 540,
            // and after cancelling it must not be. This works only while the starting value is
            // something other than 540.
            QCOMPARE(bench.controller()->axisSettings().wheelRotationDeg == 540, accept);
        } else if (dialog == QLatin1String("drive")) {
            answerer.when<rigvane::EscConfigDialog>([&](rigvane::EscConfigDialog *d) {
                rigvane::AxisSettings edited = d->config();
                edited.escMode = 2;
                edited.escNeutral = 1000;
                d->setConfig(edited);
                finish(d);
            });
            bench.launcher.open(QStringLiteral("drive"));
            QCOMPARE(bench.controller()->axisSettings().escNeutral == 1000, accept);
        } else if (dialog == QLatin1String("buttons")) {
            answerer.when<rigvane::ButtonConfigDialog>([&](rigvane::ButtonConfigDialog *d) {
                rigvane::ButtonMappingSet edited = d->mappings();
                rigvane::ButtonMapping mapping;
                mapping.buttonIndex = 3;
                mapping.channel = 6;
                edited.upsert(mapping);
                d->setMappings(edited);
                finish(d);
            });
            bench.launcher.open(QStringLiteral("buttons"));
            // Counts entries instead of reading the channel. The profile starts without mappings,
            // so accepting leaves exactly one entry and cancelling leaves none.
            QCOMPARE(bench.controller()->buttonMappings().mappings.size() == 1, accept);
        } else {
            answerer.when<rigvane::LedConfigDialog>([&](rigvane::LedConfigDialog *d) {
                rigvane::LedSettings edited = d->config();
                edited.brightness = 42;
                d->setConfig(edited);
                finish(d);
            });
            bench.launcher.open(QStringLiteral("led"));
            QCOMPARE(bench.controller()->ledSettings().brightness == 42, accept);
        }
        // The checks above looked at the controller; this one looks at the file, so an edit that
        // stayed in memory would fail the accepted rows.
        const QByteArray after = profileFile(bench.profiles());
        if (accept)
            QVERIFY(after != before);
        else
            QCOMPARE(after, before);
    }

    // No device is connected here, so open() meets the missing wheel base and shows a message box
    // in place of the dialog.
    void buttonMapping_withoutWheelBase_warnsAndOpensNothing()
    {
        Bench bench;
        cadreltest::ModalAnswerer answerer;
        answerer.answer(QMessageBox::Ok);
        bench.launcher.open(QStringLiteral("buttons"));
        // Exactly one modal window may have appeared. Together with the search for child dialogs
        // at the end, this shows that the button dialog was neither run nor left behind unseen.
        QCOMPARE(answerer.seen().size(), 1);
        const cadreltest::ModalAnswerer::Seen box = answerer.last();
        QCOMPARE(box.className, QStringLiteral("cadrel::MessageBox"));
        QCOMPARE(box.title, QStringLiteral("Wheel Base Required"));
        QCOMPARE(box.text, QStringLiteral("Please connect a wheel base before configuring buttons."));
        QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
        QVERIFY(bench.window.findChildren<rigvane::ButtonConfigDialog *>().isEmpty());
    }

    void radioCalibration_reachesTheProfileOnlyWithTheDriveDialog_data()
    {
        QTest::addColumn<bool>("acceptDrive");
        QTest::newRow("drive dialog accepted") << true;
        QTest::newRow("drive dialog cancelled") << false;
    }
    // A runner that returns fixed values at once takes the place of the wizard. The values go into
    // the open drive dialog's copy first, and only accepting that dialog carries them on to the
    // profile and its file.
    void radioCalibration_reachesTheProfileOnlyWithTheDriveDialog()
    {
        QFETCH(bool, acceptDrive);
        cadreltest::ModalAnswerer answerer;
        Bench bench;
        const QByteArray before = profileFile(bench.profiles());
        const rigvane::AxisSettings original = bench.controller()->axisSettings();
        bool flaggedWhileRunning = false;
        bench.launcher.setCalibrationRunner([&](rigvane::RigvaneController *, QWidget *) {
            // The flag is only up while the runner is at work, so it has to be sampled from
            // inside; after open() it is expected to be down again.
            flaggedWhileRunning = bench.launcher.isDeviceDialogOpen();
            // The six numbers are throttle maximum, neutral and reverse, then steering left,
            // center and right, as the summary text below spells out. All differ, so two swapped
            // fields would show up.
            return std::optional<DialogLauncher::RadioCalibration>({1811, 995, 180, 200, 1000, 1800});
        });

        rigvane::AxisSettings shown;
        QString summary;
        answerer.when<rigvane::EscConfigDialog>([&](rigvane::EscConfigDialog *d) {
            // An edit the user has not applied yet stays beside the measured values.
            rigvane::AxisSettings edited = d->config();
            edited.decelRate = 55;
            d->setConfig(edited);
            // Queued before the signal goes out, because the summary box opens while the signal is
            // still being handled and would otherwise find no answer.
            answerer.when<cadrel::MessageBox>([&](cadrel::MessageBox *box) {
                summary = box->windowTitle() + QLatin1Char('|') + box->text();
                box->accept();
            });
            // The signal is handled synchronously: when emit returns, the runner has finished, the
            // summary box has been closed and the dialog holds the measured values, so config() on
            // the next line reads the merged record.
            emit d->radioCalibrationRequested();
            shown = d->config();
            acceptDrive ? d->accept() : d->reject();
        });
        bench.launcher.open(QStringLiteral("drive"));

        QVERIFY(flaggedWhileRunning);
        QVERIFY(!bench.launcher.isDeviceDialogOpen());
        QCOMPARE(summary, QStringLiteral(
            "Calibration Applied|Radio calibration values have been applied to the ESC settings.\n\n"
            "Throttle: Max=1811 | Neutral=995 | Reverse=180\n"
            "Steering: Left=200 | Center=1000 | Right=1800\n\n"
            "Click 'Apply' to save these settings to your profile."));
        // The reaction never sets escMode, so the 2 comes from applying the calibration along with
        // the measured values.
        QCOMPARE(shown.escMode, 2);
        QCOMPARE(shown.escFullForward, 1811);
        QCOMPARE(shown.escNeutral, 995);
        QCOMPARE(shown.escFullReverse, 180);
        QCOMPARE(shown.steeringLeft, 200);
        QCOMPARE(shown.steeringCenter, 1000);
        QCOMPARE(shown.steeringRight, 1800);
        // The unapplied edit of 55 survives, so the calibration is merged into the dialog's
        // current values and doesn't reload the record.
        QCOMPARE(shown.decelRate, 55);

        const rigvane::AxisSettings stored = bench.profiles()->axisSettings();
        if (acceptDrive) {
            QCOMPARE(stored.escMode, 2);
            QCOMPARE(stored.escNeutral, 995);
            QCOMPARE(stored.escFullForward, 1811);
            QCOMPARE(stored.escFullReverse, 180);
            QCOMPARE(stored.steeringLeft, 200);
            QCOMPARE(stored.steeringCenter, 1000);
            QCOMPARE(stored.steeringRight, 1800);
        } else {
            // The calibrated values were already in the dialog at this point, yet cancelling it
            // must leave the file byte for byte the same.
            QCOMPARE(profileFile(bench.profiles()), before);
            QCOMPARE(stored.escMode, original.escMode);
            QCOMPARE(stored.steeringLeft, original.steeringLeft);
        }
    }

    void radioCalibration_notFinished_changesNothing()
    {
        cadreltest::ModalAnswerer answerer;
        Bench bench;
        // An empty optional is how a runner reports that no calibration came about. The dialog
        // must then keep its values, and the device flag must still be taken down.
        bench.launcher.setCalibrationRunner([](rigvane::RigvaneController *, QWidget *) {
            return std::optional<DialogLauncher::RadioCalibration>();
        });
        rigvane::AxisSettings before;
        rigvane::AxisSettings after;
        answerer.when<rigvane::EscConfigDialog>([&](rigvane::EscConfigDialog *d) {
            before = d->config();
            emit d->radioCalibrationRequested();
            after = d->config();
            d->reject();
        });
        bench.launcher.open(QStringLiteral("drive"));
        QCOMPARE(after.escMode, before.escMode);
        QCOMPARE(after.escNeutral, before.escNeutral);
        QCOMPARE(after.steeringLeft, before.steeringLeft);
        QVERIFY(!bench.launcher.isDeviceDialogOpen());
    }

    void calibrationWizard_holdsBackErrorBoxesUntilItCloses()
    {
        cadreltest::ModalAnswerer answerer;
        MainWindow window;
        // The runner raises an error while calibration is in progress and then lets the event loop
        // turn, so that a box opened through a queued call would get its chance to appear before
        // the count is taken.
        window.dialogLauncher()->setCalibrationRunner([&](rigvane::RigvaneController *c, QWidget *) {
            emit c->errorOccurred(QStringLiteral("during"));
            QCoreApplication::processEvents();
            return std::optional<DialogLauncher::RadioCalibration>();
        });
        // Starts at -1 so that a reaction that never ran can't pass for a count of zero boxes.
        int boxesDuring = -1;
        answerer.when<rigvane::EscConfigDialog>([&](rigvane::EscConfigDialog *d) {
            emit d->radioCalibrationRequested();
            boxesDuring = window.findChildren<cadrel::MessageBox *>().size();
            d->reject();
        });
        window.onConfigureEsc();
        QCOMPARE(boxesDuring, 0);
        // With calibration over, an error must show again. A count of one means that the error
        // raised during calibration has not added a box of its own.
        emit window.controller()->errorOccurred(QStringLiteral("after"));
        QCoreApplication::processEvents();
        QCOMPARE(window.findChildren<cadrel::MessageBox *>().size(), 1);
    }

    // No runner is set here, so the signal brings up the launcher's own RadioCalibrationDialog,
    // which the nested reaction then cancels.
    void realWizard_runsOverTheDriveDialogAndLeavesItAsItWas()
    {
        cadreltest::ModalAnswerer answerer;
        Bench bench;
        bool flagged = false;
        bool overDrive = false;
        rigvane::AxisSettings before;
        rigvane::AxisSettings after;
        answerer.when<rigvane::EscConfigDialog>([&](rigvane::EscConfigDialog *d) {
            before = d->config();
            answerer.when<rigvane::RadioCalibrationDialog>([&](rigvane::RadioCalibrationDialog *wizard) {
                flagged = bench.launcher.isDeviceDialogOpen();
                // The wizard belongs to the main window and not to the drive dialog, which must
                // still be on screen behind it.
                overDrive = wizard->parentWidget() == &bench.window && d->isVisible();
                wizard->reject();
            });
            emit d->radioCalibrationRequested();
            after = d->config();
            d->reject();
        });
        bench.launcher.open(QStringLiteral("drive"));
        QVERIFY(flagged);
        QVERIFY(overDrive);
        QVERIFY(!bench.launcher.isDeviceDialogOpen());
        QCOMPARE(after.escMode, before.escMode);
        QCOMPARE(after.escNeutral, before.escNeutral);
    }

    void onboarding_opensTheAxisDialogOverItself()
    {
        cadreltest::ModalAnswerer answerer;
        Bench bench;
        QString opened;
        // The reactions are nested like the dialogs: the one for the axis dialog is queued while
        // the wizard is open, and that dialog has come and gone by the time emit returns.
        answerer.when<rigvane::OnboardingWizard>([&](rigvane::OnboardingWizard *wizard) {
            answerer.when<rigvane::AxisConfigDialog>([&](rigvane::AxisConfigDialog *axes) {
                opened = QString::fromLatin1(axes->metaObject()->className());
                axes->reject();
            });
            emit wizard->requestOpenAxisConfig();
            wizard->reject();
        });
        // The spy has to be in place before open(), since a start request would be sent during
        // that call. Cancelling the wizard must not send one.
        QSignalSpy start(&bench.launcher, &DialogLauncher::startTransmissionRequested);
        bench.launcher.open(QStringLiteral("onboarding"));
        QCOMPARE(opened, QStringLiteral("rigvane::AxisConfigDialog"));
        QCOMPARE(start.size(), 0);
    }

    void profileMenu_listsTheActiveTypeByName_data()
    {
        QTest::addColumn<QString>("activeType");
        QTest::addColumn<QStringList>("entries");
        // Names sort without regard to case: a plain character comparison would put "Beta" before
        // "alpha". The "-" stands for the separator.
        QTest::newRow("car") << "rc_car" << QStringList{"alpha", "Beta", "car", "-", "Manage profiles…"};
        QTest::newRow("helicopter") << "rc_helicopter" << QStringList{"Heli", "-", "Manage profiles…"};
        QTest::newRow("a type of its own") << "motion_2dof" << QStringList{"Rig", "-", "Manage profiles…"};
    }
    void profileMenu_listsTheActiveTypeByName()
    {
        QFETCH(QString, activeType);
        QFETCH(QStringList, entries);
        Bench bench;
        rigvane::ProfileManager *profiles = bench.profiles();
        profiles->renameProfile(profiles->activeProfileId(), QStringLiteral("car"));
        // New profiles take the active vehicle type, which is why these two turn up in the car's
        // list. They are created out of order so that the menu has to sort them.
        profiles->createProfile(QStringLiteral("Beta"));
        profiles->createProfile(QStringLiteral("alpha"));
        // The type compares exactly: this one is in no list.
        const QString upperId = profiles->createProfile(QStringLiteral("Upper"));
        profiles->profileById(upperId)->vehicleType = QStringLiteral("RC_Car");
        profiles->ensureProfileForVehicle(QStringLiteral("rc_helicopter"), QStringLiteral("Heli"));
        // No profile of this type exists yet, so one is created and made active, and its type is
        // then overwritten in place.
        if (activeType == QLatin1String("motion_2dof")) {
            const QString id = profiles->createProfile(QStringLiteral("Rig"));
            profiles->setActiveProfile(id);
            profiles->activeProfile()->vehicleType = QStringLiteral("motion_2dof");
        } else {
            // A profile of either type already exists, so this only switches to it. The name "x"
            // would be used for a new profile, and its absence from the expected lists shows that
            // none was made.
            profiles->ensureProfileForVehicle(activeType, QStringLiteral("x"));
        }
        QCOMPARE(profiles->activeVehicleType(), activeType);

        QMenu menu;
        bench.launcher.fillProfileMenu(&menu);
        QStringList shown;
        for (QAction *action : menu.actions()) {
            shown << (action->isSeparator() ? QStringLiteral("-") : action->text());
            // The separator and the last entry, which opens the profile manager, aren't profiles
            // and carry no check mark.
            if (!action->isSeparator() && action != menu.actions().constLast()) {
                QVERIFY(action->isCheckable());
                const bool active = profiles->activeProfileName() == action->text();
                QCOMPARE(action->isChecked(), active);
            }
        }
        QCOMPARE(shown, entries);
    }

    void profileMenu_showsAnAmpersandInANameAsWritten()
    {
        Bench bench;
        rigvane::ProfileManager *profiles = bench.profiles();
        const QString id = profiles->createProfile(QStringLiteral("Fast & Loose"));
        QMenu menu;
        bench.launcher.fillProfileMenu(&menu);
        QAction *entry = nullptr;
        for (QAction *action : menu.actions()) {
            // Qt derives iconText() from the text with the mnemonic marks taken out, so "Fast &&
            // Loose" reads as "Fast & Loose". An unescaped name would lose its ampersand here, and
            // no entry would match.
            if (action->iconText() == QLatin1String("Fast & Loose"))
                entry = action;
        }
        // Without the escape the menu would read "Fast  Loose" with an underlined blank.
        QVERIFY(entry);
        entry->trigger();
        QCOMPARE(profiles->activeProfileId(), id);
    }

    void profileMenu_choosingAProfileActivatesIt()
    {
        Bench bench;
        rigvane::ProfileManager *profiles = bench.profiles();
        const QString carId = profiles->activeProfileId();
        const QString otherId = profiles->createProfile(QStringLiteral("Other"));
        QMenu menu;
        bench.launcher.fillProfileMenu(&menu);
        QAction *other = nullptr;
        QAction *active = nullptr;
        for (QAction *action : menu.actions()) {
            if (action->text() == QLatin1String("Other"))
                other = action;
            if (action->isChecked())
                active = action;
        }
        QVERIFY(other && active);
        other->trigger();
        QCOMPARE(profiles->activeProfileId(), otherId);
        // The one with the check mark names the profile that was active when the menu opened.
        active->trigger();
        QCOMPARE(profiles->activeProfileId(), carId);
        // Choosing the profile that is already active must leave it active.
        active->trigger();
        QCOMPARE(profiles->activeProfileId(), carId);

        cadreltest::ModalAnswerer answerer;
        // Queued before the trigger, because the last entry opens the profile manager as a modal
        // dialog.
        answerer.reject();
        menu.actions().constLast()->trigger();
        QCOMPARE(answerer.last().className, QStringLiteral("rigvane::ProfileManagerDialog"));
    }

    void profilePill_opensTheMenuUnderItsLowerLeftCorner()
    {
        MainWindow window;
        window.show();
        window.goToPage(rigvane::Page::RcCar);
        auto *pill = window.findChild<cadrel::Pill *>(QStringLiteral("profilePill"));
        QVERIFY(pill && pill->isVisible());
        QPoint shownAt;
        QStringList entries;
        // The menu keeps control until it is closed, so code after the click can't look at it
        // while it is open. This timer is started beforehand and inspects the menu from within the
        // menu's own event loop.
        QTimer poll;
        poll.setInterval(5);
        connect(&poll, &QTimer::timeout, &poll, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            // The menu may not be up yet on an early tick; the timer then tries again 5 ms later.
            if (!menu || !menu->isVisible())
                return;
            poll.stop();
            shownAt = menu->pos();
            for (QAction *action : menu->actions())
                entries << action->text();
            // Closing the menu lets the click below return, so position and entries have to be
            // copied out first.
            menu->close();
        });
        poll.start();
        // The platform plugin used for the test warns about these two calls when a popup opens.
        // Without the announcements init() would turn them into failures, and ignoreMessage() in
        // turn fails the test if an announced message never comes.
        QTest::ignoreMessage(QtWarningMsg, "This plugin does not support raise()");
        QTest::ignoreMessage(QtWarningMsg, "This plugin does not support grabbing the keyboard");
        emit pill->clicked();
        // The screen here is narrower than the window, so the menu is pushed back inside it
        // sideways; its top is where the pill asks.
        QCOMPARE(shownAt.y(), pill->mapToGlobal(QPoint(0, pill->height() + 4)).y());
        QCOMPARE(entries.constLast(), QStringLiteral("Manage profiles…"));
        QVERIFY(entries.contains(window.controller()->profileManager()->activeProfileName()));
    }

    void onboardingStart_clicksOnlyAReadyStartButton()
    {
        // Declared before the window so that the transmitter's port outlives the controller that
        // connects to it.
        ControllerRig rig;
        MainWindow window;
        rigvane::RigvaneController *c = window.controller();
        cadrel::TxButton *start = window.carPage()->transmissionCard()->startStopButton();
        cadreltest::ModalAnswerer answerer;

        QCOMPARE(start->state(), int(cadrel::TxButton::Locked));
        // With no devices connected the button is locked, and a start request must then pass
        // without opening any window.
        emit window.dialogLauncher()->startTransmissionRequested();
        QCOMPARE(answerer.seen().size(), 0);

        // The locked case is already checked by now; only the ready case needs the simulated port.
        if (!rig.openTransmitter())
            QSKIP("no pseudo-terminal for the transmitter");
        QVERIFY(c->connectTransmitter(rig.transmitter.portName(), 115200));
        QVERIFY(c->connectWheelBase(0));
        QVERIFY(c->connectPedals(1));
        // Has the window evaluate the devices at once, so the button's state can be checked on the
        // next line.
        window.updateDeviceStatus();
        QCOMPARE(start->state(), int(cadrel::TxButton::Ready));
        // The normal start path: the pedal check comes first.
        answerer.reject();
        emit window.dialogLauncher()->startTransmissionRequested();
        QCOMPARE(answerer.last().className, QStringLiteral("rigvane::PedalVerificationDialog"));
        // The pedal check was cancelled, so the transmission must not have started.
        QVERIFY(!c->isRunning());
    }

    // Each editing row builds its dialog over the window, loaded with a copy of the working
    // record: the shown value is the controller's, and editing it leaves the profile alone.
    void dialogTable_factoryLoadsACopyOfTheWorkingRecord_data()
    {
        QTest::addColumn<QString>("dialog");
        // Rows come from the table itself, so a new editing dialog is tested as soon as it is
        // added there.
        for (const rigvane::DialogEntry &entry : rigvane::dialogTable())
            if (entry.writeBack)
                QTest::newRow(qPrintable(entry.name)) << entry.name;
    }
    void dialogTable_factoryLoadsACopyOfTheWorkingRecord()
    {
        QFETCH(QString, dialog);
        QVERIFY2(probes().contains(dialog), "a row with a write-back needs a probe here");
        const RecordProbe probe = probes().value(dialog);
        Bench bench;
        // Must come before build(), which loads the dialog from the controller's record at that
        // moment.
        probe.store(*bench.controller(), probe.stored);
        // build() hands over a dialog that hasn't been shown. It is also a child of the bench's
        // window, so it is declared after the bench: it is then deleted first, and the window
        // doesn't delete it a second time.
        const std::unique_ptr<QDialog> built(bench.launcher.build(dialog));
        QVERIFY(built);
        QCOMPARE(built->parentWidget(), &bench.window);
        QVERIFY(!built->isVisible());
        QCOMPARE(probe.shown(*built), probe.stored);
        probe.edit(*built, probe.edited);
        QCOMPARE(probe.shown(*built), probe.edited);
        // Storing through the controller also updates the active profile, so it holds the stored
        // value, and the dialog's edit must not change that. For "axis" the dialog now shows 540
        // while the profile still says 720.
        QCOMPARE(probe.saved(*bench.profiles()), probe.stored);
    }

    // Every row the window can build, run through open(): a cancelled one writes nothing, even
    // after an edit; an accepted one writes its edit once, and the file on disk holds it.
    void dialogTable_onlyAcceptedWritesTheProfileOnce_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("accept");
        for (const rigvane::DialogEntry &entry : rigvane::dialogTable()) {
            if (!entry.factory)
                continue;
            // A dialog without a write-back has no edit to look for afterwards, so it is only run
            // cancelled.
            if (entry.writeBack)
                QTest::addRow("%s accepted", qPrintable(entry.name)) << entry.name << true;
            QTest::addRow("%s cancelled", qPrintable(entry.name)) << entry.name << false;
        }
    }
    void dialogTable_onlyAcceptedWritesTheProfileOnce()
    {
        QFETCH(QString, dialog);
        QFETCH(bool, accept);
        const bool editing = bool(rigvane::findDialog(dialog)->writeBack);
        QVERIFY2(!editing || probes().contains(dialog), "a row with a write-back needs a probe here");
        // For a row without a write-back, value() gives a probe whose functions are empty. Calling
        // one would throw, so each use below depends on the row being an editing one.
        const RecordProbe probe = probes().value(dialog);
        Bench bench;
        // The button mapping opens only with a wheel base.
        QVERIFY(bench.rig.connect(ControllerRig::Wheel));
        const QByteArray before = profileFile(bench.profiles());
        QVERIFY(!before.isEmpty());
        // Created after the setup, so changes made while preparing the bench aren't counted.
        QSignalSpy modified(bench.profiles(), &rigvane::ProfileManager::profileModified);

        cadreltest::ModalAnswerer answerer;
        // Takes whatever modal window comes up, since the dialog's class varies from row to row;
        // the probe does the cast that fits.
        answerer.then([&](QWidget *modal) {
            auto *shown = qobject_cast<QDialog *>(modal);
            QVERIFY(shown);
            if (editing)
                probe.edit(*shown, probe.edited);
            accept ? shown->accept() : shown->reject();
        });
        QCOMPARE(bench.launcher.open(dialog), accept);
        // Nothing may be left in the queue, which shows that the dialog really appeared and was
        // answered.
        QCOMPARE(answerer.pending(), 0);

        QCOMPARE(modified.size(), accept ? 1 : 0);
        if (!accept) {
            QCOMPARE(profileFile(bench.profiles()), before);
            return;
        }
        QVERIFY(profileFile(bench.profiles()) != before);
        // A second manager loads the same folder from scratch, so the value it gives can only come
        // from disk. For "led" it must read a brightness of 42.
        const rigvane::ProfileManager reread(bench.profiles()->profilesFolder(), nullptr);
        QCOMPARE(reread.activeProfileId(), bench.profiles()->activeProfileId());
        QCOMPARE(probe.saved(reread), probe.edited);
    }

    // Names must match in full: "axes" is close to the real "axis" but has to be refused with a
    // warning, a false result and no dialog built.
    void dialogTable_unknownNameOpensNothing()
    {
        Bench bench;
        QTest::ignoreMessage(QtWarningMsg, "DialogLauncher: no dialog named \"axes\"");
        QVERIFY(!bench.launcher.open(QStringLiteral("axes")));
        QVERIFY(bench.window.findChildren<QDialog *>().isEmpty());
    }
};

CADREL_TEST_MAIN(TestDialogLauncher)
#include "tst_dialoglauncher.moc"
