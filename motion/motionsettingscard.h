/*
 * Declares the widget that shows one MotionSystemSettings value in sliders, a toggle and a row per
 * actuator, and reads it back. showSettings and settingsFromUi are the two directions of that
 * exchange. The actuator map is also held in m_workingSlots, beside the row widgets, and
 * chooseSlot takes an actuator and the slot picked for it. Requests that reach beyond the card
 * leave it as signals, such as buzzRequested with the actuator's number.
 */
#pragma once

#include "cadrelui/components/card.h"
#include "motion/motionsystemsettings.h"

#include <QList>

#include <array>

class QComboBox;
class QLabel;
class QPushButton;

namespace cadrel {
class ResponsiveGrid;
class SliderRow;
class Toggle;
}

namespace rigvane {

class MotionSystemController;

// The motion page's platform settings: an edited copy of the controller's settings, the sleep
// option and the actuators' positions on the rig, saved only on request.
class MotionSettingsCard : public cadrel::Card
{
    Q_OBJECT

public:
    // Plain pointers without a destructor: copying a row or dropping it from the list deletes no
    // widget.
    struct PositionRow
    {
        QWidget *row = nullptr;
        QComboBox *combo = nullptr;
        QPushButton *buzz = nullptr;
    };

    explicit MotionSettingsCard(MotionSystemController *controller, QWidget *parent = nullptr);

    void showSettings(const MotionSystemSettings &s);
    MotionSystemSettings settingsFromUi() const;
    void refreshUnsavedState();
    void refreshSleepNote();
    void rebuildPositionRows(int count, int platformDof);
    void refreshPositionRows();
    // The working map goes back to 0..5 when one of the rig's actuators has no position on it.
    void fitActuatorSlots(int count);

    // Handed out by value, so changing the returned array leaves the card's own map as it was.
    std::array<int, 6> workingActuatorSlots() const { return m_workingSlots; }
    void chooseSlot(int actuator, int slot);

    cadrel::SliderRow *strokeRow() const { return m_stroke; }
    cadrel::SliderRow *intensityRow() const { return m_intensity; }
    cadrel::SliderRow *travelRow() const { return m_travel; }
    cadrel::SliderRow *speedRow() const { return m_speed; }
    cadrel::SliderRow *accelRow() const { return m_accel; }
    cadrel::SliderRow *parkRow() const { return m_park; }
    cadrel::Toggle *sleepToggle() const { return m_sleepToggle; }
    cadrel::SliderRow *sleepRow() const { return m_sleepRow; }
    QLabel *sleepNote() const { return m_sleepNote; }
    QLabel *positionsNote() const { return m_positionsNote; }
    QLabel *unsavedLabel() const { return m_unsaved; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *revertButton() const { return m_revert; }
    // The list is a copy, but its entries point at the same widgets the card uses.
    QList<PositionRow> positionRows() const { return m_positionRows; }

Q_SIGNALS:
    void parkChanged();
    void buzzRequested(int actuator);
    // The position rows were refreshed; the bars' captions follow the stored map.
    void positionsRefreshed();

private:
    cadrel::SliderRow *makeSettingRow(const QString &label, int minimum, int maximum,
                                      const QString &unit);
    void onStrokeChanged(int stroke);
    void onSleepToggled(bool on);

    // Has no initializer, unlike the widget pointers below, so the constructor has to set it.
    MotionSystemController *m_controller;
    cadrel::ResponsiveGrid *m_grid = nullptr;
    cadrel::SliderRow *m_stroke = nullptr;
    cadrel::SliderRow *m_intensity = nullptr;
    cadrel::SliderRow *m_travel = nullptr;
    cadrel::SliderRow *m_speed = nullptr;
    cadrel::SliderRow *m_accel = nullptr;
    cadrel::SliderRow *m_park = nullptr;
    // Starts inside the 50 to 300 mm range that MotionSettingsStore::clamp keeps for the stroke.
    int m_lastStroke = 150;
    // Starts as the identity, the same map clamp falls back to, so it is a valid permutation from
    // the beginning.
    std::array<int, 6> m_workingSlots {0, 1, 2, 3, 4, 5};
    cadrel::Toggle *m_sleepToggle = nullptr;
    cadrel::SliderRow *m_sleepRow = nullptr;
    QLabel *m_sleepNote = nullptr;
    QWidget *m_positionsColumn = nullptr;
    QList<PositionRow> m_positionRows;
    QLabel *m_positionsNote = nullptr;
    QLabel *m_unsaved = nullptr;
    QPushButton *m_revert = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace rigvane
