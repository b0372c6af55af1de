#pragma once

#include "profiles/axissettings.h"

#include <QDialog>

class QTabWidget;
class QPushButton;
class QTimer;

namespace cadrel {
class Segmented;
}

namespace rigvane {

class AxisCalibrationPage;
class AxisMappingPage;
class PresetsPanel;
class RigvaneController;
class SteeringAngleGroup;

// "Axis Configuration": maps the car's input devices to steering, throttle, brake and clutch
// (Mapping page) and tunes each axis (Calibration page). It edits a copy of the axis settings;
// the opener hands axisSettings() to the controller after Accepted. Mapping changes, detected
// shifter buttons and the gear throttle limits go to the controller at once and outlive Cancel.
//
//   AxisConfigDialog dialog(controller, window);
//   dialog.setConfig(controller->axisSettings());
//   if (dialog.exec() == QDialog::Accepted)
//       controller->setAxisSettings(dialog.axisSettings());
class AxisConfigDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int LiveIntervalMs = 33;

    AxisConfigDialog(RigvaneController *controller, QWidget *parent = nullptr);
    ~AxisConfigDialog() override;

    void setConfig(const AxisSettings &settings);
    AxisSettings axisSettings() const { return m_workingSettings; }

    cadrel::Segmented *pageChooser() const { return m_pageChooser; }
    QTabWidget *pages() const { return m_pages; }
    AxisMappingPage *mappingPage() const { return m_mappingPage; }
    AxisCalibrationPage *calibrationPage() const { return m_calibrationPage; }
    SteeringAngleGroup *steeringAngleGroup() const;
    QTimer *liveTimer() const { return m_liveTimer; }
    QPushButton *applyButton() const { return m_apply; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *resetButton() const { return m_reset; }
    PresetsPanel *presetsPanel() const { return m_presets; }

public Q_SLOTS:
    // The 33 ms tick: axis previews, the wheel-angle readout and the mapping meters.
    void onInputUpdated();
    void onResetToDefaults();
    void onApply();
    // After a controls preset was applied through the controller: show what it applied.
    void onControlsPresetLoaded();

private:
    void buildUi();

    RigvaneController *m_controller;
    AxisSettings m_workingSettings;
    QTimer *m_liveTimer = nullptr;
    cadrel::Segmented *m_pageChooser = nullptr;
    QTabWidget *m_pages = nullptr;
    AxisMappingPage *m_mappingPage = nullptr;
    AxisCalibrationPage *m_calibrationPage = nullptr;
    PresetsPanel *m_presets = nullptr;
    QPushButton *m_reset = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_apply = nullptr;
};

} // namespace rigvane
