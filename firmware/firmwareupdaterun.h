#pragma once

#include "firmware/firmwareupdatedialog.h"

#include <QCoreApplication>
#include <QPointer>
#include <QString>

class QByteArray;
class QDialog;
class QTimer;

namespace cadrel {
class MessageBox;
}

namespace rigvane {

class FirmwareUpdateForm;
class RigvaneController;

// What the update paths of one dialog share: where the run stands, the versions on both sides,
// the poll timer and its tick, the serial link to the device, the update question and the run's
// two ends. The paths move the state on; finish and fail end the run whichever path is in it.
class FirmwareUpdateRun
{
    Q_DECLARE_TR_FUNCTIONS(FirmwareUpdateRun)

public:
    // The poll timer is the dialog's child (tests and the dialog's tick reach it there).
    FirmwareUpdateRun(RigvaneController *controller, int target, FirmwareUpdateForm &form,
                      QDialog *dialog);

    int target() const { return m_target; }
    FirmwareUpdateForm &form() const { return m_form; }
    QTimer *pollTimer() const { return m_pollTimer; }

    FirmwareUpdateDialog::State state = FirmwareUpdateDialog::Idle;
    // Poll timer ticks since the current step began polling.
    int tick = 0;
    // The UF2 path is reopening the device's port after its restart.
    bool reconnecting = false;
    QString deviceVersion;
    QString latestVersion;

    // Restarts the tick and the timer.
    void startPolling();
    void stopPolling();
    // One command line to the device on the target's link.
    void sendCommand(const QByteArray &command);
    bool linkOpen() const;

    // The published version has arrived; compares and asks. False when the user said No, the
    // versions are the same (the run has then finished) or a failure closed the question.
    bool offerUpdate();
    // Yes or No from the user; a failure while the box is open closes it (the state then is
    // Error and the answer means nothing).
    bool ask(const QString &title, const QString &text);
    void finish(const QString &text);
    void fail(const QString &message);

private:
    RigvaneController *m_controller;
    int m_target;
    FirmwareUpdateForm &m_form;
    QDialog *m_dialog;
    QTimer *m_pollTimer;
    QPointer<cadrel::MessageBox> m_question;
};

} // namespace rigvane
