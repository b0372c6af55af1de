// The main window's openers of the setup dialogs and its profile menu; DialogLauncher does
// the work, this file wires the rows, pills and buttons that ask for them.
#include "app/mainwindow.h"

#include "app/carpage.h"
#include "app/configurecard.h"
#include "app/dialoglauncher.h"
#include "app/statusdisplays.h"
#include "app/transmissioncard.h"

#include "cadrelui/components/pill.h"
#include "cadrelui/components/txbutton.h"

void MainWindow::buildDialogLauncher()
{
    m_dialogs = new rigvane::DialogLauncher(m_controller, this, this);
    connect(m_dialogs, &rigvane::DialogLauncher::startTransmissionRequested, this,
            &MainWindow::onOnboardingStartRequested);
}

void MainWindow::wireDialogOpeners()
{
    connect(m_profilePill, &cadrel::Pill::clicked, this, &MainWindow::showProfileMenu);
    if (m_statusDisplays)
        connect(m_dialogs, &rigvane::DialogLauncher::wheelFfbDialogClosed, m_statusDisplays,
                &rigvane::StatusDisplays::updateRigCards);
    if (!m_carPage)
        return;
    connect(m_carPage, &rigvane::CarPage::driveSettingsRequested, this, &MainWindow::onConfigureEsc);
    connect(m_carPage, &rigvane::CarPage::wheelFfbSetupRequested, m_dialogs,
            &rigvane::DialogLauncher::onOpenWheelFfb);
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
    m_dialogs->onConfigureAxes();
}

void MainWindow::onConfigureEsc()
{
    m_dialogs->onConfigureEsc();
}

void MainWindow::onConfigureButtons()
{
    m_dialogs->onConfigureButtons();
}

void MainWindow::onConfigureLed()
{
    m_dialogs->onConfigureLed();
}

void MainWindow::showProfileMenu()
{
    m_dialogs->showProfileMenu(m_profilePill);
}

void MainWindow::onConfigureAction(int action)
{
    using rigvane::ConfigureCard;
    switch (action) {
    case ConfigureCard::AxisConfig:
        onConfigureAxes();
        break;
    case ConfigureCard::DriveSettings:
        onConfigureEsc();
        break;
    case ConfigureCard::ButtonMapping:
        onConfigureButtons();
        break;
    case ConfigureCard::ForceFeedback:
        m_dialogs->onOpenWheelFfb();
        break;
    case ConfigureCard::LedStrip:
        onConfigureLed();
        break;
    case ConfigureCard::SetupGuide:
        onOpenOnboarding();
        break;
    default:
        // Dashboard, motion rig and firmware rows open dialogs that are not part of the program yet.
        break;
    }
}

void MainWindow::onOnboardingStartRequested()
{
    if (!m_carPage)
        return;
    cadrel::TxButton *button = m_carPage->transmissionCard()->startStopButton();
    if (button && button->isEnabled() && button->state() == cadrel::TxButton::Ready)
        button->click();
}
