#pragma once

#include <QString>
#include <QStringList>

namespace rigvane {

// Runs an outside program and waits for it. Tests install a recorder, so no test starts a
// system tool.
class ProcessRunner
{
public:
    virtual ~ProcessRunner();
    // The exit code, or -1 when the program could not start, crashed or did not finish in time
    // (then it is killed). Blocks the caller for at most timeoutMs.
    virtual int run(const QString &program, const QStringList &arguments, int timeoutMs) const = 0;

    // The installed runner, or the system's when none is installed.
    static const ProcessRunner &current();
    // Installs a runner the caller keeps alive; nullptr brings back the system's.
    static void install(const ProcessRunner *runner);
};

} // namespace rigvane
