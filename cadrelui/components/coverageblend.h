#pragma once

#include <QImage>
#include <QPoint>

namespace cadrel {

// Blends a picture of a colour's coverage (an 8-bit image, each byte the colour's alpha at that
// pixel, as an indexed picture whose table holds the colour at each alpha) over an opaque
// image, its top-left at `at` in the image's pixels, as QPainter's source-over would: pixels it
// does not cover are not touched, which makes a thin line's picture cheap to lay over a small
// copy of what lies under it.
void blendCoverage(QImage &onto, const QPoint &at, const QImage &coverage, QRgb color);

} // namespace cadrel
