#pragma once

#include "car/axisdetection.h"
#include "core/polldetector.h"
#include "profiles/axismapping.h"

#include <QPointer>
#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QTabWidget;
class QTimer;

namespace rigvane {

class AxisMappingRow;
class InputDevice;
class RigvaneController;
class ShifterGearPanel;
struct AxisSettings;

// The axis dialog's Mapping page: which raw axis of the wheel base, pedals or shifter feeds
// steering, throttle, brake and clutch, found by moving the control or taken from a wheel
// preset, with hardware inversion and combined pedals. Every mapping change goes to the
// controller at once (it stops a running car first), so Cancel keeps it.
class AxisMappingPage : public QWidget
{
    Q_OBJECT

public:
    enum DeviceKind { WheelBase = 0, Pedals = 1, Shifter = 2 };
    static constexpr int PollIntervalMs = 33;
    static constexpr int DetectTimeoutMs = 3000;

    AxisMappingPage(RigvaneController *controller, AxisSettings *working,
                    QWidget *parent = nullptr);

    const AxisMapping &workingMapping() const { return m_workingMapping; }
    int mappingDevice() const;
    int detectAxisIndex() const { return m_detectAxisIndex; }
    QComboBox *mappingDeviceCombo() const { return m_deviceCombo; }
    QComboBox *presetCombo() const { return m_presetCombo; }
    QCheckBox *combinedPedalsBox() const { return m_combinedBox; }
    QTabWidget *deviceTabs() const { return m_deviceTabs; }
    AxisMappingRow *row(int logicalIndex) const;
    ShifterGearPanel *shifterPanel() const { return m_shifterPanel; }
    QTimer *axisPollTimer() const { return m_detectRun->pollTimer(); }
    // The one time-out of axis and gear detection; whichever started last owns it.
    QTimer *detectTimeoutTimer() const { return m_detectTimeout; }

public Q_SLOTS:
    void onDetectAxis(int logicalIndex);
    void onDetectAxisTimeout(int logicalIndex);
    void pollAxisDetection();
    void onResetAxisMapping();
    void onPresetComboChanged(int index);
    void onMappingDeviceChanged(int kind);
    void onAxisInversionChanged(int logicalIndex, bool checked);
    void onCombinedPedalsChanged(bool checked);
    void refreshMappingView();
    // The live meters, from the selected device's last polled state.
    void updateMeters();
    // Ends an axis detection under way without a result; its row returns to normal.
    void cancelAxisDetection();

private:
    QWidget *buildPresetRow();
    QWidget *buildWheelTab();
    QWidget *buildPedalsTab();
    InputDevice *device(int kind) const;
    InputDevice *selectedDevice() const { return device(mappingDevice()); }
    bool isSelectedConnected() const;
    void applyMapping();
    void markCustom();
    void selectPreset(const QString &presetName);
    AxisDetection::Readings readings(InputDevice *device) const;
    PollDetector::Step sampleDetection();
    void endDetection(bool detected);

    RigvaneController *m_controller;
    AxisSettings *m_working;
    AxisMapping m_workingMapping;
    QComboBox *m_deviceCombo = nullptr;
    QComboBox *m_presetCombo = nullptr;
    QCheckBox *m_combinedBox = nullptr;
    QTabWidget *m_deviceTabs = nullptr;
    std::array<AxisMappingRow *, 4> m_rows{};
    ShifterGearPanel *m_shifterPanel = nullptr;

    int m_detectAxisIndex = -1;
    AxisDetection m_detection;
    QPointer<InputDevice> m_detectDevice;
    bool m_detectWasConnected = false;
    PollDetector *m_detectRun;
    QTimer *m_detectTimeout;
};

} // namespace rigvane
