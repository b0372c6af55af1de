/*
 * Draws the gauge from four stored values. The setters pass through store(), which limits the
 * value and asks for a repaint on a change, and paintEvent() then lays out the circle, dot, bar
 * and figures from one square, so moving that square moves the whole picture.
 */
#include "heli/helicontrolgaugewidget.h"

#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/tokens.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace rigvane {

namespace {

constexpr qreal SquareSize = 180;
constexpr qreal DotTravel = 75;
constexpr qreal BarWidth = 14;

// Full deflection of 1 reads as 180, so 0.25 gives 45; halves round away from zero.
int degrees(float normalised)
{
    return int(std::lround(double(normalised) * 180.0));
}

} // namespace

HeliControlGaugeWidget::HeliControlGaugeWidget(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(210);
}

QSize HeliControlGaugeWidget::sizeHint() const
{
    return {360, 240};
}

QSize HeliControlGaugeWidget::minimumSizeHint() const
{
    return {300, 210};
}

void HeliControlGaugeWidget::setRoll(float value)
{
    store(m_roll, value, -1.0f, 1.0f);
}

void HeliControlGaugeWidget::setPitch(float value)
{
    store(m_pitch, value, -1.0f, 1.0f);
}

void HeliControlGaugeWidget::setYaw(float value)
{
    store(m_yaw, value, -1.0f, 1.0f);
}

void HeliControlGaugeWidget::setCollective(float value)
{
    store(m_collective, value, 0.0f, 1.0f);
}

void HeliControlGaugeWidget::store(float &member, float value, float low, float high)
{
    // Limiting comes before the comparison, so a value that goes from 1.2 to 1.5 stays at 1 and
    // causes no second repaint.
    const float clamped = std::clamp(value, low, high);
    if (clamped == member)
        return;
    member = clamped;
    update();
}

void HeliControlGaugeWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // A 500 wide widget puts the left edge at (500 - 376) / 2 = 62; below 376 it stays at 0
    // instead of going negative.
    const QRectF square(std::max(0, (width() - 376) / 2), 0, SquareSize, SquareSize);
    const QPointF c = square.center();

    p.setPen(QPen(cadrel::Tokens::line, 1));
    p.setBrush(cadrel::Tokens::bg);
    // The half-pixel inset keeps the one-pixel outline inside the square.
    p.drawEllipse(square.adjusted(0.5, 0.5, -0.5, -0.5));

    p.drawLine(QPointF(square.left() + 14, c.y()), QPointF(square.right() - 14, c.y()));
    p.drawLine(QPointF(c.x(), square.top() + 14), QPointF(c.x(), square.bottom() - 14));

    QPen ring(cadrel::Tokens::borderHover, 1, Qt::DashLine);
    ring.setDashPattern({3, 4});
    p.setPen(ring);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 45, 45);

    // Screen y grows downwards, so a positive pitch moves the dot up; a corner is kept on the
    // circle rather than outside it.
    QPointF d(m_roll, -m_pitch);
    const qreal length = std::hypot(d.x(), d.y());
    if (length > 1)
        d /= length;
    // Roll 1 with pitch 1 has length 1.41 and is scaled to (0.71, -0.71), about 53 pixels right
    // and up, while the text below still shows the unscaled angles. Travel 75 plus the halo radius
    // 15 equals the circle's radius 90, so the halo at most touches the rim.
    const QPointF dot = c + DotTravel * d;
    QColor halo = cadrel::Tokens::accent;
    halo.setAlphaF(0.35f);
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(dot, 15, 15);
    p.setBrush(cadrel::Tokens::inverse);
    p.drawEllipse(dot, 9, 9);

    p.setFont(cadrel::font(12, 400));
    p.setPen(cadrel::Tokens::faint);
    p.drawText(QRectF(square.left() - 20, square.bottom() + 8, 220, 18),
               Qt::AlignHCenter | Qt::AlignTop,
               tr("Cyclic · roll %1° · pitch %2°").arg(degrees(m_roll)).arg(degrees(m_pitch)));

    const QRectF bar(square.right() + 28, 0, BarWidth, SquareSize);
    p.setPen(Qt::NoPen);
    p.setBrush(cadrel::Tokens::subtle);
    p.drawRoundedRect(bar, 7, 7);
    const qreal h = qreal(m_collective) * SquareSize;
    if (h > 0.5) {
        p.setBrush(cadrel::Tokens::inverse);
        // The radius shrinks with a low bar, since 7 would not fit: a collective of 0.05 gives h =
        // 9 and radius 4.5. At half a pixel or less nothing is drawn.
        const qreal radius = std::min<qreal>(7, h / 2);
        p.drawRoundedRect(QRectF(bar.left(), bar.bottom() - h, BarWidth, h), radius, radius);
    }

    const int x = int(bar.right() + 24);
    drawReadout(p, x, 20, tr("Collective"),
                tr("%1%").arg(std::lround(double(m_collective) * 100.0)));
    drawReadout(p, x, 100, tr("Yaw"), tr("%1°").arg(degrees(m_yaw)));
}

// Sets its own font and pen before each text and leaves the last ones on the painter, so a caller
// drawing afterwards must set its own.
void HeliControlGaugeWidget::drawReadout(QPainter &painter, int x, int y, const QString &caption,
                                         const QString &value) const
{
    painter.setFont(cadrel::font(13, 400));
    painter.setPen(cadrel::Tokens::faint);
    painter.drawText(QRectF(x, y, 160, 18), Qt::AlignLeft | Qt::AlignVCenter, caption);
    painter.setFont(cadrel::font(26, 600));
    painter.setPen(cadrel::Tokens::ink);
    painter.drawText(QRectF(x, y + 18, 160, 36), Qt::AlignLeft | Qt::AlignVCenter, value);
}

} // namespace rigvane
