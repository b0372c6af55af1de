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
    if (!m_carPage)
        return;
    connect(m_carPage, &rigvane::CarPage::driveSettingsRequested, this, &MainWindow::onConfigureEsc);
    // The page opens the force-feedback set-up itself; the rig rows follow when it closes.
    if (m_statusDisplays)
        connect(m_carPage, &rigvane::CarPage::rigCardsRefreshRequested, m_statusDisplays,
                &rigvane::StatusDisplays::updateRigCards);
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
    case ConfigureCard::SetupGuide:
        onOpenOnboarding();
        break;
    default:
        // The page opens the force-feedback and LED dialogs itself; the dashboard, motion rig
        // and firmware rows open windows that are not part of the program yet.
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
