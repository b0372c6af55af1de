#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace cadrel::race {

// Status kinds: 0 green disc, 1 red rounded square, 3 amber ring, anything else a muted ring.
void paintDot(QPainter &painter, const QRectF &rect, int kind);

// The text colour that goes with a status kind.
QColor statusColor(int kind);

} // namespace cadrel::race
