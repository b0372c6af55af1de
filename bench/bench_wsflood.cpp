// The phone-app server under attack from the LAN, with the car transmitting to a pseudo-terminal
// (as in bench_transmit) and the real server with every handler:
//  1. one client sends --creates=N "action_create_profile" (default 3,000) spread over one second
//     while a probe client pings every 10 ms: the probe's round trips, pongs lost, what the flood
//     got back, profiles written and the largest gap between car frames;
//  2. --connections=N clients (default 2,000) try to connect at once: how many got in, resident
//     memory before, with them and after they left, and whether a newcomer is then served.
// --run-ms=N shortens the measuring window after the flood.

#include "benchsupport.h"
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

constexpr int kRunMs = 1500;

double residentMb()
{
    long pages = 0;
    long resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The attacker and the probe, on the clients' thread.
class Attack : public QObject
{
public:
    void start(quint16 port, int creates)
    {
        m_creates = creates;
        const QUrl url(QStringLiteral("ws://127.0.0.1:%1").arg(port));
        m_flood = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
        m_probe = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
        connect(m_flood, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
            const QJsonObject m = QJsonDocument::fromJson(text.toUtf8()).object();
            if (m.value(QLatin1String("event")).toString() == QLatin1String("action_create_profile"))
                m_served.fetch_add(1);
            else if (m.value(QLatin1String("event")).toString() == QLatin1String("error"))
                m_refused.fetch_add(1);
        });
        connect(m_flood, &QWebSocket::disconnected, this,
                [this] { m_floodClose.store(int(m_flood->closeCode())); });
        connect(m_probe, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
            if (!text.contains(QLatin1String("\"pong\"")) || m_pingSentAt.empty())
                return;
            QMutexLocker lock(&m_mutex);
            m_rtts.push_back(double(monotonicNs() - m_pingSentAt.front()) / 1e6);
            m_pingSentAt.pop_front();
        });
        connect(m_flood, &QWebSocket::connected, this, [this] { m_ready.fetch_add(1); });
        connect(m_probe, &QWebSocket::connected, this, [this] { m_ready.fetch_add(1); });
        m_flood->open(url);
        m_probe->open(url);
    }
    void go()
    {
        auto *pinger = new QTimer(this);
        pinger->setTimerType(Qt::PreciseTimer);
        connect(pinger, &QTimer::timeout, this, [this] {
            m_pingSentAt.push_back(monotonicNs());
            m_pings.fetch_add(1);
            m_probe->sendTextMessage(QStringLiteral(R"({"event":"ping"})"));
        });
        pinger->start(10);
        // Three requests a millisecond: 3,000 in one second.
        auto *flooder = new QTimer(this);
        flooder->setTimerType(Qt::PreciseTimer);
        QElapsedTimer *clock = new QElapsedTimer;
        clock->start();
        connect(flooder, &QTimer::timeout, this, [this, flooder, clock] {
            const qint64 due = std::min<qint64>(m_creates, (clock->elapsed() + 1) * m_creates / 1000);
            while (m_sent < due && m_flood->state() == QAbstractSocket::ConnectedState) {
                m_flood->sendTextMessage(QStringLiteral(
                    R"({"event":"action_create_profile","data":{"name":"Flood"}})"));
                ++m_sent;
            }
            if (m_sent >= m_creates || m_flood->state() != QAbstractSocket::ConnectedState) {
                flooder->stop();
                delete clock;
            }
        });
        flooder->start(1);
    }
    int ready() const { return m_ready.load(); }
    int pings() const { return m_pings.load(); }
    int served() const { return m_served.load(); }
    int refused() const { return m_refused.load(); }
    int floodClose() const { return m_floodClose.load(); }
    int sent() const { return m_sent; }
    std::vector<double> rtts()
    {
        QMutexLocker lock(&m_mutex);
        return m_rtts;
    }

private:
    QWebSocket *m_flood = nullptr;
    QWebSocket *m_probe = nullptr;
    int m_creates = 0;
    int m_sent = 0;
    std::deque<int64_t> m_pingSentAt;
    std::atomic<int> m_ready {0};
    std::atomic<int> m_pings {0};
    std::atomic<int> m_served {0};
    std::atomic<int> m_refused {0};
    std::atomic<int> m_floodClose {-1};
    QMutex m_mutex;
    std::vector<double> m_rtts;
};

