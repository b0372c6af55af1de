#include "app/mainwindow.h"

#include "app/carpage.h"
#include "app/dashboardpage.h"
#include "app/debugconsolewiring.h"
#include "app/dialoglauncher.h"
#include "app/dialogopeners.h"
#include "app/errorreportbox.h"
#include "app/lazypages.h"
#include "app/pagenavigator.h"
#include "app/pagetable.h"
#include "app/saveddevicesreconnect.h"
#include "app/sectionentry.h"
#include "app/statusdisplays.h"
#include "app/themeswitcher.h"
#include "app/windowshell.h"
#include "core/inputdevice.h"
#include "core/racehold.h"
#include "core/rigvanecontroller.h"
#include "motion/motionsenderattach.h"
#include "motion/motiontelemetrysender.h"
#include "profiles/profilemanager.h"
#include "race/control/racecontrol.h"
#include "race/control/racemanager.h"
#include "race/control/racetvboard.h"
#include "receiver/receiverconfigattach.h"
#include "receiver/receiverconfigmanager.h"
#include "remote/websocketserver.h"
#include "race/station/stationwshandlers.h"
#include "remote/wshandlerregistry.h"

#include "cadrelui/fileiconengine.h"
#include "cadrelui/pagestack.h"
#include "cadrelui/sidebar.h"
#include "cadrelui/titlebar.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QTimer>

using rigvane::Page;

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    // The drive core lives as long as the window; it is deleted first in the destructor.
    m_controller = new rigvane::RigvaneController(this);
    m_themeSwitcher = std::make_unique<rigvane::ThemeSwitcher>(m_controller, this);
    m_reconnect = std::make_unique<rigvane::SavedDevicesReconnect>(m_controller);
    // The motion platform's sender and the car receiver's manager sit above the drive core:
    // made here, handed to the controller, reached through it by the pages and handlers.
    rigvane::attachMotionTelemetrySender(m_controller,
                                         new rigvane::MotionTelemetrySender(m_controller));
    rigvane::attachReceiverConfigManager(
        m_controller, new rigvane::ReceiverConfigManager(m_controller, m_controller));
    // The phone app's and race control's way in; it listens once the pages and handlers exist.
    m_webSocketServer = new rigvane::WebSocketServer(m_controller, this);
    buildDialogLauncher();

    setWindowTitle(QStringLiteral("Quennel Cadrel"));
    // The application's icon, decoded once, serves the window too; a window built without it
    // (a test, a bench) brings its own.
    if (QApplication::windowIcon().isNull())
        setWindowIcon(cadrel::FileIconEngine::icon(QStringLiteral(":/images/quennel-logo.png")));

    m_shell = std::make_unique<rigvane::WindowShell>(this);
    setupPages();
    buildStatusDisplays();
    wireDialogOpeners();

    connect(m_shell->sidebar(), &cadrel::Sidebar::themeToggleRequested, this, &MainWindow::toggleTheme);
    connect(m_shell->titleBar(), &cadrel::TitleBar::maximizeRequested, this, &MainWindow::toggleMaximized);

    rigvane::InputDevice::setWindowHandle(quintptr(winId()));

    // Queued even from the GUI thread, so no box opens inside the code that reported the error.
    connect(m_controller, &rigvane::RigvaneController::errorOccurred, this, &MainWindow::onError,
            Qt::QueuedConnection);
    // A profile file that could not be loaded is told once, in the window, not only in the log.
    const QString loadProblem = m_controller->profileManager()->loadProblem();
    if (!loadProblem.isEmpty())
        QMetaObject::invokeMethod(this, [this, loadProblem] { onError(loadProblem); }, Qt::QueuedConnection);

    startRemoteControl();
    goToPage(Page::Dashboard);
    m_reconnect->start(this);
}

