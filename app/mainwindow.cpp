#include "app/mainwindow.h"

#include "app/autoconnectretry.h"
#include "app/carpage.h"
#include "app/configurecard.h"
#include "app/dashboardpage.h"
#include "app/dialoglauncher.h"
#include "app/framegrip.h"
#include "app/infopage.h"
#include "app/motionchooserpage.h"
#include "app/pagetable.h"
#include "app/snapshotrunner.h"
#include "app/statusdisplays.h"
#include "app/themeswitchbox.h"
#include "app/vehiclechooserpage.h"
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
#include "race/screens/racecontrolpage.h"
#include "race/control/racemanager.h"
#include "race/control/racetvboard.h"
#include "receiver/receiverconfigattach.h"
#include "receiver/receiverconfigmanager.h"
#include "remote/websocketserver.h"
#include "race/station/stationwshandlers.h"
#include "remote/wshandlerregistry.h"

#include "cadrelui/ambientbackground.h"
#include "cadrelui/components/pill.h"
#include "cadrelui/components/toast.h"
#include "cadrelui/messagebox.h"
#include "cadrelui/pageheader.h"
#include "cadrelui/pagestack.h"
#include "cadrelui/sidebar.h"
#include "cadrelui/store/settingssync.h"
#include "cadrelui/theme/theme.h"
#include "cadrelui/titlebar.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QSettings>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using rigvane::Page;

namespace {
// The page a restart for the theme left, read and cleared by the next start.
const char kRestartPageKey[] = "ui/restartPage";
} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_processStarter(rigvane::startReplacementInstance)
{
    // The drive core lives as long as the window; it is deleted first in the destructor.
    m_controller = new rigvane::RigvaneController(this);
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
        setWindowIcon(QIcon(QStringLiteral(":/images/quennel-logo.png")));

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
    // A restart for the theme comes back to the page it left, not the Dashboard.
    QSettings settings;
    const int back = settings.value(QLatin1String(kRestartPageKey), -1).toInt();
    settings.remove(QLatin1String(kRestartPageKey));
    goToPage(back > Page::Dashboard && back < Page::Count ? back : int(Page::Dashboard));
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
    m_processStarter = std::move(starter);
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
    column->addWidget(m_pageStack, 1);

    m_frameGrip = new rigvane::FrameGrip(this);
    m_frameGrip->setTitleBar(m_titleBar, [this](const QPoint &p) { return m_titleBar->isOnButton(p); });
}

void MainWindow::setupPages()
{
    // The first frame waits only for the dashboard; the car page holds the debug console, which
    // shows the log from the start. Every other page has a stand-in until it is first shown.
    m_pageStack->addWidget(buildDashboardPage());
    m_pageStack->addWidget(buildCarPage());
    m_builtPages.set(Page::Dashboard).set(Page::RcCar);
    for (int index = Page::RcCar + 1; index < Page::Count; ++index)
        m_pageStack->addWidget(new QWidget);
    // Restored from the settings; its links wait for the race page's first show.
    m_raceControl = new rigvane::RaceControl(this);
    connect(m_raceControl, &rigvane::RaceControl::activeChanged, this,
            &MainWindow::onRaceControlActiveChanged);
    m_raceManager = new rigvane::RaceManager(m_raceControl, this);
    // The race page owns the TV board, which serves from the start when it was left on.
    if (rigvane::RaceTvBoard::savedOn())
        ensurePage(Page::RaceControl);
}

bool MainWindow::isPageBuilt(int index) const
{
    return index >= 0 && index < Page::Count && m_builtPages.test(size_t(index));
}

void MainWindow::ensurePage(int index)
{
    if (index < 0 || index >= Page::Count || isPageBuilt(index))
        return;
    m_builtPages.set(size_t(index));
    QWidget *page = nullptr;
    switch (index) {
    case Page::Info:
        page = buildInfoPage();
        break;
    case Page::VehicleChooser:
        page = buildVehicleChooser();
        break;
    case Page::RcHelicopter:
        page = buildHelicopterPage();
        break;
    case Page::MotionChooser:
        page = buildMotionChooser();
        break;
    case Page::MotionPanel:
        page = buildMotionPanel();
        break;
    case Page::RaceControl:
        page = buildRaceControlPage();
        break;
    default:
        return;
    }
    QWidget *standIn = m_pageStack->widget(index);
    m_pageStack->insertWidget(index, page);
    m_pageStack->removeWidget(standIn);
    delete standIn;
}

rigvane::MotionSystemController *MainWindow::motionController()
{
    ensurePage(Page::MotionPanel);
    return m_motionController;
}

rigvane::MotionSystemWidget *MainWindow::motionPage()
{
    ensurePage(Page::MotionPanel);
    return m_motionPage;
}

rigvane::HelicopterSetupWidget *MainWindow::helicopterPage()
{
    ensurePage(Page::RcHelicopter);
    return m_helicopterPage;
}

rigvane::RaceControlPage *MainWindow::raceControlPage()
{
    ensurePage(Page::RaceControl);
    return m_raceControlPage;
}

