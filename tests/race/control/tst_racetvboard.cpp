/*
 * Checks a small HTTP server that gives a screen its page, fonts, logo and the state of the races
 * as JSON. Each test calls build() on a fresh rig, then makeBoard(), and setOn(true) opens the
 * first free port from 8787 upwards. Requests run through real sockets, one answer to a
 * connection, while the time comes from the rig's wall clock. The switch and the logo outlive a
 * board, in QSettings and in a file, so a new board picks both up when it is constructed.
 */
#include "testmain.h"
#include "tests/motion/webpanelclient.h"
#include "tvboardrig.h"

#include "core/httpconnectiongate.h"
#include "race/control/racecontrol.h"
#include "race/control/racesession.h"

#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QJsonArray>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

using cadreltest::TvBoardRig;
using motiontest::HttpAnswer;
using motiontest::RawClient;
using rigvane::RaceTvBoard;
namespace race = rigvane::race;

namespace {

// Meant for comparing whole key lists with sorted(), so that an extra key fails a test just as a
// missing one does.
QStringList keysOf(const QJsonObject &object)
{
    QStringList keys = object.keys();
    keys.sort();
    return keys;
}

// Takes the list by value, so it can be called with a braced list and leaves the caller's own list
// alone.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

// The board's HTTP server against raw sockets and curl, and its race snapshot.
class TstRaceTvBoard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_rig = std::make_unique<TvBoardRig>();
        // The logo file lies at a fixed path outside the rig. One left by an earlier run would be
        // loaded by the next board and break the tests that expect none.
        QFile::remove(RaceTvBoard::logoPath());
    }
    void cleanup()
    {
        m_rig.reset();
        QFile::remove(RaceTvBoard::logoPath());
    }

    void state_exactHeadNoStoreAndThePollRecorded()
    {
        m_rig->build();
        RaceTvBoard *board = m_rig->makeBoard();
        board->setOn(true);
        QVERIFY(board->isOn());
        QCOMPARE(board->port(), quint16(8787));
        // Switching on is stored at once, so a later board starts in the same state.
        QCOMPARE(QSettings().value("raceControl/tv/on").toBool(), true);

        // The page adds a changing number to its request; what follows the question mark plays no
        // part in choosing the answer.
        const HttpAnswer raw = motiontest::rawGet(board->port(), "/state?t=123");
        QCOMPARE(raw.code, 200);
        // Compares the entire head, so the order of the header lines and the exact length of the
        // body are fixed as well.
        QCOMPARE(raw.head, QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: ")
                               + QByteArray::number(raw.body.size())
                               + "\r\nCache-Control: no-store\r\nConnection: close");
        // Each request for the state leaves its time here, which is how the board knows that a
        // screen is still asking.
        QCOMPARE(board->lastPollMs(), m_rig->wall);
        QCOMPARE(raw.json().value("at").toDouble(), double(m_rig->wall));
        QVERIFY(raw.json().value("races").isArray());

        // Without curl the rest of the test is skipped, the switching off included. The raw socket
        // checks have run by then.
        if (motiontest::curlPath().isEmpty())
            QSKIP("curl is not installed (it is in ./dev's package list)");
        // Moves the clock so that the second poll can be told from the first.
        m_rig->wall += 1000;
        const HttpAnswer viaCurl = motiontest::curl(board->port(), "GET", "/state?t=9");
        QCOMPARE(viaCurl.code, 200);
        QVERIFY(viaCurl.head.contains("Cache-Control: no-store"));
        QCOMPARE(board->lastPollMs(), m_rig->wall);

        // Switching off closes the server and forgets the poll.
        board->setOn(false);
        QVERIFY(!board->isOn());
        QCOMPARE(board->port(), quint16(0));
        // 0 stands for no poll, the value it also has before the first request.
        QCOMPARE(board->lastPollMs(), qint64(0));
        QVERIFY(board->addresses().isEmpty());
    }

    // One row for each target, with the expected status, content type and caching. Only the fonts
    // may be kept by the browser, for 86400 seconds or one day; the rest must be fetched again.
    void routes_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("cache");
        QTest::newRow("font") << QByteArray("/BarlowCondensed-Bold.ttf") << 200 << QByteArray("font/ttf")
                              << QByteArray("max-age=86400");
        QTest::newRow("font medium") << QByteArray("/BarlowCondensed-Medium.ttf") << 200 << QByteArray("font/ttf")
                                     << QByteArray("max-age=86400");
        // Starts and ends like a font name, but the second slash would lead out of the font's own
        // folder level, so it is refused.
        QTest::newRow("font second slash") << QByteArray("/BarlowCondensed-../x.ttf") << 404
                                           << QByteArray("text/plain") << QByteArray("no-store");
        // The same with the slashes written as %2F: decoding them must not open a way to another
        // resource.
        QTest::newRow("font encoded slash") << QByteArray("/BarlowCondensed-%2F..%2Findex.html.ttf") << 404
                                            << QByteArray("text/plain") << QByteArray("no-store");
        // The name has the right form but there is no such face, so it ends in a plain 404 and not
        // in an empty font.
        QTest::newRow("unknown font") << QByteArray("/BarlowCondensed-Thin.ttf") << 404 << QByteArray("text/plain")
                                      << QByteArray("no-store");
        // init() has removed the logo file, so there is nothing to serve.
        QTest::newRow("logo without a logo") << QByteArray("/logo") << 404 << QByteArray("text/plain")
                                             << QByteArray("no-store");
        QTest::newRow("page") << QByteArray("/") << 200 << QByteArray("text/html; charset=utf-8")
                              << QByteArray("no-store");
        // The page answers to its file name too, and the query is cut off before the name is
        // compared.
        QTest::newRow("page by name with a query") << QByteArray("/index.html?x=1") << 200
                                                   << QByteArray("text/html; charset=utf-8") << QByteArray("no-store");
        // "/state" exists and "/State" doesn't: paths are compared with their case.
        QTest::newRow("case matters") << QByteArray("/State") << 404 << QByteArray("text/plain")
                                      << QByteArray("no-store");
        // Only the page's own resources are handed out; a path to another part of the program's
        // resources gets a 404.
        QTest::newRow("resource outside the page") << QByteArray("/theme/cadrel.qss") << 404
                                                   << QByteArray("text/plain") << QByteArray("no-store");
    }

    void routes()
    {
        QFETCH(QByteArray, target);
        QFETCH(int, code);
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, cache);
        m_rig->build();
        RaceTvBoard *board = m_rig->makeBoard();
        board->setOn(true);
        const HttpAnswer answer = motiontest::rawGet(board->port(), target);
        QCOMPARE(answer.code, code);
        // The line ends on both sides make this a match of the whole header line, so a type with
        // something added, such as a charset, would fail.
        QVERIFY2(answer.head.contains("\r\nContent-Type: " + type + "\r\n"), answer.head.constData());
        QVERIFY(answer.head.contains("\r\nCache-Control: " + cache + "\r\n"));
        QVERIFY(answer.head.endsWith("\r\nConnection: close"));
        // A font is compared byte for byte with the resource of the same name, less the leading
        // slash. The page is recognised by a word from its script.
        if (code == 404)
            QCOMPARE(answer.body, QByteArray("not found"));
        else if (type == "font/ttf")
            QCOMPARE(answer.body, RaceTvBoard::resource(QString::fromLatin1(target.mid(1))));
        else
            QVERIFY(answer.body.contains("tvPush"));
    }

    void font_throughCurlIsTheEmbeddedFace()
    {
        if (motiontest::curlPath().isEmpty())
            QSKIP("curl is not installed (it is in ./dev's package list)");
        m_rig->build();
        RaceTvBoard *board = m_rig->makeBoard();
        board->setOn(true);
        const HttpAnswer answer = motiontest::curl(board->port(), "GET", "/BarlowCondensed-SemiBold.ttf");
        QCOMPARE(answer.code, 200);
        QVERIFY(answer.head.contains("Cache-Control: max-age=86400"));
        // A TrueType file starts with version 1.0.
        QVERIFY(answer.body.startsWith(QByteArray("\x00\x01\x00\x00", 4)));
        // Equal sizes show that the face arrived in full and not just its first bytes.
        QCOMPARE(answer.body.size(), RaceTvBoard::resource("BarlowCondensed-SemiBold.ttf").size());
    }

    void request_inThreePiecesIsAnsweredOnceAfterTheEmptyLine()
    {
        m_rig->build();
        RaceTvBoard *board = m_rig->makeBoard();
        board->setOn(true);
        RawClient client;
        QVERIFY(client.connectTo(board->port()));
        // Breaks off inside the request line, so an answer to each arriving piece on its own would
        // fail here.
        client.send("GET /state?t=1 HT");
        QTest::qWait(50);
        client.send("TP/1.1\r\nHost: x\r\n");
        QTest::qWait(50);
        // All headers are there but the empty line isn't, so the request isn't complete: no answer
        // yet, and no poll recorded.
        QVERIFY(client.socket().bytesAvailable() == 0);
        QCOMPARE(board->lastPollMs(), qint64(0));
        // Completes the first request and brings a second one in the same piece. The connection
        // serves one request, so the second gets no answer.
        client.send("\r\nGET / HTTP/1.1\r\n\r\n");
        const QByteArray raw = client.readUntilClosed();
        QCOMPARE(raw.count("HTTP/1.1 "), 1);
        QCOMPARE(HttpAnswer::parse(raw).code, 200);
        // The single answer holds the races, so it belongs to the first request and not to the
        // page asked for after it.
        QVERIFY(HttpAnswer::parse(raw).json().contains("races"));
    }

    void port_takenMovesToTheNextAndNoneFreeStaysOff()
    {
        QTcpServer blocker;
        QVERIFY(blocker.listen(QHostAddress::AnyIPv4, 8787));
        m_rig->build();
        RaceTvBoard *board = m_rig->makeBoard();
        QSignalSpy changed(board, &RaceTvBoard::changed);
        board->setOn(true);
        QCOMPARE(board->port(), quint16(8788));
        // One change for the whole switch, not one for each port tried.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(motiontest::rawGet(8788, "/state").code, 200);
        // Gives 8788 back, so that the loop below can occupy it.
        board->setOn(false);

        std::vector<std::unique_ptr<QTcpServer>> rest;
        // Together with 8787, which the blocker still holds, this takes all ten ports from 8787 to
        // 8796.
        for (quint16 p = 8788; p <= 8796; ++p) {
            rest.push_back(std::make_unique<QTcpServer>());
            QVERIFY(rest.back()->listen(QHostAddress::AnyIPv4, p));
        }
        board->setOn(true);
        QVERIFY(!board->isOn());
        QCOMPARE(board->port(), quint16(0));
        // The setting keeps what the user asked for, while isOn() tells whether the board really
        // serves. The two differ when no port was free.
        QCOMPARE(board->settings().on, true);
    }

    void storedOn_servesFromConstruction()
    {
        // Has to be stored before the board is made, because it is read on construction.
        QSettings().setValue("raceControl/tv/on", true);
        m_rig->build();
        RaceTvBoard *board = m_rig->makeBoard();
        QVERIFY(board->isOn());
        QCOMPARE(motiontest::rawGet(board->port(), "/").code, 200);
    }

    void request_oversizedOrIdleIsClosedUnanswered()
    {
        m_rig->build();
        RaceTvBoard *board = m_rig->makeBoard();
        board->setOn(true);

        RawClient big;
        QVERIFY(big.connectTo(board->port()));
        // The fill alone is as long as the limit, so with the request line before it the head is
        // too long. No empty line ever comes, so only the limit can end this.
        big.send("GET / HTTP/1.1\r\nX-Fill: " + QByteArray(RaceTvBoard::MaxRequestBytes, 'a'));
        QCOMPARE(big.readUntilClosed(), QByteArray());
        QVERIFY(big.isClosed());

        RawClient idle;
        QVERIFY(idle.connectTo(board->port()));
        idle.send("GET / HTTP/1.1\r\n");
        QTimer *timer = nullptr;
        // The deadline timer exists only once the server has accepted the connection, which takes
        // a few turns of the event loop.
        QVERIFY(QTest::qWaitFor([&] {
            const QList<QTimer *> timers = board->findChildren<QTimer *>("httpConnectionDeadline");
            timer = timers.isEmpty() ? nullptr : timers.first();
            return timer != nullptr;
        }, 3000));
        QCOMPARE(timer->interval(), board->connectionGate()->limits().deadlineMs);
        // Still open here, so it is the deadline that closes it below and nothing before that.
        QVERIFY(!idle.isClosed());
        // Restarts the same timer with 1 ms, which runs the real deadline code without the wait.
        timer->start(1);   // the ten seconds are up
        QCOMPARE(idle.readUntilClosed(), QByteArray());
        QVERIFY(idle.isClosed());
    }

    void logo_fitsStoresServesAndReloads()
    {
        QTemporaryDir dir;
        const QString wide = dir.filePath("wide.png");
        QImage image(1600, 400, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(wide));
        // Named like an image but holding text: the content decides whether a logo is accepted,
        // not the file name.
        const QString junk = dir.filePath("junk.png");
        QFile f(junk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not an image");
        f.close();

        m_rig->build();
        RaceTvBoard *board = m_rig->makeBoard();
        board->setOn(true);
        QVERIFY(!board->setLogo(junk));
        QVERIFY(board->logo().isEmpty());

        // Shifts the clock, so that the stamp checked below can only come from the moment the logo
        // was set.
        m_rig->wall += 5;
        QSignalSpy changed(board, &RaceTvBoard::changed);
        QVERIFY(board->setLogo(wide));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(board->logoV(), m_rig->wall);
        QImage stored;
        QVERIFY(stored.loadFromData(board->logo(), "PNG"));
        // 1600 x 400 is halved to 800 x 200, which keeps its 4 to 1 shape.
        QCOMPARE(stored.size(), QSize(800, 200));
        QVERIFY(QFileInfo::exists(RaceTvBoard::logoPath()));

        const HttpAnswer answer = motiontest::rawGet(board->port(), "/logo?v=1");
        QCOMPARE(answer.code, 200);
        QVERIFY(answer.head.contains("Content-Type: image/png"));
        QCOMPARE(answer.body, board->logo());
        // A file that can't be read as an image is refused and leaves the logo in use untouched,
        // as the comparison with the earlier answer shows.
        QVERIFY(!board->setLogo(junk));
        QCOMPARE(answer.body, board->logo());

        // A later start reads the file, stamped with its modification time.
        board->setOn(false);
        // A second board on the same manager stands in for a restart: it has only the file to go
        // by, not the first board's memory.
        RaceTvBoard again(m_rig->manager());
        QCOMPARE(again.logo(), board->logo());
        QCOMPARE(again.logoV(), QFileInfo(RaceTvBoard::logoPath()).lastModified().toMSecsSinceEpoch());

        // Removes both the file and the copy in memory; with the file left behind, the logo would
        // return at the next start.
        board->removeLogo();
        QVERIFY(!QFileInfo::exists(RaceTvBoard::logoPath()));
        QVERIFY(board->logo().isEmpty());
        const QJsonObject state = QJsonDocument::fromJson(board->stateJson()).object();
        QCOMPARE(state.value("hasLogo").toBool(), false);
    }

    void state_keysAndValuesOfARunningRace()
    {
        QVERIFY(m_rig->startStations(2));
        m_rig->build();
        QVERIFY(m_rig->goOnline());
        rigvane::RaceManager *manager = m_rig->manager();
        // Numbers that are neither an index nor a place, so a mix-up with one of those would show
        // in the rows.
        manager->setTransponder(TvBoardRig::id(0), 11);
        manager->setTransponder(TvBoardRig::id(1), 12);
        // Only the first station gets a driver, so the two grid entries show both cases.
        m_rig->control()->setDriver(TvBoardRig::id(0), QStringLiteral("Ann"));
        QVERIFY(m_rig->goGreen(QStringLiteral("r1"), race::Race, 20));
        // Car 11 two laps, car 12 one.
        for (quint32 cs : {1000u, 3000u, 5000u})
            m_rig->pass(11, cs);
        for (quint32 cs : {1100u, 3300u})
            m_rig->pass(12, cs);
        const QString raceId = QStringLiteral("r1");
        // The snapshot shows just what the session has worked out so far, so this waits until both
        // cars are listed and the leader has its second lap.
        QVERIFY(QTest::qWaitFor([&] { return manager->session(raceId)->results().size() == 2
                                             && manager->session(raceId)->results().first().laps == 2; }, 3000));
        RaceTvBoard *board = m_rig->makeBoard();
        // settings() hands out the board's own settings, so these lines take effect on the next
        // snapshot without a further call.
        board->settings().venue = QStringLiteral("Hall");
        board->settings().show = QStringLiteral("rotate");

        const QJsonObject state = QJsonDocument::fromJson(board->stateJson()).object();
        QCOMPARE(keysOf(state), sorted({"at", "venue", "hasLogo", "logoV", "showLogo", "dark", "announce", "sound",
                                        "mode", "show", "races"}));
        // Rotating needs more than one race.
        QCOMPARE(state.value("mode").toString(), QStringLiteral("race"));
        // With a single race "rotate" falls back to that race, and show carries its id instead of
        // the word.
        QCOMPARE(state.value("show").toString(), raceId);
        QCOMPARE(state.value("venue").toString(), QStringLiteral("Hall"));
        const QJsonObject r = state.value("races").toArray().first().toObject();
        QCOMPARE(keysOf(r), sorted({"id", "name", "phase", "noTimer", "type", "label", "title", "distance", "lapRace",
                                    "lap", "laps", "elapsedMs", "remainingMs", "count", "countFrom", "rows", "grid"}));
        // The board calls this phase "running", while the stations' messages call it "green".
        QCOMPARE(r.value("phase").toString(), QStringLiteral("running"));
        QCOMPARE(r.value("label").toString(), QStringLiteral("RACE"));
        QCOMPARE(r.value("distance").toString(), QStringLiteral("20 LAPS"));
        QCOMPARE(r.value("lapRace").toBool(), true);
        // The leader has finished two laps, so the race is in its third.
        QCOMPARE(r.value("lap").toInt(), 3);
        // A race over laps has no end in time, so the key is there with null.
        QVERIFY(r.value("remainingMs").isNull());
        const QJsonArray rows = r.value("rows").toArray();
        QCOMPARE(rows.size(), 2);
        const QJsonObject first = rows.at(0).toObject();
        QCOMPARE(keysOf(first), sorted({"id", "num", "name", "car", "laps", "last", "best", "gap", "finished",
                                        "stopped", "crossed", "agoMs"}));
        // The id of a row is the transponder number. The car number is a separate value that comes
        // from the manager.
        QCOMPARE(first.value("id").toInt(), 11);
        QCOMPARE(first.value("name").toString(), QStringLiteral("Ann"));
        QCOMPARE(first.value("num").toInt(), manager->carNumber(TvBoardRig::id(0)));
        QCOMPARE(first.value("gap").toString(), QStringLiteral("LEADER"));
        // The latest lap of car 11: 5000 - 3000 = 2000.
        QCOMPARE(first.value("last").toInt(), 2000);
        // One lap against the leader's two. A car that is laps down gets text with the laps, not a
        // time.
        QCOMPARE(rows.at(1).toObject().value("gap").toString(), QStringLiteral("+1 LAP"));
        QVERIFY(rows.at(1).toObject().value("crossed").toBool());
        const QJsonArray grid = r.value("grid").toArray();
        QCOMPARE(grid.size(), 2);
        QCOMPARE(keysOf(grid.first().toObject()), sorted({"num", "name", "car", "stopped"}));
        QCOMPARE(grid.first().toObject().value("name").toString(), QStringLiteral("Ann"));
        // With a driver set, name shows the driver and car the station's own name.
        QCOMPARE(grid.first().toObject().value("car").toString(), QStringLiteral("Bay 0"));
        // Without a driver there is no second name to show, so car stays empty.
        QCOMPARE(grid.at(1).toObject().value("car").toString(), QString());

        // With a second race, rotating is on.
        manager->addRace();
        // The snapshot is made anew on each call, so the added race counts at once and the stored
        // wish to rotate takes effect.
        const QJsonObject two = QJsonDocument::fromJson(board->stateJson()).object();
        QCOMPARE(two.value("mode").toString(), QStringLiteral("rotate"));
        QCOMPARE(two.value("races").toArray().size(), 2);
    }

private:
    std::unique_ptr<TvBoardRig> m_rig;
};

CADREL_TEST_MAIN(TstRaceTvBoard)
#include "tst_racetvboard.moc"
