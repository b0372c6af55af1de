/*
 * Drives a live WebSocketServer through real loopback sockets and compares the replies, client
 * counts and close codes with exact values. Requests are served on the thread the tests run on, so
 * replies move only while an event loop runs there; Client::ask and the QTRY macros run one, and
 * some tests block the thread on purpose to fill the server's queues. A request travels from a
 * Client through the server to EchoHandler::handleEvent and back, while EchoHandler::push goes out
 * to subscribers. init and cleanup give each test a fresh server. Firewall tests replace the
 * processes, heartbeat tests the clock.
 */
#include "remote/firewallrule.h"
#include "remote/mdnsresponder.h"
#include "remote/websocketserver.h"
#include "remote/wshandler.h"
#include "remote/wsmessage.h"

#include "blockguithread.h"
#include "fakenetworkinterfacelister.h"
#include "logcapture.h"
#include "processrecorder.h"
#include "testmain.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostInfo>
#include <QJsonDocument>
#include <QThread>
#include <QTimer>
#include <QNetworkRequest>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QWebSocket>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

using rigvane::WebSocketServer;
using rigvane::WsHandler;
using rigvane::WsMessage;

namespace {

// Serves its names by echoing what it got, and pushes on request.
class EchoHandler : public WsHandler
{
public:
    EchoHandler(const QStringList &names, const QString &tag, QObject *parent)
        : WsHandler(nullptr, parent)
        , m_names(names)
        , m_tag(tag)
    {
    }
    QStringList eventNames() const override { return m_names; }
    // Answers an echo name with its own data plus the handler's tag, so a test can tell which
    // handler served it: {"a":2} sent to "first" comes back as {"a":2,"tag":"first"}. A name
    // outside the list gets the unhandled error, and get_empty returns an empty object before
    // anything is recorded in served.
    QJsonObject handleEvent(const QString &event, const QJsonObject &data) override
    {
        if (!m_names.contains(event))
            return unhandled(event, QStringLiteral("Unhandled event in echo handler"));
        if (event == QLatin1String("get_empty"))
            return QJsonObject();
        if (event == QLatin1String("get_nested")) {
            // As a modal box does: an event loop of its own until the test is content.
            QEventLoop loop;
            QTimer poll;
            nestedMet = false;
            // Looks at the test's condition every 10 ms. Without a nestedUntil the first look ends
            // the loop. The 3 s single shot below also ends it, but leaves nestedMet false, so a
            // test can tell the two endings apart.
            QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
                nestedMet = !nestedUntil || nestedUntil();
                if (nestedMet)
                    loop.quit();
            });
            poll.start(10);
            QTimer::singleShot(3000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        QJsonObject reply = data;
        reply.insert(QStringLiteral("tag"), m_tag);
        // A request without a numeric "k" is recorded as -1, so the size of served still counts
        // each echoed request.
        served << reply.value(QStringLiteral("k")).toInt(-1);
        return WsMessage::getter(event, reply);
    }
    void push(const QString &event) { Q_EMIT pushEvent(event, QJsonObject {{QStringLiteral("n"), 1}}); }
    // Called from inside the nested loop, so whatever it captures must still exist while a
    // get_nested request is being handled.
    std::function<bool()> nestedUntil;
    QList<int> served;   // each request's "k", in the order served
    bool nestedMet = false;   // the nested loop ended on the test's condition, not its timeout

private:
    QStringList m_names;
    QString m_tag;
};

// A connected QWebSocket that keeps what it receives.
struct Client
{
    std::unique_ptr<QWebSocket> socket = std::make_unique<QWebSocket>();
    QStringList received;

    // Returns true only when the handshake succeeded and the socket is still connected. The
    // receiving lambda captures this, so a Client must stay at its address once opened; a
    // collection of them has to hold pointers.
    bool open(quint16 port, const QString &origin = QString())
    {
        QObject::connect(socket.get(), &QWebSocket::textMessageReceived, socket.get(),
                         [this](const QString &text) { received << text; });
        QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
        // A null origin sends no Origin header at all, which is a case of its own in the origin
        // rule. An empty string that is not null would send the header without a value.
        if (!origin.isNull())
            request.setRawHeader("Origin", origin.toUtf8());
        QSignalSpy connected(socket.get(), &QWebSocket::connected);
        QSignalSpy disconnected(socket.get(), &QWebSocket::disconnected);
        socket->open(request);
        // Waits at most 100 times 50 ms, about 5 s. A refusal shows up as disconnected and ends
        // the loop at the close of the current 50 ms slice instead of using up the whole time.
        for (int i = 0; i < 100 && connected.isEmpty() && disconnected.isEmpty(); ++i)
            connected.wait(50);
        return !connected.isEmpty() && socket->state() == QAbstractSocket::ConnectedState;
    }
    // Sends text and waits for the next reply.
    QString ask(const QString &text)
    {
        // The reply is taken by position: with 4 messages received before, the one at index 4 is
        // returned, whatever it is. A push that arrives first would therefore be taken for the
        // reply, so callers ask only when no push is due. After about 3 s without a message the
        // result is a null string.
        const int before = int(received.size());
        socket->sendTextMessage(text);
        for (int waited = 0; received.size() <= before && waited < 3000; waited += 10)
            QTest::qWait(10);
        return received.size() > before ? received.at(before) : QString();
    }
    QJsonObject askJson(const QString &text)
    {
        // A missing reply, or one that is not a JSON object, becomes an empty object, so
        // comparisons fail instead of crashing.
        return QJsonDocument::fromJson(ask(text).toUtf8()).object();
    }
};

} // namespace

class TstWebSocketServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    // Qt Test feeds the rows of a slot ending in _data to the slot of the same name without it,
    // and runs init and cleanup around each row.
    void errorReplies_data();
    void errorReplies();
    void pingGetsExactlyPong();
    void subscriptionsAddAndRemove();
    void pushReachesSubscribersOnly();
    void handlersServeTheirNames();
    void originRule_data();
    void originRule();
    void oversizedMessageClosesThatClientOnly();
    void burstIsServedInTurnsWithOtherClients();
    void floodIsRefusedThenClosedWithPolicyViolation();
    void largeRequestsAreBoundedByBytes();
    void requestsOfAClientThatLeftAreAllServed();
    void clientThatNeverReadsIsBoundedThenClosed();
    void handlerWithItsOwnEventLoopLetsOthersBeServed();
    void clientsBeyondTheCapAreRefusedAtTheHandshake();
    void subscriptionSetIsBounded();
    void independentClient();
    void heartbeatDropsSilentClientOnce();
    void stalledLoopDropsNobody();
    void secondStartRunsFirewallAndResponderOnce();
    void firewallOutcomes_data();
    void firewallOutcomes();
    void stopClosesClientsAndEmitsZero();

private:
    std::unique_ptr<cadreltest::FakeNetworkInterfaceLister> m_interfaces;
    std::unique_ptr<WebSocketServer> m_server;
    // Parented to m_server, so it is not to be deleted here and must not be used once m_server has
    // been reset.
    EchoHandler *m_handler = nullptr;
    // Milliseconds returned by the clock that the heartbeat tests install. They move it by hand
    // and call onHeartbeatTick themselves, so no real waiting is needed to reach a time limit.
    qint64 m_now = 0;
};

void TstWebSocketServer::init()
{
    cadreltest::failOnUnexpectedWarnings();
    m_interfaces = std::make_unique<cadreltest::FakeNetworkInterfaceLister>();
    m_interfaces->setLoopbackOnly();
    m_interfaces->addInterface(QStringLiteral("eth0"), {QStringLiteral("198.51.100.7/24")});
    m_server = std::make_unique<WebSocketServer>(nullptr);
    m_handler = new EchoHandler({QStringLiteral("get_thing"), QStringLiteral("get_empty"),
                                 QStringLiteral("get_nested")},
                                QStringLiteral("first"), m_server.get());
    m_server->registerHandler(m_handler);
    QVERIFY(m_server->start(0));
    QVERIFY(m_server->serverPort() != 0);
}

// The server goes first, while the fake interface list it was started with still exists. The
// firewall switch is static and would outlast the fixture, so it is turned off here even when a
// test returned early on a failed check.
void TstWebSocketServer::cleanup()
{
    m_server.reset();
    m_interfaces.reset();
    rigvane::FirewallRule::setApplies(false);
}

void TstWebSocketServer::errorReplies_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QJsonObject>("expected");

    // The expected text for malformed input comes from Qt's own parser, so the row follows the
    // wording of the Qt in use.
    QJsonParseError notJson;
    QJsonDocument::fromJson("not json", &notJson);
    const auto error = [](const QString &message, const QString &source = QString()) {
        return WsMessage::error(message, source);
    };
    // An array is valid JSON, so the parser reports no error; the request is refused for not being
    // an object, and the message carries Qt's text for "no error".
    QTest::newRow("array") << "[1,2]" << error(QStringLiteral("Invalid JSON: no error occurred"));
    QTest::newRow("not JSON") << "not json" << error(QStringLiteral("Invalid JSON: ") + notJson.errorString());
    QTest::newRow("event not a string") << R"({"event":5})" << error(QStringLiteral("Missing 'event' field"));
    QTest::newRow("no event") << R"({"data":{}})" << error(QStringLiteral("Missing 'event' field"));
    QTest::newRow("empty event") << R"({"event":""})" << error(QStringLiteral("Missing 'event' field"));
    QTest::newRow("names are case-sensitive") << R"({"event":"PING"})"
                                              << error(QStringLiteral("Unknown event: PING"), QStringLiteral("PING"));
    QTest::newRow("unknown") << R"({"event":"get_nothing","data":[]})"
                             << error(QStringLiteral("Unknown event: get_nothing"), QStringLiteral("get_nothing"));
}

void TstWebSocketServer::errorReplies()
{
    QFETCH(QString, request);
    QFETCH(QJsonObject, expected);
    Client client;
    QVERIFY(client.open(m_server->serverPort()));
    QCOMPARE(client.askJson(request), expected);
    // The connection stays usable.
    QCOMPARE(client.ask(QStringLiteral(R"({"event":"ping"})")), QStringLiteral(R"({"event":"pong"})"));
}

void TstWebSocketServer::pingGetsExactlyPong()
{
    Client client;
    QVERIFY(client.open(m_server->serverPort()));
    // Compared as raw text rather than parsed JSON: the data sent along must not be echoed, and an
    // extra key or space in the pong would fail the test.
    QCOMPARE(client.ask(QStringLiteral(R"({"event":"ping","data":{"x":1}})")),
             QStringLiteral(R"({"event":"pong"})"));
}

