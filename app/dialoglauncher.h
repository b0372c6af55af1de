#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QMenu;
class QWidget;

namespace rigvane {

class EscConfigDialog;
class RigvaneController;

// Opens the car's setup dialogs for the main window, each the same way: built on the stack with
// the controller and the window, loaded with a copy of the controller's working record, run
// modally, and only on Accepted is the edited copy handed to the controller's setter (which
// saves it into the active profile). Also the profile menu behind the header's profile pill and
// the radio calibration road that runs from inside the drive settings dialog.
class DialogLauncher : public QObject
{
    Q_OBJECT

public:
    // What the radio calibration wizard measured, in CRSF channel units.
    struct RadioCalibration
    {
        int throttleMax = 0;
        int throttleNeutral = 0;
        int throttleReverse = 0;
        int steeringLeft = 0;
        int steeringCenter = 0;
        int steeringRight = 0;
    };
    // Runs the wizard modally; the values only when it was finished. Tests give their own.
    using CalibrationRunner = std::function<std::optional<RadioCalibration>(RigvaneController *, QWidget *)>;

    // The window parents every dialog and box; both must outlive this object.
    DialogLauncher(RigvaneController *controller, QWidget *window, QObject *parent = nullptr);

    // True while the radio calibration wizard (or, later, a firmware dialog) runs modally.
    bool isDeviceDialogOpen() const { return m_deviceDialogOpen; }
    void setDeviceDialogOpen(bool open) { m_deviceDialogOpen = open; }
    void setCalibrationRunner(CalibrationRunner runner);

    // The profile menu's entries: the active vehicle type's profiles by name, then "Manage
    // profiles…".
    void fillProfileMenu(QMenu *menu);

public Q_SLOTS:
    void onConfigureAxes();
    void onConfigureEsc();
    void onConfigureButtons();
    void onConfigureLed();
    void onOpenOnboarding();
    void openProfileManager();
    // Runs the menu under the pill (4 px below its lower left corner).
    void showProfileMenu(QWidget *pill);
    void activateProfileFromMenu(const QString &id);
    // The measured values go into the still open drive dialog; the profile gets them only when
    // that dialog is accepted.
    void runRadioCalibration(rigvane::EscConfigDialog *drive);

Q_SIGNALS:
    // The onboarding guide's "start" on its last page.
    void startTransmissionRequested();

private:
    RigvaneController *m_controller;
    QPointer<QWidget> m_window;
    bool m_deviceDialogOpen = false;
    CalibrationRunner m_calibrationRunner;
};

} // namespace rigvane
