#pragma once

#include <QString>

namespace cadrel {

// Registers a font compiled into the program (a ":/" path); the font database's id, or -1.
// A face stored uncompressed is handed over where it lies in the program's image, so the font
// database keeps no copy of it on the heap; a compressed one is read as a file would be.
int addEmbeddedFont(const QString &resourcePath);

} // namespace cadrel
