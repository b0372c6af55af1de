/*
 * Lets the user pick a serial port and opens or closes the controller's receiver console link on
 * it. The link is the source of truth: updateCard reads its state and sets the button, picker and
 * hint to match. refreshPorts refills the picker and toggleConnection changes the link, and both
 * end in updateCard except where a red error hint has to stay visible. The port name travels as
 * item data beside the label, and empty data stands for no port.
 */
#include "firmware/receiverportcard.h"

#include "cadrelui/theme/theme.h"
#include "core/receiverconsolelink.h"
#include "core/rigvanecontroller.h"
#include "core/serialportinfo.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace rigvane {

namespace {

const char *const GreyHint = "color: #5B6675; font-size: 9pt; background: transparent; border: none;";
const char *const RedHint = "color: #E5262B; font-size: 9pt; background: transparent; border: none;";
const char *const GreenHint = "color: #12A66A; font-size: 9pt; background: transparent; border: none;";

} // namespace

ReceiverPortCard::ReceiverPortCard(RigvaneController *controller, QWidget *parent)
    : QFrame(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("receiverConnectCard"));
    setStyleSheet(QStringLiteral(
        "QFrame#receiverConnectCard { background: #FFFFFF; border: 1px solid #E6EAF0; "
        "border-radius: 8px; }"));
    auto *receiverLayout = new QVBoxLayout(this);
    receiverLayout->setContentsMargins(16, 12, 16, 12);
    receiverLayout->setSpacing(8);
    auto *receiverHeader = new QLabel(tr("CONNECT VEQ RECEIVER"), this);
    receiverHeader->setStyleSheet(QStringLiteral(
        "color: #0F1720; font-size: 9pt; font-weight: bold; letter-spacing: 1px; "
        "background: transparent; border: none;"));
    receiverLayout->addWidget(receiverHeader);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_portPicker = new QComboBox(this);
    m_portPicker->setObjectName(QStringLiteral("receiverPortPicker"));
    m_portPicker->setStyleSheet(QStringLiteral(
        "QComboBox { background: #F3F5F8; color: #0F1720; border: 1px solid #E6EAF0; "
        "border-radius: 4px; padding: 6px 10px; }QComboBox:hover { border-color: #E6EAF0; }"));
    row->addWidget(m_portPicker, 1);
    m_refreshButton = new QPushButton(tr("Refresh"), this);
    m_refreshButton->setObjectName(QStringLiteral("receiverRefreshBtn"));
    m_refreshButton->setStyleSheet(QStringLiteral(
        "QPushButton { background: #F7F9FB; color: #0F1720; border: 1px solid #E6EAF0; "
        "border-radius: 4px; padding: 6px 12px; }QPushButton:hover { background: #F7F9FB; }"));
    connect(m_refreshButton, &QPushButton::clicked, this,
            &ReceiverPortCard::refreshPorts);
    row->addWidget(m_refreshButton);
    m_connectButton = new QPushButton(tr("Connect"), this);
    m_connectButton->setObjectName(QStringLiteral("receiverConnectBtn"));
    m_connectButton->setProperty("danger", false);
    m_connectButton->setProperty("primary", true);
    connect(m_connectButton, &QPushButton::clicked, this,
            &ReceiverPortCard::toggleConnection);
    row->addWidget(m_connectButton);
    receiverLayout->addLayout(row);
    m_hintLabel = new QLabel(this);
    m_hintLabel->setObjectName(QStringLiteral("receiverHint"));
    m_hintLabel->setTextFormat(Qt::PlainText);
    m_hintLabel->setWordWrap(true);
    m_hintLabel->setStyleSheet(QLatin1String(GreyHint));
    receiverLayout->addWidget(m_hintLabel);
    // Comes last because it fills the picker and, through updateCard, writes to the button and the
    // hint label, which must exist by then.
    refreshPorts();
}

void ReceiverPortCard::refreshPorts()
{
    // Read before clear() drops it, so the user's choice survives a refresh. It is empty on the
    // first call and after the placeholder item.
    const QString selected = m_portPicker->currentData().toString();
    m_portPicker->clear();
    const QList<SerialPortInfo> ports = m_controller->availableSerialPorts();
    for (const SerialPortInfo &port : ports) {
        m_portPicker->addItem(port.label(), port.portName);
    }
    if (ports.isEmpty()) {
        // The empty data marks this item as no port; toggleConnection and updateCard test the
        // data, not the translated text.
        m_portPicker->addItem(tr("No serial ports detected"), QString());
        m_portPicker->setEnabled(false);
    } else {
        m_portPicker->setEnabled(true);
        // A port that has been unplugged gives -1, and the picker then stays on the first port of
        // the new list.
        const int index = m_portPicker->findData(selected);
        if (!selected.isEmpty() && index >= 0)
            m_portPicker->setCurrentIndex(index);
    }
    // Has the last word on the picker: while the link is open it is disabled again, even though
    // ports were found above.
    updateCard();
}

void ReceiverPortCard::toggleConnection()
{
    // The link is asked rather than m_openedPort, so the button also closes a link this card did
    // not open.
    if (m_controller->receiverConsoleLink()->isConnected()) {
        m_controller->receiverConsoleLink()->close();
        m_openedPort = false;
        updateCard();
        return;
    }
    const QString port = m_portPicker->currentData().toString();
    if (port.isEmpty()) {
        setHint(tr("Select a serial port first."), RedHint);
        return;
    }
    if (m_controller->receiverConsoleLink()->open(port, 115200)) {
        // Set only after a successful open, since the owner of the dialog uses it to decide
        // whether to close the link.
        m_openedPort = true;
        updateCard();
    } else {
        // updateCard is not called here, because it would replace this message with the grey
        // instructions.
        setHint(tr("Could not connect to %1.").arg(port), RedHint);
    }
}

void ReceiverPortCard::updateCard()
{
    if (m_controller->receiverConsoleLink()->isConnected()) {
        m_connectButton->setText(tr("Disconnect"));
        // The old look is switched off before the new one goes on, so the button is never both
        // primary and danger.
        cadrel::setStyleProperty(m_connectButton, "primary", false);
        cadrel::setStyleProperty(m_connectButton, "danger", true);
        m_portPicker->setEnabled(false);
        setHint(tr("Connected on %1").arg(m_controller->receiverConsoleLink()->portName()), GreenHint);
        return;
    }
    m_connectButton->setText(tr("Connect"));
    cadrel::setStyleProperty(m_connectButton, "danger", false);
    cadrel::setStyleProperty(m_connectButton, "primary", true);
    // Looking at item 0 is enough: the list holds either real ports or the single placeholder with
    // empty data.
    const bool hasPort = m_portPicker->count() > 0 && !m_portPicker->itemData(0).toString().isEmpty();
    m_portPicker->setEnabled(hasPort);
    setHint(hasPort ? tr("Plug the receiver into USB, pick its port, and press Connect.")
                    : tr("Plug the receiver into USB, then press Refresh."),
            GreyHint);
}

void ReceiverPortCard::setHint(const QString &text, const char *style)
{
    m_hintLabel->setText(text);
    m_hintLabel->setStyleSheet(QLatin1String(style));
}

} // namespace rigvane
