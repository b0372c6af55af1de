#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace cadrel {

// A vertical meter filled from the bottom, with an optional marker line and an optional eased
// follow of new values.
class VMeter : public QWidget
{
    Q_OBJECT
public:
    // A width above 0 fixes the widget's width; the track's corner radius starts at half of it.
    explicit VMeter(QWidget *parent = nullptr, int width = 0);

    qreal value() const { return m_target; }
    qreal shownValue() const { return m_shown; }
    QColor color() const { return m_fill; }
    qreal marker() const { return m_marker; }
    bool isAnimated() const { return m_animated; }

    void setValue(qreal value);
    void setColor(const QColor &color);
    void setTrackColor(const QColor &color);
    void setRadius(int pixels);
    void setInset(int pixels);
    // A negative fraction removes the marker.
    void setMarker(qreal fraction, const QColor &color);
    void setAnimated(bool animated);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    QColor m_track;
    QColor m_markerColor;
    qreal m_target = 0;
    qreal m_shown = 0;
    qreal m_marker = -1;
    int m_radius;
    int m_inset = 0;
    bool m_animated = false;
    QVariantAnimation *m_animation = nullptr;
};

} // namespace cadrel
