// What the program costs the GUI thread while nothing happens: the main window on each page for a
// while, with the window active and with another program's window active, and a few cases the
// user meets often (the car page after the Telemetry window was opened and closed, the
// full-screen dashboard with no data, the window minimised).
//
// The backdrop and the other animations only run on a real display (motion is off on the
// offscreen platform), so ./dev bench runs this under a virtual X server.
//
//   bench_idle [--seconds=10] [--case=NAME] [--paints]
//     NAME: a page key, "telemetry-closed", "dashboard-fullscreen", "minimised" or "inactive";
//     --paints lists the widgets that paint most while each figure is taken, and the timers that
//     fire.
//
// Each figure counts the event loop's wake-ups and the paints as well (the deterministic side of
// it), and each state ends with its floor: the timers that ran, alone in an empty program.

#include "benchsupport.h"
#include "paintcounter.h"

#include "app/dialoglauncher.h"
#include "app/mainwindow.h"
#include "app/pagetable.h"
#include "app/resources.h"
#include "app/snapshotrunner.h"
#include "receiver/dashboardwidget.h"

#include "cadrelui/components/paintbands.h"
#include "cadrelui/theme/motion.h"
#include "cadrelui/theme/theme.h"

#include <QAbstractAnimation>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QDialog>
#include <QElapsedTimer>
#include <QGraphicsEffect>
#include <QGuiApplication>
#include <QHash>
#include <QLoggingCategory>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int kSettleMs = 1500;

bool g_countPaints = false;

// With --paints as well: the timers and animations that run in the window and the controller.
QStringList runningClocks(const QList<QObject *> &roots)
{
    QStringList out;
    for (QObject *root : roots) {
        for (QTimer *timer : root->findChildren<QTimer *>()) {
            if (timer->isActive())
                out << QStringLiteral("timer %1 %2 ms (in %3)")
                           .arg(timer->objectName(), QString::number(timer->interval()),
                                QString::fromLatin1(timer->parent()->metaObject()->className()));
        }
        // A widget drawn through an effect is drawn whole into the effect's image whenever
        // anything under it repaints.
        for (QWidget *widget : root->findChildren<QWidget *>()) {
            if (widget->graphicsEffect() && widget->isVisible())
                out << QStringLiteral("effect on %1 %2 (%3x%4)")
                           .arg(QString::fromLatin1(widget->metaObject()->className()),
                                widget->objectName())
                           .arg(widget->width())
                           .arg(widget->height());
        }
        for (QAbstractAnimation *animation : root->findChildren<QAbstractAnimation *>()) {
            if (animation->state() == QAbstractAnimation::Running)
                out << QStringLiteral("animation (in %1)")
                           .arg(QString::fromLatin1(animation->parent()->metaObject()->className()));
        }
    }
    out.sort();
    return out;
}

void printClocks()
{
    if (!g_countPaints)
        return;
    // The controller and everything else of the program hang from its windows.
    QList<QObject *> roots;
    for (QWidget *top : QApplication::topLevelWidgets())
        roots << top;
    for (const QString &line : runningClocks(roots))
        std::printf("           %s\n", qPrintable(line));
}

struct Cost
{
    double guiThread = 0; // percent of a core
    double process = 0;   // all threads, the painting helpers of the raster engine among them
    double wakeups = 0;   // times a second the GUI thread's event loop woke
    double paints = 0;    // paint events a second, every widget's
    double kpixels = 0;   // thousands of pixels a second those paint events asked for
};

// The deterministic side of a figure: how often the event loop wakes, which timers wake it, and
// what is painted. With --paints it lists the timers by how often they fire.
class WakeCounter : public QObject
{
public:
    int wakeups = 0;
    int paints = 0;
    qint64 pixels = 0;
    QHash<QString, int> timers;

    WakeCounter()
    {
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, this,
                [this] { ++wakeups; });
        qApp->installEventFilter(this);
    }

    void printTimers(int seconds) const
    {
        QList<QPair<int, QString>> sorted;
        for (auto it = timers.cbegin(); it != timers.cend(); ++it)
            sorted.append({it.value(), it.key()});
        std::sort(sorted.begin(), sorted.end(), std::greater<>());
        for (const auto &entry : std::as_const(sorted))
            std::printf("           %6.1f a second  %s\n", entry.first / double(seconds),
                        qPrintable(entry.second));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            pixels += cadrel::regionArea(static_cast<QPaintEvent *>(event)->region());
        } else if (event->type() == QEvent::Timer && g_countPaints) {
            const auto *timer = qobject_cast<QTimer *>(watched);
            QObject *owner = timer && timer->parent() ? timer->parent() : watched;
            QString name = QString::fromLatin1(owner->metaObject()->className());
            if (timer)
                name += QStringLiteral(" timer %1 %2 ms").arg(timer->objectName()).arg(timer->interval());
            ++timers[name];
        } else if (g_countPaints) {
            ++timers[QStringLiteral("event %1 to %2").arg(int(event->type()))
                         .arg(QString::fromLatin1(watched->metaObject()->className()))];
        }
        return false;
    }
};

