/*
 * Keeps one table that maps a dialog's name to the functions that guard, build and save that
 * dialog. Small helpers fill in the rows by kind: editors that copy settings in and take them out
 * again, dialogs that work on the controller itself, and helicopter dialogs loaded from the
 * profile manager. A caller finds its row by name, asks the precondition if there is one, lets the
 * factory build the dialog and hands an accepted edit to the write-back. The table is built on
 * first use and not changed afterwards, so pointers to its rows stay valid until the program
 * exits.
 */
#include "app/dialogtable.h"

#include "app/dialoglauncher.h"
#include "app/profilemanagerdialog.h"
#include "cadrelui/messagebox.h"
#include "car/axisconfigdialog.h"
#include "car/buttonconfigdialog.h"
#include "car/disclaimerdialog.h"
#include "car/escconfigdialog.h"
#include "car/ledconfigdialog.h"
#include "car/onboardingwizard.h"
#include "car/pedalverificationdialog.h"
#include "car/radiocalibrationdialog.h"
#include "car/wheelffbdialog.h"
#include "core/inputdevice.h"
#include "core/rigvanecontroller.h"
#include "firmware/firmwareupdatedialog.h"
#include "firmware/receiverv4updatedialog.h"
#include "heli/helicopterconfigdialog.h"
#include "heli/helicoptercurvesdialog.h"
#include "heli/helicopterelrsdialog.h"
#include "heli/helicopterflysettingsdialog.h"
#include "motion/ffbmotionpreviewdialog.h"
#include "motion/motionoutputdialog.h"
#include "profiles/profilemanager.h"
#include "receiver/transmissionview.h"
#include "remote/webstatusdialog.h"


#include <algorithm>

