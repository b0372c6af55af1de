#pragma once

#include <QCoreApplication>
#include <QString>

class QDialog;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

namespace rigvane {

class ReceiverPortCard;
class RigvaneController;

// The firmware update dialog's widgets, built into the dialog in one place as a form is: the
// instructions card, the receiver's port card (for the receiver only), the status lines and the
// buttons, and how a run shows on them. The dialog connects the buttons; the update paths say
// what the lines show.
class FirmwareUpdateForm
{
    Q_DECLARE_TR_FUNCTIONS(FirmwareUpdateForm)

public:
    void setupUi(QDialog *dialog, int target, RigvaneController *controller);
    // The numbered steps for target, our own fixed text.
    static QString instructionsHtml(int target);

    // The instructions (and the port card) make room for the status lines of a run.
    void showStarted();
    // Device and release texts land here, shown as plain text.
    void setStatus(const QString &text);
    void setDetail(const QString &text);
    // Shows the bar at value (0 to 100).
    void setProgress(int value);
    int progressValue() const;
    // The run is over: the bar full, nothing left to start, Close reads Done.
    void showDone(const QString &text);
    // The run failed: the message, and the start button offers a retry.
    void showError(const QString &message);
    // A running update the device can stop: the start button cancels it.
    void offerCancel();
    void showCancelling();
    // A cancelled update: back to checking again.
    void showCancelled();

    QFrame *instructionsCard = nullptr;
    ReceiverPortCard *receiverCard = nullptr;
    QLabel *statusLabel = nullptr;
    QLabel *detailLabel = nullptr;
    QProgressBar *progress = nullptr;
    QPushButton *closeButton = nullptr;
    QPushButton *startButton = nullptr;
};

} // namespace rigvane
