// Every TCP socket the servers accept and the race-control links open carries TCP_NODELAY:
// checked on the descriptor itself, as the kernel holds it.
#include "freeport.h"
#include "scriptedlapbridge.h"
#include "scriptedstation.h"
#include "tcpdescriptor.h"
#include "testmain.h"
#include "tests/race/control/tvboardrig.h"
#include "wstestclient.h"

#include "motion/motionwebpanel.h"
#include "race/control/laptimer.h"
#include "race/control/racestationlink.h"
#include "remote/websocketserver.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <memory>

using cadreltest::findTcpDescriptor;
using cadreltest::hasNoDelay;

namespace {

enum class Side { Accepted, Opened };

// Which socket to look at: one of ours that a peer in the test connected to (accepted: its
// local port is the server's), or one of ours that connected to the test's peer (opened: its
// peer port is the peer's).
int ourDescriptor(Side side, quint16 port)
{
    return side == Side::Accepted ? findTcpDescriptor(port, 0) : findTcpDescriptor(0, port);
}

// A plain TCP client that only connects: the servers accept before any request arrives.
bool connectPlain(QTcpSocket *socket, quint16 port)
{
    socket->connectToHost(QHostAddress::LocalHost, port);
    return socket->waitForConnected(3000);
}

} // namespace

class TstLowDelaySockets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void phoneAndStationServer_acceptedSocketHasNoDelay()
    {
        rigvane::WebSocketServer server(nullptr);
        QVERIFY(server.start(0));
        cadreltest::WsTestClient client;
        QVERIFY(client.open(server.serverPort()));
        int fd = -1;
        QTRY_VERIFY((fd = ourDescriptor(Side::Accepted, server.serverPort())) >= 0);
        QVERIFY(hasNoDelay(fd));
        // The handshake and the protocol run as before on the socket we accepted ourselves.
        QCOMPARE(client.request(QStringLiteral("action_subscribe")).value(QStringLiteral("success")).toBool(), true);
    }

    void httpServers_acceptedSocketHasNoDelay_data()
    {
        QTest::addColumn<bool>("tvBoard");
        QTest::newRow("motion web panel") << false;
        QTest::newRow("race TV board") << true;
    }

    void httpServers_acceptedSocketHasNoDelay()
    {
        QFETCH(bool, tvBoard);
        cadreltest::TvBoardRig rig;
        std::unique_ptr<rigvane::MotionWebPanel> panel;
        quint16 port = 0;
        if (tvBoard) {
            rigvane::RaceTvBoard *board = rig.makeBoard();
            board->setOn(true);
            port = board->port();
        } else {
            panel = std::make_unique<rigvane::MotionWebPanel>(nullptr);
            QVERIFY(panel->start(cadreltest::freeTcpPort()));
            port = panel->port();
        }
        QVERIFY(port != 0);
        QTcpSocket browser;
        QVERIFY(connectPlain(&browser, port));
        int fd = -1;
        QTRY_VERIFY((fd = ourDescriptor(Side::Accepted, port)) >= 0);
        QVERIFY(hasNoDelay(fd));
    }

    void stationLink_openedSocketHasNoDelay()
    {
        cadreltest::ScriptedStation station;
        QVERIFY(station.listen());
        rigvane::RaceStationLink link(station.url());
        QSignalSpy opened(&link, &rigvane::RaceStationLink::opened);
        QTRY_COMPARE(opened.count(), 1);
        const int fd = ourDescriptor(Side::Opened, station.port());
        QVERIFY(fd >= 0);
        QVERIFY(hasNoDelay(fd));
    }

    void lapBridge_openedSocketHasNoDelay()
    {
        cadreltest::ScriptedLapBridge bridge(QHostAddress(QStringLiteral("127.0.0.20")));
        if (!bridge.isListening())
            QSKIP("port 80 on 127.0.0.20 is not free here");
        rigvane::LapTimer timer(QStringLiteral("race1"));
        timer.connectBridge(QStringLiteral("127.0.0.20"));
        QVERIFY(bridge.waitForClient());
        QTRY_VERIFY(timer.bridgeStatus().answered);
        const int fd = ourDescriptor(Side::Opened, 80);
        QVERIFY(fd >= 0);
        QVERIFY(hasNoDelay(fd));
    }
};

CADREL_TEST_MAIN(TstLowDelaySockets)
#include "tst_lowdelaysockets.moc"
