#pragma once

#include "cadrelui/components/card.h"

#include <QList>
#include <QMap>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace cadrel {
class Dot;
class Segmented;
class SliderRow;
}

namespace rigvane {

class MotionRunButton;
class MotionSystemController;

// The motion page's test card: the test to run and its parameters, the live actuator sliders,
// the Run button and the homing, calibration and release actions.
class MotionTestCard : public cadrel::Card
{
    Q_OBJECT

public:
    using Clock = std::function<qint64()>;   // monotonic milliseconds

    // How long after the user's last move a report may not move a live slider back.
    static constexpr int HoldMs = 1500;

    struct HapticPreset
    {
        const char *name;
        int amplitudeTenthMm;
        int hz;
    };
    static const QList<HapticPreset> &hapticPresets();

    struct AxisRow
    {
        cadrel::SliderRow *slider = nullptr;
        QLabel *positionLabel = nullptr;
        qint64 lastMovedMs = -1;   // -1 until the user moves it
    };

    MotionTestCard(MotionSystemController *controller, Clock clock, QWidget *parent = nullptr);

    void setClock(Clock clock) { m_clock = std::move(clock); }

    // Replaces the selector's items without a signal or animation.
    void setTargets(const QStringList &labels, int index);
    void setActuatorCount(int count, int selectedActuator);
    void ensureAxisRow(int actuator, int strokeMm, const QMap<int, int> &positions);
    void showAxisRows(int count);
    void fitAxisRanges(int strokeMm);
    void setAxisRowsEnabled(bool enabled);
    // A report: labels always, sliders unless the user is holding or just moved them.
    void updateAxisRows(const QMap<int, int> &mmByAxis, bool canMove);
    // Shows the sections of one kind of test (DOF parameters for DOF tests and free control).
    void showSections(bool dofParameters, bool free, bool fullSystem, bool haptics);

    cadrel::Segmented *targetSelector() const { return m_targets; }
    cadrel::SliderRow *travelRow() const { return m_travel; }
    cadrel::SliderRow *speedRow() const { return m_speed; }
    cadrel::SliderRow *durationRow() const { return m_duration; }
    QWidget *dofSection() const { return m_dofSection; }
    // The full-system and haptics sections are built when first shown or asked for; until then
    // their rows hold their first values.
    QWidget *fullSection();
    cadrel::SliderRow *totalTimeRow();
    QWidget *hapticsSection();
    QList<QPushButton *> presetButtons();
    cadrel::SliderRow *amplitudeRow();
    cadrel::SliderRow *frequencyRow();
    cadrel::SliderRow *hapticDurationRow();
    bool isFullSectionShown() const { return m_fullSection && m_fullSection->isVisible(); }
    bool isHapticsSectionShown() const { return m_hapticsSection && m_hapticsSection->isVisible(); }
    // The free-control section (the actuator selector and one slider per actuator) is built
    // when first shown or asked for; until then what is pushed into it is kept as it would show.
    QWidget *freeSection();
    cadrel::Segmented *actuatorSelector();
    QMap<int, AxisRow> axisRows();
    bool isFreeSectionBuilt() const { return m_freeSection != nullptr; }
    bool isFreeSectionShown() const { return m_freeSection && m_freeSection->isVisible(); }
    MotionRunButton *runButton() const { return m_run; }
    QPushButton *homeButton() const { return m_home; }
    cadrel::Dot *homeDot() const { return m_homeDot; }
    QPushButton *calibrationButton() const { return m_calibration; }
    cadrel::Dot *calibrationDot() const { return m_calibrationDot; }
    QPushButton *releaseButton() const { return m_release; }
    QLabel *hintLabel() const { return m_hint; }

Q_SIGNALS:
    // The actuator selector's index: 0 for all, 1 for the first actuator.
    void actuatorChosen(int index);

private:
    // An actuator's slider as it would be shown, while the free section is not built.
    struct PendingAxisRow
    {
        int minimum = 0;
        int maximum = 0;
        int value = 0;
        QString position;
        bool enabled = true;
        bool visible = true;
    };

    QPushButton *makeActionButton(const QString &label, cadrel::Dot **dot, QWidget *parent);
    void buildFullSection();
    void buildHapticsSection();
    void buildFreeSection();
    void addAxisRow(int actuator, const PendingAxisRow &state);
    // Puts a section built late into its place among the card's sections, hidden.
    void placeSection(QWidget *section, QWidget *before);

    MotionSystemController *m_controller;
    Clock m_clock;
    cadrel::Segmented *m_targets = nullptr;
    QWidget *m_dofSection = nullptr;
    cadrel::SliderRow *m_travel = nullptr;
    cadrel::SliderRow *m_speed = nullptr;
    cadrel::SliderRow *m_duration = nullptr;
    QWidget *m_fullSection = nullptr;
    cadrel::SliderRow *m_totalTime = nullptr;
    QWidget *m_hapticsSection = nullptr;
    QList<QPushButton *> m_presets;
    cadrel::SliderRow *m_amplitude = nullptr;
    cadrel::SliderRow *m_frequency = nullptr;
    cadrel::SliderRow *m_hapticDuration = nullptr;
    QWidget *m_freeSection = nullptr;
    cadrel::Segmented *m_actuators = nullptr;
    QVBoxLayout *m_axisColumn = nullptr;
    QMap<int, AxisRow> m_axisRows;
    QMap<int, PendingAxisRow> m_pendingAxisRows;
    int m_actuatorCount = 0;
    int m_selectedActuator = -1;
    MotionRunButton *m_run = nullptr;
    QPushButton *m_home = nullptr;
    cadrel::Dot *m_homeDot = nullptr;
    QPushButton *m_calibration = nullptr;
    cadrel::Dot *m_calibrationDot = nullptr;
    QPushButton *m_release = nullptr;
    QLabel *m_hint = nullptr;
};

} // namespace rigvane
