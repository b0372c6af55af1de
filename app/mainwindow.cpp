#include "app/mainwindow.h"

#include "app/autoconnectretry.h"
#include "app/carpage.h"
#include "app/configurecard.h"
#include "app/dashboardpage.h"
#include "app/debugconsolewiring.h"
#include "app/dialoglauncher.h"
#include "app/dialogopeners.h"
#include "app/framegrip.h"
#include "app/lazypages.h"
#include "app/pagetable.h"
#include "app/snapshotrunner.h"
#include "app/statusdisplays.h"
#include "app/themeswitcher.h"
#include "car/disclaimerdialog.h"
#include "core/inputdevice.h"
#include "core/racehold.h"
#include "core/rigvanecontroller.h"
#include "core/transmitterlink.h"
#include "core/version.h"
#include "heli/helicoptersetupwidget.h"
#include "motion/motionsenderattach.h"
#include "motion/motionsystemcontroller.h"
#include "motion/motionsystemwidget.h"
#include "motion/motiontelemetrysender.h"
#include "profiles/deviceconnections.h"
#include "profiles/profilemanager.h"
#include "race/control/racecontrol.h"
#include "race/control/racemanager.h"
#include "race/control/racetvboard.h"
#include "receiver/receiverconfigattach.h"
#include "receiver/receiverconfigmanager.h"
#include "remote/websocketserver.h"
#include "race/station/stationwshandlers.h"
#include "remote/freedmemory.h"
#include "remote/wshandlerregistry.h"

#include "cadrelui/fileiconengine.h"
#include "cadrelui/ambientbackground.h"
#include "cadrelui/components/pill.h"
#include "cadrelui/heaprelease.h"
#include "cadrelui/components/toast.h"
#include "cadrelui/messagebox.h"
#include "cadrelui/pageheader.h"
#include "cadrelui/pagestack.h"
#include "cadrelui/sidebar.h"
#include "cadrelui/titlebar.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QTimer>
#include <QVBoxLayout>

using rigvane::Page;

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    // The drive core lives as long as the window; it is deleted first in the destructor.
    m_controller = new rigvane::RigvaneController(this);
    m_themeSwitcher = std::make_unique<rigvane::ThemeSwitcher>(m_controller, this);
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

    buildShell();
    setupPages();
    buildStatusDisplays();
    wireDialogOpeners();

    connect(m_sidebar, &cadrel::Sidebar::navigate, this, &MainWindow::onNavigate);
    connect(m_sidebar, &cadrel::Sidebar::infoRequested, this, &MainWindow::onInfoButtonClicked);
    connect(m_sidebar, &cadrel::Sidebar::themeToggleRequested, this, &MainWindow::toggleTheme);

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
    startAutoConnect();
}

MainWindow::~MainWindow()
{
    // No reconnect may start while the system shuts down (a shutdown step can wait in a local
    // event loop, where the retry timer would still fire).
    if (m_autoConnect)
        m_autoConnect->stop();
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
    return m_autoConnect;
}

void MainWindow::setProcessStarter(rigvane::ProcessStarter starter)
{
    m_themeSwitcher->setProcessStarter(std::move(starter));
}

bool MainWindow::allDevicesConnected() const
{
    if (!m_controller || !m_controller->profileManager())
        return true;
    const rigvane::DeviceConnections saved = m_controller->profileManager()->deviceConnections();
    return (saved.portName.isEmpty() || m_controller->transmitterLink()->isConnected())
        && (saved.wheelBase.isEmpty() || m_controller->wheelBaseDevice()->isConnected())
        && (saved.pedals.isEmpty() || m_controller->pedalsDevice()->isConnected())
        && (saved.shifter.isEmpty() || m_controller->shifterDevice()->isConnected());
}

