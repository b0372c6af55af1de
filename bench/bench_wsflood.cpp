// The phone-app server under attack from the LAN, with the car transmitting to a pseudo-terminal
// (as in bench_transmit) and the real server with every handler:
//  1. one client sends --creates=N "action_create_profile" (default 3,000) spread over one second
//     while a probe client pings every 10 ms: the probe's round trips, pongs lost, what the flood
//     got back, profiles written and the largest gap between car frames;
//  2. --connections=N clients (default 2,000, from python3-websockets in a process of its own) try
//     to connect at once: how many got in, the server's resident memory before, with them and
//     after they left, and whether a newcomer is then served.
// --run-ms=N shortens the measuring window after the flood.

#include "benchsupport.h"
#include "drivingserver.h"
#include "ptyframereader.h"

#include "core/rigvanecontroller.h"
#include "profiles/profilemanager.h"
#include "remote/websocketserver.h"
#include "remote/wshandlerregistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWebSocket>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <memory>
#include <vector>

namespace {

// Milliseconds watched after the flood's own second: run() waits 1000 + runMs, so the default
// gives a window of 2,500 ms.
constexpr int kRunMs = 1500;

// The attacker and the probe, on the clients' thread.
class Attack : public QObject
{
public:
    // Runs on the clients' thread, because the sockets are created here as children of this object
    // and a child has to live in its parent's thread. Each handler names this object as its
    // context, so it runs on that thread too. Results the main thread polls during the run go
    // through atomics or the mutex.
    void start(quint16 port, int creates)
    {
        m_creates = creates;
        const QUrl url(QStringLiteral("ws://127.0.0.1:%1").arg(port));
        m_flood = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
        m_probe = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
        connect(m_flood, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
            const QJsonObject m = QJsonDocument::fromJson(text.toUtf8()).object();
            // A reply bearing the request's own event name counts as served and an "error" event
            // as refused. Other pushes on this socket are ignored, so the two counts need not add
            // up to the number sent.
            if (m.value(QLatin1String("event")).toString() == QLatin1String("action_create_profile"))
                m_served.fetch_add(1);
            else if (m.value(QLatin1String("event")).toString() == QLatin1String("error"))
                m_refused.fetch_add(1);
        });
        connect(m_flood, &QWebSocket::disconnected, this,
                [this] { m_floodClose.store(int(m_flood->closeCode())); });
        connect(m_probe, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
            // Pongs carry no number that is read here, so each one is paired with the oldest ping
            // still unanswered, which works because a WebSocket delivers messages in order. The
            // empty check keeps front() from being called on an empty queue.
            if (!text.contains(QLatin1String("\"pong\"")) || m_pingSentAt.empty())
                return;
            // The lock covers m_rtts, which the main thread copies in rtts(). The queue of send
            // times needs none, as both the ping timer and this handler run on the clients'
            // thread.
            QMutexLocker lock(&m_mutex);
            m_rtts.push_back(double(monotonicNs() - m_pingSentAt.front()) / 1e6);
            m_pingSentAt.pop_front();
        });
        connect(m_flood, &QWebSocket::connected, this, [this] { m_ready.fetch_add(1); });
        connect(m_probe, &QWebSocket::connected, this, [this] { m_ready.fetch_add(1); });
        m_flood->open(url);
        m_probe->open(url);
    }
    // Call it after start(), through the clients' thread: the timers belong to the thread that
    // creates them, and their handlers use the sockets made there.
    void go()
    {
        auto *pinger = m_pinger = new QTimer(this);
        pinger->setTimerType(Qt::PreciseTimer);
        connect(pinger, &QTimer::timeout, this, [this] {
            // The time is queued before the send, so the round trip includes the client's own
            // sending cost and a pong can't arrive ahead of its entry.
            m_pingSentAt.push_back(monotonicNs());
            m_pings.fetch_add(1);
            m_probe->sendTextMessage(QStringLiteral(R"({"event":"ping"})"));
        });
        pinger->start(10);
        // Three requests a millisecond: 3,000 in one second.
        auto *flooder = new QTimer(this);
        flooder->setTimerType(Qt::PreciseTimer);
        // On the heap because the handler goes on reading it after go() has returned; the last
        // tick deletes it.
        QElapsedTimer *clock = new QElapsedTimer;
        clock->start();
        connect(flooder, &QTimer::timeout, this, [this, flooder, clock] {
            // How many requests should have gone out by now. With 3,000 creates, the tick at 0 ms
            // allows 3, at 499 ms 1,500 and at 999 ms all 3,000; the minimum holds it there
            // afterwards. Working from elapsed time instead of counting ticks lets a late tick
            // catch up on what it missed.
            const qint64 due = std::min<qint64>(m_creates, (clock->elapsed() + 1) * m_creates / 1000);
            while (m_sent < due && m_flood->state() == QAbstractSocket::ConnectedState) {
                m_flood->sendTextMessage(QStringLiteral(
                    R"({"event":"action_create_profile","data":{"name":"Flood"}})"));
                ++m_sent;
            }
            // Ends when everything is sent or the connection is gone. The timer stops before the
            // clock is freed, since another tick would read it.
            if (m_sent >= m_creates || m_flood->state() != QAbstractSocket::ConnectedState) {
                flooder->stop();
                delete clock;
            }
        });
        flooder->start(1);
    }
    // Valid only after go() has made the timer, and to be called on the clients' thread, since a
    // QTimer can't be stopped from another one.
    void stopPinging() { m_pinger->stop(); }
    int ready() const { return m_ready.load(); }
    int pings() const { return m_pings.load(); }
    int served() const { return m_served.load(); }
    int refused() const { return m_refused.load(); }
    int floodClose() const { return m_floodClose.load(); }
    int sent() const { return m_sent; }
    // Returns a copy made under the lock, so the caller can sort or scan it while pongs still come
    // in.
    std::vector<double> rtts()
    {
        QMutexLocker lock(&m_mutex);
        return m_rtts;
    }

