// The car transmit tick end to end: the controller with a scripted wheel base and pedals writes
// its RC channels frames to a pseudo-terminal; a thread of the benchmark's own stamps every
// frame as it arrives on the other end. First a plain timerfd loop writing the same frames
// (the machine's limit), then two cases: the controller alone, and the main window shown on
// the car page (its 16 ms live refresh and the animated backdrop on the GUI thread), both with
// the car's telemetry coming back from the pty. Each
// prints the frame rate, the spread of the intervals between frames, the periods the tick
// skipped, the input-to-wire latency (another thread of the bench turns the scripted wheel at
// random moments; the first frame on the pty that carries the new side is stamped), and what
// the work costs in CPU, the GUI thread's share of a core among it. Between them race
// control's hold: a STOP and the station's watchdog, to the first neutral frame. --run-ms=N shortens the
// run for a quick check that it still works; --case=reference, engine, ffb, race, stall or
// window runs one case only (ffb: the controller alone while a 20 ms force-feedback upload runs
// every 5 ms on the GUI thread; stall: the transmitter stops reading for 3 s and then 20 s), and
// --backdrop-still leaves the backdrop unanimated (to tell its cost from the page's), and
// --paints lists the widgets that paint most in the window case and the repaints that reach
// the backdrop. The window case takes its figure once the window has settled (its first paint
// and its page's fade-in over, a second after the start); --no-settle takes it from the start,
// as before. On a
// display (xcb) the backdrop animates on its own; offscreen the bench steps it through its own
// animation step at its frame rate, as its timer would.

#include "paintcounter.h"

#include "app/mainwindow.h"
#include "app/pagetable.h"
#include "app/resources.h"
#include "cadrelui/ambientbackground.h"
#include "cadrelui/theme/theme.h"
#include "core/inputbackend.h"
#include "core/crsfprotocol.h"
#include "core/driveloop.h"
#include "core/inputdevice.h"
#include "core/periodictick.h"
#include "core/portwriter.h"
#include "core/racehold.h"
#include "core/rigvanecontroller.h"
#include "core/scriptedinputbackend.h"
#include "profiles/axissettings.h"
#include "profiles/profilemanager.h"
#include "benchsupport.h"
#include "ptyframereader.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <future>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/timerfd.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int kRunMs = 10000;
constexpr int kIsolatedTicks = 5000;
constexpr int kCentre = 992;
// A turn shows on the wire once CH1 is this far to the new side of the centre.
constexpr int kTurnShown = 150;
// How long the slow wheel takes over each force-feedback call.
constexpr int kSlowUploadMs = 20;

struct RunFigures
{
    uint framesWritten = 0;
    qint64 runMs = 0;
    quint64 overruns = 0;
    double guiThreadCpuNs = 0;
    double processCpuNs = 0;
    double readerCpuNs = 0;
    double tickCpuUs = 0;
    double frameWriteCpuUs = 0;
    std::vector<int64_t> arrivals;
    // Input-to-wire latencies in ms; empty for the reference.
    std::vector<double> latencies;
    std::size_t turns = 0;
};

// What the transmitter relays from the car while it drives, one frame every kTelemetryEveryMs
// in turn: link statistics, battery, GPS, attitude and the flight mode.
constexpr int kTelemetryEveryMs = 25;

QByteArray telemetryFrame(uint8_t type, const QByteArray &payload)
{
    QByteArray body(1, char(type));
    body += payload;
    QByteArray frame;
    frame.append(char(rigvane::CrsfProtocol::SyncByte));
    frame.append(char(body.size() + 1));
    frame += body;
    frame.append(char(rigvane::CrsfProtocol::crc8(body)));
    return frame;
}

std::vector<QByteArray> carTelemetry()
{
    return {
        telemetryFrame(0x14, QByteArray::fromHex("3a3c64000a0201053c00")),
        telemetryFrame(0x08, QByteArray::fromHex("00a8001e0003e850")),
        telemetryFrame(0x02, QByteArray::fromHex("1f4a1b8003b20c8001f4012c00b409")),
        telemetryFrame(0x1E, QByteArray::fromHex("00640032fff6")),
        telemetryFrame(0x21, QByteArray("ACRO", 5)),
    };
}

