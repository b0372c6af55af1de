#pragma once

#include <QPointF>
#include <QWidget>

namespace rigvane {

// The preview's g-force ball: where the car's acceleration pushes the driver, with the heave
// cue as a bar beside it.
class PreviewGBall : public QWidget
{
    Q_OBJECT

public:
    explicit PreviewGBall(QWidget *parent = nullptr);

    void setState(float latG, float lonG, float heave, bool fresh);

    float lateral() const { return m_lat; }
    float longitudinal() const { return m_lon; }
    float heave() const { return m_heave; }
    bool isFresh() const { return m_fresh; }
    // The total push in g to two decimals, or "no data".
    QString valueText() const;
    // The ball's offset from the grid's centre in units of its radius (screen y downwards).
    QPointF ballOffset() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString caption() const { return tr("Push you feel"); }

    float m_lat = 0.0f;
    float m_lon = 0.0f;
    float m_heave = 0.0f;
    bool m_fresh = false;
};

} // namespace rigvane
