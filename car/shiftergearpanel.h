#pragma once

#include "profiles/shiftermapping.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;

namespace rigvane {

class RigvaneController;
class ShifterDetector;
struct AxisSettings;

// The axis dialog's Shifter tab: one row per shifter position with its button and a Detect
// button that learns it, and the per-gear throttle limits with the channel value each gives.
// Detected buttons and the limits go to the controller at once, so Cancel keeps them.
class ShifterGearPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int PositionCount = 9;
    static constexpr int GearCount = 7;
    static constexpr int DetectedShownMs = 1500;

    // working is the dialog's record; its gear-limit fields follow every change made here.
    ShifterGearPanel(RigvaneController *controller, AxisSettings *working,
                     QWidget *parent = nullptr);

    const ShifterMapping &workingShifterMapping() const { return m_workingShifterMapping; }
    int detectGearIndex() const { return m_detectGearIndex; }
    ShifterDetector *shifterDetector() const { return m_detector; }
    QLabel *mappingLabel(int position) const;
    QPushButton *detectButton(int position) const;
    // Gear index 0..6 for gears 1..7.
    QSpinBox *limitSpinBox(int gear) const;
    QLabel *limitValueLabel(int gear) const;
    QCheckBox *limitEnabledBox() const { return m_limitEnabled; }
    QPushButton *escInfoButton() const { return m_escInfo; }

    static QString positionName(int position);

public Q_SLOTS:
    void onDetectShifterGear(int position);
    void onDetectShifterGearTimeout(int position);
    void onGearThrottleLimitEnabledChanged(bool checked);
    void onGearThrottleLimitChanged(int gear, int percent);
    void onSetMaxThrottleClicked();
    void updateGearThrottleLimitLabels();
    // The controller's mapping into the rows (the tab was chosen again).
    void reloadShifterMapping();

public:
    // The single-shot time-out a gear detection starts, shared with whoever else detects
    // (the axis rows); without one shared, the panel makes its own.
    void shareDetectTimeout(QTimer *timer) { m_detectTimeout = timer; }
    QTimer *detectTimeoutTimer();

private:
    struct Row
    {
        QLabel *name = nullptr;
        QLabel *mapping = nullptr;
        QPushButton *detect = nullptr;
        int generation = 0;
    };

    void onDetectorFinished(int position, int buttonIndex, bool success);
    void onGearDetected(int position, int buttonIndex);
    void restoreRow(int position);
    void writeMappingLabels();
    void escRange(int *neutral, int *fullForward) const;

    RigvaneController *m_controller;
    AxisSettings *m_working;
    ShifterMapping m_workingShifterMapping;
    std::array<Row, PositionCount> m_rows{};
    std::array<QSpinBox *, GearCount> m_spins{};
    std::array<QLabel *, GearCount> m_values{};
    QCheckBox *m_limitEnabled = nullptr;
    QPushButton *m_escInfo = nullptr;
    QWidget *m_limitPanel = nullptr;
    ShifterDetector *m_detector = nullptr;
    QTimer *m_detectTimeout = nullptr;
    int m_detectGearIndex = -1;
};

} // namespace rigvane