void TstWebSocketServer::subscriptionsAddAndRemove()
{
    Client client;
    QVERIFY(client.open(m_server->serverPort()));
    const QJsonObject ok {{QStringLiteral("event"), QStringLiteral("action_subscribe")},
                          {QStringLiteral("success"), true}};
    // A subscribe without any data still reports success.
    QCOMPARE(client.askJson(QStringLiteral(R"({"event":"action_subscribe"})")), ok);
    const QString subscribe = QStringLiteral(R"({"event":"action_subscribe","data":{"events":["event_running_changed"]}})");
    // Subscribing twice must count as once. If the server kept two entries, the single unsubscribe
    // below would leave one, the push would still arrive, and the final count would be two above
    // before instead of one.
    QCOMPARE(client.askJson(subscribe), ok);
    QCOMPARE(client.askJson(subscribe), ok);
    QCOMPARE(client.askJson(QStringLiteral(R"({"event":"action_unsubscribe","data":{"events":["event_running_changed"]}})")),
             QJsonObject({{QStringLiteral("event"), QStringLiteral("action_unsubscribe")},
                          {QStringLiteral("success"), true}}));
    const int before = int(client.received.size());
    m_handler->push(QStringLiteral("event_running_changed"));
    // A ping answered after the push shows that the push would have arrived first.
    QCOMPARE(client.ask(QStringLiteral(R"({"event":"ping"})")), QStringLiteral(R"({"event":"pong"})"));
    QCOMPARE(client.received.size(), before + 1);
}

void TstWebSocketServer::pushReachesSubscribersOnly()
{
    Client first, second, other;
    QVERIFY(first.open(m_server->serverPort()));
    QVERIFY(second.open(m_server->serverPort()));
    QVERIFY(other.open(m_server->serverPort()));
    QCOMPARE(m_server->clientCount(), 3);
    const QString subscribe = QStringLiteral(R"({"event":"action_subscribe","data":{"events":["event_x"]}})");
    first.ask(subscribe);
    second.ask(subscribe);
    other.ask(QStringLiteral(R"({"event":"action_subscribe","data":{"events":["event_y"]}})"));

    // An empty-list handler serves nothing but its pushes still go out.
    auto *silent = new EchoHandler({}, QStringLiteral("silent"), m_server.get());
    // Registering is what links the handler's pushes to the server, so it has to come before the
    // push.
    m_server->registerHandler(silent);
    silent->push(QStringLiteral("event_x"));
    // QJsonObject keeps its keys sorted, so "data" stands before "event" in the encoded text
    // whatever the order of insertion.
    const QString expected = QStringLiteral(R"({"data":{"n":1},"event":"event_x"})");
    QTRY_COMPARE(first.received.last(), expected);
    QTRY_COMPARE(second.received.last(), expected);
    // Waiting for this reply gives a wrongly sent push time to arrive; without the round trip the
    // next check could pass merely by looking too early.
    other.ask(QStringLiteral(R"({"event":"ping"})"));
    QVERIFY(!other.received.contains(expected));
}

void TstWebSocketServer::handlersServeTheirNames()
{
    Client client;
    QVERIFY(client.open(m_server->serverPort()));
    QCOMPARE(client.askJson(QStringLiteral(R"({"event":"get_thing","data":{"a":2}})")),
             QJsonObject({{QStringLiteral("event"), QStringLiteral("get_thing")},
                          {QStringLiteral("data"), QJsonObject {{QStringLiteral("a"), 2}, {QStringLiteral("tag"), QStringLiteral("first")}}}}));
    // An empty object from a handler is sent as it is, so the client still gets one reply for its
    // request.
    QCOMPARE(client.ask(QStringLiteral(R"({"event":"get_empty"})")), QStringLiteral("{}"));

    // A later registration of the same name takes it over.
    m_server->registerHandler(new EchoHandler({QStringLiteral("get_thing")}, QStringLiteral("second"), m_server.get()));
    // The "data" here is a string, but handleEvent takes an object, so the handler must still be
    // called and must still answer with its tag.
    QCOMPARE(client.askJson(QStringLiteral(R"({"event":"get_thing","data":"no object"})"))
                 .value(QStringLiteral("data")).toObject().value(QStringLiteral("tag")).toString(),
             QStringLiteral("second"));

    // Called directly with a foreign name, a handler answers with its own unhandled error.
    QCOMPARE(m_handler->handleEvent(QStringLiteral("set_other"), {}),
             WsMessage::error(QStringLiteral("Unhandled event in echo handler"), QStringLiteral("set_other")));
}

