#pragma once

#include "remote/wsroutedhandler.h"

class QTimer;

namespace rigvane {

// Lets the phone app update the software of the machine the program runs on when that machine
// is the transmitter's system-on-chip: each event runs the local updater script with one
// command word and answers with what it printed; after a start, the script's status is polled
// every second and pushed as "event_soc_update_progress". The script runs as a child process
// followed through its signals, so the replies come when it ends (to the requesting client
// only) and the rest of the program keeps running meanwhile.
class WsSocUpdateHandler : public WsRoutedHandler<WsSocUpdateHandler>
{
    Q_OBJECT

public:
    static constexpr int PollMs = 1000;
    static constexpr int MaxPolls = 300;
    static constexpr int LongCommandTimeoutMs = 20000;
    static constexpr int ShortCommandTimeoutMs = 10000;

    WsSocUpdateHandler(RigvaneController *controller, QObject *parent);

    static const WsRouteTable<WsSocUpdateHandler> &routes();

    using ResultHandler = std::function<void(const QJsonObject &result)>;
    // Runs the updater with one command; result gets its answer (or the failure object).
    void runUpdater(const QString &command, int timeoutMs, ResultHandler result);

    bool isRunning() const { return m_running; }
    int pollCount() const { return m_pollCount; }
    QTimer *pollTimer() const { return m_pollTimer; }

    // Tests only: a script of their own, and a cap on every command's time-out (0: none).
    void setScriptPathForTest(const QString &path) { m_scriptPath = path; }
    void setTimeoutCapForTest(int ms) { m_timeoutCap = ms; }

public Q_SLOTS:
    void pollStatus();

private:
    QJsonObject runShortCommand(const QString &event, const QString &command);
    QJsonObject check(const QString &event, const QJsonObject &data);
    QJsonObject start(const QString &event, const QJsonObject &data);
    QJsonObject cancel(const QString &event, const QJsonObject &data);
    QJsonObject reboot(const QString &event, const QJsonObject &data);
    void onStartResult(const QJsonObject &result, const ReplySender &reply);
    void onStatus(const QJsonObject &status);

    QTimer *m_pollTimer;
    QString m_scriptPath;
    int m_timeoutCap = 0;
    int m_pollCount = 0;
    bool m_running = false;
    bool m_starting = false;
    bool m_polling = false;
};

} // namespace rigvane
