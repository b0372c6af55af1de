/*
 * Draws an on/off switch from one number, the knob position between 0 and 1, which sets both the
 * knob's place and the track's colour. The checked state itself lives in QAbstractButton; the two
 * overridden state hooks pass it to animateKnob, which moves the position there in steps or at
 * once.
 */
#include "cadrelui/components/toggle.h"

#include "cadrelui/theme/motion.h"
#include "cadrelui/theme/tokens.h"

#include <QPainter>
#include <QVariantAnimation>

namespace cadrel {

Toggle::Toggle(QWidget *parent)
    : QAbstractButton(parent)
    , m_animation(new QVariantAnimation(this))
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(34, 20);
    m_animation->setEasingCurve(kitEasingCurve());
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_knob = v.toDouble();
        update();
    });
}

QSize Toggle::sizeHint() const
{
    return QSize(34, 20);
}

void Toggle::animateKnob(bool on)
{
    const qreal target = on ? 1.0 : 0.0;
    // Setting the state it already has (Qt reports every setChecked, changed or not) moves
    // nothing: no animation, no repaint.
    const bool running = m_animation->state() == QAbstractAnimation::Running;
    // While moving, the animation's goal counts, not the knob's place: at 0.4 on the way to 1,
    // another request for on is ignored, while off restarts from 0.4 toward 0.
    if (running ? m_animation->endValue().toDouble() == target : m_knob == target)
        return;
    m_animation->stop();
    m_animation->setDuration(motionMs(220));
    if (m_animation->duration() != 0 && isVisible()) {
        m_animation->setStartValue(m_knob);
        m_animation->setEndValue(target);
        m_animation->start();
        return;
    }
    // Without a duration, or while not visible, the knob jumps, so a toggle set up before its page
    // is shown appears already in place.
    m_knob = target;
    update();
}

void Toggle::checkStateSet()
{
    QAbstractButton::checkStateSet();
    animateKnob(isChecked());
}

void Toggle::nextCheckState()
{
    // QAbstractButton holds back checkStateSet while it handles a click, so the knob must be
    // started from here as well. If both hooks do run, the second call finds the goal already set
    // and returns.
    QAbstractButton::nextCheckState();
    animateKnob(isChecked());
}

void Toggle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor off = Tokens::handle;
    const QColor on = Tokens::toggleOn;
    const qreal k = m_knob;
    // Each channel is blended separately: going from 200 to 100, a position of 0.25 gives 175.
    QColor track(int(off.red() + (on.red() - off.red()) * k),
                 int(off.green() + (on.green() - off.green()) * k),
                 int(off.blue() + (on.blue() - off.blue()) * k), 255);
    if (!isEnabled())
        track.setAlphaF(0.45f);

    p.setPen(Qt::NoPen);
    p.setBrush(track);
    p.drawRoundedRect(QRectF(0, 0, 34, 20), 10, 10);

    QColor shadow = Tokens::shadow;
    shadow.setAlphaF(0.18f);
    p.setBrush(shadow);
    // The left edge runs from 2 to 16, so the 16 px knob keeps 2 px of track at either end. The
    // shadow lies 0.6 px lower and is drawn first, leaving just a thin rim visible under the knob.
    p.drawEllipse(QRectF(2 + 14 * k, 2.6, 16, 16));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(2 + 14 * k, 2, 16, 16));
}

} // namespace cadrel
