/*
 * Lets the user pick a colour from a hue ring and a saturation/value square, limited to what
 * RGB332 can hold. The pointer position sets hue, saturation and value as exact fractions, and the
 * quantized colour is derived from them and announced through colorChanged. Ring and square are
 * cached as images: a resize rebuilds both, while a hue change rebuilds just the square. Geometry
 * must be computed before either image is drawn.
 */
#include "car/colorwheelwidget.h"

#include "car/rgb332.h"

#include <QConicalGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace rigvane {

namespace {

constexpr double kTwoPi = 6.283185307179586;
const QColor kOutline(40, 51, 66);

} // namespace

ColorWheelWidget::ColorWheelWidget(QWidget *parent)
    : QWidget(parent)
{
    setMinimumSize(200, 200);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The start levels (0, 7, 0): full green.
    storeQuantized(QColor((m_redLevel * 255 + 3) / 7, (m_greenLevel * 255 + 3) / 7,
                          (m_blueLevel * 255 + 1) / 3));
}

// Keeps m_color and the three levels in step. Red and green keep their top three bits (0..7), blue
// its top two (0..3).
void ColorWheelWidget::storeQuantized(const QColor &color)
{
    m_color = quantizeRgb332(color);
    m_redLevel = m_color.red() >> 5;
    m_greenLevel = m_color.green() >> 5;
    m_blueLevel = m_color.blue() >> 6;
}

// Does not emit colorChanged, so a caller can set the colour from a handler of that signal without
// a loop. The marks are placed from the quantized colour, not the one passed in.
void ColorWheelWidget::setColor(const QColor &color)
{
    storeQuantized(color);
    float h = 0, s = 0, v = 0;
    m_color.getHsvF(&h, &s, &v);
    // A grey has no hue (reported as -1).
    m_hue = h < 0 ? 0.0 : double(h);
    m_saturation = double(s);
    m_value = double(v);
    rebuildSquare();
    update();
}

void ColorWheelWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const double r = std::min(width(), height()) * 0.5;
    m_center = QPointF(r, r);
    m_outerRadius = r - Margin;
    m_innerRadius = m_outerRadius - RingWidth;
    // The square's corners lie at 0.6 * sqrt(2), about 0.85 of the inner radius, so it fits inside
    // the ring.
    const double side = m_innerRadius * 1.2;
    m_squareRect = QRectF(m_center.x() - side / 2, m_center.y() - side / 2, side, side);
    rebuildWheel();
    rebuildSquare();
}

void ColorWheelWidget::rebuildWheel()
{
    const int side = std::min(width(), height());
    if (side <= 0)
        return;
    m_ringImage = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
    m_ringImage.fill(Qt::transparent);
    QPainter p(&m_ringImage);
    p.setRenderHint(QPainter::Antialiasing);
    QConicalGradient gradient(m_center, 0);
    // The stop at 360 degrees repeats the red of 0, which closes the circle without a seam.
    for (int deg = 0; deg <= 360; deg += 10) {
        const double t = deg / 360.0;
        gradient.setColorAt(t, QColor::fromHsvF(float(std::min(t, 1.0)), 1.0f, 1.0f));
    }
    QPainterPath ring;
    ring.addEllipse(m_center, m_outerRadius, m_outerRadius);
    QPainterPath inner;
    inner.addEllipse(m_center, m_innerRadius, m_innerRadius);
    ring = ring.subtracted(inner);
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawPath(ring);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kOutline, 1));
    p.drawEllipse(m_center, m_outerRadius, m_outerRadius);
    p.drawEllipse(m_center, m_innerRadius, m_innerRadius);
}

void ColorWheelWidget::rebuildSquare()
{
    const int w = int(m_squareRect.width());
    const int h = int(m_squareRect.height());
    if (m_squareRect.isEmpty() || w < 1 || h < 1)
        return;
    m_squareImage = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    const float hue = float(m_hue);
    for (int i = 0; i < h; ++i) {
        auto *line = reinterpret_cast<QRgb *>(m_squareImage.scanLine(i));
        // Value runs from 1 in the top row to 0 in the bottom one, saturation from 0 at the left
        // to 1 at the right. Dividing by size - 1 reaches both ends exactly; a single row or
        // column would divide by zero, hence the test.
        const float v = h > 1 ? 1.0f - float(i) / float(h - 1) : 1.0f;
        for (int j = 0; j < w; ++j) {
            const float s = w > 1 ? float(j) / float(w - 1) : 0.0f;
            line[j] = QColor::fromHsvF(hue, s, v).rgb();
        }
    }
}

void ColorWheelWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!m_ringImage.isNull())
        p.drawImage(QPointF(0, 0), m_ringImage);
    if (!m_squareImage.isNull())
        p.drawImage(m_squareRect.topLeft(), m_squareImage);

    const double preview = m_innerRadius * 0.6;
    p.setPen(QPen(kOutline, 2));
    p.setBrush(m_color);
    p.drawRoundedRect(QRectF(m_center.x() - preview / 2, m_center.y() - preview / 2, preview,
                             preview),
                      4, 4);

    p.setBrush(Qt::NoBrush);
    // Screen y grows downwards, so the angle is negated to run counter-clockwise: hue 0.25 lands
    // straight above the centre.
    const double a = -kTwoPi * m_hue;
    const double mid = (m_outerRadius + m_innerRadius) / 2;
    const QPointF hueMark = m_center + QPointF(std::cos(a), std::sin(a)) * mid;
    // A white outline inside a black one keeps the mark visible on light and dark colours.
    p.setPen(QPen(Qt::white, 2));
    p.drawEllipse(hueMark, 7, 7);
    p.setPen(QPen(Qt::black, 1));
    p.drawEllipse(hueMark, 8, 8);

    const QPointF squareMark(m_squareRect.left() + m_squareRect.width() * m_saturation,
                             m_squareRect.top() + (1 - m_value) * m_squareRect.height());
    p.setPen(QPen(Qt::white, 2));
    p.drawEllipse(squareMark, 6, 6);
    p.setPen(QPen(Qt::black, 1));
    p.drawEllipse(squareMark, 7, 7);
}

void ColorWheelWidget::mousePressEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    const QPointF d = pos - m_center;
    const double distance = std::hypot(d.x(), d.y());
    // The press picks at once, and the flag set here decides what later moves change. A press
    // outside both areas starts no drag.
    if (distance >= m_innerRadius && distance <= m_outerRadius) {
        m_draggingRing = true;
        pickHue(pos);
    } else if (m_squareRect.contains(pos)) {
        m_draggingSquare = true;
        pickSquare(pos);
    }
}

void ColorWheelWidget::mouseMoveEvent(QMouseEvent *event)
{
    // A ring drag follows the pointer's angle wherever it goes; no radius test.
    if (m_draggingRing)
        pickHue(event->position());
    else if (m_draggingSquare)
        pickSquare(event->position());
}

void ColorWheelWidget::mouseReleaseEvent(QMouseEvent *)
{
    m_draggingRing = false;
    m_draggingSquare = false;
}

void ColorWheelWidget::pickHue(const QPointF &p)
{
    // Counter-clockwise on screen from 3 o'clock, as the gradient runs.
    double h = std::atan2(p.y() - m_center.y(), p.x() - m_center.x()) / -kTwoPi;
    if (h < 0)
        h += 1;
    m_hue = h;
    rebuildSquare();
    updateColor();
    update();
}

void ColorWheelWidget::pickSquare(const QPointF &p)
{
    // Clamping lets a drag leave the square: the mark then slides along the nearest edge.
    m_saturation = std::clamp((p.x() - m_squareRect.left()) / m_squareRect.width(), 0.0, 1.0);
    m_value = 1 - std::clamp((p.y() - m_squareRect.top()) / m_squareRect.height(), 0.0, 1.0);
    updateColor();
    update();
}

// Hue, saturation and value are not read back from the quantized colour, so the marks stay under
// the pointer and the hue survives a drag through grey or black. The signal goes out on every
// pick, even when the quantized colour is unchanged.
void ColorWheelWidget::updateColor()
{
    storeQuantized(QColor::fromHsvF(float(m_hue), float(m_saturation), float(m_value)));
    emit colorChanged(m_color);
}

} // namespace rigvane
