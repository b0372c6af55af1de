/*
 * Carries one update run from polling to its end. An update path starts the poll timer, sends
 * commands over the link its target selects and, once both versions are stored, calls offerUpdate,
 * which ends the run or returns a yes. finish and fail set the final state and stop the timer
 * before the form changes. A failure can arrive while ask is inside its nested event loop, so the
 * state is read again once the box has closed.
 */
#include "firmware/firmwareupdaterun.h"

#include "cadrelui/messagebox.h"
#include "core/receiverconsolelink.h"
#include "core/rigvanecontroller.h"
#include "core/transmitterlink.h"
#include "firmware/firmwareupdateform.h"

#include <QDialog>
#include <QTimer>

namespace rigvane {

FirmwareUpdateRun::FirmwareUpdateRun(RigvaneController *controller, int target,
                                     FirmwareUpdateForm &form, QDialog *dialog)
    : m_controller(controller), m_target(target), m_form(form), m_dialog(dialog),
      m_pollTimer(new QTimer(dialog))
{
    m_pollTimer->setObjectName(QStringLiteral("firmwarePollTimer"));
    m_pollTimer->setInterval(FirmwareUpdateDialog::PollIntervalMs);
}

void FirmwareUpdateRun::startPolling()
{
    tick = 0;
    m_pollTimer->start();
}

void FirmwareUpdateRun::stopPolling()
{
    m_pollTimer->stop();
}

void FirmwareUpdateRun::sendCommand(const QByteArray &command)
{
    const QByteArray line = command + '\n';
    if (m_target == FirmwareUpdateDialog::Receiver)
        m_controller->receiverConsoleLink()->write(line);
    else
        m_controller->transmitterLink()->write(line);
}

bool FirmwareUpdateRun::linkOpen() const
{
    return m_target == FirmwareUpdateDialog::Receiver
        ? m_controller->receiverConsoleLink()->isConnected()
        : m_controller->transmitterLink()->isConnected();
}

bool FirmwareUpdateRun::offerUpdate()
{
    m_form.setDetail(tr("Current: %1\nLatest:  %2").arg(deviceVersion, latestVersion));
    m_form.setProgress(20);
    // Equality of the two texts is the whole test, so 1.2 against 1.2.0 is offered as an update.
    if (deviceVersion == latestVersion) {
        finish(tr("Already up to date.\nVersion: %1").arg(deviceVersion));
        return false;
    }
    m_form.setStatus(tr("New update available! %1 \u2192 %2").arg(deviceVersion, latestVersion));
    const bool yes = ask(tr("Update Available"),
                         tr("A new version is available.\n\nCurrent: %1\nLatest:  %2\n\nDo you want to update now?")
                             .arg(deviceVersion, latestVersion));
    // fail has already put its message on the form; going on to finish would replace it with Done.
    if (state == FirmwareUpdateDialog::Error)
        return false;
    if (!yes) {
        finish(tr("Update canceled. You can check again anytime."));
        return false;
    }
    return true;
}

bool FirmwareUpdateRun::ask(const QString &title, const QString &text)
{
    // Ticks would still be delivered inside exec. The timer stays stopped afterwards, so a path
    // that polls after a Yes starts it again.
    m_pollTimer->stop();
    // The versions and notes in the text come from outside: shown as plain text.
    cadrel::MessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                           m_dialog);
    box.setDefaultButton(QMessageBox::Yes);
    m_question = &box;
    const bool yes = box.exec() == QMessageBox::Yes;
    m_question = nullptr;
    return yes && state != FirmwareUpdateDialog::Error;
}

void FirmwareUpdateRun::finish(const QString &text)
{
    state = FirmwareUpdateDialog::Done;
    reconnecting = false;
    m_pollTimer->stop();
    m_form.showDone(text);
}

void FirmwareUpdateRun::fail(const QString &message)
{
    // Set before done(), so that ask already sees Error when exec returns and answers false.
    state = FirmwareUpdateDialog::Error;
    reconnecting = false;
    m_pollTimer->stop();
    // An open question about an update that has just failed would only start it again.
    if (m_question)
        m_question->done(QMessageBox::No);
    m_form.showError(message);
}

} // namespace rigvane
