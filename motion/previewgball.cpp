/*
 * Paints lateral and longitudinal g as a ball in a ring, with a bar for heave beside it. setState
 * stores the values and asks for a repaint, and the painting derives everything from them. Stale
 * data is not hidden: ball and bar keep their last position in grey while the header says there is
 * none.
 */
#include "motion/previewgball.h"

#include "motion/previewpainting.h"

#include "cadrelui/theme/tokens.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace rigvane {

PreviewGBall::PreviewGBall(QWidget *parent)
    : QWidget(parent)
{
}

void PreviewGBall::setState(float latG, float lonG, float heave, bool fresh)
{
    m_lat = latG;
    m_lon = lonG;
    m_heave = heave;
    m_fresh = fresh;
    update();
}

QString PreviewGBall::valueText() const
{
    if (!m_fresh)
        return tr("no data");
    // The length of the two-axis vector, without heave: 0.3 and 0.4 show as "0.50 g".
    return tr("%1 g").arg(std::hypot(double(m_lat), double(m_lon)), 0, 'f', 2);
}

// In units of the ring's radius, with 1.5 g at the rim. Each axis is limited on its own: lateral
// 0.75 and longitudinal 3 give (-0.5, 1).
QPointF PreviewGBall::ballOffset() const
{
    // Accelerating pushes the driver back (down the screen); a positive lateral g pushes left.
    return QPointF(std::clamp(-m_lat / 1.5, -1.0, 1.0), std::clamp(m_lon / 1.5, -1.0, 1.0));
}

void PreviewGBall::paintEvent(QPaintEvent *)
{
    using cadrel::Tokens;
    QPainter p(this);
    drawPreviewPanel(p, rect());
    drawPreviewHeader(p, rect(), caption(), valueText());
    p.setRenderHint(QPainter::Antialiasing, true);

    // Moved left to make room for the heave bar and down to clear the header.
    const QPointF c = QRectF(rect()).center() + QPointF(-12, 12);
    const double R = std::min(height() - 44, width() - 60) / 2.0;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Tokens::line, 1.5));
    p.drawEllipse(c, R, R);
    // The rim stands for 1.5 g, so this inner ring marks 1 g. It must follow the divisor in
    // ballOffset.
    p.drawEllipse(c, R / 1.5, R / 1.5);
    p.drawLine(QPointF(c.x() - R, c.y()), QPointF(c.x() + R, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - R), QPointF(c.x(), c.y() + R));

    p.setPen(Qt::NoPen);
    p.setBrush(m_fresh ? Tokens::red : Tokens::disabled);
    p.drawEllipse(c + ballOffset() * R, 7, 7);

    const double x = width() - 26;
    p.setBrush(Tokens::subtle);
    p.drawRoundedRect(QRectF(x, c.y() - R, 10, 2 * R), 5, 5);
    // Grows from the middle of the bar, up for positive heave and down for negative. The sign is
    // turned for the downward case because the rectangle needs a positive height; zero draws
    // nothing.
    const double fill = std::clamp(double(m_heave), -1.0, 1.0) * R;
    p.setBrush(m_fresh ? Tokens::accent : Tokens::disabled);
    if (fill > 0.0)
        p.drawRoundedRect(QRectF(x, c.y() - fill, 10, fill), 4, 4);
    else if (fill < 0.0)
        p.drawRoundedRect(QRectF(x, c.y(), 10, -fill), 4, 4);
}

} // namespace rigvane
