/*
 * A display-only widget with a fixed height and a flexible width. Its value is read according to
 * the bipolar flag, which sets the range that setValue clamps to.
 */
#pragma once

#include <QColor>
#include <QWidget>

namespace cadrel {

// A horizontal bar meter: 0..1 from the left, or −1..1 from the centre when bipolar.
class Meter : public QWidget
{
    Q_OBJECT
public:
    // An invalid fill, the default, selects the accent colour.
    explicit Meter(QWidget *parent = nullptr, const QColor &fill = QColor());

    qreal value() const { return m_value; }
    QColor color() const { return m_fill; }
    bool isBipolar() const { return m_bipolar; }
    int barHeight() const { return m_barHeight; }

    void setValue(qreal value);
    void setColor(const QColor &color);
    void setBipolar(bool bipolar);
    // The colour also applies to the line a bipolar meter draws when on is false.
    void setCenterMark(bool on, const QColor &color);
    void setBarHeight(int pixels);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    QColor m_centerColor;
    bool m_bipolar = false;
    bool m_centerMark = false;
    qreal m_value = 0;
    int m_barHeight = 10;
};

} // namespace cadrel
