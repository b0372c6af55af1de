/*
 * Draws a vertical level bar that fills from the bottom, with an optional marker line across it.
 * setValue keeps the requested level apart from the one shown: the animation moves the shown level
 * toward the target, and painting reads only the shown one. The other setters that affect the look
 * store their value and ask for a repaint.
 */
#include "cadrelui/components/vmeter.h"

#include "cadrelui/theme/motion.h"
#include "cadrelui/theme/tokens.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace cadrel {

VMeter::VMeter(QWidget *parent, int width)
    : QWidget(parent)
    , m_fill(Tokens::accent)
    , m_track(Tokens::line)
    , m_radius(width / 2)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // A width of zero or less leaves the width to the caller.
    if (width > 0)
        setFixedWidth(width);
}

void VMeter::setValue(qreal value)
{
    value = std::clamp<qreal>(value, 0, 1);
    // One is added to both sides because qFuzzyCompare is relative and fails near zero. Comparing
    // with the target, not the shown level, lets a repeated value leave a running animation alone.
    if (qFuzzyCompare(value + 1, m_target + 1))
        return;
    m_target = value;

    if (m_animated && Motion::enabled() && isVisible()) {
        if (!m_animation) {
            m_animation = new QVariantAnimation(this);
            m_animation->setDuration(300);
            m_animation->setEasingCurve(QEasingCurve::OutCubic);
            connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
                m_shown = v.toDouble();
                update();
            });
        }
        m_animation->stop();
        // Starting from the shown level keeps the bar from jumping when a new value arrives
        // midway.
        m_animation->setStartValue(m_shown);
        m_animation->setEndValue(m_target);
        m_animation->start();
        return;
    }
    // A step still to come from a running animation would overwrite the level set below.
    if (m_animation)
        m_animation->stop();
    m_shown = m_target;
    update();
}

void VMeter::setColor(const QColor &color)
{
    m_fill = color;
    update();
}

void VMeter::setTrackColor(const QColor &color)
{
    m_track = color;
    update();
}

void VMeter::setRadius(int pixels)
{
    m_radius = pixels;
    update();
}

void VMeter::setInset(int pixels)
{
    m_inset = pixels;
    update();
}

void VMeter::setMarker(qreal fraction, const QColor &color)
{
    // A negative fraction draws no marker.
    m_marker = fraction;
    m_markerColor = color;
    update();
}

void VMeter::setAnimated(bool animated)
{
    // Takes effect at the next setValue; an animation already running goes on.
    m_animated = animated;
}

void VMeter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_track);
    p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);

    const QRectF inner = QRectF(rect()).adjusted(m_inset, m_inset, -m_inset, -m_inset);
    const qreal d = inner.height() * m_shown;
    // A fill of half a pixel or less is left out.
    if (d > 0.5) {
        // The inset is taken off so the fill's corners follow the track's, and half the fill's
        // height is the limit: radius 4 with inset 1 gives 3, but a fill 4 px high gets 2.
        const qreal radius = std::min<qreal>(std::max(0, m_radius - m_inset), d / 2);
        p.setBrush(isEnabled() ? m_fill : Tokens::disabled);
        p.drawRoundedRect(QRectF(inner.left(), inner.bottom() - d, inner.width(), d), radius, radius);
    }

    if (m_marker >= 0) {
        p.setPen(QPen(m_markerColor, 1.5));
        // Measured within the inset area like the fill, so marker and fill meet at equal
        // fractions, though the line spans the widget's full width.
        const qreal y = inner.bottom() - inner.height() * m_marker;
        p.drawLine(QPointF(0, y), QPointF(width(), y));
    }
}

} // namespace cadrel
