// The transmit tick with the phone-app server under load: the controller transmits to a
// pseudo-terminal with a scripted wheel base and pedals (as in bench_transmit), the real
// WebSocket server with every handler pushes each sent frame and each input poll to 1, 10 and
// 50 loopback clients that run on a thread of their own. Prints, per client count, the frame
// rate and the spread of the intervals as the pty sees them (they should match bench_transmit)
// and how late "event_frame_sent" reaches the clients, counted per client the server admitted
// (it turns away those beyond its limit). --run-ms=N shortens each run; --clients=1,10,50
// chooses the client counts.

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
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMutex>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kRunMs = 5000;

// The phone apps: sockets living on the clients' thread, each stamping the frame pushes it gets.
class ClientFleet : public QObject
{
public:
    void openAll(quint16 port, int count)
    {
        for (int i = 0; i < count; ++i) {
            auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
            connect(socket, &QWebSocket::connected, socket, [socket, this] {
                socket->sendTextMessage(QStringLiteral(
                    R"({"event":"action_subscribe","data":{"events":["event_frame_sent","event_input_changed"]}})"));
                m_connected.fetch_add(1);
            });
            connect(socket, &QWebSocket::textMessageReceived, socket, [this](const QString &text) {
                const int64_t at = monotonicNs();
                const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
                if (message.value(QLatin1String("event")).toString() != QLatin1String("event_frame_sent"))
                    return;
                const uint frame = uint(message.value(QLatin1String("data")).toObject().value(QLatin1String("frameNumber")).toInteger());
                QMutexLocker lock(&m_mutex);
                m_arrivals.push_back({frame, at});
            });
            socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
        }
    }
    int connected() const { return m_connected.load(); }
    std::vector<std::pair<uint, int64_t>> takeArrivals()
    {
        QMutexLocker lock(&m_mutex);
        std::vector<std::pair<uint, int64_t>> out;
        out.swap(m_arrivals);
        return out;
    }

private:
    std::atomic<int> m_connected {0};
    QMutex m_mutex;
    std::vector<std::pair<uint, int64_t>> m_arrivals;
};

QList<int> clientCounts(int argc, char *argv[])
{
    const QByteArray text = textArgument(argc, argv, "clients");
    QList<int> counts;
    for (const QByteArray &part : (text.isEmpty() ? QByteArray("1,10,50") : text).split(',')) {
        bool ok = false;
        const int n = part.toInt(&ok);
        if (ok && n > 0)
            counts << n;
    }
    return counts.isEmpty() ? QList<int>({1}) : counts;
}

