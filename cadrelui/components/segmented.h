#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QVariantAnimation;

namespace cadrel {

// A choice among a few options drawn as segments with a sliding highlight. An item's text before
// its first line break is its title, the rest a subtitle.
class Segmented : public QWidget
{
    Q_OBJECT
public:
    explicit Segmented(const QStringList &items = {}, QWidget *parent = nullptr);

    QStringList items() const { return m_items; }
    int count() const { return int(m_items.size()); }
    int currentIndex() const { return m_current; }
    int hoveredIndex() const { return m_hovered; }
    bool isItemEnabled(int index) const;
    qreal thumbX() const { return m_thumbX; }

    // Replaces the items, all enabled; the index drops to 0 when out of range, without a signal.
    void setItems(const QStringList &items);
    // Chooses an item as the pointer would (even a disabled one); out-of-range indexes are ignored.
    void setCurrentIndex(int index, bool animate = true);
    // A disabled item cannot be chosen by the pointer.
    void setItemEnabled(int index, bool enabled);
    // The first segment containing the point, −1 for none.
    int segmentAt(const QPointF &point) const;
    QRectF segmentRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void currentIndexChanged(int index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void choose(int index, bool animate);
    QList<qreal> segmentWidths() const;
    // The segment's rectangle among widths from segmentWidths().
    QRectF segmentRectIn(const QList<qreal> &widths, int index) const;

    QStringList m_items;
    QList<bool> m_enabled;
    int m_current = 0;
    int m_hovered = -1;
    qreal m_thumbX = 4;
    QVariantAnimation *m_animation = nullptr;
};

} // namespace cadrel
