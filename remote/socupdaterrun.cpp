/*
 * Runs a Python script in a child process and turns its outcome into one JSON result. start()
 * launches it under a start limit, onStarted() rearms the same timer with the caller's limit, and
 * onTimeout() or onFinished() settles how it ended. These paths meet in finish(), which lets only
 * the first result through.
 */
#include "remote/socupdaterrun.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QProcess>
#include <QTimer>

namespace rigvane {

SocUpdaterRun::SocUpdaterRun(const QString &script, const QString &command, int timeoutMs, Done done,
                             QObject *parent)
    : QObject(parent)
    , m_script(script)
    , m_command(command)
    , m_timeoutMs(timeoutMs)
    , m_done(std::move(done))
    , m_process(new QProcess(this))
    , m_timer(new QTimer(this))
{
    m_timer->setObjectName(QStringLiteral("socUpdaterTimer"));
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &SocUpdaterRun::onTimeout);
    connect(m_process, &QProcess::started, this, &SocUpdaterRun::onStarted);
    connect(m_process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this, &SocUpdaterRun::onFinished);
    // Only a failed start is handled here, as QProcess emits no finished() for it; a crash or a
    // kill still arrives in onFinished().
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(failure(QStringLiteral("Updater is not available on this device")));
    });
}

SocUpdaterRun::~SocUpdaterRun()
{
    // A handler going away mid-run (the window closes) leaves no script behind.
    if (m_process->state() != QProcess::NotRunning) {
        // Disconnected first, or the finished() emitted during the wait would call into an object
        // being destroyed.
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(KillGraceMs);
    }
}

QJsonObject SocUpdaterRun::failure(const QString &error)
{
    return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), error}};
}

void SocUpdaterRun::start()
{
    // python3 would start and fail on a missing script: that is no updater either.
    if (!QFileInfo(m_script).isFile()) {
        finish(failure(QStringLiteral("Updater is not available on this device")));
        return;
    }
    m_timer->start(StartTimeoutMs);
    m_process->start(QStringLiteral("python3"), {m_script, m_command}, QIODevice::ReadWrite);
}

void SocUpdaterRun::onStarted()
{
    m_started = true;
    // Replaces what is left of the start limit, so the script gets its full time.
    m_timer->start(m_timeoutMs);
}

void SocUpdaterRun::onTimeout()
{
    if (!m_started) {
        m_process->disconnect(this);
        m_process->kill();
        finish(failure(QStringLiteral("Updater is not available on this device")));
        return;
    }
    // The first expiry kills; the second gives up waiting for the process to end.
    if (!m_killed) {
        // Past its time-out: killed, then given a short grace to be reaped.
        m_killed = true;
        m_process->kill();
        m_timer->start(KillGraceMs);
        return;
    }
    m_process->disconnect(this);
    finish(failure(QStringLiteral("Updater timed out")));
}

void SocUpdaterRun::onFinished()
{
    // Output that arrived before the kill is not used.
    if (m_killed) {
        finish(failure(QStringLiteral("Updater timed out")));
        return;
    }
    const QByteArray output = m_process->readAllStandardOutput().trimmed();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(output, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        finish(failure(QStringLiteral("Unexpected updater response")));
        return;
    }
    finish(document.object());
}

void SocUpdaterRun::finish(const QJsonObject &result)
{
    if (m_finished)
        return;
    m_finished = true;
    m_timer->stop();
    // Moved to a local so the callback outlives the run if that is destroyed during the call;
    // deleteLater() itself only takes effect back in the event loop.
    const Done done = std::move(m_done);
    deleteLater();
    if (done)
        done(result);
}

} // namespace rigvane