void MainWindow::buildShell()
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint);
    setMinimumSize(1000, 680);
    resize(1440, 900);

    m_background = new cadrel::AmbientBackground(this);
    auto *central = new QVBoxLayout(m_background);
    central->setContentsMargins(0, 0, 0, 0);
    central->setSpacing(0);
    setCentralWidget(m_background);

    m_titleBar = new cadrel::TitleBar(this, m_background);
    connect(m_titleBar, &cadrel::TitleBar::minimizeRequested, this, &QWidget::showMinimized);
    connect(m_titleBar, &cadrel::TitleBar::maximizeRequested, this, &MainWindow::toggleMaximized);
    connect(m_titleBar, &cadrel::TitleBar::closeRequested, this, &QWidget::close);
    central->addWidget(m_titleBar);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(12, 0, 12, 12);
    body->setSpacing(12);
    central->addLayout(body, 1);

    m_sidebar = new cadrel::Sidebar(tr("v%1").arg(rigvane::applicationVersion()), m_background);
    body->addWidget(m_sidebar);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    body->addLayout(column, 1);

    m_pageHeader = new cadrel::PageHeader(m_background);
    connect(m_pageHeader, &cadrel::PageHeader::backClicked, this, &MainWindow::goBack);
    column->addWidget(m_pageHeader);

    const auto headerPill = [this](const char *name) {
        auto *pill = new cadrel::Pill(m_pageHeader, cadrel::Pill::Header);
        pill->setObjectName(QLatin1String(name));
        return pill;
    };
    m_transmitterPill = headerPill("transmitterPill");
    m_webPill = headerPill("webPill");
    m_webPill->setClickable(true);
    m_webPill->setToolTip(tr("Web / mobile app connection — click for details"));
    m_controllerPill = headerPill("controllerPill");
    m_profilePill = headerPill("profilePill");
    m_profilePill->setDotVisible(false);
    m_profilePill->setClickable(true);
    m_profilePill->setToolTip(tr("Change profile"));
    QHBoxLayout *trailing = m_pageHeader->trailingRow();
    trailing->addWidget(m_profilePill);
    trailing->addWidget(m_transmitterPill);
    trailing->addWidget(m_webPill);
    trailing->addWidget(m_controllerPill);

    m_pageStack = new cadrel::PageStack(m_background);
    m_pageStack->setObjectName(QStringLiteral("contentStack"));
    m_pageStack->heapRelease()->setReleaseFunction(&rigvane::returnFreedMemory);
    column->addWidget(m_pageStack, 1);

    m_frameGrip = new rigvane::FrameGrip(this);
    m_frameGrip->setTitleBar(m_titleBar, [this](const QPoint &p) { return m_titleBar->isOnButton(p); });
}

void MainWindow::setupPages()
{
    // The first frame waits only for the dashboard; every other page has a stand-in until it is
    // first shown. The debug console gathers the log from the start and shows it in the car
    // page's card once that page is built.
    m_pageStack->addWidget(buildDashboardPage());
    m_consoleWiring = new rigvane::DebugConsoleWiring(m_controller, this, this);
    // Restored from the settings; its links wait for the race page's first show.
    m_raceControl = new rigvane::RaceControl(this);
    connect(m_raceControl, &rigvane::RaceControl::activeChanged, this,
            &MainWindow::onRaceControlActiveChanged);
    m_raceManager = new rigvane::RaceManager(m_raceControl, this);
    rigvane::LazyPages::Parts parts;
    parts.controller = m_controller;
    parts.stack = m_pageStack;
    parts.raceControl = m_raceControl;
    parts.raceManager = m_raceManager;
    parts.window = this;
    parts.buildCarPage = [this](QWidget *parent) { return buildCarPage(parent); };
    m_pages = new rigvane::LazyPages(parts, this);
    connect(m_pages, &rigvane::LazyPages::vehicleChosen, this, &MainWindow::selectProduct);
    connect(m_pages, &rigvane::LazyPages::motionPlatformChosen, this,
            &MainWindow::selectMotionPlatform);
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

QWidget *MainWindow::buildDashboardPage()
{
    auto *page = new rigvane::DashboardPage;
    m_dashboardTransmitterPill = page->transmitterPill();
    m_dashboardMotionPill = page->motionPill();
    connect(page, &rigvane::DashboardPage::navigateRequested, this, &MainWindow::onNavigate);
    return page;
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
    widgets.transmitterPill = m_transmitterPill;
    widgets.webPill = m_webPill;
    widgets.controllerPill = m_controllerPill;
    widgets.profilePill = m_profilePill;
    widgets.cardTransmitterPill = m_dashboardTransmitterPill;
    widgets.cardControllerPill = m_dashboardMotionPill;
    widgets.sidebar = m_sidebar;
    widgets.pageStack = m_pageStack;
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
    ensurePage(index);
    m_currentPage = index;
    m_pageStack->setCurrentIndexAnimated(index);

    const rigvane::PageEntry entry =
        rigvane::pageEntry(index, m_pages->motionPage() ? m_pages->motionPage()->platformDof() : 0);
    m_pageHeader->setTitle(entry.title);
    m_pageHeader->setBackText(entry.backText);
    m_sidebar->setCurrentIndex(entry.sidebarItem, true);
    m_transmitterPill->setVisible(entry.pills.testFlag(rigvane::TransmitterPill));
    m_webPill->setVisible(entry.pills.testFlag(rigvane::WebPill));
    m_controllerPill->setVisible(entry.pills.testFlag(rigvane::ControllerPill));
    m_profilePill->setVisible(entry.pills.testFlag(rigvane::ProfilePill));
}

void MainWindow::onNavigate(int sidebarIndex)
{
    static const int pages[] = {Page::Dashboard, Page::MotionChooser, Page::VehicleChooser,
                                Page::RaceControl};
    if (sidebarIndex < 0 || sidebarIndex >= int(std::size(pages)))
        return;
    goToPage(pages[sidebarIndex]);
}

void MainWindow::onInfoButtonClicked()
{
    goToPage(Page::Info);
}

void MainWindow::goBack()
{
    goToPage(m_currentPage == Page::MotionPanel ? Page::MotionChooser : Page::VehicleChooser);
}

void MainWindow::onOpenOnboarding()
{
    emit onboardingRequested();
    if (m_dialogs)
        m_dialogs->open(QStringLiteral("onboarding"));
}

void MainWindow::enterCarSection()
{
    const bool acceptedBefore = rigvane::DisclaimerDialog::isAccepted();
    if (!rigvane::DisclaimerDialog::ensureAccepted(this))
        return;
    if (!acceptedBefore)
        QTimer::singleShot(0, this, &MainWindow::onOpenOnboarding);
    goToPage(Page::RcCar);
}

void MainWindow::selectProduct(const QString &key)
{
    if (key.startsWith(QLatin1String("motion_"))) {
        selectMotionPlatform(key);
        return;
    }
    rigvane::ProfileManager *profiles = m_controller ? m_controller->profileManager() : nullptr;
    // A profile that could not be saved is not switched to: the window stays where it is, and
    // the profile manager's error has already told the user why.
    if (key == QLatin1String("rc_car")) {
        // The profile switches before the gate: declining leaves a car profile active.
        if (profiles && profiles->ensureProfileForVehicle(QStringLiteral("rc_car"), tr("Default")).isEmpty())
            return;
        enterCarSection();
        return;
    }
    if (key == QLatin1String("rc_helicopter")) {
        if (!rigvane::DisclaimerDialog::ensureAccepted(this))
            return;
        if (profiles
            && profiles->ensureProfileForVehicle(QStringLiteral("rc_helicopter"), tr("RC Helicopter")).isEmpty())
            return;
        helicopterPage()->refresh();
        goToPage(Page::RcHelicopter);
        return;
    }
    cadrel::showToast(this, tr("RC Airplane support is coming soon"));
}

void MainWindow::selectMotionPlatform(const QString &key)
{
    if (key != QLatin1String("motion_2dof") && key != QLatin1String("motion_3dof")
        && key != QLatin1String("motion_5dof"))
        return;
    motionPage()->setPlatformDof(key == QLatin1String("motion_2dof")   ? 2
                                 : key == QLatin1String("motion_3dof") ? 3
                                                                       : 5);
    goToPage(Page::MotionPanel);
}

void MainWindow::toggleMaximized()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && m_titleBar)
        m_titleBar->syncMaximizeButton();
}