void TstWebSocketServer::originRule_data()
{
    QTest::addColumn<QString>("origin");
    QTest::addColumn<bool>("accepted");
    // The null string makes Client::open leave the header out, as clients other than browsers
    // commonly do.
    QTest::newRow("absent") << QString() << true;
    QTest::newRow("localhost") << "http://localhost:8080" << true;
    QTest::newRow("loopback") << "http://127.0.0.1" << true;
    QTest::newRow("IPv6 loopback") << "http://[::1]:3000" << true;
    QTest::newRow("this PC on the LAN") << "http://198.51.100.7" << true;
    QTest::newRow("another host") << "http://evil.example" << false;
    QTest::newRow("another LAN address") << "http://198.51.100.8" << false;
    // Browsers send the literal text "null" for an origin they will not name, such as a sandboxed
    // page. It must not be taken for an absent header.
    QTest::newRow("null") << "null" << false;
    QTest::newRow("its advertised name") << "http://quennel-transmitter.local:12345" << true;
    // Host names ignore case and may end in the root dot, so both spellings have to match the
    // advertised name.
    QTest::newRow("its advertised name, any case, rooted") << "http://Quennel-Transmitter.local." << true;
    QTest::newRow("this machine's name") << QStringLiteral("http://%1").arg(QHostInfo::localHostName()) << true;
    QTest::newRow("this machine's name over mDNS")
        << QStringLiteral("http://%1.local:8080").arg(QHostInfo::localHostName()) << true;
    // Fails if names are compared by their ending instead of as a whole.
    QTest::newRow("a name that only ends like it") << "http://evil-quennel-transmitter.local" << false;
}

void TstWebSocketServer::originRule()
{
    QFETCH(QString, origin);
    QFETCH(bool, accepted);
    Client client;
    QCOMPARE(client.open(m_server->serverPort(), origin), accepted);
    // Checked for refused rows too: a rejected handshake must not leave a client in the count.
    QTRY_COMPARE(m_server->clientCount(), accepted ? 1 : 0);
}

void TstWebSocketServer::oversizedMessageClosesThatClientOnly()
{
    Client big, small;
    QVERIFY(big.open(m_server->serverPort()));
    QVERIFY(small.open(m_server->serverPort()));
    QSignalSpy closed(big.socket.get(), &QWebSocket::disconnected);
    // The letter takes one byte in UTF-8, so the message is exactly 16 bytes over the limit.
    big.socket->sendTextMessage(QString(int(WebSocketServer::MaxIncomingBytes) + 16, QLatin1Char('a')));
    QVERIFY(closed.wait(5000));
    QTRY_COMPARE(m_server->clientCount(), 1);
    QCOMPARE(small.ask(QStringLiteral(R"({"event":"ping"})")), QStringLiteral(R"({"event":"pong"})"));
}

// One client's burst does not hold the others up: a ping sent after a hundred requests of
// another client is answered before that client's last reply.
void TstWebSocketServer::burstIsServedInTurnsWithOtherClients()
{
    Client busy, probe;
    QVERIFY(busy.open(m_server->serverPort()));
    QVERIFY(probe.open(m_server->serverPort()));
    // The network thread notes the ping's arrival; until it has, this thread serves nothing, so
    // a loaded machine cannot serve the whole burst before the ping is even read.
    auto pingArrived = std::make_shared<std::atomic<bool>>(false);
    // The hook is called from the network thread, hence the atomic flag. It is held by a
    // shared_ptr that the hook copies, so it stays valid even if the hook is called after this
    // function has returned.
    m_server->setArrivalHook([pingArrived](const QString &message) {
        if (message.contains(QLatin1String("\"ping\"")))
            pingArrived->store(true);
        return rigvane::WsArrival();
    });
    const int burst = 100;
    // Keeps the burst below the queue limit, so none of its requests is refused and all 100
    // replies can be expected.
    QVERIFY(burst < WebSocketServer::MaxQueuedRequests);
    for (int k = 0; k < burst; ++k)
        busy.socket->sendTextMessage(QStringLiteral(R"({"event":"get_thing","data":{"k":%1}})").arg(k));
    busy.socket->flush();
    int busyRepliesBeforePong = -1;
    // Notes how many replies the busy client had when the pong came in. Both sockets deliver on
    // this thread, so the number is read without a race; -1 remains if no pong arrived.
    QObject::connect(probe.socket.get(), &QWebSocket::textMessageReceived, probe.socket.get(),
                     [&] { busyRepliesBeforePong = int(busy.received.size()); });
    probe.socket->sendTextMessage(QStringLiteral(R"({"event":"ping"})"));
    probe.socket->flush();
    QElapsedTimer waited;
    waited.start();
    // Yields without running an event loop, on purpose: QTest::qWait here would let the server
    // start on the burst before the ping is known to have arrived.
    while (!pingArrived->load() && waited.elapsed() < 5000)
        QThread::yieldCurrentThread();
    QVERIFY(pingArrived->load());
    QTRY_COMPARE(busy.received.size(), burst);
    QCOMPARE(probe.received, QStringList({QStringLiteral(R"({"event":"pong"})")}));
    QVERIFY2(busyRepliesBeforePong >= 0 && busyRepliesBeforePong < burst,
             qPrintable(QString::number(busyRepliesBeforePong)));
    // In the order sent.
    for (int k = 0; k < burst; ++k)
        QCOMPARE(QJsonDocument::fromJson(busy.received.at(k).toUtf8())["data"]["k"].toInt(), k);
}

