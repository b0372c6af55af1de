#pragma once

#include <QWidget>

namespace rigvane {

// The side view of the car in the pose a calibration step asks for: flat, or the front lifted
// about the rear wheel; drawn in the success colour once the calibration is done.
class CarPoseWidget : public QWidget
{
public:
    explicit CarPoseWidget(QWidget *parent = nullptr);

    double liftDegrees() const { return m_liftDegrees; }
    void setLiftDegrees(double degrees);
    bool isDone() const { return m_done; }
    void setDone(bool done);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_liftDegrees = 0.0;
    bool m_done = false;
};

} // namespace rigvane
