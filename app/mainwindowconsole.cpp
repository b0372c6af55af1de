// The main window's debug console, error boxes and the input monitor's help.
#include "app/mainwindow.h"

#include "app/carpage.h"
#include "app/configurecard.h"
#include "app/debugconsole.h"
#include "app/debugconsolecard.h"
#include "app/livecontrolcard.h"
#include "cadrelui/messagebox.h"
#include "core/logrouter.h"
#include "core/receiverconsolelink.h"
#include "core/rigvanecontroller.h"
#include "core/transmitterlink.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTextEdit>

void MainWindow::wireDebugConsole()
{
    if (!m_carPage)
        return;
    m_debugConsole = new rigvane::DebugConsole(m_carPage->debugConsoleCard()->console(), this);
    connect(rigvane::LogRouter::instance(), &rigvane::LogRouter::logEmitted, m_debugConsole,
            &rigvane::DebugConsole::onLogMessage);
    connect(m_controller->transmitterLink(), &rigvane::TransmitterLink::dataReceived, m_debugConsole,
            &rigvane::DebugConsole::onTelemetryReceived);
    connect(m_controller->receiverConsoleLink(), &rigvane::ReceiverConsoleLink::lineReceived, m_debugConsole,
            &rigvane::DebugConsole::onReceiverDataReceived);
    rigvane::DebugConsoleCard *card = m_carPage->debugConsoleCard();
    connect(m_debugConsole, &rigvane::DebugConsole::categoriesChanged, card,
            [this, card] { card->setCategories(m_debugConsole->categories()); });
    // Cleared lines stay gone when the filter changes afterwards.
    connect(card->clearButton(), &QPushButton::clicked, m_debugConsole,
            &rigvane::DebugConsole::onClearConsole);
    connect(card->categoryFilter(), &QComboBox::currentIndexChanged, m_debugConsole,
            [this, card] { m_debugConsole->setCategoryFilter(card->categoryFilter()->currentData().toString()); });
    // The page shows and hides its card from the Configure row; the row's text follows here.
    connect(m_carPage->configureCard(), &rigvane::ConfigureCard::actionRequested, this,
            [this](int action) {
                if (action == rigvane::ConfigureCard::DebugConsole)
                    syncDebugToggleText();
            });
    connect(m_carPage, &rigvane::CarPage::inputMonitorInfoRequested, this,
            &MainWindow::onInputMonitorInfoClicked);
}

bool MainWindow::isDebugPanelVisible() const
{
    return m_carPage && !m_carPage->debugConsoleCard()->isHidden();
}

void MainWindow::onToggleDebugPanel()
{
    if (m_carPage)
        m_carPage->toggleDebugConsole();
    syncDebugToggleText();
}

void MainWindow::syncDebugToggleText()
{
    auto *button = findChild<QAbstractButton *>(QStringLiteral("toggleDebugBtn"));
    if (button)
        button->setText(isDebugPanelVisible() ? tr("Hide debug console") : tr("Debug console"));
}

void MainWindow::onError(const QString &error)
{
    if (isDeviceDialogOpen())
        return;
    updateDeviceStatus();
    // Not modal: the window (and its Stop button) stays usable while a box is up, and every
    // error gets a box of its own that goes when it is dismissed. While a modal dialog runs,
    // a box of the window would be blocked by it (its OK dead, the box over the dialog): the
    // box then belongs to that dialog.
    QWidget *owner = QApplication::activeModalWidget();
    auto *box = new cadrel::MessageBox(QMessageBox::Warning, tr("Rigvane Error"), error, QMessageBox::Ok,
                                owner ? owner : this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

void MainWindow::onInputMonitorInfoClicked()
{
    cadrel::MessageBox box(this);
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