private:
    QWebSocket *m_flood = nullptr;
    QWebSocket *m_probe = nullptr;
    QTimer *m_pinger = nullptr;
    int m_creates = 0;
    int m_sent = 0;
    std::deque<int64_t> m_pingSentAt;
    // Reaches 2 once both the flooding and the probe socket have finished their handshakes; run()
    // waits for that.
    std::atomic<int> m_ready {0};
    std::atomic<int> m_pings {0};
    std::atomic<int> m_served {0};
    std::atomic<int> m_refused {0};
    // Stays at -1 while the flood socket is connected; a close code is never negative, so the
    // report can tell the two cases apart.
    std::atomic<int> m_floodClose {-1};
    QMutex m_mutex;
    std::vector<double> m_rtts;
};

// A newcomer once the crowd has left, on the clients' thread.
class Newcomer : public QObject
{
public:
    // Called on the clients' thread, like Attack::start(); the socket is a child, so deleting the
    // newcomer also drops its connection.
    void open(quint16 port)
    {
        auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
        connect(socket, &QWebSocket::connected, this, [this] { m_connected.store(true); });
        socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
    }
    bool connected() const { return m_connected.load(); }

private:
    std::atomic<bool> m_connected {false};
};

// The crowd is another process, as on the LAN, so the memory measured is the server's alone:
// it opens N connections at once, prints how many got in, and closes them all on a line from
// its input.
const char *const kCrowdScript = R"(
import asyncio, sys, websockets
async def one(url, held):
    try:
        held.append(await websockets.connect(url, open_timeout=30, ping_interval=None))
    except Exception:
        pass
async def main():
    held = []
    await asyncio.gather(*(one(sys.argv[2], held) for _ in range(int(sys.argv[1]))))
    print(len(held), flush=True)
    await asyncio.get_running_loop().run_in_executor(None, sys.stdin.readline)
    await asyncio.gather(*(ws.close() for ws in held), return_exceptions=True)
    print('closed', flush=True)
asyncio.run(main())
)";

// Waits while still handling this thread's events, which a plain sleep would hold up.
// processEvents() returns when nothing is pending, so this polls rather than blocks, and a slow
// handler can stretch the wait beyond ms.
void spin(QCoreApplication &app, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        app.processEvents(QEventLoop::AllEvents, 5);
}

