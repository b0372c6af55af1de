/*
 * Builds a value animation whose progress from 0 to 1 can serve directly as a phase.
 */
#include "cadrelui/components/loopanimation.h"

#include <QVariantAnimation>

namespace cadrel {

QVariantAnimation *makeLoopAnimation(QObject *parent, int durationMs)
{
    auto *animation = new QVariantAnimation(parent);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(durationMs);
    // A negative count repeats until the animation is stopped.
    animation->setLoopCount(-1);
    animation->setEasingCurve(QEasingCurve::Linear);
    return animation;
}

} // namespace cadrel
