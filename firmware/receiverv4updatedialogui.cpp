// The receiver V4 dialog's widgets: the cable card, the versions card, the power-cycle box, the
// status line, progress, log and buttons.
#include "firmware/receiverv4updatedialog.h"

#include "cadrelui/components/dialogcards.h"
#include "cadrelui/components/factories.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace rigvane {

namespace {

// A value beside its hint; the board and the release server fill these, so plain text.
QLabel *makeValueLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Under QLabel's default format detection, a value that looks like markup, such as <b>1.2</b>,
    // would be rendered; plain text shows it literally.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: #0F1720; font-weight: 600;"));
    return label;
}

// The name becomes the Qt object name, which findChild and style sheet selectors match. It is an
// identifier and not shown text, so callers pass it untranslated.
QPushButton *makeDialogButton(const QString &text, const QString &name, QWidget *parent)
{
    QPushButton *button = cadrel::makeButton(text, false, parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// Creates the widgets from top to bottom, gives them their starting texts, and connects the
// buttons last. The widget members can be used only after this has run. Run it once per dialog: Qt
// refuses a second layout on a widget that already has one.
void ReceiverV4UpdateDialog::buildUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 12, 20, 20);
    layout->setSpacing(12);

    QFrame *cable = makeDialogCard(this);
    // Passing the card to the constructor installs the layout on it, so widgets added later are
    // placed inside the card.
    auto *cableLayout = new QVBoxLayout(cable);
    cableLayout->setContentsMargins(16, 14, 16, 14);
    cableLayout->setSpacing(8);
    cableLayout->addWidget(makeValueLabel(tr("Connect the cable"), cable));
    cableLayout->addWidget(makeHintLabel(
        tr("Use the USB-UART cable (CP2102) on the receiver's J14: cable TXD → J14 RX, RXD → J14 TX, "
           "GND → GND. Leave 3V3/5V unconnected and power the receiver from its normal supply. The "
           "camera can stay connected."),
        cable));
    // This row starts without a parent; the addLayout call below hands it to the card's layout,
    // which then owns it.
    auto *portRow = new QHBoxLayout;
    portRow->setSpacing(8);
    m_portCombo = new QComboBox(cable);
    m_portCombo->setObjectName(QStringLiteral("portCombo"));
    m_portCombo->setMinimumWidth(260);
    // With stretch 1 against the button's 0, the port list takes the spare width and Refresh keeps
    // its natural size.
    portRow->addWidget(m_portCombo, 1);
    m_refreshButton = makeDialogButton(tr("Refresh"), QStringLiteral("refreshBtn"), cable);
    portRow->addWidget(m_refreshButton);
    cableLayout->addLayout(portRow);
    layout->addWidget(cable);

    QFrame *versions = makeDialogCard(this);
    auto *versionsLayout = new QVBoxLayout(versions);
    versionsLayout->setContentsMargins(16, 14, 16, 14);
    versionsLayout->setSpacing(6);
    auto *boardRow = new QHBoxLayout;
    boardRow->addWidget(makeHintLabel(tr("On the receiver"), versions));
    // The stretch takes up the free space, which keeps the hint at the left and pushes the value
    // and button to the right edge.
    boardRow->addStretch(1);
    m_receiverValue = makeValueLabel(tr("not checked"), versions);
    m_receiverValue->setObjectName(QStringLiteral("receiverValue"));
    boardRow->addWidget(m_receiverValue);
    boardRow->addSpacing(8);
    m_checkButton = makeDialogButton(tr("Check version"), QStringLiteral("checkVersionBtn"), versions);
    boardRow->addWidget(m_checkButton);
    versionsLayout->addLayout(boardRow);
    auto *releaseRow = new QHBoxLayout;
    releaseRow->addWidget(makeHintLabel(tr("Latest release"), versions));
    releaseRow->addStretch(1);
    m_releaseValue = makeValueLabel(tr("checking…"), versions);
    m_releaseValue->setObjectName(QStringLiteral("releaseValue"));
    releaseRow->addWidget(m_releaseValue);
    versionsLayout->addLayout(releaseRow);
    m_hudHint = makeHintLabel(tr("This version needs the new HUD for your goggles/VRX."), versions);
    m_hudHint->setObjectName(QStringLiteral("hudHint"));
    // Setting a style sheet replaces the label's own earlier one, so colour, size and weight are
    // all given here.
    m_hudHint->setStyleSheet(QStringLiteral("color: #B06F00; font-size: 9pt; font-weight: 600;"));
    // It speaks of a version: hidden until one is known.
    m_hudHint->hide();
    versionsLayout->addWidget(m_hudHint);
    layout->addWidget(versions);

    m_powerCycleBox = new QFrame(this);
    m_powerCycleBox->setObjectName(QStringLiteral("powerCycle"));
    // The selector names this one frame. QLabel derives from QFrame, so a bare QFrame rule would
    // draw the same box around both labels inside.
    m_powerCycleBox->setStyleSheet(QStringLiteral(
        "QFrame#powerCycle { background: #FDF1DC; border: 1px solid #B06F00; border-radius: 10px; }"));
    auto *boxLayout = new QVBoxLayout(m_powerCycleBox);
    boxLayout->setContentsMargins(16, 12, 16, 12);
    boxLayout->setSpacing(4);
    auto *boxTitle = new QLabel(tr("Power-cycle the board now"), m_powerCycleBox);
    boxTitle->setStyleSheet(QStringLiteral(
        "color: #B06F00; font-size: 13pt; font-weight: 700; background: transparent; border: none;"));
    boxLayout->addWidget(boxTitle);
    auto *boxText = new QLabel(
        tr("Switch the receiver's power off and on again. If that doesn't work, also unplug the "
           "USB-UART cable while the receiver is off. Waiting up to 60 s…"),
        m_powerCycleBox);
    boxText->setWordWrap(true);
    boxText->setStyleSheet(QStringLiteral("color: #0F1720; background: transparent; border: none;"));
    boxLayout->addWidget(boxText);
    // An explicit hide() outlasts the showing of the dialog, so the box stays away until it is
    // shown itself. While hidden it takes no room, and the status line moves up.
    m_powerCycleBox->hide();
    layout->addWidget(m_powerCycleBox);

    m_statusLabel = new QLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    // Set explicitly because QLabel otherwise guesses the format and would render a message that
    // looks like HTML.
    m_statusLabel->setTextFormat(Qt::PlainText);
    m_statusLabel->setWordWrap(true);
    layout->addWidget(m_statusLabel);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress"));
    // With this range the bar's value is a percentage.
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(8);
    layout->addWidget(m_progress);

    m_log = new QPlainTextEdit(this);
    m_log->setObjectName(QStringLiteral("log"));
    m_log->setReadOnly(true);
    // Beyond this many blocks the widget drops the oldest from the top, so a long session cannot
    // grow the log without bound. Setting a limit also turns off the undo history.
    m_log->setMaximumBlockCount(LogLines);
    m_log->setMinimumHeight(150);
    m_log->setStyleSheet(QStringLiteral(
        "QPlainTextEdit { background: #F7F9FB; color: #0F1720; border: 1px solid #E6EAF0; "
        "border-radius: 6px; font-family: 'Geist Mono'; font-size: 8.5pt; }"));
    // The log is the one item in the main layout with a stretch factor, so extra height goes to it
    // when the dialog is enlarged.
    layout->addWidget(m_log, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_fileButton = makeDialogButton(tr("Use a file…"), QStringLiteral("useFileBtn"), this);
    m_fileButton->setToolTip(tr("Install a .bin with its .json next to it instead of the GitHub release"));
    buttons->addWidget(m_fileButton);
    buttons->addStretch(1);
    m_closeButton = makeDialogButton(tr("Close"), QStringLiteral("closeBtn"), this);
    buttons->addWidget(m_closeButton);
    m_updateButton = makeDialogButton(tr("Update"), QStringLiteral("updateBtn"), this);
    // A dynamic property that style sheets can select on. It is set before the dialog is shown; a
    // change after the button has been styled would need the style to be applied again.
    m_updateButton->setProperty("primary", true);
    buttons->addWidget(m_updateButton);
    layout->addLayout(buttons);

    // The buttons exist by now, which connect() needs, since it takes the pointers as they are at
    // the call. Close goes to reject(), where QDialog also sends the Esc key, so both ways of
    // leaving take the same path.
    connect(m_refreshButton, &QPushButton::clicked, this, &ReceiverV4UpdateDialog::refreshPorts);
    connect(m_checkButton, &QPushButton::clicked, this, &ReceiverV4UpdateDialog::checkVersion);
    connect(m_fileButton, &QPushButton::clicked, this, &ReceiverV4UpdateDialog::onUseFile);
    connect(m_closeButton, &QPushButton::clicked, this, &ReceiverV4UpdateDialog::reject);
    connect(m_updateButton, &QPushButton::clicked, this, &ReceiverV4UpdateDialog::onUpdateClicked);
}

} // namespace rigvane
