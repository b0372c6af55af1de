#pragma once

#include <QFont>

namespace cadrel {

// Fonts by pixel size: the point size is 0.75 of the pixel size so half pixels survive.
// Weights used by the kit: 400, 500, 600, 700.
QFont font(qreal pixelSize, int weight = 400);
QFont monoFont(qreal pixelSize, int weight = 400);

} // namespace cadrel
