#pragma once

#include "profiles/axissettings.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

namespace rigvane {

class ReverseButtonDetection;
class RigvaneController;

// The "Car" page of the drive settings: throttle safety, smooth deceleration, the pit limiter and
// reverse mode, with the wheel button detection for the reverse toggle.
class EscCarPage : public QWidget
{
    Q_OBJECT

public:
    explicit EscCarPage(RigvaneController *controller, QWidget *parent = nullptr);

    // Shows the page's fields of settings; a value outside a control's range is kept as the
    // control shows it, so what is seen is saved.
    void load(const AxisSettings &settings);
    void writeTo(AxisSettings &settings) const;
    // Ends a running button detection without taking a button.
    void cancelDetection();

private:
    void onSmoothDecelChanged(bool checked);
    void onDecelRateChanged(int value);
    void onPitLimiterChanged(bool checked);
    void onPitLimiterSliderChanged(int value);
    void onReverseButtonChanged(int value);
    void onReverseMaxChanged(int value);
    void onReverseEnabledChanged(bool checked);
    void onDetectReverseButton();
    void finishDetection(int buttonIndex);

    QPointer<RigvaneController> m_controller;
    // Only the page's own fields are read from it.
    AxisSettings m_config;

    QCheckBox *m_smoothDecelCheck = nullptr;
    QSlider *m_decelRateSlider = nullptr;
    QLabel *m_decelRateLabel = nullptr;

    QCheckBox *m_pitLimiterCheck = nullptr;
    QSlider *m_pitLimiterSlider = nullptr;
    QLabel *m_pitLimiterLabel = nullptr;

    QCheckBox *m_reverseCheck = nullptr;
    QSpinBox *m_reverseButtonSpin = nullptr;
    QPushButton *m_detectButton = nullptr;
    QSpinBox *m_reverseMaxSpin = nullptr;
    QPointer<ReverseButtonDetection> m_detection;

    QCheckBox *m_softStartCheck = nullptr;
    QSlider *m_softStartDurationSlider = nullptr;
    QLabel *m_softStartDurationLabel = nullptr;
    QSlider *m_softStartFloorSlider = nullptr;
    QLabel *m_softStartFloorLabel = nullptr;

    QCheckBox *m_stuckThrottleCheck = nullptr;
    QCheckBox *m_spikeRejectionCheck = nullptr;
};

} // namespace rigvane
