#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QWidget>

namespace rigvane {

// The LED colour picker: a hue ring around a saturation/value square with a preview of the
// picked colour in the middle. Every colour it holds or reports is already reduced to RGB 3-3-2,
// the depth the receiver's strip works in.
class ColorWheelWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int RingWidth = 20;
    static constexpr int Margin = 4;

    explicit ColorWheelWidget(QWidget *parent = nullptr);

    // Takes a colour from outside (quantised); emits nothing.
    void setColor(const QColor &color);
    QColor color() const { return m_color; }

    double hue() const { return m_hue; }
    double saturation() const { return m_saturation; }
    double value() const { return m_value; }
    QPointF center() const { return m_center; }
    double outerRadius() const { return m_outerRadius; }
    double innerRadius() const { return m_innerRadius; }
    QRectF squareRect() const { return m_squareRect; }

Q_SIGNALS:
    // After every pick by the user, also when the quantised colour stayed the same.
    void colorChanged(const QColor &color);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void storeQuantized(const QColor &color);
    void rebuildWheel();
    void rebuildSquare();
    void pickHue(const QPointF &p);
    void pickSquare(const QPointF &p);
    void updateColor();

    QImage m_ringImage;
    QImage m_squareImage;
    QColor m_color;
    int m_redLevel = 0;
    int m_greenLevel = 7;
    int m_blueLevel = 0;
    double m_hue = 0.33;
    double m_saturation = 1.0;
    double m_value = 1.0;
    bool m_draggingRing = false;
    bool m_draggingSquare = false;
    QPointF m_center;
    double m_outerRadius = 0;
    double m_innerRadius = 0;
    QRectF m_squareRect;
};

} // namespace rigvane
