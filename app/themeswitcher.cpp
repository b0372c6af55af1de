#include "app/themeswitcher.h"

#include "app/themeswitchbox.h"
#include "core/rigvanecontroller.h"

#include "cadrelui/messagebox.h"
#include "cadrelui/components/toast.h"
#include "cadrelui/store/settingssync.h"
#include "cadrelui/theme/theme.h"

#include <QSettings>

namespace rigvane {

namespace {
// The page a restart for the theme left, read and cleared by the next start.
const char kRestartPageKey[] = "ui/restartPage";
} // namespace

ThemeSwitcher::ThemeSwitcher(RigvaneController *controller, QWidget *window)
    : m_controller(controller)
    , m_window(window)
    , m_processStarter(startReplacementInstance)
{
}

int ThemeSwitcher::takeRestartPage()
{
    QSettings settings;
    const int page = settings.value(QLatin1String(kRestartPageKey), -1).toInt();
    settings.remove(QLatin1String(kRestartPageKey));
    return page;
}

void ThemeSwitcher::toggle(int currentPage)
{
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
        restart(currentPage);
        return;
    }
}

void ThemeSwitcher::restart(int currentPage)
{
    if (m_controller && m_controller->isRunning())
        m_controller->stopTransmission();
    const QString program = QCoreApplication::applicationFilePath();
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    QSettings settings;
    settings.setValue(QLatin1String(kRestartPageKey), currentPage);
    syncSettings(settings);
    if (!m_processStarter || !m_processStarter(program, arguments)) {
        settings.remove(QLatin1String(kRestartPageKey));
        // The choice is saved; this instance keeps running and the next start has the new theme.
        cadrel::MessageBox::warning(m_window, tr("Restart failed"),
                             tr("Cadrel could not start itself again. The new colours apply the "
                                "next time you start it."));
        return;
    }
    QCoreApplication::quit();
}

} // namespace rigvane
