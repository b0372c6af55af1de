#pragma once

#include <QMargins>
#include <QObject>

class QApplication;
class QWidget;

namespace cadrel {

// Keeps top-level windows inside the free area of their screen: a window or dialog bigger
// than a small screen (1280×720 with a panel) would put its title bar buttons or its own
// OK button out of reach. Installed once on the application; it fits each window as it shows.
class ScreenFit : public QObject
{
    Q_OBJECT

public:
    // Bounds the window's size and minimum, frame included, to its screen's available area and
    // moves it inside; a window that fits keeps its size.
    static void fit(QWidget *window);
    // The same with a frame of the caller's; the fit remembers the frame it used.
    static void fit(QWidget *window, const QMargins &frame);
    // Fits a window again when its frame is not the one its last fit used: a window manager
    // frames a window only after it has been shown. False when there was nothing to do.
    static bool refit(QWidget *window, const QMargins &frame);
    static void install(QApplication &app);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};

} // namespace cadrel
