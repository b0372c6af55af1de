#pragma once

#include "cadrelui/components/card.h"
#include "profiles/helicopterconfig.h"

#include <array>

class QLabel;

namespace cadrel {
class Meter;
class Segmented;
} // namespace cadrel

namespace rigvane {

class HeliControlGaugeWidget;
class RigvaneController;

// The helicopter page's "Live control" card: the gauge and the four main channels' meters and
// pulse widths for the sticks as they are now, and the dual-rate chips that pick the rate flown.
class HeliLiveControlCard : public cadrel::Card
{
    Q_OBJECT

public:
    enum LiveAxis { RollAxis = 0, PitchAxis, CollectiveAxis, RudderAxis, LiveAxisCount };

    HeliLiveControlCard(RigvaneController *controller, QWidget *parent);

    // Reads the three role devices and shows what config makes of them.
    void showSticks(const HelicopterConfig &config);
    // The chips follow the profile's dual rates and the mode flown.
    void updateRateChips();

    HeliControlGaugeWidget *gauge() const { return m_gauge; }
    cadrel::Meter *meter(int axis) const { return m_meters[std::size_t(axis)]; }
    QLabel *valueLabel(int axis) const { return m_valueLabels[std::size_t(axis)]; }
    cadrel::Segmented *rateChips() const { return m_rateChips; }

private:
    RigvaneController *m_controller;
    HeliControlGaugeWidget *m_gauge = nullptr;
    std::array<cadrel::Meter *, LiveAxisCount> m_meters{};
    std::array<QLabel *, LiveAxisCount> m_valueLabels{};
    // The pulse width each label shows, so that a label is written only when it changes.
    std::array<int, LiveAxisCount> m_shownUs{-1, -1, -1, -1};
    cadrel::Segmented *m_rateChips = nullptr;
    bool m_rateGuard = false;
};

} // namespace rigvane
