/*
 * Maps a status kind to a shape and to a matching text colour; both functions must keep the same
 * mapping.
 */
#include "paintdot.h"

#include "palette.h"

#include <QPainter>

namespace cadrel::race {

void paintDot(QPainter &painter, const QRectF &rect, int kind)
{
    const Palette &p = palette();
    // Saved and restored, so the caller's pen, brush and render hints survive the call.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (kind == 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(p.greenText);
        painter.drawEllipse(rect);
    } else if (kind == 1) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(p.redText);
        painter.drawRoundedRect(rect, 2, 2);
    } else {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(kind == 3 ? p.amber : p.muted, 1.5));
        // Insetting by half of the 1.5 wide pen keeps the ring within the given rectangle.
        painter.drawEllipse(rect.adjusted(0.75, 0.75, -0.75, -0.75));
    }
    painter.restore();
}

QColor statusColor(int kind)
{
    const Palette &p = palette();
    switch (kind) {
    case 0: return p.greenText;
    case 1: return p.redText;
    case 3: return p.amber;
    default: return p.muted;
    }
}

} // namespace cadrel::race
