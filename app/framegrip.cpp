/*
 * Turns mouse events of the native window into system resizes and moves and shows the resize
 * cursor over the border band. The event filter sends each position through zoneAt to
 * frameHitTest, and the resulting edges choose the cursor or the action. The override cursor
 * belongs to the whole application, so a flag records whether this object has one set and must
 * take it back.
 */
#include "app/framegrip.h"

#include "app/framehittest.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace rigvane {

namespace {
Qt::CursorShape cursorFor(Qt::Edges edges)
{
    // Corners need an exact match first, because top with left would also pass the test for a left
    // or right edge below. No edge at all would end as the vertical cursor, so callers filter that
    // case out.
    if (edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge))
        return Qt::SizeFDiagCursor;
    if (edges == (Qt::TopEdge | Qt::RightEdge) || edges == (Qt::BottomEdge | Qt::LeftEdge))
        return Qt::SizeBDiagCursor;
    if (edges & (Qt::LeftEdge | Qt::RightEdge))
        return Qt::SizeHorCursor;
    return Qt::SizeVerCursor;
}
} // namespace

FrameGrip::FrameGrip(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    // The native window exists from here on; its events reach this filter before any widget.
    m_window->winId();
    if (QWindow *handle = m_window->windowHandle())
        handle->installEventFilter(this);
}

void FrameGrip::setTitleBar(QWidget *titleBar, std::function<bool(const QPoint &)> isOnButton)
{
    m_titleBar = titleBar;
    m_isOnButton = std::move(isOnButton);
}

int FrameGrip::zoneAt(const QPoint &globalPos) const
{
    QRect titleBar;
    // A missing, deleted or hidden title bar leaves the rectangle null, and the hit test then
    // reports no caption.
    if (m_titleBar && m_titleBar->isVisible())
        titleBar = QRect(m_titleBar->mapTo(m_window, QPoint(0, 0)), m_titleBar->size());
    const QRect window(m_window->mapToGlobal(QPoint(0, 0)), m_window->size());
    // The zone travels as an int because the class header does not declare FrameZone; eventFilter
    // casts it back.
    return int(frameHitTest(globalPos, window, BorderWidth, m_window->isMaximized(), titleBar,
                            m_isOnButton));
}

FrameGrip::~FrameGrip()
{
    // Without this the application would keep the resize cursor after the grip is gone.
    setBandCursor({});
}

void FrameGrip::setBandCursor(Qt::Edges edges)
{
    // An override cursor, since the widgets under the band set their own cursors on the window.
    if (!edges) {
        // Override cursors form a stack, so restoring without having set one could remove a cursor
        // that belongs to other code.
        if (m_cursorSet)
            QGuiApplication::restoreOverrideCursor();
        m_cursorSet = false;
        return;
    }
    if (m_cursorSet) {
        // Replacing the top entry keeps the stack one deep, so a single restore is enough. Setting
        // again would leave one behind.
        QGuiApplication::changeOverrideCursor(cursorFor(edges));
    } else {
        QGuiApplication::setOverrideCursor(cursorFor(edges));
        m_cursorSet = true;
    }
}

bool FrameGrip::eventFilter(QObject *watched, QEvent *event)
{
    auto *handle = qobject_cast<QWindow *>(watched);
    if (!handle)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // While a button is held the cursor stays as it is, so dragging something across the band
        // does not change it.
        if (mouse->buttons() != Qt::NoButton)
            break;
        const Qt::Edges edges =
            frameZoneEdges(FrameZone(zoneAt(mouse->globalPosition().toPoint())));
        setBandCursor(edges);
        break;
    }
    case QEvent::Leave:
        setBandCursor({});
        break;
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        // The zone is worked out afresh from the press position and does not depend on an earlier
        // move event.
        const FrameZone zone = FrameZone(zoneAt(mouse->globalPosition().toPoint()));
        const Qt::Edges edges = frameZoneEdges(zone);
        // Taken only when the window system acts; otherwise the widget below gets the press.
        if (edges && handle->startSystemResize(edges))
            return true;
        if (zone == FrameZone::Caption && handle->startSystemMove())
            return true;
        break;
    }
    default:
        break;
    }
    return false;
}

} // namespace rigvane
