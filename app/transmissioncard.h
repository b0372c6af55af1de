#pragma once

#include "cadrelui/components/card.h"

class QLabel;
class QPushButton;

namespace cadrel {
class Toggle;
class TxButton;
} // namespace cadrel

namespace rigvane {

// The car page's Transmission card: the state of the three required devices, the start/stop
// button with its hint, the wheel-health notice, the force-feedback and motion-rig rows and the
// hidden auto-start switch that mirrors the controller's flag.
class TransmissionCard : public cadrel::Card
{
    Q_OBJECT

public:
    enum Line : int { TransmitterLine = 0, WheelBaseLine = 1, PedalsLine = 2, LineCount = 3 };

    explicit TransmissionCard(QWidget *parent = nullptr);

    // Icon and text of one status line.
    void setLine(int line, bool connected, const QString &text);

    cadrel::TxButton *startStopButton() const { return m_startStop; }
    QLabel *hintLabel() const { return m_hint; }
    QLabel *lineIcon(int line) const { return m_icons[line]; }
    QLabel *lineText(int line) const { return m_texts[line]; }
    QWidget *wheelHealthBox() const { return m_healthBox; }
    QLabel *wheelHealthLabel() const { return m_healthLabel; }
    QPushButton *wheelHealthButton() const { return m_healthButton; }
    cadrel::Toggle *ffbToggle() const { return m_ffbToggle; }
    QLabel *ffbStatus() const { return m_ffbStatus; }
    QPushButton *ffbSetupButton() const { return m_ffbSetup; }
    cadrel::Toggle *motionToggle() const { return m_motionToggle; }
    QLabel *motionStatus() const { return m_motionStatus; }
    QPushButton *motionSetupButton() const { return m_motionSetup; }
    QPushButton *autoStartButton() const { return m_autoStart; }

private:
    void addRigRow(QVBoxLayout *body, const QString &title, const QString &subtitle,
                   cadrel::Toggle **toggle, QLabel **status, QPushButton **setup);

    QLabel *m_icons[LineCount] = {};
    QLabel *m_texts[LineCount] = {};
    cadrel::TxButton *m_startStop = nullptr;
    QLabel *m_hint = nullptr;
    QWidget *m_healthBox = nullptr;
    QLabel *m_healthLabel = nullptr;
    QPushButton *m_healthButton = nullptr;
    cadrel::Toggle *m_ffbToggle = nullptr;
    QLabel *m_ffbStatus = nullptr;
    QPushButton *m_ffbSetup = nullptr;
    cadrel::Toggle *m_motionToggle = nullptr;
    QLabel *m_motionStatus = nullptr;
    QPushButton *m_motionSetup = nullptr;
    QPushButton *m_autoStart = nullptr;
};

} // namespace rigvane
