#pragma once

#include <QPointer>

class QEvent;
class QObject;
class QWidget;
class QWindow;

namespace cadrel {

// Whether anybody can watch the backdrop: not while its window is minimised or covered (as the
// platform reports it, or by an active window of the program over the whole of it). A window
// that is merely inactive is on the screen. The window's events reach it through the
// backdrop's own event filter, which hands them on to noteEvent.
class AmbientPauseWatch
{
public:
    explicit AmbientPauseWatch(QWidget *backdrop);

    // The window's native surface tells when it is covered; it exists once the window is shown.
    void watchWindow();
    bool isPaused() const;
    // An event the backdrop's filter saw; true where it may change whether it is paused.
    bool noteEvent(QObject *watched, QEvent *event);

private:
    bool isCoveredByActiveWindow() const;

    QWidget *m_backdrop;
    // The window's surface was reported not exposed (covered, or off the screen).
    bool m_covered = false;
    QPointer<QWindow> m_watchedWindow;
};

} // namespace cadrel
