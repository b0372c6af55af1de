#include "cadrelui/components/cachedscrollbar.h"

#include "cadrelui/components/paintcache.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionSlider>

namespace cadrel {

CachedScrollBar::CachedScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent)
    , m_face(new PaintCache(this))
{
}

int CachedScrollBar::picturesMade() const
{
    return m_face->picturesMade();
}

bool CachedScrollBar::isAtRest() const
{
    // Which part is hovered or pressed is the plain scroll bar's own; at rest it is none.
    return !underMouse() && !isSliderDown() && QGuiApplication::mouseButtons() == Qt::NoButton;
}

QStyleOptionSlider CachedScrollBar::restingOption() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All;
    option.activeSubControls = QStyle::SC_None;
    return option;
}

void CachedScrollBar::paintEvent(QPaintEvent *event)
{
    if (!isAtRest()) {
        m_face->invalidate();
        QScrollBar::paintEvent(event);
        return;
    }
    // Everything the style reads of the option; the palette, font and style drop the picture.
    QStyleOptionSlider option = restingOption();
    const QString key = PaintCache::keyOf(
        {int(option.state), option.rect.width(), option.rect.height(), option.minimum, option.maximum,
         option.sliderPosition, option.sliderValue, option.pageStep, option.singleStep,
         int(option.orientation), int(option.upsideDown), int(option.direction)});
    m_face->picture(size(), key, [&](QPainter &picture) {
        style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &picture, this);
    });
    QPainter painter(this);
    m_face->draw(painter, event->region());
}

} // namespace cadrel
