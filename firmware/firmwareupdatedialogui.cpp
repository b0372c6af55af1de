// The dialog's widgets: the instructions card, the receiver's port card, the status lines and
// the buttons.
#include "firmware/firmwareupdatedialog.h"

#include "cadrelui/components/factories.h"
#include "cadrelui/theme/theme.h"
#include "cadrelui/theme/tokens.h"
#include "core/receiverconsolelink.h"
#include "core/rigvanecontroller.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace rigvane {

namespace {

// Each of the three is a complete style sheet, because setHint replaces the label's whole sheet. A
// property left out of one would be lost when the hint changes to it.
const char *const GreyHint = "color: #5B6675; font-size: 9pt; background: transparent; border: none;";
// For a connect attempt without a port, or one that failed.
const char *const RedHint = "color: #E5262B; font-size: 9pt; background: transparent; border: none;";
// For an open receiver port.
const char *const GreenHint = "color: #12A66A; font-size: 9pt; background: transparent; border: none;";

// One numbered instruction. The entries in bold must occur in text letter for letter, case
// included; one that does not is skipped without notice.
struct Step
{
    const char *text;
    QStringList bold;
};

// The table's ink: #0F1720 in the light theme. Colours inside rich text escape the dark theme's
// style sheet rewrite, so the dark theme's ink is named here.
QString inkName()
{
    return cadrel::isDark() ? cadrel::colorName(cadrel::Tokens::ink) : QStringLiteral("#0F1720");
}

// Escapes first and adds the tags afterwards, since the other order would show the tags as text.
// The words are escaped too, so that they still match the escaped text. Every occurrence of a word
// turns bold. Later words also search the tags added for earlier ones, so a word such as "color"
// or "style" would break the markup.
QString boldWords(QString text, const QStringList &bold)
{
    text = text.toHtmlEscaped();
    for (const QString &word : bold) {
        const QString escaped = word.toHtmlEscaped();
        text.replace(escaped, QStringLiteral("<b style=\"color:%1\">%2</b>").arg(inkName(), escaped));
    }
    return text;
}

} // namespace

