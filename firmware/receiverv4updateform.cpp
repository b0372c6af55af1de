/*
 * Builds the whole widget tree of a dialog supplied by the caller and leaves pointers to the
 * widgets that change or react in public members. Those pointers are null until setupUi has run,
 * so it must come before any connection or update. The widgets belong to the dialog through Qt's
 * parent links and are destroyed with it; the form itself deletes nothing, and its pointers must
 * not be used after the dialog is gone. No signals are connected here, so the buttons do nothing
 * until the caller wires them.
 */
#include "firmware/receiverv4updateform.h"

#include "cadrelui/components/dialogcards.h"
#include "cadrelui/components/factories.h"

#include <QComboBox>
#include <QDialog>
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
    // Keeps text with angle brackets or ampersands readable as it is, where QLabel might otherwise
    // treat it as HTML.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: #0F1720; font-weight: 600;"));
    return label;
}

// Both the object name and the cursor are set here so that the form's buttons behave alike. The
// name is a fixed identifier, and renaming one breaks code or style sheets that look the button up
// by it.
QPushButton *makeDialogButton(const QString &text, const QString &name, QWidget *parent)
{
    QPushButton *button = cadrel::makeButton(text, false, parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// The dialog must not have a layout yet, because Qt keeps the first and refuses another. The class
// is no QObject: tr() comes from Q_DECLARE_TR_FUNCTIONS, so translations of these texts are looked
// up under the context ReceiverV4UpdateForm.
void ReceiverV4UpdateForm::setupUi(QDialog *dialog, int logLines)
{
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(20, 12, 20, 20);
    layout->setSpacing(12);

    // Cards are children of the dialog and their contents are children of the card, so hiding or
    // deleting a card takes its contents along.
    QFrame *cable = makeDialogCard(dialog);
    auto *cableLayout = new QVBoxLayout(cable);
    cableLayout->setContentsMargins(16, 14, 16, 14);
    cableLayout->setSpacing(8);
    cableLayout->addWidget(makeValueLabel(tr("Connect the cable"), cable));
    cableLayout->addWidget(makeHintLabel(
        tr("Use the USB-UART cable (CP2102) on the receiver's J14: cable TXD → J14 RX, RXD → J14 TX, "
           "GND → GND. Leave 3V3/5V unconnected and power the receiver from its normal supply. The "
           "camera can stay connected."),
        cable));
    auto *portRow = new QHBoxLayout;
    portRow->setSpacing(8);
    portCombo = new QComboBox(cable);
    portCombo->setObjectName(QStringLiteral("portCombo"));
    portCombo->setMinimumWidth(260);
    // The combo box grows with the dialog and never shrinks below its 260 pixel minimum; the
    // button beside it has no stretch.
    portRow->addWidget(portCombo, 1);
    refreshButton = makeDialogButton(tr("Refresh"), QStringLiteral("refreshBtn"), cable);
    portRow->addWidget(refreshButton);
    cableLayout->addLayout(portRow);
    layout->addWidget(cable);

    QFrame *versions = makeDialogCard(dialog);
    auto *versionsLayout = new QVBoxLayout(versions);
    versionsLayout->setContentsMargins(16, 14, 16, 14);
    versionsLayout->setSpacing(6);
    auto *boardRow = new QHBoxLayout;
    boardRow->addWidget(makeHintLabel(tr("On the receiver"), versions));
    // Spare width collects here, between the hint and the value, so a longer version text grows
    // towards the left.
    boardRow->addStretch(1);
    receiverValue = makeValueLabel(tr("not checked"), versions);
    receiverValue->setObjectName(QStringLiteral("receiverValue"));
    boardRow->addWidget(receiverValue);
    boardRow->addSpacing(8);
    checkButton = makeDialogButton(tr("Check version"), QStringLiteral("checkVersionBtn"), versions);
    boardRow->addWidget(checkButton);
    versionsLayout->addLayout(boardRow);
    auto *releaseRow = new QHBoxLayout;
    releaseRow->addWidget(makeHintLabel(tr("Latest release"), versions));
    releaseRow->addStretch(1);
    // Starting text only; it stays until the owner of the form writes a release into the label.
    releaseValue = makeValueLabel(tr("checking…"), versions);
    releaseValue->setObjectName(QStringLiteral("releaseValue"));
    releaseRow->addWidget(releaseValue);
    versionsLayout->addLayout(releaseRow);
    hudHint = makeHintLabel(tr("This version needs the new HUD for your goggles/VRX."), versions);
    hudHint->setObjectName(QStringLiteral("hudHint"));
    hudHint->setStyleSheet(QStringLiteral("color: #B06F00; font-size: 9pt; font-weight: 600;"));
    versionsLayout->addWidget(hudHint);
    layout->addWidget(versions);

    powerCycleBox = new QFrame(dialog);
    powerCycleBox->setObjectName(QStringLiteral("powerCycle"));
    // The rule is tied to the object name set just above, so the two must change together. Without
    // the name in the selector, the labels inside, which are QFrames too, would get the border as
    // well.
    powerCycleBox->setStyleSheet(QStringLiteral(
        "QFrame#powerCycle { background: #FDF1DC; border: 1px solid #B06F00; border-radius: 10px; }"));
    auto *boxLayout = new QVBoxLayout(powerCycleBox);
    boxLayout->setContentsMargins(16, 12, 16, 12);
    boxLayout->setSpacing(4);
    auto *boxTitle = new QLabel(tr("Power-cycle the board now"), powerCycleBox);
    boxTitle->setStyleSheet(QStringLiteral(
        "color: #B06F00; font-size: 13pt; font-weight: 700; background: transparent; border: none;"));
    boxLayout->addWidget(boxTitle);
    auto *boxText = new QLabel(
        tr("Switch the receiver's power off and on again. If that doesn't work, also unplug the "
           "USB-UART cable while the receiver is off. Waiting up to 60 s…"),
        powerCycleBox);
    boxText->setWordWrap(true);
    boxText->setStyleSheet(QStringLiteral("color: #0F1720; background: transparent; border: none;"));
    boxLayout->addWidget(boxText);
    // Hidden explicitly, the box does not appear along with the dialog and leaves no gap in the
    // layout; the caller shows it when it is needed.
    powerCycleBox->hide();
    layout->addWidget(powerCycleBox);

    statusLabel = new QLabel(dialog);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    statusLabel->setTextFormat(Qt::PlainText);
    // Lets a long message wrap onto more lines where it would otherwise force the dialog wider.
    statusLabel->setWordWrap(true);
    layout->addWidget(statusLabel);

    progress = new QProgressBar(dialog);
    progress->setObjectName(QStringLiteral("progress"));
    progress->setRange(0, 100);
    progress->setValue(0);
    // The bar is only 8 pixels high, too low for a percentage text.
    progress->setTextVisible(false);
    progress->setFixedHeight(8);
    layout->addWidget(progress);

    log = new QPlainTextEdit(dialog);
    log->setObjectName(QStringLiteral("log"));
    log->setReadOnly(true);
    // Once logLines blocks are reached, each further one pushes out the oldest. Zero or a negative
    // value would mean no limit to Qt.
    log->setMaximumBlockCount(logLines);
    log->setMinimumHeight(150);
    log->setStyleSheet(QStringLiteral(
        "QPlainTextEdit { background: #F7F9FB; color: #0F1720; border: 1px solid #E6EAF0; "
        "border-radius: 6px; font-family: 'Geist Mono'; font-size: 8.5pt; }"));
    // Stretch 1 here and 0 elsewhere in this layout: the log absorbs added height.
    layout->addWidget(log, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    fileButton = makeDialogButton(tr("Use a file…"), QStringLiteral("useFileBtn"), dialog);
    fileButton->setToolTip(tr("Install a .bin with its .json next to it instead of the GitHub release"));
    buttons->addWidget(fileButton);
    // Separates the file button at the left from Close and Update at the right.
    buttons->addStretch(1);
    closeButton = makeDialogButton(tr("Close"), QStringLiteral("closeBtn"), dialog);
    buttons->addWidget(closeButton);
    updateButton = makeDialogButton(tr("Update"), QStringLiteral("updateBtn"), dialog);
    updateButton->setProperty("primary", true);
    buttons->addWidget(updateButton);
    layout->addLayout(buttons);
}

} // namespace rigvane