// Many phones at once, on the clients' thread.
class Crowd : public QObject
{
public:
    void open(quint16 port, int count)
    {
        const QUrl url(QStringLiteral("ws://127.0.0.1:%1").arg(port));
        for (int i = 0; i < count; ++i) {
            auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
            connect(socket, &QWebSocket::connected, this, [this] { m_connected.fetch_add(1); });
            connect(socket, &QWebSocket::disconnected, this, [this] { m_ended.fetch_add(1); });
            socket->open(url);
        }
    }
    void leave()
    {
        for (QWebSocket *socket : findChildren<QWebSocket *>())
            socket->deleteLater();
    }
    int connected() const { return m_connected.load(); }
    int ended() const { return m_ended.load(); }

private:
    std::atomic<int> m_connected {0};
    std::atomic<int> m_ended {0};
};

void spin(QCoreApplication &app, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        app.processEvents(QEventLoop::AllEvents, 5);
}

template <typename Done>
bool spinUntil(QCoreApplication &app, int ms, Done done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        app.processEvents(QEventLoop::AllEvents, 5);
    return done();
}

bool run(QCoreApplication &app, int creates, int connections, int runMs)
{
    BenchRig rig;
    QDir(rigvane::ProfileManager::defaultProfilesFolder()).removeRecursively();
    PtyFrameReader reader;
    if (!reader.open()) {
        std::fprintf(stderr, "cannot open a pseudo-terminal: %s\n", qPrintable(reader.errorString()));
        return false;
    }
    rig.queueDriving();
    rigvane::RigvaneController controller;
    rigvane::WebSocketServer server(&controller);
    rigvane::registerWsHandlers(&server, &controller);
    if (!server.start(0)) {
        std::fprintf(stderr, "the server does not listen\n");
        return false;
    }
    const quint16 port = server.serverPort();

    QThread clientThread;
    const std::unique_ptr<QThread, void (*)(QThread *)> stopClients(&clientThread, [](QThread *t) {
        t->quit();
        t->wait();
    });
    auto *attack = new Attack;
    attack->moveToThread(&clientThread);
    QObject::connect(&clientThread, &QThread::finished, attack, &QObject::deleteLater);
    clientThread.start();
    QMetaObject::invokeMethod(attack, [attack, port, creates] { attack->start(port, creates); });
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
    spin(app, 1000 + runMs);
    const int pings = attack->pings();
    spin(app, 200);   // the last pongs on their way
    controller.stopTransmission();
    reader.stop();

    const std::vector<int64_t> &frames = reader.arrivals();
    double maxGap = 0;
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

    // Phase 2: a crowd of connection attempts.
    server.setMaxClients(rigvane::WebSocketServer::MaxClients);
    spin(app, 300);
    const double rssBefore = residentMb();
    const int clientsBefore = server.clientCount();
    auto *crowd = new Crowd;
    crowd->moveToThread(&clientThread);
    QMetaObject::invokeMethod(crowd, [crowd, port, connections] { crowd->open(port, connections); });
    spinUntil(app, 30000, [&] { return crowd->connected() + crowd->ended() >= connections; });
    spin(app, 300);
    const int admitted = server.clientCount() - clientsBefore;
    const double rssWith = residentMb();
    QMetaObject::invokeMethod(crowd, [crowd] {
        crowd->leave();
        crowd->deleteLater();
    });
    spinUntil(app, 10000, [&] { return server.clientCount() <= clientsBefore; });
    spin(app, 500);
    const double rssAfter = residentMb();
    auto *newcomer = new Crowd;
    newcomer->moveToThread(&clientThread);
    QMetaObject::invokeMethod(newcomer, [newcomer, port] { newcomer->open(port, 1); });
    const bool served = spinUntil(app, 5000, [&] { return newcomer->connected() == 1; });
    QMetaObject::invokeMethod(newcomer, [newcomer] { newcomer->deleteLater(); });
    std::printf("-- %d connection attempts at once (cap %d)\n", connections, server.maxClients());
    std::printf("admitted            %d, refused %d\n", admitted, connections - admitted);
    std::printf("resident memory     %.1f MB before, %.1f MB with them, %.1f MB after (goal: within 5 MB)\n",
                rssBefore, rssWith, rssAfter);
    std::printf("newcomer served     %s\n", served ? "yes" : "no");
    std::fflush(stdout);
    server.stop();
    spin(app, 200);
    return served;
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    useBenchHome(home.path());
    QStandardPaths::setTestModeEnabled(true);
    // Thousands of client sockets live in this process beside the server's.
    rlimit files {};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    const int runMs = intArgument(argc, argv, "run-ms", kRunMs);
    const int creates = intArgument(argc, argv, "creates", 3000);
    const int connections = intArgument(argc, argv, "connections", 2000);

    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    return run(app, creates, connections, runMs) ? 0 : 1;
}
