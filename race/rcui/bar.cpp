/*
 * Paints a level or a centred marker from one stored value. The value is stored as given and
 * limited only while painting, so value() can return a number outside the drawn range.
 */
#include "bar.h"

#include "palette.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace cadrel::race {

Bar::Bar(const QColor &color, QWidget *parent, bool centred)
    : QWidget(parent)
    , m_color(color)
    , m_centred(centred)
{
    setFixedHeight(16);
}

void Bar::setValue(double value)
{
    // Offset by 2 so values near zero still compare with a relative tolerance.
    const double a = m_value + 2;
    const double b = value + 2;
    if (std::abs(a - b) <= 1e-12 * std::max(std::abs(a), std::abs(b)))
        return;
    m_value = value;
    update();
}

QSize Bar::sizeHint() const
{
    return {80, 16};
}

void Bar::paintEvent(QPaintEvent *)
{
    const Palette &p = cadrel::race::palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(p.line);
    painter.drawRoundedRect(QRectF(0, 4, width(), 8), 4, 4);
    if (m_centred) {
        const double v = std::clamp(m_value, -1.0, 1.0);
        painter.setBrush(p.ink);
        // The marker is 5 wide, so its left edge travels width() - 5: on an 80 wide bar, -1 puts
        // it at 0, 0 at 37.5 and 1 at 75.
        painter.drawRoundedRect(QRectF((v + 1) * 0.5 * (width() - 5), 0, 5, 16), 2, 2);
        return;
    }
    const double v = std::clamp(m_value, 0.0, 1.0);
    const double w = width() * v;
    if (w <= 0.5)
        return;
    painter.setBrush(m_color);
    // At least 8 wide, so both rounded ends of radius 4 fit: 0.05 of 80 is 4, drawn as 8.
    painter.drawRoundedRect(QRectF(0, 4, std::max(8.0, w), 8), 4, 4);
}

} // namespace cadrel::race
