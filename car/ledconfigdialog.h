/*
 * Declares a dialog in which all edits gather in one LedSettings member, `m_config`. The opener
 * loads it through setConfig() before showing the dialog and reads it back through config().
 * Public slots receive the widget changes, and private helpers redraw the parts of the window that
 * depend on the selected LED, zone or mode.
 */
#pragma once

#include "profiles/ledsettings.h"

#include <QDialog>

// The widgets are held only as pointers, so forward declarations suffice here. LedSettings is a
// value member and needs its full header.
class QCheckBox;
class QColor;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class QSpinBox;

namespace rigvane {

class ColorWheelWidget;
class RigvaneController;

// Edits a working copy of the receiver's LED strip settings: size, brightness, power, a power
// button and the colours in one of three modes. The opener stores `config()` on Accepted;
// "Apply to Receiver (USB)" stores it at once and pushes it over the receiver console.
class LedConfigDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LedConfigDialog(RigvaneController *controller, QWidget *parent = nullptr);

    void setConfig(const LedSettings &settings);
    // Returns a reference into the dialog; copy it if it must outlive the dialog.
    const LedSettings &config() const { return m_config; }

public Q_SLOTS:
    void onLedCountChanged(int value);
    void onBrightnessChanged(int value);
    void onPowerToggled(bool checked);
    void onModeChanged(int index);
    void onColorWheelChanged(const QColor &color);
    void onPreviousLed();
    void onNextLed();
    void onActivePercentageChanged(int value);
    void onPowerButtonChanged(int index);
    void onTriggerConfig();
    void onApply();
    void onInfoClicked();
    void onAddZone();
    void onRemoveZone();
    void onZoneSelected(int row);
    void onZoneStartChanged(int value);
    void onZoneEndChanged(int value);
    void onLedPushFinished(bool success, const QString &message);

private:
    void buildUi();
    void updateSwatch();
    void updateLedLabel();
    void refreshZoneList();
    void loadWheelColor();
    void loadZoneColor();
    void showZoneBounds();
    void updateModeGroups();
    bool zoneIndexValid() const;

    // A plain pointer that does not turn null when the controller is destroyed, so the controller
    // must outlive its use here.
    RigvaneController *m_controller = nullptr;
    // A copy held by value, separate from the settings object passed to setConfig().
    LedSettings m_config;

    QSpinBox *m_ledCountSpin = nullptr;
    QSlider *m_brightnessSlider = nullptr;
    QLabel *m_brightnessLabel = nullptr;
    QCheckBox *m_powerCheck = nullptr;
    QComboBox *m_modeCombo = nullptr;
    ColorWheelWidget *m_colorWheel = nullptr;
    QFrame *m_swatch = nullptr;
    QLabel *m_rgbLabel = nullptr;
    QGroupBox *m_ledSelectionGroup = nullptr;
    QLabel *m_ledLabel = nullptr;
    QPushButton *m_prevButton = nullptr;
    QPushButton *m_nextButton = nullptr;
    QSlider *m_activeSlider = nullptr;
    QLabel *m_activeLabel = nullptr;
    QComboBox *m_powerButtonCombo = nullptr;
    QPushButton *m_applyButton = nullptr;
    QGroupBox *m_zoneGroup = nullptr;
    QListWidget *m_zoneList = nullptr;
    QPushButton *m_addZoneButton = nullptr;
    QPushButton *m_removeZoneButton = nullptr;
    QSpinBox *m_zoneStartSpin = nullptr;
    QSpinBox *m_zoneEndSpin = nullptr;
};

} // namespace rigvane
