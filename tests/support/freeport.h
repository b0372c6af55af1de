#pragma once

#include <QtGlobal>

namespace cadreltest {

// A TCP port on 127.0.0.1 that was free a moment ago (0 when none could be had).
quint16 freeTcpPort();
// The same for UDP.
quint16 freeUdpPort();

} // namespace cadreltest