// One run with `clients` subscribers; false when nothing was measured.
bool runWith(QCoreApplication &app, int clients, int runMs)
{
    // A fresh driver for each run: the scripted states start from the beginning.
    DrivingServer bench;
    if (!bench.start())
        return false;
    BenchRig &rig = bench.rig;
    PtyFrameReader &reader = bench.reader;
    rigvane::RigvaneController &controller = *bench.controller;
    rigvane::WebSocketServer &server = *bench.server;

    QObject::connect(&controller, &rigvane::RigvaneController::errorOccurred, &controller,
                     [](const QString &text) { std::fprintf(stderr, "controller: %s\n", qPrintable(text)); });
    QThread clientThread;
    // Whatever way this run ends, the clients' thread ends with it.
    const std::unique_ptr<QThread, void (*)(QThread *)> stopClients(&clientThread, [](QThread *t) {
        t->quit();
        t->wait();
    });
    auto *fleet = new ClientFleet;
    fleet->moveToThread(&clientThread);
    QObject::connect(&clientThread, &QThread::finished, fleet, &QObject::deleteLater);
    clientThread.start();
    const quint16 port = server.serverPort();
    QMetaObject::invokeMethod(fleet, [fleet, port, clients] { fleet->openAll(port, clients); });
    QElapsedTimer wait;
    wait.start();
    const int servable = std::min(clients, rigvane::WebSocketServer::MaxClients);
    while ((fleet->connected() < servable || server.clientCount() < servable) && wait.elapsed() < 10000)
        app.processEvents(QEventLoop::AllEvents, 10);
    // Let the subscriptions land before the first frame.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 200)
        app.processEvents(QEventLoop::AllEvents, 10);
    // The server admits a bounded number of phones and turns the others away: the promise of a
    // push per frame is to each one it admitted.
    const int admitted = server.clientCount();

    QHash<uint, int64_t> sentAt;
    QObject::connect(&controller, &rigvane::RigvaneController::frameSent, &controller,
                     [&sentAt](uint frame) { sentAt.insert(frame, monotonicNs()); });
    reader.start();
    if (!rig.startCar(controller, reader.devicePath()))
        return false;
    QTimer::singleShot(runMs, Qt::PreciseTimer, &app, &QCoreApplication::quit);
    app.exec();
    controller.stopTransmission();
    // Exact once stopped: the stop tells every frame of the run first.
    const uint written = controller.frameCount();
    reader.stop();
    // Pushes already on their way still count.
    QElapsedTimer drain;
    drain.start();
    while (drain.elapsed() < 200)
        app.processEvents(QEventLoop::AllEvents, 10);
    const auto arrivals = fleet->takeArrivals();
    server.stop();

    std::vector<double> intervals;
    const std::vector<int64_t> &frames = reader.arrivals();
    for (std::size_t i = 1; i < frames.size(); ++i)
        intervals.push_back(double(frames[i] - frames[i - 1]) / 1e6);
    const double seconds = frames.size() > 1 ? double(frames.back() - frames.front()) / 1e9 : 0.0;
    const double rate = seconds > 0 ? double(frames.size() - 1) / seconds : 0.0;
    std::vector<double> latencies;
    // From the frame's arrival at the pty (its write, a few microseconds before) to the push's
    // arrival at a client: frame n of the run is the pty's nth.
    std::vector<double> fromWire;
    for (const auto &[frame, at] : arrivals) {
        const auto it = sentAt.constFind(frame);
        if (it != sentAt.constEnd())
            latencies.push_back(double(at - *it) / 1e6);
        if (frame >= 1 && frame <= frames.size())
            fromWire.push_back(double(at - frames[frame - 1]) / 1e6);
    }

    std::printf("-- %d client(s) subscribed to event_frame_sent and event_input_changed\n", clients);
    if (admitted != clients)
        std::printf("admitted            %d of them (the server's limit is %d)\n", admitted,
                    rigvane::WebSocketServer::MaxClients);
    std::printf("frames written      %u, %zu seen at the pty\n", written, frames.size());
    std::printf("frames per second   %.2f (target 142.86)\n", rate);
    std::printf("interval p50        %.3f ms\n", percentile(intervals, 0.50));
    std::printf("interval p99        %.3f ms\n", percentile(intervals, 0.99));
    std::printf("interval max        %.3f ms\n",
                intervals.empty() ? 0.0 : *std::max_element(intervals.begin(), intervals.end()));
    std::printf("frame pushes        %zu received (%.3f per admitted client per frame; target >= 0.98)\n",
                latencies.size(),
                written && admitted > 0 ? double(latencies.size()) / double(written) / double(admitted) : 0.0);
    std::printf("push latency p50    %.3f ms\n", percentile(latencies, 0.50));
    std::printf("push latency p99    %.3f ms\n", percentile(latencies, 0.99));
    std::printf("push latency max    %.3f ms\n",
                latencies.empty() ? 0.0 : *std::max_element(latencies.begin(), latencies.end()));
    std::printf("write to client     p50 %.3f ms, p99 %.3f ms, max %.3f ms (target p99 <= 5)\n",
                percentile(fromWire, 0.50), percentile(fromWire, 0.99),
                fromWire.empty() ? 0.0 : *std::max_element(fromWire.begin(), fromWire.end()));
    std::fflush(stdout);
    if (frames.empty() || latencies.empty()) {
        std::fprintf(stderr, "nothing measured\n");
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    useBenchHome(home.path());
    QStandardPaths::setTestModeEnabled(true);
    const int runMs = intArgument(argc, argv, "run-ms", kRunMs);
    const QList<int> counts = clientCounts(argc, argv);

    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    bool ok = true;
    for (int clients : counts)
        ok = runWith(app, clients, runMs) && ok;
    return ok ? 0 : 1;
}
