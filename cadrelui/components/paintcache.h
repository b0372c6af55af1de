#pragma once

#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>

#include <functional>
#include <initializer_list>

class QPainter;
class QRegion;
class QWidget;

namespace cadrel {

// The picture a see-through widget paints the same way every time, kept between its paints: a
// repaint asked by what lies under it (the animated backdrop's step) then blends the few pixels
// it touches from the picture instead of painting the whole face again. The picture is premultiplied
// ARGB at the widget's device pixel ratio; it is made again when its size, the ratio or the
// owner's key (its state and texts) change, and when the widget's palette, font, style or
// enabled state changes.
class PaintCache : public QObject
{
    Q_OBJECT
public:
    explicit PaintCache(QWidget *widget);

    // The picture of size for key, painted by paint (into a transparent picture, in the
    // picture's own logical coordinates) when it is not kept already.
    const QImage &picture(const QSize &size, const QString &key,
                          const std::function<void(QPainter &)> &paint);
    // Draws the picture's part under region, its top left at topLeft (a picture of part of the
    // widget lies where that part does).
    void draw(QPainter &painter, const QRegion &region, const QPoint &topLeft = QPoint()) const;
    // Draws the picture stretched to target as nine slices (corners slice wide, the edges and
    // the middle each from the one row or column in between), only those that meet region.
    // The picture is a model of the shape at its smallest, whose straight parts repeat.
    void drawNineSlice(QPainter &painter, const QRegion &region, const QRect &target, int slice) const;

    // A key of whole numbers, raw: cheap to make and compare at every step.
    static QString keyOf(std::initializer_list<int> values);

    // Drops the picture; the next request paints it again.
    void invalidate();
    bool isValid() const { return !m_picture.isNull(); }
    // How many pictures were painted: tests tell a blit from a paint.
    int picturesMade() const { return m_picturesMade; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_widget;
    QImage m_picture;
    QString m_key;
    int m_picturesMade = 0;
};

} // namespace cadrel
