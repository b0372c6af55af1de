/*
 * Routes requests from the header pills, the car page and the Configure rows to the dialog
 * launcher. The pills and status displays are optional and connected once in the constructor; the
 * car page may come then or later through setCarPage(), and only the first one counts. Configure
 * actions are dispatched by number, and some firmware updates refresh the page's device status
 * afterwards. Methods that need the page do nothing until it is there.
 */
#include "app/dialogopeners.h"

#include "app/carpage.h"
#include "app/configurecard.h"
#include "app/dialoglauncher.h"
#include "app/statusdisplays.h"
#include "app/transmissioncard.h"
#include "firmware/firmwareupdatedialog.h"

#include "cadrelui/components/pill.h"
#include "cadrelui/components/txbutton.h"

namespace rigvane {

DialogOpeners::DialogOpeners(DialogLauncher *dialogs, const Sources &sources, QObject *parent)
    : QObject(parent)
    , m_dialogs(dialogs)
    , m_sources(sources)
{
    if (m_sources.profilePill)
        connect(m_sources.profilePill, &cadrel::Pill::clicked, this, &DialogOpeners::showProfileMenu);
    if (m_sources.webPill)
        connect(m_sources.webPill, &cadrel::Pill::clicked, this,
                [this] { open(QStringLiteral("web-status")); });
    // This link runs from the launcher to the displays and needs no car page, so it is made here
    // rather than in setCarPage().
    if (StatusDisplays *displays = m_sources.statusDisplays)
        connect(m_dialogs, &DialogLauncher::motionOutputClosed, displays,
                &StatusDisplays::updateRigCards);
    CarPage *carPage = m_sources.carPage;
    // The field is cleared first because setCarPage() returns early when a page is already stored;
    // without this, a page passed in the sources would never be connected.
    m_sources.carPage = nullptr;
    setCarPage(carPage);
}

void DialogOpeners::setCarPage(CarPage *carPage)
{
    // Taking only the first page keeps its signals from being connected twice, which would open
    // each requested dialog twice.
    if (!carPage || m_sources.carPage)
        return;
    m_sources.carPage = carPage;
    connect(carPage, &CarPage::dialogRequested, m_dialogs, &DialogLauncher::open);
    // The slot has two overloads, so the one taking the RF settings flag must be picked
    // explicitly.
    connect(carPage, &CarPage::telemetryWindowRequested, m_dialogs,
            qOverload<bool>(&DialogLauncher::onConfigureTransmission));
    connect(carPage, &CarPage::motionOutputSetupRequested, m_dialogs,
            &DialogLauncher::onOpenMotionOutput);
    // Uses the displays given at construction; when there are none, refresh requests from the page
    // go unanswered.
    if (StatusDisplays *displays = m_sources.statusDisplays)
        connect(carPage, &CarPage::rigCardsRefreshRequested, displays,
                &StatusDisplays::updateRigCards);
}

void DialogOpeners::open(const QString &key)
{
    m_dialogs->open(key);
}

void DialogOpeners::showProfileMenu()
{
    // The pill only positions the menu; the launcher falls back to the window when it is null.
    m_dialogs->showProfileMenu(m_sources.profilePill);
}

void DialogOpeners::openConfigureAction(int action)
{
    // The rows with a dialog of the table come as dialog requests; the others open here.
    if (action == ConfigureCard::SetupGuide)
        emit setupGuideRequested();
    else if (action == ConfigureCard::Dashboard)
        m_dialogs->onOpenDashboard();
    else if (action == ConfigureCard::MotionCalibration)
        m_dialogs->onOpenMotionCalibration();
    else if (action == ConfigureCard::MotionPreview)
        m_dialogs->onOpenMotionPreview();
    else if (action == ConfigureCard::FirmwareReceiver)
        updateReceiverFirmware();
    else if (action == ConfigureCard::FirmwareReceiverV4)
        updateReceiverV4Firmware();
    else if (action == ConfigureCard::FirmwareTransmitter)
        updateTransmitterFirmware();
    else if (action == ConfigureCard::FirmwareTransmitterSoc)
        updateTransmitterSocFirmware();
    else if (action == ConfigureCard::FirmwareTransmitterSocV2)
        updateTransmitterSocFirmwareV2();
}

void DialogOpeners::updateReceiverFirmware()
{
    // The launcher returns once the modal dialog has closed, so the status is read after the
    // update attempt.
    if (m_dialogs->onUpdateFirmware(FirmwareUpdateDialog::Receiver))
        updateDeviceStatus();
}

void DialogOpeners::updateReceiverV4Firmware()
{
    // The dialog may close the receiver's console port: errors about it are expected meanwhile.
    m_dialogs->setDeviceDialogOpen(true);
    // This dialog comes from the table, and open() does not raise the device flag itself, so it is
    // set and cleared around the call. The status is refreshed even when the dialog was cancelled
    // or did not open, as the result is not used.
    m_dialogs->open(QStringLiteral("fw-receiver-v4"));
    m_dialogs->setDeviceDialogOpen(false);
    updateDeviceStatus();
}

void DialogOpeners::updateTransmitterFirmware()
{
    // False means the transmitter was not connected and only a warning was shown, so there is
    // nothing to refresh.
    if (m_dialogs->onUpdateFirmware(FirmwareUpdateDialog::Transmitter))
        updateDeviceStatus();
}

void DialogOpeners::updateTransmitterSocFirmware()
{
    // Unlike the two updates above, the result is dropped and the page's status is not refreshed.
    m_dialogs->onUpdateFirmware(FirmwareUpdateDialog::TransmitterSoc);
}

void DialogOpeners::updateTransmitterSocFirmwareV2()
{
    m_dialogs->onUpdateFirmware(FirmwareUpdateDialog::TransmitterSocV2);
}

void DialogOpeners::startTransmissionIfReady()
{
    if (!m_sources.carPage)
        return;
    cadrel::TxButton *button = m_sources.carPage->transmissionCard()->startStopButton();
    // The click goes through the button's own signal, so it takes the same path as a user's press.
    // A disabled button, or one in any state but Ready, is left alone.
    if (button && button->isEnabled() && button->state() == cadrel::TxButton::Ready)
        button->click();
}

void DialogOpeners::updateDeviceStatus()
{
    if (m_sources.carPage)
        m_sources.carPage->updateDeviceStatus();
}

} // namespace rigvane