namespace rigvane {

namespace {

// A dialog built as D(controller, parent) that edits a copy: load fills it (and may wire it to
// the launcher), writeBack takes the accepted copy out again.
template <typename D, typename Load, typename WriteBack>
DialogEntry editor(const char *name, Load load, WriteBack writeBack)
{
    DialogEntry entry;
    entry.name = QString::fromLatin1(name);
    // Load is captured by value because the factory lives on in the table long after this call has
    // returned.
    entry.factory = [load](DialogLauncher &launcher, QWidget *parent) -> QDialog * {
        auto *dialog = new D(launcher.controller(), parent);
        load(*dialog, launcher);
        return dialog;
    };
    // The cast has no run-time check. It holds only for a dialog that this same row's factory
    // built, so never pass the dialog of another row.
    entry.writeBack = [writeBack](QDialog &dialog, RigvaneController &controller) {
        writeBack(static_cast<D &>(dialog), controller);
    };
    return entry;
}

// A dialog built as D(controller, parent) that works on the controller directly.
template <typename D>
DialogEntry live(const char *name)
{
    // The write-back stays empty, which tells the caller that there is no edited copy to collect.
    DialogEntry entry;
    entry.name = QString::fromLatin1(name);
    entry.factory = [](DialogLauncher &launcher, QWidget *parent) -> QDialog * {
        return new D(launcher.controller(), parent);
    };
    return entry;
}

// A helicopter dialog built as D(parent), loaded with the controller's configuration. The
// helicopter page stores what comes back.
template <typename D>
DialogEntry heliEditor(const char *name)
{
    DialogEntry entry;
    entry.name = QString::fromLatin1(name);
    entry.factory = [](DialogLauncher &launcher, QWidget *parent) -> QDialog * {
        auto *dialog = new D(parent);
        // The configuration is read each time the factory runs, so a dialog opened again starts
        // from the values of that moment and not from those at table set-up.
        dialog->setConfig(launcher.controller()->profileManager()->helicopterConfig());
        return dialog;
    };
    return entry;
}

DialogEntry entry(const char *name, DialogEntry::Factory factory = {})
{
    // The local variable hides the function of the same name from here on. Write-back and
    // precondition stay empty unless the caller sets them on the returned row.
    DialogEntry entry;
    entry.name = QString::fromLatin1(name);
    entry.factory = std::move(factory);
    return entry;
}

// Returns true without any message when the wheel base is connected. Otherwise the warning box is
// the only explanation the user gets, because no dialog is built after a false.
bool wheelBaseConnected(RigvaneController &controller, QWidget *parent)
{
    if (controller.wheelBaseDevice()->isConnected())
        return true;
    cadrel::MessageBox::warning(parent, DialogLauncher::tr("Wheel Base Required"),
                         DialogLauncher::tr("Please connect a wheel base before configuring buttons."));
    return false;
}

// Rows that need several statements are prepared as locals first; the list at the end fixes their
// order.
QList<DialogEntry> buildTable()
{
    // This row and the drive row read and write the same axis settings. Each takes its copy when
    // it is built, so of two accepted edits the one written last decides.
    DialogEntry axis = editor<AxisConfigDialog>(
        "axis",
        [](AxisConfigDialog &d, DialogLauncher &l) { d.setConfig(l.controller()->axisSettings()); },
        [](AxisConfigDialog &d, RigvaneController &c) { c.setAxisSettings(d.axisSettings()); });

    // The radio calibration runs over the still open dialog and fills its working copy.
    DialogEntry drive = editor<EscConfigDialog>(
        "drive",
        [](EscConfigDialog &d, DialogLauncher &l) {
            d.setConfig(l.controller()->axisSettings());
            // The launcher is the context object, so the connection ends with whichever of the two
            // is destroyed first. The captured dialog is the sender itself and therefore still
            // exists whenever the signal fires.
            QObject::connect(&d, &EscConfigDialog::radioCalibrationRequested, &l,
                             [launcher = &l, dialog = &d] { launcher->runRadioCalibration(dialog); });
        },
        [](EscConfigDialog &d, RigvaneController &c) { c.setAxisSettings(d.config()); });

    // The helper sets only name, factory and write-back, so the precondition has to be assigned on
    // the finished row.
    DialogEntry buttons = editor<ButtonConfigDialog>(
        "buttons",
        [](ButtonConfigDialog &d, DialogLauncher &l) { d.setMappings(l.controller()->buttonMappings()); },
        [](ButtonConfigDialog &d, RigvaneController &c) { c.setButtonMappings(d.mappings()); });
    // The dialog reads the wheel base's buttons and nothing else.
    buttons.precondition = wheelBaseConnected;

    DialogEntry led = editor<LedConfigDialog>(
        "led",
        [](LedConfigDialog &d, DialogLauncher &l) { d.setConfig(l.controller()->ledSettings()); },
        [](LedConfigDialog &d, RigvaneController &c) { c.setLedSettings(d.config()); });

    // Its last page can open the axis dialog over itself and start the car.
    DialogEntry onboarding = entry("onboarding", [](DialogLauncher &l, QWidget *parent) -> QDialog * {
        auto *wizard = new OnboardingWizard(l.controller(), parent);
        // The axis dialog is asked for by its table name, so renaming that row means changing this
        // string too.
        QObject::connect(wizard, &OnboardingWizard::requestOpenAxisConfig, &l,
                         [launcher = &l] { launcher->open(QStringLiteral("axis")); });
        // This joins signal to signal: the launcher passes the wizard's request on and starts
        // nothing here.
        QObject::connect(wizard, &OnboardingWizard::requestStartTransmission, &l,
                         &DialogLauncher::startTransmissionRequested);
        return wizard;
    });

    DialogEntry profiles = entry("profiles", [](DialogLauncher &l, QWidget *parent) -> QDialog * {
        ProfileManager *manager = l.controller()->profileManager();
        // Without a profile manager the factory returns null, which callers must be ready for.
        return manager ? new ProfileManagerDialog(manager, parent) : nullptr;
    });

    // Moving a line here changes the order for everyone who walks the table, while lookups by name
    // are not affected.
    return {
        axis,
        drive,
        buttons,
        led,
        live<TransmissionView>("transmission"),
        live<WheelFfbDialog>("ffb"),
        live<MotionOutputDialog>("motion-output"),
        live<RadioCalibrationDialog>("radio-cal"),
        live<PedalVerificationDialog>("pedal-verify"),
        onboarding,
        entry("fw-receiver", [](DialogLauncher &l, QWidget *parent) -> QDialog * {
            // One dialog class serves several devices; the second argument picks which one this
            // row updates.
            return new FirmwareUpdateDialog(l.controller(), FirmwareUpdateDialog::Receiver, parent);
        }),
        entry("fw-receiver-v4", [](DialogLauncher &l, QWidget *parent) -> QDialog * {
            return new ReceiverV4UpdateDialog(l.controller(), parent);
        }),
        entry("fw-soc-v2", [](DialogLauncher &l, QWidget *parent) -> QDialog * {
            return new FirmwareUpdateDialog(l.controller(), FirmwareUpdateDialog::TransmitterSocV2,
                                            parent);
        }),
        entry("web-status", [](DialogLauncher &l, QWidget *parent) -> QDialog * {
            return new WebStatusDialog(l.webSocketServer(), parent);
        }),
        profiles,
        entry("disclaimer",
              [](DialogLauncher &, QWidget *parent) -> QDialog * { return new DisclaimerDialog(parent); }),
        entry("heli-config",
              [](DialogLauncher &l, QWidget *parent) -> QDialog * {
                  // This constructor also takes the controller, so the helicopter helper, which
                  // passes only a parent, does not fit. As in the rows made by that helper, the
                  // write-back stays empty.
                  auto *dialog = new HelicopterConfigDialog(l.controller(), parent);
                  dialog->setConfig(l.controller()->profileManager()->helicopterConfig());
                  return dialog;
              }),
        heliEditor<HelicopterFlySettingsDialog>("heli-fly"),
        heliEditor<HelicopterCurvesDialog>("heli-curves"),
        heliEditor<HelicopterElrsDialog>("heli-arming"),
        // Opened without blocking from the Configure row; here it is built like the others.
        live<FfbMotionPreviewDialog>("motion-preview"),
    };
}

} // namespace

const QList<DialogEntry> &dialogTable()
{
    // A function-local static is initialised once, at the first call, even if several threads
    // arrive together.
    static const QList<DialogEntry> table = buildTable();
    return table;
}

const DialogEntry *findDialog(const QString &name)
{
    const QList<DialogEntry> &table = dialogTable();
    // The match is exact and case-sensitive, and the first hit wins, so a second row with the same
    // name would never be found.
    const auto it = std::find_if(table.begin(), table.end(),
                                 [&name](const DialogEntry &e) { return e.name == name; });
    return it == table.end() ? nullptr : &*it;
}

} // namespace rigvane
