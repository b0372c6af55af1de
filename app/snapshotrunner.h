#pragma once

#include <QList>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class MainWindow;
class QObject;
class QWidget;

namespace rigvane {

// Snapshot mode: the program photographs itself unattended. It shows every page in turn, saves
// a PNG of the whole window for each, one with the sidebar collapsed and, when asked, one of
// each setup dialog, then quits. Everything runs from single-shot timers set at the start, so a
// run takes the same time and needs no device and no user.
class SnapshotRunner
{
public:
    // Every position p (pages, collapsed sidebar, dialogs) is shown at FirstShowMs + StepMs x p
    // and saved GrabDelayMs later, counted from start(); the run quits QuitDelayMs after the
    // time the next position would be shown.
    static constexpr int FirstShowMs = 800;
    static constexpr int StepMs = 1300;
    static constexpr int GrabDelayMs = 900;
    static constexpr int QuitDelayMs = 400;
    static constexpr int PageCount = 8;
    static constexpr int CollapsedSidebarPosition = 8;
    static constexpr int FirstDialogPosition = 9;
    // The dialogs photographed (SnapshotDialogs::all()); dialog k has position
    // FirstDialogPosition + k.
    static constexpr int DialogCount = 23;

    // Whether this process was started to photograph itself ("VEQCADREL_SNAPSHOT_DIR" set, even
    // empty): such a run neither takes the single-instance lock nor reaches for the user's saved
    // devices.
    static bool requested();

    // Schedules the whole run and returns at once. Reads "VEQCADREL_SNAPSHOT_SIZE" and
    // "VEQCADREL_SNAPSHOT_DIALOGS".
    static void start(MainWindow *window, const QString &folder);

    // "WxH" with a lower-case x and two integers greater than 0; anything else is no size.
    static std::optional<QSize> parseSize(const QString &text);

    // The page shown at each position of the run, in order.
    static QList<int> pageSchedule();
    // When the application quits, counted from start().
    static int quitTimeMs(bool withDialogs);

    static QString pageFileName(const QString &folder, int position, const QString &pageKey);
    static QString collapsedSidebarFileName(const QString &folder, int position);
    static QString dialogFileName(const QString &folder, int position, const QString &dialogName);

    // Each renders the widget it is given and saves it under the file name above; a file that
    // cannot be written is left out without a word. The sidebar one expands the sidebar again
    // afterwards; the dialog one closes the dialog (which deletes it when marked so).
    static void grabPageSnapshot(QWidget *window, const QString &pageKey, const QString &folder,
                                 int position);
    static void grabCollapsedSidebarSnapshot(MainWindow *window, const QString &folder,
                                             int position);
    static void grabDialogSnapshot(QWidget *dialog, const QString &dialogName,
                                   const QString &folder, int position);

private:
    // One position of the run: what to show (null: nothing to photograph) and how to save it.
    struct Step
    {
        std::function<QWidget *()> show;
        std::function<void(QWidget *)> grab;
    };
    // Shows the step at its position's time and saves it GrabDelayMs later.
    static void schedule(QObject *context, int position, const Step &step);
};

} // namespace rigvane