bool openReader(PtyFrameReader &reader)
{
    if (reader.open())
        return true;
    std::fprintf(stderr, "cannot open a pseudo-terminal: %s\n", qPrintable(reader.errorString()));
    return false;
}

// Turns the scripted wheel from side to side at random moments (40 to 120 ms apart) on a thread
// of its own, noting when each turn was made.
class WheelTurner
{
public:
    struct Turn
    {
        int64_t atNs = 0;
        bool right = false;
    };

    explicit WheelTurner(BenchRig &rig)
        : m_rig(rig)
    {
    }
    ~WheelTurner() { stop(); }

    void start()
    {
        m_thread = std::thread([this] {
            std::mt19937 random(7);
            std::uniform_int_distribution<int> pause(40, 120);
            bool right = false;
            while (!m_stop.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
                right = !right;
                m_turns.push_back({monotonicNs(), right});
                m_rig.steer(right ? 0.6f : -0.6f);
            }
        });
    }
    // The turns are read after stop().
    void stop()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }
    const std::vector<Turn> &turns() const { return m_turns; }

private:
    BenchRig &m_rig;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::vector<Turn> m_turns;
};

// For each turn, the first frame after it on the new side of the centre.
std::vector<double> latenciesOf(const std::vector<WheelTurner::Turn> &turns,
                                const std::vector<int64_t> &arrivals,
                                const std::vector<int> &steering)
{
    std::vector<double> out;
    std::size_t i = 0;
    for (std::size_t t = 0; t < turns.size(); ++t) {
        const WheelTurner::Turn &turn = turns[t];
        while (i < arrivals.size() && arrivals[i] < turn.atNs)
            ++i;
        const int64_t next = t + 1 < turns.size() ? turns[t + 1].atNs : INT64_MAX;
        for (std::size_t j = i; j < arrivals.size() && arrivals[j] < next; ++j) {
            const bool shown = turn.right ? steering[j] >= kCentre + kTurnShown
                                          : steering[j] <= kCentre - kTurnShown;
            if (shown) {
                out.push_back(double(arrivals[j] - turn.atNs) / 1e6);
                break;
            }
        }
    }
    return out;
}

// Transmits for runMs with the event loop running, the frames read on the reader's thread and
// the wheel turned by the bench's own.
RunFigures transmitFor(QApplication &app, BenchRig &rig, rigvane::RigvaneController &controller,
                       PtyFrameReader &reader, int runMs)
{
    RunFigures f;
    const quint64 overrunsBefore = controller.transmitTick()->overruns();
    const quint64 framesBefore = controller.driveLoop()->framesWritten();
    WheelTurner turner(rig);
    const double threadBefore = cpuNs(CLOCK_THREAD_CPUTIME_ID);
    const double processBefore = cpuNs(CLOCK_PROCESS_CPUTIME_ID);
    QElapsedTimer run;
    run.start();
    turner.start();
    QTimer::singleShot(runMs, Qt::PreciseTimer, &app, &QCoreApplication::quit);
    app.exec();
    f.runMs = run.elapsed();
    f.guiThreadCpuNs = cpuNs(CLOCK_THREAD_CPUTIME_ID) - threadBefore;
    f.processCpuNs = cpuNs(CLOCK_PROCESS_CPUTIME_ID) - processBefore;
    turner.stop();
    f.framesWritten = uint(controller.driveLoop()->framesWritten() - framesBefore);
    f.overruns = controller.transmitTick()->overruns() - overrunsBefore;
    f.tickCpuUs = controller.driveLoop()->meanTickCpuUs();
    f.frameWriteCpuUs = controller.driveLoop()->meanFrameWriteCpuUs();
    controller.stopTransmission();
    reader.stop();
    f.readerCpuNs = reader.readerCpuNs();
    f.arrivals = reader.arrivals();
    f.latencies = latenciesOf(turner.turns(), reader.arrivals(), reader.steeringChannels());
    f.turns = turner.turns().size();
    return f;
}

