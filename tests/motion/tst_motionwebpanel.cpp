/*
 * Runs the motion web panel on a real TCP port, over a controller wired to a simulated board, and
 * checks it from the outside. A typical test starts a PanelRig in the state it needs, sends one
 * request with curl or a raw socket, then compares the answer with the controller's state, the
 * panel's log or the frames the board received. Frames and log lines can arrive after the answer,
 * so tests either wait for them or use boardCaughtUp before asserting that something was not sent.
 * Other tests cover the listening port, the advertised address, connection deadlines and the rules
 * on who may ask.
 */
#include "fakenetworkinterfacelister.h"
#include "freeport.h"
#include "motionrig.h"
#include "testmain.h"
#include "webpanelclient.h"

#include "core/httpconnectiongate.h"
#include "motion/motionwebpanel.h"
#include "motion/webrequestguard.h"

#include <QHostInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>

#include <memory>
#include <vector>

using motiontest::HttpAnswer;
using motiontest::MotionRig;
using motiontest::RawClient;
using rigvane::MotionSystemController;
using rigvane::MotionWebPanel;

namespace {

// The states a rig can be started in, each building on the one before except Fail: no board, a
// board reporting ready, ready with a DOF test running, and a board reporting FAIL. Data tables
// carry the value as int and cast it back.
enum Setup { Offline, Ready, Testing, Fail };

// The panel on a free port over a controller that talks to a board on a pty.
struct PanelRig
{
    // Declared before the panel, so it is destroyed after it: the panel holds a raw pointer to
    // this controller.
    MotionRig motion;
    std::unique_ptr<MotionWebPanel> panel;
    quint16 port = 0;

    // The panel starts before the board is opened, so its log also catches the connection and the
    // first board state. A false return leaves the rig half set up, so callers wrap this in
    // QVERIFY.
    bool start(Setup setup)
    {
        panel = std::make_unique<MotionWebPanel>(motion.controller.get());
        if (!panel->start(cadreltest::freeTcpPort()))
            return false;
        // Read back rather than reused from the request, because start may settle on a later port
        // than the one it was given.
        port = panel->port();
        if (setup == Offline)
            return true;
        if (!motion.open() || !motion.alive(setup == Fail ? "FAIL" : "ready"))
            return false;
        if (setup == Testing)
            return motion.controller->startDofTest(MotionSystemController::Pitch, 30, 50, 5);
        return true;
    }

    // Waits until the board has read everything sent to it so far: a move sent now reaches it
    // after all of that.
    bool boardCaughtUp()
    {
        // Counted before the move is sent, so exactly one more frame is awaited even if earlier
        // moves were made. The move is refused without a ready board or during a test, and then
        // this returns false at once. It also leaves an extra M frame behind, which matters to a
        // test that counts moves.
        const int moves = int(motion.board.frames('M').size());
        return motion.controller->moveActuator(1, 50) && motion.board.waitForFrames('M', moves + 1);
    }
};

// Builds the whole head up to, but not including, the blank line. It is compared byte for byte, so
// an added header, another header order or a different reason phrase fails the framing test.
QByteArray expectedHead(int code, const QByteArray &reason, const QByteArray &type, qsizetype length)
{
    return "HTTP/1.1 " + QByteArray::number(code) + ' ' + reason + "\r\nContent-Type: " + type
        + "\r\nContent-Length: " + QByteArray::number(length) + "\r\nConnection: close";
}

// Ten consecutive ports this test holds itself, so the panel finds none of them free.
std::vector<std::unique_ptr<QTcpServer>> holdTenPorts(quint16 *base)
{
    // Only the first port is known to be free, and any of the following ones may be taken by
    // another program, hence several attempts. An empty result means no run was found, and then
    // base is left unset.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const quint16 first = cadreltest::freeTcpPort();
        // Keeps first + k inside 16 bits: the highest accepted start, 65500, ends at 65509.
        if (first == 0 || first > 65500)
            continue;
        std::vector<std::unique_ptr<QTcpServer>> held;
        for (int k = 0; k < MotionWebPanel::PortCount; ++k) {
            auto server = std::make_unique<QTcpServer>();
            if (!server->listen(QHostAddress::AnyIPv4, quint16(first + k)))
                break;
            held.push_back(std::move(server));
        }
        // A run cut short by the break is dropped here: held goes out of scope with the iteration
        // and its servers release their ports before the next attempt.
        if (int(held.size()) == MotionWebPanel::PortCount) {
            *base = first;
            return held;
        }
    }
    return {};
}

} // namespace

