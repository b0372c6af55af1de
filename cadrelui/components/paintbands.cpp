/*
 * Measures a region and splits it into clip rectangles of limited height. An empty intersection
 * gives an empty list as long as wholeArea is positive.
 */
#include "cadrelui/components/paintbands.h"

#include <algorithm>

namespace cadrel {

qint64 regionArea(const QRegion &region)
{
    // Summed in 64 bits, since width times height can overflow an int.
    qint64 area = 0;
    for (const QRect &rect : region)
        area += qint64(rect.width()) * rect.height();
    return area;
}

QList<QRect> paintBands(const QRegion &region, const QRect &bounds, qint64 wholeArea)
{
    const QRegion part = region & bounds;
    if (regionArea(part) >= wholeArea)
        return {part.boundingRect()};
    QList<QRect> bands;
    for (const QRect &rect : part) {
        // A rectangle 150 rows high becomes bands of 64, 64 and 22.
        for (int top = rect.top(); top <= rect.bottom(); top += PaintBandMaxRows)
            bands.append(QRect(rect.left(), top, rect.width(),
                               std::min(PaintBandMaxRows, rect.bottom() - top + 1)));
    }
    return bands;
}

} // namespace cadrel
