#pragma once

class QEvent;
class QFrame;

namespace cadrel {

// Whether the event is a paint of a frame that has no frame to draw: a container's own paint
// then paints nothing, and it may return at once (the backdrop's steps pass behind the page's
// containers ten times a second). What a style sheet gives a widget's background is painted
// before its paint event, and stays.
bool isEmptyFramePaint(const QFrame *frame, const QEvent *event);

} // namespace cadrel
