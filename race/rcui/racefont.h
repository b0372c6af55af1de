#pragma once

#include <QFont>
#include <QString>

namespace cadrel::race {

// The condensed display face of the race screens (the faces the TV board serves), loaded on
// the first call and kept for the process.
QFont raceFont(qreal pixelSize, int weight);
QString raceFamily();

// "font-size: …px; font-weight: …;" and, for the race face, its family.
QString fontCss(qreal pixelSize, int weight, bool raceFamily);

} // namespace cadrel::race
