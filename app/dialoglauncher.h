#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QDialog;
class QMenu;
class QWidget;

namespace rigvane {

class EscConfigDialog;
class RigvaneController;
class WebSocketServer;

// Opens the window's dialogs, each the same way: built from its row of the dialog table (on the
// controller, the window as parent, loaded with a copy of the controller's working record), run
// modally, and only on Accepted is the edited copy written back to the controller (which saves
// it into the active profile). Also the profile menu behind the header's profile pill and the
// radio calibration road that runs from inside the drive settings dialog.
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

    RigvaneController *controller() const { return m_controller; }
    QWidget *window() const { return m_window; }
    // The window's server, for the dialog that shows how to reach it; may stay null.
    WebSocketServer *webSocketServer() const { return m_webSocketServer; }
    void setWebSocketServer(WebSocketServer *server) { m_webSocketServer = server; }

    // The named dialog built from its row (see dialogTable()), parented to the window and not
    // shown; null when the row has no factory or cannot build it now. An unknown name warns.
    QDialog *build(const QString &name);

    // True while a dialog that talks to a device itself runs modally: the radio calibration
    // wizard here, any other through setDeviceDialogOpen.
    bool isDeviceDialogOpen() const { return m_deviceDialogOpen; }
    void setDeviceDialogOpen(bool open) { m_deviceDialogOpen = open; }
    void setCalibrationRunner(CalibrationRunner runner);

    // The profile menu's entries: the active vehicle type's profiles by name, then "Manage
    // profiles…".
    void fillProfileMenu(QMenu *menu);

public Q_SLOTS:
    // Runs the named dialog modally when its row lets it open now; on Accepted the row's
    // write-back takes the edited copy. True when the dialog was accepted.
    bool open(const QString &name);
    // The full-screen dashboard, a window of its own that deletes itself when closed.
    void onOpenDashboard();
    // The step-by-step FFB and motion calibration, run modally over the window; it applies
    // everything itself, so its result is not used.
    void onOpenMotionCalibration();
    // The Telemetry window, run modally over the window: on its RF settings tab when asked,
    // else on its first tab; the other opens it on its Receiver tab.
    void onConfigureTransmission(bool rfSettings);
    void onConfigureTransmission() { onConfigureTransmission(false); }
    void onConfigureReceiver();
    // The FFB and motion preview, over the window without blocking it; it deletes itself when
    // closed.
    void onOpenMotionPreview();
    // The motion output dialog, run modally (the car page's rig row refreshes afterwards).
    void onOpenMotionOutput();
    // A firmware update dialog for the target (receiver, transmitter, system software, system
    // software V2), run modally with the device-dialog flag set; the transmitter targets need
    // the transmitter port open and otherwise only warn. True when the dialog ran.
    bool onUpdateFirmware(int target);
    // Runs the menu under the pill (4 px below its lower left corner).
    void showProfileMenu(QWidget *pill);
    void activateProfileFromMenu(const QString &id);
    // The measured values go into the still open drive dialog; the profile gets them only when
    // that dialog is accepted.
    void runRadioCalibration(rigvane::EscConfigDialog *drive);

Q_SIGNALS:
    // The onboarding guide's "start" on its last page.
    void startTransmissionRequested();
    // The motion output dialog closed: the rig rows show its outcome.
    void motionOutputClosed();

private:
    RigvaneController *m_controller;
    QPointer<QWidget> m_window;
    bool m_deviceDialogOpen = false;
    WebSocketServer *m_webSocketServer = nullptr;
    CalibrationRunner m_calibrationRunner;
};

} // namespace rigvane
