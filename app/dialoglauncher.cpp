/*
 * Opens dialogs over the main window, mostly by name through the dialog table, where a row may
 * supply a precondition, a factory and a write-back. open() runs these in that order around a
 * modal exec, while a few windows with no result to store are created directly. Modal dialogs spin
 * a nested event loop in which the window may go away and take its children along, hence the
 * guarded pointers checked after exec. The device-dialog flag is raised around the calibration
 * wizard and firmware updates so that others can tell a dialog is using the device.
 */
#include "app/dialoglauncher.h"

#include "app/applog.h"
#include "app/dialogtable.h"
#include "cadrelui/components/literalmnemonic.h"
#include "cadrelui/messagebox.h"
#include "car/escconfigdialog.h"
#include "car/radiocalibrationdialog.h"
#include "core/rigvanecontroller.h"
#include "core/transmitterlink.h"
#include "firmware/firmwareupdatedialog.h"
#include "motion/ffbmotionpreviewdialog.h"
#include "profiles/profile.h"
#include "profiles/profilemanager.h"
#include "receiver/dashboardwidget.h"
#include "receiver/motioncalibrationdialog.h"
#include "receiver/transmissionview.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace rigvane {

namespace {

// Both conditions are needed: an accepted result at any step other than CompleteStep yields no
// values, so the caller never gets a partly filled record.
std::optional<DialogLauncher::RadioCalibration> measured(const RadioCalibrationDialog &wizard)
{
    // Only a wizard that ended on Finish measured all six values.
    if (wizard.result() != QDialog::Accepted || wizard.step() != RadioCalibrationDialog::CompleteStep)
        return std::nullopt;
    DialogLauncher::RadioCalibration values;
    values.throttleMax = wizard.throttleMax();
    values.throttleNeutral = wizard.throttleNeutral();
    values.throttleReverse = wizard.throttleReverse();
    values.steeringLeft = wizard.steeringLeft();
    values.steeringCenter = wizard.steeringCenter();
    values.steeringRight = wizard.steeringRight();
    return values;
}

} // namespace

