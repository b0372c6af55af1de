/*
 * Offers one button each for the transmitter and the receiver and, once the user has confirmed,
 * asks the controller to switch that device to WiFi update mode. A refusal comes back at once as
 * an error text and is shown as a warning. Success is reported later through the WiFi switch's
 * sent signal, which brings up the power-cycle instructions. The buttons are recomputed from the
 * controller's state at every step, so the card stores no mode of its own.
 */
#include "receiver/wifiupdatecard.h"

#include "cadrelui/components/dialogcards.h"
#include "core/elrswifiswitch.h"
#include "cadrelui/messagebox.h"
#include "core/rigvanecontroller.h"
#include "core/transmitterlink.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace rigvane {

WifiUpdateCard::WifiUpdateCard(RigvaneController *controller, QWidget *parent)
    : QFrame(parent)
    , m_controller(controller)
{
    auto *layout = styleAsDialogCard(this, 8);
    layout->addWidget(makeHeadingLabel(tr("WiFi update mode"), this));
    auto *text = new QLabel(
        tr("For ExpressLRS firmware updates. Power-cycle the device afterwards to drive again."), this);
    text->setProperty("role", QStringLiteral("muted"));
    text->setWordWrap(true);
    layout->addWidget(text);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    for (bool receiver : {false, true}) {
        auto *button = new QPushButton(receiver ? tr("VEQ Receiver") : tr("VEQ Transmitter"), this);
        // The flag is captured by value, as the loop variable is gone by the time the button is
        // clicked.
        connect(button, &QPushButton::clicked, this, [this, receiver] { confirmWifiUpdateMode(receiver); });
        row->addWidget(button);
        m_buttons << button;
    }
    row->addStretch();
    layout->addLayout(row);

    if (m_controller) {
        connect(m_controller, &RigvaneController::runningChanged, this, &WifiUpdateCard::refreshWifiButtons);
        connect(m_controller->transmitterLink(), &TransmitterLink::connectedChanged, this,
                &WifiUpdateCard::refreshWifiButtons);
        connect(m_controller->elrsWifiSwitch(), &ElrsWifiSwitch::sent, this, &WifiUpdateCard::onWifiModeSent);
    }
    refreshWifiButtons();
}

// Both buttons share one condition: a connected transmitter, the controller not running and no
// switch already in progress. Without a controller both are disabled.
void WifiUpdateCard::refreshWifiButtons()
{
    const bool enabled = m_controller && m_controller->transmitterLink()->isConnected()
        && !m_controller->isRunning() && !m_controller->isSwitchingToWifi();
    // as_const keeps the loop from detaching, and so copying, the shared list.
    for (QPushButton *button : std::as_const(m_buttons))
        button->setEnabled(enabled);
}

void WifiUpdateCard::confirmWifiUpdateMode(bool receiver)
{
    if (!m_controller)
        return;
    cadrel::MessageBox question(QMessageBox::Question, tr("WiFi update mode"),
                         receiver ? tr("Put the VEQ Receiver in WiFi update mode? The car must be on and "
                                       "linked; the link drops until you power-cycle the car.")
                                  : tr("Put the transmitter's radio in WiFi update mode? The car can't be "
                                       "driven until you power-cycle the transmitter."),
                         QMessageBox::Yes | QMessageBox::No, this);
    question.setDefaultButton(static_cast<QPushButton *>(nullptr));
    // Escape or closing the box means No, so the device is switched only on an explicit Yes.
    question.setEscapeButton(QMessageBox::No);
    // The controller may be destroyed while the question is open, so it is checked again before
    // use.
    if (question.exec() != QMessageBox::Yes || !m_controller)
        return;
    QString error;
    // Only a refusal is reported here; the success message waits for onWifiModeSent.
    if (!m_controller->enableElrsWifi(receiver, &error)) {
        cadrel::MessageBox warning(QMessageBox::Warning, tr("WiFi update mode"), error, QMessageBox::Ok, this);
        warning.exec();
    }
    // Run after success and failure alike, because a switch in progress also disables the buttons.
    refreshWifiButtons();
}

void WifiUpdateCard::onWifiModeSent(bool receiver)
{
    // Done before the message box, which blocks until it is dismissed.
    refreshWifiButtons();
    cadrel::MessageBox::information(this, tr("WiFi update mode"),
                             receiver ? tr("The VEQ Receiver is switching to WiFi update mode. Power-cycle "
                                           "the car when you're done.")
                                      : tr("The transmitter's radio is in WiFi update mode. Power-cycle the "
                                           "transmitter when you're done."),
                             QMessageBox::Ok);
}

} // namespace rigvane
