/*
 * Passes one mark between two processes: the old one sets it in the child's environment, and the
 * new one reads and removes it to choose its lock wait.
 */
#include "app/selfrestart.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace rigvane {

namespace {
const char kReplacementVariable[] = "VEQCADREL_REPLACES_INSTANCE";
} // namespace

bool startReplacementInstance(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // Begins with a copy of this process's environment, because the set given below replaces the
    // child's whole environment.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kReplacementVariable), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    return process.startDetached();
}

bool takeReplacementMark()
{
    const bool marked = qEnvironmentVariableIsSet(kReplacementVariable);
    qunsetenv(kReplacementVariable);
    return marked;
}

int lockWaitMs(bool replacement)
{
    return replacement ? 15000 : 100;
}

} // namespace rigvane