// A client that sends far more than it lets be served gets the refusal for what does not fit
// in its queue, then is closed as a policy violation; the others are served throughout.
void TstWebSocketServer::floodIsRefusedThenClosedWithPolicyViolation()
{
    Client flood, probe;
    QVERIFY(flood.open(m_server->serverPort()));
    QVERIFY(probe.open(m_server->serverPort()));
    QSignalSpy closed(flood.socket.get(), &QWebSocket::disconnected);
    const QString request = QStringLiteral(R"({"event":"get_thing"})");
    for (int k = 0; k < 3000; ++k)
        flood.socket->sendTextMessage(request);
    // The whole flood on the wire before the server closes: data still arriving after its
    // close makes the kernel reset the connection, and a reset can discard the close frame.
    flood.socket->flush();
    // Besides checking the other client, this runs the event loop, so the server works through the
    // flood while the probe waits for its pong.
    QCOMPARE(probe.ask(QStringLiteral(R"({"event":"ping"})")), QStringLiteral(R"({"event":"pong"})"));
    QTRY_VERIFY(!closed.isEmpty());
    QCOMPARE(flood.socket->closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    const QString refusal = WsMessage::encode(
        WsMessage::error(QStringLiteral("Too many requests waiting: request not served"), QStringLiteral("get_thing")));
    // Each message beyond a full queue earns one refusal, and the connection is closed once there
    // have been as many refusals as the queue has places. The exact count also shows that the
    // refusals were delivered ahead of the close frame.
    QCOMPARE(flood.received.count(refusal), WebSocketServer::MaxQueuedRequests);
    QVERIFY(flood.received.size() < 3000);
    QTRY_COMPARE(m_server->clientCount(), 1);
    QCOMPARE(probe.ask(QStringLiteral(R"({"event":"ping"})")), QStringLiteral(R"({"event":"pong"})"));
}

// Large requests fill a client's queue by what they hold, not by their number: while the GUI
// thread is busy, one is taken and the next is refused by name; another client's small request
// is still taken, and every request taken is served once the GUI thread is back.
void TstWebSocketServer::largeRequestsAreBoundedByBytes()
{
    Client big, small;
    QVERIFY(big.open(m_server->serverPort()));
    QVERIFY(small.open(m_server->serverPort()));
    // Chosen so that one request fits in the queue and two do not: the first takes about 600 KiB,
    // and a second would bring the total to about 1200 KiB while the first is still waiting.
    const QString padding(600 * 1024, QLatin1Char('x'));
    cadreltest::blockGuiThread(300, [&] {
        for (int k = 0; k < 4; ++k)
            big.socket->sendTextMessage(QStringLiteral(R"({"event":"get_thing","data":{"k":%1,"pad":"%2"}})").arg(k).arg(padding));
        // All of it on the wire while the GUI thread is still busy.
        for (int tries = 0; big.socket->bytesToWrite() > 0 && tries < 200; ++tries) {
            big.socket->flush();
            QThread::usleep(500);
        }
        small.socket->sendTextMessage(QStringLiteral(R"({"event":"get_thing","data":{"k":100}})"));
        small.socket->flush();
    });
    QTRY_COMPARE(small.received.size(), 1);
    QTRY_COMPARE(big.received.size(), 4);
    const QString refusal = WsMessage::encode(
        WsMessage::error(QStringLiteral("Too many requests waiting: request not served"), QStringLiteral("get_thing")));
    // Of the four large requests, k=0 is served and k=1 to 3 are refused. That makes four replies
    // for this client, and two served requests in all with the small client's k=100.
    QCOMPARE(big.received.count(refusal), 3);
    QCOMPARE(QJsonDocument::fromJson(small.received.first().toUtf8())["data"]["k"].toInt(), 100);
    QCOMPARE(m_handler->served.size(), 2);
    QVERIFY(m_handler->served.contains(0) && m_handler->served.contains(100));
}

// A client that sends and resets at once (an app killed, Wi-Fi lost) before the busy GUI thread
// got to its requests: every one is still served, in order, with nobody left to answer.
void TstWebSocketServer::requestsOfAClientThatLeftAreAllServed()
{
    Client leaving, other;
    QVERIFY(leaving.open(m_server->serverPort()));
    QVERIFY(other.open(m_server->serverPort()));
    cadreltest::blockGuiThread(300, [&] {
        for (int k = 0; k < 50; ++k)
            leaving.socket->sendTextMessage(QStringLiteral(R"({"event":"get_thing","data":{"k":%1}})").arg(k));
        // abort throws away whatever is still in the socket's write buffer, so the requests have
        // to be handed to the kernel first.
        leaving.socket->flush();
        leaving.socket->abort();
    });
    QTRY_COMPARE(m_server->clientCount(), 1);
    // Waited for separately from the client count, since the client may be removed before its last
    // queued request has been served.
    QTRY_COMPARE(m_handler->served.size(), 50);
    for (int k = 0; k < 50; ++k)
        QCOMPARE(m_handler->served.at(k), k);
    QCOMPARE(other.ask(QStringLiteral(R"({"event":"ping"})")), QStringLiteral(R"({"event":"pong"})"));
}

// A client that subscribes and asks but never reads: its pushes are dropped once too much is
// unsent, and as it still asks it is closed, with both said in the log.
void TstWebSocketServer::clientThatNeverReadsIsBoundedThenClosed()
{
    cadreltest::LogCapture log;
    QTcpSocket mute;
    // Takes a little from the kernel and then nothing more.
    mute.setReadBufferSize(4096);
    mute.connectToHost(QHostAddress::LocalHost, m_server->serverPort());
    QVERIFY(mute.waitForConnected(3000));
    mute.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    QTRY_COMPARE(m_server->clientCount(), 1);
    // A masked text frame, as a client sends it.
    const auto frame = [](const QByteArray &payload) {
        QByteArray out;
        // 0x81 marks a final frame of type text. In the next byte 0x80 says that a mask follows,
        // and the low seven bits hold the length.
        out.append(char(0x81));
        if (payload.size() < 126) {
            out.append(char(0x80 | payload.size()));
        } else {
            // A length field of 126 means that the real length follows in two bytes, high byte
            // first. The padded request below is 30039 bytes long and is written as 0x75 0x57.
            // This form ends at 65535 bytes, so longer payloads cannot be built here.
            out.append(char(0x80 | 126));
            out.append(char(payload.size() >> 8));
            out.append(char(payload.size() & 0xff));
        }
        const char mask[4] = {0x11, 0x22, 0x33, 0x44};
        out.append(mask, 4);
        // The WebSocket protocol requires client frames to be masked, byte i with mask byte i mod
        // 4; the receiver applies the same XOR to undo it. The opening brace, 0x7B, goes out as
        // 0x6A.
        for (int i = 0; i < payload.size(); ++i)
            out.append(char(payload.at(i) ^ mask[i % 4]));
        return out;
    };
    mute.write(frame(R"({"event":"action_subscribe","data":{"events":["event_big"]}})"));
    Client other;
    QVERIFY(other.open(m_server->serverPort()));

    const QString padding(30000, QLatin1Char('y'));
    const QByteArray ask = frame(QStringLiteral(R"({"event":"get_thing","data":{"pad":"%1"}})").arg(padding).toUtf8());
    QElapsedTimer clock;
    clock.start();
    // Each pass gives the server about 90 KB to send to the silent reader, two pushes and one echo
    // of 30 KB each. qWait lets both ends work between passes. The loop ends when the count drops
    // from 2 to 1, or after 20 s, in which case the check below fails.
    while (m_server->clientCount() == 2 && clock.elapsed() < 20000) {
        for (int k = 0; k < 2; ++k)
            Q_EMIT m_handler->pushEvent(QStringLiteral("event_big"), QJsonObject {{QStringLiteral("pad"), padding}});
        mute.write(ask);
        QTest::qWait(1);
    }
    QCOMPARE(m_server->clientCount(), 1);
    QVERIFY(!log.matching(QStringLiteral("does not read what it is sent; dropping its pushes")).isEmpty());
    QVERIFY(!log.matching(QStringLiteral("bytes unread, closing it")).isEmpty());
    QCOMPARE(other.ask(QStringLiteral(R"({"event":"ping"})")), QStringLiteral(R"({"event":"pong"})"));
}

// While a handler runs an event loop of its own, the other clients are served; the waiting
// client's next request still comes after the reply to the first.
void TstWebSocketServer::handlerWithItsOwnEventLoopLetsOthersBeServed()
{
    Client waiting, other;
    QVERIFY(waiting.open(m_server->serverPort()));
    QVERIFY(other.open(m_server->serverPort()));
    // Holds the first client's handler in its loop until the other client has its pong, which can
    // only come if the server goes on serving from inside that loop.
    m_handler->nestedUntil = [&other] { return !other.received.isEmpty(); };
    waiting.socket->sendTextMessage(QStringLiteral(R"({"event":"get_nested"})"));
    waiting.socket->sendTextMessage(QStringLiteral(R"({"event":"ping"})"));
    other.socket->sendTextMessage(QStringLiteral(R"({"event":"ping"})"));
    QTRY_COMPARE(waiting.received.size(), 2);
    // Both replies would also arrive if the nested loop had run into its 3 s timeout, so the order
    // alone proves nothing; this shows that the other client was served during the wait.
    QVERIFY(m_handler->nestedMet);
    QCOMPARE(other.received, QStringList({QStringLiteral(R"({"event":"pong"})")}));
    QCOMPARE(waiting.received.at(0), QStringLiteral(R"({"data":{"tag":"first"},"event":"get_nested"})"));
    QCOMPARE(waiting.received.at(1), QStringLiteral(R"({"event":"pong"})"));
}

void TstWebSocketServer::clientsBeyondTheCapAreRefusedAtTheHandshake()
{
    QCOMPARE(m_server->maxClients(), WebSocketServer::MaxClients);
    // A small cap keeps the test short; the line above has already checked that the default is
    // MaxClients.
    m_server->setMaxClients(3);
    // Holds pointers because open ties a lambda to the Client's address, and a growing vector
    // would move the objects themselves.
    std::vector<std::unique_ptr<Client>> clients;
    for (int k = 0; k < 3; ++k) {
        clients.push_back(std::make_unique<Client>());
        QVERIFY(clients.back()->open(m_server->serverPort()));
    }
    QTRY_COMPARE(m_server->clientCount(), 3);
    Client refused;
    QVERIFY(!refused.open(m_server->serverPort()));
    QCOMPARE(m_server->clientCount(), 3);

    // One leaves: the next is let in and served.
    clients.front()->socket->close();
    // The place becomes free only when the server has noticed the close, so the next client must
    // not be opened before that.
    QTRY_COMPARE(m_server->clientCount(), 2);
    Client next;
    QVERIFY(next.open(m_server->serverPort()));
    QCOMPARE(next.ask(QStringLiteral(R"({"event":"ping"})")), QStringLiteral(R"({"event":"pong"})"));
}

void TstWebSocketServer::subscriptionSetIsBounded()
{
    Client client;
    QVERIFY(client.open(m_server->serverPort()));
    QJsonArray names;
    // Asks for ten names more than the limit. The request as a whole still succeeds, and the names
    // past the limit are left out without an error.
    for (int i = 0; i < WebSocketServer::MaxSubscriptions + 10; ++i)
        names.append(QStringLiteral("event_%1").arg(i));
    const QJsonObject request {{QStringLiteral("event"), QStringLiteral("action_subscribe")},
                               {QStringLiteral("data"), QJsonObject {{QStringLiteral("events"), names}}}};
    QCOMPARE(client.askJson(WsMessage::encode(request)).value(QStringLiteral("success")).toBool(), true);
    const int before = int(client.received.size());
    // Names count from 0, so with a limit of 1024 event_1023 is the last one kept and event_1024
    // the first one left out. The ping sent after both pushes marks the point by which each would
    // have arrived.
    m_handler->push(QStringLiteral("event_1023"));
    m_handler->push(QStringLiteral("event_1024"));
    client.socket->sendTextMessage(QStringLiteral(R"({"event":"ping"})"));
    QTRY_VERIFY(client.received.contains(QStringLiteral(R"({"event":"pong"})")));
    QCOMPARE(client.received.mid(before),
             QStringList({QStringLiteral(R"({"data":{"n":1},"event":"event_1023"})"),
                          QStringLiteral(R"({"event":"pong"})")}));
}

void TstWebSocketServer::independentClient()
{
    const QString python = QStringLiteral("/usr/bin/python3");
    QProcess check;
    // Importing the module is the whole check: a missing interpreter, a missing module or a hang
    // beyond 10 s skips the test instead of failing it.
    check.start(python, {QStringLiteral("-c"), QStringLiteral("import websockets")});
    if (!check.waitForFinished(10000) || check.exitCode() != 0)
        QSKIP("python3-websockets is not installed");

    const QString script = QStringLiteral(R"(
import asyncio, json, sys, websockets
async def main(port):
    async with websockets.connect('ws://127.0.0.1:%d' % port) as ws:
        await ws.send('{"event":"ping","data":{"x":1}}')
        print(await ws.recv())
        await ws.send(json.dumps({"event": "action_subscribe", "data": {"events": ["event_x"]}}))
        print(await ws.recv())
        await ws.send('{"event":"get_thing","data":{"k":"v"}}')
        print(json.dumps(json.loads(await ws.recv()), sort_keys=True))
asyncio.run(main(int(sys.argv[1])))
)");
    QProcess process;
    process.start(python, {QStringLiteral("-c"), script, QString::number(m_server->serverPort())});
    QVERIFY(process.waitForStarted());
    // Polls the process state instead of calling waitForFinished, which would block this thread
    // without running its event loop; the server could then not answer the script, and both would
    // wait for each other.
    QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning, 15000);
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    QCOMPARE(process.exitCode(), 0);
    // The first two lines are the server's own text. The third was parsed and written again by
    // Python, which sorts the keys on request and puts a space after each colon and comma.
    QCOMPARE(output.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             QStringList({QStringLiteral(R"({"event":"pong"})"),
                          QStringLiteral(R"({"event":"action_subscribe","success":true})"),
                          QStringLiteral(R"({"data": {"k": "v", "tag": "first"}, "event": "get_thing"})")}));
}

