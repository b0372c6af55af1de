#include "cadrelui/components/scrollbar.h"

#include "cadrelui/components/paintcache.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

namespace cadrel {

ScrollBar::ScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent)
    , m_face(new PaintCache(this))
{
}

int ScrollBar::picturesMade() const
{
    return m_face->picturesMade();
}

bool ScrollBar::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        m_held = true;
        break;
    case QEvent::MouseButtonRelease:
    case QEvent::Hide:
        m_held = false;
        break;
    default:
        break;
    }
    return QScrollBar::event(event);
}

void ScrollBar::paintEvent(QPaintEvent *event)
{
    // Under the pointer or held, the parts lit or pressed are the scroll bar's own to know.
    if (m_held || underMouse() || isSliderDown()) {
        QScrollBar::paintEvent(event);
        return;
    }
    // At rest nothing is pressed or under the pointer: the style draws from these alone.
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All;
    option.activeSubControls = QStyle::SC_None;
    const QString key = QStringLiteral("%1/%2/%3/%4/%5/%6/%7")
                            .arg(int(option.state)).arg(option.minimum).arg(option.maximum)
                            .arg(option.sliderPosition).arg(option.pageStep).arg(option.singleStep)
                            .arg(int(option.upsideDown));
    m_face->picture(size(), key, [this, &option](QPainter &picture) {
        style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &picture, this);
    });
    QPainter painter(this);
    m_face->draw(painter, event->region());
}

} // namespace cadrel