// Widgets get the dialog or a card as parent, so Qt deletes them with it. The port card and its
// controls exist for the Receiver target alone, which is why the slots below test their pointers
// first.
void FirmwareUpdateDialog::buildUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(14);
    layout->setContentsMargins(24, 20, 24, 20);

    m_instructionsCard = new QFrame(this);
    m_instructionsCard->setObjectName(QStringLiteral("instructionsCard"));
    auto *cardLayout = new QVBoxLayout(m_instructionsCard);
    cardLayout->setSpacing(8);
    cardLayout->setContentsMargins(16, 14, 16, 14);
    QLabel *header = cadrel::makeLabel(tr("BEFORE YOU START"), "caption", m_instructionsCard);
    header->setObjectName(QStringLiteral("instructionsHeader"));
    cardLayout->addWidget(header);
    // Our own fixed text: the one rich-text label of the dialog.
    auto *instructions = new QLabel(instructionsHtml(), m_instructionsCard);
    instructions->setObjectName(QStringLiteral("instructionsLabel"));
    instructions->setTextFormat(Qt::RichText);
    instructions->setWordWrap(true);
    cardLayout->addWidget(instructions);
    layout->addWidget(m_instructionsCard);

    if (m_target == Receiver) {
        m_receiverCard = new QFrame(this);
        m_receiverCard->setObjectName(QStringLiteral("receiverConnectCard"));
        // The selector names this one frame. QLabel is a QFrame too, so a plain QFrame rule would
        // also draw the border around the labels inside the card.
        m_receiverCard->setStyleSheet(QStringLiteral(
            "QFrame#receiverConnectCard { background: #FFFFFF; border: 1px solid #E6EAF0; "
            "border-radius: 8px; }"));
        auto *receiverLayout = new QVBoxLayout(m_receiverCard);
        receiverLayout->setContentsMargins(16, 12, 16, 12);
        receiverLayout->setSpacing(8);
        auto *receiverHeader = new QLabel(tr("CONNECT VEQ RECEIVER"), m_receiverCard);
        receiverHeader->setStyleSheet(QStringLiteral(
            "color: #0F1720; font-size: 9pt; font-weight: bold; letter-spacing: 1px; "
            "background: transparent; border: none;"));
        receiverLayout->addWidget(receiverHeader);
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        m_portPicker = new QComboBox(m_receiverCard);
        m_portPicker->setObjectName(QStringLiteral("receiverPortPicker"));
        m_portPicker->setStyleSheet(QStringLiteral(
            "QComboBox { background: #F3F5F8; color: #0F1720; border: 1px solid #E6EAF0; "
            "border-radius: 4px; padding: 6px 10px; }QComboBox:hover { border-color: #E6EAF0; }"));
        // The stretch of 1 gives the picker the width that the two buttons leave.
        row->addWidget(m_portPicker, 1);
        m_refreshButton = new QPushButton(tr("Refresh"), m_receiverCard);
        m_refreshButton->setObjectName(QStringLiteral("receiverRefreshBtn"));
        m_refreshButton->setStyleSheet(QStringLiteral(
            "QPushButton { background: #F7F9FB; color: #0F1720; border: 1px solid #E6EAF0; "
            "border-radius: 4px; padding: 6px 12px; }QPushButton:hover { background: #F7F9FB; }"));
        connect(m_refreshButton, &QPushButton::clicked, this,
                &FirmwareUpdateDialog::onReceiverRefreshPorts);
        row->addWidget(m_refreshButton);
        m_connectButton = new QPushButton(tr("Connect"), m_receiverCard);
        m_connectButton->setObjectName(QStringLiteral("receiverConnectBtn"));
        // The two style flags start as opposites, matching the Connect text; updateReceiverCard
        // swaps them when the port opens or closes.
        m_connectButton->setProperty("danger", false);
        m_connectButton->setProperty("primary", true);
        connect(m_connectButton, &QPushButton::clicked, this,
                &FirmwareUpdateDialog::onReceiverConnectClicked);
        row->addWidget(m_connectButton);
        receiverLayout->addLayout(row);
        m_hintLabel = new QLabel(m_receiverCard);
        m_hintLabel->setObjectName(QStringLiteral("receiverHint"));
        // The hint includes port names, which plain text shows as they are.
        m_hintLabel->setTextFormat(Qt::PlainText);
        m_hintLabel->setWordWrap(true);
        m_hintLabel->setStyleSheet(QLatin1String(GreyHint));
        receiverLayout->addWidget(m_hintLabel);
        layout->addWidget(m_receiverCard);
        // Must come after the picker, the button and the hint label are made: it fills the picker
        // and ends in updateReceiverCard, which writes to all three.
        onReceiverRefreshPorts();
        updateReceiverCard();
    }

    // What the device and the release files say lands in these two: plain text only.
    m_statusLabel = new QLabel(tr("Make sure the %1 is connected, then press Check for Updates.")
                                   .arg(deviceName(m_target)),
                               this);
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    m_statusLabel->setTextFormat(Qt::PlainText);
    m_statusLabel->setAlignment(Qt::AlignCenter);
    m_statusLabel->setWordWrap(true);
    layout->addWidget(m_statusLabel);

    m_detailLabel = new QLabel(this);
    m_detailLabel->setObjectName(QStringLiteral("detailLabel"));
    m_detailLabel->setTextFormat(Qt::PlainText);
    m_detailLabel->setAlignment(Qt::AlignCenter);
    m_detailLabel->setWordWrap(true);
    layout->addWidget(m_detailLabel);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    // The update steps pass percentages, so the range must stay 0 to 100.
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->hide();
    layout->addWidget(m_progress);

    // Takes up spare height, which keeps the buttons at the bottom edge when the cards above are
    // hidden.
    layout->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch();
    m_closeButton = cadrel::makeButton(tr("Close"), false, this);
    m_closeButton->setObjectName(QStringLiteral("closeBtn"));
    // Close takes the same way out as the Escape key, which QDialog also sends to reject.
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_closeButton);
    m_startButton = cadrel::makeButton(tr("Check for Updates"), true, this);
    m_startButton->setObjectName(QStringLiteral("startBtn"));
    m_startButton->setCursor(Qt::PointingHandCursor);
    connect(m_startButton, &QPushButton::clicked, this, &FirmwareUpdateDialog::onStart);
    buttons->addWidget(m_startButton);
    layout->addLayout(buttons);
}

