/*
 * Tests the event's type first, so the frame's shape matters only for paints.
 */
#include "cadrelui/components/emptyframe.h"

#include <QEvent>
#include <QFrame>

namespace cadrel {

bool isEmptyFramePaint(const QFrame *frame, const QEvent *event)
{
    return event->type() == QEvent::Paint && frame->frameShape() == QFrame::NoFrame;
}

} // namespace cadrel
