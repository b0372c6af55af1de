/*
 * Asks the user how to change the theme and carries out the answer. Both accepting answers save
 * the opposite theme first; a restart then stops any transmission, flushes the settings, launches
 * a second process and quits this one only if that launch succeeded. The starter is a replaceable
 * function, and the controller may be null.
 */
#include "app/themeswitcher.h"

#include "app/themeswitchbox.h"
#include "core/rigvanecontroller.h"

#include "cadrelui/messagebox.h"
#include "cadrelui/components/toast.h"
#include "cadrelui/store/settingssync.h"
#include "cadrelui/theme/theme.h"

#include <QSettings>

namespace rigvane {

ThemeSwitcher::ThemeSwitcher(RigvaneController *controller, QWidget *window)
    : m_controller(controller)
    , m_window(window)
    , m_processStarter(startReplacementInstance)
{
}

void ThemeSwitcher::toggle()
{
    // Read once, so the question, the saved theme and the toast agree.
    const bool dark = cadrel::isDark();
    const bool transmitting = m_controller && m_controller->isRunning();
    switch (ThemeSwitchBox::ask(m_window, dark, transmitting)) {
    case ThemeSwitchBox::Cancel:
        return;
    case ThemeSwitchBox::NextStart:
        cadrel::saveTheme(!dark);
        cadrel::showToast(m_window, dark ? tr("Light mode from the next start")
                                         : tr("Dark mode from the next start"));
        return;
    case ThemeSwitchBox::RestartNow:
        cadrel::saveTheme(!dark);
        restart();
        return;
    }
}

void ThemeSwitcher::restart()
{
    // Stopped before the launch, and not resumed here if the launch fails.
    if (m_controller && m_controller->isRunning())
        m_controller->stopTransmission();
    const QString program = QCoreApplication::applicationFilePath();
    // The first argument is the program name, which the starter gets separately.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    // The new instance reads the saved theme: it must be on the disk before it starts.
    QSettings settings;
    syncSettings(settings);
    if (!m_processStarter || !m_processStarter(program, arguments)) {
        // The choice is saved; this instance keeps running and the next start has the new theme.
        cadrel::MessageBox::warning(m_window, tr("Restart failed"),
                             tr("Cadrel could not start itself again. The new colours apply the "
                                "next time you start it."));
        return;
    }
    QCoreApplication::quit();
}

} // namespace rigvane
