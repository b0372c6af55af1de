#pragma once

#include <QString>

namespace rigvane {

// True for a version text that can go into a one-line device command: 1 to 32 letters, digits,
// ".", "_", "+" or "-", so no line break, blank or command separator can ride along.
bool isPlainVersion(const QString &version);

} // namespace rigvane
