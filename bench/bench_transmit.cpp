// The car transmit tick end to end: the controller with a scripted wheel base and pedals writes
// its RC channels frames to a pseudo-terminal for ten seconds; the other end timestamps every
// frame as it arrives. Prints the frame rate, the spread of the intervals between frames and the
// CPU time one tick costs. --run-ms=N and --ticks=N shorten both parts for a quick check that
// it still runs.

#include "core/inputbackend.h"
#include "core/inputdevice.h"
#include "core/periodictick.h"
#include "core/rigvanecontroller.h"
#include "core/scriptedinputbackend.h"
#include "profiles/axissettings.h"
#include "ptypeer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int kRunMs = 10000;
constexpr int kIsolatedTicks = 20000;

// The value of --name=N among the arguments, or fallback when absent or not a positive number.
int intArgument(int argc, char *argv[], const char *name, int fallback)
{
    const QByteArray prefix = QByteArray("--") + name + '=';
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (!arg.startsWith(prefix))
            continue;
        bool ok = false;
        const int value = arg.mid(prefix.size()).toInt(&ok);
        return ok && value > 0 ? value : fallback;
    }
    return fallback;
}

double threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

double processCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

double percentile(std::vector<double> sorted, double p)
{
    if (sorted.empty())
        return 0.0;
    std::sort(sorted.begin(), sorted.end());
    const auto index = std::size_t(p * double(sorted.size() - 1) + 0.5);
    return sorted[std::min(index, sorted.size() - 1)];
}

rigvane::ScriptedInputBackend::Device device(const char *name, const char *product)
{
    rigvane::ScriptedInputBackend::Device d;
    d.instanceName = QString::fromLatin1(name);
    d.productName = QString::fromLatin1(product);
    d.instanceGuid = QUuid::createUuid();
    d.productGuid = QUuid::createUuid();
    d.axes = 8;
    d.buttons = 16;
    d.povs = 1;
    return d;
}

} // namespace

int main(int argc, char *argv[])
{
    // Nothing of the user's: profiles and settings live in a folder of the run.
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toLocal8Bit());
    QStandardPaths::setTestModeEnabled(true);
    const int runFor = intArgument(argc, argv, "run-ms", kRunMs);
    const int isolatedTicks = intArgument(argc, argv, "ticks", kIsolatedTicks);
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));

    rigvane::ScriptedInputBackend backend;
    const auto wheel = device("Bench Wheel", "Moza R9 Base");
    const auto pedals = device("Bench Pedals", "Moza SRP Pedals");
    backend.addDevice(wheel);
    backend.addDevice(pedals);
    // A driver at work: the wheel sweeps and the throttle pulses, one state per poll.
    QVector<rigvane::RawJoystickState> states;
    for (int i = 0; i < 600; ++i) {
        rigvane::RawJoystickState s;
        s.x = 32767 + int(20000.0 * ((i % 200) - 100) / 100.0);
        s.rx = i < 20 ? 0 : 10000 + (i % 300) * 100;
        s.ry = 0;
        states.append(s);
    }
    backend.queueStates(wheel.instanceGuid, states);
    backend.queueStates(pedals.instanceGuid, states);
    rigvane::InputBackend::install(&backend);

    cadreltest::PtyPeer peer;
    if (!peer.open()) {
        std::fprintf(stderr, "cannot open a pseudo-terminal: %s\n", qPrintable(peer.errorString()));
        return 2;
    }
    QElapsedTimer wall;
    wall.start();
    std::vector<qint64> arrivals;
    arrivals.reserve(2000);
    QByteArray pending;
    QObject::connect(&peer, &cadreltest::PtyPeer::bytesReceived, [&](const QByteArray &bytes) {
        const qint64 at = wall.nsecsElapsed();
        pending += bytes;
        for (;;) {
            const qsizetype start = pending.indexOf(QByteArrayLiteral("\xc8\x18\x16"));
            if (start < 0 || pending.size() - start < 26)
                break;
            arrivals.push_back(at);
            pending.remove(0, start + 26);
        }
    });

    rigvane::RigvaneController controller;
    rigvane::AxisSettings settings = controller.axisSettings();
    settings.throttleSpikeRejectionEnabled = false;
    controller.setAxisSettings(settings);
    controller.wheelBaseDevice()->ensureDirectInput();
    controller.pedalsDevice()->ensureDirectInput();
    if (!controller.wheelBaseDevice()->open(0) || !controller.pedalsDevice()->open(1)
        || !controller.connectTransmitter(peer.devicePath(), 115200)) {
        std::fprintf(stderr, "cannot set up the rig\n");
        return 2;
    }
    controller.pollInputDevices();
    controller.startTransmission();
    if (!controller.isRunning()) {
        std::fprintf(stderr, "transmission did not start\n");
        return 2;
    }

    const double cpuBefore = processCpuNs();
    const uint framesBefore = controller.frameCount();
    QElapsedTimer run;
    run.start();
    QTimer::singleShot(runFor, Qt::PreciseTimer, &app, &QCoreApplication::quit);
    app.exec();
    const qint64 runMs = run.elapsed();
    const double cpuRun = processCpuNs() - cpuBefore;
    const uint frames = controller.frameCount() - framesBefore;
    controller.stopTransmission();

    // The tick alone, called back to back (the frames queue in the port meanwhile), with the
    // pedals released so the start is allowed.
    rigvane::RawJoystickState released;
    released.x = 40000;
    backend.setState(pedals.instanceGuid, released);
    backend.setState(wheel.instanceGuid, released);
    for (int i = 0; i < 6; ++i)
        controller.pollInputDevices();
    controller.startTransmission();
    if (!controller.isRunning()) {
        std::fprintf(stderr, "transmission did not restart\n");
        return 2;
    }
    controller.transmitTick()->stop();
    const double tickBefore = threadCpuNs();
    for (int i = 0; i < isolatedTicks; ++i)
        controller.onTransmitTimer();
    const double tickNs = (threadCpuNs() - tickBefore) / isolatedTicks;
    controller.stopTransmission();

    std::vector<double> intervals;
    for (std::size_t i = 1; i < arrivals.size(); ++i)
        intervals.push_back(double(arrivals[i] - arrivals[i - 1]) / 1e6);
    const double seconds = arrivals.size() > 1
        ? double(arrivals.back() - arrivals.front()) / 1e9
        : double(runFor) / 1000.0;
    const double rate = arrivals.size() > 1 ? double(arrivals.size() - 1) / seconds : 0.0;

    std::printf("frames written      %u in %lld ms\n", frames, static_cast<long long>(runMs));
    std::printf("frames seen         %zu\n", arrivals.size());
    std::printf("frames per second   %.1f (target 142.9)\n", rate);
    std::printf("interval p50        %.3f ms\n", percentile(intervals, 0.50));
    std::printf("interval p99        %.3f ms (target < 8)\n", percentile(intervals, 0.99));
    std::printf("interval max        %.3f ms\n",
                intervals.empty() ? 0.0 : *std::max_element(intervals.begin(), intervals.end()));
    std::printf("process CPU / tick  %.1f us (whole process during the run)\n",
                frames ? cpuRun / frames / 1000.0 : 0.0);
    std::printf("tick CPU            %.1f us (onTransmitTimer alone, %d calls)\n", tickNs / 1000.0,
                isolatedTicks);
    rigvane::InputBackend::install(nullptr);
    // A run that put no frame on the wire measured nothing.
    if (arrivals.empty()) {
        std::fprintf(stderr, "no frame arrived\n");
        return 1;
    }
    return 0;
}
