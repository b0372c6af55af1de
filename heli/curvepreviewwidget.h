#pragma once

#include <QWidget>

#include <array>

namespace rigvane {

// A small plot of a five-point helicopter curve: the output at collective 0, 25, 50, 75 and
// 100 % joined by straight lines, over a quarter grid.
class CurvePreviewWidget : public QWidget
{
    Q_OBJECT

public:
    using Points = std::array<float, 5>;

    explicit CurvePreviewWidget(QWidget *parent = nullptr);

    void setPoints(const Points &points);
    Points points() const { return m_points; }
    // Where point i is drawn in a widget of this size: points outside 0..1 sit on the edge.
    static QPointF plotPoint(const QRectF &plot, const Points &points, int i);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Points m_points{{0.0f, 0.25f, 0.5f, 0.75f, 1.0f}};
};

} // namespace rigvane