// Each test that needs a server builds its own, so ports, logs and received frames do not carry
// over from one test or data row to the next.
class TestMotionWebPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    // The exact framing of each kind of answer, as an independent client reads it.
    void framing_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("reason");
        QTest::addColumn<QByteArray>("type");
        // Both page names must give the same kind of answer, and each status code appears with its
        // reason phrase. The 409 row needs a running test, which framing starts itself on seeing
        // that code.
        QTest::newRow("page") << "GET" << "/" << 200 << QByteArray("OK")
                              << QByteArray("text/html; charset=utf-8");
        QTest::newRow("page by name") << "GET" << "/index.html" << 200 << QByteArray("OK")
                                      << QByteArray("text/html; charset=utf-8");
        QTest::newRow("status") << "GET" << "/status?since=0" << 200 << QByteArray("OK")
                                << QByteArray("application/json");
        QTest::newRow("cfg") << "GET" << "/cfg" << 200 << QByteArray("OK")
                             << QByteArray("application/json");
        QTest::newRow("post") << "POST" << "/home" << 200 << QByteArray("OK")
                              << QByteArray("text/plain");
        QTest::newRow("bad params") << "POST" << "/move?axis=1" << 400
                                    << QByteArray("Bad Request") << QByteArray("text/plain");
        QTest::newRow("not found") << "GET" << "/nothing" << 404 << QByteArray("Not Found")
                                   << QByteArray("text/plain");
        QTest::newRow("conflict") << "POST" << "/test?dof=2" << 409 << QByteArray("Conflict")
                                  << QByteArray("text/plain");
    }
    void framing()
    {
        QFETCH(QString, method);
        QFETCH(QString, target);
        QFETCH(int, code);
        QFETCH(QByteArray, reason);
        QFETCH(QByteArray, type);
        if (motiontest::curlPath().isEmpty())
            QSKIP("curl is not installed (it is in ./dev's package list)");
        PanelRig rig;
        QVERIFY(rig.start(Ready));
        // Occupied, so the test request meets a conflict.
        if (code == 409)
            QVERIFY(rig.motion.controller->startDofTest(MotionSystemController::Pitch, 30, 50, 5));
        const HttpAnswer answer = motiontest::curl(rig.port, method, target);
        // The expected Content-Length is taken from the body that curl received, so a wrong length
        // shows up here as a mismatch.
        QCOMPARE(answer.head, expectedHead(code, reason, type, answer.body.size()));
        QVERIFY(!answer.body.isEmpty());
        if (type == "application/json") {
            // JSON must go out in compact form: one line, with no space after a colon. The check
            // covers the whole body, log texts included, so a log line containing a colon and a
            // space would also fail it.
            QVERIFY(!answer.body.contains('\n'));
            QVERIFY(!answer.body.contains(": "));
            QVERIFY(!answer.json().isEmpty());
        }
    }

    void page_isTheSelfContainedResource()
    {
        PanelRig rig;
        QVERIFY(rig.start(Offline));
        const HttpAnswer answer = motiontest::rawGet(rig.port, "/");
        QCOMPARE(answer.code, 200);
        QFile resource(QStringLiteral(":/web/motion-panel.html"));
        QVERIFY(resource.open(QIODevice::ReadOnly));
        // The page is served exactly as stored in the resource, with nothing filled in on the way,
        // so whatever varies has to be fetched by the page from the other routes.
        QCOMPARE(answer.body, resource.readAll());
        QVERIFY(answer.body.contains("<title>VEQ Motion</title>"));
        // No external request: no script, style or image from anywhere but the page itself.
        for (const char *external : {"src=\"http", "href=\"http", "src='http", "@import", "url(http",
                                     "//fonts."})
            QVERIFY2(!answer.body.contains(external), external);
        // Log entries carry board text unchanged, markup included, so the page must not insert it
        // through a property that parses HTML.
        QVERIFY(!answer.body.contains("innerHTML"));
    }

    void routes_data()
    {
        QTest::addColumn<int>("setup");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("body");
        // A known path with the wrong method is answered like an unknown path, with 404 and not
        // 405.
        QTest::newRow("GET test is no route") << int(Ready) << "GET" << "/test" << 404 << "not found";
        QTest::newRow("POST status is no route") << int(Ready) << "POST" << "/status" << 404 << "not found";
        QTest::newRow("PUT home is no route") << int(Ready) << "PUT" << "/home" << 404 << "not found";
        QTest::newRow("dof 7") << int(Ready) << "POST" << "/test?kind=dof&dof=7" << 400 << "bad params";
        QTest::newRow("dof missing") << int(Ready) << "POST" << "/test?kind=dof&travel=20" << 400 << "bad params";
        // A missing or unknown kind falls back to a DOF test. Without parameters that test has no
        // dof and is refused, while kind=wave with dof=3 starts.
        QTest::newRow("no parameters is a dof test") << int(Ready) << "POST" << "/test" << 400 << "bad params";
        QTest::newRow("dof not a number") << int(Ready) << "POST" << "/test?dof=two" << 400 << "bad params";
        QTest::newRow("dof test") << int(Ready) << "POST" << "/test?kind=dof&dof=2&travel=20&hz=50&secs=2" << 200 << "test started";
        QTest::newRow("unknown kind is a dof test") << int(Ready) << "POST" << "/test?kind=wave&dof=3&force=40" << 200 << "test started";
        QTest::newRow("single") << int(Ready) << "POST" << "/test?kind=single&axis=1" << 200 << "test started";
        QTest::newRow("haptic") << int(Ready) << "POST" << "/test?kind=haptic&amp=10&hz=40&secs=1" << 200 << "test started";
        QTest::newRow("test while testing") << int(Testing) << "POST" << "/test?dof=2" << 409 << "test already running";
        QTest::newRow("test offline") << int(Offline) << "POST" << "/test?dof=2" << 409 << "controller not connected";
        // The refusal quotes the state the board reported, so its text changes with the board.
        QTest::newRow("test on a fault") << int(Fail) << "POST" << "/test?dof=2" << 409 << "controller is \"FAIL\" - needs \"ready\"";
        // Unlike a move, a buzz needs no parameters.
        QTest::newRow("buzz") << int(Ready) << "POST" << "/buzz" << 200 << "buzzing";
        QTest::newRow("buzz while testing") << int(Testing) << "POST" << "/buzz?axis=2" << 409 << "test already running";
        QTest::newRow("move without mm") << int(Ready) << "POST" << "/move?axis=1" << 400 << "bad params";
        QTest::newRow("move not a number") << int(Ready) << "POST" << "/move?axis=1&mm=far" << 400 << "bad params";
        // One text covers each reason for refusing a move, so the offline row below expects the
        // same words. Tests and homing name the specific reason instead.
        QTest::newRow("move while testing") << int(Testing) << "POST" << "/move?axis=1&mm=50" << 409 << "move refused (need connected + ready, no test)";
        QTest::newRow("move offline") << int(Offline) << "POST" << "/move?axis=1&mm=50" << 409 << "move refused (need connected + ready, no test)";
        QTest::newRow("home") << int(Ready) << "POST" << "/home" << 200 << "ok";
        QTest::newRow("cal") << int(Ready) << "POST" << "/cal" << 200 << "ok";
        // Homing needs a connection but not a ready board, so it still works in the FAIL state,
        // where a test is refused.
        QTest::newRow("home on a fault") << int(Fail) << "POST" << "/home" << 200 << "ok";
        QTest::newRow("home offline") << int(Offline) << "POST" << "/home" << 409 << "controller not connected";
        QTest::newRow("release offline") << int(Offline) << "POST" << "/release" << 409 << "controller not connected";
        QTest::newRow("home while testing") << int(Testing) << "POST" << "/home" << 409 << "test running - wait";
        QTest::newRow("cal while testing") << int(Testing) << "POST" << "/cal" << 409 << "test running - wait";
        QTest::newRow("settings while testing") << int(Testing) << "POST" << "/cfg?i=50" << 409 << "test running - wait";
        // A settings request needs at least one known key with a usable value. Unknown names,
        // text, empty values and a map of five entries instead of six each leave nothing to save,
        // so the answer is 400.
        QTest::newRow("settings unknown only") << int(Ready) << "POST" << "/cfg?volume=3" << 400 << "bad params";
        QTest::newRow("settings not numbers") << int(Ready) << "POST" << "/cfg?i=lots&st=" << 400 << "bad params";
        QTest::newRow("settings five-number map") << int(Ready) << "POST" << "/cfg?map=0,1,2,3,4" << 400 << "bad params";
        // Settings accept PUT as well as POST, while PUT on /home above is no route.
        QTest::newRow("settings by PUT") << int(Ready) << "PUT" << "/cfg?i=50" << 200 << "saved & applied";
        // Settings can be changed without a board, unlike the commands that have to reach one.
        QTest::newRow("settings offline") << int(Offline) << "POST" << "/cfg?sl=1&ss=30" << 200 << "saved & applied";
    }
    void routes()
    {
        QFETCH(int, setup);
        QFETCH(QString, method);
        QFETCH(QString, target);
        if (motiontest::curlPath().isEmpty())
            QSKIP("curl is not installed (it is in ./dev's package list)");
        PanelRig rig;
        QVERIFY(rig.start(Setup(setup)));
        const HttpAnswer answer = motiontest::curl(rig.port, method, target);
        // QTEST compares with the named column of the current row. The code comes first, so a
        // wrong status is reported before the body is looked at.
        QTEST(answer.code, "code");
        QTEST(QString::fromUtf8(answer.body), "body");
    }

    void release_duringTest_answersAndStopsTheTest()
    {
        PanelRig rig;
        QVERIFY(rig.start(Testing));
        // Confirms that a test really is running, or the check after the release would pass
        // without proving anything.
        QVERIFY(rig.motion.controller->isTestRunning());
        const HttpAnswer answer = motiontest::rawRequest(rig.port, motiontest::requestHead("POST", "/release", rig.port));
        QCOMPARE(answer.code, 200);
        QCOMPARE(answer.body, QByteArray("released"));
        QVERIFY(!rig.motion.controller->isTestRunning());
        // The controller has already stopped the test when the answer arrives, but the frame still
        // has to cross the pty, so this one is waited for.
        QVERIFY(rig.motion.board.waitForFrames('R', 1));
    }

    void move_answersTheRequestAndTheBoardGetsTheClamp()
    {
        PanelRig rig;
        QVERIFY(rig.start(Ready));
        const HttpAnswer answer = motiontest::rawRequest(rig.port, motiontest::requestHead("POST", "/move?axis=1&mm=500", rig.port));
        QCOMPARE(answer.code, 200);
        // The answer repeats the 500 mm that was asked for, while the board is sent the limited
        // value, 150. A client therefore cannot learn the real target from this text.
        QCOMPARE(answer.body, QByteArray("ax1 -> 500mm"));
        QVERIFY(rig.motion.board.waitForFrames('M', 1));
        QCOMPARE(rig.motion.board.frames('M').last().numbers, QList<int>({1, 150}));
    }

    void settings_clampedSavedAndLogged()
    {
        PanelRig rig;
        QVERIFY(rig.start(Ready));
        // One request mixes several cases: st=400 is above the limit and becomes 300, sl=1 turns
        // sleep on, map swaps the first two slots, and the unknown x is ignored because other keys
        // are valid.
        const HttpAnswer answer = motiontest::rawRequest(
            rig.port, motiontest::requestHead("POST", "/cfg?st=400&sl=1&map=1,0,2,3,4,5&x=9", rig.port));
        QCOMPARE(answer.code, 200);
        QCOMPARE(answer.body, QByteArray("saved & applied"));
        const rigvane::MotionSystemSettings s = rig.motion.controller->settings();
        QCOMPARE(s.strokeMm, 300);
        QVERIFY(s.sleepEnabled);
        QCOMPARE(s.actuatorSlots, (std::array<int, 6>{1, 0, 2, 3, 4, 5}));
        QCOMPARE(rig.panel->log().last().text, QStringLiteral("Settings saved from the web panel"));

        // Reading the settings back over HTTP shows the limited value, not the one that was
        // posted.
        const QJsonObject cfg = motiontest::rawGet(rig.port, "/cfg").json();
        QCOMPARE(cfg.value("st").toInt(), 300);
        // The flag travels as the number 1, not as JSON true, which matches how it is written in
        // the query.
        QVERIFY(cfg.value("sl").isDouble());
        QCOMPARE(cfg.value("sl").toInt(), 1);
        QCOMPARE(cfg.value("map").toArray(), QJsonArray({1, 0, 2, 3, 4, 5}));
    }

    void status_holdsEveryKey()
    {
        PanelRig rig;
        QVERIFY(rig.start(Ready));
        const QJsonObject status = motiontest::rawGet(rig.port, "/status").json();
        // QJsonObject returns its keys sorted, so this list has to stay in alphabetical order when
        // a key is added.
        QCOMPARE(QStringList(status.keys()),
                 QStringList({"axes", "cfg", "connected", "live", "log", "mapConfirmed", "platform",
                              "seq", "sleep", "state", "testRunning"}));
        QCOMPARE(status.value("connected").toBool(), true);
        QCOMPARE(status.value("state").toString(), QStringLiteral("ready"));
        QCOMPARE(status.value("platform").toInt(), 5);
        QCOMPARE(status.value("testRunning").toBool(), false);
        QCOMPARE(status.value("sleep").toString(), QStringLiteral("a"));
        QCOMPARE(status.value("mapConfirmed").toBool(), false);
        QCOMPARE(status.value("live").toBool(), false);
        // Positions are keyed by the axis number as a string, since JSON object keys cannot be
        // numbers.
        QCOMPARE(status.value("axes").toObject(), QJsonObject({{"1", 75}, {"2", 75}}));
        QCOMPARE(QStringList(status.value("cfg").toObject().keys()),
                 QStringList({"a", "i", "map", "p", "s", "sl", "ss", "st", "t"}));
        QCOMPARE(status.value("seq").toInt(), rig.panel->logSeq());
        QVERIFY(status.value("log").toArray().size() >= 2);   // connected, then alive

        // A second rig, gone again before the checks below. If it fails to start, the result is an
        // empty object, and the sleep check is the one that notices: the other expected values
        // equal the defaults for a missing key.
        const QJsonObject offline = [] {
            PanelRig idle;
            return idle.start(Offline) ? motiontest::rawGet(idle.port, "/status").json() : QJsonObject();
        }();
        QCOMPARE(offline.value("connected").toBool(), false);
        QCOMPARE(offline.value("state").toString(), QString());
        QCOMPARE(offline.value("sleep").toString(), QStringLiteral("?"));
        QCOMPARE(offline.value("axes").toObject(), QJsonObject());
    }

    void log_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<QByteArray>("since");
        QTest::addColumn<int>("firstSeq");
        QTest::addColumn<int>("count");
        // Entries are numbered from 1 and since is exclusive: with 5 entries, since=3 returns 4
        // and 5. The ring keeps 80, so after 95 entries the oldest left is 95 - 80 + 1 = 16. A
        // missing or unreadable since counts as 0, and one at or past the newest returns nothing.
        QTest::newRow("since beyond the newest") << 5 << QByteArray("1000") << 0 << 0;
        QTest::newRow("since the newest") << 5 << QByteArray("5") << 0 << 0;
        QTest::newRow("since some") << 5 << QByteArray("3") << 4 << 2;
        QTest::newRow("since missing") << 5 << QByteArray() << 1 << 5;
        QTest::newRow("since not a number") << 5 << QByteArray("soon") << 1 << 5;
        QTest::newRow("ring full, since 0") << 95 << QByteArray("0") << 16 << 80;
        QTest::newRow("ring full, since inside") << 95 << QByteArray("90") << 91 << 5;
    }
    void log()
    {
        QFETCH(int, entries);
        QFETCH(QByteArray, since);
        QFETCH(int, firstSeq);
        QFETCH(int, count);
        PanelRig rig;
        QVERIFY(rig.start(Offline));
        // The signal is emitted on the controller's behalf, so no board is needed. An offline rig
        // starts with an empty log, which is why the line number and the sequence number agree.
        for (int k = 1; k <= entries; ++k)
            Q_EMIT rig.motion.controller->statusLine(QStringLiteral("line %1").arg(k));
        // A null array stands for no parameter at all, which is a different request from one with
        // an empty since.
        const QByteArray target = since.isNull() ? QByteArray("/status") : "/status?since=" + since;
        const QJsonObject status = motiontest::rawGet(rig.port, target).json();
        QCOMPARE(status.value("seq").toInt(), entries);
        const QJsonArray log = status.value("log").toArray();
        QCOMPARE(log.size(), count);
        static const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
        for (int k = 0; k < log.size(); ++k) {
            // Each entry is an array of sequence number, time and text, in that order, and the
            // numbers must run on without a gap.
            const QJsonArray entry = log.at(k).toArray();
            QCOMPARE(entry.size(), 3);
            QCOMPARE(entry.at(0).toInt(), firstSeq + k);
            QVERIFY(time.match(entry.at(1).toString()).hasMatch());
            QCOMPARE(entry.at(2).toString(), QStringLiteral("line %1").arg(firstSeq + k));
        }
        QVERIFY(rig.panel->log().size() <= MotionWebPanel::LogCapacity);
    }

    // Board lines, controller errors and the panel's own lines, stopped or not.
    void log_fedByTheController()
    {
        PanelRig rig;
        QVERIFY(rig.start(Offline));
        // The log hangs on the controller, not on the listening socket, so it must keep filling
        // after the panel has stopped.
        rig.panel->stop();
        QVERIFY(!rig.motion.controller->connectPort(QStringLiteral("/nonexistent/ttyMotion")));
        // Controller errors are marked with a leading exclamation mark, which sets them apart from
        // plain board lines.
        QVERIFY(rig.panel->log().last().text.startsWith(QStringLiteral("! Failed to open /nonexistent/ttyMotion")));
        QVERIFY(rig.motion.open());
        QVERIFY(rig.motion.alive());
        QVERIFY(rig.motion.board.sendLine("board says <b>hi</b>"));
        // The line arrives through the pty and the event loop, so it is polled for. Its markup
        // must be stored untouched.
        QTRY_COMPARE(rig.panel->log().last().text, QStringLiteral("board says <b>hi</b>"));
        const int seq = rig.panel->logSeq();
        QCOMPARE(rig.panel->log().last().seq, seq);
    }

    void start_stop()
    {
        // Built from the parts rather than a PanelRig, because this test chooses the port itself
        // and watches the very first start.
        MotionRig motion;
        MotionWebPanel panel(motion.controller.get());
        QSignalSpy status(&panel, &MotionWebPanel::statusChanged);
        QCOMPARE(panel.url(), QString());

        quint16 base = 0;
        {
            // The held servers live only in this block. Leaving it frees the ports from base to
            // base + 8, which the last start below depends on.
            auto held = holdTenPorts(&base);
            if (held.empty())
                QSKIP("no ten consecutive free ports on this machine");
            // A failed start must change nothing: no signal and no listening socket.
            QVERIFY(!panel.start(base));
            QCOMPARE(status.count(), 0);
            QVERIFY(!panel.isListening());
            // The tenth free again: the panel walks up to it.
            held.back().reset();
            QVERIFY(panel.start(base));
            QCOMPARE(panel.port(), quint16(base + 9));
            QCOMPARE(status.count(), 1);
        }
        // Starting a panel that already listens succeeds without moving it, although base itself
        // is free by now, and emits no signal.
        QVERIFY(panel.start(base));
        QCOMPARE(panel.port(), quint16(base + 9));
        QCOMPARE(status.count(), 1);

        // An accepted connection outlives stop.
        RawClient client;
        QVERIFY(client.connectTo(panel.port()));
        // The connection has to be accepted before stop is called. One still waiting in the listen
        // queue would not show that accepted connections survive.
        QTRY_COMPARE(panel.openConnections(), 1);
        panel.stop();
        QCOMPARE(status.count(), 2);
        QVERIFY(!panel.isListening());
        QCOMPARE(panel.url(), QString());
        panel.stop();
        QCOMPARE(status.count(), 2);
        // The port is still reported after stop, unlike the address, so it can be used to build
        // this late request.
        client.send(motiontest::requestHead("GET", "/cfg", panel.port()));
        QCOMPARE(HttpAnswer::parse(client.readUntilClosed()).code, 200);
        QCOMPARE(panel.port(), quint16(base + 9));

        QVERIFY(panel.start(base));
        // A new start begins its search at the requested port again and does not return to the one
        // used before.
        QCOMPARE(panel.port(), base);
        QCOMPARE(status.count(), 3);
    }

    void url_data()
    {
        QTest::addColumn<QStringList>("interfaces");   // "name|address/prefix|flags"
        QTest::addColumn<QString>("host");
        // Ranges rank 192.168 above 10, and 10 above 172.16 to 172.31. The order of the interfaces
        // decides only between equal ranks, and loopback is the fallback when nothing qualifies.
        QTest::newRow("192.168 beats 10 and 172.16")
            << QStringList({"eth0|10.0.0.5/8|", "eth1|172.20.1.2/16|", "wlan0|192.168.1.20/24|"})
            << "192.168.1.20";
        QTest::newRow("10 beats 172.16") << QStringList({"eth0|172.16.0.9/12|", "eth1|10.9.9.9/8|"}) << "10.9.9.9";
        QTest::newRow("first of equal scores") << QStringList({"eth0|192.168.0.2/24|", "eth1|192.168.5.2/24|"}) << "192.168.0.2";
        // The panel answers private peers only, so it never advertises a public address.
        QTest::newRow("carrier-grade NAT, not a public address") << QStringList({"eth0|100.70.1.1/10|", "eth1|198.51.100.4/24|"}) << "100.70.1.1";
        QTest::newRow("172.32 is public, so not advertised") << QStringList({"eth0|172.32.0.1/16|", "eth1|100.64.0.3/10|"}) << "100.64.0.3";
        QTest::newRow("only a public address") << QStringList({"eth0|203.0.113.9/24|"}) << "127.0.0.1";
        // This interface is left out by name: its 192.168 address would otherwise beat the 10
        // address. The same applies to the vEthernet row below.
        QTest::newRow("Tailscale skipped") << QStringList({"Tailscale|192.168.7.7/24|", "eth0|10.1.1.1/8|"}) << "10.1.1.1";
        QTest::newRow("vEthernet (WSL) skipped") << QStringList({"vEthernet (WSL)|192.168.80.1/20|", "eth0|172.17.3.3/16|"}) << "172.17.3.3";
        QTest::newRow("down interface skipped") << QStringList({"eth0|192.168.1.9/24|down", "eth1|10.2.2.2/8|"}) << "10.2.2.2";
        QTest::newRow("loopback only") << QStringList({"lo|127.0.0.1/8|loopback"}) << "127.0.0.1";
        QTest::newRow("nothing") << QStringList() << "127.0.0.1";
    }
    void url()
    {
        QFETCH(QStringList, interfaces);
        cadreltest::FakeNetworkInterfaceLister lister;
        QList<rigvane::NetworkInterfaceInfo> list;
        for (const QString &spec : interfaces) {
            // The closing bar in a spec matters: split keeps the empty last part, so the flags can
            // be read at index 2 even when there are none.
            const QStringList parts = spec.split(QLatin1Char('|'));
            rigvane::NetworkInterfaceInfo info;
            info.humanReadableName = parts.at(0);
            info.up = parts.at(2) != QLatin1String("down");
            info.running = info.up;
            info.loopback = parts.at(2) == QLatin1String("loopback");
            const QStringList address = parts.at(1).split(QLatin1Char('/'));
            info.addresses.append({QHostAddress(address.at(0)), address.at(1).toInt()});
            list.append(info);
        }
        // Set before the rig starts, so the list is in place whether the panel reads the
        // interfaces at start or when the address is asked for.
        lister.setInterfaces(list);
        PanelRig rig;
        QVERIFY(rig.start(Offline));
        QFETCH(QString, host);
        QCOMPARE(rig.panel->url(), QStringLiteral("http://%1:%2").arg(host).arg(rig.port));
    }

    void request_oneWordLine_isBad()
    {
        PanelRig rig;
        QVERIFY(rig.start(Offline));
        // The Host header is acceptable, so the 400 can only come from the request line, which
        // lacks a target.
        const HttpAnswer answer = motiontest::rawRequest(rig.port, "GET\r\nHost: 127.0.0.1\r\n\r\n");
        QCOMPARE(answer.code, 400);
        QCOMPARE(answer.body, QByteArray("bad request"));
    }

    void request_splitOverPackets_answeredOnce()
    {
        PanelRig rig;
        QVERIFY(rig.start(Offline));
        RawClient client;
        QVERIFY(client.connectTo(rig.port));
        const QByteArray head = motiontest::requestHead("GET", "/cfg", rig.port);
        for (qsizetype at = 0; at < head.size(); at += 7) {
            client.send(head.mid(at, 7));
            QTest::qWait(5);   // separate segments, as a slow phone sends them
            // The panel must not answer or hang up before the head is complete. The last piece is
            // exempt, because by then the answer may already have been sent and the connection
            // closed.
            QVERIFY(at + 7 >= head.size() || !client.isClosed());
        }
        const QByteArray raw = client.readUntilClosed();
        QCOMPARE(raw.count("HTTP/1.1 "), 1);
        QCOMPARE(HttpAnswer::parse(raw).code, 200);
    }

    void request_secondHead_notAnswered()
    {
        PanelRig rig;
        QVERIFY(rig.start(Ready));
        // Both heads go out in one write, so the second is already in the panel's hands when it
        // answers the first.
        const QByteArray twice = motiontest::requestHead("POST", "/home", rig.port)
            + motiontest::requestHead("POST", "/cal", rig.port);
        const QByteArray raw = motiontest::rawRequest(rig.port, twice).raw;
        QCOMPARE(raw.count("HTTP/1.1 "), 1);
        // An absent frame proves little while bytes are still on their way. Once the later move
        // has arrived, a calibration frame sent before it would have been counted too.
        QVERIFY(rig.boardCaughtUp());
        QCOMPARE(rig.motion.board.frames('H').size(), 1);
        QCOMPARE(rig.motion.board.frames('Z').size(), 0);
    }

    void request_headBeyondLimit_isBadAndClosed_data()
    {
        QTest::addColumn<bool>("complete");
        QTest::newRow("no end in sight") << false;
        QTest::newRow("blank line too late") << true;
    }
    void request_headBeyondLimit_isBadAndClosed()
    {
        QFETCH(bool, complete);
        PanelRig rig;
        QVERIFY(rig.start(Offline));
        RawClient client;
        QVERIFY(client.connectTo(rig.port));
        // The padding alone is as long as the limit, so the head exceeds it whatever the other
        // lines add. In the second row the blank line does arrive, but too late to count.
        QByteArray head = "GET /status HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: "
            + QByteArray(MotionWebPanel::MaxHeadBytes, 'a');
        if (complete)
            head += "\r\n\r\n";
        client.send(head);
        const HttpAnswer answer = HttpAnswer::parse(client.readUntilClosed());
        QCOMPARE(answer.code, 400);
        QCOMPARE(answer.body, QByteArray("bad request"));
        QVERIFY(client.isClosed());
        QTRY_COMPARE(rig.panel->openConnections(), 0);
    }

    void connection_idle_isClosed()
    {
        PanelRig rig;
        QVERIFY(rig.start(Offline));
        rigvane::HttpConnectionGate::Limits limits;
        // Long enough that a loaded machine still sees both open before the first is closed.
        limits.deadlineMs = 1000;
        // The shorter deadline is set before either client connects, so it applies to both
        // connections.
        rig.panel->connectionGate()->setLimits(limits);
        RawClient silent;
        RawClient halfway;
        QVERIFY(silent.connectTo(rig.port));
        QVERIFY(halfway.connectTo(rig.port));
        // Sending something must not keep a connection open: an unfinished head is held to the
        // deadline just like silence.
        halfway.send("GET /status HTTP/1.1\r\n");
        QTRY_COMPARE(rig.panel->openConnections(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(silent.isClosed() && halfway.isClosed(), 5000);
        QTRY_COMPARE(rig.panel->openConnections(), 0);
        // A timed-out connection is closed without a word, whereas an oversized head gets a 400
        // first.
        QCOMPARE(halfway.readUntilClosed(), QByteArray());
    }

    // Cross-site requests and DNS rebinding: only this PC's own names and the page's own origin.
    void hostAndOrigin_data()
    {
        const QByteArray self = QHostInfo::localHostName().toLatin1();
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<int>("code");
        // The port in Host is not compared with the listening one: the rig runs on whichever port
        // was free, and 8090 is accepted. What counts is an IP literal, localhost in any case, or
        // this PC's name, with or without .local.
        QTest::newRow("IP literal") << QByteArray("GET") << QByteArray("Host: 127.0.0.1:8090\r\n") << 200;
        QTest::newRow("LAN IP literal") << QByteArray("GET") << QByteArray("Host: 192.168.1.20:8090\r\n") << 200;
        QTest::newRow("IPv6 literal") << QByteArray("GET") << QByteArray("Host: [::1]:8090\r\n") << 200;
        QTest::newRow("localhost") << QByteArray("GET") << QByteArray("Host: LocalHost\r\n") << 200;
        QTest::newRow("own name") << QByteArray("GET") << "Host: " + self + ":8090\r\n" << 200;
        QTest::newRow("own name .local") << QByteArray("GET") << "Host: " + self + ".local\r\n" << 200;
        QTest::newRow("foreign name") << QByteArray("GET") << QByteArray("Host: rebind.example:8090\r\n") << 403;
        // Starting with an IP address is not enough, as the whole host part has to be one.
        QTest::newRow("name around an IP") << QByteArray("GET") << QByteArray("Host: 192.168.1.20.rebind.example\r\n") << 403;
        QTest::newRow("no Host") << QByteArray("GET") << QByteArray() << 403;
        // Origin is judged only on requests that change something, so a GET passes with a foreign
        // one.
        QTest::newRow("GET with a foreign Origin") << QByteArray("GET") << QByteArray("Host: 127.0.0.1\r\nOrigin: http://evil.example\r\n") << 200;
        // The origin has to match the Host header of the same request in scheme, host and port.
        // The rows below change one part at a time, and the literal null is refused as well.
        QTest::newRow("POST same origin") << QByteArray("POST") << QByteArray("Host: 127.0.0.1:8090\r\nOrigin: http://127.0.0.1:8090\r\n") << 200;
        QTest::newRow("POST without Origin") << QByteArray("POST") << QByteArray("Host: 127.0.0.1:8090\r\n") << 200;
        QTest::newRow("POST foreign Origin") << QByteArray("POST") << QByteArray("Host: 127.0.0.1:8090\r\nOrigin: http://evil.example\r\n") << 403;
        QTest::newRow("POST other port") << QByteArray("POST") << QByteArray("Host: 127.0.0.1:8090\r\nOrigin: http://127.0.0.1:8091\r\n") << 403;
        QTest::newRow("POST null Origin") << QByteArray("POST") << QByteArray("Host: 127.0.0.1:8090\r\nOrigin: null\r\n") << 403;
        QTest::newRow("POST https Origin") << QByteArray("POST") << QByteArray("Host: 127.0.0.1:8090\r\nOrigin: https://127.0.0.1:8090\r\n") << 403;
    }
    void hostAndOrigin()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, headers);
        QFETCH(int, code);
        PanelRig rig;
        QVERIFY(rig.start(Ready));
        // The POST goes to a route that sends a frame to the board, so a refused request can be
        // shown to have had no effect, beyond its status code.
        const QByteArray target = method == "GET" ? QByteArray("/cfg") : QByteArray("/home");
        // Each header in the table ends its own line, so one more line break closes the head. The
        // row without headers therefore still sends a complete request.
        const HttpAnswer answer = motiontest::rawRequest(rig.port, method + ' ' + target + " HTTP/1.1\r\n" + headers + "\r\n");
        QCOMPARE(answer.code, code);
        if (code == 403) {
            QCOMPARE(answer.body, QByteArray("forbidden"));
            QVERIFY(answer.head.startsWith("HTTP/1.1 403 Forbidden\r\n"));
        }
        QVERIFY(rig.boardCaughtUp());
        // Exactly one H frame for an accepted POST, and none for a GET or a refused POST.
        QCOMPARE(rig.motion.board.frames('H').size(), method == "POST" && code == 200 ? 1 : 0);
    }

    void lanPeer_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("loopback") << "127.0.0.1" << true;
        QTest::newRow("loopback elsewhere") << "127.8.9.10" << true;
        QTest::newRow("IPv6 loopback") << "::1" << true;
        QTest::newRow("10/8") << "10.200.3.4" << true;
        // The rows sit on both sides of each range's edge: 172.16 to 172.31 is private while
        // 172.15 and 172.32 are not, and the shared range runs from 100.64 to 100.127.
        QTest::newRow("172.16") << "172.16.0.1" << true;
        QTest::newRow("172.31 end") << "172.31.255.254" << true;
        QTest::newRow("172.32 public") << "172.32.0.1" << false;
        QTest::newRow("172.15 public") << "172.15.255.1" << false;
        QTest::newRow("192.168") << "192.168.1.20" << true;
        QTest::newRow("192.169 public") << "192.169.0.1" << false;
        QTest::newRow("link-local") << "169.254.10.20" << true;
        QTest::newRow("shared 100.64") << "100.64.0.1" << true;
        QTest::newRow("shared 100.127 end") << "100.127.255.255" << true;
        QTest::newRow("100.128 public") << "100.128.0.1" << false;
        QTest::newRow("public") << "8.8.8.8" << false;
        QTest::newRow("TEST-NET") << "198.51.100.7" << false;
        // An IPv4 address wrapped in IPv6 is judged by the IPv4 part, so wrapping changes neither
        // outcome.
        QTest::newRow("mapped private") << "::ffff:192.168.0.9" << true;
        QTest::newRow("mapped public") << "::ffff:203.0.113.5" << false;
        QTest::newRow("IPv6 global") << "2001:db8::1" << false;
    }
    void lanPeer()
    {
        QFETCH(QString, address);
        // Asks the function directly, without a panel, since these peer addresses could not be
        // produced by connecting from the test machine.
        QTEST(rigvane::isLanPeer(QHostAddress(address)), "allowed");
    }
};

CADREL_TEST_MAIN(TestMotionWebPanel)
#include "tst_motionwebpanel.moc"