// Prints the figures of one run; false when no frame arrived (nothing was measured).
bool report(const char *title, const RunFigures &f, const QString &backend, bool reference = false,
            double guiTargetPercent = 15.0)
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
    std::printf("interval p99        %.3f ms (target <= the reference's + 0.4)\n",
                percentile(intervals, 0.99));
    std::printf("interval p99.9      %.3f ms\n", percentile(intervals, 0.999));
    std::printf("interval max        %.3f ms (target < 12)\n",
                intervals.empty() ? 0.0 : *std::max_element(intervals.begin(), intervals.end()));
    std::printf("overruns            %llu (skipped periods)\n",
                static_cast<unsigned long long>(f.overruns));
    if (!reference) {
        std::printf("input to wire       p50 %.3f ms, p99 %.3f ms, max %.3f ms (target p99 <= 7.5; "
                    "%zu of %zu turns seen)\n",
                    percentile(f.latencies, 0.50), percentile(f.latencies, 0.99),
                    f.latencies.empty() ? 0.0
                                        : *std::max_element(f.latencies.begin(), f.latencies.end()),
                    f.latencies.size(), f.turns);
        std::printf("tick CPU            %.2f us without the frame's write to the port, which "
                    "took %.2f us more (mean on the loop's thread; target < 20)\n",
                    f.tickCpuUs - f.frameWriteCpuUs, f.frameWriteCpuUs);
        std::printf("GUI thread CPU      %.1f us / frame, %.2f %% of one core (target <= %.0f %%)\n",
                    f.guiThreadCpuNs / frames / 1000.0,
                    wallNs > 0 ? f.guiThreadCpuNs / wallNs * 100.0 : 0.0, guiTargetPercent);
        std::printf("process CPU         %.1f us / frame, %.2f %% of one core "
                    "(the bench's reader thread, %.1f us / frame, taken out)\n",
                    ownCpuNs / frames / 1000.0, wallNs > 0 ? ownCpuNs / wallNs * 100.0 : 0.0,
                    f.readerCpuNs / frames / 1000.0);
    }
    if (f.arrivals.empty()) {
        std::fprintf(stderr, "no frame arrived\n");
        return false;
    }
    return true;
}