// Builds a table with one row per step, numbered in list order, so moving a step renumbers the
// rest. The last branch serves both system-on-chip targets, which share their instructions.
QString FirmwareUpdateDialog::instructionsHtml() const
{
    // Fixed product wording, not translated.
    QList<Step> steps;
    QString note;
    if (m_target == Receiver) {
        steps = {
            {"Connect the VEQ Receiver to your computer using a USB-C cable.", {"VEQ Receiver"}},
            {"In the Connect VEQ Receiver section below, pick the port labeled Arduino Nano "
             "RP2040 Connect.",
             {"Connect VEQ Receiver", "Arduino Nano RP2040 Connect"}},
            {"Press Connect.", {"Connect"}},
            {"Press Check for Updates below to start the flash.", {"Check for Updates"}},
        };
        note = QStringLiteral("This version needs the new HUD for your goggles/VRX.");
    } else if (m_target == Transmitter) {
        steps = {
            {"Remove the lid of the VEQ Transmitter and locate the small MCU board with a USB-C "
             "port.",
             {"MCU board"}},
            {"Connect a USB-C cable to the MCU board.", {"MCU board"}},
            {"On the RC Car page, under Devices, pick the RP2040 port for the VEQ Transmitter and "
             "press Connect.",
             {"Devices", "RP2040", "Connect"}},
            {"Press Check for Updates below.", {"Check for Updates"}},
        };
    } else {
        steps = {
            {"Connect the VEQ Transmitter to your computer using a USB-C cable.",
             {"VEQ Transmitter"}},
            {"On the RC Car page, under Devices, pick the port of the VEQ Transmitter and press "
             "Connect.",
             {"Devices", "VEQ Transmitter", "Connect"}},
            {"Make sure the transmitter has a WiFi connection with internet access.",
             {"WiFi connection"}},
            {"Press Check for Updates below.", {"Check for Updates"}},
        };
    }
    QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"4\" style=\"color:%1\">").arg(inkName());
    for (int i = 0; i < steps.size(); ++i) {
        // Padding on the first number cell is enough, because the cells of a column share one
        // width.
        const QString padding = i == 0 ? QStringLiteral(" style=\"padding-right:8px\"") : QString();
        // Each arg call fills the lowest marker left, so the order must be padding, number, text.
        // The step text goes in last, so a percent sign followed by a digit in it would not be
        // taken for a marker.
        html += QStringLiteral("<tr><td valign=\"top\"%1><b>%2.</b></td><td>%3</td></tr>")
                    .arg(padding)
                    .arg(i + 1)
                    .arg(boldWords(QString::fromLatin1(steps.at(i).text), steps.at(i).bold));
    }
    // The first cell is left empty so that the note lines up with the step texts, not with the
    // numbers.
    if (!note.isEmpty())
        html += QStringLiteral("<tr><td></td><td><b style=\"color:#B06F00\">%1</b></td></tr>")
                    .arg(note.toHtmlEscaped());
    html += QStringLiteral("</table>");
    return html;
}

