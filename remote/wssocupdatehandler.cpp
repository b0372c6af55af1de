/*
 * Serves the phone app's four update requests by running the updater script with one command word
 * each. A request takes a deferred reply, starts the run and returns an empty object; the run's
 * callback later builds the real answer from the script's JSON. A successful start also starts the
 * poll timer, whose ticks run "status" and push what it says until an end state or the poll limit
 * stops them. The flags for starting, running and polling are shared by these callbacks, so that
 * neither starts nor status runs overlap.
 */
#include "remote/wssocupdatehandler.h"

#include "core/releaseaddresses.h"
#include "remote/socupdaterrun.h"
#include "remote/wsmessage.h"

#include <QTimer>

namespace rigvane {

namespace {

QString text(const QJsonObject &object, const QString &key)
{
    return WsMessage::readText(object, key);
}

// A missing flag reads as false, so a result without "ok" counts as a failure.
bool flag(const QJsonObject &object, const QString &key)
{
    return WsMessage::readBool(object, key, false);
}

// The result's "message", else its "error", else the fallback.
QString messageOf(const QJsonObject &result, const QString &fallback)
{
    const QString message = text(result, QStringLiteral("message"));
    if (!message.isEmpty())
        return message;
    const QString error = text(result, QStringLiteral("error"));
    return error.isEmpty() ? fallback : error;
}

} // namespace

// No refusal text is passed on, so without a controller each of the events gets the unhandled
// error. The timer is only set up here; it first runs after a successful start.
WsSocUpdateHandler::WsSocUpdateHandler(RigvaneController *controller, QObject *parent)
    : WsRoutedHandler(controller, parent, QStringLiteral("Unhandled event in SOC update handler"))
    , m_pollTimer(new QTimer(this))
    , m_scriptPath(socUpdaterScriptPath())
{
    m_pollTimer->setObjectName(QStringLiteral("socUpdatePollTimer"));
    m_pollTimer->setInterval(PollMs);
    connect(m_pollTimer, &QTimer::timeout, this, &WsSocUpdateHandler::pollStatus);
}

const WsRouteTable<WsSocUpdateHandler> &WsSocUpdateHandler::routes()
{
    static const WsRouteTable<WsSocUpdateHandler> table {
        {QStringLiteral("soc_update_check"), &WsSocUpdateHandler::check},
        {QStringLiteral("soc_update_start"), &WsSocUpdateHandler::start},
        {QStringLiteral("soc_update_cancel"), &WsSocUpdateHandler::cancel},
        {QStringLiteral("soc_update_reboot"), &WsSocUpdateHandler::reboot},
    };
    return table;
}

void WsSocUpdateHandler::runUpdater(const QString &command, int timeoutMs, ResultHandler result)
{
    // The cap can only shorten a time-out: with a cap of 500, 20000 becomes 500, while a cap of
    // 30000 leaves it at 20000.
    if (m_timeoutCap > 0)
        timeoutMs = qMin(timeoutMs, m_timeoutCap);
    auto *run = new SocUpdaterRun(m_scriptPath, command, timeoutMs, std::move(result), this);
    run->start();
}

QJsonObject WsSocUpdateHandler::check(const QString &event, const QJsonObject &)
{
    const ReplySender reply = deferReply();
    // The reply sender and the event name are captured by value, because this function has
    // returned long before the script's result comes.
    runUpdater(QStringLiteral("check"), LongCommandTimeoutMs, [reply, event](const QJsonObject &result) {
        if (!flag(result, QStringLiteral("ok"))) {
            const QString error = text(result, QStringLiteral("error"));
            reply(WsMessage::action(event, false,
                                    error.isEmpty() ? QStringLiteral("Could not check for updates") : error));
            return;
        }
        QJsonObject answer = WsMessage::action(event, true);
        answer.insert(QStringLiteral("currentVersion"), text(result, QStringLiteral("current_version")));
        answer.insert(QStringLiteral("latestVersion"), text(result, QStringLiteral("latest_version")));
        answer.insert(QStringLiteral("updateAvailable"), flag(result, QStringLiteral("update_available")));
        answer.insert(QStringLiteral("notes"), text(result, QStringLiteral("notes")));
        reply(answer);
    });
    return {};
}

QJsonObject WsSocUpdateHandler::start(const QString &event, const QJsonObject &)
{
    // A start still waiting for the script counts as running: two would race each other.
    if (m_running || m_starting)
        return WsMessage::action(event, false, QStringLiteral("An update is already in progress"));
    // Set before the script runs, so a second start request is refused from here on.
    // onStartResult() clears it.
    m_starting = true;
    const ReplySender reply = deferReply();
    runUpdater(QStringLiteral("start"), LongCommandTimeoutMs,
               [this, reply](const QJsonObject &result) { onStartResult(result, reply); });
    return {};
}

// Leaves m_running and the timer alone: the polling goes on until a status reports an end state
// such as "cancelled".
QJsonObject WsSocUpdateHandler::cancel(const QString &event, const QJsonObject &)
{
    return runShortCommand(event, QStringLiteral("cancel"));
}

QJsonObject WsSocUpdateHandler::reboot(const QString &event, const QJsonObject &)
{
    return runShortCommand(event, QStringLiteral("reboot"));
}

QJsonObject WsSocUpdateHandler::runShortCommand(const QString &event, const QString &command)
{
    const ReplySender reply = deferReply();
    runUpdater(command, ShortCommandTimeoutMs, [reply, event](const QJsonObject &result) {
        // The message is always there, empty when the script gave none.
        QJsonObject answer = WsMessage::action(event, flag(result, QStringLiteral("ok")));
        answer.insert(QStringLiteral("message"), messageOf(result, QString()));
        reply(answer);
    });
    return {};
}

void WsSocUpdateHandler::onStartResult(const QJsonObject &result, const ReplySender &reply)
{
    // Cleared for success and failure alike, so a start that failed can be tried again.
    m_starting = false;
    const QString event = QStringLiteral("soc_update_start");
    if (!flag(result, QStringLiteral("ok"))) {
        reply(WsMessage::action(event, false, messageOf(result, QStringLiteral("Could not start the update"))));
        return;
    }
    QJsonObject answer = WsMessage::action(event, true);
    answer.insert(QStringLiteral("latestVersion"), text(result, QStringLiteral("target_version")));
    // The reply goes out before the polling begins, so the requesting client has its answer before
    // the first progress push, which is at least one PollMs away. The count starts from 0 to give
    // each update its full number of polls.
    reply(answer);
    m_running = true;
    m_pollCount = 0;
    m_pollTimer->start(PollMs);
}

void WsSocUpdateHandler::pollStatus()
{
    // One status run at a time: a tick that falls due while one runs is skipped.
    if (m_polling)
        return;
    // Counts the status runs, not the ticks. With a script that takes 2.5 s to answer, skipped
    // ticks add nothing, so the limit is reached later than 300 seconds.
    ++m_pollCount;
    m_polling = true;
    runUpdater(QStringLiteral("status"), ShortCommandTimeoutMs, [this](const QJsonObject &status) {
        // Cleared before the status is handled, so the next tick can run again whatever onStatus()
        // decides.
        m_polling = false;
        onStatus(status);
    });
}

void WsSocUpdateHandler::onStatus(const QJsonObject &status)
{
    const QString state = text(status, QStringLiteral("state"));
    QJsonObject push{{QStringLiteral("state"), state.isEmpty() ? QStringLiteral("idle") : state},
                     {QStringLiteral("progress"), WsMessage::readInt(status, QStringLiteral("percent"), 0)},
                     {QStringLiteral("message"), text(status, QStringLiteral("message"))}};
    // The version is left out when the script names none, rather than sent as an empty text.
    if (status.contains(QStringLiteral("target_version")))
        push.insert(QStringLiteral("latestVersion"), text(status, QStringLiteral("target_version")));
    Q_EMIT pushEvent(QStringLiteral("event_soc_update_progress"), push);

    // Compares the script's own word, not the "idle" filled in for the push above. A status
    // without a state, as from a failed run, is pushed as "idle" but keeps the polling going.
    if (state == QLatin1String("success") || state == QLatin1String("failed") || state == QLatin1String("cancelled")
        || state == QLatin1String("idle")) {
        m_running = false;
        m_pollTimer->stop();
        return;
    }
    // Poll 300 still passes; the answer to poll 301 ends the following. That answer has already
    // been pushed above, so clients get it first and then "failed" as the last word.
    if (m_pollCount > MaxPolls) {
        m_running = false;
        m_pollTimer->stop();
        Q_EMIT pushEvent(QStringLiteral("event_soc_update_progress"),
                         QJsonObject{{QStringLiteral("state"), QStringLiteral("failed")},
                                     {QStringLiteral("message"), QStringLiteral("The update timed out")},
                                     {QStringLiteral("progress"), 0}});
    }
}

} // namespace rigvane