// The machine's limit: a plain timerfd loop on a thread of its own writing the same frames to
// a pseudo-terminal.
int runReference(int runMs)
{
    PtyFrameReader reader;
    if (!openReader(reader))
        return 2;
    const int port = ::open(reader.devicePath().toLocal8Bit().constData(), O_WRONLY | O_NOCTTY);
    const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    if (port < 0 || timer < 0) {
        std::fprintf(stderr, "cannot set up the reference loop\n");
        return 2;
    }
    termios tio{};
    if (::tcgetattr(port, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(port, TCSANOW, &tio);
    }
    std::array<int32_t, 16> channels{};
    channels.fill(kCentre);
    const QByteArray frame = rigvane::CrsfProtocol::buildRcChannelsFrame(channels);
    RunFigures f;
    reader.start();
    itimerspec spec{};
    spec.it_value.tv_nsec = 7000000;
    spec.it_interval.tv_nsec = 7000000;
    timerfd_settime(timer, 0, &spec, nullptr);
    QElapsedTimer run;
    run.start();
    std::thread loop([&] {
        while (run.elapsed() < runMs) {
            uint64_t expirations = 0;
            if (::read(timer, &expirations, sizeof expirations) != ssize_t(sizeof expirations))
                continue;
            f.overruns += expirations - 1;
            if (::write(port, frame.constData(), size_t(frame.size())) == frame.size())
                ++f.framesWritten;
        }
    });
    loop.join();
    f.runMs = run.elapsed();
    reader.stop();
    f.arrivals = reader.arrivals();
    ::close(timer);
    ::close(port);
    return report("plain timerfd loop (reference)", f, QStringLiteral("timerfd"), true) ? 0 : 1;
}

// The controller alone transmitting to a fresh pty, the wheel about to turn; false (said why)
// when it cannot start.
bool startControllerAlone(BenchRig &rig, rigvane::RigvaneController &controller,
                          PtyFrameReader &reader)
{
    if (!openReader(reader))
        return false;
    rig.release();
    rig.queueDriving();
    reader.setTelemetry(carTelemetry(), kTelemetryEveryMs);
    reader.start();
    return rig.startCar(controller, reader.devicePath());
}

int runEngine(QApplication &app, BenchRig &rig, int runMs)
{
    PtyFrameReader reader;
    rigvane::RigvaneController controller;
    if (!startControllerAlone(rig, controller, reader))
        return 2;
    const QString backend = controller.transmitTick()->backendName();
    const RunFigures figures = transmitFor(app, rig, controller, reader, runMs);
    const bool ok = report("controller alone", figures, backend);
    std::printf("  telemetry from the transmitter: %zu frames, one every %d ms\n",
                reader.telemetryWritten(), kTelemetryEveryMs);

    // The tick alone, called back to back on the loop's thread (the frames queue in the port
    // meanwhile, as many as it takes), with the pedals released so the start is allowed.
    rig.release();
    for (int i = 0; i < 6; ++i)
        controller.pollInputDevices();
    controller.startTransmission();
    if (!controller.isRunning()) {
        std::fprintf(stderr, "transmission did not restart\n");
        return 2;
    }
    rigvane::DriveLoop *loop = controller.driveLoop();
    std::promise<double> measured;
    loop->inspect([loop, &measured] {
        loop->tick()->stop();
        const double before = cpuNs(CLOCK_THREAD_CPUTIME_ID);
        // On the loop's own thread each step runs at once.
        for (int i = 0; i < kIsolatedTicks; ++i)
            loop->stepTick();
        measured.set_value((cpuNs(CLOCK_THREAD_CPUTIME_ID) - before) / kIsolatedTicks);
    });
    const double tickNs = measured.get_future().get();
    controller.stopTransmission();
    std::printf("tick CPU alone      %.2f us (back to back on the loop's thread, %d calls, the "
                "port write included; target < 20)\n",
                tickNs / 1000.0, kIsolatedTicks);
    return ok ? 0 : 1;
}

// The controller alone while the wheel base takes 20 ms over every force-feedback call and the
// GUI thread sets a constant force every 5 ms, as a slow wheel under road feel does: the GUI
// thread is in a device call nearly all the time, and the frames must not notice.
int runSlowForceFeedback(QApplication &app, BenchRig &rig, int runMs)
{
    PtyFrameReader reader;
    rigvane::RigvaneController controller;
    if (!startControllerAlone(rig, controller, reader))
        return 2;
    rigvane::InputDevice *wheel = controller.wheelBaseDevice();
    rig.backend.setEffectCallDelayMs(kSlowUploadMs);
    const auto uploadsBefore = rig.backend.log(rigvane::ScriptedInputBackend::Call::SetParameters).size();
    QTimer roadFeel;
    roadFeel.setTimerType(Qt::PreciseTimer);
    QObject::connect(&roadFeel, &QTimer::timeout, wheel, [wheel] { wheel->setConstantForce(0.3f); });
    roadFeel.start(5);
    const QString backend = controller.transmitTick()->backendName();
    const RunFigures figures = transmitFor(app, rig, controller, reader, runMs);
    roadFeel.stop();
    rig.backend.setEffectCallDelayMs(0);
    const auto uploads = rig.backend.log(rigvane::ScriptedInputBackend::Call::SetParameters).size() - uploadsBefore;
    const bool ok = report("controller alone, a 20 ms force-feedback upload every 5 ms on the GUI thread",
                           figures, backend);
    std::printf("uploads             %lld in the run, each holding the wheel %d ms\n",
                static_cast<long long>(uploads), kSlowUploadMs);
    return ok ? 0 : 1;
}

// Runs the GUI thread's events for ms.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Milliseconds from each moment to the first neutral ESC frame after it.
std::vector<double> neutralAfter(const std::vector<int64_t> &moments, const std::vector<int64_t> &from,
                                 const PtyFrameReader &reader)
{
    std::vector<double> out;
    const std::vector<int64_t> &arrivals = reader.arrivals();
    const std::vector<int> &esc = reader.escChannels();
    for (std::size_t m = 0; m < moments.size(); ++m) {
        for (std::size_t i = 0; i < arrivals.size(); ++i) {
            if (arrivals[i] > from[m] && esc[i] == kCentre) {
                out.push_back(double(arrivals[i] - moments[m]) / 1e6);
                break;
            }
        }
    }
    return out;
}

void printSpread(const char *name, const std::vector<double> &ms, const char *what)
{
    std::printf("%-19s p50 %.3f ms, p99 %.3f ms, max %.3f ms (%zu %s)\n", name,
                percentile(ms, 0.50), percentile(ms, 0.99),
                ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()), ms.size(), what);
}

