// Race control's safety requests on the station's network thread: a stop and the heartbeats
// reach the car while the GUI thread is blocked, the replies follow in order once it returns,
// and what the loop applies ahead is exactly what the lounge handler then serves.
#include "../../core/controllerrig.h"
#include "../../remote/wshandlerrig.h"

#include "blockguithread.h"
#include "testmain.h"
#include "unsharedcopy.h"

#include "core/driveloop.h"
#include "core/loungerules.h"
#include "core/racehold.h"
#include "race/control/racecontrol.h"
#include "race/control/racestation.h"
#include "race/station/wsloungehandler.h"
#include "race/stationprotocol.h"
#include "remote/websocketserver.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonArray>
#include <QSettings>
#include <QThread>
#include <QEventLoop>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <functional>
#include <memory>
#include <optional>

using cadreltest::blockGuiThread;
using cadreltest::ControllerRig;
using rigvane::LoungeState;

namespace sp = rigvane::stationprotocol;

namespace {

constexpr int kNeutral = 992;

// Race control on a thread of its own, so it sends and receives while the GUI thread is held.
// Its socket lives and dies on that thread; what it sends and receives passes a lock of the
// system library, so the thread sanitizer sees every handover.
class ThreadedClient
{
public:
    ~ThreadedClient()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }
    bool open(quint16 port)
    {
        m_thread = std::thread([this, port] { run(port); });
        return QTest::qWaitFor([this] { return m_connected.load(); }, 3000);
    }
    // Any thread.
    void send(const QString &event, const QJsonObject &data = {})
    {
        sendText(QString::fromUtf8(QJsonDocument(QJsonObject {{"event", event}, {"data", data}}).toJson(QJsonDocument::Compact)));
    }
    void sendText(const QString &text)
    {
        const std::lock_guard lock(m_lock);
        m_outbox.append(text);
    }
    // Every reply of the event name, in full.
    QList<QJsonObject> replies(const QString &event) const
    {
        const std::lock_guard lock(m_lock);
        QList<QJsonObject> found;
        for (const QJsonObject &reply : m_replies) {
            if (reply.value(QStringLiteral("event")).toString() == event)
                found.append(reply);
        }
        return found;
    }
    QStringList events() const
    {
        const std::lock_guard lock(m_lock);
        return cadreltest::unsharedCopy(m_events);
    }

private:
    void run(quint16 port)
    {
        QEventLoop loop;
        QWebSocket socket;
        QTimer poll;
        poll.setInterval(1);
        QObject::connect(&socket, &QWebSocket::connected, &loop, [this] { m_connected.store(true); });
        QObject::connect(&socket, &QWebSocket::textMessageReceived, &loop, [this](const QString &text) {
            const QJsonObject reply = QJsonDocument::fromJson(text.toUtf8()).object();
            const std::lock_guard lock(m_lock);
            m_events.append(reply.value(QStringLiteral("event")).toString());
            m_replies.append(reply);
        });
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            QStringList outbox;
            {
                const std::lock_guard lock(m_lock);
                outbox.swap(m_outbox);
            }
            for (const QString &text : std::as_const(outbox))
                socket.sendTextMessage(text);
            if (m_stop.load())
                loop.quit();
        });
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
        poll.start();
        loop.exec();
    }

    std::thread m_thread;
    std::atomic<bool> m_stop {false};
    std::atomic<bool> m_connected {false};
    mutable std::mutex m_lock;
    QStringList m_outbox;
    QStringList m_events;
    QList<QJsonObject> m_replies;
};

// A station on the machine's clock, transmitting with the throttle held, race control linked.
struct BlockedStation
{
    ControllerRig rig {ControllerRig::Clock::Machine};
    std::unique_ptr<rigvane::WebSocketServer> server;
    ThreadedClient raceControl;

