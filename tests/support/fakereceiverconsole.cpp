/*
 * Sends each non-empty line back, when echo is on, before the base class handles it.
 */
#include "fakereceiverconsole.h"

namespace cadreltest {

FakeReceiverConsole::FakeReceiverConsole(QObject *parent)
    : ScriptedPeer(parent)
{
}

void FakeReceiverConsole::onLine(const QByteArray &line)
{
    if (m_echo && !line.isEmpty())
        sendLine(line);
    ScriptedPeer::onLine(line);
}

} // namespace cadreltest
