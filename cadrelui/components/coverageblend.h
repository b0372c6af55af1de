#pragma once

#include <QImage>
#include <QPoint>

namespace cadrel {

// Blends a picture of one colour's coverage (an 8-bit indexed image whose table holds the
// colour at each alpha) over an opaque image, its top-left at `at` in the image's pixels, as
// QPainter's source-over would: pixels it does not cover are not touched, which makes a thin
// line's picture cheap to lay over a small copy of what lies under it.
void blendCoverage(QImage &onto, const QPoint &at, const QImage &coverage);

} // namespace cadrel
