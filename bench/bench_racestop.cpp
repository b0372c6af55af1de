// Race control's STOP and release across two processes on loopback: this process is the
// station (the controller on its own loop thread, the phone/station server with every
// handler, the transmitter on a pseudo-terminal); race control is a python3-websockets client
// in a process of its own that stamps each request on CLOCK_MONOTONIC as it sends it. Prints,
// with the station's GUI thread idle and then busy 8 ms in every 7, the time from each STOP to
// the first neutral ESC frame on the pty and from each release to the first frame that drives
// again, and how soon after race control's last heartbeat the watchdog holds.
// --cycles=N sets the stop/release pairs per case.

#include "benchsupport.h"
#include "drivingserver.h"

#include "core/racehold.h"
#include "core/rigvanecontroller.h"
#include "remote/websocketserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kCentre = 992;
// Below the 0.1 at which the held throttle lets go, yet above neutral: a release shows at once.
constexpr int kLightThrottle = 5500;

// Race control: a stop, a release, again; then heartbeats every 100 ms that stop after the
// last one it prints.
const char *kRaceControl = R"PY(
import asyncio, sys, time, websockets
async def main(port, cycles, beats):
    async with websockets.connect("ws://127.0.0.1:%d" % port) as ws:
        async def drain():
            async for _ in ws:
                pass
        reader = asyncio.create_task(drain())
        await ws.send('{"event":"get_lounge_state"}')
        await asyncio.sleep(0.3)
        for _ in range(cycles):
            await asyncio.sleep(0.12)
            print("stop", time.monotonic_ns(), flush=True)
            await ws.send('{"event":"action_lounge_stop"}')
            await asyncio.sleep(0.08)
            print("release", time.monotonic_ns(), flush=True)
            await ws.send('{"event":"action_lounge_release"}')
        if beats:
            await ws.send('{"event":"set_lounge_watchdog","data":{"enabled":true,"timeoutMs":500}}')
            for _ in range(beats):
                await asyncio.sleep(0.1)
                await ws.send('{"event":"lounge_heartbeat"}')
            print("lastbeat", time.monotonic_ns(), flush=True)
            await asyncio.sleep(0.8)
        reader.cancel()
asyncio.run(main(int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])))
)PY";

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Stamps
{
    std::vector<int64_t> stops;
    std::vector<int64_t> releases;
    int64_t lastBeat = -1;
};

Stamps parse(const QByteArray &output)
{
    Stamps s;
    for (const QByteArray &line : output.split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() != 2)
            continue;
        const int64_t at = parts.at(1).toLongLong();
        if (parts.at(0) == "stop")
            s.stops.push_back(at);
        else if (parts.at(0) == "release")
            s.releases.push_back(at);
        else if (parts.at(0) == "lastbeat")
            s.lastBeat = at;
    }
    return s;
}

// Milliseconds from each moment to the first frame after it that matches.
template <typename Match>
std::vector<double> firstAfter(const std::vector<int64_t> &moments, const PtyFrameReader &reader, Match match)
{
    std::vector<double> out;
    const std::vector<int64_t> &arrivals = reader.arrivals();
    const std::vector<int> &esc = reader.escChannels();
    for (int64_t moment : moments) {
        for (std::size_t i = 0; i < arrivals.size(); ++i) {
            if (arrivals[i] > moment && match(esc[i])) {
                out.push_back(double(arrivals[i] - moment) / 1e6);
                break;
            }
        }
    }
    return out;
}

void printSpread(const char *name, const std::vector<double> &ms, const char *goal)
{
    std::printf("%-16s p50 %.3f ms, p99 %.3f ms, max %.3f ms (%zu; goal %s)\n", name, percentile(ms, 0.50),
                percentile(ms, 0.99), ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()), ms.size(), goal);
}

int runCase(bool busy, int cycles)
{
    DrivingServer station;
    if (!station.start())
        return 2;
    station.rig.release();
    station.reader.start();
    if (!station.rig.startCar(*station.controller, station.reader.devicePath()))
        return 2;
    station.rig.setThrottleRaw(kLightThrottle);

    // The window at work: 8 ms of the GUI thread in every 7.
    QTimer load;
    load.setTimerType(Qt::PreciseTimer);
    load.setInterval(7);
    QObject::connect(&load, &QTimer::timeout, [] {
        QElapsedTimer t;
        t.start();
        while (t.nsecsElapsed() < 8000000) {
        }
    });
    if (busy)
        load.start();

    QProcess raceControl;
    // Debian's own interpreter, which carries python3-websockets.
    raceControl.start(QStringLiteral("/usr/bin/python3"),
                      {QStringLiteral("-c"), QString::fromLatin1(kRaceControl),
                       QString::number(station.server->serverPort()), QString::number(cycles), QStringLiteral("12")});
    if (!raceControl.waitForStarted(3000)) {
        std::fprintf(stderr, "python3 did not start\n");
        return 2;
    }
    while (raceControl.state() != QProcess::NotRunning)
        spin(20);
    load.stop();
    spin(50);
    station.controller->stopTransmission();
    station.reader.stop();
    if (raceControl.exitCode() != 0) {
        std::fprintf(stderr, "race control failed: %s\n", raceControl.readAllStandardError().constData());
        return 2;
    }
    const Stamps stamps = parse(raceControl.readAllStandardOutput());
    std::printf("-- station GUI thread %s\n", busy ? "busy 8 ms in every 7" : "idle");
    printSpread("race STOP", firstAfter(stamps.stops, station.reader, [](int esc) { return esc == kCentre; }),
                "p99 <= 10 ms");
    printSpread("release", firstAfter(stamps.releases, station.reader, [](int esc) { return esc > kCentre; }),
                "p99 <= 20 ms");
    if (stamps.lastBeat >= 0) {
        const std::vector<double> held =
            firstAfter({stamps.lastBeat}, station.reader, [](int esc) { return esc == kCentre; });
        if (held.empty())
            std::printf("watchdog         never held\n");
        else
            std::printf("watchdog         held %.3f ms after the last heartbeat was sent (goal <= %d)\n", held.front(),
                        rigvane::RaceHold::MinWatchdogTimeoutMs + 10);
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("cadrel.*.info=false\ncadrel.*.debug=false"));
    QTemporaryDir home;
    useBenchHome(home.path());
    const int cycles = intArgument(argc, argv, "cycles", 100);
    int status = runCase(false, cycles);
    if (status == 0)
        status = runCase(true, cycles);
    return status;
}