// What the GUI thread and the whole process used while the event loop ran for the given time.
Cost idleCost(int seconds)
{
    PaintCounter paints;
    if (g_countPaints)
        qApp->installEventFilter(&paints);
    WakeCounter wakes;
    const double cpuStart = cpuNs(CLOCK_THREAD_CPUTIME_ID);
    const double processStart = cpuNs(CLOCK_PROCESS_CPUTIME_ID);
    QElapsedTimer wall;
    wall.start();
    runFor(seconds * 1000);
    const double cpu = cpuNs(CLOCK_THREAD_CPUTIME_ID) - cpuStart;
    const double process = cpuNs(CLOCK_PROCESS_CPUTIME_ID) - processStart;
    const double wallNs = double(wall.nsecsElapsed());
    if (g_countPaints) {
        qApp->removeEventFilter(&paints);
        paints.print(seconds);
        wakes.printTimers(seconds);
    }
    const double wallS = wallNs / 1e9;
    return {100.0 * cpu / wallNs, 100.0 * process / wallNs, wakes.wakeups / wallS,
            wakes.paints / wallS, wakes.pixels / 1000.0 / wallS};
}

// The timers that run at the moment in the window and the controller, as "interval:type" each.
QStringList runningTimers()
{
    QStringList out;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        for (QTimer *timer : top->findChildren<QTimer *>()) {
            if (timer->isActive() && !timer->isSingleShot())
                out << QStringLiteral("%1:%2").arg(timer->interval()).arg(int(timer->timerType()));
        }
    }
    return out;
}

// The floor: the same timers in a program with nothing else, each tick doing nothing.
int runFloor(int argc, char *argv[], const QByteArray &timers, int seconds)
{
    QApplication app(argc, argv);
    for (const QByteArray &entry : timers.split(',')) {
        const QList<QByteArray> parts = entry.split(':');
        if (parts.size() != 2)
            continue;
        auto *timer = new QTimer(&app);
        timer->setInterval(parts[0].toInt());
        timer->setTimerType(Qt::TimerType(parts[1].toInt()));
        QObject::connect(timer, &QTimer::timeout, &app, [] {});
        timer->start();
    }
    runFor(kSettleMs);
    const Cost cost = idleCost(seconds);
    std::printf("%f %f %f\n", cost.guiThread, cost.process, cost.wakeups);
    return 0;
}

Cost floorCost(int seconds)
{
    const QStringList timers = runningTimers();
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--floor=%1").arg(timers.join(QLatin1Char(','))),
                        QStringLiteral("--seconds=%1").arg(seconds)});
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start();
    Cost cost;
    if (!child.waitForFinished(1000 * (seconds + 30)))
        return cost;
    const QList<QByteArray> numbers = child.readAllStandardOutput().trimmed().split(' ');
    if (numbers.size() == 3)
        cost = {numbers[0].toDouble(), numbers[1].toDouble(), numbers[2].toDouble(), 0, 0};
    return cost;
}

void printFloor(const char *state, int seconds)
{
    const int timers = int(runningTimers().size());
    const Cost cost = floorCost(seconds);
    std::printf("%-10s %-34s GUI thread %6.2f %% of a core (process %6.2f %%), %5.1f wake-ups/s\n",
                state, qPrintable(QStringLiteral("floor: %1 timers alone").arg(timers)),
                cost.guiThread, cost.process, cost.wakeups);
    std::fflush(stdout);
}

void printFigure(const char *state, const QString &what, const Cost &cost)
{
    std::printf("%-10s %-34s GUI thread %6.2f %% of a core (process %6.2f %%), %5.1f wake-ups/s, "
                "%5.1f paints/s, %7.1f kpx/s\n",
                state, qPrintable(what), cost.guiThread, cost.process, cost.wakeups, cost.paints,
                cost.kpixels);
    std::fflush(stdout);
}

// A window of another process that takes the keyboard focus: while it is up, no window of the
// program is active.
class FocusThief
{
public:
    bool start(const QString &program)
    {
        m_process.setProgram(program);
        m_process.setArguments({QStringLiteral("--focus-thief")});
        m_process.start();
        return m_process.waitForReadyRead(10000);
    }
    ~FocusThief()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(3000);
    }

private:
    QProcess m_process;
};

int runFocusThief(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("focus"));
    window.setGeometry(0, 0, 120, 80);
    window.show();
    window.raise();
    window.activateWindow();
    waitUntil([&] { return window.isActiveWindow(); }, 3000);
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

