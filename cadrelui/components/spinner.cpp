/*
 * Draws a ring with a quarter arc whose start angle is driven by an endless animation. The
 * animation runs only between a show and a hide event, so a hidden spinner costs no repaints. Each
 * step stores the angle and asks for a repaint, and painting only reads it.
 */
#include "cadrelui/components/spinner.h"

#include "cadrelui/theme/motion.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace cadrel {

Spinner::Spinner(QWidget *parent, int size, const QColor &color)
    : QWidget(parent)
    , m_size(size)
    , m_color(color)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

bool Spinner::isTurning() const
{
    return m_rotation && m_rotation->state() == QAbstractAnimation::Running;
}

void Spinner::setForceAnimation(bool force)
{
    // Read only when the widget is shown, so a change takes effect at the next show.
    m_forceAnimation = force;
}

QSize Spinner::sizeHint() const
{
    return QSize(m_size, m_size);
}

void Spinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!Motion::enabled() && !m_forceAnimation)
        return;
    // Created at the first show that may turn; under reduced motion the pointer can stay null,
    // which the other methods check.
    if (!m_rotation) {
        m_rotation = new QVariantAnimation(this);
        m_rotation->setStartValue(0.0);
        m_rotation->setEndValue(360.0);
        m_rotation->setDuration(700);
        m_rotation->setLoopCount(-1);
        m_rotation->setEasingCurve(QEasingCurve::Linear);
        connect(m_rotation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_angle = v.toDouble();
            update();
        });
    }
    m_rotation->start();
}

void Spinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_rotation)
        m_rotation->stop();
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A seventh of the size but at least 1.5 px: size 21 gives 3, size 7 gives 1.5 instead of 1.
    const qreal w = std::max<qreal>(m_size / 7.0, 1.5);
    // A pen is centred on its path, so half its width is taken off each side to keep the stroke
    // inside the widget.
    const QRectF r = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);

    QColor track = m_color;
    track.setAlphaF(0.22f);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(track, w));
    p.drawEllipse(r);

    QPen arc(m_color, w);
    arc.setCapStyle(Qt::RoundCap);
    p.setPen(arc);
    // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. Angle 0
    // starts at 90 * 16 = 1440, the top, and the span of -1440 runs a quarter turn clockwise; a
    // growing angle turns the arc clockwise too.
    p.drawArc(r, int((90 - m_angle) * 16), -1440);
}

} // namespace cadrel
