#pragma once

#include <QGroupBox>
#include <QList>
#include <QPair>

class QLabel;
class QPushButton;

namespace cadrel {
class SliderRow;
}

namespace rigvane {

struct AxisSettings;

// The "Steering angle" group: the wheel's own rotation, the lock-to-lock angle the car uses
// (quick choices and a slider in steps of ten degrees) and a live readout of the wheel's angle.
// Edits only the dialog's record; the opener applies it after Apply.
class SteeringAngleGroup : public QGroupBox
{
    Q_OBJECT

public:
    explicit SteeringAngleGroup(AxisSettings *working, QWidget *parent = nullptr);

    cadrel::SliderRow *angleRow() const { return m_angleRow; }
    cadrel::SliderRow *wheelRow() const { return m_wheelRow; }
    QLabel *summaryLabel() const { return m_summary; }
    QLabel *readoutLabel() const { return m_readout; }
    // (angle, button) of the quick choices; 0 is "Full wheel".
    QList<QPair<int, QPushButton *>> quickButtons() const { return m_quickButtons; }

    // steeringAngleDeg when it is at least 1 and below the rotation, else the rotation.
    static int effectiveAngle(const AxisSettings &settings);
    // Ten-degree steps, halves away from zero.
    static int roundToTen(int value);

public Q_SLOTS:
    // Shows the record's rotation and angle.
    void updateSteeringAngle();
    // steering on -1..1 as the controller reads it.
    void updateReadout(float steering);

private:
    void onAngleChanged(int value);
    void onWheelChanged(int value);

    AxisSettings *m_working;
    QLabel *m_summary = nullptr;
    QLabel *m_readout = nullptr;
    cadrel::SliderRow *m_angleRow = nullptr;
    cadrel::SliderRow *m_wheelRow = nullptr;
    QList<QPair<int, QPushButton *>> m_quickButtons;
};

} // namespace rigvane
