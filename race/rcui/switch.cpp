/*
 * Paints a rounded track and a round knob from the checked state that QAbstractButton keeps, so
 * clicks, keys and signals come from the base class and only the drawing is done here.
 */
#include "switch.h"

#include "palette.h"

#include <QPainter>

namespace cadrel::race {

Switch::Switch(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(56, 44);
}

QSize Switch::sizeHint() const
{
    return {56, 44};
}

void Switch::paintEvent(QPaintEvent *)
{
    const Palette &p = cadrel::race::palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor track = isChecked() ? p.greenText : p.stroke;
    if (!isEnabled())
        track.setAlphaF(0.45f);
    painter.setBrush(track);
    painter.drawRoundedRect(QRectF(0, 6, 56, 32), 16, 16);
    painter.setBrush(p.onInk);
    // Checked, the knob spans 28 to 52 of 56; unchecked, 4 to 28: the same 4 pixel margin at
    // either end.
    painter.drawEllipse(QRectF(isChecked() ? 28 : 4, 10, 24, 24));
}

} // namespace cadrel::race
