#pragma once

#include <QFont>
#include <QString>

namespace rigvane {

// The monospaced face of the full-screen instruments. They are drawn for "Consolas", which
// Linux does not have; the substitution sends it to the shipped Geist Mono.
QFont instrumentFont(int pixelSize, bool bold, bool italic = false);
QString instrumentFamily();

} // namespace rigvane
