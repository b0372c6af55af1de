/*
 * Shrinks and moves top-level windows until they lie, frame included, in the available area of
 * their screen. An event filter on the application drives it: a Show leads to a first fit with the
 * frame known by then, and later moves and resizes lead to refit, which acts only when the frame
 * differs from the one stored on the window. The stored frame belongs to one window, while the
 * flag that mutes the filter during a fit is shared by them all.
 */
#include "cadrelui/screenfit.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace cadrel {

namespace {

constexpr const char *FitFrameProperty = "cadrelFitFrame";
// Moves and resizes that a fit makes itself are not a new frame.
bool fitting = false;

QMargins platformFrame(const QWidget *window)
{
    return window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
}

// Packs the four margins into the corners of a rectangle to store and compare them as a property;
// it describes no area.
QRect asRect(const QMargins &m)
{
    return QRect(QPoint(m.left(), m.top()), QPoint(m.right(), m.bottom()));
}

void fitInside(QWidget *window, const QMargins &frame)
{
    QScreen *screen = window->screen();
    const QRect area = screen->availableGeometry();
    const QSize room(area.width() - frame.left() - frame.right(), area.height() - frame.top() - frame.bottom());
    if (room.isEmpty())
        return;
    // The content scrolls rather than the window leaving the screen.
    if (window->minimumWidth() > room.width())
        window->setMinimumWidth(room.width());
    if (window->minimumHeight() > room.height())
        window->setMinimumHeight(room.height());
    // The minimums had to come down first, because resize does not go below them.
    if (window->width() > room.width() || window->height() > room.height())
        window->resize(window->size().boundedTo(room));
    // The frame passed in may not be part of frameGeometry yet, so the outer size is worked out
    // from it.
    QRect placed = window->frameGeometry();
    placed.setSize(QSize(window->width() + frame.left() + frame.right(),
                         window->height() + frame.top() + frame.bottom()));
    if (!area.contains(placed)) {
        QPoint to = placed.topLeft();
        // QRect::right() is the last pixel inside, hence the + 1: in an area from 0 to 1279 a 400
        // px wide window goes no further right than x = 880.
        to.setX(std::clamp(to.x(), area.left(), area.right() + 1 - placed.width()));
        to.setY(std::clamp(to.y(), area.top(), area.bottom() + 1 - placed.height()));
        window->move(to);
    }
}

} // namespace

void ScreenFit::fit(QWidget *window)
{
    if (window)
        fit(window, platformFrame(window));
}

bool ScreenFit::refit(QWidget *window, const QMargins &frame)
{
    if (!window || !window->isWindow())
        return false;
    const QVariant used = window->property(FitFrameProperty);
    // No stored frame means that the window was never fitted, and it is left alone.
    if (!used.isValid() || used.toRect() == asRect(frame))
        return false;
    fit(window, frame);
    return true;
}

void ScreenFit::fit(QWidget *window, const QMargins &frame)
{
    if (!window || !window->isWindow())
        return;
    QScreen *screen = window->screen();
    if (!screen)
        return;
    window->setProperty(FitFrameProperty, asRect(frame));
    // Restoring the old value instead of false keeps the filter muted when one fit runs inside
    // another.
    const bool wasFitting = fitting;
    fitting = true;
    fitInside(window, frame);
    fitting = wasFitting;
}

void ScreenFit::install(QApplication &app)
{
    app.installEventFilter(new ScreenFit(&app));
}

bool ScreenFit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        const Qt::WindowType type = widget->windowType();
        // A chromed dialog its opener did not size fits itself to its content and the screen.
        const bool fitsItself = widget->property("cadrelDialog").toBool() && !widget->testAttribute(Qt::WA_Resized);
        if (widget->isWindow() && (type == Qt::Window || type == Qt::Dialog) && !fitsItself)
            fit(widget);
    } else if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && watched->isWidgetType()) {
        // The window manager's frame arrives with the first move or resize after the show.
        auto *widget = static_cast<QWidget *>(watched);
        if (!fitting && widget->isWindow() && widget->isVisible())
            refit(widget, platformFrame(widget));
    }
    return false;
}

} // namespace cadrel
