#pragma once

#include <QtGlobal>

namespace rigvane {

// True when the other end of an open serial line has gone: a pulled USB adapter, or the
// master side of a pseudo-terminal closed. Where the platform cannot tell, false.
bool serialLineHungUp(qintptr handle);

} // namespace rigvane
