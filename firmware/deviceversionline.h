#pragma once

#include <QString>

namespace rigvane {

// The version a UF2 device reports for "VER": "VEQ:" and the rest of the line trimmed (the
// prefix compared case-sensitively on the line as received), or a line that trimmed is three
// dot-separated numbers. Null for any other line.
QString deviceVersionFromLine(const QString &line);

} // namespace rigvane
