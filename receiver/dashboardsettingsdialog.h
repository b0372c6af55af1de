#pragma once

#include "receiver/dashboardsettings.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QSlider;
class QSpinBox;

namespace rigvane {

// "Dashboard Settings": the display unit, top speed, acceleration and deceleration of the
// dashboard's simulated speed. Works on its own copy; the opener reads settings() back after
// Accepted.
class DashboardSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit DashboardSettingsDialog(const DashboardSettings &settings, QWidget *parent = nullptr);

    DashboardSettings settings() const { return m_settings; }

public Q_SLOTS:
    void onUnitChanged(int index);
    void onAccept();

private:
    DashboardSettings m_settings;
    bool m_showingMph = false;
    QComboBox *m_units = nullptr;
    QSpinBox *m_topSpeed = nullptr;
    QLabel *m_unitLabel = nullptr;
    QSlider *m_accel = nullptr;
    QSlider *m_decel = nullptr;
};

} // namespace rigvane
