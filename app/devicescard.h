#pragma once

#include "cadrelui/components/card.h"

#include <QList>

class QComboBox;
class QLabel;
class QPushButton;

namespace cadrel {
class BusyButton;
class DeviceRow;
} // namespace cadrel

namespace rigvane {

struct InputDeviceInfo;
struct SerialPortInfo;

// The car page's Devices card: a collapsible list of the transmitter, wheel base, pedals and
// shifter rows with a Refresh button. It fills the choosers; connecting is the page's job.
class DevicesCard : public cadrel::Card
{
    Q_OBJECT

public:
    enum Row : int { Transmitter = 0, WheelBase = 1, Pedals = 2, Shifter = 3, RowCount = 4 };

    explicit DevicesCard(QWidget *parent = nullptr);

    cadrel::DeviceRow *row(int which) const { return m_rows[which]; }
    cadrel::BusyButton *refreshButton() const { return m_refresh; }
    QPushButton *collapseButton() const { return m_collapse; }
    QWidget *body() const { return m_body; }
    QLabel *subtitleLabel() const { return m_subtitle; }

    // Refill one chooser, ending on its placeholder, then refresh the row's button.
    void fillSerialCombo(const QList<SerialPortInfo> &ports);
    void fillDeviceCombo(int which, const QList<InputDeviceInfo> &devices);

    // "%1 (%2 axes, %3 btn)" plus " [FFB]" for a wheel with force feedback.
    static QString inputDeviceLabel(const InputDeviceInfo &device);

private:
    cadrel::DeviceRow *m_rows[RowCount] = {};
    cadrel::BusyButton *m_refresh = nullptr;
    QPushButton *m_collapse = nullptr;
    QWidget *m_body = nullptr;
    QLabel *m_subtitle = nullptr;
};

} // namespace rigvane
