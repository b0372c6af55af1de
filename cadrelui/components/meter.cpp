/*
 * Draws a rounded track, a fill sized by the stored value and, when wanted, a line at the centre.
 * The setters change the state and request a repaint; paintEvent works from that state and the
 * widget's current size.
 */
#include "cadrelui/components/meter.h"

#include "cadrelui/theme/tokens.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace cadrel {

Meter::Meter(QWidget *parent, const QColor &fill)
    : QWidget(parent)
    , m_fill(fill.isValid() ? fill : Tokens::accent)
    , m_centerColor(Tokens::disabled)
{
    setFixedHeight(m_barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Meter::setValue(qreal value)
{
    value = m_bipolar ? std::clamp<qreal>(value, -1, 1) : std::clamp<qreal>(value, 0, 1);
    // qFuzzyCompare is unreliable near zero. Adding 2 moves the range −1..1 to 1..3, where the
    // comparison works for a value of 0 too.
    if (qFuzzyCompare(value + 2, m_value + 2))
        return;
    m_value = value;
    update();
}

void Meter::setColor(const QColor &color)
{
    m_fill = color;
    update();
}

void Meter::setBipolar(bool bipolar)
{
    m_bipolar = bipolar;
    update();
}

void Meter::setCenterMark(bool on, const QColor &color)
{
    m_centerMark = on;
    m_centerColor = color;
    update();
}

void Meter::setBarHeight(int pixels)
{
    m_barHeight = pixels;
    setFixedHeight(pixels);
    update();
}

QSize Meter::sizeHint() const
{
    return QSize(120, m_barHeight);
}

void Meter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal w = width();
    const qreal h = height();
    const qreal radius = h / 2;
    p.setBrush(Tokens::subtle);
    p.drawRoundedRect(QRectF(0, 0, w, h), radius, radius);

    p.setBrush(isEnabled() ? m_fill : Tokens::disabled);
    const qreal cx = w / 2;
    if (m_bipolar) {
        // At a width of 120 and a value of −0.5, d is 30 and the fill covers 30 to 60, left of the
        // centre.
        const qreal d = w / 2 * std::abs(m_value);
        if (d > 0.5) {
            const QRectF fill = m_value > 0 ? QRectF(cx, 0, d, h) : QRectF(cx - d, 0, d, h);
            p.drawRoundedRect(fill, radius, radius);
        }
    } else if (w * m_value > 0.5) {
        // At least as wide as high, so the rounded ends keep their shape: 120 by 10 pixels at 0.02
        // gives 2.4, drawn as 10.
        p.drawRoundedRect(QRectF(0, 0, std::max(h, w * m_value), h), radius, radius);
    }

    if (m_centerMark || m_bipolar) {
        p.setPen(QPen(m_centerColor, 2));
        const qreal x = std::round(cx) + 0.5;
        p.drawLine(QPointF(x, 0), QPointF(x, h));
    }
}

} // namespace cadrel
