#include "cadrelui/pagestack.h"

#include "cadrelui/components/emptyframe.h"
#include "cadrelui/heaprelease.h"
#include "cadrelui/theme/motion.h"

#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>

#include <cmath>

namespace cadrel {

PageStack::PageStack(QWidget *parent)
    : QStackedWidget(parent)
    , m_animation(new QVariantAnimation(this))
    , m_heapRelease(new HeapRelease(this))
{
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setEasingCurve(kitEasingCurve());
}

bool PageStack::event(QEvent *event)
{
    // The stack paints nothing of its own; only its pages do.
    if (isEmptyFramePaint(this, event))
        return true;
    return QStackedWidget::event(event);
}

bool PageStack::motionEnabled() const
{
    return Motion::enabled();
}

bool PageStack::isTransitioning() const
{
    return m_fadingPage && m_animation->state() == QAbstractAnimation::Running;
}

void PageStack::setCurrentIndexAnimated(int index)
{
    // An index with no page would leave the current page in place and fade it in again.
    if (index == currentIndex() || index < 0 || index >= count())
        return;
    finishTransition();
    setCurrentIndex(index);

    QWidget *page = currentWidget();
    if (!page || !motionEnabled()) {
        m_heapRelease->request();
        return;
    }

    // The layout places a newly shown page only later; take its resting place now.
    page->setGeometry(contentsRect());
    auto *effect = new QGraphicsOpacityEffect(page);
    effect->setOpacity(0.0);
    page->setGraphicsEffect(effect);
    m_fadingPage = page;
    m_restingPos = page->pos();

    disconnect(m_animation, nullptr, this, nullptr);
    const QPointer<QGraphicsOpacityEffect> guardedEffect = effect;
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this, guardedEffect](const QVariant &value) {
        const qreal v = value.toReal();
        if (guardedEffect)
            guardedEffect->setOpacity(v);
        if (m_fadingPage)
            m_fadingPage->move(m_restingPos.x(), m_restingPos.y() + int(std::lround((1.0 - v) * 10.0)));
    });
    connect(m_animation, &QVariantAnimation::finished, this, &PageStack::finishTransition);
    m_animation->setDuration(360);
    // The first frame matches the value 0 even when the animation reports no change for it.
    page->move(m_restingPos.x(), m_restingPos.y() + 10);
    m_animation->start();
}

void PageStack::finishTransition()
{
    m_animation->stop();
    if (m_fadingPage) {
        m_fadingPage->setGraphicsEffect(nullptr);
        m_fadingPage->move(m_restingPos);
        m_heapRelease->request();
    }
    m_fadingPage = nullptr;
}

} // namespace cadrel
