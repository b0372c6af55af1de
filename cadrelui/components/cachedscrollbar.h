#pragma once

#include <QScrollBar>

class QStyleOptionSlider;

namespace cadrel {

class PaintCache;

// A scroll bar over the animated backdrop: its groove is see-through, so every step of the
// curves that passes behind it repaints it. At rest (no pointer over it, no button held) its
// face is kept as a picture of what the style draws for its present state and position, and
// such a repaint blends the few pixels it asks for. Under the pointer or in a drag it paints
// as a plain scroll bar.
class CachedScrollBar : public QScrollBar
{
    Q_OBJECT
public:
    explicit CachedScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

    // Pictures painted of the face: tests tell a blit from a paint.
    int picturesMade() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool isAtRest() const;
    // The style's option for the face at rest, as the plain scroll bar paints it.
    QStyleOptionSlider restingOption() const;

    PaintCache *m_face;
};

} // namespace cadrel
