#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace rigvane {

// Gives the frameless main window back what a native frame offers: a press in the resize band
// along its edges resizes it through the window system (QWindow::startSystemResize), and the
// pointer shows the matching resize cursor there. The title bar moves the window itself; the
// band is tested first, so the title bar's top edge still resizes.
class FrameGrip : public QObject
{
    Q_OBJECT

public:
    // The band is in logical pixels, so it keeps its physical share of the screen at any
    // display scaling, as the native frame's metrics do.
    static constexpr int BorderWidth = 8;

    explicit FrameGrip(QWidget *window);
    ~FrameGrip() override;

    // The title bar and its test for a window button, both optional.
    void setTitleBar(QWidget *titleBar, std::function<bool(const QPoint &)> isOnButton);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int zoneAt(const QPoint &globalPos) const;
    void setBandCursor(Qt::Edges edges);

    QWidget *m_window;
    QPointer<QWidget> m_titleBar;
    std::function<bool(const QPoint &)> m_isOnButton;
    bool m_cursorSet = false;
};

} // namespace rigvane
