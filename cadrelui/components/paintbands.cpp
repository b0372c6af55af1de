#include "cadrelui/components/paintbands.h"

#include <algorithm>

namespace cadrel {

QList<QRect> paintBands(const QRegion &region, const QRect &bounds)
{
    QList<QRect> bands;
    for (const QRect &rect : region & bounds) {
        for (int top = rect.top(); top <= rect.bottom(); top += PaintBandMaxRows)
            bands.append(QRect(rect.left(), top, rect.width(),
                               std::min(PaintBandMaxRows, rect.bottom() - top + 1)));
    }
    return bands;
}

} // namespace cadrel
