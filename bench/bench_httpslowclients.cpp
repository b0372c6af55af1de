// Both HTTP servers (the motion browser panel and the TV board) under 64 slow clients, each
// from an address of its own, sending a request head one byte a second and connecting again
// whenever they are cut off; meanwhile a browser asks "GET /" every 100 ms. Prints, per server,
// how many of the browser's requests were answered and how long the answers took.
// --run-ms=N sets the attack's length (default 12 s: past the servers' 10 s deadline);
// --slow=N the number of slow clients.

#include "benchsupport.h"

#include "motion/motionsystemcontroller.h"
#include "motion/motionwebpanel.h"
#include "race/control/racetvboard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kRunMs = 12000;

const QByteArray kHead = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: slow\r\n\r\n";

// One slow client: a byte of the head a second, from its own loopback address, again and again.
class SlowClient
{
public:
    SlowClient(quint16 port, int peer) : m_port(port), m_from(QStringLiteral("127.0.1.%1").arg(peer))
    {
        QObject::connect(&m_drip, &QTimer::timeout, &m_drip, [this] {
            if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
                m_socket->write(kHead.mid(m_sent++ % (kHead.size() - 4), 1));
        });
        m_drip.start(1000);
        connect();
    }
    int connects() const { return m_connects; }

private:
    void connect()
    {
        m_socket = std::make_unique<QTcpSocket>();
        m_socket->bind(m_from);
        QObject::connect(m_socket.get(), &QTcpSocket::disconnected, &m_drip, [this] {
            // Cut off: straight back in, as an attacker would.
            QTimer::singleShot(0, &m_drip, [this] { connect(); });
        });
        m_socket->connectToHost(QHostAddress::LocalHost, m_port);
        ++m_connects;
        m_sent = 0;
    }

    quint16 m_port;
    QHostAddress m_from;
    QTimer m_drip;
    std::unique_ptr<QTcpSocket> m_socket;
    int m_sent = 0;
    int m_connects = 0;
};

// The browser: "GET /" every 100 ms, each timed to the end of the answer.
class Browser
{
public:
    explicit Browser(quint16 port) : m_port(port)
    {
        QObject::connect(&m_tick, &QTimer::timeout, &m_tick, [this] { ask(); });
        m_tick.start(100);
    }
    void stop() { m_tick.stop(); }
    int asked() const { return m_asked; }
    const std::vector<double> &answers() const { return m_answers; }

private:
    void ask()
    {
        auto *socket = new QTcpSocket(&m_tick);
        auto *clock = new QElapsedTimer;
        clock->start();
        auto *received = new QByteArray;
        ++m_asked;
        QObject::connect(socket, &QTcpSocket::connected, socket,
                         [socket] { socket->write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"); });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, received] { *received += socket->readAll(); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket, clock, received] {
            *received += socket->readAll();
            if (received->startsWith("HTTP/1.1 200"))
                m_answers.push_back(double(clock->nsecsElapsed()) / 1e6);
            delete clock;
            delete received;
            socket->deleteLater();
        });
        socket->bind(QHostAddress(QStringLiteral("127.0.0.1")));
        socket->connectToHost(QHostAddress::LocalHost, m_port);
    }

    quint16 m_port;
    QTimer m_tick;
    int m_asked = 0;
    std::vector<double> m_answers;
};

void attack(QCoreApplication &app, const char *name, quint16 port, int slow, int runMs)
{
    std::vector<std::unique_ptr<SlowClient>> clients;
    for (int k = 0; k < slow; ++k)
        clients.push_back(std::make_unique<SlowClient>(port, 2 + k));
    // Let them all get in first.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        app.processEvents(QEventLoop::AllEvents, 5);
    Browser browser(port);
    QElapsedTimer run;
    run.start();
    while (run.elapsed() < runMs)
        app.processEvents(QEventLoop::AllEvents, 5);
    browser.stop();
    QElapsedTimer drain;
    drain.start();
    while (drain.elapsed() < 1500 && int(browser.answers().size()) < browser.asked())
        app.processEvents(QEventLoop::AllEvents, 5);
    int connects = 0;
    for (const auto &client : clients)
        connects += client->connects();
    const std::vector<double> &answers = browser.answers();
    std::printf("-- %s: %d slow clients at a byte a second for %.1f s (%d connections made)\n", name,
                slow, runMs / 1000.0, connects);
    std::printf("GET / answered      %zu of %d\n", answers.size(), browser.asked());
    std::printf("answer p50          %.3f ms\n", percentile(answers, 0.50));
    std::printf("answer p99          %.3f ms\n", percentile(answers, 0.99));
    std::printf("answer max          %.3f ms (goal: under 1000)\n",
                answers.empty() ? 0.0 : *std::max_element(answers.begin(), answers.end()));
    std::fflush(stdout);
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
    const int slow = intArgument(argc, argv, "slow", 64);
    QCoreApplication app(argc, argv);

    rigvane::MotionSystemController controller;
    rigvane::MotionWebPanel panel(&controller);
    if (!panel.start(0)) {
        std::fprintf(stderr, "the motion panel does not listen\n");
        return 1;
    }
    attack(app, "motion browser panel", panel.port(), slow, runMs);
    panel.stop();

    rigvane::RaceTvBoard board(nullptr);
    board.setOn(true);
    if (!board.isOn()) {
        std::fprintf(stderr, "the TV board does not listen\n");
        return 1;
    }
    attack(app, "TV board", board.port(), slow, runMs);
    board.setOn(false);
    return 0;
}