// Rebuilds the list and keeps the user's choice if that port is still there. Does nothing for
// targets without a port card.
void FirmwareUpdateDialog::onReceiverRefreshPorts()
{
    if (!m_portPicker)
        return;
    // Must be read before clear, which drops it. The port name is kept rather than the row, as
    // rows shift when devices come and go.
    const QString selected = m_portPicker->currentData().toString();
    m_portPicker->clear();
    const QList<SerialPortInfo> ports = m_controller->availableSerialPorts();
    for (const SerialPortInfo &port : ports) {
        m_portPicker->addItem(port.label(), port.portName);
    }
    if (ports.isEmpty()) {
        // The placeholder carries an empty port name. onReceiverConnectClicked and
        // updateReceiverCard both recognise "no port" by that.
        m_portPicker->addItem(tr("No serial ports detected"), QString());
        m_portPicker->setEnabled(false);
    } else {
        m_portPicker->setEnabled(true);
        // With COM4 chosen and the new list COM3, COM4, the index is 1 and COM4 stays chosen. If
        // COM4 is gone, findData gives -1 and the picker stays on its first entry.
        const int index = m_portPicker->findData(selected);
        if (!selected.isEmpty() && index >= 0)
            m_portPicker->setCurrentIndex(index);
    }
    // Must come last: it reads the new entries, and it locks the picker again if the port is open,
    // which the lines above do not consider.
    updateReceiverCard();
}

// One button both connects and disconnects; the link's own state decides which, not the button's
// text.
void FirmwareUpdateDialog::onReceiverConnectClicked()
{
    if (m_controller->receiverConsoleLink()->isConnected()) {
        m_controller->receiverConsoleLink()->close();
        // The flag records that the receiver port was opened from this dialog, so it is cleared on
        // closing and set only after a successful open.
        m_openedReceiverPort = false;
        updateReceiverCard();
        return;
    }
    const QString port = m_portPicker ? m_portPicker->currentData().toString() : QString();
    if (port.isEmpty()) {
        setHint(tr("Select a serial port first."), RedHint);
        return;
    }
    if (m_controller->receiverConsoleLink()->open(port, 115200)) {
        m_openedReceiverPort = true;
        updateReceiverCard();
    } else {
        // The card is not refreshed here, because updateReceiverCard would replace this message
        // with the usual grey hint.
        setHint(tr("Could not connect to %1.").arg(port), RedHint);
    }
}

// Brings button, picker and hint in line with the link's state. Call it after whatever opens or
// closes the port or changes the list.
void FirmwareUpdateDialog::updateReceiverCard()
{
    if (!m_receiverCard || !m_connectButton)
        return;
    if (m_controller->receiverConsoleLink()->isConnected()) {
        m_connectButton->setText(tr("Disconnect"));
        // The old flag is cleared before the new one is set, so the button does not carry both
        // styles at once.
        cadrel::setStyleProperty(m_connectButton, "primary", false);
        cadrel::setStyleProperty(m_connectButton, "danger", true);
        // Locked while connected, so the picker cannot name another port than the open one.
        m_portPicker->setEnabled(false);
        setHint(tr("Connected on %1").arg(m_controller->receiverConsoleLink()->portName()), GreenHint);
        return;
    }
    m_connectButton->setText(tr("Connect"));
    cadrel::setStyleProperty(m_connectButton, "danger", false);
    cadrel::setStyleProperty(m_connectButton, "primary", true);
    // Looking at the first entry is enough: the placeholder is added only to an empty list, so it
    // can stand nowhere else.
    const bool hasPort = m_portPicker->count() > 0 && !m_portPicker->itemData(0).toString().isEmpty();
    m_portPicker->setEnabled(hasPort);
    setHint(hasPort ? tr("Plug the receiver into USB, pick its port, and press Connect.")
                    : tr("Plug the receiver into USB, then press Refresh."),
            GreyHint);
}

// Sets text and colour together, so a red error style cannot linger on a later message. The label
// must exist already.
void FirmwareUpdateDialog::setHint(const QString &text, const char *style)
{
    m_hintLabel->setText(text);
    m_hintLabel->setStyleSheet(QLatin1String(style));
}

} // namespace rigvane
