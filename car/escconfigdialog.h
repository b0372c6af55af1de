#pragma once

#include "car/escmodestate.h"
#include "profiles/axissettings.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QVBoxLayout;

namespace rigvane {

class CrsfRangePreview;
class ReverseButtonDetection;
class RigvaneController;
class SteeringRangePreview;

// "Drive Settings": edits a copy of the car's drive settings (ESC range and presets, steering
// end points and trim, throttle safety, smooth deceleration, pit limiter, reverse). Its opener
// loads the copy with setConfig and, on Accepted, hands config() to the controller. Three things
// act at once: ESC preset edits (the presets are shared by every profile), and the steering end
// points, which go live to the controller as they move and are put back unless accepted.
class EscConfigDialog : public QDialog
{
    Q_OBJECT

public:
    EscConfigDialog(RigvaneController *controller, QWidget *parent = nullptr);
    ~EscConfigDialog() override;

    // Loads the whole record and shows it; pushes its steering end points to the controller.
    void setConfig(const AxisSettings &settings);
    // The working record, every field carried through.
    AxisSettings config() const;

    // What the radio calibration wizard measured, loaded as custom ESC values and end points
    // into the still open dialog; they reach the profile only when the dialog is accepted.
    void applyRadioCalibration(int throttleMax, int throttleNeutral, int throttleReverse,
                               int steeringLeft, int steeringCenter, int steeringRight);

    void done(int result) override;

Q_SIGNALS:
    void radioCalibrationRequested();

private Q_SLOTS:
    void onEscModeChanged(int modeIndex);
    void onSmoothDecelChanged(bool checked);
    void onDecelRateChanged(int value);
    void onNeutralSliderChanged(int value);
    void onForwardSliderChanged(int value);
    void onReverseSliderChanged(int value);
    void onSteeringLeftSliderChanged(int value);
    void onSteeringCenterSliderChanged(int value);
    void onSteeringRightSliderChanged(int value);
    void onSteeringTrimChanged(int trim);
    void onPitLimiterChanged(bool checked);
    void onPitLimiterSliderChanged(int value);
    void onReverseEnabledChanged(bool checked);
    void onReverseButtonChanged(int value);
    void onReverseMaxChanged(int value);
    void onDetectReverseButton();
    void onResetToDefaults();
    void onApply();
    void onSavePreset();
    void onDeletePreset();
    void onEscPresetsChanged();
    void onRadioCalibration();

private:
    void buildUi();
    QWidget *buildThrottleTab();
    QWidget *buildSteeringTab();
    QWidget *buildCarTab();
    QFrame *makeCard(QWidget *page, const QString &title, const QString &subtitle,
                     bool large = false);
    QSlider *makeSliderRow(QWidget *parent, const QString &label, int minimum, int maximum,
                           int value, QVBoxLayout *layout, const QString &labelColour);
    QSlider *makeValueSlider(QWidget *parent, const QString &caption, int minimum, int maximum,
                             QLabel **valueLabel, QVBoxLayout *layout, int labelMinWidth = 30);
    QCheckBox *makeOption(QWidget *parent, const QString &title, const QString &description,
                          QVBoxLayout *layout);
    void fillEscModes();
    void showEscValues();
    void updateEscControls();
    void updatePresetButton();
    void showSteering();
    void pushSteering();
    void restoreSteering();
    void finishDetection(int buttonIndex);
    static void setSliderRowEnabled(QSlider *slider, bool enabled);
    static void setSliderRowValue(QSlider *slider, int value);

    QPointer<RigvaneController> m_controller;
    AxisSettings m_config;
    EscModeState m_esc;

    QComboBox *m_escModeCombo = nullptr;
    QSlider *m_neutralSlider = nullptr;
    QSlider *m_forwardSlider = nullptr;
    QSlider *m_reverseSlider = nullptr;
    CrsfRangePreview *m_crsfPreview = nullptr;

    QSlider *m_trimSlider = nullptr;
    QLabel *m_trimLabel = nullptr;
    bool m_trimGuard = false;
    QSlider *m_leftSlider = nullptr;
    QSlider *m_centerSlider = nullptr;
    QSlider *m_rightSlider = nullptr;
    SteeringRangePreview *m_steeringPreview = nullptr;
    int m_savedLeft = 0;
    int m_savedCenter = 1024;
    int m_savedRight = 2047;
    // Set once done() ran, so the destructor knows whether the end points were put back.
    bool m_finished = false;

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
    QLabel *m_reverseNote = nullptr;
    QPointer<ReverseButtonDetection> m_detection;

    QCheckBox *m_softStartCheck = nullptr;
    QSlider *m_softStartDurationSlider = nullptr;
    QLabel *m_softStartDurationLabel = nullptr;
    QSlider *m_softStartFloorSlider = nullptr;
    QLabel *m_softStartFloorLabel = nullptr;

    QCheckBox *m_stuckThrottleCheck = nullptr;
    QCheckBox *m_spikeRejectionCheck = nullptr;

    QPushButton *m_savePresetButton = nullptr;
    QPushButton *m_deletePresetButton = nullptr;

    QFrame *m_crsfCard = nullptr;
    QFrame *m_steeringCard = nullptr;
};

} // namespace rigvane