// Returns as soon as done() holds, at once if it already does. The condition is tested again after
// the loop, so one that comes true in the last pass still counts. It is called many times and
// should have no side effects.
template <typename Done>
bool spinUntil(QCoreApplication &app, int ms, Done done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        app.processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// A crowd of connection attempts; the second round shows whether memory creeps up.
bool crowdRound(QCoreApplication &app, rigvane::WebSocketServer &server, QThread &clientThread,
                int connections, int round)
{
    const quint16 port = server.serverPort();
    spin(app, 300);
    const double rssBefore = residentMb();
    // The flood and probe sockets may still be connected, so the crowd is counted as the
    // difference from this figure.
    const int clientsBefore = server.clientCount();
    QProcess crowd;
    crowd.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"), QString::fromLatin1(kCrowdScript), QString::number(connections),
                 QStringLiteral("ws://127.0.0.1:%1").arg(port)});
    // The script prints its count only when every attempt has succeeded or failed. Each has a 30
    // second opening timeout, so 60 seconds leaves room for the slowest. On the early return the
    // QProcess destructor kills the child.
    if (!spinUntil(app, 60000, [&] { return crowd.canReadLine(); })) {
        std::fprintf(stderr, "the crowd (python3-websockets) did not report: %s\n",
                     crowd.readAllStandardError().constData());
        return false;
    }
    const int admitted = crowd.readLine().trimmed().toInt();
    spin(app, 300);
    const int admittedHere = server.clientCount() - clientsBefore;
    const double rssWith = residentMb();
    // The script holds its connections open until it reads a line, so this newline is what lets
    // the crowd go, and it must come after the memory reading above.
    crowd.write("\n");
    spinUntil(app, 20000, [&] { return crowd.state() == QProcess::NotRunning; });
    // Waits for the server's own count to fall back, as the process can be gone before the server
    // has handled all the disconnects. A timeout here doesn't end the round; the memory is read
    // regardless.
    spinUntil(app, 10000, [&] { return server.clientCount() <= clientsBefore; });
    // Half a second beyond the server's MemoryReturnDelayMs, so the "after" figure is not taken
    // before that delay has run out.
    spin(app, rigvane::WebSocketServer::MemoryReturnDelayMs + 500);
    const double rssAfter = residentMb();
    auto *newcomer = new Newcomer;
    newcomer->moveToThread(&clientThread);
    QMetaObject::invokeMethod(newcomer, [newcomer, port] { newcomer->open(port); });
    const bool served = spinUntil(app, 5000, [&] { return newcomer->connected(); });
    // Deleted on its own thread, where its socket lives, and before the next round takes its
    // baseline.
    QMetaObject::invokeMethod(newcomer, [newcomer] { newcomer->deleteLater(); });
    std::printf("-- round %d: %d connection attempts at once (cap %d)\n", round, connections,
                server.maxClients());
    // "Refused" is attempts minus successes: 2,000 attempts with 150 let in would print 1,850. The
    // script swallows every exception, so timeouts and other failures are included.
    std::printf("admitted            %d (%d seen by the server), refused %d\n", admitted, admittedHere,
                connections - admitted);
    std::printf("resident memory     %.1f MB before, %.1f MB with them, %.1f MB after (goal: within 5 MB)\n",
                rssBefore, rssWith, rssAfter);
    std::printf("newcomer served     %s\n", served ? "yes" : "no");

    std::fflush(stdout);
    // Only the newcomer decides the result; the memory and admission figures are for reading and
    // don't affect the exit code.
    return served;
}

