#pragma once

#include <QScrollBar>

namespace cadrel {

class PaintCache;

// A scroll bar that keeps its picture between paints: over the animated backdrop it is
// repainted at every step, and the style draws it again only when it shows something new (its
// range, value or size, the style). While the pointer is on it or a button holds it, it paints
// as any scroll bar, with the parts under the pointer lit.
class ScrollBar : public QScrollBar
{
    Q_OBJECT
public:
    explicit ScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

    // How many times its picture was painted: tests tell a blit from a paint.
    int picturesMade() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    PaintCache *m_face;
    bool m_held = false;
};

} // namespace cadrel
