// The phone app's system-on-chip update events against the running server, with updater
// scripts of the test's own run by python3.
#include "testmain.h"
#include "wshandlerrig.h"

#include "core/rigvanecontroller.h"
#include "remote/socupdaterrun.h"
#include "remote/wssocupdatehandler.h"

#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebSocket>

using rigvane::WsSocUpdateHandler;

namespace {

const QString Progress = QStringLiteral("event_soc_update_progress");

// Answers each command with the file "answer-<command>" beside it (nothing when absent), after
// sleeping the seconds in "sleep-<command>"; notes every command in "calls".
const char *const UpdaterScript = R"(import os, sys, time
here = os.path.dirname(os.path.abspath(__file__))
command = sys.argv[1]
with open(os.path.join(here, 'calls'), 'a') as calls:
    calls.write(command + '\n')
def read(name, default):
    path = os.path.join(here, name)
    return open(path).read() if os.path.exists(path) else default
time.sleep(float(read('sleep-' + command, '0')))
sys.stdout.write(read('answer-' + command, ''))
)";

// One test's server, client and updater directory. The script reads its answer and sleep files
// anew at each run, so a test steers the next command by rewriting a file, without restarting
// anything.
struct SocBench
{
    cadreltest::WsHandlerRig ws;
    QTemporaryDir dir;

    bool start(bool withScript = true)
    {
        if (!dir.isValid() || !ws.start({Progress}))
            return false;
        const QString script = dir.filePath(QStringLiteral("updater.py"));
        // The path is set whether or not the file gets written. With withScript false it names a
        // file that does not exist, which is how the "no script" case is made.
        handler()->setScriptPathForTest(script);
        if (!withScript)
            return true;
        QFile file(script);
        // The file is closed, and its buffer written out, when it goes out of scope on return, so
        // the script is complete before the first request.
        return file.open(QIODevice::WriteOnly) && file.write(UpdaterScript) > 0;
    }
    WsSocUpdateHandler *handler() const { return ws.handler<WsSocUpdateHandler>(); }
    // Replaces any earlier answer for the same command, since opening with WriteOnly empties the
    // file. An answer stays in force until it is rewritten.
    void answer(const QString &command, const QByteArray &json) { write(QStringLiteral("answer-") + command, json); }
    void sleep(const QString &command, double seconds)
    {
        // The number is written as plain text, such as "0.5", which the script turns back with
        // float().
        write(QStringLiteral("sleep-") + command, QByteArray::number(seconds));
    }
    void write(const QString &name, const QByteArray &body)
    {
        QFile file(dir.filePath(name));
        // QVERIFY leaves only this function: the test is marked as failed, but the caller carries
        // on.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(body);
    }
    QJsonObject ask(const QString &event, int timeoutMs = 5000) { return ws.client.request(event, {}, timeoutMs); }
    QList<QJsonObject> progress() const { return ws.pushes(Progress); }
    QStringList calls() const
    {
        QFile file(dir.filePath(QStringLiteral("calls")));
        // A file not yet there means that no command has run, hence the empty list. Skipping empty
        // parts drops the piece after the last line break, so "start\n" gives one entry, not two.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                              : QStringList();
    }
    // One status poll, driven by the test, up to its push.
    bool poll()
    {
        // pollStatus() returns before the script has answered, so the count is taken first and the
        // wait ends when it has grown. It ends at the first new push; a poll that makes two needs
        // a flush before the second is sure to be there.
        const qsizetype before = progress().size();
        handler()->pollStatus();
        return QTest::qWaitFor([&] { return progress().size() > before; }, 5000);
    }
    // Writes its own accepting answer, replacing any refusal a test set before, so it can be
    // called again once an update has ended. The comparison is of the whole reply: target_version
    // comes back as latestVersion and no other script key gets through.
    bool startUpdate()
    {
        answer(QStringLiteral("start"), R"({"ok": true, "target_version": "2.1.0"})");
        const QJsonObject reply = ask(QStringLiteral("soc_update_start"));
        // Stopping the timer does not end the update: isRunning() stays true. It only keeps polls
        // of the handler's own from adding pushes that the tests would count.
        handler()->pollTimer()->stop();   // the test drives the polls
        return reply == QJsonObject({{"event", "soc_update_start"}, {"success", true}, {"latestVersion", "2.1.0"}});
    }
};

} // namespace

