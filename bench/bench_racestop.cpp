// Race control's STOP and release across two processes on loopback: this process is the
// station (the controller on its own loop thread, the phone/station server with every
// handler, the transmitter on a pseudo-terminal); race control is a python3-websockets client
// in a process of its own that stamps each request on CLOCK_MONOTONIC as it sends it. Prints,
// with the station's GUI thread idle and then busy 8 ms in every 7, the time from each STOP to
// the first neutral ESC frame on the pty and from each release to the first frame that drives
// again, and how soon after race control's last heartbeat the watchdog holds. Then the same
// with the GUI thread idle while other LAN clients load the server: two clients sending
// messages just under the 1 MiB frame cap as fast as they can, alone and with 24 more opening
// and closing connections without pause; race control with 300 requests
// ahead of each STOP; and a client that subscribes, asks and never reads. Beside the times:
// frame gaps over 12 ms on the wire, and the station's resident memory at its peak over idle.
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
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int kCentre = 992;
// Below the 0.1 at which the held throttle lets go, yet above neutral: a release shows at once.
constexpr int kLightThrottle = 5500;

// Race control: a stop, a release, again; then heartbeats every 100 ms that stop after the
// last one it prints.
const char *kRaceControl = R"PY(
import asyncio, sys, time, websockets
async def main(port, cycles, beats, ahead):
    async with websockets.connect("ws://127.0.0.1:%d" % port, max_queue=None) as ws:
        async def drain():
            async for _ in ws:
                pass
        reader = asyncio.create_task(drain())
        await ws.send('{"event":"get_lounge_state"}')
        await asyncio.sleep(0.3)
        for _ in range(cycles):
            await asyncio.sleep(0.12)
            for _ in range(ahead):
                await ws.send('{"event":"get_lounge_state"}')
            print("stop", time.monotonic_ns(), flush=True)
            await ws.send('{"event":"action_lounge_stop"}')
            # Behind a full queue, heartbeats follow before the release, as race control's do.
            for _ in range(3 if ahead else 0):
                await asyncio.sleep(0.02)
                await ws.send('{"event":"lounge_heartbeat"}')
            await asyncio.sleep(0.02 if ahead else 0.08)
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
asyncio.run(main(int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])))
)PY";

// Other clients of the LAN: "big" sends messages just under the frame cap as fast as the socket
// takes them (and reads what comes back); "mute" subscribes to the frame and live pushes, asks
// again and again for an unknown event of a long name (each answer twice its size) and never
// reads a byte.
const char *kLoad = R"PY(
import asyncio, socket, sys, websockets
async def big(port):
    pad = "x" * (1024 * 1024 - 64)
    text = '{"event":"bench_pad","data":{"pad":"%s"}}' % pad
    async with websockets.connect("ws://127.0.0.1:%d" % port, max_size=None, max_queue=None) as ws:
        async def drain():
            async for _ in ws:
                pass
        asyncio.create_task(drain())
        while True:
            await ws.send(text)
            # A send that did not wait would never let the reader or the other clients run.
            await asyncio.sleep(0)
async def mute(port):
    s = socket.create_connection(("127.0.0.1", port))
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    s.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              b"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n")
    def frame(text):
        data = text.encode()
        head = bytes([0x81, 0x80 | 126, len(data) >> 8, len(data) & 0xff]) if len(data) >= 126 else bytes([0x81, 0x80 | len(data)])
        return head + b"\0\0\0\0" + data
    s.sendall(frame('{"event":"action_subscribe","data":{"events":["event_frame_sent","event_lounge_live","event_input_changed"]}}'))
    s.setblocking(False)
    ask = frame('{"event":"bench_%s"}' % ("p" * 8000))
    while True:
        try:
            s.send(ask)
        except BlockingIOError:
            pass
        except OSError:
            return
        await asyncio.sleep(0.001)
done = [0]
async def shake(port):
    while True:
        try:
            async with websockets.connect("ws://127.0.0.1:%d" % port, open_timeout=5, close_timeout=1, ping_interval=None):
                pass
        except Exception:
            pass
        done[0] += 1
async def report():
    while True:
        await asyncio.sleep(0.25)
        print("handshakes", done[0], flush=True)
async def main(port, kind, count):
    if kind == "bigshake":
        tasks = [big(port) for _ in range(count)] + [shake(port) for _ in range(24)] + [report()]
    else:
        tasks = [(big if kind == "big" else mute)(port) for _ in range(count)]
    await asyncio.gather(*tasks, return_exceptions=True)
asyncio.run(main(int(sys.argv[1]), sys.argv[2], int(sys.argv[3])))
)PY";

