#include "app/snapshotdialogs.h"

#include "app/dialoglauncher.h"
#include "app/dialogtable.h"
#include "app/mainwindow.h"
#include "cadrelui/messagebox.h"
#include "motion/motionwebdialog.h"
#include "receiver/dashboardsettingsdialog.h"

#include <algorithm>

namespace rigvane {

namespace {

// The dialogs only the run builds this way; each stands for one the window reaches by another
// road, with content of its own where the real one needs a live source.
QList<SnapshotDialogs::Entry> ownDialogs()
{
    return {
        {QStringLiteral("dash-settings"),
         [](MainWindow &window) -> QDialog * {
             // The dashboard's own gear button opens it on its settings; here the defaults show.
             DashboardSettings settings;
             settings.useMph = false;
             settings.topSpeedKmh = 120;
             settings.accel = 45;
             settings.decel = 90;
             return new DashboardSettingsDialog(settings, &window);
         }},
        // An example address: the panel's own is known only once it runs.
        {QStringLiteral("motion-web"),
         [](MainWindow &window) -> QDialog * {
             return new MotionWebDialog(QStringLiteral("http://192.168.1.20:8090"), &window);
         }},
        // A plain message box, as the window's short help boxes look.
        {QStringLiteral("msgbox"),
         [](MainWindow &window) -> QDialog * {
             return new cadrel::MessageBox(
                 QMessageBox::Information, SnapshotDialogs::tr("About Input Monitor"),
                 SnapshotDialogs::tr("View real-time input values from your connected devices."),
                 QMessageBox::Ok, &window);
         }},
    };
}

// The run's dialogs, in the order of its images.
const char *const kDialogOrder[] = {
    "axis",        "drive",       "buttons",        "led",       "transmission",  "ffb",
    "motion-output", "radio-cal", "pedal-verify",   "onboarding", "fw-receiver",  "fw-receiver-v4",
    "fw-soc-v2",   "web-status",  "profiles",       "disclaimer", "heli-config",  "heli-fly",
    "heli-curves", "heli-arming", "dash-settings",  "motion-web", "msgbox",
};

} // namespace

QList<SnapshotDialogs::Entry> SnapshotDialogs::all()
{
    const QList<Entry> own = ownDialogs();
    QList<Entry> entries;
    for (const char *name : kDialogOrder) {
        Entry entry{QLatin1String(name), {}};
        if (const DialogEntry *row = findDialog(entry.name)) {
            if (row->factory) {
                entry.build = [name = entry.name](MainWindow &window) {
                    return window.dialogLauncher()->build(name);
                };
            }
        } else {
            const auto it = std::find_if(own.begin(), own.end(), [&entry](const Entry &e) { return e.name == entry.name; });
            if (it != own.end())
                entry.build = it->build;
        }
        entries.append(entry);
    }
    return entries;
}

QDialog *SnapshotDialogs::build(MainWindow &window, const QString &name)
{
    const QList<Entry> entries = all();
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [&name](const Entry &e) { return e.name == name; });
    return it != entries.end() && it->build ? it->build(window) : nullptr;
}

} // namespace rigvane
