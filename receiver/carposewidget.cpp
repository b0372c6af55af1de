/*
 * Paints a small side view of a car in fixed pixel sizes around the widget's horizontal middle,
 * tilted by the lift angle and coloured by the done flag. The setters request a repaint when their
 * value changes.
 */
#include "receiver/carposewidget.h"

#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/tokens.h"

#include <QPainter>
#include <QPainterPath>

namespace rigvane {

CarPoseWidget::CarPoseWidget(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(130);
}

void CarPoseWidget::setLiftDegrees(double degrees)
{
    // qFuzzyCompare() is relative and does not work against zero, so both sides are shifted by
    // one.
    if (qFuzzyCompare(m_liftDegrees + 1.0, degrees + 1.0))
        return;
    m_liftDegrees = degrees;
    update();
}

void CarPoseWidget::setDone(bool done)
{
    if (m_done == done)
        return;
    m_done = done;
    update();
}

void CarPoseWidget::paintEvent(QPaintEvent *)
{
    using cadrel::Tokens;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double cx = width() / 2.0;
    const double h = height();

    p.setPen(QPen(Tokens::line, 2));
    p.drawLine(QPointF(cx - 150, h - 18), QPointF(cx + 150, h - 18));

    p.save();
    // The rear wheel's centre, 13 px above the ground: the front rises about it.
    p.translate(cx - 60, h - 31);
    // The painter's positive angles are clockwise; the minus sign lifts the front, which points
    // right. The wheel's radius of 11 plus half its 4 px pen puts its lower edge on the ground
    // line.
    p.rotate(-m_liftDegrees);
    const QColor body = m_done ? Tokens::green : Tokens::inverse;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(-34, -34, 150, 26), 9, 9);
    QPainterPath cabin;
    cabin.addRoundedRect(QRectF(8, -52, 64, 24), 8, 8);
    // Merges the overlapping body and cabin into one outline.
    shape = shape.united(cabin);
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawPath(shape);

    p.setPen(QPen(body, 4));
    p.setBrush(Tokens::surface);
    p.drawEllipse(QPointF(0, 0), 11, 11);
    p.drawEllipse(QPointF(84, 0), 11, 11);

    p.setPen(QPen(Tokens::faint, 2));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(124, -21), QPointF(144, -21));
    p.drawLine(QPointF(144, -21), QPointF(137, -27));
    p.drawLine(QPointF(144, -21), QPointF(137, -15));
    p.restore();

    // Drawn after restore(), so the label stays upright.
    if (m_liftDegrees > 0) {
        p.setPen(Tokens::muted);
        p.setFont(cadrel::font(12, 600));
        p.drawText(QRectF(cx + 50, 4, 120, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("~30°"));
    }
}

} // namespace rigvane
