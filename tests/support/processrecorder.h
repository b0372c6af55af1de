#pragma once

#include "core/processrunner.h"

#include <QList>

namespace cadreltest {

// Records every program the code would run and answers with scripted exit codes (in order;
// 0 once they run out). Installs itself while it lives.
class ProcessRecorder : public rigvane::ProcessRunner
{
public:
    struct Call
    {
        QString program;
        QStringList arguments;
        int timeoutMs = 0;
    };

    ProcessRecorder();
    ~ProcessRecorder() override;
    ProcessRecorder(const ProcessRecorder &) = delete;
    ProcessRecorder &operator=(const ProcessRecorder &) = delete;

    int run(const QString &program, const QStringList &arguments, int timeoutMs) const override;

    void setExitCodes(const QList<int> &codes) { m_exitCodes = codes; }
    QList<Call> calls() const { return m_calls; }
    void clear() { m_calls.clear(); }

private:
    mutable QList<Call> m_calls;
    mutable QList<int> m_exitCodes;
};

} // namespace cadreltest
