/*
 * Keeps one debug console fed by three signal sources from construction on, and joins it to the
 * car page's card when that page exists. Because the console starts without a view, log,
 * transmitter and receiver lines can arrive before there is anything to show them. Attaching the
 * page then connects the clear button, hands over the text view and follows the Configure row. The
 * row's title is not stored: it is worked out from the card's hidden state after each toggle.
 */
#include "app/debugconsolewiring.h"

#include "app/carpage.h"
#include "app/configurecard.h"
#include "app/debugconsole.h"
#include "app/debugconsolecard.h"
#include "cadrelui/messagebox.h"
#include "core/logrouter.h"
#include "core/receiverconsolelink.h"
#include "core/rigvanecontroller.h"
#include "core/transmitterlink.h"

#include <QPushButton>
#include <QTextEdit>

namespace rigvane {

DebugConsoleWiring::DebugConsoleWiring(RigvaneController *controller, QWidget *window,
                                       QObject *parent)
    : QObject(parent)
    , m_window(window)
{
    // The null first argument is the view, which attachView supplies later through setView.
    m_console = new DebugConsole(nullptr, this);
    connect(LogRouter::instance(), &LogRouter::logEmitted, m_console, &DebugConsole::onLogMessage);
    connect(controller->transmitterLink(), &TransmitterLink::dataReceived, m_console,
            &DebugConsole::onTelemetryReceived);
    connect(controller->receiverConsoleLink(), &ReceiverConsoleLink::lineReceived, m_console,
            &DebugConsole::onReceiverDataReceived);
}

void DebugConsoleWiring::attachCarPage(CarPage *carPage)
{
    // A null page or a second call leaves before any connect, so no signal gets connected twice.
    if (!carPage || m_carPage)
        return;
    m_carPage = carPage;
    DebugConsoleCard *card = m_carPage->debugConsoleCard();
    connect(card->clearButton(), &QPushButton::clicked, m_console, &DebugConsole::onClearConsole);
    // The card builds its view when first shown; the console keeps its lines until then.
    const auto attachView = [this, card] { m_console->setView(card->console()); };
    // A card that is already built will not emit built() for this late connection, so its view is
    // attached directly.
    if (card->isBodyBuilt())
        attachView();
    else
        connect(card, &DebugConsoleCard::built, this, attachView, Qt::SingleShotConnection);
    // The page shows and hides its card from the Configure row; the row's text follows here.
    connect(m_carPage->configureCard(), &ConfigureCard::actionRequested, this, [this](int action) {
        // The title is read from the card at this moment, so the page must have shown or hidden
        // the card before this slot runs.
        if (action == ConfigureCard::DebugConsole)
            syncToggleText();
    });
    connect(m_carPage, &CarPage::inputMonitorInfoRequested, this,
            &DebugConsoleWiring::showInputMonitorInfo);
}

bool DebugConsoleWiring::isPanelVisible() const
{
    // isHidden() tests the card's own flag, so a shown card still counts while its page or window
    // is not on screen.
    return m_carPage && !m_carPage->debugConsoleCard()->isHidden();
}

void DebugConsoleWiring::togglePanel()
{
    if (!m_carPage)
        return;
    // Toggle first: syncToggleText() reads the state this call leaves behind.
    m_carPage->toggleDebugConsole();
    syncToggleText();
}

void DebugConsoleWiring::syncToggleText()
{
    if (m_carPage)
        m_carPage->configureCard()->setRowTitle(
            ConfigureCard::DebugConsole, isPanelVisible() ? tr("Hide debug console") : tr("Debug console"));
}

void DebugConsoleWiring::showInputMonitorInfo()
{
    cadrel::MessageBox box(m_window);
    box.setWindowTitle(tr("About Input Monitor"));
    box.setIcon(QMessageBox::Information);
    box.setTextFormat(Qt::RichText);
    box.setText(tr("<b>Input Monitor</b><br><br>View real-time input values from your connected "
                   "devices:<br><br><b>Steering:</b> Shows wheel position from -1000 (left) to "
                   "+1000 (right).<br><br><b>Throttle:</b> Shows throttle pedal position from 0 "
                   "to 1000.<br><br><b>Brake:</b> Shows brake pedal position from 0 to 1000.<br>"
                   "<br><b>Clutch:</b> Shows clutch pedal position from 0 to 1000.<br><br>"
                   "<b>Gear:</b> Shows current gear (N=Neutral, R=Reverse, 1-7=Gear)."));
    box.exec();
}

} // namespace rigvane
