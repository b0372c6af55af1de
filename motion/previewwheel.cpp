/*
 * Paints a steering wheel below a force arc, with a percentage on its hub. setState stores four
 * values and requests a repaint, and paintEvent draws from them back to front. The level drives
 * only the arc and the force only the number, so the two can differ.
 */
#include "motion/previewwheel.h"

#include "motion/previewpainting.h"

#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/tokens.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace rigvane {

PreviewWheel::PreviewWheel(QWidget *parent)
    : QWidget(parent)
{
}

void PreviewWheel::setState(float angleDeg, float level, float force, bool live)
{
    m_angle = angleDeg;
    m_level = level;
    m_force = force;
    m_live = live;
    update();
}

bool PreviewWheel::drawsForceArc() const
{
    return std::fabs(m_level) > 0.005f;
}

QString PreviewWheel::valueText(float angleDeg)
{
    // Anything under one degree returns here, so the rounding below never yields 0: -1.4 reads "1°
    // left".
    if (std::fabs(angleDeg) < 1.0f)
        return tr("centred");
    return tr("%1° %2")
        .arg(std::lround(std::fabs(angleDeg)))
        .arg(angleDeg > 0.0f ? tr("right") : tr("left"));
}

void PreviewWheel::paintEvent(QPaintEvent *)
{
    using cadrel::Tokens;
    QPainter p(this);
    drawPreviewPanel(p, rect());
    drawPreviewHeader(p, rect(), tr("Wheel"), valueText(m_angle));
    p.setRenderHint(QPainter::Antialiasing, true);

    const QPointF c(width() / 2.0, height() / 2.0 + 14.0);
    const double R = (std::min(height() - 30, width()) - 24) / 2.0;
    const QRectF circle(c.x() - R, c.y() - R, 2 * R, 2 * R);

    // Qt's arcs count sixteenths of a degree, counter-clockwise from 3 o'clock.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Tokens::subtle, 8, Qt::SolidLine, Qt::RoundCap));
    // The track runs from 30 to 150 degrees, 60 to each side of the top.
    p.drawArc(circle, 30 * 16, 120 * 16);
    if (drawsForceArc()) {
        p.setPen(QPen(m_live ? Tokens::red : Tokens::faint, 8, Qt::SolidLine, Qt::RoundCap));
        // A full level fills one half of the track, and larger ones are held there. The sign is
        // flipped because positive arcs run counter-clockwise: level 0.5 sweeps -480 sixteenths,
        // 30 degrees to the right.
        const double span = std::clamp(double(m_level), -1.0, 1.0) * 60.0;
        p.drawArc(circle, 90 * 16, int(std::lround(-span * 16)));
    }

    const double r = R - 18.0;
    // The rotation is confined to this save and restore pair, so the number on the hub stays
    // upright.
    p.save();
    p.translate(c);
    p.rotate(m_angle);
    p.setPen(QPen(Tokens::inverse, 14));
    p.drawEllipse(QPointF(0, 0), r, r);
    p.setPen(QPen(Tokens::inverse, 10, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(-r, 0), QPointF(-0.3 * r, 0));
    p.drawLine(QPointF(0.3 * r, 0), QPointF(r, 0));
    p.drawLine(QPointF(0, 0.3 * r), QPointF(0, r));
    p.setPen(Qt::NoPen);
    p.setBrush(Tokens::inverse);
    p.drawEllipse(QPointF(0, 0), 0.32 * r, 0.32 * r);
    p.setBrush(Tokens::red);
    p.drawRoundedRect(QRectF(-5, -r - 7, 10, 14), 3, 3);
    p.restore();

    p.setFont(cadrel::monoFont(13, 600));
    p.setPen(Tokens::onInverse);
    p.drawText(QRectF(c.x() - 40, c.y() - 12, 80, 24), Qt::AlignCenter,
               tr("%1%").arg(std::lround(m_force * 100.0f)));
}

} // namespace rigvane
