#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QPainter;

namespace cadrel {

class PaintCache;
class WinButton;

// The frameless main window's title bar: the window title and the minimise, maximise and close
// buttons. It asks for window changes by signals; the window decides.
class TitleBar : public QWidget
{
    Q_OBJECT

public:
    explicit TitleBar(QWidget *window, QWidget *parent = nullptr);

    // True when the point (in the bar's coordinates) is on a visible window button; the rest of
    // the bar is the window's caption.
    bool isOnButton(const QPoint &point) const;
    // The maximise button shows "restore" while the window is maximised.
    void syncMaximizeButton();

    // Minimise, maximise, close.
    QList<WinButton *> buttons() const { return m_buttons; }

signals:
    void minimizeRequested();
    void maximizeRequested();
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void paintFace(QPainter &painter) const;

    QPointer<QWidget> m_window;
    QList<WinButton *> m_buttons;
    // The mark and the title as last painted: the backdrop's steps repaint through the bar.
    PaintCache *m_face;
    // Where the title painted last ends, and for which title.
    QString m_measuredTitle;
    int m_titleEnd = -1;
};

} // namespace cadrel