MainWindow::~MainWindow()
{
    // No reconnect may start while the system shuts down (a shutdown step can wait in a local
    // event loop, where the retry timer would still fire).
    m_reconnect->stop();
    // First, while the server and the stations' links still run: the stations' watchdogs go
    // off so that no car stops because this PC went away.
    // The race feed and the hold of idle cars end before that, so no stop follows the
    // watchdogs-off while the shutdown lets it reach the stations.
    if (m_raceManager)
        m_raceManager->feedTimer()->stop();
    if (m_raceControl)
        m_raceControl->shutdown();
    if (m_webSocketServer) {
        // Clients are closed before the car stops, and nothing the server emits meanwhile
        // reaches the window.
        QObject::disconnect(m_webSocketServer, nullptr, nullptr, nullptr);
        m_webSocketServer->stop();
    }
    if (m_controller) {
        // The transmitter gets its stop command while its port is still open.
        m_controller->stopTransmission();
        delete m_controller;
        m_controller = nullptr;
    }
    // The native window goes with this object; devices opened later use the desktop window.
    rigvane::InputDevice::setWindowHandle(0);
}

rigvane::AutoConnectRetry *MainWindow::autoConnectRetry() const
{
    return m_reconnect->retry();
}

void MainWindow::setProcessStarter(rigvane::ProcessStarter starter)
{
    m_themeSwitcher->setProcessStarter(std::move(starter));
}

bool MainWindow::allDevicesConnected() const
{
    return rigvane::SavedDevicesReconnect::allConnected(m_controller);
}

void MainWindow::setupPages()
{
    // The first frame waits only for the dashboard; every other page has a stand-in until it is
    // first shown. The debug console gathers the log from the start and shows it in the car
    // page's card once that page is built.
    m_dashboard = new rigvane::DashboardPage;
    m_shell->pageStack()->addWidget(m_dashboard);
    m_consoleWiring = new rigvane::DebugConsoleWiring(m_controller, this, this);
    // Restored from the settings; its links wait for the race page's first show.
    m_raceControl = new rigvane::RaceControl(this);
    connect(m_raceControl, &rigvane::RaceControl::activeChanged, this,
            &MainWindow::onRaceControlActiveChanged);
    m_raceManager = new rigvane::RaceManager(m_raceControl, this);
    rigvane::LazyPages::Parts parts;
    parts.controller = m_controller;
    parts.stack = m_shell->pageStack();
    parts.raceControl = m_raceControl;
    parts.raceManager = m_raceManager;
    parts.window = this;
    parts.buildCarPage = [this](QWidget *parent) { return buildCarPage(parent); };
    m_pages = new rigvane::LazyPages(parts, this);
    m_navigator = new rigvane::PageNavigator(m_shell.get(), m_pages, this);
    connect(m_dashboard, &rigvane::DashboardPage::navigateRequested, m_navigator,
            &rigvane::PageNavigator::onNavigate);
    m_sections = new rigvane::SectionEntry(m_controller, m_navigator, m_pages, this, this);
    connect(m_sections, &rigvane::SectionEntry::onboardingDue, this, &MainWindow::onOpenOnboarding);
    connect(m_pages, &rigvane::LazyPages::vehicleChosen, m_sections,
            &rigvane::SectionEntry::selectProduct);
    connect(m_pages, &rigvane::LazyPages::motionPlatformChosen, m_sections,
            &rigvane::SectionEntry::selectMotionPlatform);
    connect(m_pages, &rigvane::LazyPages::configureActionRequested, this,
            &MainWindow::onConfigureAction);
    // The race page owns the TV board, which serves from the start when it was left on.
    if (rigvane::RaceTvBoard::savedOn())
        ensurePage(Page::RaceControl);
}

bool MainWindow::isPageBuilt(int index) const
{
    return m_pages->isBuilt(index);
}

void MainWindow::ensurePage(int index)
{
    m_pages->ensure(index);
}

rigvane::MotionSystemController *MainWindow::motionController()
{
    ensurePage(Page::MotionPanel);
    return m_pages->motionController();
}

rigvane::MotionSystemWidget *MainWindow::motionPage()
{
    ensurePage(Page::MotionPanel);
    return m_pages->motionPage();
}