    bool start()
    {
        if (!rig.connectCar())
            return false;
        rigvane::AxisSettings s;
        s.softStartEnabled = false;
        s.throttleSpikeRejectionEnabled = false;
        rig.controller->setAxisSettings(s);
        rig.settle();
        rig.controller->startTransmission();
        if (!rig.controller->isRunning() || !rig.transmitter.waitForRcFrames(5, 3000))
            return false;
        server = std::make_unique<rigvane::WebSocketServer>(rig.controller.get());
        rigvane::registerStationHandlers(server.get(), rig.controller.get());
        if (!server->start(0) || !raceControl.open(server->serverPort()))
            return false;
        rig.setPedals(1.0f, -1.0f);
        return QTest::qWaitFor([this] { return rig.transmitter.rcFrames().last().channels[1] > 1700; }, 3000);
    }

    // Index of the first frame from `from` on whose CH2 is neutral, or -1.
    qsizetype firstNeutral(qsizetype from) const
    {
        const auto frames = rig.transmitter.rcFrames();
        for (qsizetype i = from; i < frames.size(); ++i) {
            if (frames.at(i).channels[1] == kNeutral)
                return i;
        }
        return -1;
    }
};

bool sameState(const LoungeState &a, const LoungeState &b)
{
    return a.managed == b.managed && a.optedOut == b.optedOut && a.stopped == b.stopped
        && a.stopReason == b.stopReason && a.pitLimiter == b.pitLimiter && a.pitLimiterPercent == b.pitLimiterPercent
        && a.speedCap == b.speedCap && a.speedCapPercent == b.speedCapPercent && a.reverseAllowed == b.reverseAllowed
        && a.watchdog == b.watchdog && a.watchdogTimeoutMs == b.watchdogTimeoutMs;
}

// s with the fields named in changes (by their reported keys) set to the values given.
LoungeState withChanges(LoungeState s, const QJsonObject &changes)
{
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        const QString key = it.key();
        const QJsonValue v = it.value();
        if (key == QLatin1String("managed"))
            s.managed = v.toBool();
        else if (key == QLatin1String("optedOut"))
            s.optedOut = v.toBool();
        else if (key == QLatin1String("stopped"))
            s.stopped = v.toBool();
        else if (key == QLatin1String("stopReason"))
            s.stopReason = v.toString();
        else if (key == QLatin1String("pitLimiter"))
            s.pitLimiter = v.toBool();
        else if (key == QLatin1String("pitLimiterPercent"))
            s.pitLimiterPercent = v.toInt();
        else if (key == QLatin1String("speedCap"))
            s.speedCap = v.toBool();
        else if (key == QLatin1String("speedCapPercent"))
            s.speedCapPercent = v.toInt();
        else if (key == QLatin1String("reverseAllowed"))
            s.reverseAllowed = v.toBool();
        else if (key == QLatin1String("watchdog"))
            s.watchdog = v.toBool();
        else if (key == QLatin1String("watchdogTimeoutMs"))
            s.watchdogTimeoutMs = v.toInt();
        else
            qFatal("no such lounge field: %s", qPrintable(key));
    }
    return s;
}

QString describe(const LoungeState &s)
{
    return QStringLiteral("managed %1 optedOut %2 stopped %3 (%4) pit %5/%6 cap %7/%8 reverse %9 watchdog %10/%11")
        .arg(s.managed).arg(s.optedOut).arg(s.stopped).arg(s.stopReason).arg(s.pitLimiter).arg(s.pitLimiterPercent)
        .arg(s.speedCap).arg(s.speedCapPercent).arg(s.reverseAllowed).arg(s.watchdog).arg(s.watchdogTimeoutMs);
}

} // namespace

