/*
 * Starts a program through QProcess, waits for it and reduces the outcome to one number, behind a
 * runner that can be replaced.
 */
#include "core/processrunner.h"

#include <QProcess>

namespace rigvane {

namespace {

class SystemProcessRunner final : public ProcessRunner
{
public:
    int run(const QString &program, const QStringList &arguments, int timeoutMs) const override
    {
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForStarted(timeoutMs))
            return -1;
        // This wait has its own timeoutMs, counted from here and not from the start call.
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished(1000);
            return -1;
        }
        // After a crash exitCode() is not meaningful, so the exit status is checked first.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
};

const ProcessRunner *s_installed = nullptr;

} // namespace

ProcessRunner::~ProcessRunner() = default;

const ProcessRunner &ProcessRunner::current()
{
    static const SystemProcessRunner system;
    return s_installed ? *s_installed : system;
}

void ProcessRunner::install(const ProcessRunner *runner)
{
    s_installed = runner;
}

} // namespace rigvane
