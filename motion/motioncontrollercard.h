#pragma once

#include "cadrelui/components/card.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace cadrel {
class BusyButton;
class Dot;
}

namespace rigvane {

// The motion page's controller row: the board's status, its serial port and the buttons that
// connect it and start the browser panel.
class MotionControllerCard : public cadrel::Card
{
    Q_OBJECT

public:
    explicit MotionControllerCard(QWidget *parent = nullptr);

    // Refills the port list, keeping the chosen port or preselecting the first motion controller.
    void refreshPorts();
    // The port name of the chosen item; empty for none.
    QString currentPortName() const;
    // Status, dot and Connect for the link: connected or not, and the board's state word.
    void refreshState(bool connected, const QString &state);

    cadrel::Dot *statusDot() const { return m_dot; }
    QLabel *statusLabel() const { return m_status; }
    QComboBox *portCombo() const { return m_ports; }
    cadrel::BusyButton *refreshButton() const { return m_refresh; }
    QPushButton *webButton() const { return m_web; }
    QPushButton *connectButton() const { return m_connect; }
    QLabel *webLinkLabel() const { return m_webLink; }

private:
    cadrel::Dot *m_dot = nullptr;
    QLabel *m_status = nullptr;
    QComboBox *m_ports = nullptr;
    cadrel::BusyButton *m_refresh = nullptr;
    QPushButton *m_web = nullptr;
    QPushButton *m_connect = nullptr;
    QLabel *m_webLink = nullptr;
};

} // namespace rigvane
