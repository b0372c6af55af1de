#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;

namespace rigvane {

class RigvaneController;
class SteeringAngleGroup;
struct AxisConfig;
struct AxisSettings;

// One axis's tab on the Calibration page: inversion, deadzone, output range, curve and
// exponent, input calibration points and a live preview of the shaped output. Edits only the
// dialog's record. Steering has no deadzone, range or curve controls.
class AxisSettingsGroup : public QWidget
{
    Q_OBJECT

public:
    AxisSettingsGroup(RigvaneController *controller, AxisSettings *working, int axis,
                      QWidget *parent = nullptr);

    int axis() const { return m_axis; }
    // The controller's mapped reading of this axis on -1..1 (0 without a controller).
    float currentInput() const;

    // Shows the record's values; the change handlers stay connected, so a slider that moves
    // writes its own (whole-step) value back into the record.
    void load();

    QCheckBox *invertBox() const { return m_invert; }
    QSlider *deadzoneSlider() const { return m_deadzone; }
    QLabel *deadzoneLabel() const { return m_deadzoneLabel; }
    QSlider *minOutputSlider() const { return m_minOutput; }
    QLabel *minOutputLabel() const { return m_minOutputLabel; }
    QSlider *maxOutputSlider() const { return m_maxOutput; }
    QLabel *maxOutputLabel() const { return m_maxOutputLabel; }
    QComboBox *curveCombo() const { return m_curve; }
    QSlider *exponentSlider() const { return m_exponent; }
    QLabel *exponentLabel() const { return m_exponentLabel; }
    QProgressBar *rawBar() const { return m_rawBar; }
    QProgressBar *outputBar() const { return m_outputBar; }
    QLabel *rawValueLabel() const { return m_rawValue; }
    QLabel *outputValueLabel() const { return m_outputValue; }
    QCheckBox *calibrationBox() const { return m_calibration; }
    QLabel *minValueLabel() const { return m_minValue; }
    QLabel *maxValueLabel() const { return m_maxValue; }
    QLabel *centerValueLabel() const { return m_centerValue; }
    QPushButton *setMinButton() const { return m_setMin; }
    QPushButton *setMaxButton() const { return m_setMax; }
    QPushButton *setCenterButton() const { return m_setCenter; }
    // Steering only; null for the other axes.
    SteeringAngleGroup *steeringAngleGroup() const { return m_steeringAngle; }

public Q_SLOTS:
    void onInvertChanged(bool checked);
    void onDeadzoneChanged(int value);
    void onMinOutputChanged(int value);
    void onMaxOutputChanged(int value);
    void onCurveChanged(int curveIndex);
    void onExponentChanged(int value);
    void onCalibrationEnabledChanged(bool checked);
    void onCalibrateMin();
    void onCalibrateMax();
    void onCalibrateCenter();
    void updateAxisPreview();

private:
    AxisConfig &config() const;
    QWidget *buildSettings();
    QWidget *buildCalibration();
    QWidget *buildPreview();
    void setCalibrationButtonsEnabled(bool enabled);

    RigvaneController *m_controller;
    AxisSettings *m_working;
    int m_axis;

    QCheckBox *m_invert = nullptr;
    QSlider *m_deadzone = nullptr;
    QLabel *m_deadzoneLabel = nullptr;
    QSlider *m_minOutput = nullptr;
    QLabel *m_minOutputLabel = nullptr;
    QSlider *m_maxOutput = nullptr;
    QLabel *m_maxOutputLabel = nullptr;
    QComboBox *m_curve = nullptr;
    QSlider *m_exponent = nullptr;
    QLabel *m_exponentLabel = nullptr;
    QProgressBar *m_rawBar = nullptr;
    QProgressBar *m_outputBar = nullptr;
    QLabel *m_rawValue = nullptr;
    QLabel *m_outputValue = nullptr;
    QCheckBox *m_calibration = nullptr;
    QLabel *m_minValue = nullptr;
    QLabel *m_maxValue = nullptr;
    QLabel *m_centerValue = nullptr;
    QPushButton *m_setMin = nullptr;
    QPushButton *m_setMax = nullptr;
    QPushButton *m_setCenter = nullptr;
    SteeringAngleGroup *m_steeringAngle = nullptr;
};

} // namespace rigvane
