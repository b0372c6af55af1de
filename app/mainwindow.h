#pragma once

#include "app/pagetable.h"
#include "app/selfrestart.h"

#include <QMainWindow>

#include <memory>

namespace rigvane {
class AutoConnectRetry;
class CarPage;
class DashboardPage;
class DebugConsole;
class DebugConsoleWiring;
class DialogLauncher;
class DialogOpeners;
class StatusDisplays;
class ThemeSwitcher;
class HelicopterSetupWidget;
class LazyPages;
class MotionSystemController;
class MotionSystemWidget;
class PageNavigator;
class RaceControl;
class RaceControlPage;
class RaceManager;
class RigvaneController;
class SavedDevicesReconnect;
class SectionEntry;
class WebSocketServer;
class WindowShell;
} // namespace rigvane

// The program's single top-level window: it owns the running system (the central controller)
// and shows its pages in a frameless shell. It coordinates; pages, dialogs and the pieces of the
// shell are classes of their own: the shell's widgets, the page switches and the ways into the
// sections, the pages built when first shown, the debug console's wiring, the dialogs' openers,
// the saved devices' reconnect and the theme switch among them.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Every device the active profile saved (transmitter port, wheel base, pedals, shifter) is
    // connected; unsaved ones do not count.
    bool allDevicesConnected() const;

    rigvane::RigvaneController *controller() const { return m_controller; }
    rigvane::WebSocketServer *webSocketServer() const { return m_webSocketServer; }
    // The pages other than the dashboard and the car page are built when first shown; these
    // build theirs when asked first. The motion controller comes with the motion page.
    rigvane::MotionSystemController *motionController();
    rigvane::MotionSystemWidget *motionPage();
    rigvane::HelicopterSetupWidget *helicopterPage();
    rigvane::RaceControl *raceControl() const { return m_raceControl; }
    rigvane::RaceManager *raceManager() const { return m_raceManager; }
    rigvane::RaceControlPage *raceControlPage();
    // Whether the page at the index has been built yet.
    bool isPageBuilt(int index) const;
    // Built when first asked for, as when first shown.
    rigvane::CarPage *carPage();
    // The retry of the saved devices' reconnect while it runs, else null.
    rigvane::AutoConnectRetry *autoConnectRetry() const;
    int currentPage() const;
    rigvane::DebugConsole *debugConsole() const;
    rigvane::StatusDisplays *statusDisplays() const { return m_statusDisplays; }
    bool isDebugPanelVisible() const;
    // A radio calibration or firmware dialog runs: controller errors show no box meanwhile.
    bool isDeviceDialogOpen() const;
    void setDeviceDialogOpen(bool open);
    rigvane::DialogLauncher *dialogLauncher() const { return m_dialogs; }

    // The theme switch restarts the program through this; tests give a recorder.
    void setProcessStarter(rigvane::ProcessStarter starter);

public Q_SLOTS:
    // Recomputes every connection-dependent state of the car page.
    void updateDeviceStatus();
    // The sidebar's sections and info button; PageNavigator does the work.
    void onNavigate(int sidebarIndex);
    void onInfoButtonClicked();
    void onOpenOnboarding();

    // The debug console's work is DebugConsoleWiring's.
    void onToggleDebugPanel();
    // Controller errors arrive queued: the box opens after the reporting call has returned.
    void onError(const QString &error);
    void onInputMonitorInfoClicked();

    // Setup dialogs and the profile menu; DialogOpeners and DialogLauncher do the work.
    void onConfigureAxes();
    void onConfigureEsc();
    void onConfigureButtons();
    void onConfigureLed();
    void showProfileMenu();
    void onWebStatusClicked();
    // The firmware update dialogs; the receiver and transmitter ones refresh the device status
    // afterwards.
    void onUpdateReceiverFirmware();
    void onUpdateReceiverV4Firmware();
    void onUpdateTransmitterFirmware();
    void onUpdateTransmitterSocFirmware();
    void onUpdateTransmitterSocFirmwareV2();
    // A Configure row of the car page (ConfigureCard::Action); DialogOpeners does the work.
    void onConfigureAction(int action);
    // The onboarding guide's start: a click on the start button when it is ready to start.
    void onOnboardingStartRequested();

    // PageNavigator, ThemeSwitcher and SectionEntry do the work.
    void goToPage(int index);
    void goBack();
    void toggleMaximized();
    void toggleTheme();
    void selectProduct(const QString &key);
    void selectMotionPlatform(const QString &key);
    void enterCarSection();

Q_SIGNALS:
    // The first visit of the car section asks for the onboarding guide.
    void onboardingRequested();

protected:
    void changeEvent(QEvent *event) override;

private Q_SLOTS:
    // Race control run from this PC holds this PC's own car as well.
    void onRaceControlActiveChanged();

private:
    void setupPages();
    QWidget *buildCarPage(QWidget *parent);
    // Builds the page at the index in its place in the stack unless it is there already.
    void ensurePage(int index);
    void buildStatusDisplays();
    void buildDialogLauncher();
    void wireDialogOpeners();
    // Registers the phone app's handlers, starts the server and lets the Web pill follow it.
    void startRemoteControl();

    std::unique_ptr<rigvane::WindowShell> m_shell;
    rigvane::DashboardPage *m_dashboard = nullptr;
    rigvane::CarPage *m_carPage = nullptr;
    rigvane::DebugConsoleWiring *m_consoleWiring = nullptr;
    rigvane::DialogOpeners *m_openers = nullptr;
    rigvane::StatusDisplays *m_statusDisplays = nullptr;
    rigvane::DialogLauncher *m_dialogs = nullptr;
    rigvane::PageNavigator *m_navigator = nullptr;
    rigvane::SectionEntry *m_sections = nullptr;

    rigvane::RigvaneController *m_controller = nullptr;
    rigvane::WebSocketServer *m_webSocketServer = nullptr;
    // The pages built when first shown, with the motion controller.
    rigvane::LazyPages *m_pages = nullptr;
    rigvane::RaceControl *m_raceControl = nullptr;
    rigvane::RaceManager *m_raceManager = nullptr;
    std::unique_ptr<rigvane::SavedDevicesReconnect> m_reconnect;
    std::unique_ptr<rigvane::ThemeSwitcher> m_themeSwitcher;
};
