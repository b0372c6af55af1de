// The controller's side of the receiver's LED strip: the configuration push over the receiver
// console with its confirmation, and the step-by-step progress a pending configuration reports.

#include "core/rigvanecontroller.h"

#include "core/ledconfigcommands.h"
#include "core/ledconfigpush.h"
#include "core/receiverconsolelink.h"
#include "core/rigvaneserialport.h"

#include <QTimer>

namespace rigvane {

// Pushes the LED settings to the receiver and, apart from that, steps a pending configuration
// forward on a timer. pushLedConfig connects the receiver's lines to m_ledPush and starts it; its
// finished signal leads to finishLedConfigPush, which cuts that connection and reports the result.
// setUpLedPush has to run first, as it creates m_ledPush and connects the timer.
void RigvaneController::setUpLedPush()
{
    m_ledConfigTimer->setInterval(LedConfigProgress::TickIntervalMs);
    connect(m_ledConfigTimer, &QTimer::timeout, this, &RigvaneController::onLedConfigTimer);
    m_ledPush = new LedConfigPush(m_ledConfigTimeoutTimer, this);
    connect(m_ledPush, &LedConfigPush::started, this, &RigvaneController::ledConfigPushStarted);
    connect(m_ledPush, &LedConfigPush::finished, this, &RigvaneController::finishLedConfigPush);
}

QStringList RigvaneController::ledConfigCommands() const
{
    return LedConfigCommands::build(m_ledSettings);
}

bool RigvaneController::pushLedConfig()
{
    // Turned away before the connect below; a second one would overwrite m_ledReplyWatcher, and
    // the first connection could no longer be cut.
    if (m_ledPush->isInProgress())
        return false;
    const bool open = isReceiverConnected();
    // The watcher listens only while a push waits for its confirmation.
    if (open) {
        m_ledReplyWatcher = connect(m_receiverLink, &ReceiverConsoleLink::lineReceived, m_ledPush,
                                    &LedConfigPush::onLine);
    }
    return m_ledPush->start(open, LedConfigCommands::toBytes(ledConfigCommands()),
                            [this](const QByteArray &bytes) { return receiverWrite(bytes); });
}

bool RigvaneController::isLedPushInProgress() const
{
    return m_ledPush->isInProgress();
}

void RigvaneController::finishLedConfigPush(bool success, const QString &message)
{
    // Cut before the signal goes out, so a listener that starts the next push from it keeps its
    // new watcher.
    disconnect(m_ledReplyWatcher);
    emit ledConfigPushFinished(success, message);
}

void RigvaneController::startLedConfigProgress()
{
    if (!m_ledProgress.begin(m_ledSettings))
        return;
    m_ledConfigTimer->start(LedConfigProgress::TickIntervalMs);
    emit ledSettingsChanged();
}

void RigvaneController::onLedConfigTimer()
{
    // The signal follows the last step too, so listeners see the end state.
    if (!m_ledProgress.step(m_ledSettings))
        m_ledConfigTimer->stop();
    emit ledSettingsChanged();
}

} // namespace rigvane
