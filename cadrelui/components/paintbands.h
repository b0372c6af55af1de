#pragma once

#include <QList>
#include <QRect>
#include <QRegion>

namespace cadrel {

// The rectangles of region that lie within bounds, each cut into bands of at most MaxRows scan
// lines. A draw clipped to one band stays on the painting thread: the raster engine hands a
// draw of more lines to its helper threads, which costs more than a thin band's few pixels,
// and a draw under the whole region walks every line of what it draws.
QList<QRect> paintBands(const QRegion &region, const QRect &bounds);

constexpr int PaintBandMaxRows = 64;

} // namespace cadrel