void TstWebSocketServer::heartbeatDropsSilentClientOnce()
{
    // Installed before either client connects, so their last-heard times are taken from m_now and
    // not from real time.
    m_server->setClock([this] { return m_now; });
    // A raw client: completes the upgrade by hand and then never answers a ping.
    QTcpSocket mute;
    mute.connectToHost(QHostAddress::LocalHost, m_server->serverPort());
    QVERIFY(mute.waitForConnected(3000));
    mute.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    QTRY_COMPARE(m_server->clientCount(), 1);
    Client talker;
    QVERIFY(talker.open(m_server->serverPort()));
    QCOMPARE(m_server->clientCount(), 2);

    QSignalSpy count(m_server.get(), &WebSocketServer::clientCountChanged);
    // Ticks at 2000, 4000, 6000 and 8000 ms. The talker sends after each tick and is at most 2000
    // ms old at the next, while the mute client's silence grows with the clock up to the limit.
    for (m_now = 2000; m_now <= 8000; m_now += 2000) {
        m_server->onHeartbeatTick();
        talker.ask(QStringLiteral(R"({"event":"ping"})"));
    }
    QCOMPARE(m_server->clientCount(), 2);   // 8000 ms of silence is still tolerated
    m_now = 8001;
    // The mute client has now been silent for 8001 ms, one more than is tolerated; the talker was
    // last heard at 8000, only 1 ms ago. The drop takes effect within the tick, so the count can
    // be compared at once.
    m_server->onHeartbeatTick();
    QCOMPARE(m_server->clientCount(), 1);
    QCOMPARE(count.size(), 1);
    QCOMPARE(count.first().at(0).toInt(), 1);
    // Its disconnection notice, when it comes, finds nothing left to remove.
    QTRY_COMPARE(mute.state(), QAbstractSocket::UnconnectedState);
    // Gives a late disconnected signal time to be delivered; a second removal would show up as a
    // second clientCountChanged.
    QTest::qWait(50);
    QCOMPARE(count.size(), 1);
    QCOMPARE(talker.ask(QStringLiteral(R"({"event":"ping"})")), QStringLiteral(R"({"event":"pong"})"));
}

