/*
 * Stands in for a process runner: run() starts nothing, stores the call and takes the next
 * scripted exit code from the front.
 */
#include "processrecorder.h"

namespace cadreltest {

ProcessRecorder::ProcessRecorder()
{
    install(this);
}

ProcessRecorder::~ProcessRecorder()
{
    install(nullptr);
}

int ProcessRecorder::run(const QString &program, const QStringList &arguments, int timeoutMs) const
{
    m_calls.append({program, arguments, timeoutMs});
    return m_exitCodes.isEmpty() ? 0 : m_exitCodes.takeFirst();
}

} // namespace cadreltest
