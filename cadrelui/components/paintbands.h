#pragma once

#include <QList>
#include <QRect>
#include <QRegion>

namespace cadrel {

// Scan lines in a thin band: fewer than the raster engine hands to its threads.
constexpr int PaintBandMaxRows = 64;
// Pixels from which a part is drawn in one go, unless the caller says otherwise.
constexpr qint64 PaintBandsWholeArea = 40000;

// Where to clip the draws of something within bounds that is repainted under region (the paint
// event's): a draw clipped to each thin band of it rather than one draw under the whole
// region, which walks every scan line of what it draws and hands them to the raster engine's
// helper threads for what may be a few pixels. A large part (wholeArea pixels or more) is one
// band, its bounding rectangle: the paint event's own clip keeps the draw to the region, and
// the helper threads share its work.
// The number of pixels in the region.
qint64 regionArea(const QRegion &region);

QList<QRect> paintBands(const QRegion &region, const QRect &bounds,
                        qint64 wholeArea = PaintBandsWholeArea);

} // namespace cadrel
