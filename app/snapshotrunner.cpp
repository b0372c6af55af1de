#include "app/snapshotrunner.h"

#include "app/snapshotdialogs.h"
#include "app/mainwindow.h"
#include "app/pagetable.h"

#include "cadrelui/sidebar.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace rigvane {

namespace {

int showTimeMs(int position)
{
    return SnapshotRunner::FirstShowMs + SnapshotRunner::StepMs * position;
}

QString twoDigits(int position)
{
    return QStringLiteral("%1").arg(position, 2, 10, QLatin1Char('0'));
}

void save(QWidget *widget, const QString &fileName)
{
    // The format follows the ".png" suffix; a folder that could not be made simply fails here.
    widget->grab().save(fileName);
}

} // namespace

bool SnapshotRunner::requested()
{
    return qEnvironmentVariableIsSet("VEQCADREL_SNAPSHOT_DIR");
}

void SnapshotRunner::start(MainWindow *window, const QString &folder)
{
    // An empty value still means snapshot mode; its images go to the working folder rather
    // than to the root of the file system.
    const QString out = folder.isEmpty() ? QStringLiteral(".") : folder;
    QDir().mkpath(out);

    if (const std::optional<QSize> size = parseSize(qEnvironmentVariable("VEQCADREL_SNAPSHOT_SIZE"))) {
        window->showNormal();
        window->resize(*size);
    }

    // One step per position, each at its own time. The timers fire in the order they are due,
    // so a show that ran late still has its grab before the next position is shown.
    auto steps = std::make_shared<QList<Step>>();
    const QList<int> pages = pageSchedule();
    for (int position = 0; position < pages.size(); ++position) {
        const int page = pages.at(position);
        const QString key = pageEntry(page).key;
        steps->append({[window, page]() -> QWidget * {
                           window->goToPage(page);
                           return window;
                       },
                       [key, out, position](QWidget *shown) { grabPageSnapshot(shown, key, out, position); }});
    }

    steps->append({[window]() -> QWidget * {
                       window->goToPage(Page::RcCar);
                       if (auto *sidebar = window->findChild<cadrel::Sidebar *>())
                           sidebar->setCollapsed(true, false);
                       return window;
                   },
                   [window, out](QWidget *) {
                       grabCollapsedSidebarSnapshot(window, out, CollapsedSidebarPosition);
                   }});

    const bool withDialogs = qEnvironmentVariableIsSet("VEQCADREL_SNAPSHOT_DIALOGS");
    if (withDialogs) {
        const QList<SnapshotDialogs::Entry> dialogs = SnapshotDialogs::all();
        for (int k = 0; k < dialogs.size(); ++k) {
            const QString name = dialogs.at(k).name;
            const int position = FirstDialogPosition + k;
            // A dialog that cannot be built keeps its slot, so every other image keeps its name
            // and its time.
            const bool buildable = bool(dialogs.at(k).build);
            steps->append({[window, name, buildable]() -> QWidget * {
                               if (!buildable)
                                   return nullptr;
                               QDialog *dialog = SnapshotDialogs::build(*window, name);
                               if (!dialog)
                                   return nullptr;
                               dialog->setAttribute(Qt::WA_DeleteOnClose);
                               dialog->show();
                               return dialog;
                           },
                           [name, out, position](QWidget *shown) {
                               grabDialogSnapshot(shown, name, out, position);
                           }});
        }
    }

    for (int position = 0; position < steps->size(); ++position)
        schedule(window, position, steps->at(position));
    QTimer::singleShot(quitTimeMs(withDialogs), Qt::PreciseTimer, QCoreApplication::instance(),
                       &QCoreApplication::quit);
}

// Precise timers throughout: a coarse one may fire up to 5 % early, which could put a grab
// before the fade of its page has ended.
void SnapshotRunner::schedule(QObject *context, int position, const Step &step)
{
    // The shown widget may be gone by the time of the grab (a dialog closed by itself or by the
    // user); then there is nothing to photograph.
    auto shown = std::make_shared<QPointer<QWidget>>();
    QTimer::singleShot(showTimeMs(position), Qt::PreciseTimer, context,
                       [step, shown] { *shown = step.show(); });
    QTimer::singleShot(showTimeMs(position) + GrabDelayMs, Qt::PreciseTimer, context, [step, shown] {
        if (*shown)
            step.grab(*shown);
    });
}

std::optional<QSize> SnapshotRunner::parseSize(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    if (parts.size() != 2)
        return std::nullopt;
    bool widthOk = false;
    bool heightOk = false;
    const int width = parts.at(0).toInt(&widthOk);
    const int height = parts.at(1).toInt(&heightOk);
    if (!widthOk || !heightOk || width <= 0 || height <= 0)
        return std::nullopt;
    return QSize(width, height);
}

QList<int> SnapshotRunner::pageSchedule()
{
    return {Page::Dashboard,     Page::VehicleChooser, Page::RcCar,       Page::RcHelicopter,
            Page::MotionChooser, Page::MotionPanel,    Page::RaceControl, Page::Info};
}

int SnapshotRunner::quitTimeMs(bool withDialogs)
{
    const int positions = withDialogs ? FirstDialogPosition + DialogCount : FirstDialogPosition;
    return showTimeMs(positions) + QuitDelayMs;
}

// The folder is substituted in the same pass as the other parts, so a folder name holding
// "%2" stays what it is.
QString SnapshotRunner::pageFileName(const QString &folder, int position, const QString &pageKey)
{
    return QStringLiteral("%1/%2-%3.png").arg(folder, twoDigits(position), pageKey);
}

QString SnapshotRunner::collapsedSidebarFileName(const QString &folder, int position)
{
    return QStringLiteral("%1/%2-sidebar-collapsed.png").arg(folder, twoDigits(position));
}

QString SnapshotRunner::dialogFileName(const QString &folder, int position,
                                       const QString &dialogName)
{
    return QStringLiteral("%1/%2-dlg-%3.png").arg(folder, twoDigits(position), dialogName);
}

void SnapshotRunner::grabPageSnapshot(QWidget *window, const QString &pageKey,
                                      const QString &folder, int position)
{
    save(window, pageFileName(folder, position, pageKey));
}

void SnapshotRunner::grabCollapsedSidebarSnapshot(MainWindow *window, const QString &folder,
                                                  int position)
{
    save(window, collapsedSidebarFileName(folder, position));
    if (auto *sidebar = window->findChild<cadrel::Sidebar *>())
        sidebar->setCollapsed(false, false);
}

void SnapshotRunner::grabDialogSnapshot(QWidget *dialog, const QString &dialogName,
                                        const QString &folder, int position)
{
    save(dialog, dialogFileName(folder, position, dialogName));
    dialog->close();
}

} // namespace rigvane