// The largest resident size seen while it lives, sampled every 10 ms on a thread of its own.
class PeakMemory
{
public:
    PeakMemory()
        : m_thread([this] {
            while (!m_stop.load()) {
                const double now = residentMb();
                if (now > m_peak.load())
                    m_peak.store(now);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        })
    {
    }
    ~PeakMemory()
    {
        m_stop.store(true);
        m_thread.join();
    }
    double peak() const { return m_peak.load(); }

private:
    std::atomic<bool> m_stop {false};
    std::atomic<double> m_peak {0};
    std::thread m_thread;
};

enum class Load { None, Busy, BigSenders, BigAndHandshakes, Ahead, Mute };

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

int runCase(Load kind, int cycles)
{
    const bool busy = kind == Load::Busy;
    DrivingServer station;
    if (!station.start())
        return 2;
    station.rig.release();
    station.reader.setRealTime(true);
    station.reader.start();
    if (!station.rig.startCar(*station.controller, station.reader.devicePath()))
        return 2;
    station.rig.setThrottleRaw(kLightThrottle);
    spin(300);
    const double idleMb = residentMb();
    const std::size_t framesBefore = station.reader.arrivals().size();
    PeakMemory peak;

    QProcess others;
    const bool othersLoad = kind == Load::BigSenders || kind == Load::BigAndHandshakes || kind == Load::Mute;
    if (othersLoad) {
        const char *what = kind == Load::BigSenders ? "big" : kind == Load::Mute ? "mute" : "bigshake";
        others.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), QString::fromLatin1(kLoad), QString::number(station.server->serverPort()),
                      QLatin1String(what), QStringLiteral("2")});
        if (!others.waitForStarted(3000)) {
            std::fprintf(stderr, "python3 did not start\n");
            return 2;
        }
        spin(500);
    }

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
                       QString::number(station.server->serverPort()), QString::number(cycles), QStringLiteral("12"),
                       QString::number(kind == Load::Ahead ? 300 : 0)});
    if (!raceControl.waitForStarted(3000)) {
        std::fprintf(stderr, "python3 did not start\n");
        return 2;
    }
    while (raceControl.state() != QProcess::NotRunning)
        spin(20);
    load.stop();
    spin(200);
    const int othersLeft = station.server->clientCount();
    others.kill();
    others.waitForFinished(3000);
    spin(50);
    station.controller->stopTransmission();
    station.reader.stop();
    if (raceControl.exitCode() != 0) {
        std::fprintf(stderr, "race control failed: %s\n", raceControl.readAllStandardError().constData());
        return 2;
    }
    const Stamps stamps = parse(raceControl.readAllStandardOutput());
    const char *title = "idle";
    switch (kind) {
    case Load::None: break;
    case Load::Busy: title = "busy 8 ms in every 7"; break;
    case Load::BigSenders: title = "idle; two other clients send 1 MiB messages without pause"; break;
    case Load::Ahead: title = "idle; race control sends 300 requests ahead of each STOP"; break;
    case Load::BigAndHandshakes: title = "idle; the same two clients, and 24 more opening and closing connections"; break;
    case Load::Mute: title = "idle; two other clients subscribe and ask but never read"; break;
    }
    std::printf("-- station GUI thread %s\n", title);
    const std::vector<int64_t> &frames = station.reader.arrivals();
    int gaps = 0;
    double maxGap = 0;
    for (std::size_t i = std::max<std::size_t>(framesBefore, 1); i < frames.size(); ++i) {
        const double gap = double(frames[i] - frames[i - 1]) / 1e6;
        maxGap = std::max(maxGap, gap);
        gaps += gap > 12.0 ? 1 : 0;
    }
    std::printf("wire             %d gaps over 12 ms, largest %.3f ms (goal: none)\n", gaps, maxGap);
    std::printf("memory           %.1f MB idle, peak %.1f MB above it (goal: within +64 MB)\n", idleMb,
                peak.peak() - idleMb);
    if (othersLoad)
        std::printf("other clients    %d still connected at the end (2 stay unless closed)\n", othersLeft);
    if (kind == Load::BigAndHandshakes) {
        QByteArray shakes = "0";
        for (const QByteArray &line : others.readAllStandardOutput().split('\n')) {
            if (line.startsWith("handshakes "))
                shakes = line.mid(11).trimmed();
        }
        std::printf("handshakes       %s beside the run\n", shakes.constData());
    }
    printSpread("race STOP", firstAfter(stamps.stops, station.reader, [](int esc) { return esc == kCentre; }),
                "p99 <= 10 ms");
    printSpread("release", firstAfter(stamps.releases, station.reader, [](int esc) { return esc > kCentre; }),
                "p99 <= 20 ms");
    // A STOP the station refused after the loop had applied it lets the car drive again before
    // race control's release.
    int undone = 0;
    const std::vector<int64_t> &arrivals = station.reader.arrivals();
    const std::vector<int> &esc = station.reader.escChannels();
    for (std::size_t k = 0; k < stamps.stops.size() && k < stamps.releases.size(); ++k) {
        bool held = false;
        for (std::size_t i = 0; i < arrivals.size() && arrivals[i] < stamps.releases[k]; ++i) {
            if (arrivals[i] <= stamps.stops[k])
                continue;
            if (esc[i] == kCentre)
                held = true;
            else if (held) {
                ++undone;
                break;
            }
        }
    }
    std::printf("stops undone     %d of %zu before their release (goal: none)\n", undone, stamps.stops.size());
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
    int status = 0;
    for (Load kind : {Load::None, Load::Busy, Load::BigSenders, Load::BigAndHandshakes, Load::Ahead, Load::Mute}) {
        if (status == 0)
            status = runCase(kind, cycles);
    }
    return status;
}
