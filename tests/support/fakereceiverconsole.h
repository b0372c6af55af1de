#pragma once

#include "scriptedpeer.h"

namespace cadreltest {

// A scripted receiver console: text lines in, lines from the reply table out. It may echo
// every line it receives before answering, as a terminal-style console does.
class FakeReceiverConsole : public ScriptedPeer
{
    Q_OBJECT

public:
    explicit FakeReceiverConsole(QObject *parent = nullptr);

    void setEcho(bool echo) { m_echo = echo; }

protected:
    void onLine(const QByteArray &line) override;

private:
    bool m_echo = false;
};

} // namespace cadreltest