rigvane::HelicopterSetupWidget *MainWindow::helicopterPage()
{
    ensurePage(Page::RcHelicopter);
    return m_pages->helicopterPage();
}

rigvane::RaceControlPage *MainWindow::raceControlPage()
{
    ensurePage(Page::RaceControl);
    return m_pages->raceControlPage();
}

void MainWindow::onRaceControlActiveChanged()
{
    if (m_raceControl && m_raceControl->isActive() && m_raceControl->hasLocalIncludedStation()
        && !m_controller->isHelicopterProfile())
        m_controller->raceHold()->enter();
}

QWidget *MainWindow::buildCarPage(QWidget *parent)
{
    m_carPage = new rigvane::CarPage(m_controller, parent);
    connect(m_carPage, &rigvane::CarPage::configureActionRequested, this,
            &MainWindow::onConfigureAction);
    m_consoleWiring->attachCarPage(m_carPage);
    // A page built before the status displays and the dialogs' openers is handed to them
    // when they are made.
    if (m_statusDisplays) {
        connect(m_carPage, &rigvane::CarPage::deviceStatusUpdated, m_statusDisplays,
                &rigvane::StatusDisplays::updateStatusPills);
        m_statusDisplays->setCarPage(m_carPage);
    }
    if (m_openers)
        m_openers->setCarPage(m_carPage);
    return m_carPage;
}

rigvane::CarPage *MainWindow::carPage()
{
    ensurePage(Page::RcCar);
    return m_carPage;
}

void MainWindow::startRemoteControl()
{
    rigvane::registerPhoneAppHandlers(m_webSocketServer, m_controller);
    rigvane::registerStationHandlers(m_webSocketServer, m_controller);
    // A port already taken leaves the pill at "Offline"; the window goes on without the server.
    m_webSocketServer->start(12345);
    m_statusDisplays->updateWebStatus();
    connect(m_webSocketServer, &rigvane::WebSocketServer::clientCountChanged, m_statusDisplays,
            &rigvane::StatusDisplays::updateWebStatus);
}

void MainWindow::buildStatusDisplays()
{
    rigvane::StatusDisplays::Widgets widgets;
    widgets.transmitterPill = m_shell->transmitterPill();
    widgets.webPill = m_shell->webPill();
    widgets.controllerPill = m_shell->controllerPill();
    widgets.profilePill = m_shell->profilePill();
    widgets.cardTransmitterPill = m_dashboard->transmitterPill();
    widgets.cardControllerPill = m_dashboard->motionPill();
    widgets.sidebar = m_shell->sidebar();
    widgets.pageStack = m_shell->pageStack();
    widgets.carPage = m_carPage;
    widgets.webSocketServer = m_webSocketServer;
    widgets.motionController = m_pages->motionController();
    widgets.raceControl = m_raceControl;
    m_statusDisplays = new rigvane::StatusDisplays(m_controller, this, widgets, this);
    m_pages->setStatusDisplays(m_statusDisplays);
    if (m_carPage)
        connect(m_carPage, &rigvane::CarPage::deviceStatusUpdated, m_statusDisplays,
                &rigvane::StatusDisplays::updateStatusPills);
}

void MainWindow::updateDeviceStatus()
{
    if (m_carPage)
        m_carPage->updateDeviceStatus();
}

void MainWindow::goToPage(int index)
{
    m_navigator->goToPage(index);
}

int MainWindow::currentPage() const
{
    return m_navigator->currentPage();
}

void MainWindow::onOpenOnboarding()
{
    emit onboardingRequested();
    if (m_dialogs)
        m_dialogs->open(QStringLiteral("onboarding"));
}

void MainWindow::onNavigate(int sidebarIndex)
{
    m_navigator->onNavigate(sidebarIndex);
}

void MainWindow::onInfoButtonClicked()
{
    m_navigator->onInfoButtonClicked();
}

void MainWindow::goBack()
{
    m_navigator->goBack();
}