void TstWebSocketServer::stalledLoopDropsNobody()
{
    m_server->setClock([this] { return m_now; });
    m_server->stop();
    QVERIFY(m_server->start(0));
    Client client;
    QVERIFY(client.open(m_server->serverPort()));
    // Nothing ran for 9 s (a blocked loop, a sleeping PC): the next tick restarts every clock.
    m_now = 9000;
    m_server->onHeartbeatTick();
    QCOMPARE(m_server->clientCount(), 1);
    m_now = 11000;
    m_server->onHeartbeatTick();
    QCOMPARE(m_server->clientCount(), 1);
}

void TstWebSocketServer::secondStartRunsFirewallAndResponderOnce()
{
    m_server.reset();
    cadreltest::ProcessRecorder recorder;
    // Exit code 0 for the "show rule" call means that the rule exists, so no "add rule" call
    // follows and one recorded call is expected.
    recorder.setExitCodes({0});
    rigvane::FirewallRule::setApplies(true);
    // The once-only mark is kept per process and may have been set by an earlier start, which
    // would leave nothing to record here.
    rigvane::FirewallRule::resetOnce();
    WebSocketServer server(nullptr);
    QVERIFY(server.start(0));
    rigvane::MdnsResponder *responder = server.mdnsResponder();
    QVERIFY(responder);
    // Starting a running server succeeds and changes nothing: the responder is the same object and
    // no further process is run.
    QVERIFY(server.start(0));
    QCOMPARE(server.mdnsResponder(), responder);
    QCOMPARE(recorder.calls().size(), 1);
    QCOMPARE(recorder.calls().first().program, QStringLiteral("netsh"));
    QCOMPARE(recorder.calls().first().arguments,
             QStringList({"advfirewall", "firewall", "show", "rule", "name=Quennel Rigvane"}));
    // Another run of start after a stop keeps to the once-per-process rule.
    server.stop();
    // stop gives up the responder, so the start that follows needs a new one, whereas the firewall
    // check is not repeated.
    QVERIFY(!server.mdnsResponder());
    QVERIFY(server.start(0));
    QCOMPARE(recorder.calls().size(), 1);
}

