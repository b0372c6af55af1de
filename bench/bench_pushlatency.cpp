// Push latency on the phone-app server, the case Nagle's algorithm hurts: a handler pushes
// a small event every 16 ms to one loopback client on a thread of its own while the server
// pings every client every 2 s. Prints how late the pushes arrive and the longest gap between
// two of them. --run-ms=N sets the run (at least three heartbeats by default).

#include "benchsupport.h"

#include "remote/websocketserver.h"
#include "remote/wshandler.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMutex>
#include <QThread>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace {

constexpr int kPushMs = 16;
// Long enough for three 2 s heartbeats with a second to spare, and for about 437 pushes at 16 ms
// each.
constexpr int kRunMs = 7000;
const QString kEvent = QStringLiteral("event_bench_tick");

// A handler that only pushes: each push carries its send time.
class TickHandler : public rigvane::WsHandler
{
public:
    explicit TickHandler(QObject *parent)
        : rigvane::WsHandler(nullptr, parent)
    {
    }
    QStringList eventNames() const override { return {}; }
    QJsonObject handleEvent(const QString &, const QJsonObject &) override { return {}; }
    // The send time travels through JSON as a double, which holds whole nanoseconds exactly up to
    // 2^53, about 104 days on the clock. Both ends read the same clock in one process, so the
    // difference is the latency.
    void tick() { emit pushEvent(kEvent, {{QStringLiteral("sentNs"), double(monotonicNs())}}); }
};

// The phone app: stamps every push it receives.
class Client : public QObject
{
public:
    // Has to run on the client's own thread: the socket is made here as a child of the client, and
    // Qt wants parent and child on one thread.
    void open(quint16 port)
    {
        auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
        // The flag says only that the subscription was handed to the socket, not that the server
        // has acted on it.
        connect(socket, &QWebSocket::connected, socket, [socket, this] {
            socket->sendTextMessage(QStringLiteral(R"({"event":"action_subscribe","data":{"events":["%1"]}})").arg(kEvent));
            m_connected.store(true);
        });
        connect(socket, &QWebSocket::textMessageReceived, socket, [this](const QString &text) {
            // Taken before the JSON is parsed, so that the parsing doesn't count as latency.
            const int64_t at = monotonicNs();
            const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
            if (message.value(QLatin1String("event")).toString() != kEvent)
                return;
            const double sent = message.value(QLatin1String("data")).toObject().value(QLatin1String("sentNs")).toDouble();
            QMutexLocker lock(&m_mutex);
            m_arrivals.push_back({double(at), double(at) - sent});
        });
        socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
    }
    bool connected() const { return m_connected.load(); }
    // Returns a copy made under the lock, so the caller can read it while the client's thread goes
    // on appending.
    std::vector<std::pair<double, double>> arrivals()
    {
        QMutexLocker lock(&m_mutex);
        return m_arrivals;
    }

private:
    std::atomic<bool> m_connected{false};
    QMutex m_mutex;
    std::vector<std::pair<double, double>> m_arrivals;   // arrival ns, latency ns
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("cadrel.*.info=false"));
    const int runMs = intArgument(argc, argv, "run-ms", kRunMs);

    rigvane::WebSocketServer server(nullptr);
    auto *handler = new TickHandler(&server);
    server.registerHandler(handler);
    if (!server.start(0)) {
        std::fprintf(stderr, "server did not start\n");
        return 1;
    }
    QThread clientThread;
    Client client;
    client.moveToThread(&clientThread);
    clientThread.start();
    const quint16 port = server.serverPort();
    // The client lives on another thread, so this call is queued and runs in that thread's event
    // loop.
    QMetaObject::invokeMethod(&client, [&client, port] { client.open(port); });
    // Gives up after 3 s without an error of its own; the check for fewer than two arrivals then
    // ends the run.
    for (int waited = 0; !client.connected() && waited < 3000; waited += 10)
        runFor(10);
    runFor(100);   // the subscription is in

    QTimer pushes;
    pushes.setTimerType(Qt::PreciseTimer);
    pushes.setInterval(kPushMs);
    QObject::connect(&pushes, &QTimer::timeout, handler, &TickHandler::tick);
    pushes.start();
    runFor(runMs);
    pushes.stop();
    // Lets pushes still on their way arrive before the list is copied.
    runFor(100);
    const std::vector<std::pair<double, double>> arrivals = client.arrivals();
    // The socket must be deleted on the thread it lives on, so this comes before quit(), while
    // that event loop still runs. The blocking call returns only once the deletion is done.
    QMetaObject::invokeMethod(&client, [&client] { qDeleteAll(client.children()); }, Qt::BlockingQueuedConnection);
    clientThread.quit();
    clientThread.wait();

    if (arrivals.size() < 2) {
        std::fprintf(stderr, "nothing measured\n");
        return 1;
    }
    std::vector<double> latencies;
    double maxGap = 0;
    for (size_t i = 0; i < arrivals.size(); ++i) {
        latencies.push_back(arrivals[i].second / 1e6);
        // The first arrival has none before it. Arrivals at 100, 116 and 141 ms give gaps of 16
        // and 25 ms, so maxGap is 25.
        if (i > 0)
            maxGap = std::max(maxGap, (arrivals[i].first - arrivals[i - 1].first) / 1e6);
    }
    std::printf("-- one client, a push every %d ms, server heartbeat every %d ms, %d ms run\n", kPushMs,
                rigvane::WebSocketServer::HeartbeatMs, runMs);
    std::printf("pushes received     %zu\n", arrivals.size());
    std::printf("push latency p50    %.3f ms\n", percentile(latencies, 0.50));
    std::printf("push latency p99    %.3f ms (goal at most 5)\n", percentile(latencies, 0.99));
    std::printf("push latency max    %.3f ms\n", *std::max_element(latencies.begin(), latencies.end()));
    std::printf("longest gap         %.3f ms (goal at most 25)\n", maxGap);
    // The goals are only printed: a run that misses them still returns 0.
    return 0;
}
