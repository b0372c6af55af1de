#pragma once

#include <QWidget>

class QPainter;

namespace rigvane {

// The painted cyclic and collective gauge of the helicopter page: the cyclic stick as a dot in
// a circle, the collective as a bar and the collective and yaw as large figures. It only shows
// what it is given; the page feeds it on every input poll, so it repaints only on a change.
class HeliControlGaugeWidget : public QWidget
{
    Q_OBJECT

public:
    explicit HeliControlGaugeWidget(QWidget *parent = nullptr);

    float roll() const { return m_roll; }
    float pitch() const { return m_pitch; }
    float yaw() const { return m_yaw; }
    float collective() const { return m_collective; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    void setRoll(float value);
    void setPitch(float value);
    void setYaw(float value);
    void setCollective(float value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void store(float &member, float value, float low, float high);
    void drawReadout(QPainter &painter, int x, int y, const QString &caption,
                     const QString &value) const;

    float m_roll = 0.0f;
    float m_pitch = 0.0f;
    float m_yaw = 0.0f;
    float m_collective = 0.0f;
};

} // namespace rigvane
