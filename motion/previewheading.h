#pragma once

#include <QWidget>

namespace rigvane {

// The preview's heading dial: a car seen from above, turned to the car's yaw.
class PreviewHeading : public QWidget
{
    Q_OBJECT

public:
    explicit PreviewHeading(QWidget *parent = nullptr);

    void setState(float yawDeg, bool fresh);

    float yaw() const { return m_yaw; }
    bool isFresh() const { return m_fresh; }
    // The signed yaw in whole degrees, or "no data".
    QString valueText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    float m_yaw = 0.0f;
    bool m_fresh = false;
};

} // namespace rigvane
