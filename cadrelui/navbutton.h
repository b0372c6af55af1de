#pragma once

#include <QAbstractButton>

class QPainter;

namespace cadrel {

class Dot;
class PaintCache;

// One item of the sidebar: an icon, its text (hidden while collapsed) and a live dot that pulses
// while the item's activity runs.
class NavButton : public QAbstractButton
{
    Q_OBJECT

public:
    // 0 small ring (page items), 1 "i" in a circle (Info), 2 crescent moon and 3 sun (theme item).
    enum IconKind { Ring = 0, Info = 1, Moon = 2, Sun = 3 };

    explicit NavButton(const QString &text, QWidget *parent = nullptr, IconKind kind = Ring);

    IconKind iconKind() const { return m_kind; }
    bool isActive() const { return m_active; }
    bool isCollapsed() const { return m_collapsed; }
    bool isHovered() const { return m_hovered; }
    Dot *liveDot() const { return m_dot; }

    void setActive(bool active);
    // Collapsed items show the icon only and hide the live dot.
    void setCollapsed(bool collapsed);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void paintFace(QPainter &painter) const;

    IconKind m_kind;
    bool m_active = false;
    bool m_hovered = false;
    bool m_collapsed = false;
    Dot *m_dot;
    // The face as last painted: the backdrop's steps repaint through the sidebar's glass.
    PaintCache *m_face;
};

} // namespace cadrel
