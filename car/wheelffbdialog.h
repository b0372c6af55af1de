#pragma once

#include "profiles/ffbfeel.h"

#include <QDialog>

#include <array>

class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class QVBoxLayout;

namespace cadrel {
class Segmented;
class SliderRow;
class Toggle;
} // namespace cadrel

namespace rigvane {

class FfbBar;
class RigvaneController;

// Checks whether the wheel base can play force feedback and tunes it live: every control calls
// the controller the moment it changes, so the opener copies nothing back. Shows whether the car
// sends the motion that road feel needs, plays short test forces and switches road feel on.
// Without a controller it shows the defaults and every control is inert.
class WheelFfbDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int TestStopMs = 450;
    static constexpr int ReceiverRefreshMs = 1000;
    static constexpr int CheckRowCount = 5;

    explicit WheelFfbDialog(RigvaneController *controller, QWidget *parent = nullptr);

    void done(int r) override;

public Q_SLOTS:
    void runCheck();
    void onEnableToggled(bool on);
    void onStrengthChanged(int pct);
    void onCenteringChanged(int pct);
    void pulse(float level);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildFeel(QVBoxLayout *column);
    void refreshReceiverLine();
    void applyFeelPreset(const FfbFeel &feel);
    void feelTexts();
    FfbFeel currentFeel() const;
    void commitFeel();
    void setCheckRow(int row, bool ok, const QString &label);
    void testForce(float direction);
    void onPresetLoaded();

    RigvaneController *m_controller = nullptr;
    QLabel *m_verdict = nullptr;
    std::array<QLabel *, CheckRowCount> m_checkRows{};
    QLabel *m_receiverLine = nullptr;
    QPushButton *m_enableButton = nullptr;
    QPushButton *m_testLeft = nullptr;
    QPushButton *m_testRight = nullptr;
    QSlider *m_strengthSlider = nullptr;
    QLabel *m_strengthValue = nullptr;
    QSlider *m_centeringSlider = nullptr;
    QLabel *m_centeringValue = nullptr;
    cadrel::SliderRow *m_dampingRow = nullptr;
    cadrel::SliderRow *m_minForceRow = nullptr;
    cadrel::Toggle *m_reverseToggle = nullptr;
    FfbBar *m_forceBar = nullptr;
    QTimer *m_testStopTimer = nullptr;
    cadrel::Segmented *m_feelSelector = nullptr;
    std::array<cadrel::SliderRow *, 5> m_feelSliders{};
    std::array<QLabel *, 5> m_feelHelp{};
    bool m_updating = false;
};

} // namespace rigvane