void MainWindow::toggleTheme()
{
    m_themeSwitcher->toggle();
}

void MainWindow::startAutoConnect()
{
    // Snapshot mode photographs the program: it leaves the user's devices alone, but the retry
    // still runs its course as it would.
    const bool snapshot = rigvane::SnapshotRunner::requested();
    if (!snapshot)
        m_controller->reconnectSavedDevices();
    if (allDevicesConnected())
        return;
    std::function<void()> reconnect;
    if (!snapshot)
        reconnect = [this] { m_controller->reconnectSavedDevices(); };
    m_autoConnect = new rigvane::AutoConnectRetry(
        std::move(reconnect), [this] { return allDevicesConnected(); }, 15, this);
    connect(m_autoConnect, &rigvane::AutoConnectRetry::finished, m_autoConnect,
            &QObject::deleteLater);
    m_autoConnect->start();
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

void MainWindow::onInputMonitorInfoClicked()
{
    if (m_consoleWiring)
        m_consoleWiring->showInputMonitorInfo();
}

void MainWindow::onError(const QString &error)
{
    if (isDeviceDialogOpen())
        return;
    updateDeviceStatus();
    // open() returns at once: every error gets a box of its own that goes when it is
    // dismissed. While a modal dialog runs, a box of the window would be blocked by it (its OK
    // dead, the box over the dialog): the box then belongs to that dialog.
    QWidget *owner = QApplication::activeModalWidget();
    // An error box already up owns no other: closing it would take the newer report with it.
    while (owner && owner->property("errorReport").toBool())
        owner = owner->parentWidget();
    auto *box = new cadrel::MessageBox(QMessageBox::Warning, tr("Rigvane Error"), error, QMessageBox::Ok,
                                owner ? owner : this);
    box->setProperty("errorReport", true);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->open();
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
    sources.profilePill = m_profilePill;
    sources.webPill = m_webPill;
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

void MainWindow::onConfigureAction(int action)
{
    m_openers->openConfigureAction(action);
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
