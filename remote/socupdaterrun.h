#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>

class QProcess;
class QTimer;

namespace rigvane {

// One run of the system-on-chip updater script: "python3 <script> <command>", followed without
// blocking the GUI thread (the RC frames must keep flowing while the script works). Calls done
// exactly once with the script's JSON object, or with {"ok": false, "error": ...} when it
// cannot start, runs past its time-out (then it is killed) or prints no JSON object; then the
// run deletes itself.
class SocUpdaterRun : public QObject
{
    Q_OBJECT

public:
    static constexpr int StartTimeoutMs = 3000;
    static constexpr int KillGraceMs = 1000;

    using Done = std::function<void(const QJsonObject &result)>;

    SocUpdaterRun(const QString &script, const QString &command, int timeoutMs, Done done, QObject *parent);
    ~SocUpdaterRun() override;

    void start();

    static QJsonObject failure(const QString &error);

private:
    void onStarted();
    void onFinished();
    void onTimeout();
    void finish(const QJsonObject &result);

    QString m_script;
    QString m_command;
    int m_timeoutMs;
    Done m_done;
    QProcess *m_process;
    QTimer *m_timer;
    bool m_started = false;
    bool m_killed = false;
    bool m_finished = false;
};

} // namespace rigvane
