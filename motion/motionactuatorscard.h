#pragma once

#include "cadrelui/components/card.h"

#include <QList>
#include <QMap>

#include <array>

class QLabel;

namespace cadrel {
class Pill;
class VMeter;
}

namespace rigvane {

// The motion page's live view: one bar per actuator with its last reported position and the
// park marker, captioned with the rig position the actuator sits at.
class MotionActuatorsCard : public cadrel::Card
{
    Q_OBJECT

public:
    struct ActuatorBar
    {
        cadrel::VMeter *meter = nullptr;
        QLabel *nameLabel = nullptr;
        QLabel *valueLabel = nullptr;
        int mm = -1;   // -1 until the controller reports a position
    };

    explicit MotionActuatorsCard(QWidget *parent = nullptr);

    void setPlatformDof(int dof);
    void rebuildActuatorBars(int count, const QMap<int, int> &positions);
    // A position for an actuator the rig does not have is ignored.
    void setPosition(int actuator, int mm);
    // Fill colour for the link state; a park below 0 draws no marker.
    void updateBars(const QColor &fill, int strokeMm, int parkMm);
    void setCaptions(const std::array<int, 6> &actuatorSlots, int platformDof);

    // The short code of a rig position on the bars ("CH%1" on a two-actuator rig).
    static QString positionCode(int slot, int platformDof);

    cadrel::Pill *dofPill() const { return m_dofPill; }
    QList<ActuatorBar> bars() const { return m_bars; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Captions on one line where every one fits its bar, else wrapped, all of one height.
    void fitCaptions(int containerWidth);

    cadrel::Pill *m_dofPill = nullptr;
    QWidget *m_barsContainer = nullptr;
    QList<ActuatorBar> m_bars;
};

} // namespace rigvane
