#pragma once

#include <QWidget>

#include <array>

class QTabWidget;

namespace rigvane {

class AxisSettingsGroup;
class RigvaneController;
struct AxisSettings;

// The axis dialog's Calibration page: one tab of axis settings per control with its live
// preview, and the "About Axis Settings" help.
class AxisCalibrationPage : public QWidget
{
    Q_OBJECT

public:
    AxisCalibrationPage(RigvaneController *controller, AxisSettings *working,
                        QWidget *parent = nullptr);

    AxisSettingsGroup *group(int axis) const;
    QTabWidget *axisTabs() const { return m_tabs; }

    // Shows the record's values on every tab.
    void load();
    void updatePreviews();

public Q_SLOTS:
    void onAxisSettingsInfoClicked();

private:
    QTabWidget *m_tabs = nullptr;
    std::array<AxisSettingsGroup *, 4> m_groups{};
};

} // namespace rigvane
