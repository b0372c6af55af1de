/*
 * Puts slow or greedy clients on either of two HTTP servers, then checks that a plain request from
 * another loopback address is still answered with status 200. Each data row starts a fresh server,
 * tightens the limits of its connection gate, builds up the slow connections and only then sends
 * the ordinary request. The filling rows keep their slow clients alive past that request, because
 * which of them are closed afterwards shows whom the gate gave up.
 */
#include "freeport.h"
#include "testmain.h"
#include "tests/motion/webpanelclient.h"

#include "core/httpconnectiongate.h"
#include "motion/motionwebpanel.h"
#include "race/control/racetvboard.h"

#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

using motiontest::HttpAnswer;
using motiontest::RawClient;
using rigvane::HttpConnectionGate;

namespace {

enum class Server { MotionPanel, TvBoard };
// The last two share the step that fills the gate; they differ only in whether a peer that already
// holds a place tries for another one.
enum class Attack { DribblingHead, OnePeerManyConnections, FullOfSlowHeads, FullAndPeerAlreadyIn };

// Either HTTP server of the program on a port of its own, with nothing behind it: the attacks
// and the normal client's "GET /" never reach the motion controller or the race manager.
struct ServerRig
{
    std::unique_ptr<rigvane::MotionWebPanel> panel;
    std::unique_ptr<rigvane::RaceTvBoard> board;
    HttpConnectionGate *gate = nullptr;
    quint16 port = 0;

    // Sets just one of the two servers and takes gate and port from it, so the raw gate pointer is
    // of use only while the rig lives. False ends in a skipped test rather than a failed one; the
    // board is judged by its port alone, 0 meaning it doesn't listen.
    bool start(Server server)
    {
        if (server == Server::MotionPanel) {
            panel = std::make_unique<rigvane::MotionWebPanel>(nullptr);
            if (!panel->start(cadreltest::freeTcpPort()))
                return false;
            gate = panel->connectionGate();
            port = panel->port();
        } else {
            board = std::make_unique<rigvane::RaceTvBoard>(nullptr);
            board->setOn(true);
            gate = board->connectionGate();
            port = board->port();
        }
        return port != 0;
    }
};

// n becomes the last octet, so peer(2) is 127.0.0.2. Distinct loopback addresses make one machine
// look like several peers to the gate.
QHostAddress peer(int n)
{
    return QHostAddress(QStringLiteral("127.0.0.%1").arg(n));
}

// A slow client: connected from its own address, the head begun and never finished.
std::unique_ptr<RawClient> slowClient(quint16 port, int peerNumber)
{
    auto client = std::make_unique<RawClient>();
    // Null when the connection can't be made.
    if (!client->connectTo(port, peer(peerNumber)))
        return nullptr;
    // One header line and no empty line after it: without that empty line an HTTP head is
    // incomplete, so no answer is due yet.
    client->send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    return client;
}

} // namespace

// Slow and greedy clients against both HTTP servers: each attack, then a normal browser from
// another address still gets the page.
class TstHttpSlowClients : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before every test function and every data row, so each row starts with
    // the check in place.
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void attack_normalClientStillServed_data()
    {
        QTest::addColumn<Server>("server");
        QTest::addColumn<Attack>("attack");
        const std::pair<const char *, Server> servers[] = {{"motion panel", Server::MotionPanel},
                                                           {"TV board", Server::TvBoard}};
        const std::pair<const char *, Attack> attacks[] = {
            {"a head dribbled byte by byte is cut at the deadline", Attack::DribblingHead},
            {"one peer holds no more than its share", Attack::OnePeerManyConnections},
            {"full of slow heads, a newcomer pushes out the oldest", Attack::FullOfSlowHeads},
            {"full, a peer already in is refused", Attack::FullAndPeerAlreadyIn},
        };
        for (const auto &[serverName, server] : servers) {
            for (const auto &[attackName, attack] : attacks)
                QTest::addRow("%s: %s", serverName, attackName) << server << attack;
        }
    }

    void attack_normalClientStillServed()
    {
        QFETCH(Server, server);
        QFETCH(Attack, attack);
        ServerRig rig;
        if (!rig.start(server))
            QSKIP("the server found no free port");
        HttpConnectionGate::Limits limits;
        // With 4 places in all and 2 per peer, no single address can fill the gate.
        limits.maxConnections = 4;
        limits.maxPerPeer = 2;
        // Only the dribbling row is meant to hit the deadline. The others get a minute, so a
        // connection closed there was closed for the counts and not for its age.
        limits.deadlineMs = attack == Attack::DribblingHead ? 300 : 60000;
        rig.gate->setLimits(limits);

        std::vector<std::unique_ptr<RawClient>> slow;
        switch (attack) {
        case Attack::DribblingHead: {
            // A byte every 50 ms: each would have restarted an idle timer for ever.
            auto client = slowClient(rig.port, 2);
            QVERIFY(client);
            // Declared after client and therefore destroyed before it, so the timer can't fire
            // into a client that is gone.
            QTimer drip;
            QObject::connect(&drip, &QTimer::timeout, [&] { client->send("X"); });
            drip.start(50);
            // About six bytes arrive before the 300 ms run out; the 5 seconds are slack for a busy
            // machine.
            QTRY_VERIFY_WITH_TIMEOUT(client->isClosed(), 5000);
            QCOMPARE(client->readUntilClosed(), QByteArray());
            break;
        }
        case Attack::OnePeerManyConnections: {
            for (int k = 0; k < limits.maxPerPeer; ++k)
                slow.push_back(slowClient(rig.port, 2));
            // A client can be connected before the server has accepted it, so wait until the gate
            // counts both before the third one comes.
            QTRY_COMPARE(rig.gate->openConnections(), limits.maxPerPeer);
            RawClient extra;
            QVERIFY(extra.connectTo(rig.port, peer(2)));
            extra.send(motiontest::requestHead("GET", "/", rig.port));
            QCOMPARE(extra.readUntilClosed(), QByteArray());
            // The refused third connection gets no bytes back and costs neither of the two held
            // ones its place.
            QCOMPARE(rig.gate->openConnections(), limits.maxPerPeer);
            break;
        }
        case Attack::FullOfSlowHeads:
        case Attack::FullAndPeerAlreadyIn: {
            for (int k = 0; k < limits.maxConnections; ++k) {
                slow.push_back(slowClient(rig.port, 2 + k));
                QVERIFY(slow.back());
                // Accept order is the age the gate goes by.
                QTRY_COMPARE(rig.gate->openConnections(), k + 1);
            }
            if (attack == Attack::FullAndPeerAlreadyIn) {
                RawClient again;
                QVERIFY(again.connectTo(rig.port, peer(3)));
                again.send(motiontest::requestHead("GET", "/", rig.port));
                QCOMPARE(again.readUntilClosed(), QByteArray());
                for (const auto &client : slow)
                    QVERIFY(!client->isClosed());
            }
            break;
        }
        }

        RawClient normal;
        QVERIFY(normal.connectTo(rig.port, peer(1)));
        normal.send(motiontest::requestHead("GET", "/", rig.port));
        QCOMPARE(HttpAnswer::parse(normal.readUntilClosed()).code, 200);

        if (attack == Attack::FullOfSlowHeads || attack == Attack::FullAndPeerAlreadyIn) {
            // Only the oldest slow head made room; the rest keep their place.
            QTRY_VERIFY(slow.front()->isClosed());
            for (size_t k = 1; k < slow.size(); ++k)
                QVERIFY(!slow[k]->isClosed());
        }
    }
};

CADREL_TEST_MAIN(TstHttpSlowClients)
#include "tst_httpslowclients.moc"
