// The main window's openers of the setup dialogs and its profile menu; DialogLauncher and its
// dialog table do the work, this file wires the rows, pills and buttons that ask for them.
#include "app/mainwindow.h"

#include "app/carpage.h"
#include "app/configurecard.h"
#include "app/dialoglauncher.h"
#include "app/statusdisplays.h"
#include "app/transmissioncard.h"
#include "firmware/firmwareupdatedialog.h"

#include "cadrelui/components/pill.h"
#include "cadrelui/components/txbutton.h"

// The launcher is given the controller and the web socket server as they are set at this moment,
// so both have to exist before this runs. It must in turn run before wireDialogOpeners(), which
// connects to m_dialogs.
void MainWindow::buildDialogLauncher()
{
    m_dialogs = new rigvane::DialogLauncher(m_controller, this, this);
    m_dialogs->setWebSocketServer(m_webSocketServer);
    connect(m_dialogs, &rigvane::DialogLauncher::startTransmissionRequested, this,
            &MainWindow::onOnboardingStartRequested);
}

// The pills are connected ahead of the car page check, so they work without a car page. A second
// call would double the connections, and one click would then run its slot twice.
void MainWindow::wireDialogOpeners()
{
    connect(m_profilePill, &cadrel::Pill::clicked, this, &MainWindow::showProfileMenu);
    connect(m_webPill, &cadrel::Pill::clicked, this, &MainWindow::onWebStatusClicked);
    if (!m_carPage)
        return;
    connect(m_carPage, &rigvane::CarPage::dialogRequested, m_dialogs, &rigvane::DialogLauncher::open);
    // The slot is overloaded, so its bare address would be ambiguous; qOverload picks the version
    // that takes the signal's bool.
    connect(m_carPage, &rigvane::CarPage::telemetryWindowRequested, m_dialogs,
            qOverload<bool>(&rigvane::DialogLauncher::onConfigureTransmission));
    connect(m_carPage, &rigvane::CarPage::motionOutputSetupRequested, m_dialogs,
            &rigvane::DialogLauncher::onOpenMotionOutput);
    // After the force-feedback or motion output set-up closed the rig rows follow.
    if (m_statusDisplays) {
        connect(m_carPage, &rigvane::CarPage::rigCardsRefreshRequested, m_statusDisplays,
                &rigvane::StatusDisplays::updateRigCards);
        connect(m_dialogs, &rigvane::DialogLauncher::motionOutputClosed, m_statusDisplays,
                &rigvane::StatusDisplays::updateRigCards);
    }
}

// Reads as closed while no launcher exists, so onError() still shows its box then.
bool MainWindow::isDeviceDialogOpen() const
{
    return m_dialogs && m_dialogs->isDeviceDialogOpen();
}

void MainWindow::setDeviceDialogOpen(bool open)
{
    if (m_dialogs)
        m_dialogs->setDeviceDialogOpen(open);
}

// Like the openers below, it names its dialog by a string key. The compiler can't check the
// spelling, so a key renamed in the launcher has to be renamed here too.
void MainWindow::onConfigureAxes()
{
    m_dialogs->open(QStringLiteral("axis"));
}

void MainWindow::onConfigureEsc()
{
    m_dialogs->open(QStringLiteral("drive"));
}

void MainWindow::onConfigureButtons()
{
    m_dialogs->open(QStringLiteral("buttons"));
}

void MainWindow::onConfigureLed()
{
    m_dialogs->open(QStringLiteral("led"));
}

void MainWindow::onWebStatusClicked()
{
    m_dialogs->open(QStringLiteral("web-status"));
}

void MainWindow::showProfileMenu()
{
    m_dialogs->showProfileMenu(m_profilePill);
}

// An action without a branch does nothing here, ConfigureCard::DebugConsole for one.
void MainWindow::onConfigureAction(int action)
{
    using rigvane::ConfigureCard;
    // The rows with a dialog of the table come as dialog requests; the others open here.
    if (action == ConfigureCard::SetupGuide)
        onOpenOnboarding();
    else if (action == ConfigureCard::Dashboard)
        m_dialogs->onOpenDashboard();
    else if (action == ConfigureCard::MotionCalibration)
        m_dialogs->onOpenMotionCalibration();
    else if (action == ConfigureCard::MotionPreview)
        m_dialogs->onOpenMotionPreview();
    else if (action == ConfigureCard::FirmwareReceiver)
        onUpdateReceiverFirmware();
    else if (action == ConfigureCard::FirmwareReceiverV4)
        onUpdateReceiverV4Firmware();
    else if (action == ConfigureCard::FirmwareTransmitter)
        onUpdateTransmitterFirmware();
    else if (action == ConfigureCard::FirmwareTransmitterSoc)
        onUpdateTransmitterSocFirmware();
    else if (action == ConfigureCard::FirmwareTransmitterSocV2)
        onUpdateTransmitterSocFirmwareV2();
}

// The status is recomputed only when onUpdateFirmware() returns true.
void MainWindow::onUpdateReceiverFirmware()
{
    if (m_dialogs->onUpdateFirmware(rigvane::FirmwareUpdateDialog::Receiver))
        updateDeviceStatus();
}

void MainWindow::onUpdateReceiverV4Firmware()
{
    // The dialog may close the receiver's console port: errors about it are expected meanwhile.
    m_dialogs->setDeviceDialogOpen(true);
    // While the flag is set, onError() returns before its own status update. The flag therefore
    // has to be up before the dialog opens, and the refresh at the end catches up on what was
    // skipped.
    m_dialogs->open(QStringLiteral("fw-receiver-v4"));
    m_dialogs->setDeviceDialogOpen(false);
    updateDeviceStatus();
}

void MainWindow::onUpdateTransmitterFirmware()
{
    if (m_dialogs->onUpdateFirmware(rigvane::FirmwareUpdateDialog::Transmitter))
        updateDeviceStatus();
}

void MainWindow::onUpdateTransmitterSocFirmware()
{
    m_dialogs->onUpdateFirmware(rigvane::FirmwareUpdateDialog::TransmitterSoc);
}

void MainWindow::onUpdateTransmitterSocFirmwareV2()
{
    m_dialogs->onUpdateFirmware(rigvane::FirmwareUpdateDialog::TransmitterSocV2);
}

void MainWindow::onOnboardingStartRequested()
{
    if (!m_carPage)
        return;
    // Going through click() runs the same path as a press by the user. Outside the Ready state the
    // request is dropped, so a repeated one can't click a button that has moved on.
    cadrel::TxButton *button = m_carPage->transmissionCard()->startStopButton();
    if (button && button->isEnabled() && button->state() == cadrel::TxButton::Ready)
        button->click();
}
