// The car transmit tick end to end: the controller with a scripted wheel base and pedals writes
// its RC channels frames to a pseudo-terminal; a thread of the benchmark's own stamps every
// frame as it arrives on the other end. Two cases: the controller alone, and the main window
// shown on the car page (its 16 ms live refresh and the animated backdrop on the same thread).
// Each prints the frame rate, the spread of the intervals between frames, the periods the tick
// skipped, and what the work costs in CPU. --run-ms=N and --ticks=N shorten the run for a
// quick check that it still works; --case=engine or --case=window runs one case only, and
// --backdrop-still leaves the backdrop unanimated (to tell its cost from the page's).

#include "app/mainwindow.h"
#include "app/pagetable.h"
#include "app/resources.h"
#include "cadrelui/ambientbackground.h"
#include "cadrelui/theme/theme.h"
#include "core/inputbackend.h"
#include "core/inputdevice.h"
#include "core/periodictick.h"
#include "core/rigvanecontroller.h"
#include "core/scriptedinputbackend.h"
#include "profiles/axissettings.h"
#include "profiles/profilemanager.h"
#include "benchsupport.h"
#include "ptyframereader.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int kRunMs = 10000;
constexpr int kIsolatedTicks = 20000;
// The backdrop's animation step; the bench repaints it at this rate where the platform keeps
// its own animation off (offscreen), so the paint costs what it costs on a desktop.
constexpr int kBackdropStepMs = 50;

struct RunFigures
{
    uint framesWritten = 0;
    qint64 runMs = 0;
    quint64 overruns = 0;
    double guiThreadCpuNs = 0;
    double processCpuNs = 0;
    double readerCpuNs = 0;
    std::vector<int64_t> arrivals;
};

// Transmits for runMs with the event loop running, the frames read on the reader's thread.
RunFigures transmitFor(QApplication &app, rigvane::RigvaneController &controller,
                       PtyFrameReader &reader, int runMs)
{
    RunFigures f;
    const quint64 overrunsBefore = controller.transmitTick()->overruns();
    const uint framesBefore = controller.frameCount();
    const double threadBefore = cpuNs(CLOCK_THREAD_CPUTIME_ID);
    const double processBefore = cpuNs(CLOCK_PROCESS_CPUTIME_ID);
    QElapsedTimer run;
    run.start();
    QTimer::singleShot(runMs, Qt::PreciseTimer, &app, &QCoreApplication::quit);
    app.exec();
    f.runMs = run.elapsed();
    f.guiThreadCpuNs = cpuNs(CLOCK_THREAD_CPUTIME_ID) - threadBefore;
    f.processCpuNs = cpuNs(CLOCK_PROCESS_CPUTIME_ID) - processBefore;
    f.framesWritten = controller.frameCount() - framesBefore;
    f.overruns = controller.transmitTick()->overruns() - overrunsBefore;
    controller.stopTransmission();
    reader.stop();
    f.readerCpuNs = reader.readerCpuNs();
    f.arrivals = reader.arrivals();
    return f;
}

// Prints the figures of one run; false when no frame arrived (nothing was measured).
bool report(const char *title, const RunFigures &f, const QString &backend)
{
    std::vector<double> intervals;
    for (std::size_t i = 1; i < f.arrivals.size(); ++i)
        intervals.push_back(double(f.arrivals[i] - f.arrivals[i - 1]) / 1e6);
    const double seconds =
        f.arrivals.size() > 1 ? double(f.arrivals.back() - f.arrivals.front()) / 1e9 : 0.0;
    const double rate = seconds > 0 ? double(f.arrivals.size() - 1) / seconds : 0.0;
    const double frames = f.framesWritten ? double(f.framesWritten) : 1.0;
    const double ownCpuNs = f.processCpuNs - f.readerCpuNs;
    const double wallNs = double(f.runMs) * 1e6;

    std::printf("-- %s, tick on %s\n", title, qPrintable(backend));
    std::printf("frames written      %u in %lld ms, %zu seen\n", f.framesWritten,
                static_cast<long long>(f.runMs), f.arrivals.size());
    std::printf("frames per second   %.2f (target 142.86, %+.3f %%)\n", rate,
                (rate / (1000.0 / 7.0) - 1.0) * 100.0);
    std::printf("interval p50        %.3f ms\n", percentile(intervals, 0.50));
    std::printf("interval p99        %.3f ms (target <= 7.25 idle, <= 9 busy)\n",
                percentile(intervals, 0.99));
    std::printf("interval p99.9      %.3f ms\n", percentile(intervals, 0.999));
    std::printf("interval max        %.3f ms (target < 12)\n",
                intervals.empty() ? 0.0 : *std::max_element(intervals.begin(), intervals.end()));
    std::printf("overruns            %llu (skipped periods)\n",
                static_cast<unsigned long long>(f.overruns));
    std::printf("GUI thread CPU      %.1f us / frame\n", f.guiThreadCpuNs / frames / 1000.0);
    std::printf("process CPU         %.1f us / frame, %.2f %% of one core "
                "(the bench's reader thread, %.1f us / frame, taken out)\n",
                ownCpuNs / frames / 1000.0, wallNs > 0 ? ownCpuNs / wallNs * 100.0 : 0.0,
                f.readerCpuNs / frames / 1000.0);
    if (f.arrivals.empty()) {
        std::fprintf(stderr, "no frame arrived\n");
        return false;
    }
    return true;
}

