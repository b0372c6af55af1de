#pragma once

#include <QFrame>
#include <QRegion>

class QColor;
class QPainter;
class QVBoxLayout;

namespace cadrel {

class PaintCache;

// A rounded surface panel that floats on the window background. Its shadow is painted by the
// parent's ShadowLayer, below every card of that parent.
class Card : public QFrame
{
    Q_OBJECT
public:
    enum Elevation : int { Flat = 0, Normal = 1, Raised = 2 };

    explicit Card(QWidget *parent = nullptr, int elevation = Normal);

    int elevation() const { return m_elevation; }
    bool isClickable() const { return m_clickable; }
    bool isHovered() const { return m_hovered; }
    bool isPressed() const { return m_pressed; }
    bool isDimmed() const { return m_dimmed; }

    // A clickable card follows the pointer with its border and shadow and emits clicked().
    void setClickable(bool clickable);
    // A dimmed card is drawn at 60 % opacity, its contents and all, and casts no shadow. It is
    // blended from a kept picture of the whole card, as an opacity effect would draw it, but
    // painted again only when the card or a widget in it changes size, place, visibility, look
    // (palette, font, style, enabled state), layout, hover, press or focus; an effect renders the
    // card again whenever anything under it repaints (the backdrop's steps). Contents that
    // change in place otherwise (an animation) are not for a dimmed card.
    void setDimmed(bool dimmed);
    static constexpr qreal DimmedOpacity = 0.6;
    // How many pictures of the dimmed card were painted: tests tell a blit from a paint.
    int dimmedPicturesMade() const;
    // The body, created on first request with margins 22 and spacing 16.
    QVBoxLayout *bodyLayout();
    // Where the card's fill hides whatever lies behind it, in its own coordinates: its rounded
    // rectangle less the corners; nothing while it is dimmed or drawn through an effect.
    QRegion opaqueRegion() const;

    static constexpr int CornerRadius = 18;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void repaintShadow();
    void paintFace(QPainter &painter, const QRegion &region);
    void watchContents(QWidget *widget, bool watch);
    void dimmedContentsChanged();
    // Whether event, to the card or a widget in it, changes how the dimmed card looks.
    bool changesDimmedLook(QEvent *event);

    const int m_elevation;
    bool m_clickable = false;
    bool m_hovered = false;
    bool m_pressed = false;
    bool m_dimmed = false;
    // Set while the dimmed picture is painted: the card and its contents then paint as usual.
    bool m_paintingDimmed = false;
    QVBoxLayout *m_body = nullptr;
    PaintCache *m_face;
    PaintCache *m_dimmedPicture;
};

// A panel of another kit that paints itself as an opaque rounded rectangle says so here, so
// that the backdrop leaves what it hides out of its repaints, as it does for cards. Its border
// line, borderWidth wide, may be see-through and is left out; a panel without one gives 0.
void setOpaqueBody(QWidget *widget, int cornerRadius, int borderWidth = 1);
// Paints a card's rounded face (radius CornerRadius, a one-pixel border in line, filled with
// fill) over rect where region asks, from the picture cache keeps: a model of the face at its
// smallest, stretched to rect, so a repaint of a few pixels blends those pixels only.
void paintCardFace(PaintCache *cache, QPainter &painter, const QRegion &region, const QRect &rect,
                   const QColor &line, const QColor &fill);
// What a card, or a widget given setOpaqueBody, hides of whatever lies behind it, in its own
// coordinates; nothing for any other widget.
QRegion opaqueBodyOf(const QWidget *widget);

} // namespace cadrel
