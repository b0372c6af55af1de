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

    const QList<int> pages = pageSchedule();
    for (int position = 0; position < pages.size(); ++position) {
        const int page = pages.at(position);
        const QString key = pageEntry(page).key;
        QTimer::singleShot(showTimeMs(position), window, [window, page, key, out, position] {
            window->goToPage(page);
            QTimer::singleShot(GrabDelayMs, window, [window, key, out, position] {
                grabPageSnapshot(window, key, out, position);
            });
        });
    }

    QTimer::singleShot(showTimeMs(CollapsedSidebarPosition), window, [window, out] {
        window->goToPage(Page::RcCar);
        if (auto *sidebar = window->findChild<cadrel::Sidebar *>())
            sidebar->setCollapsed(true, false);
        QTimer::singleShot(GrabDelayMs, window, [window, out] {
            grabCollapsedSidebarSnapshot(window, out, CollapsedSidebarPosition);
        });
    });

    const bool withDialogs = qEnvironmentVariableIsSet("VEQCADREL_SNAPSHOT_DIALOGS");
    if (withDialogs) {
        const QList<SnapshotDialogs::Entry> dialogs = SnapshotDialogs::all();
        for (int k = 0; k < dialogs.size(); ++k) {
            // A dialog that cannot be built keeps its slot, so every other image keeps its name
            // and its time.
            if (!dialogs.at(k).build)
                continue;
            const QString name = dialogs.at(k).name;
            const int position = FirstDialogPosition + k;
            QTimer::singleShot(showTimeMs(position), window, [window, name, out, position] {
                QDialog *dialog = SnapshotDialogs::build(*window, name);
                if (!dialog)
                    return;
                dialog->setAttribute(Qt::WA_DeleteOnClose);
                dialog->show();
                // The dialog may be gone by the time of the grab (closed by itself or by the
                // user); then there is nothing to photograph.
                const QPointer<QWidget> guard(dialog);
                QTimer::singleShot(GrabDelayMs, window, [guard, name, out, position] {
                    if (guard)
                        grabDialogSnapshot(guard, name, out, position);
                });
            });
        }
    }

    // Precise: a coarse timer may fire up to 5 % early, before the last image was taken.
    QTimer::singleShot(quitTimeMs(withDialogs), Qt::PreciseTimer, QCoreApplication::instance(),
                       &QCoreApplication::quit);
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
