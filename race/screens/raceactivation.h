#pragma once

#include <QObject>

class QPushButton;
class QTimer;
class QWidget;

namespace rigvane {

class RaceControl;
class RaceManager;

// Switching race control on and off from its page: the top bar's activation button, with its
// two-click deactivation while a session is on, and while race control is off the gate over the
// whole page that explains it and offers to switch it on. It only asks race control to change;
// changed() asks the page to refresh, which shows what race control reports back.
class RaceActivation : public QObject
{
    Q_OBJECT

public:
    // The gate covers page; button is the activation button, already in its bar.
    RaceActivation(RaceControl *control, RaceManager *manager, QPushButton *button, QWidget *page);

    // The activation button's click.
    void toggle();
    void refresh(bool on);
    // Gives the gate the page's whole rectangle.
    void fitGate();

    QTimer *deactivateTimer() const { return m_deactivateTimer; }
    QWidget *gate() const { return m_gate; }
    QPushButton *gateButton() const { return m_gateButton; }

Q_SIGNALS:
    void changed();

private:
    void buildGate();

    RaceControl *m_control;
    RaceManager *m_manager;
    QPushButton *m_button;
    QWidget *m_page;
    QTimer *m_deactivateTimer;
    QWidget *m_gate = nullptr;
    QPushButton *m_gateButton = nullptr;
};

} // namespace rigvane