DialogLauncher::DialogLauncher(RigvaneController *controller, QWidget *window, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
    , m_window(window)
{
    // An empty runner selects the built-in wizard, so m_calibrationRunner is callable from the
    // start.
    setCalibrationRunner({});
}

void DialogLauncher::setCalibrationRunner(CalibrationRunner runner)
{
    // A non-empty runner replaces the current one; passing an empty one later restores the
    // built-in wizard.
    if (runner) {
        m_calibrationRunner = std::move(runner);
        return;
    }
    // The wizard of the dialog table, run over the drive dialog.
    m_calibrationRunner = [this](RigvaneController *, QWidget *) {
        // The lambda ignores its two arguments because build() uses the launcher's own controller
        // and window. A missing dialog or one of another type makes the cast null, which counts as
        // not calibrated.
        const QPointer<RadioCalibrationDialog> wizard =
            qobject_cast<RadioCalibrationDialog *>(build(QStringLiteral("radio-cal")));
        if (!wizard)
            return std::optional<RadioCalibration>();
        wizard->exec();
        // The values must be copied out before the delete below. If the window destroyed the
        // wizard during exec, the pointer is null here and the result is empty.
        const std::optional<RadioCalibration> values = wizard ? measured(*wizard) : std::nullopt;
        delete wizard.data();
        return values;
    };
}

QDialog *DialogLauncher::build(const QString &name)
{
    const DialogEntry *entry = findDialog(name);
    // An unknown name is logged, while a known row without a factory returns null silently.
    if (!entry) {
        qCWarning(lcApp, "DialogLauncher: no dialog named \"%s\"", qPrintable(name));
        return nullptr;
    }
    return entry->factory ? entry->factory(*this, m_window) : nullptr;
}

bool DialogLauncher::open(const QString &name)
{
    // A missing entry is not handled here: it passes the precondition test, and build() then logs
    // the warning and returns null.
    const DialogEntry *entry = findDialog(name);
    if (entry && entry->precondition && !entry->precondition(*m_controller, m_window))
        return false;
    // The guard, because the window deletes the dialog with itself should it go during exec.
    const QPointer<QDialog> dialog = build(name);
    if (!dialog)
        return false;
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // The entry cannot be null here, since build() gives no dialog for an unknown name. The
    // write-back reads the edited copy out of the dialog, so it has to come before the delete.
    if (dialog && accepted && entry->writeBack)
        entry->writeBack(*dialog, *m_controller);
    // Deleting a null pointer does nothing, which covers a dialog already destroyed with its
    // window.
    delete dialog.data();
    return accepted;
}

void DialogLauncher::fillProfileMenu(QMenu *menu)
{
    ProfileManager *profiles = m_controller->profileManager();
    // Without a profile manager the menu still gets its separator and the manage entry.
    if (profiles) {
        QString type = profiles->activeVehicleType();
        // "rc_car" stands in when no profile is active or the active type is empty, so the list is
        // filtered by a definite type.
        if (profiles->activeProfileId().isEmpty() || type.isEmpty())
            type = QStringLiteral("rc_car");
        QList<Profile> listed;
        const QList<Profile> all = profiles->allProfiles();
        std::copy_if(all.begin(), all.end(), std::back_inserter(listed),
                     [&type](const Profile &p) { return p.vehicleType == type; });
        // Names that differ only in case, such as "Drift" and "drift", compare equal and keep the
        // order the manager gave them.
        std::stable_sort(listed.begin(), listed.end(), [](const Profile &a, const Profile &b) {
            return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
        });
        const QString activeId = profiles->activeProfileId();
        for (const Profile &profile : listed) {
            // A name is the user's own text: an ampersand in it is shown, not taken as a shortcut.
            QAction *action = menu->addAction(cadrel::literalMnemonic(profile.name));
            action->setCheckable(true);
            action->setChecked(profile.id == activeId);
            // The id is copied because the action can fire after this loop's list is gone.
            const QString id = profile.id;
            connect(action, &QAction::triggered, this, [this, id] { activateProfileFromMenu(id); });
        }
    }
    menu->addSeparator();
    QAction *manage = menu->addAction(tr("Manage profiles…"));
    connect(manage, &QAction::triggered, this, [this] { open(QStringLiteral("profiles")); });
}

void DialogLauncher::showProfileMenu(QWidget *pill)
{
    QMenu menu(m_window);
    fillProfileMenu(&menu);
    // Three cases: below the pill, else at the window's top left corner, else at the screen
    // origin. For a pill 30 px high the menu opens 34 px below the pill's top edge.
    const QPoint at = pill ? pill->mapToGlobal(QPoint(0, pill->height() + 4))
                           : (m_window ? m_window->mapToGlobal(QPoint()) : QPoint());
    menu.exec(at);
}

void DialogLauncher::activateProfileFromMenu(const QString &id)
{
    if (ProfileManager *profiles = m_controller->profileManager())
        profiles->setActiveProfile(id);
}

void DialogLauncher::runRadioCalibration(EscConfigDialog *drive)
{
    // The flag covers only the runner, so it is down again before the values are applied and the
    // message box opens.
    m_deviceDialogOpen = true;
    const std::optional<RadioCalibration> values = m_calibrationRunner(m_controller, m_window);
    m_deviceDialogOpen = false;
    // An unfinished wizard leaves the drive dialog's record as it was. The dialog is tested only
    // after the wizard has run.
    if (!values || !drive)
        return;
    // Into the dialog's working record, with the edits the user has not applied yet.
    drive->applyRadioCalibration(values->throttleMax, values->throttleNeutral,
                                 values->throttleReverse, values->steeringLeft,
                                 values->steeringCenter, values->steeringRight);
    cadrel::MessageBox::information(
        m_window, tr("Calibration Applied"),
        tr("Radio calibration values have been applied to the ESC settings.\n\n"
           "Throttle: Max=%1 | Neutral=%2 | Reverse=%3\n"
           "Steering: Left=%4 | Center=%5 | Right=%6\n\n"
           "Click 'Apply' to save these settings to your profile.")
            .arg(QString::number(values->throttleMax), QString::number(values->throttleNeutral),
                 QString::number(values->throttleReverse), QString::number(values->steeringLeft),
                 QString::number(values->steeringCenter), QString::number(values->steeringRight)));
}

void DialogLauncher::onOpenDashboard()
{
    // No parent is given, so the window does not own the dashboard; WA_DeleteOnClose is what frees
    // it.
    auto *dashboard = new DashboardWidget(m_controller, nullptr);
    dashboard->setAttribute(Qt::WA_DeleteOnClose);
    dashboard->showFullScreen();
    dashboard->setFocus();
}

void DialogLauncher::onOpenMotionCalibration()
{
    // The guard, because the window deletes the dialog with itself should it go during exec.
    const QPointer<MotionCalibrationDialog> dialog = new MotionCalibrationDialog(m_controller, m_window);
    dialog->exec();
    delete dialog.data();
}

void DialogLauncher::onConfigureTransmission(bool rfSettings)
{
    // Guarded like the calibration: the window deletes its children should it go during exec.
    const QPointer<TransmissionView> view = new TransmissionView(m_controller, m_window);
    // The tab is chosen before exec(), which returns only once the view is closed.
    if (rfSettings)
        view->showRfSettingsTab();
    view->exec();
    delete view.data();
}

void DialogLauncher::onConfigureReceiver()
{
    const QPointer<TransmissionView> view = new TransmissionView(m_controller, m_window);
    view->showReceiverTab();
    view->exec();
    delete view.data();
}

void DialogLauncher::onOpenMotionPreview()
{
    // show() returns at once, so the preview must live on the heap and delete itself on close; a
    // local object would vanish with this method.
    auto *preview = new FfbMotionPreviewDialog(m_controller, m_window);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->show();
}

bool DialogLauncher::onUpdateFirmware(int target)
{
    // Only the receiver target skips the connection check; every other target needs the
    // transmitter connected.
    if (target != FirmwareUpdateDialog::Receiver && !m_controller->transmitterLink()->isConnected()) {
        // Any target that is neither Transmitter nor TransmitterSoc falls through to the V2 title.
        const QString title = target == FirmwareUpdateDialog::Transmitter
            ? tr("VEQ Transmitter Required")
            : target == FirmwareUpdateDialog::TransmitterSoc ? tr("VEQ Transmitter SOC Update")
                                                             : tr("VEQ Transmitter SOC Update (V2)");
        const QString text = target == FirmwareUpdateDialog::Transmitter
            ? tr("Please connect the VEQ Transmitter before updating firmware.")
            : tr("Please connect the VEQ Transmitter first.\nThe SOC update is performed over the "
                 "USB serial connection.");
        cadrel::MessageBox::warning(m_window, title, text);
        return false;
    }
    // The dialog closes and reopens the device's port: the controller's errors meanwhile are
    // its business, not a box over it.
    m_deviceDialogOpen = true;
    {
        // The inner block destroys the dialog before the flag is cleared, so whatever its
        // destruction does to the port still happens under the flag.
        FirmwareUpdateDialog dialog(m_controller, target, m_window);
        dialog.exec();
    }
    m_deviceDialogOpen = false;
    // True means the dialog was run, not that an update succeeded.
    return true;
}

void DialogLauncher::onOpenMotionOutput()
{
    open(QStringLiteral("motion-output"));
    // Emitted whatever open() returned, so listeners also refresh after a cancelled dialog or one
    // that did not open.
    emit motionOutputClosed();
}

} // namespace rigvane
