#pragma once

#include <QWidget>

namespace rigvane {

// A thin track with the steering range between the left and right markers and the centre
// marker, each placed at its channel value out of 2047; a fixed 30 px high.
class SteeringRangePreview : public QWidget
{
    Q_OBJECT

public:
    explicit SteeringRangePreview(QWidget *parent = nullptr);
    ~SteeringRangePreview() override;

    // Stores the three values and repaints.
    void setValues(int left, int center, int right);
    int left() const { return m_left; }
    int center() const { return m_center; }
    int right() const { return m_right; }

    static int trackWidth(int widgetWidth) { return widgetWidth - 4; }
    // The left edge of a 4 px marker for a channel value.
    static int markerX(int trackWidth, int value);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_left = 0;
    int m_center = 1024;
    int m_right = 2047;
};

} // namespace rigvane
