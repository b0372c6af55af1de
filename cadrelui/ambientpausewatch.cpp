#include "cadrelui/ambientpausewatch.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace cadrel {

AmbientPauseWatch::AmbientPauseWatch(QWidget *backdrop)
    : m_backdrop(backdrop)
{
}

void AmbientPauseWatch::watchWindow()
{
    QWidget *window = m_backdrop->window();
    QWindow *handle = window->windowHandle();
    if (!handle || handle == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(m_backdrop);
    m_watchedWindow = handle;
    handle->installEventFilter(m_backdrop);
    if (window != m_backdrop)
        window->installEventFilter(m_backdrop);
}

bool AmbientPauseWatch::noteEvent(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Expose) {
        m_covered = !m_watchedWindow->isExposed();
        return true;
    }
    return watched == m_backdrop->window() && event->type() == QEvent::WindowStateChange;
}

bool AmbientPauseWatch::isPaused() const
{
    return m_backdrop->window()->isMinimized() || m_covered || isCoveredByActiveWindow();
}

bool AmbientPauseWatch::isCoveredByActiveWindow() const
{
    // Not every platform reports a covered window; one of the program's own is known: the
    // active window is on top, and the full-screen dashboard hides the main window whole.
    const QWindow *mine = m_backdrop->window()->windowHandle();
    const QWindow *active = QGuiApplication::focusWindow();
    return mine && active && active != mine && active->isVisible()
        && active->frameGeometry().contains(mine->frameGeometry());
}

} // namespace cadrel
