/*
 * Runs one push at a time: a start writes the bytes and arms the timer, and either the confirming
 * line or the timeout ends the wait through the same finish step. The in-progress flag guards
 * every entry, so late lines and timeouts have no effect. The console overload only adds a line
 * subscription that lasts as long as the wait.
 */
#include "core/ledconfigpush.h"

#include "core/receiverconsolelink.h"

#include <QTimer>

namespace rigvane {

LedConfigPush::LedConfigPush(QObject *parent)
    : LedConfigPush(nullptr, parent)
{
}

LedConfigPush::LedConfigPush(QTimer *timeout, QObject *parent)
    : QObject(parent)
    , m_timeout(timeout ? timeout : new QTimer(this))
{
    m_timeout->setSingleShot(true);
    m_timeout->setInterval(ReplyTimeoutMs);
    connect(m_timeout, &QTimer::timeout, this, &LedConfigPush::onTimeout);
}

int LedConfigPush::timeoutMs() const
{
    return m_timeout->interval();
}

bool LedConfigPush::start(bool consoleOpen, const QByteArray &bytes, const Write &write)
{
    if (m_inProgress)
        return false;
    if (!consoleOpen) {
        emit finished(false, tr("Receiver is not connected over USB. Connect it in the Receiver "
                                "tab of the Telemetry window first."));
        return false;
    }
    // Set before the signal goes out, so a slot that calls start again is refused.
    m_inProgress = true;
    emit started();
    // A failed write is not reported by itself: the push then ends with the timeout.
    write(bytes);
    m_timeout->start(ReplyTimeoutMs);
    return true;
}

bool LedConfigPush::start(ReceiverConsoleLink *console, const QByteArray &bytes)
{
    // Checked here as well, before connecting: a second subscription would overwrite the handle
    // that finish needs to disconnect the first.
    if (m_inProgress)
        return false;
    const bool open = console->isConnected();
    // Connected before the write so that no reply is missed. A closed console gets no
    // subscription, since that path emits finished without passing through finish, which would
    // remove it.
    if (open)
        m_lineWatcher = connect(console, &ReceiverConsoleLink::lineReceived, this, &LedConfigPush::onLine);
    return start(open, bytes, [console](const QByteArray &data) { return console->write(data); });
}

void LedConfigPush::onLine(const QString &line)
{
    if (m_inProgress && line.trimmed() == QLatin1String("LED_COMMIT_OK"))
        finish(true, tr("LED configuration saved to receiver."));
}

void LedConfigPush::onTimeout()
{
    if (m_inProgress) {
        finish(false, tr("Timed out waiting for the receiver to confirm. The strip may still have "
                         "been configured — check it, or try again."));
    }
}

void LedConfigPush::finish(bool success, const QString &message)
{
    // Everything is reset before the signal, so a slot on finished can start the next push at
    // once.
    m_inProgress = false;
    m_timeout->stop();
    disconnect(m_lineWatcher);
    emit finished(success, message);
}

} // namespace rigvane
