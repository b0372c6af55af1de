#include "app/snapshotdialogs.h"

#include "app/dialoglauncher.h"
#include "app/dialogtable.h"
#include "app/mainwindow.h"
#include "cadrelui/messagebox.h"
#include "motion/motionwebdialog.h"
#include "race/screens/racecontrolpage.h"
#include "race/screens/racetvdialog.h"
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
        // The race control page opens it on the board it holds: one TV server for the program.
        {QStringLiteral("tv-board"),
         [](MainWindow &window) -> QDialog * {
             RaceControlPage *page = window.raceControlPage();
             if (!page)
                 return nullptr;
             return new RaceTvDialog(page->tvBoard(), window.raceManager(), &window);
         }},
    };
}

} // namespace

QList<SnapshotDialogs::Entry> SnapshotDialogs::all()
{
    QList<Entry> entries;
    for (const DialogEntry &row : dialogTable()) {
        Entry entry{row.name, {}};
        if (row.factory) {
            entry.build = [name = row.name](MainWindow &window) {
                return window.dialogLauncher()->build(name);
            };
        }
        entries.append(entry);
    }
    // After the helicopter dialogs, where the run has always photographed them, so that every
    // image keeps its name.
    const auto helicopterEnd = std::find_if(entries.begin(), entries.end(), [](const Entry &e) {
        return e.name == QLatin1String("heli-arming");
    });
    const qsizetype at = helicopterEnd == entries.end() ? entries.size()
                                                        : helicopterEnd - entries.begin() + 1;
    const QList<Entry> own = ownDialogs();
    for (qsizetype k = 0; k < own.size(); ++k)
        entries.insert(at + k, own.at(k));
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
