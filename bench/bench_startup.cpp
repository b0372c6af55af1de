// How fast the program shows its first frame and how much memory it holds: the time from the
// start of the process to the first frame of the main window on the screen, the resident memory
// then, and the resident memory once every page has been shown.
//
// Each run is a process of its own (this program started again with --run), set up the way the
// program's own start sets itself up, so the time holds the loading of the libraries as well.
// Beside it, in the same run, a plain Qt window with a widget tree of the same order (113
// widgets, no style sheet, no timers), measured the same way.
//
//   bench_startup [--runs=3]

#include "benchsupport.h"

#include "app/applicationsetup.h"
#include "app/mainwindow.h"
#include "app/pagetable.h"
#include "app/resources.h"
#include "app/singleinstancelock.h"
#include "app/snapshotrunner.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern char **environ;

namespace {

// Stamps the moment the first paint of the window has gone to the screen.
class FirstFrame : public QObject
{
public:
    int64_t shownNs = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && shownNs == 0) {
            // The window's painting and the flush to the screen finish in this same pass; the
            // posted call runs after them.
            QTimer::singleShot(0, this, [this] {
                if (shownNs == 0)
                    shownNs = monotonicNs();
            });
        }
        return QObject::eventFilter(watched, event);
    }
};

// False when no frame came within 20 s.
bool waitForFirstFrame(const FirstFrame &firstFrame)
{
    QDeadlineTimer deadline(20000);
    while (firstFrame.shownNs == 0 && !deadline.hasExpired())
        runFor(5);
    return firstFrame.shownNs != 0;
}

int runOnce(int argc, char *argv[], int64_t startNs)
{
    rigvane::registerResources();
    QApplication app(argc, argv);
    QTranslator translator;
    rigvane::setUpApplication(app, translator);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    rigvane::SingleInstanceLock lock;
    lock.tryLock(0);

    FirstFrame firstFrame;
    MainWindow window;
    window.centralWidget()->installEventFilter(&firstFrame);
    window.show();
    if (!waitForFirstFrame(firstFrame))
        return 3;
    const double firstFrameMs = double(firstFrame.shownNs - startNs) / 1e6;
    const double firstMb = residentMb();

    for (int page : rigvane::SnapshotRunner::pageSchedule()) {
        window.goToPage(page);
        runFor(400);
    }
    window.goToPage(rigvane::Page::Dashboard);
    runFor(400);
    std::printf("%.1f %.1f %.1f\n", firstFrameMs, firstMb, residentMb());
    std::fflush(stdout);
    return 0;
}

// The plain window: a grid of labels, fields and buttons, shown once; its "every page" figure is
// taken after the same wait.
int runPlain(int argc, char *argv[], int64_t startNs)
{
    QApplication app(argc, argv);
    FirstFrame firstFrame;
    QWidget window;
    auto *grid = new QGridLayout(&window);
    for (int row = 0; row < 28; ++row) {
        grid->addWidget(new QLabel(QStringLiteral("Value %1").arg(row)), row, 0);
        grid->addWidget(new QLineEdit(QStringLiteral("%1").arg(row * 7)), row, 1);
        grid->addWidget(new QPushButton(QStringLiteral("Apply")), row, 2);
        grid->addWidget(new QLabel(QStringLiteral("ms")), row, 3);
    }
    window.installEventFilter(&firstFrame);
    window.resize(1280, 720);
    window.show();
    if (!waitForFirstFrame(firstFrame))
        return 3;
    const double firstFrameMs = double(firstFrame.shownNs - startNs) / 1e6;
    const double firstMb = residentMb();
    runFor(400);
    std::printf("%.1f %.1f %.1f\n", firstFrameMs, firstMb, residentMb());
    std::fflush(stdout);
    return 0;
}

struct Run
{
    double firstFrameMs = 0;
    double firstMb = 0;
    double allPagesMb = 0;
};

// Starts this program again for one run and reads its figures.
bool spawnRun(const char *self, const QString &home, Run &run, bool plain = false)
{
    int out[2];
    if (pipe(out) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const QByteArray start = QByteArray::number(qint64(monotonicNs()));
    QByteArray startArg = "--start-ns=" + start;
    QByteArray homeArg = "--home=" + home.toLocal8Bit();
    char *args[] = {const_cast<char *>(self),
                    const_cast<char *>(plain ? "--run-plain" : "--run"), startArg.data(),
                    homeArg.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self, &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return false;
    }
    QByteArray text;
    char buffer[256];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, n);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    const QList<QByteArray> fields = text.trimmed().split(' ');
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || fields.size() != 3)
        return false;
    run.firstFrameMs = fields[0].toDouble();
    run.firstMb = fields[1].toDouble();
    run.allPagesMb = fields[2].toDouble();
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && QByteArray(argv[1]) == "--run") {
        const QByteArray home = textArgument(argc, argv, "home");
        useBenchHome(QString::fromLocal8Bit(home));
        QStandardPaths::setTestModeEnabled(true);
        return runOnce(argc, argv, textArgument(argc, argv, "start-ns").toLongLong());
    }
    if (argc > 1 && QByteArray(argv[1]) == "--run-plain")
        return runPlain(argc, argv, textArgument(argc, argv, "start-ns").toLongLong());

    const int runs = intArgument(argc, argv, "runs", 3);
    std::vector<Run> figures;
    for (int i = 0; i < runs; ++i) {
        // A fresh start each time: no settings, no profiles, as after installing.
        QTemporaryDir home;
        Run run;
        if (!home.isValid() || !spawnRun(argv[0], home.path(), run)) {
            std::fprintf(stderr, "run %d failed\n", i + 1);
            return 1;
        }
        std::printf("run %d: first frame %.0f ms, resident %.1f MB then, %.1f MB after every page\n",
                    i + 1, run.firstFrameMs, run.firstMb, run.allPagesMb);
        figures.push_back(run);
    }
    std::vector<double> ms, first, all;
    for (const Run &run : figures) {
        ms.push_back(run.firstFrameMs);
        first.push_back(run.firstMb);
        all.push_back(run.allPagesMb);
    }
    std::vector<double> plainMs, plainMb;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir home;
        Run run;
        if (!home.isValid() || !spawnRun(argv[0], home.path(), run, true)) {
            std::fprintf(stderr, "plain window run %d failed\n", i + 1);
            return 1;
        }
        plainMs.push_back(run.firstFrameMs);
        plainMb.push_back(run.firstMb);
    }
    const double plainFirst = percentile(plainMs, 0.5);
    std::printf("median: first frame %.0f ms (goal <= 2x the plain window, %.0f ms), resident "
                "%.1f MB then (goal <= 48), %.1f MB after every page (goal <= 60)\n",
                percentile(ms, 0.5), 2 * plainFirst, percentile(first, 0.5), percentile(all, 0.5));
    std::printf("plain Qt window: first frame %.0f ms, resident %.1f MB (median of %d)\n",
                plainFirst, percentile(plainMb, 0.5), runs);
    return 0;
}