void MainWindow::toggleMaximized()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void MainWindow::enterCarSection()
{
    m_sections->enterCarSection();
}

void MainWindow::selectProduct(const QString &key)
{
    m_sections->selectProduct(key);
}

void MainWindow::selectMotionPlatform(const QString &key)
{
    m_sections->selectMotionPlatform(key);
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && m_shell)
        m_shell->titleBar()->syncMaximizeButton();
}

void MainWindow::toggleTheme()
{
    m_themeSwitcher->toggle();
}

rigvane::DebugConsole *MainWindow::debugConsole() const
{
    return m_consoleWiring ? m_consoleWiring->console() : nullptr;
}

bool MainWindow::isDebugPanelVisible() const
{
    return m_consoleWiring && m_consoleWiring->isPanelVisible();
}

void MainWindow::onToggleDebugPanel()
{
    // The panel is the car page's card.
    ensurePage(Page::RcCar);
    if (m_consoleWiring)
        m_consoleWiring->togglePanel();
}

void MainWindow::onError(const QString &error)
{
    if (isDeviceDialogOpen())
        return;
    updateDeviceStatus();
    rigvane::ErrorReportBox::open(this, error);
}

void MainWindow::buildDialogLauncher()
{
    m_dialogs = new rigvane::DialogLauncher(m_controller, this, this);
    m_dialogs->setWebSocketServer(m_webSocketServer);
    connect(m_dialogs, &rigvane::DialogLauncher::startTransmissionRequested, this,
            &MainWindow::onOnboardingStartRequested);
}

void MainWindow::wireDialogOpeners()
{
    rigvane::DialogOpeners::Sources sources;
    sources.carPage = m_carPage;
    sources.profilePill = m_shell->profilePill();
    sources.webPill = m_shell->webPill();
    sources.statusDisplays = m_statusDisplays;
    m_openers = new rigvane::DialogOpeners(m_dialogs, sources, this);
    connect(m_openers, &rigvane::DialogOpeners::setupGuideRequested, this,
            &MainWindow::onOpenOnboarding);
}

bool MainWindow::isDeviceDialogOpen() const
{
    return m_dialogs && m_dialogs->isDeviceDialogOpen();
}

void MainWindow::setDeviceDialogOpen(bool open)
{
    if (m_dialogs)
        m_dialogs->setDeviceDialogOpen(open);
}

void MainWindow::onConfigureAction(int action)
{
    m_openers->openConfigureAction(action);
}

void MainWindow::onInputMonitorInfoClicked()
{
    if (m_consoleWiring)
        m_consoleWiring->showInputMonitorInfo();
}

void MainWindow::onConfigureAxes()
{
    m_openers->open(QStringLiteral("axis"));
}

void MainWindow::onConfigureEsc()
{
    m_openers->open(QStringLiteral("drive"));
}

void MainWindow::onConfigureButtons()
{
    m_openers->open(QStringLiteral("buttons"));
}

void MainWindow::onConfigureLed()
{
    m_openers->open(QStringLiteral("led"));
}

void MainWindow::onWebStatusClicked()
{
    m_openers->open(QStringLiteral("web-status"));
}

void MainWindow::showProfileMenu()
{
    m_openers->showProfileMenu();
}

void MainWindow::onUpdateReceiverFirmware()
{
    m_openers->updateReceiverFirmware();
}

void MainWindow::onUpdateReceiverV4Firmware()
{
    m_openers->updateReceiverV4Firmware();
}

void MainWindow::onUpdateTransmitterFirmware()
{
    m_openers->updateTransmitterFirmware();
}

void MainWindow::onUpdateTransmitterSocFirmware()
{
    m_openers->updateTransmitterSocFirmware();
}

void MainWindow::onUpdateTransmitterSocFirmwareV2()
{
    m_openers->updateTransmitterSocFirmwareV2();
}

void MainWindow::onOnboardingStartRequested()
{
    // The start is the car page's button, with its checks.
    ensurePage(Page::RcCar);
    if (m_openers)
        m_openers->startTransmissionIfReady();
}