// Runs the flood first and the crowd rounds after it on the same server, so the rounds start with
// whatever the flood left behind. Returns false if setup fails, no pong arrives or a newcomer
// isn't served.
bool run(QCoreApplication &app, int creates, int connections, int runMs)
{
    DrivingServer bench;
    if (!bench.start())
        return false;
    BenchRig &rig = bench.rig;
    PtyFrameReader &reader = bench.reader;
    rigvane::RigvaneController &controller = *bench.controller;
    rigvane::WebSocketServer &server = *bench.server;
    const quint16 port = server.serverPort();

    QThread clientThread;
    // Owns no memory: the deleter just quits and joins the thread on every return path, since
    // destroying a running QThread aborts the program. Declared after bench, it runs first, so the
    // clients are gone before the server is destroyed.
    const std::unique_ptr<QThread, void (*)(QThread *)> stopClients(&clientThread, [](QThread *t) {
        t->quit();
        t->wait();
    });
    auto *attack = new Attack;
    attack->moveToThread(&clientThread);
    QObject::connect(&clientThread, &QThread::finished, attack, &QObject::deleteLater);
    clientThread.start();
    QMetaObject::invokeMethod(attack, [attack, port, creates] { attack->start(port, creates); });
    // Both ends must agree: two handshakes finished on the client side and two clients counted by
    // the server.
    if (!spinUntil(app, 10000, [&] { return attack->ready() == 2 && server.clientCount() == 2; })) {
        std::fprintf(stderr, "the clients did not connect\n");
        return false;
    }
    reader.start();
    if (!rig.startCar(controller, reader.devicePath()))
        return false;
    spin(app, 300);
    const std::size_t framesBefore = reader.arrivals().size();
    const int profilesBefore = controller.profileManager()->profileCount();
    QMetaObject::invokeMethod(attack, [attack] { attack->go(); });
    // One second for the flood plus the measuring window, while the main thread keeps handling
    // events.
    spin(app, 1000 + runMs);
    QMetaObject::invokeMethod(attack, [attack] { attack->stopPinging(); });
    spin(app, 300);   // the last pongs on their way
    // Read after pinging has stopped and the last pongs have had 300 ms, so a ping still in flight
    // isn't reported as lost.
    const int pings = attack->pings();
    controller.stopTransmission();
    reader.stop();

    const std::vector<int64_t> &frames = reader.arrivals();
    double maxGap = 0;
    // Starts at the first frame after the mark and compares it with the one before: with 40 frames
    // beforehand, index 40 against 39. That includes a gap straddling the start of the flood. The
    // lower bound of 1 keeps i - 1 valid when no frame had arrived yet.
    for (std::size_t i = std::max<std::size_t>(framesBefore, 1); i < frames.size(); ++i)
        maxGap = std::max(maxGap, double(frames[i] - frames[i - 1]) / 1e6);
    const std::vector<double> rtts = attack->rtts();
    std::printf("-- %d action_create_profile in one second from one client, a probe pinging every 10 ms\n",
                creates);
    std::printf("creates sent        %d; %d served, %d refused, flood client %s\n", attack->sent(),
                attack->served(), attack->refused(),
                attack->floodClose() < 0 ? "still connected"
                                         : qPrintable(QStringLiteral("closed with %1").arg(attack->floodClose())));
    std::printf("profiles written    %d\n", controller.profileManager()->profileCount() - profilesBefore);
    std::printf("probe pings         %d, pongs %zu (lost %d)\n", pings, rtts.size(),
                std::max(0, pings - int(rtts.size())));
    std::printf("ping p50            %.3f ms\n", percentile(rtts, 0.50));
    std::printf("ping p99            %.3f ms (goal < 50)\n", percentile(rtts, 0.99));
    std::printf("ping max            %.3f ms\n", rtts.empty() ? 0.0 : *std::max_element(rtts.begin(), rtts.end()));
    std::printf("car frame gap max   %.3f ms during the flood (frames on the GUI thread here)\n", maxGap);
    std::fflush(stdout);
    if (rtts.empty())
        return false;

    bool served = true;
    // crowdRound() stands left of && so that the second round still runs when the first has
    // failed.
    for (int round = 1; round <= 2; ++round)
        served = crowdRound(app, server, clientThread, connections, round) && served;
    server.stop();
    spin(app, 200);
    return served;
}

} // namespace

// Exit code 0 means the run completed and both newcomers were served, 1 that the run failed, and 2
// that no temporary home could be made.
int main(int argc, char *argv[])
{
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    // Set before the application object and the bench exist, so paths looked up later resolve
    // inside the temporary home, which is deleted when main() returns.
    useBenchHome(home.path());
    QStandardPaths::setTestModeEnabled(true);
    // Thousands of client sockets live in this process beside the server's.
    rlimit files {};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        // Raising the soft limit up to the hard one needs no privilege. The Python child inherits
        // it as well, and it needs a descriptor for each connection. A failure is ignored and the
        // run goes on with the old limit.
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    const int runMs = intArgument(argc, argv, "run-ms", kRunMs);
    const int creates = intArgument(argc, argv, "creates", 3000);
    const int connections = intArgument(argc, argv, "connections", 2000);

    QCoreApplication app(argc, argv);
    // Debug and info messages are switched off so that logging doesn't weigh on the timings;
    // warnings still get through.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    return run(app, creates, connections, runMs) ? 0 : 1;
}
