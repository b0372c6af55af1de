#pragma once

#include <QtGlobal>

namespace cadreltest {

// The descriptor of this process's TCP socket with that local and peer port (0: any), or
// -1: how a test reaches a socket that the code under test keeps to itself (an accepted one).
int findTcpDescriptor(quint16 localPort, quint16 peerPort);
// TCP_NODELAY as the kernel holds it for that descriptor.
bool hasNoDelay(int fd);

} // namespace cadreltest