class TestLoungeSafetyTap : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
        QSettings().remove(QStringLiteral("lounge"));
        QSettings().remove(QStringLiteral("raceControl"));
    }

    // The station's GUI thread is busy when race control's STOP arrives: the car is held
    // while it is still busy, and the replies come once it returns, in the order asked.
    void raceStop_reachesTheWireWhileTheGuiIsBlocked()
    {
        BlockedStation station;
        QVERIFY(station.start());
        rigvane::DriveLoop *loop = station.rig.controller->driveLoop();
        const qsizetype before = station.rig.transmitter.rcFrames().size();

        blockGuiThread(600, [&] {
            station.raceControl.send(sp::ActionLoungeStop);
            station.raceControl.send(sp::GetLoungeState);
        });
        const quint64 endOfBlock = loop->framesWritten();
        // The handler has not served it yet: what holds the car did not pass this thread.
        QVERIFY(!station.rig.controller->loungeState().stopped);
        QVERIFY(station.raceControl.events().isEmpty());

        QTRY_VERIFY(qsizetype(endOfBlock) <= station.rig.transmitter.rcFrames().size());
        const qsizetype held = station.firstNeutral(before);
        QVERIFY(held >= 0);
        QVERIFY2(held < qsizetype(endOfBlock), qPrintable(QStringLiteral("%1 / %2").arg(held).arg(endOfBlock)));
        const auto frames = station.rig.transmitter.rcFrames();
        QVERIFY(std::all_of(frames.cbegin() + held, frames.cbegin() + qsizetype(endOfBlock),
                            [](const auto &f) { return f.channels[1] == kNeutral; }));

        QTRY_COMPARE(station.raceControl.events(),
                     (QStringList {QString(sp::ActionLoungeStop), QString(sp::GetLoungeState)}));
        QVERIFY(station.rig.controller->loungeState().stopped);
        QCOMPARE(station.rig.controller->loungeState().stopReason, QString(sp::StopOperator));
        // The loop goes on with the record's own state: still held.
        station.rig.controller->driveLoop()->inspect([] {});
        QTRY_COMPARE(station.rig.transmitter.rcFrames().last().channels[1], kNeutral);
        station.rig.controller->stopTransmission();
    }

    // Race control's STOP behind a queue its own client filled: taken past the count, held on
    // the wire, served and recorded, and not undone by the heartbeats served after it.
    void raceStop_behindAFullQueue_staysHeld_data()
    {
        QTest::addColumn<int>("blockMs");
        QTest::newRow("GUI idle") << 0;
        QTest::newRow("GUI blocked") << 1500;
    }

    void raceStop_behindAFullQueue_staysHeld()
    {
        QFETCH(int, blockMs);
        BlockedStation station;
        QVERIFY(station.start());
        const qsizetype before = station.rig.transmitter.rcFrames().size();
        const auto burst = [&] {
            for (int k = 0; k < 300; ++k)
                station.raceControl.send(sp::GetLoungeState);
            station.raceControl.send(sp::ActionLoungeStop);
            for (int k = 0; k < 3; ++k)
                station.raceControl.send(sp::LoungeHeartbeat);
        };
        if (blockMs > 0)
            blockGuiThread(blockMs, burst);
        else
            burst();

        QTRY_VERIFY_WITH_TIMEOUT(station.raceControl.events().count(QString(sp::LoungeHeartbeat)) == 3, 10000);
        QCOMPARE(station.raceControl.events().count(QString(sp::ActionLoungeStop)), 1);
        // Whatever was refused was refused by name, at once.
        for (const QJsonObject &error : station.raceControl.replies(QStringLiteral("error")))
            QCOMPARE(error.value(QStringLiteral("source")).toString(), QString(sp::GetLoungeState));
        if (blockMs > 0)
            QVERIFY(!station.raceControl.replies(QStringLiteral("error")).isEmpty());
        QVERIFY(station.rig.controller->loungeState().stopped);
        for (const QJsonObject &beat : station.raceControl.replies(QString(sp::LoungeHeartbeat)))
            QVERIFY(beat.value(QStringLiteral("data")).toObject().value(QStringLiteral("stopped")).toBool());

        // Held from the stop on, with the throttle still pressed, and no release.
        const qsizetype held = station.firstNeutral(before);
        QVERIFY(held >= 0);
        const qsizetype settled = station.rig.transmitter.rcFrames().size();
        QTRY_VERIFY(station.rig.transmitter.rcFrames().size() > settled + 40);
        const auto frames = station.rig.transmitter.rcFrames();
        QVERIFY(std::all_of(frames.cbegin() + held, frames.cend(), [](const auto &f) { return f.channels[1] == kNeutral; }));
        station.rig.controller->stopTransmission();
    }

    // Two race controls: the first's STOP waits behind its own queue while the second's later
    // heartbeats, which the loop took after the STOP, are served first (each client has its
    // own turn). The car stays held on the wire from the STOP on, all the way through.
    void raceStop_ofOneClient_staysHeldWhileAnotherIsServedFirst()
    {
        BlockedStation station;
        QVERIFY(station.start());
        ThreadedClient other;
        QVERIFY(other.open(station.server->serverPort()));
        const qsizetype before = station.rig.transmitter.rcFrames().size();
        blockGuiThread(600, [&] {
            for (int k = 0; k < 150; ++k)
                station.raceControl.send(sp::GetLoungeState);
            station.raceControl.send(sp::ActionLoungeStop);
            // The STOP is on the loop before the other's heartbeats arrive.
            QThread::msleep(100);
            for (int k = 0; k < 5; ++k)
                other.send(sp::LoungeHeartbeat);
        });

        QTRY_VERIFY_WITH_TIMEOUT(station.raceControl.events().count(QString(sp::ActionLoungeStop)) == 1, 10000);
        QTRY_COMPARE(other.events().count(QString(sp::LoungeHeartbeat)), 5);
        // The other's heartbeats were served ahead of the STOP.
        QVERIFY(!other.replies(QString(sp::LoungeHeartbeat)).first().value(QStringLiteral("data")).toObject()
                     .value(QStringLiteral("stopped")).toBool());
        QVERIFY(station.rig.controller->loungeState().stopped);

        const qsizetype held = station.firstNeutral(before);
        QVERIFY(held >= 0);
        const qsizetype settled = station.rig.transmitter.rcFrames().size();
        QTRY_VERIFY(station.rig.transmitter.rcFrames().size() > settled + 20);
        const auto frames = station.rig.transmitter.rcFrames();
        const auto moving = std::find_if(frames.cbegin() + held, frames.cend(),
                                         [](const auto &f) { return f.channels[1] != kNeutral; });
        QVERIFY2(moving == frames.cend(),
                 qPrintable(QStringLiteral("frame %1 of %2 drives again (held from %3)")
                                .arg(moving - frames.cbegin()).arg(frames.size()).arg(held)));
        station.rig.controller->stopTransmission();
    }

    // Heartbeats are heard when they arrive: race control keeps the watchdog fed through a
    // GUI block longer than its timeout, and the car is not held.
    void heartbeatsDuringABlockedGui_keepTheWatchdogQuiet()
    {
        BlockedStation station;
        QVERIFY(station.start());
        station.raceControl.send(sp::SetLoungeWatchdog,
                                 {{QString(sp::KeyEnabled), true}, {QString(sp::KeyTimeoutMs), rigvane::RaceHold::MinWatchdogTimeoutMs}});
        QTRY_VERIFY(station.rig.controller->loungeState().watchdog);
        const qsizetype before = station.rig.transmitter.rcFrames().size();

        // The GUI thread blocked for three timeouts while race control beats every 100 ms.
        QElapsedTimer clock;
        clock.start();
        qint64 lastBeat = -1000;
        while (clock.elapsed() < 1500) {
            if (clock.elapsed() - lastBeat >= 100) {
                station.raceControl.send(sp::LoungeHeartbeat);
                lastBeat = clock.elapsed();
            }
            QThread::usleep(500);
        }
        const quint64 endOfBlock = station.rig.controller->driveLoop()->framesWritten();
        QTRY_VERIFY(qsizetype(endOfBlock) <= station.rig.transmitter.rcFrames().size());
        const qsizetype held = station.firstNeutral(before);
        QVERIFY2(held < 0 || held >= qsizetype(endOfBlock), qPrintable(QString::number(held)));
        QTRY_VERIFY(station.raceControl.events().count(QString(sp::LoungeHeartbeat)) > 5);
        QVERIFY(!station.rig.controller->loungeState().stopped);
        station.rig.controller->stopTransmission();
    }

    // A second race control stops or releases the car and is gone before the
    // station's busy GUI thread gets to its request: the loop has applied it already, so the
    // station still serves it, and the first race control is told and shows what the car does.
    void requestOfAClientThatWent_isServedAndShownToTheOthers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("stoppedBefore");
        QTest::newRow("release") << QStringLiteral(R"({"event":"action_lounge_release"})") << true;
        QTest::newRow("stop") << QStringLiteral(R"({"event":"action_lounge_stop"})") << false;
        // The tap goes by the name as parsed, not by the raw text.
        QTest::newRow("stop, name escaped") << QStringLiteral(R"({"event":"action_lo\u0075nge_stop","data":{}})") << false;
    }

    void requestOfAClientThatWent_isServedAndShownToTheOthers()
    {
        QFETCH(QString, text);
        QFETCH(bool, stoppedBefore);
        BlockedStation station;
        QVERIFY(station.start());
        const QString id = QStringLiteral("st000001");
        const QJsonArray list {QJsonObject {{"id", id}, {"name", "Bay 1"}, {"host", "127.0.0.1"},
                                            {"port", int(station.server->serverPort())}, {"deviceId", ""}}};
        QSettings().setValue(QStringLiteral("raceControl/stations"), QJsonDocument(list).toJson(QJsonDocument::Compact));
        rigvane::RaceControl first;
        first.setActive(true);
        first.openLinksOnFirstShow();
        QTRY_VERIFY_WITH_TIMEOUT(first.station(id) && rigvane::stationSupported(*first.station(id)), 5000);
        if (stoppedBefore) {
            first.command(id, QString(sp::ActionLoungeStop), {}, {});
            QTRY_VERIFY(rigvane::stationStopped(*first.station(id)));
            QTRY_COMPARE(station.rig.transmitter.rcFrames().last().channels[1], kNeutral);
        }

        auto second = std::make_unique<ThreadedClient>();
        QVERIFY(second->open(station.server->serverPort()));
        blockGuiThread(100, [&] {
            second->sendText(text);
            // On the wire, then gone: the socket closes before the GUI thread is back.
            QThread::msleep(50);
            second.reset();
        });

        // What the first race control shows, the station holds and the car does agree.
        QTRY_COMPARE(rigvane::stationStopped(*first.station(id)), !stoppedBefore);
        QCOMPARE(station.rig.controller->loungeState().stopped, !stoppedBefore);
        // A later request of the first makes the loop take the station's own state again.
        bool answered = false;
        first.command(id, QString(sp::SetLoungeReverse), {{QString(sp::KeyAllowed), true}},
                      [&answered](bool) { answered = true; });
        QTRY_VERIFY(answered);
        QVERIFY(rigvane::stationStopped(*first.station(id)) == !stoppedBefore);
        if (!stoppedBefore) {
            // The stop holds the car on: the throttle is still pressed.
            const qsizetype settled = station.rig.transmitter.rcFrames().size();
            QTRY_VERIFY(station.rig.transmitter.rcFrames().size() > settled + 20);
            QCOMPARE(station.rig.transmitter.rcFrames().last().channels[1], kNeutral);
        }
        station.rig.controller->stopTransmission();
    }

    // The lounge rules, row by row: what a request makes of the state, whether it restarts
    // the watchdog's count, and that the handler serves exactly what the loop applies ahead.
    void rules_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<bool>("stoppedBefore");
        QTest::addColumn<bool>("optedOutBefore");
        QTest::addColumn<QJsonObject>("changes");
        QTest::addColumn<bool>("heard");

        const QJsonObject none;
        const QJsonObject stopped {{"managed", true}, {"stopped", true}, {"stopReason", "operator"}};
        QTest::newRow("stop") << QString(sp::ActionLoungeStop) << none << false << false << stopped << false;
        QTest::newRow("stop keeps the first reason") << QString(sp::ActionLoungeStop) << none << true << false << none << false;
        QTest::newRow("automatic stop, opted out") << QString(sp::ActionLoungeStop) << QJsonObject {{"auto", true}} << false << true << none << false;
        QTest::newRow("operator stop, opted out") << QString(sp::ActionLoungeStop) << none << false << true
                                                  << QJsonObject {{"managed", true}, {"optedOut", false}, {"stopped", true}, {"stopReason", "operator"}} << false;
        QTest::newRow("release") << QString(sp::ActionLoungeRelease) << none << true << false
                                 << QJsonObject {{"stopped", false}, {"stopReason", ""}} << true;
        QTest::newRow("release, not stopped") << QString(sp::ActionLoungeRelease) << none << false << false
                                              << QJsonObject {{"managed", true}} << false;
        QTest::newRow("pit limiter clamped") << QString(sp::SetLoungePitLimiter) << QJsonObject {{"enabled", true}, {"percent", 150}} << false << false
                                             << QJsonObject {{"managed", true}, {"pitLimiter", true}, {"pitLimiterPercent", 100}} << false;
        QTest::newRow("speed cap, percent kept") << QString(sp::SetLoungeSpeedCap) << QJsonObject {{"enabled", true}, {"percent", "x"}} << false << false
                                                 << QJsonObject {{"managed", true}, {"speedCap", true}, {"speedCapPercent", 45}} << false;
        QTest::newRow("reverse") << QString(sp::SetLoungeReverse) << QJsonObject {{"allowed", false}} << false << false
                                 << QJsonObject {{"managed", true}, {"reverseAllowed", false}} << false;
        QTest::newRow("watchdog clamped") << QString(sp::SetLoungeWatchdog) << QJsonObject {{"enabled", true}, {"timeoutMs", 100}} << false << false
                                          << QJsonObject {{"managed", true}, {"watchdog", true}, {"watchdogTimeoutMs", 500}} << true;
        QTest::newRow("watchdog, opted out") << QString(sp::SetLoungeWatchdog) << QJsonObject {{"enabled", true}} << false << true << none << false;
        QTest::newRow("heartbeat") << QString(sp::LoungeHeartbeat) << none << false << false << QJsonObject {{"managed", true}} << true;
        QTest::newRow("heartbeat, opted out") << QString(sp::LoungeHeartbeat) << none << false << true << none << false;
        QTest::newRow("leave while stopped") << QString(sp::ActionLoungeLeave) << none << true << false
                                             << QJsonObject {{"managed", false}, {"stopped", false}, {"stopReason", ""}, {"speedCap", false}} << true;
        QTest::newRow("leave, opted out") << QString(sp::ActionLoungeLeave) << none << false << true << none << false;
    }

    void rules()
    {
        QFETCH(QString, event);
        QFETCH(QJsonObject, data);
        QFETCH(bool, stoppedBefore);
        QFETCH(bool, optedOutBefore);
        QFETCH(QJsonObject, changes);
        QFETCH(bool, heard);
        cadreltest::WsHandlerRig station;
        QVERIFY(station.start({}));
        rigvane::RigvaneController *c = station.rig.controller.get();
        c->raceHold()->setSpeedCap(true, 45);
        if (stoppedBefore)
            c->raceHold()->stop(QStringLiteral("marshal"));
        if (optedOutBefore)
            c->raceHold()->leave(true);
        if (stoppedBefore && optedOutBefore)
            QFAIL("a leave releases: no row may ask for both");

        const LoungeState expected = withChanges(c->loungeState(), changes);
        LoungeState ahead = c->loungeState();
        const std::optional<rigvane::LoungeRequest> request = rigvane::WsLoungeHandler::requestFor(event, data);
        QVERIFY(request);
        const unsigned effects = rigvane::LoungeRules::apply(*request, ahead);
        QVERIFY2(sameState(ahead, expected),
                 qPrintable(describe(ahead) + QStringLiteral("\n expected: ") + describe(expected)));
        QCOMPARE(bool(effects & rigvane::LoungeRules::Heard), heard);

        station.ask(event, data);
        QVERIFY2(sameState(ahead, c->loungeState()),
                 qPrintable(describe(ahead) + QStringLiteral("\n   served: ") + describe(c->loungeState())));
    }

    void otherRequests_changeNothingAhead_data()
    {
        QTest::addColumn<QString>("event");
        QTest::newRow("state") << QString(sp::GetLoungeState);
        QTest::newRow("race state") << QString(sp::SetLoungeRaceState);
        QTest::newRow("check") << QString(sp::ActionLoungeCheck);
        QTest::newRow("phone app") << QStringLiteral("get_axis_settings");
    }

    void otherRequests_changeNothingAhead()
    {
        QFETCH(QString, event);
        QVERIFY(!rigvane::WsLoungeHandler::requestFor(event, {}));
    }
};

CADREL_TEST_MAIN(TestLoungeSafetyTap)
#include "tst_loungesafetytap.moc"