class TstWsSocUpdateHandler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The python3 the program would find, without a version manager's slow shim in front.
        QVERIFY(m_bin.isValid());
        // The link is the directory's only entry, so putting it first in PATH changes which
        // python3 is found and nothing else. The test needs an interpreter at this fixed place.
        QVERIFY(QFile::link(QStringLiteral("/usr/bin/python3"), m_bin.filePath(QStringLiteral("python3"))));
        qputenv("PATH", QFile::encodeName(m_bin.path()) + ':' + qgetenv("PATH"));
    }

    void failingUpdaterAnswersEveryEvent_data()
    {
        QTest::addColumn<int>("script");   // 0 none, 1 prints the output below
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("message");
        const QString absent = QStringLiteral("Updater is not available on this device");
        const QString unexpected = QStringLiteral("Unexpected updater response");
        QTest::newRow("no script") << 0 << QByteArray() << absent;
        QTest::newRow("prints nothing") << 1 << QByteArray() << unexpected;
        // Valid JSON, but not an object, so it is treated like no answer at all.
        QTest::newRow("prints an array") << 1 << QByteArray("[1, 2]") << unexpected;
        QTest::newRow("prints half an object") << 1 << QByteArray(R"({"ok": tr)") << unexpected;
    }

    void failingUpdaterAnswersEveryEvent()
    {
        QFETCH(int, script);
        QFETCH(QByteArray, output);
        QFETCH(QString, message);
        SocBench b;
        QVERIFY(b.start(script == 1));
        // Every command gets the same bad output, because the message must depend on the failure
        // and not on which event was asked.
        for (const char *command : {"check", "start", "cancel", "reboot"})
            b.answer(QString::fromLatin1(command), output);
        for (const char *name : {"soc_update_check", "soc_update_start", "soc_update_cancel", "soc_update_reboot"}) {
            const QString event = QString::fromLatin1(name);
            QCOMPARE(b.ask(event), QJsonObject({{"event", event}, {"success", false}, {"message", message}}));
        }
        // The failed start must not leave the handler following an update that never began, or
        // later starts would be refused.
        QVERIFY(!b.handler()->isRunning());
    }

    void checkAndOtherRepliesCarryTheirKeys()
    {
        SocBench b;
        QVERIFY(b.start());
        b.answer(QStringLiteral("check"), R"({"ok": true, "current_version": "2.0.0", "latest_version": "2.1.0",
                                              "update_available": true, "notes": "Faster boot"})");
        // Whole objects are compared, so a script key passed on under its own name, such as
        // current_version, would fail the test as much as a missing one.
        QCOMPARE(b.ask(QStringLiteral("soc_update_check")),
                 QJsonObject({{"event", "soc_update_check"}, {"success", true}, {"currentVersion", "2.0.0"},
                              {"latestVersion", "2.1.0"}, {"updateAvailable", true}, {"notes", "Faster boot"}}));
        // With ok false and no message, the handler supplies a text of its own.
        b.answer(QStringLiteral("check"), R"({"ok": false})");
        QCOMPARE(b.ask(QStringLiteral("soc_update_check")).value(QStringLiteral("message")).toString(),
                 QStringLiteral("Could not check for updates"));
        // Both texts are given to fix which one wins: the client sees "Offline" from message, not
        // the error.
        b.answer(QStringLiteral("start"), R"({"ok": false, "error": "No network", "message": "Offline"})");
        QCOMPARE(b.ask(QStringLiteral("soc_update_start")),
                 QJsonObject({{"event", "soc_update_start"}, {"success", false}, {"message", "Offline"}}));
        QVERIFY(!b.handler()->isRunning());
        // Accepted although no update is running, so cancel is passed to the script regardless.
        // The absent message is sent as an empty text, not left out.
        b.answer(QStringLiteral("cancel"), R"({"ok": true})");
        QCOMPARE(b.ask(QStringLiteral("soc_update_cancel")),
                 QJsonObject({{"event", "soc_update_cancel"}, {"success", true}, {"message", ""}}));
        b.answer(QStringLiteral("reboot"), R"({"ok": true, "message": "Rebooting"})");
        QCOMPARE(b.ask(QStringLiteral("soc_update_reboot")),
                 QJsonObject({{"event", "soc_update_reboot"}, {"success", true}, {"message", "Rebooting"}}));
    }

    void startIsRefusedWhileFollowedAndAcceptedAfterTheFinalStatus()
    {
        SocBench b;
        QVERIFY(b.start());
        QVERIFY(b.startUpdate());
        QVERIFY(b.handler()->isRunning());
        // Refused without running the script: an answer that would be accepted is not looked at.
        QCOMPARE(b.ask(QStringLiteral("soc_update_start")),
                 QJsonObject({{"event", "soc_update_start"}, {"success", false},
                              {"message", "An update is already in progress"}}));
        // The proof that the second request never reached the script: only the start from
        // startUpdate() is noted.
        QCOMPARE(b.calls(), QStringList{"start"});

        // percent is sent as progress. No target_version is given here, so the push has no
        // latestVersion key, unlike the success status further down.
        b.answer(QStringLiteral("status"), R"({"state": "installing", "percent": 40, "message": "Installing"})");
        QVERIFY(b.poll());
        QCOMPARE(b.progress().last(), QJsonObject({{"state", "installing"}, {"progress", 40}, {"message", "Installing"}}));
        QVERIFY(b.handler()->isRunning());

        // A status call that fails reads as idle but does not end the poll.
        b.answer(QStringLiteral("status"), QByteArray());
        QVERIFY(b.poll());
        QCOMPARE(b.progress().last(), QJsonObject({{"state", "idle"}, {"progress", 0}, {"message", ""}}));
        QVERIFY(b.handler()->isRunning());

        b.answer(QStringLiteral("status"), R"({"state": "success", "percent": 100, "message": "Done",
                                               "target_version": "2.1.0"})");
        QVERIFY(b.poll());
        QCOMPARE(b.progress().last(), QJsonObject({{"state", "success"}, {"progress", 100}, {"message", "Done"},
                                                   {"latestVersion", "2.1.0"}}));
        QVERIFY(!b.handler()->isRunning());
        // The final status frees the handler, so a new start is run and accepted.
        QVERIFY(b.startUpdate());
    }

    void cancelLeavesThePollToTheStatus()
    {
        SocBench b;
        QVERIFY(b.start());
        QVERIFY(b.startUpdate());
        b.answer(QStringLiteral("cancel"), R"({"ok": true, "message": "Cancelling"})");
        QCOMPARE(b.ask(QStringLiteral("soc_update_cancel")).value(QStringLiteral("success")).toBool(), true);
        // An accepted cancel is only a request to the script. The update counts as running until a
        // status says it has ended.
        QVERIFY(b.handler()->isRunning());
        // A status with only its state: the push fills in progress 0 and an empty message.
        b.answer(QStringLiteral("status"), R"({"state": "cancelled"})");
        QVERIFY(b.poll());
        QCOMPARE(b.progress().last(), QJsonObject({{"state", "cancelled"}, {"progress", 0}, {"message", ""}}));
        QVERIFY(!b.handler()->isRunning());
    }

    void morePollsThanTheLimitEndInTimedOut()
    {
        // Three hundred polls with a stand-in interpreter that only prints the answer file: the
        // handler's side (process, output, count) is the same, in a fraction of the time.
        QTemporaryDir fastBin;
        QVERIFY(fastBin.isValid());
        QFile shim(fastBin.filePath(QStringLiteral("python3")));
        QVERIFY(shim.open(QIODevice::WriteOnly));
        // $1 is the script's path and $2 the command, so this prints the same answer file the
        // Python script would. It neither sleeps nor notes calls, so calls() is of no use in this
        // test.
        shim.write("#!/bin/sh\nexec cat \"$(dirname \"$1\")/answer-$2\"\n");
        // Must be closed before it is run, since Linux refuses to execute a file that is still
        // open for writing. Closing also writes out the buffered text.
        shim.close();
        QVERIFY(shim.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(fastBin.path()) + ':' + path);
        const auto restore = qScopeGuard([&] { qputenv("PATH", path); });

        SocBench b;
        QVERIFY(b.start());
        QVERIFY(b.startUpdate());
        b.answer(QStringLiteral("status"), R"({"state": "downloading", "percent": 10})");
        for (int i = 0; i < WsSocUpdateHandler::MaxPolls; ++i)
            QVERIFY(b.poll());
        // The limit itself is still allowed: after exactly MaxPolls polls the update is running,
        // and only the next one ends it.
        QVERIFY(b.handler()->isRunning());
        QVERIFY(b.poll());
        // The last poll pushes twice, and poll() returns at the first. The flush brings in the
        // second.
        b.ws.flush();
        const QList<QJsonObject> pushes = b.progress();
        // With 300 polls allowed that makes 302: one push for each of the 301 polls, plus the
        // closing failure. The poll over the limit still reports its status, so "downloading"
        // comes just before "failed".
        QCOMPARE(pushes.size(), WsSocUpdateHandler::MaxPolls + 2);
        QCOMPARE(pushes.at(pushes.size() - 2).value(QStringLiteral("state")).toString(), QStringLiteral("downloading"));
        QCOMPARE(pushes.last(), QJsonObject({{"state", "failed"}, {"message", "The update timed out"}, {"progress", 0}}));
        QVERIFY(!b.handler()->isRunning());
        QVERIFY(!b.handler()->pollTimer()->isActive());
    }

    void slowScriptIsKilledAtItsTimeOut()
    {
        SocBench b;
        QVERIFY(b.start());
        // Must be set before the request. The script would sleep for 30 s and then answer with
        // success, so a failure reply can only come from the cut.
        b.handler()->setTimeoutCapForTest(300);
        b.sleep(QStringLiteral("check"), 30);
        b.answer(QStringLiteral("check"), R"({"ok": true})");
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(b.ask(QStringLiteral("soc_update_check")),
                 QJsonObject({{"event", "soc_update_check"}, {"success", false}, {"message", "Updater timed out"}}));
        // Well above the cap of 300 ms to allow for a slow machine, yet far below the script's 30
        // s and the 5 s that ask() waits.
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    }

    void replyToAClientThatLeftIsDropped()
    {
        SocBench b;
        QVERIFY(b.start());
        b.sleep(QStringLiteral("check"), 0.5);
        b.answer(QStringLiteral("check"), R"({"ok": true})");
        // Sent directly on the socket, because request() would wait for the reply that this test
        // must not receive.
        b.ws.client.socket()->sendTextMessage(QStringLiteral(R"({"event": "soc_update_check"})"));
        // The client may leave only once the script is running, otherwise the late reply would not
        // be tested. The half second of sleep leaves time to close the connection before the
        // answer.
        QVERIFY(QTest::qWaitFor([&] { return !b.handler()->findChildren<rigvane::SocUpdaterRun *>().isEmpty(); }));
        b.ws.client.socket()->close();
        QVERIFY(QTest::qWaitFor([&] { return b.ws.server->clientCount() == 0; }));
        // The script ends after the client went: nothing is sent, and the next client is served.
        QVERIFY(QTest::qWaitFor([&] { return b.handler()->findChildren<rigvane::SocUpdaterRun *>().isEmpty(); }));
        cadreltest::WsTestClient next;
        QVERIFY(next.open(b.ws.server->serverPort()));
        // Only the sleep is changed; the accepting answer from before still stands, so the new
        // client gets a quick success.
        b.sleep(QStringLiteral("check"), 0);
        QCOMPARE(next.request(QStringLiteral("soc_update_check"), {}, 5000).value(QStringLiteral("success")).toBool(), true);
    }

    void rcFramesKeepFlowingWhileTheScriptRuns()
    {
        SocBench b;
        QVERIFY(b.start());
        QVERIFY(b.ws.rig.connectCar());
        QElapsedTimer clock;
        clock.start();
        // Minus one stands for no frame yet, so the time before the first frame is not counted as
        // a gap.
        qint64 last = -1;
        qint64 longestGap = 0;
        int frames = 0;
        QObject::connect(b.ws.rig.controller.get(), &rigvane::RigvaneController::frameSent, b.handler(), [&] {
            const qint64 now = clock.elapsed();
            if (last >= 0)
                longestGap = qMax(longestGap, now - last);
            last = now;
            ++frames;
        });
        b.ws.rig.controller->startTransmission();
        // Counting starts with frames already flowing, so the time the transmission takes to begin
        // does not lower the result.
        QVERIFY(QTest::qWaitFor([&] { return frames > 0; }));
        b.sleep(QStringLiteral("check"), 1.0);
        b.answer(QStringLiteral("check"), R"({"ok": true, "current_version": "1"})");
        const int before = frames;
        const qsizetype arrivedBefore = b.ws.rig.transmitter.rcFrames().size();
        QVERIFY(b.ask(QStringLiteral("soc_update_check")).value(QStringLiteral("success")).toBool());
        // Stopped before the counts are compared, so frames sent after the reply do not add to
        // them.
        b.ws.rig.controller->stopTransmission();
        // About one frame every 7 ms while the script slept its second; a blocked loop sends none.
        QVERIFY2(frames - before > 50, qPrintable(QString::number(frames - before)));
        // Sent frames reach the transmitter with a delay, so this side is waited for instead of
        // read at once. It shows that the frames arrived and were not just reported as sent.
        QVERIFY(b.ws.rig.transmitter.waitFor([&] { return b.ws.rig.transmitter.rcFrames().size() - arrivedBefore > 50; }));
        // The count alone could hide a stall made up for by a burst. A loop blocked for the
        // script's second would show a gap near 1000 ms, four times this limit.
        QVERIFY2(longestGap < 250, qPrintable(QString::number(longestGap)));
    }

private:
    // A member and not a local of initTestCase(), because the directory is deleted with its object
    // and PATH points to it during all the tests.
    QTemporaryDir m_bin;
};

CADREL_TEST_MAIN(TstWsSocUpdateHandler)
#include "tst_wssocupdatehandler.moc"