bool wanted(const QByteArray &only, const QString &name)
{
    return only.isEmpty() || only == name.toUtf8();
}

void activate(MainWindow &window)
{
    window.raise();
    window.activateWindow();
    waitUntil([&] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }, 3000);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && QByteArray(argv[1]) == "--focus-thief")
        return runFocusThief(argc, argv);
    if (argc > 2 && QByteArray(argv[1]).startsWith("--floor="))
        return runFloor(argc, argv, QByteArray(argv[1]).mid(8), intArgument(argc, argv, "seconds", 10));

    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    useBenchHome(home.path());
    QStandardPaths::setTestModeEnabled(true);
    const int seconds = intArgument(argc, argv, "seconds", 10);
    const QByteArray only = textArgument(argc, argv, "case");
    for (int i = 1; i < argc; ++i)
        g_countPaints = g_countPaints || QByteArray(argv[i]) == "--paints";

    rigvane::registerResources();
    QApplication app(argc, argv);
    cadrel::installTheme(app);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    std::printf("platform %s, animations %s, %d s per figure\n",
                qPrintable(QGuiApplication::platformName()),
                cadrel::Motion::enabled() ? "on" : "off (no display: the figures miss the backdrop)",
                seconds);

    auto window = std::make_unique<MainWindow>();
    window->resize(1280, 720);
    window->show();
    activate(*window);
    runFor(kSettleMs);

    const QList<int> pages = rigvane::SnapshotRunner::pageSchedule();
    bool anyPage = false;
    for (int page : pages) {
        const QString key = rigvane::pageEntry(page).key;
        if (!wanted(only, key))
            continue;
        window->goToPage(page);
        runFor(kSettleMs);
        printFigure("active", key, idleCost(seconds));
        printClocks();
        anyPage = true;
    }
    if (anyPage)
        printFloor("active", seconds);

    if (wanted(only, QStringLiteral("telemetry-closed"))) {
        window->goToPage(rigvane::Page::RcCar);
        runFor(kSettleMs);
        const QPointer<QDialog> telemetry = window->dialogLauncher()->build(QStringLiteral("transmission"));
        if (telemetry) {
            // As the car page opens it: modal, until the user closes it; each of its tabs seen once.
            QTimer::singleShot(0, telemetry, [&] {
                printFigure("active", QStringLiteral("Telemetry window open"), idleCost(seconds));
                if (auto *tabs = telemetry->findChild<QTabWidget *>()) {
                    for (int tab = 1; tab < tabs->count(); ++tab) {
                        tabs->setCurrentIndex(tab);
                        runFor(kSettleMs);
                    }
                }
                telemetry->accept();
            });
            telemetry->exec();
            delete telemetry.data();
        }
        activate(*window);
        runFor(kSettleMs);
        printFigure("active", QStringLiteral("rc-car after the Telemetry window"),
                    idleCost(seconds));
        printClocks();
    }

    if (wanted(only, QStringLiteral("dashboard-fullscreen"))) {
        auto *dashboard = new rigvane::DashboardWidget(window->controller(), nullptr);
        dashboard->setAttribute(Qt::WA_DeleteOnClose);
        const QPointer<QWidget> guard(dashboard);
        dashboard->showFullScreen();
        // What a window manager does with a full-screen window; the virtual display has none.
        dashboard->setGeometry(dashboard->screen()->geometry());
        dashboard->raise();
        dashboard->activateWindow();
        runFor(kSettleMs);
        printFigure("active", QStringLiteral("full-screen dashboard, no data"),
                    idleCost(seconds));
        dashboard->close();
        waitUntil([&] { return guard.isNull(); }, 3000);
        activate(*window);
    }

    if (wanted(only, QStringLiteral("inactive"))) {
        FocusThief thief;
        if (!thief.start(QCoreApplication::applicationFilePath())) {
            std::printf("inactive: the focus window did not start\n");
        } else {
            waitUntil([] { return QGuiApplication::applicationState() != Qt::ApplicationActive; }, 3000);
            const bool inactive = QGuiApplication::applicationState() != Qt::ApplicationActive;
            for (int page : pages) {
                window->goToPage(page);
                runFor(kSettleMs);
                printFigure(inactive ? "inactive" : "active(!)", rigvane::pageEntry(page).key,
                            idleCost(seconds));
            }
            printFloor(inactive ? "inactive" : "active(!)", seconds);
        }
    }

    if (wanted(only, QStringLiteral("minimised"))) {
        window->goToPage(rigvane::Page::RcCar);
        window->showMinimized();
        runFor(kSettleMs);
        printFigure("minimised", QStringLiteral("rc-car"), idleCost(seconds));
        printFloor("minimised", seconds);
        window->showNormal();
    }

    window.reset();
    return 0;
}