QWidget *MainWindow::buildRaceControlPage()
{
    m_raceControlPage = new rigvane::RaceControlPage(m_raceControl, m_raceManager);
    // A run that photographs the program shows the page without reaching for the venue's
    // stations.
    if (rigvane::SnapshotRunner::requested())
        m_raceControlPage->setOpensLinksWhenShown(false);
    return m_raceControlPage;
}

void MainWindow::onRaceControlActiveChanged()
{
    if (m_raceControl && m_raceControl->isActive() && m_raceControl->hasLocalIncludedStation()
        && !m_controller->isHelicopterProfile())
        m_controller->raceHold()->enter();
}

QWidget *MainWindow::buildMotionPanel()
{
    // The motion controller lives as long as the window; the page only borrows it.
    m_motionController = new rigvane::MotionSystemController(this);
    if (m_statusDisplays)
        m_statusDisplays->setMotionController(m_motionController);
    m_motionPage = new rigvane::MotionSystemWidget(m_motionController);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(m_motionPage);
    return scroll;
}

QWidget *MainWindow::buildHelicopterPage()
{
    using rigvane::ConfigureCard;
    using rigvane::HelicopterSetupWidget;
    m_helicopterPage = new HelicopterSetupWidget(m_controller);
    // The same firmware actions as the car page's firmware rows, so both open in one place.
    connect(m_helicopterPage, &HelicopterSetupWidget::updateReceiverFirmwareRequested, this,
            [this] { onConfigureAction(ConfigureCard::FirmwareReceiver); });
    connect(m_helicopterPage, &HelicopterSetupWidget::updateTransmitterFirmwareRequested, this,
            [this] { onConfigureAction(ConfigureCard::FirmwareTransmitter); });
    connect(m_helicopterPage, &HelicopterSetupWidget::updateTransmitterSocFirmwareRequested, this,
            [this] { onConfigureAction(ConfigureCard::FirmwareTransmitterSoc); });

    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->addWidget(m_helicopterPage);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(holder);
    return scroll;
}

QWidget *MainWindow::buildDashboardPage()
{
    auto *page = new rigvane::DashboardPage;
    m_dashboardTransmitterPill = page->transmitterPill();
    m_dashboardMotionPill = page->motionPill();
    connect(page, &rigvane::DashboardPage::navigateRequested, this, &MainWindow::onNavigate);
    return page;
}

QWidget *MainWindow::buildCarPage()
{
    m_carPage = new rigvane::CarPage(m_controller);
    connect(m_carPage, &rigvane::CarPage::configureActionRequested, this,
            &MainWindow::onConfigureAction);
    wireDebugConsole();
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
    widgets.motionController = m_motionController;
    widgets.raceControl = m_raceControl;
    m_statusDisplays = new rigvane::StatusDisplays(m_controller, this, widgets, this);
    if (m_carPage)
        connect(m_carPage, &rigvane::CarPage::deviceStatusUpdated, m_statusDisplays,
                &rigvane::StatusDisplays::updateStatusPills);
}

void MainWindow::updateDeviceStatus()
{
    if (m_carPage)
        m_carPage->updateDeviceStatus();
}

QWidget *MainWindow::buildVehicleChooser()
{
    auto *page = new rigvane::VehicleChooserPage;
    connect(page, &rigvane::VehicleChooserPage::vehicleChosen, this, &MainWindow::selectProduct);
    return page;
}

QWidget *MainWindow::buildMotionChooser()
{
    auto *page = new rigvane::MotionChooserPage;
    connect(page, &rigvane::MotionChooserPage::platformChosen, this,
            &MainWindow::selectMotionPlatform);
    return page;
}

QWidget *MainWindow::buildInfoPage()
{
    return new rigvane::InfoPage;
}

void MainWindow::goToPage(int index)
{
    ensurePage(index);
    m_currentPage = index;
    m_pageStack->setCurrentIndexAnimated(index);

    const rigvane::PageEntry entry =
        rigvane::pageEntry(index, m_motionPage ? m_motionPage->platformDof() : 0);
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
    const bool dark = cadrel::isDark();
    const bool transmitting = m_controller && m_controller->isRunning();
    switch (rigvane::ThemeSwitchBox::ask(this, dark, transmitting)) {
    case rigvane::ThemeSwitchBox::Cancel:
        return;
    case rigvane::ThemeSwitchBox::NextStart:
        cadrel::saveTheme(!dark);
        cadrel::showToast(this, dark ? tr("Light mode from the next start")
                                     : tr("Dark mode from the next start"));
        return;
    case rigvane::ThemeSwitchBox::RestartNow:
        cadrel::saveTheme(!dark);
        restartForTheme();
        return;
    }
}

void MainWindow::restartForTheme()
{
    if (m_controller && m_controller->isRunning())
        m_controller->stopTransmission();
    const QString program = QCoreApplication::applicationFilePath();
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    QSettings settings;
    settings.setValue(QLatin1String(kRestartPageKey), m_currentPage);
    rigvane::syncSettings(settings);
    if (!m_processStarter || !m_processStarter(program, arguments)) {
        settings.remove(QLatin1String(kRestartPageKey));
        // The choice is saved; this instance keeps running and the next start has the new theme.
        cadrel::MessageBox::warning(this, tr("Restart failed"),
                             tr("Cadrel could not start itself again. The new colours apply the "
                                "next time you start it."));
        return;
    }
    QCoreApplication::quit();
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
