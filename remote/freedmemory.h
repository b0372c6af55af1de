#pragma once

namespace rigvane {

// Hands the heap pages that a crowd of connections freed back to the system: the C library
// keeps them for reuse otherwise, and the program's memory would stay at the crowd's peak.
void returnFreedMemory();

} // namespace rigvane
