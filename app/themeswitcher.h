#pragma once

#include "app/selfrestart.h"

#include <QCoreApplication>

class QWidget;

namespace rigvane {

class RigvaneController;

// The sidebar's theme switch: asks whether to restart now, saves the choice, and restarts the
// program (the car stopped first) or says why it could not.
class ThemeSwitcher
{
    Q_DECLARE_TR_FUNCTIONS(ThemeSwitcher)

public:
    // The window parents the question and the messages.
    ThemeSwitcher(RigvaneController *controller, QWidget *window);

    // Tests give a recorder.
    void setProcessStarter(ProcessStarter starter) { m_processStarter = std::move(starter); }
    void toggle();

private:
    void restart();

    RigvaneController *m_controller = nullptr;
    QWidget *m_window = nullptr;
    ProcessStarter m_processStarter;
};

} // namespace rigvane
