/*
 * Sorts a screen point into a resize zone, the caption or the client area, and translates resize
 * zones into Qt edges. It keeps no state and works only on the rectangles passed in. The resize
 * band is tested before the title bar, so where they overlap the band wins.
 */
#include "app/framehittest.h"

namespace rigvane {

FrameZone frameHitTest(const QPoint &point, const QRect &window, int border, bool maximised,
                       const QRect &titleBar,
                       const std::function<bool(const QPoint &)> &onTitleButton)
{
    const int x = point.x();
    const int y = point.y();
    // Exclusive right and bottom, as a native window rectangle has them.
    const int left = window.x();
    const int top = window.y();
    const int right = window.x() + window.width();
    const int bottom = window.y() + window.height();

    if (!maximised) {
        // With a window at x 100, 800 wide and a border of 8, the left band covers 100 to 107 and
        // the right band 892 to 899.
        const bool nearLeft = x < left + border;
        const bool nearRight = x >= right - border;
        const bool nearTop = y < top + border;
        const bool nearBottom = y >= bottom - border;
        // Corners come before single edges, since a corner point also passes both edge tests.
        if (nearTop && nearLeft)
            return FrameZone::TopLeft;
        if (nearTop && nearRight)
            return FrameZone::TopRight;
        if (nearBottom && nearLeft)
            return FrameZone::BottomLeft;
        if (nearBottom && nearRight)
            return FrameZone::BottomRight;
        if (nearLeft)
            return FrameZone::Left;
        if (nearRight)
            return FrameZone::Right;
        if (nearTop)
            return FrameZone::Top;
        if (nearBottom)
            return FrameZone::Bottom;
    }

    // This part also runs for a maximised window, which can thus still report a caption.
    if (!titleBar.isNull()) {
        const QPoint inWindow = point - window.topLeft();
        if (titleBar.contains(inWindow)) {
            // For a window at 100, 50 and a title bar starting at 8, 0, the screen point 130, 60
            // becomes 30, 10 and then 22, 10.
            const QPoint inTitleBar = inWindow - titleBar.topLeft();
            if (!onTitleButton || !onTitleButton(inTitleBar))
                return FrameZone::Caption;
        }
    }
    return FrameZone::Client;
}

Qt::Edges frameZoneEdges(FrameZone zone)
{
    switch (zone) {
    case FrameZone::Left:
        return Qt::LeftEdge;
    case FrameZone::Right:
        return Qt::RightEdge;
    case FrameZone::Top:
        return Qt::TopEdge;
    case FrameZone::Bottom:
        return Qt::BottomEdge;
    case FrameZone::TopLeft:
        return Qt::TopEdge | Qt::LeftEdge;
    case FrameZone::TopRight:
        return Qt::TopEdge | Qt::RightEdge;
    case FrameZone::BottomLeft:
        return Qt::BottomEdge | Qt::LeftEdge;
    case FrameZone::BottomRight:
        return Qt::BottomEdge | Qt::RightEdge;
    // Both give an empty set, which callers can test as false.
    case FrameZone::Client:
    case FrameZone::Caption:
        break;
    }
    return {};
}

} // namespace rigvane
