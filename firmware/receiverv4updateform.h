#pragma once

#include <QCoreApplication>

class QComboBox;
class QDialog;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace rigvane {

// The receiver V4 dialog's widgets, built into the dialog in one place as a form is: the cable
// card, the versions card, the power-cycle box, the status line, progress, log and buttons.
// The dialog connects them and owns what they show.
class ReceiverV4UpdateForm
{
    Q_DECLARE_TR_FUNCTIONS(ReceiverV4UpdateForm)

public:
    // Builds the widgets as children of dialog, its layout included; logLines bounds the log.
    void setupUi(QDialog *dialog, int logLines);

    QComboBox *portCombo = nullptr;
    QPushButton *refreshButton = nullptr;
    QPushButton *checkButton = nullptr;
    QLabel *receiverValue = nullptr;
    QLabel *releaseValue = nullptr;
    QLabel *hudHint = nullptr;
    QFrame *powerCycleBox = nullptr;
    QLabel *statusLabel = nullptr;
    QProgressBar *progress = nullptr;
    QPlainTextEdit *log = nullptr;
    QPushButton *fileButton = nullptr;
    QPushButton *closeButton = nullptr;
    QPushButton *updateButton = nullptr;
};

} // namespace rigvane