void TstWebSocketServer::firewallOutcomes_data()
{
    // One exit code for each process in the order run, first the query and then the attempt to
    // add. {1, 0} reads as "no such rule" followed by "added", and {1, 5} as an attempt that was
    // refused.
    QTest::addColumn<QList<int>>("exitCodes");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("line");
    QTest::newRow("rule exists") << QList<int>({0}) << 1 << "WebSocketServer: Firewall rule already exists";
    QTest::newRow("rule added") << QList<int>({1, 0}) << 2 << "WebSocketServer: Firewall rule added successfully";
    QTest::newRow("add refused") << QList<int>({1, 5}) << 2
        << "WebSocketServer: Could not add firewall rule (may need admin rights). Mobile devices may not be able to connect.";
}

void TstWebSocketServer::firewallOutcomes()
{
    QFETCH(QList<int>, exitCodes);
    QFETCH(int, steps);
    QFETCH(QString, line);
    cadreltest::ProcessRecorder recorder;
    recorder.setExitCodes(exitCodes);
    rigvane::FirewallRule::setApplies(true);
    rigvane::FirewallRule::resetOnce();
    // Only the refused case logs a warning, and it has to be announced before ensure runs, because
    // Qt Test matches messages as they are issued.
    if (line.contains(QLatin1String("Could not")))
        QTest::ignoreMessage(QtWarningMsg, qPrintable(line));
    cadreltest::LogCapture log;
    rigvane::FirewallRule::ensure(12345);
    QCOMPARE(recorder.calls().size(), steps);
    if (steps == 2) {
        // The port passed to ensure has to end up in the rule, here as localport=12345.
        QCOMPARE(recorder.calls().at(1).arguments,
                 QStringList({"advfirewall", "firewall", "add", "rule", "name=Quennel Rigvane",
                              "dir=in", "action=allow", "protocol=TCP", "localport=12345"}));
        QCOMPARE(recorder.calls().at(1).timeoutMs, 5000);
    }
    // The first letter is left out because the messages write both "Firewall rule" and "firewall
    // rule". The comparison below then also shows that each outcome logs exactly one such line.
    const QStringList lines = log.matching(QStringLiteral("irewall rule"));
    QCOMPARE(lines, QStringList({line}));
}

void TstWebSocketServer::stopClosesClientsAndEmitsZero()
{
    Client client;
    QVERIFY(client.open(m_server->serverPort()));
    QSignalSpy count(m_server.get(), &WebSocketServer::clientCountChanged);
    QSignalSpy closed(client.socket.get(), &QWebSocket::disconnected);
    m_server->stop();
    // Compared without waiting: stop reports the count itself before it returns, and does so once
    // with 0 rather than once for each client.
    QCOMPARE(count.size(), 1);
    QCOMPARE(count.first().at(0).toInt(), 0);
    QVERIFY(!m_server->isListening());
    QCOMPARE(m_server->serverPort(), quint16(0));
    QVERIFY(closed.wait(3000));
    QCOMPARE(client.socket->closeCode(), QWebSocketProtocol::CloseCodeNormal);
    // The client's disconnection may reach the server after stop has returned; the short wait
    // shows that it does not cause a second signal.
    QTest::qWait(20);
    QCOMPARE(count.size(), 1);
}

CADREL_TEST_MAIN(TstWebSocketServer)
#include "tst_websocketserver.moc"
