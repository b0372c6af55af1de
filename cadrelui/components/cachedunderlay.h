#pragma once

#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QPainter;

namespace cadrel {

// A small mark that changes often over see-through widgets, such as a pulsing dot on a
// translucent pill over the animated backdrop. It is opaque, so a step of the mark repaints it
// alone: it paints a picture of what its ancestors show under it, then the mark. The picture is
// made again from those ancestors, down to the first opaque one, after one of them paints next
// to it (the backdrop's step, the pill's hover) or moves, and shown a frame after that paint
// (the window repaints an opaque widget only when it asks). It keeps the picture only while its
// owner says the mark changes often (a running pulse); otherwise, and without an opaque
// ancestor (a widget shown alone), it stays see-through and paints the mark alone.
class CachedUnderlay : public QWidget
{
    Q_OBJECT
public:
    // paintMark paints the mark in the owner's coordinates; the owner is the parent.
    CachedUnderlay(QWidget *owner, std::function<void(QPainter &)> paintMark);

    // Whether the mark changes often enough to keep a picture; off at first.
    void setCaching(bool on);
    // Whether it keeps a picture of what lies under it (asked to, and it found an opaque
    // ancestor).
    bool isCaching() const { return testAttribute(Qt::WA_OpaquePaintEvent); }
    // How many times the picture was made; tests tell a repaint from the picture from one
    // that rendered the ancestors again.
    int picturesMade() const { return m_picturesMade; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchAncestors();
    void applyCaching();
    void makePicture();

    std::function<void(QPainter &)> m_paintMark;
    // From the opaque ancestor at the bottom up to the owner.
    QList<QPointer<QWidget>> m_chain;
    QImage m_picture;
    bool m_wanted = false;
    bool m_opaqueBottom = false;
    bool m_stale = true;
    bool m_rendering = false;
    int m_picturesMade = 0;
};

} // namespace cadrel