// Race control's hold on the controller alone, the throttle pressed: a STOP from the moment
// RaceHold::stop() is called to the first neutral frame on the pty, then the station's watchdog
// (500 ms) from its deadline to the first neutral frame. In one process: the WebSocket hop
// from race control is not in these figures.
int runRaceHold(BenchRig &rig, int runMs)
{
    PtyFrameReader reader;
    if (!openReader(reader))
        return 2;
    rig.release();
    rigvane::RigvaneController controller;
    reader.start();
    if (!rig.startCar(controller, reader.devicePath()))
        return 2;
    controller.raceHold()->enter();
    std::vector<int64_t> stops;
    std::vector<int64_t> heard;
    std::vector<int64_t> deadlines;
    QElapsedTimer run;
    run.start();
    while (run.elapsed() < runMs / 2) {
        rig.pressThrottle(true);
        spin(150);
        stops.push_back(monotonicNs());
        controller.raceHold()->stop(QStringLiteral("bench"));
        spin(40);
        rig.pressThrottle(false);
        controller.raceHold()->release();
        spin(60);
    }
    controller.raceHold()->setWatchdog(true, rigvane::RaceHold::MinWatchdogTimeoutMs);
    while (run.elapsed() < runMs) {
        rig.pressThrottle(true);
        for (int i = 0; i < 3; ++i) {
            controller.raceHold()->apply({rigvane::LoungeRequest::Heartbeat});
            spin(100);
        }
        controller.raceHold()->apply({rigvane::LoungeRequest::Heartbeat});
        heard.push_back(monotonicNs());
        deadlines.push_back(heard.back() + int64_t(rigvane::RaceHold::MinWatchdogTimeoutMs) * 1000000);
        spin(rigvane::RaceHold::MinWatchdogTimeoutMs + 100);
        rig.pressThrottle(false);
        controller.raceHold()->release();
        spin(60);
    }
    controller.stopTransmission();
    reader.stop();
    std::printf("-- race control's hold, controller alone, in one process\n");
    printSpread("race STOP", neutralAfter(stops, stops, reader),
                "stops, RaceHold::stop() to the first neutral frame; target p99 <= 10");
    printSpread("watchdog hold", neutralAfter(deadlines, heard, reader),
                "holds, 500 ms timeout to the first neutral frame; target <= 10");
    return 0;
}