int runEngine(QApplication &app, BenchRig &rig, int runMs, int isolatedTicks)
{
    PtyFrameReader reader;
    if (!reader.open()) {
        std::fprintf(stderr, "cannot open a pseudo-terminal: %s\n", qPrintable(reader.errorString()));
        return 2;
    }
    rig.queueDriving();
    rigvane::RigvaneController controller;
    reader.start();
    if (!rig.startCar(controller, reader.devicePath()))
        return 2;
    const QString backend = controller.transmitTick()->backendName();
    const RunFigures figures = transmitFor(app, controller, reader, runMs);

    // The tick alone, called back to back (the frames queue in the port meanwhile), with the
    // pedals released so the start is allowed.
    rig.release();
    for (int i = 0; i < 6; ++i)
        controller.pollInputDevices();
    controller.startTransmission();
    if (!controller.isRunning()) {
        std::fprintf(stderr, "transmission did not restart\n");
        return 2;
    }
    controller.transmitTick()->stop();
    const double tickBefore = cpuNs(CLOCK_THREAD_CPUTIME_ID);
    for (int i = 0; i < isolatedTicks; ++i)
        controller.onTransmitTimer();
    const double tickNs = (cpuNs(CLOCK_THREAD_CPUTIME_ID) - tickBefore) / isolatedTicks;
    controller.stopTransmission();

    const bool ok = report("controller alone", figures, backend);
    std::printf("tick CPU            %.2f us (onTransmitTimer alone, %d calls; target < 20)\n",
                tickNs / 1000.0, isolatedTicks);
    return ok ? 0 : 1;
}

int runWindow(QApplication &app, BenchRig &rig, int runMs, bool backdropOn)
{
    // A first start of the program: nothing saved that the window would reconnect by itself.
    QDir(rigvane::ProfileManager::defaultProfilesFolder()).removeRecursively();
    PtyFrameReader reader;
    if (!reader.open()) {
        std::fprintf(stderr, "cannot open a pseudo-terminal: %s\n", qPrintable(reader.errorString()));
        return 2;
    }
    rig.queueDriving();
    auto window = std::make_unique<MainWindow>();
    window->resize(1280, 800);
    window->show();
    window->goToPage(rigvane::Page::RcCar);
    QTimer backdropStep;
    auto *backdrop = window->findChild<cadrel::AmbientBackground *>();
    const bool drivesBackdrop = backdropOn && backdrop && !backdrop->isAnimating();
    if (drivesBackdrop) {
        QObject::connect(&backdropStep, &QTimer::timeout, backdrop, [backdrop] { backdrop->update(); });
        backdropStep.start(kBackdropStepMs);
    }
    rigvane::RigvaneController &controller = *window->controller();
    reader.start();
    if (!rig.startCar(controller, reader.devicePath()))
        return 2;
    const QString backend = controller.transmitTick()->backendName();
    const RunFigures figures = transmitFor(app, controller, reader, runMs);
    backdropStep.stop();
    window.reset();
    const char *title = !backdropOn ? "main window on the car page, backdrop still"
        : drivesBackdrop ? "main window on the car page, backdrop repainted every 50 ms by the bench"
                         : "main window on the car page, backdrop animating";
    const bool ok = report(title, figures, backend);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // Nothing of the user's: profiles and settings live in a folder of the run.
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    useBenchHome(home.path());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QStandardPaths::setTestModeEnabled(true);
    const int runMs = intArgument(argc, argv, "run-ms", kRunMs);
    const int isolatedTicks = intArgument(argc, argv, "ticks", kIsolatedTicks);
    const QByteArray only = textArgument(argc, argv, "case");

    rigvane::registerResources();
    QApplication app(argc, argv);
    cadrel::installTheme(app);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));

    BenchRig rig;
    int result = 0;
    if (only.isEmpty() || only == "engine")
        result = std::max(result, runEngine(app, rig, runMs, isolatedTicks));
    if (only.isEmpty() || only == "window")
        result = std::max(result, runWindow(app, rig, runMs, !app.arguments().contains(QStringLiteral("--backdrop-still"))));
    return result;
}
