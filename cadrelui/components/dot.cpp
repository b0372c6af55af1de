/*
 * Paints a round mark from a colour, a size and one phase driven by a PulseTimer. Switching an
 * effect, showing and hiding all go through updateAnimation(), which alone starts and stops the
 * clock. Its ticks reach setPhase(), which stores the phase and repaints if the picture would
 * change; paintEvent() turns the phase into alpha and radius.
 */
#include "cadrelui/components/dot.h"

#include "cadrelui/components/pulsetimer.h"
#include "cadrelui/theme/motion.h"
#include "cadrelui/theme/tokens.h"

#include <QPainter>

#include <cmath>

namespace cadrel {

Dot::Dot(QWidget *parent, int size)
    : QWidget(parent)
    , m_color(Tokens::green)
    , m_size(size)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Dot::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void Dot::setPulsing(bool on, int periodMs)
{
    m_pulsing = on;
    m_pulsePeriod = periodMs;
    updateAnimation();
    update();
}

void Dot::setRipple(bool on, int periodMs)
{
    m_ripple = on;
    m_ripplePeriod = periodMs;
    updateAnimation();
    update();
}

void Dot::setUnderColor(const QColor &color)
{
    // WA_OpaquePaintEvent promises that paintEvent() covers every pixel, which a see-through
    // colour cannot do, so such a colour is treated as none.
    const QColor opaque = color.isValid() && color.alpha() == 255 ? color : QColor();
    if (opaque == m_under)
        return;
    m_under = opaque;
    setAttribute(Qt::WA_OpaquePaintEvent, m_under.isValid());
    update();
}

bool Dot::animating() const
{
    return m_animation && m_animation->isRunning();
}

void Dot::updateAnimation()
{
    const bool active = (m_pulsing || m_ripple) && isVisible() && Motion::enabled();
    // One clock serves both effects, so with both on the ripple's period wins.
    const int period = m_ripple ? m_ripplePeriod : m_pulsePeriod;
    // The clock is made at first need, so a dot that has not animated holds no timer.
    if (active && !m_animation) {
        m_animation = new PulseTimer(period, this);
        connect(m_animation, &PulseTimer::phaseChanged, this, &Dot::setPhase);
    }
    if (!m_animation)
        return;
    m_animation->setPeriod(period);
    if (!active) {
        m_animation->stop();
        m_phase = 0;
    } else {
        m_animation->start();
    }
}

void Dot::setPhase(qreal phase)
{
    // A pulse whose shade the eye cannot tell from the last one repaints nothing; a ripple
    // spreads on every step.
    const auto shade = [](qreal p) { return qRound(255 * (1 - 0.65 * std::sin(p * M_PI))); };
    // At phases 0.50 and 0.51 the shade is 89 both times, so nothing is repainted; the phase is
    // stored all the same.
    const bool same = !m_ripple && shade(phase) == shade(m_phase);
    m_phase = phase;
    if (!same)
        update();
}

void Dot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_under.isValid())
        p.fillRect(rect(), m_under);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QPointF centre = QRectF(rect()).center();
    const qreal small = m_size * 22.0 / 52.0;
    const bool running = animating();

    if (m_ripple && running) {
        QColor halo = m_color;
        halo.setAlphaF(float((1 - m_phase) * 0.55));
        // For size 52 small is 22, so the halo grows from radius 6.6 to 26.4 while its alpha falls
        // from 0.55 to 0.
        const qreal radius = small * 0.5 * (0.6 + 1.8 * m_phase);
        p.setBrush(halo);
        p.drawEllipse(centre, radius, radius);
    }

    QColor core = m_color;
    if (m_pulsing && running)
        core.setAlphaF(float(1 - 0.65 * std::sin(m_phase * M_PI)));
    // A rippling dot keeps the small core even while its clock is stopped, so the core does not
    // change size when the animation starts or ends.
    const qreal diameter = (m_ripple || m_size >= 30) ? small : qreal(m_size);
    p.setBrush(core);
    p.drawEllipse(centre, diameter / 2, diameter / 2);
}

void Dot::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateAnimation();
}

void Dot::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateAnimation();
}

} // namespace cadrel
