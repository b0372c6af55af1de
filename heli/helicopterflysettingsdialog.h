#pragma once

#include "profiles/helicopterconfig.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QSlider;

namespace rigvane {

// "Fly Settings": the collective's output range, the stick expo of roll, pitch and yaw, the
// dual rates with the mode made current on storing, and the throttle safety options. Edits a
// copy of the configuration; the opener reads config() after Accepted.
class HelicopterFlySettingsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit HelicopterFlySettingsDialog(QWidget *parent = nullptr);

    void setConfig(const HelicopterConfig &config);
    HelicopterConfig config() const { return m_config; }

private:
    struct SliderRow
    {
        QSlider *slider = nullptr;
        QLabel *value = nullptr;
    };

    SliderRow addSliderRow(QGridLayout *grid, int row, const QString &name, int low, int high,
                           const char *objectName);
    void showRates();

    HelicopterConfig m_config;
    SliderRow m_idle;
    SliderRow m_max;
    std::array<SliderRow, 3> m_expo; // roll, pitch, rudder
    QCheckBox *m_dualRates = nullptr;
    std::array<SliderRow, 3> m_rates; // beginner, sport, 3D
    QComboBox *m_mode = nullptr;
    QCheckBox *m_armAtIdle = nullptr;
    QCheckBox *m_softStart = nullptr;
    SliderRow m_ramp;
};

} // namespace rigvane
