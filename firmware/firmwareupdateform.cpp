/*
 * Builds the widgets of the firmware update dialog and switches them between the stages of an
 * update, without keeping any update state itself. setupUi must run first, since the other methods
 * except instructionsHtml write through the pointers it fills. A run goes from showStarted through
 * status, detail and progress changes to showDone, showError or showCancelled. The start button is
 * shared by all stages and reads as check, cancel or retry. No click is connected here, so the
 * owner has to connect both buttons and know what a press means at each stage.
 */
#include "firmware/firmwareupdateform.h"

#include "cadrelui/components/factories.h"
#include "cadrelui/theme/theme.h"
#include "cadrelui/theme/tokens.h"
#include "firmware/firmwareupdatedialog.h"
#include "firmware/receiverportcard.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace rigvane {

namespace {

// A step's text with the phrases to set in bold. A phrase must match the text exactly, or it stays
// plain.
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

// The text is escaped before the tags go in, so the tags survive, and the phrases are escaped to
// match it. Each pass also sees the tags of earlier passes, so a phrase must not be a piece of the
// tag itself, such as "style".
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

// The dialog becomes the owner of the widgets through Qt's parent links, so the form must not be
// used after the dialog is gone.
void FirmwareUpdateForm::setupUi(QDialog *dialog, int target, RigvaneController *controller)
{
    auto *layout = new QVBoxLayout(dialog);
    layout->setSpacing(14);
    layout->setContentsMargins(24, 20, 24, 20);

    instructionsCard = new QFrame(dialog);
    instructionsCard->setObjectName(QStringLiteral("instructionsCard"));
    auto *cardLayout = new QVBoxLayout(instructionsCard);
    cardLayout->setSpacing(8);
    cardLayout->setContentsMargins(16, 14, 16, 14);
    QLabel *header = cadrel::makeLabel(tr("BEFORE YOU START"), "caption", instructionsCard);
    header->setObjectName(QStringLiteral("instructionsHeader"));
    cardLayout->addWidget(header);
    // Our own fixed text: the one rich-text label of the dialog.
    auto *instructions = new QLabel(instructionsHtml(target), instructionsCard);
    instructions->setObjectName(QStringLiteral("instructionsLabel"));
    instructions->setTextFormat(Qt::RichText);
    instructions->setWordWrap(true);
    cardLayout->addWidget(instructions);
    layout->addWidget(instructionsCard);

    // For the other targets no card is made, and showStarted tests the pointer for that reason.
    if (target == FirmwareUpdateDialog::Receiver) {
        receiverCard = new ReceiverPortCard(controller, dialog);
        layout->addWidget(receiverCard);
    }

    // What the device and the release files say lands in these two: plain text only.
    statusLabel = new QLabel(tr("Make sure the %1 is connected, then press Check for Updates.")
                                   .arg(FirmwareUpdateDialog::deviceName(target)),
                               dialog);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    statusLabel->setTextFormat(Qt::PlainText);
    statusLabel->setAlignment(Qt::AlignCenter);
    statusLabel->setWordWrap(true);
    layout->addWidget(statusLabel);

    detailLabel = new QLabel(dialog);
    detailLabel->setObjectName(QStringLiteral("detailLabel"));
    detailLabel->setTextFormat(Qt::PlainText);
    detailLabel->setAlignment(Qt::AlignCenter);
    detailLabel->setWordWrap(true);
    layout->addWidget(detailLabel);

    progress = new QProgressBar(dialog);
    progress->setObjectName(QStringLiteral("progressBar"));
    progress->setRange(0, 100);
    progress->setValue(0);
    // Stays hidden until the first setProgress shows it.
    progress->hide();
    layout->addWidget(progress);

    // Absorbs the height freed when showStarted hides the cards, so the buttons stay at the
    // bottom.
    layout->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch();
    closeButton = cadrel::makeButton(tr("Close"), false, dialog);
    closeButton->setObjectName(QStringLiteral("closeBtn"));
    buttons->addWidget(closeButton);
    startButton = cadrel::makeButton(tr("Check for Updates"), true, dialog);
    startButton->setObjectName(QStringLiteral("startBtn"));
    startButton->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(startButton);
    layout->addLayout(buttons);
}

// Also clears what an earlier run left behind, since a retry comes through the same widgets. The
// button is disabled against a second press; offerCancel, showError and showCancelled enable it
// again. No method here brings the two cards back.
void FirmwareUpdateForm::showStarted()
{
    startButton->setEnabled(false);
    setDetail(QString());
    progress->hide();
    instructionsCard->hide();
    if (receiverCard)
        receiverCard->hide();
}

void FirmwareUpdateForm::setStatus(const QString &text)
{
    statusLabel->setText(text);
}

void FirmwareUpdateForm::setDetail(const QString &text)
{
    detailLabel->setText(text);
}

// Showing the bar is part of setting it, so callers need no separate step. QProgressBar ignores a
// value outside its range: 120 would leave the bar as it was.
void FirmwareUpdateForm::setProgress(int value)
{
    progress->show();
    progress->setValue(value);
}

// Lets a caller advance from the present value; before any setProgress it is 0.
int FirmwareUpdateForm::progressValue() const
{
    return progress->value();
}

// Nothing is left to start, so the start button goes and the close button becomes the way out.
void FirmwareUpdateForm::showDone(const QString &text)
{
    setStatus(text);
    setProgress(100);
    startButton->hide();
    closeButton->setText(tr("Done"));
}

// The button may be disabled by showStarted or hidden by showDone, so it is both enabled and
// shown. The bar keeps its last value.
void FirmwareUpdateForm::showError(const QString &message)
{
    setStatus(tr("Error: %1").arg(message));
    setDetail(tr("Please close this dialog and try again."));
    startButton->setText(tr("Retry"));
    startButton->setEnabled(true);
    startButton->show();
}

// showStarted left the button disabled, so new text alone would not make it usable.
void FirmwareUpdateForm::offerCancel()
{
    startButton->setText(tr("Cancel"));
    startButton->setEnabled(true);
    startButton->show();
}

// Disabled so that the cancel is asked for once. The button keeps its text until showCancelled or
// showError changes it.
void FirmwareUpdateForm::showCancelling()
{
    setStatus(tr("Cancelling update..."));
    startButton->setEnabled(false);
}

// Back to a fresh check without error wording. The bar is left alone here and is hidden by the
// next showStarted.
void FirmwareUpdateForm::showCancelled()
{
    setStatus(tr("Update cancelled."));
    setDetail(QString());
    startButton->setText(tr("Check for Updates"));
    startButton->setEnabled(true);
}

// Depends on the target alone, so setupUi can call it while the widgets are still being made.
// Targets other than Receiver and Transmitter get the last list.
QString FirmwareUpdateForm::instructionsHtml(int target)
{
    // Fixed product wording, not translated.
    QList<Step> steps;
    QString note;
    if (target == FirmwareUpdateDialog::Receiver) {
        steps = {
            {"Connect the VEQ Receiver to your computer using a USB-C cable.", {"VEQ Receiver"}},
            {"In the Connect VEQ Receiver section below, pick the port labeled Arduino Nano "
             "RP2040 Connect.",
             {"Connect VEQ Receiver", "Arduino Nano RP2040 Connect"}},
            {"Press Connect.", {"Connect"}},
            {"Press Check for Updates below to start the flash.", {"Check for Updates"}},
        };
        note = QStringLiteral("This version needs the new HUD for your goggles/VRX.");
    } else if (target == FirmwareUpdateDialog::Transmitter) {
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
        const QString padding = i == 0 ? QStringLiteral(" style=\"padding-right:8px\"") : QString();
        // The index starts at 0 and the shown number at 1. The step text is filled in last so that
        // its own characters are not searched for markers.
        html += QStringLiteral("<tr><td valign=\"top\"%1><b>%2.</b></td><td>%3</td></tr>")
                    .arg(padding)
                    .arg(i + 1)
                    .arg(boldWords(QString::fromLatin1(steps.at(i).text), steps.at(i).bold));
    }
    // Only the receiver has a note; an empty one adds no row.
    if (!note.isEmpty())
        html += QStringLiteral("<tr><td></td><td><b style=\"color:#B06F00\">%1</b></td></tr>")
                    .arg(note.toHtmlEscaped());
    html += QStringLiteral("</table>");
    return html;
}

} // namespace rigvane
