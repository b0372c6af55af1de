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
// buttons. The dialog connects the buttons and owns what the lines show.
class FirmwareUpdateForm
{
    Q_DECLARE_TR_FUNCTIONS(FirmwareUpdateForm)

public:
    void setupUi(QDialog *dialog, int target, RigvaneController *controller);
    // The numbered steps for target, our own fixed text.
    static QString instructionsHtml(int target);

    QFrame *instructionsCard = nullptr;
    ReceiverPortCard *receiverCard = nullptr;
    QLabel *statusLabel = nullptr;
    QLabel *detailLabel = nullptr;
    QProgressBar *progress = nullptr;
    QPushButton *closeButton = nullptr;
    QPushButton *startButton = nullptr;
};

} // namespace rigvane
