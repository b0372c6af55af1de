/*
 * Qt sends the release to the widget that was pressed even when the pointer has left it, hence the
 * position test; an unset onClick is skipped.
 */
#include "race/screens/clickarea.h"

#include <QMouseEvent>

namespace rigvane {

ClickArea::ClickArea(QWidget *parent)
    : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void ClickArea::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick)
        onClick();
}

} // namespace rigvane
