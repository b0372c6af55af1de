#pragma once

#include <QFont>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

namespace cadrel {
class PaintCache;
}

namespace rigvane {

// The round steering indicator of the live-control card: an arc from the top of a ring in the
// direction of the steering, the angle in whole degrees in the middle and a caption below. It
// repaints only when what it shows changes, since it is fed on every 16 ms input refresh, and
// then draws the ring and the caption from a picture kept until the size or the theme changes.
class SteeringGaugeWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SteeringGaugeWidget(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    float value() const { return m_value; }
    float degrees() const { return m_degrees; }
    bool hasDegrees() const { return m_hasDegrees; }
    QString caption() const { return m_caption; }
    // The number in the middle, with its degree sign.
    QString angleText() const;
    // How many times the ring and the caption were drawn into the kept picture.
    int stillPartBuilds() const;

public Q_SLOTS:
    // Normalised steering -1..1; out-of-range values (and NaN) are clamped.
    void setValue(float value);
    // Also the angle shown as text; a change below a whole degree keeps the stored angle.
    void setValue(float value, float degrees);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The places of the ring, the arc and the number, which follow the size alone.
    void placeParts();
    // The ring and the caption, which change only with the size and the theme.
    void paintStillParts(QPainter &p) const;

    float m_value = 0.0f;
    float m_degrees = 0.0f;
    bool m_hasDegrees = false;
    QString m_caption;
    cadrel::PaintCache *m_still;
    QSize m_placedFor;
    qreal m_stroke = 0;
    QRectF m_circle;
    QFont m_numberFont;
    QRectF m_numberRect;
};

} // namespace rigvane
