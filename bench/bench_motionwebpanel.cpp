#include "motion/motionsystemcontroller.h"
#include "motion/motionwebpanel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSettings>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

// The panel answers on the GUI thread, between the 7 ms transmit ticks: what one status poll
// costs, and how many polls a room full of phones gets through.
namespace {

struct Panel
{
    rigvane::MotionSystemController controller;
    rigvane::MotionWebPanel panel{&controller};

    Panel()
    {
        // A full ring of realistic lines, as after a few minutes of testing.
        for (int k = 0; k < rigvane::MotionWebPanel::LogCapacity + 5; ++k)
            Q_EMIT controller.statusLine(
                QStringLiteral("Testing Pitch — travel 30%, 0.50 Hz, 5 s (%1)").arg(k));
        panel.start(0);
    }
};

const QByteArray &statusRequest(quint16 port)
{
    static QByteArray request;
    request = "GET /status?since=0 HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
        + "\r\n\r\n";
    return request;
}

// One client's poll: connect, ask, read until the panel closes. The event loop spins meanwhile.
class Poller
{
public:
    Poller(quint16 port, int *done) : m_port(port), m_done(done)
    {
        QObject::connect(&m_socket, &QTcpSocket::connected, &m_socket,
                         [this] { m_socket.write(statusRequest(m_port)); });
        QObject::connect(&m_socket, &QTcpSocket::readyRead, &m_socket,
                         [this] { m_bytes += m_socket.readAll().size(); });
        QObject::connect(&m_socket, &QTcpSocket::disconnected, &m_socket, [this] {
            ++*m_done;
            m_socket.abort();
            if (m_again)
                poll();
        });
    }
    void poll() { m_socket.connectToHost(QHostAddress::LocalHost, m_port); }
    void setAgain(bool again) { m_again = again; }
    qint64 bytes() const { return m_bytes; }

private:
    QTcpSocket m_socket;
    quint16 m_port;
    int *m_done;
    bool m_again = false;
    qint64 m_bytes = 0;
};

void BM_StatusWithFullRing(benchmark::State &state)
{
    Panel p;
    if (!p.panel.isListening()) {
        state.SkipWithError("panel did not listen");
        return;
    }
    int done = 0;
    Poller poller(p.panel.port(), &done);
    for (auto _ : state) {
        const int before = done;
        poller.poll();
        while (done == before)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    state.counters["bytes"] = double(poller.bytes()) / double(state.iterations());
}
BENCHMARK(BM_StatusWithFullRing)->Unit(benchmark::kMicrosecond);

void BM_TwentyPhonesPolling(benchmark::State &state)
{
    Panel p;
    if (!p.panel.isListening()) {
        state.SkipWithError("panel did not listen");
        return;
    }
    int done = 0;
    std::vector<std::unique_ptr<Poller>> phones;
    for (int k = 0; k < 20; ++k)
        phones.push_back(std::make_unique<Poller>(p.panel.port(), &done));
    // Each iteration: every phone polls once, all at the same time.
    for (auto _ : state) {
        const int target = done + int(phones.size());
        for (auto &phone : phones)
            phone->poll();
        while (done < target)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(phones.size()));
}
BENCHMARK(BM_TwentyPhonesPolling)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The controller reads its settings on construction; keep them away from the user's store.
    QTemporaryDir settingsDir;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quennel"));
    QCoreApplication::setApplicationName(QStringLiteral("Quennel Cadrel Bench"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