// The transmitter stops reading for 3 s and then for 20 s and reads again. The loop stamps
// each frame with the time it was built (CH14 and CH15, set from a thread of the bench every
// millisecond); a pseudo-terminal keeps no output queue the port could see, so the writer
// looks at the transmitter's end. Prints the age of the first frame read after each stall,
// the oldest frame read at all, and how long the rhythm took to come back.
int runStall(BenchRig &rig, int stallScale)
{
    PtyFrameReader reader;
    if (!openReader(reader))
        return 2;
    rig.release();
    rig.queueDriving();
    rigvane::RigvaneController controller;
    reader.start();
    if (!rig.startCar(controller, reader.devicePath()))
        return 2;
    rigvane::DriveLoop *loop = controller.driveLoop();
    const int master = reader.masterFd();
    loop->setKernelQueue(rigvane::PortWriter::pseudoTerminalPeer(master));
    std::atomic<bool> stamping{true};
    std::thread stamper([&] {
        while (stamping.load()) {
            const int stamp = int((monotonicNs() / 1000000) & 0x3FFFFF);
            // Both halves in one visit, so no frame carries half a stamp.
            loop->inspect([loop, stamp] {
                loop->setChannel(13, stamp & 0x7FF);
                loop->setChannel(14, stamp >> 11);
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const int stalls[] = {3000 / stallScale, 20000 / stallScale};
    const int readingMs = std::max(300, 1000 / stallScale);
    std::vector<int64_t> resumed;
    runFor(readingMs);
    for (int ms : stalls) {
        reader.setPaused(true);
        runFor(ms);
        resumed.push_back(monotonicNs());
        reader.setPaused(false);
        runFor(readingMs);
    }
    stamping.store(false);
    stamper.join();
    controller.stopTransmission();
    // The port drains to the pty at the close as it would to a device.
    loop->setKernelQueue(rigvane::PortWriter::portQueue());
    reader.stop();

    const auto &arrivals = reader.arrivals();
    const auto &stamps = reader.stampChannels();
    const auto ageMs = [&](std::size_t i) {
        const int arrived = int((arrivals[i] / 1000000) & 0x3FFFFF);
        return double((arrived - stamps[i]) & 0x3FFFFF);
    };
    double oldest = 0;
    // The first second carries frames built before the stamper's first stamp.
    for (std::size_t i = 0; i < arrivals.size(); ++i) {
        if (arrivals[i] >= arrivals.front() + 200000000LL)
            oldest = std::max(oldest, ageMs(i));
    }
    std::printf("transmitter stalls, the writer looking at the transmitter's end of the pty\n");
    for (std::size_t s = 0; s < resumed.size(); ++s) {
        const auto first = std::lower_bound(arrivals.begin(), arrivals.end(), resumed[s]);
        if (first == arrivals.end()) {
            std::printf("  no frame after the %d ms stall\n", stalls[s]);
            return 1;
        }
        const auto i = std::size_t(first - arrivals.begin());
        // The rhythm is back once ten frames in a row came within 10 ms of each other.
        double backMs = -1;
        for (std::size_t j = i + 1, run = 0; j < arrivals.size(); ++j) {
            run = arrivals[j] - arrivals[j - 1] <= 10000000 ? run + 1 : 0;
            if (run == 10) {
                backMs = double(arrivals[j - 10] - resumed[s]) / 1e6;
                break;
            }
        }
        std::size_t burst = 0;
        while (i + burst < arrivals.size() && arrivals[i + burst] == arrivals[i])
            ++burst;
        std::printf("  %5d ms stall: first frame read %.1f ms old, %zu frame(s) in the first "
                    "read, rhythm back %.1f ms after reading resumed\n",
                    stalls[s], ageMs(i), burst, backMs);
    }
    std::printf("  oldest frame read in the whole run: %.1f ms (target <= 21)\n", oldest);
    return 0;
}

// How long the window case lets the window settle, transmitting, before its figure.
constexpr int SettleMs = 1000;

int runWindow(QApplication &app, BenchRig &rig, int runMs, bool backdropOn, bool countPaints, bool settle)
{
    // A first start of the program: nothing saved that the window would reconnect by itself.
    QDir(rigvane::ProfileManager::defaultProfilesFolder()).removeRecursively();
    PtyFrameReader reader;
    if (!openReader(reader))
        return 2;
    rig.release();
    rig.queueDriving();
    reader.setTelemetry(carTelemetry(), kTelemetryEveryMs);
    auto window = std::make_unique<MainWindow>();
    window->resize(1280, 800);
    window->show();
    window->goToPage(rigvane::Page::RcCar);
    // Driving with the window in front: the backdrop runs at its full rate only while the
    // window is active (on a display with no window manager it takes the focus itself).
    window->raise();
    window->activateWindow();
    waitUntil([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }, 3000);
    const bool active = QGuiApplication::applicationState() == Qt::ApplicationActive;
    // Where the platform keeps the backdrop's own animation off (offscreen), the bench steps it
    // as its timer would: at its frame rate, through its own step, which repaints what moved.
    QTimer backdropStep;
    backdropStep.setInterval(cadrel::AmbientBackground::FrameMs);
    auto *backdrop = window->findChild<cadrel::AmbientBackground *>();
    const bool drivesBackdrop = backdropOn && backdrop && !backdrop->isAnimating();
    QElapsedTimer backdropClock;
    backdropClock.start();
    if (drivesBackdrop) {
        QObject::connect(&backdropStep, &QTimer::timeout, backdrop, [backdrop, &backdropClock] {
            backdrop->advanceTo(backdropClock.elapsed() / 1000.0);
        });
        backdropStep.start();
    }
    rigvane::RigvaneController &controller = *window->controller();
    reader.start();
    if (!rig.startCar(controller, reader.devicePath()))
        return 2;
    const QString backend = controller.transmitTick()->backendName();
    // The figure is the page while it transmits: the window's first paint, its page's fade-in
    // and the start's own changes are over before it is taken.
    if (settle) {
        // A loop of its own: the application's would say it quits when it returns.
        QEventLoop settling;
        QTimer::singleShot(SettleMs, &settling, &QEventLoop::quit);
        settling.exec();
    }
    PaintCounter paints;
    paints.bottom = backdrop;
    if (countPaints)
        app.installEventFilter(&paints);
    const RunFigures figures = transmitFor(app, rig, controller, reader, runMs);
    app.removeEventFilter(&paints);
    backdropStep.stop();
    window.reset();
    const char *title = !backdropOn ? "main window on the car page, backdrop still"
        : drivesBackdrop ? "main window on the car page, backdrop stepped by the bench at its own rate"
                         : "main window on the car page, backdrop animating on its own";
    // On a display the window costs what its real backdrop costs; offscreen less is drawn.
    const bool onDisplay = QGuiApplication::platformName() == QLatin1String("xcb");
    const bool ok = report(title, figures, backend, false, onDisplay ? 8.0 : 6.0);
    std::printf("  the window was %s\n", active ? "active" : "not active (the backdrop at its quarter rate)");
    std::printf("  telemetry from the transmitter: %zu frames, one every %d ms\n",
                reader.telemetryWritten(), kTelemetryEveryMs);
    if (countPaints)
        paints.print(std::max(1, runMs / 1000));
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
    const QByteArray only = textArgument(argc, argv, "case");

    rigvane::registerResources();
    QApplication app(argc, argv);
    cadrel::installTheme(app);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));

    // A wheel with force feedback, as the road-feel case needs; the other cases make no slow call.
    BenchRig rig(true);
    int result = 0;
    if (only.isEmpty() || only == "reference")
        result = std::max(result, runReference(runMs));
    if (only.isEmpty() || only == "engine")
        result = std::max(result, runEngine(app, rig, runMs));
    if (only.isEmpty() || only == "ffb")
        result = std::max(result, runSlowForceFeedback(app, rig, runMs));
    if (only.isEmpty() || only == "race")
        result = std::max(result, runRaceHold(rig, runMs));
    // A shortened run shortens the stalls too.
    if (only.isEmpty() || only == "stall")
        result = std::max(result, runStall(rig, runMs < kRunMs ? 20 : 1));
    if (only.isEmpty() || only == "window")
        result = std::max(result, runWindow(app, rig, runMs, !app.arguments().contains(QStringLiteral("--backdrop-still")),
                                            app.arguments().contains(QStringLiteral("--paints")),
                                            !app.arguments().contains(QStringLiteral("--no-settle"))));
    return result;
}
