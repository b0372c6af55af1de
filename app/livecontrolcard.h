#pragma once

#include "cadrelui/components/card.h"

#include <climits>

class QLabel;
class QPushButton;

namespace cadrel {
class Meter;
}

namespace rigvane {

class RigvaneController;
class SteeringGaugeWidget;

// The car page's live-control card: the steering gauge, the gear, and bars for throttle, brake,
// clutch and the wheel's force-feedback level.
class LiveControlCard : public cadrel::Card
{
    Q_OBJECT

public:
    explicit LiveControlCard(QWidget *parent = nullptr);

    // Steering, pedals and gear as the controller reads them now.
    void showInputs(const RigvaneController &controller);
    void setHint(const QString &text);

    SteeringGaugeWidget *gauge() const { return m_gauge; }
    QLabel *gearLabel() const { return m_gear; }
    QLabel *hintLabel() const { return m_hint; }
    QPushButton *infoButton() const { return m_info; }
    // 0 throttle, 1 brake, 2 clutch, 3 force feedback.
    cadrel::Meter *meter(int row) const { return m_meters[row]; }
    QLabel *valueLabel(int row) const { return m_values[row]; }

public Q_SLOTS:
    // The road-feel force level -1..1.
    void showFfbLevel(float level);

Q_SIGNALS:
    void infoRequested();

private:
    // What the card shows is made from these alone.
    struct Reading
    {
        float degrees;
        int range;
        float pedals[3];
        int gear;
    };
    static bool sameReading(const Reading &a, const Reading &b);
    void showPedal(int row, float input);

    SteeringGaugeWidget *m_gauge = nullptr;
    QLabel *m_gear = nullptr;
    QLabel *m_hint = nullptr;
    QPushButton *m_info = nullptr;
    cadrel::Meter *m_meters[4] = {};
    QLabel *m_values[4] = {};
    // What the pedals' labels and the gear show now (nothing yet: the first reading is shown).
    int m_shownPercent[3] = {INT_MIN, INT_MIN, INT_MIN};
    int m_shownGear = INT_MIN;
    Reading m_shownReading = {};
    bool m_hasShown = false;
};

} // namespace rigvane
