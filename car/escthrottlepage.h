#pragma once

#include "car/escmodestate.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QFrame;
class QPushButton;
class QSlider;

namespace rigvane {

class CrsfRangePreview;
class RigvaneController;
struct AxisSettings;

// The "Throttle / Brake" page of the drive settings: the ESC mode, its CRSF values and the ESC
// presets, which every profile shares and which are saved or deleted at once from here.
class EscThrottlePage : public QWidget
{
    Q_OBJECT

public:
    explicit EscThrottlePage(RigvaneController *controller, QWidget *parent = nullptr);

    // Shows the ESC fields of settings (a preset that is gone falls back as the state decides).
    void load(const AxisSettings &settings);
    // Writes the ESC fields shown into settings.
    void writeTo(AxisSettings &settings) const;

Q_SIGNALS:
    void radioCalibrationRequested();

private:
    void fillEscModes();
    void showEscValues();
    void updateEscControls();
    void onEscModeChanged(int modeIndex);
    void onSavePreset();
    void onDeletePreset();
    void onEscPresetsChanged();
    void showPreview();

    EscModeState m_esc;
    QComboBox *m_escModeCombo = nullptr;
    QSlider *m_neutralSlider = nullptr;
    QSlider *m_forwardSlider = nullptr;
    QSlider *m_reverseSlider = nullptr;
    CrsfRangePreview *m_crsfPreview = nullptr;
    QPushButton *m_savePresetButton = nullptr;
    QPushButton *m_deletePresetButton = nullptr;
};

} // namespace rigvane
