#pragma once

#include <QPoint>
#include <QRect>
#include <Qt>

#include <functional>

namespace rigvane {

// What a point of the frameless main window stands for: a resize edge or corner, the caption
// (drags the window) or plain client area.
enum class FrameZone {
    Client,
    Caption,
    Left,
    Right,
    Top,
    Bottom,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

// Decides the zone of a point. `point` and `window` are in the same (screen) coordinates;
// `border` is the width of the resize band inside the window's edges, which a maximised window
// does not have. `titleBar` is the title bar's rectangle in window coordinates (null when there is
// none); `onTitleButton` gets the point in title-bar coordinates and says whether a title button
// is there, since a press on a button belongs to the button and not to the caption.
FrameZone frameHitTest(const QPoint &point, const QRect &window, int border, bool maximised,
                       const QRect &titleBar,
                       const std::function<bool(const QPoint &)> &onTitleButton);

// The window edges a resize zone moves; empty for the caption and the client area.
Qt::Edges frameZoneEdges(FrameZone zone);

} // namespace rigvane
