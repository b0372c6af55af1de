#pragma once

#include "heli/heliaxisdetection.h"
#include "profiles/helicopterconfig.h"

#include <QDialog>
#include <QPointer>

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QSlider;
class QTimer;
class QWidget;

namespace rigvane {

class InputDevice;
class RigvaneController;

// "Channel Mapping & Calibration": which axis of the helicopter joystick, throttle and pedals
// drives roll, pitch, collective and rudder, found by sweeping the control or picked by hand,
// and each function's travel, direction, deadzone and sensitivity. Reads the three devices on
// its own poll and edits a copy of the configuration; the opener reads config() after Accepted.
class HelicopterConfigDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int FunctionCount = 4;
    static constexpr int PollIntervalMs = 33;

    HelicopterConfigDialog(RigvaneController *controller, QWidget *parent = nullptr);

    void setConfig(const HelicopterConfig &config);
    HelicopterConfig config() const { return m_config; }

public Q_SLOTS:
    void onPollTick();
    void onDetectAxis(int fn);

private:
    enum Point { Min, Center, Max };

    QWidget *buildMappingTab();
    QGroupBox *buildMappingBlock(int fn, const QString &title);
    QWidget *buildCalibrationTab();
    QGroupBox *buildCalibrationBlock(int fn, const QString &title, bool withCenter);
    QComboBox *makeAxisPicker(const char *name);

    InputDevice *deviceFor(int fn) const;
    int &axisField(int fn);
    float functionValue(int fn) const;
    void startDetection(QComboBox *target, InputDevice *device, QLabel *label);
    void advanceDetection();
    void capturePoint(int fn, Point point);
    void showSplitState();
    void showSensitivity(int fn, int sliderValue);

    RigvaneController *m_controller;
    HelicopterConfig m_config;
    QTimer *m_pollTimer = nullptr;

    struct Function
    {
        QComboBox *picker = nullptr;
        QProgressBar *mappingBar = nullptr;
        QLabel *deviceLabel = nullptr;
        QProgressBar *calibrationBar = nullptr;
        std::array<QLabel *, 3> pointLabels{}; // no centre label for the collective
        QCheckBox *reverse = nullptr;
        QSlider *deadzone = nullptr;
        QLabel *deadzoneLabel = nullptr;
        QSlider *sensitivity = nullptr;
        QLabel *sensitivityLabel = nullptr;
    };
    std::array<Function, FunctionCount> m_functions;
    QCheckBox *m_splitPedals = nullptr;
    QLabel *m_pedalsAxisLabel = nullptr;
    QWidget *m_rightPedalRow = nullptr;
    QComboBox *m_rightPedalPicker = nullptr;

    // One detection at a time: the picker it will set, the device it watches, the label that
    // tells the user to sweep. No target: idle.
    QComboBox *m_detectTarget = nullptr;
    QPointer<InputDevice> m_detectDevice;
    QLabel *m_detectLabel = nullptr;
    HeliAxisDetection m_detection;
};

} // namespace rigvane
